// A whole export run on both engines: the rows built in slices on this
// thread and written by the run's own, the two boxes as the users know
// them (a deal that arrives while the orders' box is open goes with the
// deals), a second run that loads nothing, a failure that names the schema,
// and a session that ends mid-run.
#include <QSignalSpy>
#include <QTest>

#include "dbexport/ExportRun.h"
#include "dbexport/model/ArchiveRows.h"
#include "tests/dbexport/SampleItems.h"
#include "tests/dbexport/db/ArchiveFixture.h"

namespace {

using namespace dbexport;
using dbtest::Archive;
using dbtest::Engine;

// The samples, and as many plain limit orders as asked, as the session's items.
class SampleSource : public IExportSource {
public:
    explicit SampleSource(std::uint32_t limitOrders = 0) : items(sample::Samples()) {
        for (std::uint32_t i = 1; i <= limitOrders; ++i) {
            auto o = sample::Make<TLimOrder>(100000 + i, 12);
            o->Number = 100000 + i;
            items.push_back({"limit", sample::ItemPtr(o.release()), {}});
        }
    }
    std::vector<TExportRef> Candidates(const TPass& pass) const override {
        std::vector<TExportRef> refs;
        for (const sample::Sample& s : items)
            if (PassForType(s.item->ObjType()) == &pass) refs.push_back({s.item->WndType(), s.item->ObjID});
        return refs;
    }
    std::optional<TArchiveRow> Row(const TExportRef& ref, std::vector<std::string>& notes) const override {
        for (const sample::Sample& s : items)
            if (s.item->ObjID == ref.id && s.item->WndType() == ref.wndType) return BuildRow(*s.item, &notes);
        return std::nullopt;
    }
    std::vector<sample::Sample> items;
};

class ExportRunTest : public ::testing::TestWithParam<Engine> {
protected:
    std::vector<std::string> RunExport(const IExportSource& source, const std::string& archiveSchema = "RODIV",
                                       std::function<bool()> stillOn = [] { return true; }) {
        return dbtest::RunExport(source, archive, boxes, archiveSchema, std::move(stillOn));
    }
    Archive archive{GetParam()};
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
};

TEST_P(ExportRunTest, TheBoxesTellWhatWasLoadedAndASecondRunLoadsNothing) {
    ASSERT_TRUE(archive.Ok());
    SampleSource source(2500);  // three chunks of limit orders
    // A deal arrives while the orders' box is open: the deal pass takes it.
    bool arrived = false;
    boxes.whileOpen = [&] {
        if (arrived) return;
        arrived = true;
        auto d = sample::Make<TDeal>(703, 2001);
        source.items.push_back({"late deal", sample::ItemPtr(d.release()), {}});
    };
    EXPECT_EQ(RunExport(source),
              (std::vector<std::string>{"В RODIV загружено 2502 лимитированных заявок! В БД уже было 0 заявок!\n"
                                        "2 репо-заявок! В БД уже было 0 заявок!\n"
                                        "2 прямых заявок! В БД уже было 0 заявок!\n"
                                        "2 рыночных заявок! В БД уже было 0 заявок!",
                                        "В RODIV загружено 3 сделок! В БД уже было 0 сделок!\n"
                                        "1 прямых сделок! В БД уже было 0 сделок!\n"
                                        "1 репо-сделок! В БД уже было 0 сделок!"}));
    EXPECT_EQ(archive.Dump(*PassOf(TPassKind::LimitOrders).table).size(), 2502u);
    // The NaN yield of a sample was logged.
    EXPECT_NE(std::find_if(log.lines.begin(), log.lines.end(),
                           [](const std::string& l) { return l.find("DOHOD: NaN") != std::string::npos; }),
              log.lines.end());

    // Everything found again: the boxes hold the passes' lines alone.
    EXPECT_EQ(RunExport(source),
              (std::vector<std::string>{"В RODIV загружено 0 лимитированных заявок! В БД уже было 2502 заявок!\n"
                                        "0 репо-заявок! В БД уже было 2 заявок!\n"
                                        "0 прямых заявок! В БД уже было 2 заявок!\n"
                                        "0 рыночных заявок! В БД уже было 2 заявок!",
                                        "В RODIV загружено 0 сделок! В БД уже было 3 сделок!\n"
                                        "0 прямых сделок! В БД уже было 1 сделок!\n"
                                        "0 репо-сделок! В БД уже было 1 сделок!"}));

    // A terminal that holds no order and no deal: the boxes hold the
    // passes' lines alone.
    SampleSource nothing;
    nothing.items.clear();
    EXPECT_EQ(RunExport(nothing),
              (std::vector<std::string>{"В RODIV загружено 0 лимитированных заявок! В БД уже было 0 заявок!\n"
                                        "0 репо-заявок! В БД уже было 0 заявок!\n"
                                        "0 прямых заявок! В БД уже было 0 заявок!\n"
                                        "0 рыночных заявок! В БД уже было 0 заявок!",
                                        "В RODIV загружено 0 сделок! В БД уже было 0 сделок!\n"
                                        "0 прямых сделок! В БД уже было 0 сделок!\n"
                                        "0 репо-сделок! В БД уже было 0 сделок!"}));
}

// Whether the terminal holds items or none (whose passes end at once), a
// run that cannot open its schema shows why and nothing else.
TEST_P(ExportRunTest, AMissingSchemaEndsTheRunWithOneBoxThatNamesIt) {
    ASSERT_TRUE(archive.Ok());
    SampleSource samples, nothing;
    nothing.items.clear();
    for (const SampleSource* source : {&samples, &nothing}) {
        const auto shown = RunExport(*source, "ARX");
        ASSERT_EQ(shown.size(), 1u) << shown.back();
        EXPECT_NE(shown[0].find("ARX"), std::string::npos) << shown[0];
        EXPECT_EQ(shown[0].find("загружено"), std::string::npos) << shown[0];
    }
}

// A failure outside an item's own handling (here a table the archive
// lacks) ends the run with the database's words alone, not with the lines
// of the passes written before it.
TEST_P(ExportRunTest, ATableTheArchiveLacksEndsTheRunWithItsMessageAlone) {
    ASSERT_TRUE(archive.Ok());
    ASSERT_EQ(archive.Exec("DROP TABLE DIRECTDEAL"), "");
    SampleSource samples;
    const auto shown = RunExport(samples);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("В RODIV загружено", 0), 0u) << "the orders' box: " << shown[0];
    EXPECT_NE(shown[1].find("DIRECTDEAL"), std::string::npos) << shown[1];
    EXPECT_EQ(shown[1].find("загружено"), std::string::npos) << shown[1];
}

TEST_P(ExportRunTest, ARunStopsWhenItsSessionEnds) {
    ASSERT_TRUE(archive.Ok());
    SampleSource source(3000);
    int asked = 0;
    const auto shown = RunExport(source, "RODIV", [&asked] { return ++asked < 3; });
    EXPECT_TRUE(shown.empty());
    // What was committed is whole: every row has its serial.
    for (const std::string& row : archive.Dump(*PassOf(TPassKind::LimitOrders).table)) {
        const std::size_t serial = row.find('|', row.find('|') + 1) + 1;
        EXPECT_NE(row.substr(serial, 4), "NULL") << row;
    }
    EXPECT_LT(archive.Dump(*PassOf(TPassKind::LimitOrders).table).size(), 3002u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExportRunTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         dbtest::EngineName);

}  // namespace
