// The valuation table and the repo order dialog at market scale: the
// rebuild of the table at 10 000 valued instruments after a batch of 1 000
// market-price changes (one rebuild per drained read), and opening the repo
// order dialog on one of them, whose pledge list is filled from the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "bench/InstrumentFeed.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/WndInfo.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/Valuation.h"
#include "orders/model/RepoDlgModel.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/NullMarket.h"

namespace {

using marketletters::ApplyObject;
using marketletters::GoldenBody;
using marketletters::InstrumentBody;
using marketletters::ObjectFrame;
using namespace instrbench;

constexpr int kInstruments = 10000;
constexpr std::uint32_t kValuationGroup = 7;

// The golden market of `count` bonds, every one valued by valuation group 7.
class ValuedMarket {
public:
    explicit ValuedMarket(int count) : previousList_(InstallPart(&TSessionParts::MpriceList, &list)) {
        login_.session.State.TradeDate = 0x07E9030E;  // 14 March 2025
        // The market is loaded (nothing in flight ends the first update):
        // the table is rebuilt when asked, not left for the end of a load.
        login_.session.Refresh.Resume();
        TRootGroups& roots = login_.session.RootGroups;
        roots.AddGroup(2, wtMarkets);
        roots.AddGroup(8, wtCurrencies);
        roots.AddGroup(TMprice::RootGid, wtGroupParams);
        roots.AddGroup(gidValuation, wtValuation);
        // The table is built from the list of every instrument, as the
        // program keeps it.
        TableWndInfo(wtInstruments, true);
        ApplyObject(GoldenBody("object_market_full"));
        ApplyObject(GoldenBody("object_sector_full"));
        ApplyObject(GoldenBody("object_group_full"));
        ApplyObject(ObjectFrame::Create(TMprice::RootGid, 9001, TMprice::Type)
                        .Long(kValuationGroup)
                        .Long(100000)
                        .Double(12)
                        .Long(2)
                        .Long(0)
                        .Char(0)
                        .Long(0)
                        .Long(0)
                        .Double(0)
                        .Double(0)
                        .Long(3)
                        .Long(4)
                        .Body());
        for (int i = 1; i <= count; ++i) {
            const auto id = static_cast<std::uint32_t>(i);
            ApplyObject(InstrumentBody(104, id, 100000 + id * 8));
            ApplyObject(ObjectFrame::Change(104, id, {15}).Long(0x07E9060E).Body());
            ApplyObject(ObjectFrame::Change(104, id, {121}).Long(kValuationGroup).Body());
        }
        // The valuation group is the instruments' sector's, so that the
        // repo dialog lists every row as a pledge.
        if (const auto* first = dynamic_cast<const TInstrument*>(FindItem(wtInstruments, 1)))
            if (const TSector* sector = first->GetSector())
                ApplyObject(ObjectFrame::Change(TMprice::RootGid, 9001, {8}).Long(static_cast<std::int32_t>(sector->ObjID)).Body());
        RebuildValuationTable(roots);
    }
    ~ValuedMarket() {
        login_.session.RootGroups.Clear();
        ClearGroupPaths();
        InstallPart(&TSessionParts::MpriceList, previousList_);
    }
    TRootGroups& Roots() { return login_.session.RootGroups; }

    TMpriceList list;

private:
    TMpriceList* previousList_;
    BenchHost host_;
    testenv::ContextSession login_;
    Classes classes_;
};

// A batch of 1 000 current market prices, then the one rebuild the engine
// runs after the read.
void BM_ValuationRebuildAfterPriceBatch(benchmark::State& state) {
    ValuedMarket market(kInstruments);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 1; i <= 1000; ++i)
            if (auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, static_cast<std::uint32_t>(i))))
                instrument->Spare8 = 100 + (i + round) % 50 * 0.01;
        state.ResumeTiming();
        RebuildValuationTable(market.Roots());
    }
    const TItemGroup* table = FindGroup(gidValuation);
    state.counters["rows"] = table ? table->GetCount() : 0;
}
BENCHMARK(BM_ValuationRebuildAfterPriceBatch)->Unit(benchmark::kMillisecond);

// The form, answering Cancel at once: what the user waits for is Setup.
class CancelView final : public IOrderDlgView {
public:
    int Exec() override { return 2; }
    int Confirm() override { return 2; }
    void Behind(const std::function<void()>& box) override { box(); }
    void Apply() override {}
    void Focus(const std::string&, bool) override {}
    void Post(std::function<void()>) override {}
};

class BenchEntryHost final : public IOrderEntryHost {
public:
    TSessionContext& Context() const override { return SessionContext(); }
    bool LoggedIn() const override { return true; }
    bool FirstUpdatePending() const override { return false; }
    std::int32_t ServerDate() const override { return 0x07E9030E; }
    std::int32_t ServerTime() const override { return 0; }
    std::int32_t TradeDate() const override { return 0x07E9030E; }
    bool ConfirmOrders() const override { return false; }
    bool OrdersToFile() const override { return false; }
    bool ShowMoErrors() const override { return false; }
    std::string OrderFilesFolder() const override { return {}; }
};

void BM_RepoDialogOpen(benchmark::State& state) {
    ValuedMarket market(kInstruments);
    BenchEntryHost host;
    TEntryBusy busy;
    CancelView view;
    TRepoDlgModel model(TRepoDlgControls{}, host, busy);
    model.SetView(&view);
    // The instruments' market runs automatic repo: the pledge list is filled.
    if (auto* first = dynamic_cast<TInstrument*>(FindItem(wtInstruments, 1)))
        if (TMarket* m = first->GetMarket()) m->Kred = 1;
    TDlgShow show;
    show.instrumentId = 1;
    for (auto _ : state) benchmark::DoNotOptimize(model.Show(show));
    state.counters["pledges"] = static_cast<double>(model.Pledges().size());
}
BENCHMARK(BM_RepoDialogOpen)->Unit(benchmark::kMillisecond);

}  // namespace
