// An outside trading program's blocking questions to the real program: the
// program logs in as "trader" to the simulator's demo market over a real
// socket, and an outside process (zarq_trade_ask, linked with libtrade.so
// as any outside program) asks the yield of a bond's price, the price of
// that yield and the volume of shares at a price in turn, timing each call
// from its start to its answer. Beside it, in the same run, the floor: a
// round trip of a futex wake-up between two processes through shared
// memory, timed by the same program.
//
//   BM_OutsideQuestion/questions:N   p50_ms, p90_ms, p99_ms, max_ms, min_ms
//                                    of the N questions; floor_p50_us,
//                                    floor_p99_us of 20 000 round trips;
//                                    load1, the load average at the end.
//
//   BM_OutsideQuestion/questions:N/busy:1   the same while the simulator
//                                    streams 100 000 updates a second to
//                                    the terminal (order changes and trades,
//                                    as BM_GridStorm's), the floor measured
//                                    under the same stream.
//
// With busy:0 the terminal is idle meanwhile: nothing else arrives from the
// server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QProcess>
#include <QStringList>

#include "bench/grids/EventWait.h"
#include "shell/MainForm.h"
#include "sim/engine/Server.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"

namespace {

//! How long the questions may take before the benchmark gives up; never a measure.
constexpr int kAskWaitMs = 3600000;
constexpr int kFloorTrips = 20000;
//! The stream of the busy variant, as the storm of the grid benchmark.
constexpr int kStreamRate = 100000;
//! How long the stream runs before the first question.
constexpr int kStreamLeadMs = 3000;

//! The demo market's coupon bond with yield data, and its shares.
constexpr const char* kBond = "2006";
constexpr const char* kBondPrice = "101.2";
constexpr const char* kShare = "2001";
constexpr const char* kSharePrice = "1850";

double Load1() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

//! Runs the outside program while the event loop turns (the terminal
//! answers on it); its lines as numbers, sorted. Empty when it failed.
std::vector<double> RunOutside(const QStringList& args, std::string& error) {
    QProcess outside;
    outside.setProgram(ZARQ_TRADE_ASK);
    outside.setArguments(args);
    outside.setProcessChannelMode(QProcess::SeparateChannels);
    outside.start();
    if (!outside.waitForStarted()) {
        error = "the outside program did not start";
        return {};
    }
    if (!gridbench::WaitUntil([&] { return outside.state() == QProcess::NotRunning; }, kAskWaitMs)) {
        outside.kill();
        outside.waitForFinished();
        error = "the outside program did not end";
        return {};
    }
    if (outside.exitStatus() != QProcess::NormalExit || outside.exitCode() != 0) {
        error = outside.readAllStandardError().toStdString();
        return {};
    }
    std::vector<double> values;
    for (const QByteArray& line : outside.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) values.push_back(line.toDouble());
    std::sort(values.begin(), values.end());
    return values;
}

double At(const std::vector<double>& sorted, double share) {
    return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * share))];
}

void BM_OutsideQuestion(benchmark::State& state) {
    testenv::DataHome home;
    sim::Simulator simulator;
    uint16_t port = 0;
    testenv::StartDemo(simulator, port);
    testenv::LiveClient client;
    client.Start(port);
    if (!client.WaitLoaded()) {
        state.SkipWithError("the market did not load");
        client.Stop();
        simulator.Stop();
        return;
    }
    gridbench::RunFor(500);
    const int questions = int(state.range(0));
    const bool busy = state.range(1) != 0;
    for (auto _ : state) {
        if (busy) {
            simulator.Call([](sim::Server& s) { s.Stream(kStreamRate); });
            gridbench::RunFor(kStreamLeadMs);
        }
        std::string error;
        const std::vector<double> asked = RunOutside(
            {"questions", QString::number(questions), kBond, kBondPrice, kShare, kSharePrice}, error);
        const std::vector<double> floor = asked.empty() ? asked : RunOutside({"floor", QString::number(kFloorTrips)}, error);
        if (busy) {
            const uint64_t streamed = simulator.Call([](sim::Server& s) {
                const uint64_t n = s.Streamed();
                s.Stream(0);
                return n;
            });
            state.counters["streamed"] = double(streamed);
            // What is still on its way is taken before the next round.
            gridbench::RunFor(1000);
        }
        if (asked.empty() || floor.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.counters["min_ms"] = asked.front() / 1000;
        state.counters["p50_ms"] = At(asked, 0.5) / 1000;
        state.counters["p90_ms"] = At(asked, 0.9) / 1000;
        state.counters["p99_ms"] = At(asked, 0.99) / 1000;
        state.counters["max_ms"] = asked.back() / 1000;
        state.counters["floor_p50_us"] = At(floor, 0.5);
        state.counters["floor_p99_us"] = At(floor, 0.99);
        state.counters["load1"] = Load1();
        state.SetIterationTime(At(asked, 0.5) / 1e6);
    }
    client.Stop();
    simulator.Stop();
}
BENCHMARK(BM_OutsideQuestion)
    ->ArgNames({"questions", "busy"})
    ->Args({1000, 0})
    ->Args({30, 0})
    ->Args({300, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
