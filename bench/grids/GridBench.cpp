// zarq_grid_bench: the grid windows of the real program at market scale.
// The program logs in as "bench" to the simulator's generated market (every
// instrument selected, so every order is loaded) over a real socket, and its own main window opens the windows.
// An instrument has ten orders: each trade of the stream redraws the rows of
// the ten orders linked to it.
//
//   BM_GridOpen        the orders window over the whole type (every order,
//                      every column the user sees) opened and drawn;
//   BM_GridPageChange  a page of it changed and drawn;
//   BM_GridSearch      a search typed (a new text, every item read) and drawn;
//   BM_GridSort        a header click (the page sorted) and drawn;
//   BM_GridStorm       the simulator's update stream at 100 000 changes a
//                      second for 10 s (order rests and states, every tenth
//                      a trade: deals and the instrument) with 0 or 10 grid
//                      windows open side by side. A 1-ms timer measures the
//                      event loop's latency: `max_gap_ms` is the longest the
//                      UI thread did not get to it, `max_gap_cpu_ms` the most
//                      CPU it spent between two ticks. `cpu_us_per_update` is
//                      the UI thread's CPU per update of the stream (the
//                      difference between 10 windows and none is what the
//                      grids cost), `paints_per_s` the most any window drew.
//                      `deals` is how many deals the program holds at the
//                      run's end: the market is kept between runs, so that
//                      with --benchmark_repetitions=5 each run holds about
//                      100 000 deals more than the one before it.
//                      With no window of the market open the messages
//                      window stays open: on an empty desktop the program's
//                      clock opens the user's default windows by itself
//                      (orders and deals among them; ZARQ_STORM_EMPTY_DESKTOP
//                      set leaves the desktop empty). `grids` counts the
//                      windows open at the run's end.
//
// The argument is the count of orders: 10 000 or 100 000.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/GridModel.h"
#include "market/Instrument.h"
#include "platform/Heap.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"
#include "bench/grids/EventWait.h"

namespace {

//! How long a load may take before the benchmark gives up; never a measure.
constexpr int kLoadWaitMs = 900000;
constexpr int kOrdersPerInstrument = 10;

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

//! The program logged in to a generated market of `orders` orders.
class Market {
public:
    explicit Market(int orders) : orders_(orders) {
        sim::ServerConfig config;
        config.transcript = false;
        simulator_ = std::make_unique<sim::Simulator>(config);
        sim::MarketSize size;
        size.instruments = std::max(1, orders / kOrdersPerInstrument);
        size.orders = orders;
        size.quoted = true;
        sim::GenerateMarket(simulator_->server(), size);
        const uint16_t port = simulator_->Start();
        // Every instrument selected: all their orders, lines and deals load.
        const std::vector<uint32_t> instruments = simulator_->Call([](sim::Server& s) {
            std::vector<uint32_t> ids;
            for (const auto& [gid, g] : s.store().Groups())
                if (g.wnd == wtInstruments) ids.insert(ids.end(), g.members.begin(), g.members.end());
            return ids;
        });
        std::string selected = "[bench_Selected]\n";
        for (uint32_t id : instruments) selected += std::to_string(id) + "=1\n";
        client_.nick = client_.password = "bench";
        client_.Start(port, selected);
        Main().resize(1600, 900);
        loaded_ = gridbench::WaitUntil([&] { return Main().DesktopRestored(); }, kLoadWaitMs) && gridbench::WaitUntil([&] {
            const TWndInfo* list = TableWndInfo(wtOrders, false);
            return list && list->Count() >= orders;
        }, kLoadWaitMs);
        QTest::qWait(500);
    }
    ~Market() {
        client_.Stop();
        simulator_->Stop();
    }

    int Orders() const { return orders_; }
    bool Loaded() const { return loaded_; }
    TMainForm& Main() { return client_.Main(); }
    sim::Simulator& Simulator() { return *simulator_; }

