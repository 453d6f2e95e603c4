// trade_bench: what the trade library's linear tables and queues cost.
// Every table a quarter full and full: a put that lands after the last row,
// the lookup of the last row by key, by number, and the next-key walk. And a
// queue round trip (post, take, answer, poll) with no sleeps at all.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/trade/TradeTestSupport.h"

namespace {

struct TableBench {
    const char* name;
    trade::AreaId area;
    trade::TableLayout layout;
    bool twoPass;
};

const TableBench kTables[] = {
    {"orders", trade::kOrderTable, trade::kOrderRows, false},
    {"instruments", trade::kInstrumentTable, trade::kInstrumentRows, true},
    {"deals", trade::kDealTable, trade::kDealRows, false},
    {"repoInfo", trade::kRepoInfoTable, trade::kRepoInfoRows, false},
    {"transits", trade::kTransitTable, trade::kTransitRows, false},
};

std::vector<std::uint8_t> Row(const trade::TableLayout& l, std::int32_t key) {
    std::vector<std::uint8_t> r(l.slotSize, 0x11);
    std::memcpy(r.data() + l.keyOffset, &key, sizeof key);
    if (l.occupancyIsByte)
        r[l.occupancyOffset] = 'N';
    else
        std::memcpy(r.data() + l.occupancyOffset, &key, sizeof key);
    return r;
}

// A library over its own folder, with `rows` rows keyed 1..rows.
struct Filled {
    tradetest::TempFolder tmp;
    trade::Library lib;
    Filled(const TableBench& t, std::size_t rows) {
        if (!lib.Attach(tmp.folder())) std::abort();
        std::uint8_t* slots = lib.area(t.area).base + 1;
        for (std::size_t i = 0; i < rows; ++i) {
            auto r = Row(t.layout, static_cast<std::int32_t>(i + 1));
            std::memcpy(slots + i * t.layout.slotSize, r.data(), r.size());
        }
        trade::SetCurrent(&lib);
    }
    ~Filled() { trade::SetCurrent(nullptr); }
    trade::SlotTable table(const TableBench& t) const { return {lib.area(t.area), t.layout}; }
};

std::size_t Rows(const TableBench& t, bool full) { return full ? t.layout.slots : t.layout.slots / 4; }

void Put(benchmark::State& state, const TableBench& t, bool full) {
    Filled f(t, Rows(t, full));
    trade::SlotTable table = f.table(t);
    // A new key: lands in the first free slot after the rows (refused when full).
    auto r = Row(t.layout, static_cast<std::int32_t>(Rows(t, full) + 1));
    for (auto _ : state) benchmark::DoNotOptimize(t.twoPass ? table.PutTwoPass(r.data()) : table.PutSinglePass(r.data()));
}

void GetById(benchmark::State& state, const TableBench& t, bool full) {
    Filled f(t, Rows(t, full));
    trade::SlotTable table = f.table(t);
    std::vector<std::uint8_t> out(t.layout.slotSize);
    const auto last = static_cast<std::int32_t>(Rows(t, full));
    for (auto _ : state) {
        table.FindInt(t.layout.keyOffset, last, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void GetByNum(benchmark::State& state, const TableBench& t, bool full) {
    Filled f(t, Rows(t, full));
    trade::SlotTable table = f.table(t);
    std::vector<std::uint8_t> out(t.layout.slotSize);
    const auto last = static_cast<std::int32_t>(Rows(t, full) - 1);
    for (auto _ : state) {
        table.ByNum(last, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void GetNext(benchmark::State& state, const TableBench& t, bool full) {
    Filled f(t, Rows(t, full));
    trade::SlotTable table = f.table(t);
    std::vector<std::uint8_t> out(t.layout.slotSize);
    for (auto _ : state) {
        table.Next(0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void ClearHalfOfFullDeals(benchmark::State& state) {
    const TableBench& t = kTables[2];
    Filled f(t, 0);
    std::uint8_t* slots = f.lib.area(t.area).base + 1;
    std::vector<std::uint8_t> image(t.layout.slots * t.layout.slotSize);
    for (std::size_t i = 0; i < t.layout.slots; ++i) {
        auto r = Row(t.layout, static_cast<std::int32_t>(i + 1));
        const std::int32_t time = static_cast<std::int32_t>(i % 2);
        std::memcpy(r.data() + t.layout.thresholdOffset, &time, sizeof time);
        std::memcpy(image.data() + i * t.layout.slotSize, r.data(), r.size());
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(slots, image.data(), image.size());
        state.ResumeTiming();
        clearDealList(1);
    }
}

void QueueRoundTrip(benchmark::State& state) {
    tradetest::TempFolder tmp;
    trade::Library lib;
    if (!lib.Attach(tmp.folder())) std::abort();
    trade::SetCurrent(&lib);
    OrderRecord order{};
    order.instrumentId = 1;
    order.kind = 1;
    std::int32_t key = 0;
    for (auto _ : state) {
        order.orderNo = ++key;
        putOrder(order);
        OrderRecord taken = getOrder();
        putOrderStatus(taken.orderNo, 10000);
        benchmark::DoNotOptimize(getOrderStatus(key));
    }
    trade::SetCurrent(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    for (const TableBench& t : kTables) {
        for (bool full : {false, true}) {
            const std::string suffix = std::string(t.name) + (full ? "/full" : "/quarter");
            benchmark::RegisterBenchmark(("put/" + suffix).c_str(), Put, t, full);
            benchmark::RegisterBenchmark(("getById/" + suffix).c_str(), GetById, t, full);
            benchmark::RegisterBenchmark(("getByNum/" + suffix).c_str(), GetByNum, t, full);
            benchmark::RegisterBenchmark(("getNext/" + suffix).c_str(), GetNext, t, full);
        }
    }
    benchmark::RegisterBenchmark("clearDealList/full/half", ClearHalfOfFullDeals);
    benchmark::RegisterBenchmark("queueRoundTrip/orders", QueueRoundTrip);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
