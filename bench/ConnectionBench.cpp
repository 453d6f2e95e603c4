// The terminal's first load and its logout, through a real socket from the
// simulator (on its own thread, transcript off), over a generated market of
// about 110 000 objects of the reference classes in two shapes: 100 000
// depository messages in their one group with 10 000 markets, sectors and
// instrument groups (argument 0), and 10 000 messages with 101 000 of the
// others spread over a thousand groups (argument 1). Every instrument group
// owns an empty group of instruments, refreshed too.
//
// BM_FirstLoadOverTls loads the spread market again over an SSL session
// (the bench user's keys made as `make run` makes them), to set beside
// BM_FirstLoad/1: what TLS costs the client.
//
// The CPU time is that of the client's thread alone (the benchmark's own
// thread; the simulator runs on another): the connection control, the
// protocol and the item model over Qt's event loop, from the connect request
// until the first full update ends (BM_FirstLoad), and the logout that tears
// the loaded market down (BM_LogoutTeardown). The counters split that CPU
// into user and system time and count the thread's waits (each a sleep in
// the loop's poll): the system calls of a round trip cost this much
// whatever the client does between them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/LoadBench.h"
#include "core/Folders.h"
#include "core/Item.h"
#include "core/Str.h"
#include "core/ItemGroup.h"
#include "net/CryptoStartup.h"
#include "sim/engine/Scenario.h"
#include "tests/e2e/Terminal.h"
#include "tests/support/DemoKeys.h"
#include "tests/support/MarketFakes.h"

namespace {

using loadbench::kLoadWaitMs;
using loadbench::Report;
using loadbench::ThreadUsage;

// Objects by field name, as the simulator's scenario loader makes them.
class Maker {
public:
    explicit Maker(sim::Server& server) : server_(server), cat_(server.store().catalogue()) {}
    sim::Object& Make(int type, std::uint32_t gid, std::initializer_list<std::pair<const char*, std::string>> texts,
                      std::initializer_list<std::pair<const char*, std::int64_t>> numbers = {}) {
        const sim::TypeDef& t = *cat_.Find(type);
        sim::Values v = sim::Catalogue::Blank(t);
        for (const auto& [field, text] : texts) v.SetStr(t, t.Find(field), text);
        for (const auto& [field, n] : numbers) v.SetInt(t, t.Find(field), n);
        return server_.exchange().Put(type, gid, std::move(v));
    }

private:
    sim::Server& server_;
    const sim::Catalogue& cat_;
};

//! The shape of a generated market of about 110 000 objects.
struct Shape {
    int messages;         // depository messages, all in their one root group
    int markets;          // each with its sectors, each sector with its instrument groups
    int sectorsPerMarket;
    int groupsPerSector;  // each instrument group owns an (empty) group of instruments
};
//! 100 000 messages fetched one after the other (one group is refreshed
//! one object per round trip), and the rest in instrument groups.
constexpr Shape kMessages{100000, 10, 10, 99};
//! The same count spread over a thousand groups, eight refreshed at once,
//! as a real market's orders are.
constexpr Shape kSpread{10000, 100, 10, 100};

//! Adds a market of a shape.
void BuildMarket(sim::Server& server, const Shape& shape) {
    Maker m(server);
    for (int i = 0; i < shape.messages; ++i)
        m.Make(70, 9, {{"Reference", "REF" + std::to_string(i)}, {"Text1", "Депозитарное сообщение"}},
               {{"Number", i + 1}, {"MsgType", 1 + i % 5}});
    for (int k = 0; k < shape.markets; ++k) {
        const sim::Object& market = m.Make(17, 2, {{"Name", "M" + std::to_string(k)}, {"MarketCode", "B"}}, {{"Stock", 1}});
        for (int s = 0; s < shape.sectorsPerMarket; ++s) {
            const sim::Object& sector =
                m.Make(15, static_cast<std::uint32_t>(market.Int("ChildGroup")), {{"Name", "S" + std::to_string(s)}}, {{"Lot", 1}});
            for (int g = 0; g < shape.groupsPerSector; ++g)
                m.Make(46, static_cast<std::uint32_t>(sector.Int("ChildGroup")), {{"Name", "G" + std::to_string(g)}});
        }
    }
}

//! The simulator of one shape, started; the trader "bench" logs in.
std::unique_ptr<sim::Simulator> StartSimulator(const Shape& shape, std::uint16_t& port) {
    return loadbench::StartSimulator(
        [&](sim::Server& server) {
            sim::MarketSize none;
            none.instruments = none.orders = none.tradeAccounts = none.positionsPerAccount = 0;
            sim::GenerateMarket(server, none);  // the trader with firm and organisation, a market and its sector
            BuildMarket(server, shape);
        },
        port);
}

//! What a benchmark runs in, for that benchmark alone: the item classes it
//! registers go with it, so that the benchmarks after it in the same
//! program (with classes of their own) find the registry empty.
struct Bench {
    Bench() { loadbench::App(); }

