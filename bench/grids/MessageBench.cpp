// A day's messages in the real program: the simulator holds 10 000 received
// messages (the argument; 0 for the load without them) for everyone (one in a hundred critical, from several senders)
// beside a small generated market, and the program logs in as "bench" over a
// real socket, so all of them arrive in the one first load. A 1-ms timer
// measures the event loop's latency from the moment the main window is up:
//
//   load_max_gap_ms    the longest the UI thread did not get to the timer
//                      from the start until the load is over, the strip
//                      holds the messages and one more second has passed;
//   open_ms            the messages window opened over the whole type and
//                      drawn (one stall of its own);
//   open_max_gap_ms    the longest gap in the two seconds after, with the
//                      window docked above the strip and the strip running;
//   tick_ms            one 100-ms collection pass of the strip over the
//                      messages held;
//   load_s             the load's length, for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "bench/grids/EventWait.h"
#include "core/RootGroups.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "market/Messages.h"
#include "shell/MainForm.h"
#include "shell/MessageStrip.h"
#include "sim/engine/Catalogue.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"

namespace {

//! How long the load may take before the benchmark gives up; never a measure.
constexpr int kLoadWaitMs = 600000;

//! The longest gap between the ticks of a 1-ms timer, from Start on.
class GapProbe {
public:
    GapProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            max_ = std::max(max_, double(now - last_) * 1e-6);
            last_ = now;
        });
    }
    void Start() {
        max_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    //! The longest gap since Start, in ms.
    double Stop() {
        timer_.stop();
        return max_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double max_ = 0;
};

//! The messages of a busy day, made on the exchange before anyone logs in.
void AddMessages(sim::Server& server, int count) {
    const sim::TypeDef& t = *server.store().catalogue().Find(TRcvdMsg::Type);
    static const char* senders[] = {"oper", "system", "ALFA01", "BETA02", "GAMMA03"};
    for (int i = 0; i < count; ++i) {
        sim::Values v = sim::Catalogue::Blank(t);
        v.SetInt(t, t.Find("Type"), 2);
        v.SetInt(t, t.Find("Critical"), i % 100 == 0 ? 1 : 0);
        v.SetStr(t, t.Find("NickName"), senders[i % 5]);
        v.SetStr(t, t.Find("Text"), "Сообщение " + std::to_string(i + 1) +
                                        ": по инструменту KZTK изменены параметры торгов, смотрите раздел новостей");
        v.SetInt(t, t.Find("Time"), 10 * 3600 + i % 25000);
        server.exchange().Put(TRcvdMsg::Type, gidMessages, std::move(v));
    }
}

void BM_MessagesInOneLoad(benchmark::State& state) {
    const int messages = int(state.range(0));
    for (auto _ : state) {
        sim::ServerConfig config;
        config.transcript = false;
        auto simulator = std::make_unique<sim::Simulator>(config);
        sim::MarketSize size;
        size.instruments = 100;
        size.orders = 0;
        sim::GenerateMarket(simulator->server(), size);
        AddMessages(simulator->server(), messages);
        const uint16_t port = simulator->Start();

        testenv::LiveClient client;
        client.nick = client.password = "bench";
        GapProbe probe;
        QElapsedTimer loadClock;
        loadClock.start();
        // The program's own start (its libraries, its windows) is not the
        // messages': the probe starts once the main window is up.
        client.Start(port);
        client.Main().resize(1600, 900);
        probe.Start();
        const bool loaded = gridbench::WaitUntil(
            [&] {
                const TWndInfo* list = GetWndInfo(wtMessages, false);
                return client.Main().DesktopRestored() && list && list->Count() >= messages &&
                       (messages == 0 || !client.Main().MessageLabel()->Lists().Empty());
            },
            kLoadWaitMs);
        const double loadSeconds = double(loadClock.nsecsElapsed()) * 1e-9;
        gridbench::RunFor(1000);
        const double loadGap = probe.Stop();
        if (!loaded) {
            state.SkipWithError("the messages did not all arrive");
            client.Stop();
            simulator->Stop();
            break;
        }

        QElapsedTimer openClock;
        openClock.start();
        client.Main().OpenChild(wtMessages);
        QApplication::processEvents();
        const double openMs = double(openClock.nsecsElapsed()) * 1e-6;
        probe.Start();
        gridbench::RunFor(2000);
        const double openGap = probe.Stop();

        constexpr int kTicks = 50;
        QElapsedTimer tickClock;
        tickClock.start();
        for (int i = 0; i < kTicks; ++i) client.Main().GetMessageTimer();
        const double tickMs = double(tickClock.nsecsElapsed()) * 1e-6 / kTicks;

        state.counters["load_max_gap_ms"] = loadGap;
        state.counters["tick_ms"] = tickMs;
        state.counters["load_s"] = loadSeconds;
        state.counters["open_ms"] = openMs;
        state.counters["open_max_gap_ms"] = openGap;
        state.SetIterationTime(loadSeconds);
        client.Stop();
        simulator->Stop();
    }
}
BENCHMARK(BM_MessagesInOneLoad)->Arg(0)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
