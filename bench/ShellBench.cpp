// What the desktop program's shell costs on the UI thread per tick or per
// event: a system-log line (its file line and its counter in the settings
// file), one idle serve of the trade library's queues, the one-second walk
// over the instruments and one step of the message strip.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "shell/Settings.h"
#include "shell/SysLog.h"
#include "tests/support/TestEnv.h"

namespace {

// A settings file as a terminal that many users share carries it: each user
// with the own section, desktop placements, sheets and favourites.
void FillSettings(TSettings& settings, int users) {
    TIniFile::Batch batch(settings.IniFile());
    for (int u = 0; u < users; ++u) {
        const std::string nick = "user" + std::to_string(u);
        for (int k = 0; k < 40; ++k) settings.IniFile().WriteInteger(nick, "Key" + std::to_string(k), k);
        for (int w = 1; w <= 35; ++w) {
            settings.IniFile().WriteString(nick + "_Desktop", std::to_string(w), std::string(88, 'A'));
            settings.IniFile().WriteInteger(nick + "_Desktop_View", std::to_string(w), 1);
        }
        for (int i = 0; i < 200; ++i) settings.IniFile().WriteInteger(nick + "_FavouriteSelect", std::to_string(2000 + i), 1);
    }
}

void BM_SystemLogLine(benchmark::State& state) {
    testenv::DataHome home;
    auto settings = std::make_unique<TSettings>();
    FillSettings(*settings, int(state.range(0)));
    auto log = std::make_unique<TSysLog>(*settings);
    for (auto _ : state) log->AddLine("Connection request to 127.0.0.1 1530");
    state.counters["ini_sections"] = double(settings->IniFile().ReadSections().size());
    log.reset();
    settings.reset();
}
BENCHMARK(BM_SystemLogLine)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---------------------------------------------------------------- the timers' ticks

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "core/ItemGroup.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "bench/LoadBench.h"
#include "shell/MainForm.h"
#include "shell/MessageStrip.h"
#include "shell/ShellSeams.h"
#include "shell/TradeFeed.h"
#include "shell/WorkDLL.h"
#include "tests/support/NullShell.h"

namespace {

// The trade library's feed with every queue empty: what each 200 ms tick
// costs while no outside program asks for anything.
void BM_TradeFeedIdleTick(benchmark::State& state) {
    testenv::DataHome home;
    auto dll = std::make_unique<TWorkDLL>(ZARQ_TRADE_LIBRARY);
    testenv::NullTradeFeedMarket market;
    TTradeFeed feed(*dll, market);
    for (auto _ : state) benchmark::DoNotOptimize(feed.UpdateDLL());
    dll.reset();
}
BENCHMARK(BM_TradeFeedIdleTick)->Unit(benchmark::kMicrosecond);

template <TWndType W>
class BenchItem : public TItem {
public:
    BenchItem(uint32_t id, TItemGroup* g) : TItem(id, g) {}
    TWndType WndType() const override { return W; }
};

class CountingEngine : public testenv::NullShellEngine {
public:
    void UpdateRowColor(TItem&) override { ++recoloured; }
    int64_t recoloured = 0;
};

// The one-second walk over every instrument (their row colours), at the
// market's size: the walk's own cost, the colouring being the instruments'.
void BM_InstrTimerWalk(benchmark::State& state) {
    loadbench::App();
    testenv::DataHome home;
    TSettings settings;
    CountingEngine engine;
    MainFormSettings options;
    TMainForm::Services services;
    services.settings = &settings;
    auto main = std::make_unique<TMainForm>(engine.Interfaces(), options, services);
    auto group = std::make_unique<TItemGroup>(40, wtInstruments, nullptr);
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* item = new BenchItem<wtInstruments>(uint32_t(i + 1), group.get());
        if (group->Add(item) != 0) delete item;
    }
    for (auto _ : state) main->InstrTimerEvent();
    state.counters["instruments"] = double(engine.recoloured) / double(state.iterations());
    main.reset();
    group.reset();
    FreeWndInfoTable();
}
BENCHMARK(BM_InstrTimerWalk)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One 20 ms step of the message strip: the offset moved and the strip drawn.
void BM_MessageStripStep(benchmark::State& state) {
    loadbench::App();
    TMessageStrip strip;
    strip.resize(1280, 25);
    std::vector<StripEntry> messages;
    for (uint32_t i = 1; i <= 200; ++i)
        messages.push_back({i, true, false, "Сообщение номер " + std::to_string(i) + ": торги по KZTK открыты"});
    strip.Lists().Collect(messages);
    QImage canvas(strip.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        strip.Step();
        strip.render(&canvas);
    }
}
BENCHMARK(BM_MessageStripStep)->Unit(benchmark::kMicrosecond);

// One 100 ms collection pass of the strip over a day's messages.
void BM_MessageStripCollect(benchmark::State& state) {
    StripLists lists;
    std::vector<StripEntry> messages;
    for (int64_t i = 1; i <= state.range(0); ++i)
        messages.push_back({uint32_t(i), true, i % 50 == 0, "message text " + std::to_string(i)});
    for (auto _ : state) benchmark::DoNotOptimize(lists.Collect(messages));
}
BENCHMARK(BM_MessageStripCollect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