    loadbench::ItemClasses classes;
    testenv::DataHome home;
    testenv::FakeSystemLog log;
    marketfakes::Dialogs dialogs;
};

const Shape& ShapeOf(const benchmark::State& state) { return state.range(0) == 0 ? kMessages : kSpread; }

//! The bench user's keys, and the simulator taking SSL sessions with them.
class TlsKeys {
public:
    explicit TlsKeys(sim::Simulator& simulator) {
        // As the program does at start-up: old key files need the legacy provider.
        StartCrypto();
        ok_ = testenv::MakeDemoKeys({{"bench", "bench"}}, server_.path(), disk_.path());
        previousDisk_ = DISK_DIR;
        previousStore_ = KeysStore;
        DISK_DIR = disk_.path();
        KeysStore = 0;
        CreateDataFolders();
        sim::TlsConfig config;
        config.folder = server_.path();
        if (ok_) simulator.Call([&](sim::Server& s) { s.UseTls(config); });
    }
    ~TlsKeys() {
        DISK_DIR = previousDisk_;
        KeysStore = previousStore_;
    }
    bool Ok() const { return ok_; }

private:
    testenv::TempDir server_{"benchpki"}, disk_{"benchkeys"};
    std::string previousDisk_;
    int previousStore_ = 0;
    bool ok_ = false;
};

//! The first load of a shape, in clear or over TLS.
void FirstLoad(benchmark::State& state, const Shape& shape, bool tls) {
    const Bench bench;
    std::uint16_t port = 0;
    const auto simulator = StartSimulator(shape, port);
    std::unique_ptr<TlsKeys> keys;
    if (tls) {
        keys = std::make_unique<TlsKeys>(*simulator);
        if (!keys->Ok()) return state.SkipWithError("the keys were not made");
    }
    std::size_t loaded = 0;
    ThreadUsage usage;
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<e2e::Terminal>(port);
        t->ssl = tls;
        t->Answer("bench", "bench");
        state.ResumeTiming();
        const ThreadUsage start = ThreadUsage::Now();
        t->control.MIConnectClick();
        if (!e2e::RunUntil([&] { return t->Loaded(); }, kLoadWaitMs)) {
            state.SkipWithError("the first load did not end");
            break;
        }
        usage += ThreadUsage::Now() - start;
        state.PauseTiming();
        loaded = e2e::ItemCount();
        t->control.Logout();
        t.reset();
        state.ResumeTiming();
    }
    Report(state, usage);
    state.counters["objects"] = static_cast<double>(loaded);
    state.counters["objects_per_s"] = benchmark::Counter(static_cast<double>(loaded), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FirstLoad(benchmark::State& state) { FirstLoad(state, ShapeOf(state), false); }
// Argument 0: the messages one after the other; 1: the spread market.
BENCHMARK(BM_FirstLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FirstLoadOverTls(benchmark::State& state) { FirstLoad(state, kSpread, true); }
BENCHMARK(BM_FirstLoadOverTls)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LogoutTeardown(benchmark::State& state) {
    const Bench bench;
    std::uint16_t port = 0;
    const auto simulator = StartSimulator(ShapeOf(state), port);
    ThreadUsage usage;
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<e2e::Terminal>(port);
        t->Answer("bench", "bench");
        t->control.MIConnectClick();
        if (!e2e::RunUntil([&] { return t->Loaded(); }, kLoadWaitMs)) {
            state.SkipWithError("the first load did not end");
            break;
        }
        state.ResumeTiming();
        const ThreadUsage start = ThreadUsage::Now();
        t->control.Logout();
        usage += ThreadUsage::Now() - start;
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    Report(state, usage);
}
BENCHMARK(BM_LogoutTeardown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
