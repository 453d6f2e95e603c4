// The market tree's parameter dialog on a market of 10 000 instruments
// loaded through a real socket from the simulator: the time from asking
// for an instrument's properties until the dialog is up and closed again
// (`first_ms` the first opening, which makes the form, the others the
// benchmark's time), and the time a change of an instrument's field takes
// from the server until the terminal's instrument holds it while the
// dialog's provider is installed (`change_ms`, a mean).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <memory>

#include "bench/InstrumentFeed.h"
#include "core/ItemGroup.h"
#include "market/Instrument.h"
#include "admin/Administration.h"
#include "shell/FeatureHosts.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/e2e/Terminal.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace instrbench;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_MarketTreeEditor(benchmark::State& state) {
    loadbench::App();
    testenv::DataHome home;
    testenv::FakeSystemLog log;
    marketfakes::Dialogs dialogs;
    // The program's administration provider: its parameter dialog binds the
    // instruments' fields.
    TAdminBorrowedDialogs borrowed;
    TAdministration administration{SessionContext(), [] { return false; }, borrowed};
    IAdminDialogs* previous = InstallPart(&TSessionParts::AdminDialogs, &administration);
    BenchHost host;
    sim::ServerConfig config;
    config.transcript = false;
    sim::Simulator simulator(config);
    sim::MarketSize size;
    size.instruments = 10000;
    size.orders = 0;
    const sim::GeneratedMarket market = sim::GenerateMarket(simulator.server(), size);
    const std::uint16_t port = simulator.Start();
    {
        Classes classes;
        e2e::Terminal terminal(port);
        terminal.Answer("bench", "bench");
        terminal.control.MIConnectClick();
        // Never a measure: how long the load may take before the benchmark gives up.
        if (!e2e::RunUntil([&] { return terminal.Loaded(); }, loadbench::kLoadWaitMs)) {
            state.SkipWithError("the load did not end");
        } else {
            auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, market.firstInstrument));
            auto closeDialog = [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
            };
            double first = -1;
            for (auto _ : state) {
                const Clock::time_point start = Clock::now();
                QTimer::singleShot(0, closeDialog);
                administration.ShowInstrDlg(instrument, 0);
                if (first < 0) first = MsSince(start);
            }
            state.counters["first_ms"] = first;

            constexpr int kChanges = 20;
            double changes = 0;
            for (int i = 1; i <= kChanges; ++i) {
                const double step = 0.01 * i;
                const Clock::time_point start = Clock::now();
                simulator.Call([&](sim::Server& s) {
                    sim::Object& o = *s.store().Find(market.firstInstrument);
                    sim::Values values = o.values;
                    const int field = o.Field("PriceStep");
                    values.SetReal(*o.def, field, step);
                    sim::Mask mask;
                    mask.Set(field);
                    s.exchange().Set(o, values, mask);
                    return 0;
                });
                if (!e2e::RunUntil([&] { return instrument->Params.PriceStep == step; }, loadbench::kLoadWaitMs)) {
                    state.SkipWithError("a change did not arrive");
                    break;
                }
                changes += MsSince(start);
            }
            state.counters["change_ms"] = changes / kChanges;
            terminal.control.Logout();
        }
    }
    InstallPart(&TSessionParts::AdminDialogs, previous);
}
BENCHMARK(BM_MarketTreeEditor)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