    //! The grid window of a type and group, opened when missing.
    TMDIChild* Open(int wndType, TItemGroup* group = nullptr) {
        return dynamic_cast<TMDIChild*>(Main().OpenChild(wndType, group, 0, 0));
    }
    void CloseAll() {
        for (TChildFrame* frame : Main().GridFrames()) delete frame;
        QApplication::processEvents();
    }

private:
    int orders_;
    testenv::DataHome home_;
    std::unique_ptr<sim::Simulator> simulator_;
    testenv::LiveClient client_;
    bool loaded_ = false;
};

// One market at a time, kept while the benchmarks of one size run.
std::unique_ptr<Market> gMarket;

Market* MarketOf(benchmark::State& state) {
    const int orders = int(state.range(0));
    if (!gMarket || gMarket->Orders() != orders) {
        gMarket.reset();
        gMarket = std::make_unique<Market>(orders);
    }
    if (!gMarket->Loaded()) {
        state.SkipWithError("the market did not load");
        return nullptr;
    }
    return gMarket.get();
}

int VisibleColumns(const TMDIChild& w) {
    int n = 0;
    for (int c = 0; c < w.Model()->columnCount(); ++c) n += w.Grid()->isColumnHidden(c) ? 0 : 1;
    return n;
}

//! The orders window over the whole type, alone on the area and large.
TMDIChild* OrdersWindow(Market& market) {
    TMDIChild* w = market.Open(wtOrders);
    if (!w) return nullptr;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) frame->showMaximized();
    QApplication::processEvents();
    return w;
}

void Report(benchmark::State& state, const TMDIChild& w) {
    state.counters["rows"] = double(w.ItemCount());
    state.counters["columns"] = double(VisibleColumns(w));
}

void BM_GridOpen(benchmark::State& state) {
    Market* market = MarketOf(state);
    if (!market) return;
    market->CloseAll();
    TMDIChild* w = nullptr;
    for (auto _ : state) {
        w = market->Open(wtOrders);
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w ? w->parentWidget() : nullptr)) frame->showMaximized();
        QApplication::processEvents();
        if (w) w->Grid()->viewport()->repaint();
        state.PauseTiming();
        if (w) Report(state, *w);
        market->CloseAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridOpen)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GridPageChange(benchmark::State& state) {
    Market* market = MarketOf(state);
    if (!market) return;
    TMDIChild* w = OrdersWindow(*market);
    if (!w) return state.SkipWithError("no orders window");
    const int middle = w->PageCount() / 2;
    int turn = 0;
    for (auto _ : state) {
        w->SetPage(middle + (turn++ & 1));
        w->Grid()->viewport()->repaint();
    }
    Report(state, *w);
    state.counters["pages"] = double(w->PageCount());
}
BENCHMARK(BM_GridPageChange)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GridSearch(benchmark::State& state) {
    Market* market = MarketOf(state);
    if (!market) return;
    TMDIChild* w = OrdersWindow(*market);
    if (!w) return state.SkipWithError("no orders window");
    if (!w->SearchFooter()->isVisible()) w->ToggleSearch();
    // Texts that do not extend each other: each is a search over every item.
    const char* texts[] = {"1", "2"};
    int turn = 0;
    double found = 0;
    for (auto _ : state) {
        w->SearchEdit()->setText(texts[turn++ & 1]);
        w->RunScheduledRefill();
        w->Grid()->viewport()->repaint();
        found = w->FilteredCount();
    }
    state.counters["found"] = found;
    Report(state, *w);
    w->ToggleSearch();
    QApplication::processEvents();
}
BENCHMARK(BM_GridSearch)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GridSort(benchmark::State& state) {
    Market* market = MarketOf(state);
    if (!market) return;
    TMDIChild* w = OrdersWindow(*market);
    if (!w) return state.SkipWithError("no orders window");
    const int columns = w->Model()->columnCount();
    int turn = 0;
    for (auto _ : state) {
        // Each click another column (or the same one the other way round).
        w->SortByColumn((turn++ / 2) % columns);
        w->Grid()->viewport()->repaint();
    }
    Report(state, *w);
}
BENCHMARK(BM_GridSort)->Arg(100000)->Unit(benchmark::kMillisecond);

//! Counts the paints of a grid's viewport.
class PaintCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int64_t paints = 0;
};

