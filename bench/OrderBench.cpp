// What the trading objects cost on the client's thread at market scale,
// through the protocol client over a real socket from the simulator (on its
// own thread, transcript off):
//
//   BM_OrdersFirstLoad  the first load of 10 000 instruments and 100 000
//                       limit orders with their quotation lines, until the
//                       trade library holds what it can;
//   BM_OrderChanges     100 000 change letters of loaded orders (rest,
//                       quotation quantity, the partly-filled bit), their
//                       lines' sums and the library's rows;
//   BM_DealsFirstLoad   the first load of 100 000 deals of 1 000
//                       instruments with the library's deal table;
//   BM_OrderStream      the simulator's update stream at 100 000 changes a
//                       second through the socket: the client's CPU per
//                       second of stream.
//
// The lists of orders, lines and deals place their items when something
// first asks for their order (a window of all the groups, say), not as they
// arrive: `placed_s` is the CPU of that first look after the load, outside
// `cpu_s`.
//
// The argument picks what the objects keep: 0 nothing (no lists installed,
// the bare items), 1 the session's lists without a library (a user who does
// not use one), 2 the lists and the real trade library. The CPU is the
// client thread's alone (`cpu_s`, per iteration, split into `user_s` and
// `sys_s`), from the connect request until the library's writes are over;
// the wall time includes the simulator's. A first load also reports its CPU
// per object (`us_per_object`), the bytes the server sent (`wire_MB`), the
// batches of requests the server read (`round_trips`: each costs the
// terminal one wait, one receive and one send) and what the process's
// resident memory grew by at its first load per byte received
// (`rss_per_wire_byte`, shown by the first benchmark of a run that loads:
// later loads reuse what earlier ones freed).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "bench/LoadBench.h"
#include "core/ItemGroup.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "market/MarketHost.h"
#include "market/OrderHost.h"
#include "market/Orders.h"
#include "market/TradeWriter.h"
#include "market/TradingLists.h"
#include "shell/WorkDLL.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/e2e/Terminal.h"
#include "tests/support/CatalogueLetters.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/NullMarket.h"

namespace {

using loadbench::kLoadWaitMs;
using loadbench::ThreadUsage;

enum Keeping { kBare = 0, kLists = 1, kFeed = 2 };

// The real trade library, as the trading objects and the instruments call it.
class Library final : public ITradeTables, public ITradeLibrary {
public:
    explicit Library(TWorkDLL& dll) : f_(dll.Functions()) {}
    std::int8_t putOrderARM(const OrderRecord& r) override { return f_.putOrderARM(r); }
    std::int8_t putDealARM(const DealRecord& r) override { return f_.putDealARM(r); }
    std::int8_t putRepoInfoARM(const RepoInfoRecord& r) override { return f_.putRepoInfoARM(r); }
    void putDelOrderStatus(std::int32_t key, std::int32_t value) override { f_.putDelOrderStatus(key, value); }
    void putDealConfirmStatus(std::int32_t key, std::int32_t value) override { f_.putDealConfirmStatus(key, value); }
    void putRepoConfirmStatus(std::int32_t key, std::int32_t value) override { f_.putRepoConfirmStatus(key, value); }
    std::int8_t putInstrument(const InstrumentRecord& r) override { return f_.putInstrument(r); }
    std::int8_t putSystemOfQuotation(std::int32_t id, std::int32_t code) override {
        return f_.putSystemOfQuotation(id, code);
    }
    std::int8_t putShortQuot(const ShortQuotRecord& line, std::int32_t index) override {
        return f_.putShortQuot(line, index);
    }
    void putShortQuotListStatus() override { f_.putShortQuotListStatus(); }
    std::int8_t putTransitARM(const TransitRecord& r) override { return f_.putTransitARM(r); }
    void putConfOrderStatus(std::int32_t key, std::int32_t value) override { f_.putConfOrderStatus(key, value); }

private:
    const TWorkDLL::Table& f_;
};

// A main window in which every instrument is selected: their orders, lines
// and deals are loaded.
class EverySelected final : public testenv::NullMarketDesk {
public:
    EverySelected() : previous_(InstallPart(&TSessionParts::MarketDesk, this)) {}
    ~EverySelected() override { InstallPart(&TSessionParts::MarketDesk, previous_); }
    bool InstrSelected(std::uint32_t) const override { return true; }
    void SetQuotCaption(std::uint32_t, const std::string&, bool) override {}
    TItem* ActiveFirmDirQuot() const override { return nullptr; }

private:
    IMarketDesk* previous_;
};

// The session as the desktop program binds it: the lists installed, the
// library's writes run after the letters at hand, as the program asks for them.
class Session final : public testenv::NullMarketHost, public testenv::NullOrderHost {
public:
    explicit Session(Keeping keeping) : keeping_(keeping) {
        loadbench::App();
        if (keeping_ == kFeed) {
            dll_ = std::make_unique<TWorkDLL>(ZARQ_TRADE_LIBRARY);
            library_ = std::make_unique<Library>(*dll_);
            writer_ = std::make_unique<TTradeWriter>(*library_);
        }
        if (keeping_ != kBare) InstallPart(&TSessionParts::TradingLists, &lists);
        previousMarket_ = InstallPart(&TSessionParts::MarketHost, this);
        previousOrder_ = InstallPart(&TSessionParts::OrderHost, this);
    }
    ~Session() override {
        terminal.reset();
        InstallPart(&TSessionParts::OrderHost, previousOrder_);
        InstallPart(&TSessionParts::MarketHost, previousMarket_);
        if (keeping_ != kBare) InstallPart(&TSessionParts::TradingLists, nullptr);
    }

