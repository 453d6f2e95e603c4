// What the charts cost on the client thread: a chart point's letter at deal
// rate among 10 000 instruments with a chart open (the point finds its
// instrument by number and adds to the interval), the chart window drawn
// again from 100 000 stored points (the longest the window holds the
// thread), and the chart group emptied of n points (linear in n).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/GoldenTree.h"
#include "bench/LoadBench.h"
#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "documents/ChartWindow.h"
#include "market/ChartItems.h"
#include "market/Instrument.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/NullMarket.h"
#include "tests/support/TestEnv.h"

namespace {

using marketletters::ApplyObject;
using marketletters::InstrumentBody;
using marketletters::ObjectFrame;

// Nothing to ask: the benchmarks draw the current session.
class NoRequests final : public IChartRequests {
public:
    void ProcGrafHist(std::uint32_t, std::int32_t, std::int32_t) override {}
    void ResetGrafHistGroup() override {}
};

// The desk that opens the real chart window.
class ChartDesk final : public testenv::NullMarketDesk {
public:
    ChartDesk() : previous_(InstallPart(&TSessionParts::MarketDesk, this)) {}
    ~ChartDesk() override { InstallPart(&TSessionParts::MarketDesk, previous_); }
    IChartWindow* OpenChart(TItem& instrument, const std::string& title) override {
        window = std::make_unique<TGrafOpt>(title, requests);
        window->SetInstrument(instrument.ObjID);
        return window.get();
    }
    NoRequests requests;
    std::unique_ptr<TGrafOpt> window;

private:
    IMarketDesk* previous_;
};

// A session with `count` instruments of the golden bond, the chart groups
// and the session's chart lists.
class ChartMarket {
public:
    explicit ChartMarket(int count) {
        login_.session.State.TradeDate = 0x07E9030E;
        roots_ = benchtree::GoldenTree();
        for (int i = 1; i <= count; ++i)
            ApplyObject(InstrumentBody(104, static_cast<std::uint32_t>(i), 100000 + static_cast<std::uint32_t>(i) * 8));
        graf = std::make_unique<TItemGroup>(16, wtGraf, nullptr);
    }
    ~ChartMarket() {
        graf.reset();
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) it->reset();
        ClearGroupPaths();
    }
    static std::vector<std::uint8_t> Point(std::uint32_t id, std::uint32_t instrument, int n) {
        const int s = 10 * 3600 + n / 3;
        return ObjectFrame::Create(16, id, TGraf::Type)
            .Long(static_cast<std::int32_t>(instrument))
            .Double(100 + (n % 97) * 0.01)
            .Long(n % 50 + 1)
            .Long((s / 3600) << 16 | (s % 3600 / 60) << 8 | s % 60)
            .Body();
    }

    TChartLists lists;
    std::unique_ptr<TItemGroup> graf;

private:
    testenv::ContextSession login_;
    loadbench::ItemClasses classes_;
    std::vector<std::unique_ptr<TItemGroup>> roots_;
};

// One chart point's letter, the points spread over 10 000 instruments and
// a chart open on the first.
void BM_ChartPointLetter(benchmark::State& state) {
    loadbench::App();
    ChartMarket market(10000);
    ChartDesk desk;
    static_cast<TInstrument*>(FindItem(wtInstruments, 1))->DoAction(16);
    std::vector<std::vector<std::uint8_t>> letters;
    for (int i = 0; i < 100000; ++i)
        letters.push_back(ChartMarket::Point(static_cast<std::uint32_t>(1000000 + i), static_cast<std::uint32_t>(i % 10000 + 1), i));
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == letters.size()) {
            state.PauseTiming();
            // The old group goes first: two groups may not share a number.
            market.graf.reset();
            market.graf = std::make_unique<TItemGroup>(16, wtGraf, nullptr);
            next = 0;
            state.ResumeTiming();
        }
        ApplyObject(letters[next++]);
    }
    desk.window.reset();
}
BENCHMARK(BM_ChartPointLetter)->Unit(benchmark::kMicrosecond);

// The chart window drawn again (a new interval, or the growing volume
// switched) from n stored points of its instrument.
void BM_ChartRebuild(benchmark::State& state) {
    loadbench::App();
    ChartMarket market(1);
    ChartDesk desk;
    for (int i = 0; i < state.range(0); ++i)
        ApplyObject(ChartMarket::Point(static_cast<std::uint32_t>(1000000 + i), 1, i));
    static_cast<TInstrument*>(FindItem(wtInstruments, 1))->DoAction(16);
    for (auto _ : state) desk.window->Rebuild();
    desk.window.reset();
}
BENCHMARK(BM_ChartRebuild)->Arg(100000)->Unit(benchmark::kMillisecond);

// The chart group emptied of n points (a new chart resets it).
void BM_ChartGroupReset(benchmark::State& state) {
    ChartMarket market(1);
    for (auto _ : state) {
        state.PauseTiming();
        market.graf.reset();
        market.graf = std::make_unique<TItemGroup>(16, wtGraf, nullptr);
        for (int i = 0; i < state.range(0); ++i)
            ApplyObject(ChartMarket::Point(static_cast<std::uint32_t>(1000000 + i), 1, i));
        state.ResumeTiming();
        market.graf.reset();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChartGroupReset)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