//! What the UI thread ran in its longest stalls, when ZARQ_STORM_TRACE is
//! set: every event the application delivers is noted with its start, and an
//! event's share of a stall is the time until the next one starts (an event
//! sent from inside another, as a window's paint inside the main window's
//! update request, takes its share out of the outer one's).
class TurnTracer final : public QObject {
public:
    struct Entry {
        qint64 at;
        double cpu;
        QEvent::Type type;
        const QObject* receiver;
        const char* className;
        const char* parentClass;
        QString name;
    };
    explicit TurnTracer(const QElapsedTimer& clock) : clock_(clock) {
        entries_.reserve(1 << 20);
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // The clock started just before: stalls are told in the monotonic
        // time too, to be found among a profiler's samples.
        origin_ = double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9 - double(clock.nsecsElapsed()) * 1e-9;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        const QObject* parent = o->parent();
        entries_.push_back({clock_.nsecsElapsed(), ThreadCpu(), e->type(), o, o->metaObject()->className(),
                            parent ? parent->metaObject()->className() : "", o->objectName()});
        return false;
    }
    //! The `count` longest stalls of `gaps` (end and length in ms), each with
    //! the events that held it longest.
    void Report(std::vector<std::pair<double, double>> gaps, const std::vector<const QObject*>& viewports,
                size_t count) const {
        std::sort(gaps.begin(), gaps.end(), [](auto& a, auto& b) { return a.second > b.second; });
        for (size_t g = 0; g < std::min(count, gaps.size()); ++g) {
            const qint64 end = qint64(gaps[g].first * 1e6), begin = end - qint64(gaps[g].second * 1e6);
            std::fprintf(stderr, "stall %.1f ms at %.3f s (monotonic %.6f):", gaps[g].second, double(end) * 1e-9,
                         double(end) * 1e-9 + origin_);
            int paints = 0;
            for (size_t i = 0; i + 1 < entries_.size(); ++i) {
                const Entry& x = entries_[i];
                if (x.at < begin || x.at >= end) continue;
                const double ms = double(entries_[i + 1].at - x.at) * 1e-6;
                const double cpuMs = (entries_[i + 1].cpu - x.cpu) * 1e3;
                int window = -1;
                for (size_t v = 0; v < viewports.size(); ++v)
                    if (viewports[v] == x.receiver) window = int(v);
                if (x.type == QEvent::Paint && window >= 0) ++paints;
                if (ms < 0.5) continue;
                std::fprintf(stderr, "\n  +%6.1f %5.1f ms (cpu %5.1f) ev %d %s/%s %s", double(x.at - begin) * 1e-6, ms,
                             cpuMs, int(x.type),
                             x.parentClass, x.className, x.name.toUtf8().constData());
                if (window >= 0) std::fprintf(stderr, " window %d", window);
            }
            std::fprintf(stderr, "\n  (%d window paints)\n", paints);
        }
        // On a loaded machine a stall may be a wait for a core: the events
        // that took the thread's own time longest tell what the program did.
        std::vector<size_t> order;
        for (size_t i = 0; i + 1 < entries_.size(); ++i) order.push_back(i);
        auto cpuOf = [&](size_t i) { return entries_[i + 1].cpu - entries_[i].cpu; };
        const size_t top = std::min(count * 2, order.size());
        std::partial_sort(order.begin(), order.begin() + long(top), order.end(),
                          [&](size_t a, size_t b) { return cpuOf(a) > cpuOf(b); });
        for (size_t k = 0; k < top; ++k) {
            const Entry& x = entries_[order[k]];
            int window = -1;
            for (size_t v = 0; v < viewports.size(); ++v)
                if (viewports[v] == x.receiver) window = int(v);
            std::fprintf(stderr, "busy %5.1f ms cpu (%5.1f wall) at monotonic %.6f ev %d %s/%s %s window %d\n",
                         cpuOf(order[k]) * 1e3, double(entries_[order[k] + 1].at - x.at) * 1e-6,
                         double(x.at) * 1e-9 + origin_, int(x.type), x.parentClass, x.className,
                         x.name.toUtf8().constData(), window);
        }
    }

private:
    const QElapsedTimer& clock_;
    double origin_ = 0;
    std::vector<Entry> entries_;
};

//! The ten windows of the storm: the orders and the instruments over their
//! whole types, the deals, the quotation lines, orders and deals of a few
//! instruments, the position and trade accounts.
std::vector<TMDIChild*> OpenStormWindows(Market& market) {
    std::vector<TMDIChild*> windows;
    auto add = [&](int type, TItemGroup* group) {
        if (TMDIChild* w = market.Open(type, group)) windows.push_back(w);
    };
    add(wtOrders, nullptr);
    add(wtInstruments, nullptr);
    add(wtDeals, nullptr);
    add(wtPosAccounts, nullptr);
    add(wtTrdAccounts, nullptr);
    const TWndInfo* instruments = TableWndInfo(wtInstruments, false);
    for (int i = 0; instruments && i < instruments->Count() && windows.size() < 10; ++i) {
        auto* instrument = dynamic_cast<TInstrument*>(instruments->Item(i));
        if (!instrument) continue;
        if (instrument->QuotGroup) add(wtQuots, instrument->QuotGroup);
        if (windows.size() < 10 && instrument->OrderGroup) add(wtOrders, instrument->OrderGroup);
    }
    market.Main().MdiArea()->tileSubWindows();
    QApplication::processEvents();
    return windows;
}