    //! Connects to the simulator and loads; false when the load never ended.
    bool Load(std::uint16_t port) {
        terminal = std::make_unique<e2e::Terminal>(port);
        terminal->Answer("bench", "bench");
        firstLoad_ = true;
        lists.NewLogin();
        terminal->control.MIConnectClick();
        const bool loaded = e2e::RunUntil([&] { return terminal->Loaded(); }, kLoadWaitMs);
        firstLoad_ = false;
        return loaded && Settle();
    }
    //! Runs the loop until the library's writes are over.
    bool Settle() {
        return e2e::RunUntil([&] { return flushesDue_ == 0 && lists.Tables().Pending() == 0; }, kLoadWaitMs);
    }

    // ---- IMarketHost
    bool IsDllUser() const override { return keeping_ == kFeed; }
    TTradeWriter* TradeWriter() override { return writer_.get(); }
    bool FirstLoad() const override { return firstLoad_; }
    // ---- IOrderHost
    ITradeTables* TradeTables() override { return library_.get(); }
    void ScheduleTradeFlush(int delayMs) override {
        if (!terminal) return;
        ++flushesDue_;
        auto flush = [this] {
            --flushesDue_;
            FlushTradeTables();
        };
        // As the program does: after the letters at hand, or on a timer.
        if (delayMs > 0)
            QTimer::singleShot(delayMs, flush);
        else
            terminal->control.Sock().AfterDrain(flush);
    }

    TTradingLists lists;
    std::unique_ptr<e2e::Terminal> terminal;

private:
    Keeping keeping_;
    loadbench::ItemClasses classes_;
    testenv::DataHome home_;
    testenv::FakeSystemLog log_;
    testenv::FakeMessageBoxes boxes_;
    marketfakes::Dialogs dialogs_;
    EverySelected desk_;
    std::unique_ptr<TWorkDLL> dll_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<TTradeWriter> writer_;
    IMarketHost* previousMarket_ = nullptr;
    IOrderHost* previousOrder_ = nullptr;
    bool firstLoad_ = false;
    int flushesDue_ = 0;
};

//! The simulator with a generated market, started.
std::unique_ptr<sim::Simulator> StartSimulator(const sim::MarketSize& size, std::uint16_t& port) {
    return loadbench::StartSimulator([&](sim::Server& server) { sim::GenerateMarket(server, size); }, port);
}

sim::MarketSize OrdersMarket() {
    sim::MarketSize size;
    size.instruments = 10000;
    size.orders = 100000;
    size.quoted = true;
    return size;
}

void Report(benchmark::State& state, const ThreadUsage& usage, std::size_t objects) {
    loadbench::Report(state, usage);
    state.counters["objects"] = static_cast<double>(objects);
}

void FirstLoad(benchmark::State& state, const sim::MarketSize& size) {
    std::uint16_t port = 0;
    const auto simulator = StartSimulator(size, port);
    ThreadUsage cpu;
    ThreadUsage placing;
    std::size_t objects = 0;
    double wireBytes = 0, roundTrips = 0, residentGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(static_cast<Keeping>(state.range(0)));
        const double residentBefore = loadbench::ResidentBytes();
        state.ResumeTiming();
        const ThreadUsage start = ThreadUsage::Now();
        if (!session->Load(port)) {
            state.SkipWithError("the first load did not end");
            break;
        }
        cpu += ThreadUsage::Now() - start;
        state.PauseTiming();
        // The process keeps the memory of a load after its logout for the
        // next one: only its first load shows what a load takes.
        static bool loadedBefore = false;
        if (!loadedBefore) residentGrowth = loadbench::ResidentBytes() - residentBefore;
        loadedBefore = true;
        const auto counters = simulator->Call([](sim::Server& s) { return s.Session(s.LastSession())->counters; });
        wireBytes += static_cast<double>(counters.bytesOut);
        // Every read of the server's is one batch of the terminal's requests.
        roundTrips += static_cast<double>(counters.reads);
        const ThreadUsage placingStart = ThreadUsage::Now();
        for (const int type : {wtOrders, wtQuots, wtDeals})
            if (const TWndInfo* list = TableWndInfo(type, false); list && list->Count() > 0) list->Item(0);
        placing += ThreadUsage::Now() - placingStart;
        objects = e2e::ItemCount();
        session->terminal->control.Logout();
        session.reset();
        state.ResumeTiming();
    }
    Report(state, cpu, objects);
    state.counters["placed_s"] = benchmark::Counter(placing.Cpu(), benchmark::Counter::kAvgIterations);
    // What the wire carried and what the terminal's memory grew by for it;
    // the round trips are what the syscalls of a load go with.
    state.counters["wire_MB"] = benchmark::Counter(wireBytes * 1e-6, benchmark::Counter::kAvgIterations);
    if (residentGrowth > 0 && wireBytes > 0)
        state.counters["rss_per_wire_byte"] =
            benchmark::Counter(residentGrowth * static_cast<double>(state.iterations()) / wireBytes);
    state.counters["round_trips"] = benchmark::Counter(roundTrips, benchmark::Counter::kAvgIterations);
    state.counters["us_per_object"] =
        benchmark::Counter(objects > 0 ? cpu.Cpu() / static_cast<double>(state.iterations()) / static_cast<double>(objects) * 1e6 : 0);
}

