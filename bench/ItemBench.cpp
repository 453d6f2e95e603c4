// Speed of the item model at the size of a full market: one market whose
// group holds 10 000 instruments, each instrument owning a group of 10
// orders (100 000 orders in 10 000 groups), built from the server's letters
// through the shared test model. Measured: the arrival of the whole market,
// bare item construction, the calls a grid window makes for one row notice,
// the look-up of a group, the removal and re-adding of one item, a change
// letter, and the destruction of every group.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Column.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/WndInfo.h"
#include "tests/support/TestMarket.h"

namespace {

using namespace testmarket;

constexpr uint32_t kInstruments = 10000;
constexpr uint32_t kOrdersEach = 10;
constexpr uint32_t kOrders = kInstruments * kOrdersEach;

constexpr uint32_t kRootGid = 1;
constexpr uint32_t kInstrumentGid = 2;
constexpr uint32_t kMarketOrderGid = 3;
constexpr uint32_t kSubMarketGid = 4;
constexpr uint32_t kFirstOrderGid = 100000;
constexpr uint32_t kFirstOrderId = 1000000;

uint32_t InstrumentId(uint32_t i) { return 1 + i; }
uint32_t OrderGid(uint32_t i) { return kFirstOrderGid + i; }
uint32_t OrderId(uint32_t i, uint32_t k) { return kFirstOrderId + i * kOrdersEach + k; }
// Step n of a walk that visits 0..count-1 in a scattered order.
uint32_t Spread(uint64_t n, uint32_t count) { return static_cast<uint32_t>(n * 7919 % count); }

// The registry of the model's classes, for one benchmark.
struct Registry {
    Registry() {
        RegisterClasses();
        TItemReg::DefineAllOptions();
    }
    ~Registry() {
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
    }
};

// The letters of the whole market, written once.
struct Letters {
    Letters() {
        market = Frame::NewMarket(kRootGid, 1, "Market", kInstrumentGid, kMarketOrderGid, kSubMarketGid).Body();
        for (uint32_t i = 0; i < kInstruments; ++i)
            instruments.push_back(
                Frame::NewInstrument(kInstrumentGid, InstrumentId(i), "I" + std::to_string(i), false).Body());
        for (uint32_t i = 0; i < kInstruments; ++i)
            for (uint32_t k = 0; k < kOrdersEach; ++k)
                orders.push_back(Frame::NewLinking(OrderGid(i), OrderId(i, k), OrderCode, InstrumentId(i)).Body());
    }
    std::vector<uint8_t> market;
    std::vector<std::vector<uint8_t>> instruments;
    std::vector<std::vector<uint8_t>> orders;
};

const Letters& TheLetters() {
    static const Letters letters;
    return letters;
}

// A group of orders owned by an instrument, as a sub-group descriptor makes it.
TItemGroup* OrdersOf(TItem& instrument, uint32_t gid) {
    auto* group = new TItemGroup(gid, wtOrders, &instrument);
    instrument.AddSubGroup(group);
    EnterGroupPath(group->Path(), *group);
    return group;
}

// The whole market, built from its letters; the root group owns it all.
class Population {
public:
    Population() {
        root_ = new TItemGroup(kRootGid, wtMarkets, nullptr);
        const Letters& letters = TheLetters();
        ApplyUpdate(letters.market);
        for (const auto& body : letters.instruments) ApplyUpdate(body);
        TItemGroup* instruments = FindGroup(kInstrumentGid);
        for (uint32_t i = 0; i < kInstruments; ++i) OrdersOf(*instruments->FindById(InstrumentId(i)), OrderGid(i));
        for (const auto& body : letters.orders) ApplyUpdate(body);
        // What the main window does once the first full load is over.
        LinkColumnsResort();
    }
    ~Population() { Destroy(); }
    void Destroy() {
        delete root_;
        root_ = nullptr;
    }

private:
    TItemGroup* root_ = nullptr;
};

// The arrival of the whole market: 110 001 create letters, 10 000 groups,
// the re-sort of the link columns after the first load.
void BM_ArriveMarket(benchmark::State& state) {
    Registry registry;
    (void)TheLetters();
    for (auto _ : state) {
        auto population = std::make_unique<Population>();
        state.PauseTiming();
        population.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = kInstruments + kOrders + 1;
}
BENCHMARK(BM_ArriveMarket)->Unit(benchmark::kMillisecond)->Iterations(5);

// Building the market's items straight from code, without letters: 10 000
// instruments and 100 000 orders made by the registry (options and columns
// included) and added to their groups, 10 000 groups of orders.
void BM_BuildItems(benchmark::State& state) {
    Registry registry;
    for (auto _ : state) {
        auto* instruments = new TItemGroup(kInstrumentGid, wtInstruments, nullptr);
        for (uint32_t i = 0; i < kInstruments; ++i) {
            TItemPtr instrument = TItemReg::NewItem(InstrumentCode, InstrumentId(i), instruments);
            if (instruments->Add(instrument.get()) != 0) state.SkipWithError("instrument refused");
            TItemGroup* orders = OrdersOf(*instrument.release(), OrderGid(i));
            for (uint32_t k = 0; k < kOrdersEach; ++k) {
                TItemPtr order = TItemReg::NewItem(OrderCode, OrderId(i, k), orders);
                static_cast<LinkingItem&>(*order).instrument = InstrumentId(i);
                order->NoteLinkNumbers();
                if (orders->Add(order.get()) != 0) state.SkipWithError("order refused");
                (void)order.release();  // the group owns it now
            }
        }
        state.PauseTiming();
        delete instruments;
        state.ResumeTiming();
    }
    state.counters["items"] = kInstruments + kOrders;
}
BENCHMARK(BM_BuildItems)->Unit(benchmark::kMillisecond)->Iterations(5);

// Bare construction of 110 000 items of a small class through the registry
// (options and columns included), then their release.
void BM_ConstructItems(benchmark::State& state) {
    Registry registry;
    TItemGroup group(kFirstOrderGid, wtOrders, nullptr);
    std::vector<TItemPtr> items;
    items.reserve(kInstruments + kOrders);
    for (auto _ : state) {
        for (uint32_t id = 1; id <= kInstruments + kOrders; ++id)
            items.push_back(TItemReg::NewItem(OrderCode, id, &group));
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructItems)->Unit(benchmark::kMillisecond)->Iterations(5);

// The destruction of every group: the root group frees the market, whose
// instruments free their groups of orders.
void BM_DestroyAllGroups(benchmark::State& state) {
    Registry registry;
    for (auto _ : state) {
        state.PauseTiming();
        Population population;
        state.ResumeTiming();
        population.Destroy();
    }
}
BENCHMARK(BM_DestroyAllGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

// The standing market for the calls below.
struct Standing {
    Standing() : population(std::make_unique<Population>()) {
        orders = GetWndInfo(wtOrders, false);
        instrumentGroup = FindGroup(kInstrumentGid);
        for (uint32_t i = 0; i < kOrders; i += 997)
            sample.push_back(orders->FindById(OrderId(i / kOrdersEach, i % kOrdersEach)));
    }
    //! The sampled order of step n.
    TItem* Order(uint64_t n) const { return sample[n % sample.size()]; }

    Registry registry;
    std::unique_ptr<Population> population;
    TWndInfo* orders = nullptr;
    TItemGroup* instrumentGroup = nullptr;
    std::vector<TItem*> sample;
};

void BM_HasGroup(benchmark::State& state) {
    Standing market;
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(market.orders->HasGroup(OrderGid(Spread(n++, kInstruments))));
}
BENCHMARK(BM_HasGroup)->Unit(benchmark::kMicrosecond);

void BM_WndInfoIndexOf(benchmark::State& state) {
    Standing market;
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(market.orders->IndexOf(market.Order(n++)));
}
BENCHMARK(BM_WndInfoIndexOf)->Unit(benchmark::kMicrosecond);

void BM_WndInfoIndexOfId(benchmark::State& state) {
    Standing market;
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(market.orders->IndexOfId(market.Order(n++)->ObjID));
}
BENCHMARK(BM_WndInfoIndexOfId)->Unit(benchmark::kMicrosecond);

void BM_WndInfoItemAt(benchmark::State& state) {
    Standing market;
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(market.orders->Item(static_cast<int>(Spread(n++, kOrders))));
}
BENCHMARK(BM_WndInfoItemAt)->Unit(benchmark::kMicrosecond);

void BM_GroupIndexOf(benchmark::State& state) {
    Standing market;
    uint64_t n = 0;
    for (auto _ : state) {
        TItem* order = market.Order(n++);
        benchmark::DoNotOptimize(order->Group()->IndexOf(order));
    }
}
BENCHMARK(BM_GroupIndexOf)->Unit(benchmark::kMicrosecond);

// Row of an instrument among the 10 000 of its group.
void BM_ShownIndexOf(benchmark::State& state) {
    Standing market;
    TItemGroup* group = market.instrumentGroup;
    uint64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(group->ShownIndexOf(group->FindById(InstrumentId(Spread(n++, kInstruments)))));
}
BENCHMARK(BM_ShownIndexOf)->Unit(benchmark::kMicrosecond);

// Item of a row among the 10 000 rows of the instruments' group.
void BM_ShownItemAt(benchmark::State& state) {
    Standing market;
    TItemGroup* group = market.instrumentGroup;
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(group->ShownItemAt(static_cast<int>(Spread(n++, kInstruments))));
}
BENCHMARK(BM_ShownItemAt)->Unit(benchmark::kMicrosecond);

void BM_FindItem(benchmark::State& state) {
    Standing market;
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FindItem(wtOrders, market.Order(n++)->ObjID));
}
BENCHMARK(BM_FindItem)->Unit(benchmark::kMicrosecond);

// The look-up of a group by id that every letter makes: 0, the same group
// again and again (a run of letters for one group); 1, another group of
// orders each time.
void BM_FindGroup(benchmark::State& state) {
    Standing market;
    const bool scattered = state.range(0) != 0;
    uint64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindGroup(scattered ? OrderGid(Spread(n++, kInstruments)) : kInstrumentGid));
}
BENCHMARK(BM_FindGroup)->Arg(0)->Arg(1);

// An order taken out of its group and lists and put back (the re-sort
// after a change).
void BM_RemoveAddOrder(benchmark::State& state) {
    Standing market;
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(market.Order(n++)->Resort());
}
BENCHMARK(BM_RemoveAddOrder)->Unit(benchmark::kMicrosecond);

// The same for an instrument among 10 000 (its orders' link columns follow).
void BM_RemoveAddInstrument(benchmark::State& state) {
    Standing market;
    TItemGroup* group = market.instrumentGroup;
    uint64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(group->FindById(InstrumentId(Spread(n++, kInstruments)))->Resort());
}
BENCHMARK(BM_RemoveAddInstrument)->Unit(benchmark::kMicrosecond);

// A change letter that renames an instrument: its ten orders' rows redraw.
void BM_ChangeLetter(benchmark::State& state) {
    Standing market;
    std::vector<std::vector<uint8_t>> letters;
    for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t index = i * 151 % kInstruments;
        letters.push_back(
            Frame(kInstrumentGid, InstrumentId(index), 2, 2).Mask({2}).Text("J" + std::to_string(index)).Body());
    }
    uint64_t n = 0;
    for (auto _ : state) ApplyUpdate(letters[n++ % letters.size()]);
}
BENCHMARK(BM_ChangeLetter)->Unit(benchmark::kMicrosecond);

}  // namespace