void BM_GridStorm(benchmark::State& state) {
    Market* market = MarketOf(state);
    if (!market) return;
    constexpr int kRate = 100000;
    constexpr int kSeconds = 10;
    market->CloseAll();
    const std::vector<TMDIChild*> windows = state.range(1) ? OpenStormWindows(*market) : std::vector<TMDIChild*>{};
    // The desktop is never empty, so that no window opens by itself
    // (ZARQ_STORM_EMPTY_DESKTOP=1 leaves it empty, to see them open).
    if (windows.empty() && !qEnvironmentVariableIsSet("ZARQ_STORM_EMPTY_DESKTOP")) market->Open(wtMessages);
    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (TMDIChild* w : windows) {
        counters.push_back(std::make_unique<PaintCounter>());
        w->Grid()->viewport()->installEventFilter(counters.back().get());
    }
    for (auto _ : state) {
        // The event loop's latency: how late each 1-ms tick comes.
        std::vector<double> gaps;
        gaps.reserve(kSeconds * 1000 + 1000);
        QElapsedTimer clock;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        qint64 last = 0;
        double lastCpu = 0, maxGapCpu = 0;
        std::vector<std::pair<double, double>> stalls;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double cpuNow = ThreadCpu();
            if (!gaps.empty() || last > 0) maxGapCpu = std::max(maxGapCpu, cpuNow - lastCpu);
            lastCpu = cpuNow;
            gaps.push_back(double(now - last) * 1e-6);
            if (gaps.back() > 10) stalls.emplace_back(double(now) * 1e-6, gaps.back());
            last = now;
        });
        std::unique_ptr<TurnTracer> tracer;
        for (auto& c : counters) c->paints = 0;
        market->Simulator().Call([&](sim::Server& s) { s.Stream(kRate); });
        std::fprintf(stderr, "storm: %d updates a second for %d s\n", kRate, kSeconds);
        const double cpu0 = ThreadCpu();
        clock.start();
        if (qEnvironmentVariableIsSet("ZARQ_STORM_TRACE")) {
            tracer = std::make_unique<TurnTracer>(clock);
            qApp->installEventFilter(tracer.get());
        }
        probe.start();
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        probe.stop();
        if (tracer) {
            qApp->removeEventFilter(tracer.get());
            std::vector<const QObject*> viewports;
            for (TMDIChild* w : windows) viewports.push_back(w->Grid()->viewport());
            tracer->Report(stalls, viewports, 8);
        }
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        const uint64_t streamed = market->Simulator().Call([](sim::Server& s) {
            const uint64_t n = s.Streamed();
            s.Stream(0);
            return n;
        });
        // What is still on its way is taken too: it is the stream's.
        QTest::qWait(1000);
        const double cpu = ThreadCpu() - cpu0;
        std::sort(gaps.begin(), gaps.end());
        int64_t paints = 0;
        for (auto& c : counters) paints = std::max(paints, c->paints);
        state.counters["updates_per_s"] = double(streamed) / seconds;
        state.counters["max_gap_ms"] = gaps.empty() ? 0 : gaps.back();
        // What the thread itself spent between two ticks at most: on a
        // loaded machine a gap may be a wait for a core, this is not.
        state.counters["max_gap_cpu_ms"] = maxGapCpu * 1e3;
        state.counters["p99_gap_ms"] = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
        state.counters["p50_gap_ms"] = gaps.empty() ? 0 : gaps[gaps.size() / 2];
        state.counters["ticks"] = double(gaps.size());
        state.counters["cpu_ms_per_s"] = cpu * 1000 / seconds;
        state.counters["cpu_us_per_update"] = streamed ? cpu * 1e6 / double(streamed) : 0;
        state.counters["paints_per_s"] = double(paints) / seconds;
        state.counters["windows"] = double(windows.size());
        const TWndInfo* deals = TableWndInfo(wtDeals, false);
        state.counters["deals"] = deals ? double(deals->Count()) : 0;
        state.counters["grids"] = double(market->Main().GridFrames().size());
        state.SetIterationTime(seconds);
    }
    for (size_t i = 0; i < windows.size(); ++i) windows[i]->Grid()->viewport()->removeEventFilter(counters[i].get());
    market->CloseAll();
}
BENCHMARK(BM_GridStorm)
    ->ArgNames({"orders", "windows"})
    ->Args({100000, 0})
    ->Args({100000, 10})
    ->Args({10000, 0})
    ->Args({10000, 10})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    PrepareHeap();  // as the program does, first
    testenv::DataHome home;
    testenv::RuntimeDir runtime;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    gMarket.reset();
    benchmark::Shutdown();
    return 0;
}