void BM_OrdersFirstLoad(benchmark::State& state) { FirstLoad(state, OrdersMarket()); }
BENCHMARK(BM_OrdersFirstLoad)->Arg(kBare)->Arg(kLists)->Arg(kFeed)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DealsFirstLoad(benchmark::State& state) {
    sim::MarketSize size;
    size.instruments = 1000;
    size.orders = 0;
    size.deals = 100000;
    FirstLoad(state, size);
}
BENCHMARK(BM_DealsFirstLoad)->Arg(kBare)->Arg(kLists)->Arg(kFeed)->Unit(benchmark::kMillisecond)->Iterations(2);

//! Letters dispatched between two turns of the loop, as one socket read
//! brings them.
constexpr std::size_t kLettersPerRead = 256;

void BM_OrderChanges(benchmark::State& state) {
    std::uint16_t port = 0;
    const auto simulator = StartSimulator(OrdersMarket(), port);
    Session session(static_cast<Keeping>(state.range(0)));
    if (!session.Load(port)) {
        state.SkipWithError("the first load did not end");
        return;
    }
    // The loaded orders, each changed in turn.
    std::vector<TOrder*> orders;
    for (const auto& [gid, group] : GroupMap())
        if (group->WndType() == wtOrders)
            for (int i = 0; i < group->GetCount(); ++i)
                if (auto* order = dynamic_cast<TLimOrder*>(group->Item(i))) orders.push_back(order);
    if (orders.empty()) {
        state.SkipWithError("no orders loaded");
        return;
    }
    constexpr int kLetters = 100000;
    std::vector<TData> letters;
    letters.reserve(kLetters);
    for (int i = 0; i < kLetters; ++i) {
        TOrder& o = *orders[static_cast<std::size_t>(i) % orders.size()];
        const int round = i / static_cast<int>(orders.size()) + 1;
        const int rest = static_cast<int>(o.Quantity) > round ? static_cast<int>(o.Quantity) - round : 1;
        const auto body = catletters::Change(o.Group()->GID, o.ObjID, 53,
                                             {{"RestQuantity", rest}, {"QuotQuantity", rest}, {"State", o.State ^ 64}});
        letters.push_back(TData::FromBody(body.data(), body.size()));
    }
    ThreadUsage cpu;
    for (auto _ : state) {
        const ThreadUsage start = ThreadUsage::Now();
        for (std::size_t i = 0; i < letters.size(); ++i) {
            session.terminal->protocol.Dispatch(letters[i]);
            if ((i + 1) % kLettersPerRead == 0) QCoreApplication::processEvents();
        }
        if (!session.Settle()) {
            state.SkipWithError("the library's writes did not end");
            break;
        }
        cpu += ThreadUsage::Now() - start;
    }
    Report(state, cpu, letters.size());
    session.terminal->control.Logout();
}
BENCHMARK(BM_OrderChanges)->Arg(kBare)->Arg(kLists)->Arg(kFeed)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OrderStream(benchmark::State& state) {
    std::uint16_t port = 0;
    const auto simulator = StartSimulator(OrdersMarket(), port);
    Session session(static_cast<Keeping>(state.range(0)));
    if (!session.Load(port)) {
        state.SkipWithError("the first load did not end");
        return;
    }
    constexpr int kSeconds = 2;
    ThreadUsage cpu;
    std::uint64_t streamed = 0;
    for (auto _ : state) {
        const ThreadUsage start = ThreadUsage::Now();
        simulator->Call([](sim::Server& s) { s.Stream(100000); });
        e2e::RunFor(kSeconds * 1000);
        simulator->Call([&](sim::Server& s) {
            streamed = s.Streamed();
            s.Stream(0);
        });
        e2e::RunFor(200);
        session.Settle();
        ThreadUsage used = ThreadUsage::Now() - start;
        used /= kSeconds;
        cpu += used;
    }
    Report(state, cpu, static_cast<std::size_t>(streamed));
    session.terminal->control.Logout();
}
BENCHMARK(BM_OrderStream)->Arg(kLists)->Arg(kFeed)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
