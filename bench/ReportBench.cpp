// The printed reports at the size of a busy day: the deal summary of a
// sector with 3 600 deals (100 landscape pages), made from the lists and
// written to a PDF file.
#include <benchmark/benchmark.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <memory>
#include <vector>

#include "bench/GoldenTree.h"
#include "bench/LoadBench.h"
#include "core/ItemGroup.h"
#include "core/SessionContext.h"
#include "documents/PrintedReportForm.h"
#include "documents/model/Summaries.h"
#include "market/Deals.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/TradingLists.h"
#include "tests/support/CatalogueLetters.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/TestEnv.h"

namespace {

using marketletters::ApplyObject;

// One instrument of the golden sector with `pairs` concluded deals, both
// sides of each one after the other as the server sends them.
class DealMarket {
public:
    explicit DealMarket(int pairs) : lists_previous_(InstallPart(&TSessionParts::TradingLists, &lists_)) {
        login_.session.State.TradeDate = 0x07E9030E;
        roots_ = benchtree::GoldenTree();
        ApplyObject(marketletters::InstrumentBody(104, 1, 100000));
        instrument = static_cast<TInstrument*>(FindItem(wtInstruments, 1));
        const std::uint32_t deals = instrument->DealGroup->GID;
        std::uint32_t id = 1;
        // Each serial makes two deals that differ in id and direction alone, so 3600 pairs take
        // ids 1 to 7200. Serial 137 gets the price 100 + 37 * 0.25 = 109.25 and the quantity 47 +
        // 1 = 48.
        for (int serial = 1; serial <= pairs; ++serial)
            for (int direction : {1, 0})
                ApplyObject(catletters::Create(deals, id++, TDeal::Type,
                                               {{"Serial", serial}, {"State", 0}, {"Direction", direction},
                                                {"Price", 100 + serial % 50 * 0.25}, {"Quantity", serial % 90 + 1}}));
    }
    ~DealMarket() {
        // The groups go last to first, while lists_ is still installed and alive, so the items are
        // freed under the same lists they were loaded with. The emptied pointers leave the vector
        // nothing to free later.
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) it->reset();
        ClearGroupPaths();
        InstallPart(&TSessionParts::TradingLists, lists_previous_);
    }

    TInstrument* instrument = nullptr;

private:
    testenv::ContextSession login_;
    loadbench::ItemClasses classes_;
    TTradingLists lists_;
    // Declared after lists_, since its initialiser installs lists_ and members are built in the
    // order of declaration; placed earlier, it would hand out an object not yet built.
    TTradingLists* lists_previous_;
    std::vector<std::unique_ptr<TItemGroup>> roots_;
};

void BM_DealSummaryToPdf(benchmark::State& state) {
    loadbench::App();
    // Built once, outside the timed loop, so loading the deals doesn't count towards the report's
    // time.
    DealMarket market(static_cast<int>(state.range(0)));
    testenv::TempDir dir("reportbench");
    const QString path = QString::fromStdString(dir.path() + "summary.pdf");
    std::size_t pages = 0;
    for (auto _ : state) {
        summaries::TSvodDForm form;
        form.Init(market.instrument->GetSector(), 0);
        const printed::TPrintedReport report = form.Build();
        // A new writer for each pass, destroyed at the end of the loop body, so finishing the file
        // is part of the time; the next pass writes over the same path.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 300 dots per inch an A4 sheet, landscape and without margins, gives about 3508 by
        // 2480 dots to paint on.
        writer.setResolution(300);
        PaintPrintedReport(report, writer);
        pages = printed::Pages(report).size();
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_DealSummaryToPdf)->Arg(3600)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
