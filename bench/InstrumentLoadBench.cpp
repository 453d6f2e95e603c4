// The first load of 10 000 instruments through the protocol client over a
// real socket from the simulator (on its own thread, transcript off): the
// generated market's instruments with their groups, the trader, firm, trade
// accounts and positions, from the connect request until the first full
// update ends. Arg 0: a user without the trade library; 1: the real library
// fed (its 8 000 instrument slots fill and the rest are refused, once in
// the log). The counters are the client thread's CPU (user and system, and
// the system's part apart in `first_sys_s`, `again_sys_s`) and
// minor page faults of the benchmark's first load (`first_s`,
// `first_faults`) and the mean of the loads after a logout (`again_s`,
// `again_faults`): the first load of the process touches every page of the
// heap it grows (some 7 KB an instrument), a load after a logout reuses
// them. Run one argument alone to see the process's very first load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <memory>

#include "bench/InstrumentFeed.h"
#include "core/ItemGroup.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/e2e/Terminal.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace instrbench;

//! The calling thread's CPU seconds (all, and the system's part) and minor
//! page faults so far.
struct ThreadUsage {
    double cpu = 0, sys = 0, faults = 0;
    static ThreadUsage Now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        const double sys = double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6;
        return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) * 1e-6 + sys, sys, double(u.ru_minflt)};
    }
};

void BM_InstrumentsOverSocket(benchmark::State& state) {
    loadbench::App();
    testenv::DataHome home;
    testenv::FakeSystemLog log;
    marketfakes::Dialogs dialogs;
    BenchHost host;
    sim::ServerConfig config;
    config.transcript = false;
    sim::Simulator simulator(config);
    sim::MarketSize size;
    size.instruments = 10000;
    size.orders = 0;
    sim::GenerateMarket(simulator.server(), size);
    const std::uint16_t port = simulator.Start();
    Classes classes;
    ThreadUsage first, again;
    int loads = 0;
    std::size_t objects = 0;
    // The library stays loaded from one login to the next, as in the program.
    std::unique_ptr<RealFeed> feed;
    if (state.range(0)) feed = std::make_unique<RealFeed>(host);
    for (auto _ : state) {
        state.PauseTiming();
        if (feed) feed->writer.NewLogin();
        auto terminal = std::make_unique<e2e::Terminal>(port);
        terminal->Answer("bench", "bench");
        host.firstLoad = true;
        state.ResumeTiming();
        const ThreadUsage start = ThreadUsage::Now();
        terminal->control.MIConnectClick();
        // Never a measure: how long the load may take before the benchmark gives up.
        if (!e2e::RunUntil([&] { return terminal->Loaded(); }, 600000)) {
            state.SkipWithError("the first load did not end");
            break;
        }
        const ThreadUsage end = ThreadUsage::Now();
        ThreadUsage& sum = loads++ == 0 ? first : again;
        sum.cpu += end.cpu - start.cpu;
        sum.sys += end.sys - start.sys;
        sum.faults += end.faults - start.faults;
        state.PauseTiming();
        host.firstLoad = false;
        objects = e2e::ItemCount();
        terminal->control.Logout();
        terminal.reset();
        state.ResumeTiming();
    }
    const double later = loads > 1 ? loads - 1 : 1;
    state.counters["first_s"] = first.cpu;
    state.counters["first_sys_s"] = first.sys;
    state.counters["first_faults"] = first.faults;
    state.counters["again_s"] = again.cpu / later;
    state.counters["again_sys_s"] = again.sys / later;
    state.counters["again_faults"] = again.faults / later;
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_InstrumentsOverSocket)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
