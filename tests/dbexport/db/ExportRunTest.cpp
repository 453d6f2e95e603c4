// A whole export run on both engines: the rows built in slices on this
// thread and written by the run's own, the two boxes as the users know
// them (a deal that arrives while the orders' box is open goes with the
// deals), a second run that loads nothing, a failure that names the schema,
// and a session that ends mid-run.
#include <algorithm>
#include <cctype>

#include <QSignalSpy>
#include <QTest>

#include "dbexport/ExportRun.h"
#include "core/Common.h"
#include "core/Str.h"
#include "dbexport/model/ArchiveRows.h"
#include "dbexport/model/ArchiveTables.h"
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
    // Both boxes are the program's plain ones: its "System message" caption.
    ASSERT_GE(boxes.shown.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes.shown[i].caption, Str(736));
        EXPECT_EQ(boxes.shown[i].flags, static_cast<unsigned>(MB_OK));
    }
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

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The one box a failed run showed: the database's words alone, as the
// framework shows an error that escapes a command (the application's title,
// the error icon), and the same words in the system log.
void ExpectFailureBox(const testenv::FakeMessageBoxes& boxes, std::size_t at, const std::vector<std::string>& log,
                      const std::string& names) {
    ASSERT_EQ(boxes.shown.size(), at + 1);
    const auto& box = boxes.shown[at];
    EXPECT_NE(Lower(box.text).find(names), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find("загружено"), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "Orlune Client version 2.53");
    EXPECT_EQ(box.flags, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_NE(std::find(log.begin(), log.end(), box.text), log.end()) << box.text;
}

// A run that cannot find a schema, or a table of the main schema it looks
// its items up in, ends with why and nothing else: no box of counts.
struct OpeningCase {
    const char* name;
    const char* mainSchema;
    const char* archiveSchema;
    const char* drop;   // a table of the main schema dropped first ("" none)
    const char* names;  // what the database's words name, in lower case
};
class ExportRunFailure : public ::testing::TestWithParam<std::tuple<Engine, OpeningCase>> {};

TEST_P(ExportRunFailure, EndsTheRunWithTheDatabasesWordsAlone) {
    const OpeningCase& c = std::get<1>(GetParam());
    Archive archive(std::get<0>(GetParam()));
    ASSERT_TRUE(archive.Ok());
    if (*c.drop) {
        ASSERT_EQ(archive.Exec(std::string("DROP TABLE ") + c.drop, "TS"), "");
    }
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    SampleSource samples;
    dbtest::RunExport(samples, archive, boxes, c.archiveSchema, [] { return true; }, c.mainSchema);
    ExpectFailureBox(boxes, 0, log.lines, c.names);
    // Nothing was loaded: the passes stopped before writing.
    EXPECT_TRUE(archive.Dump(*PassOf(TPassKind::LimitOrders).table).empty());
    // A schema is missed before any pass, whether the terminal holds items
    // or none (whose passes end at once).
    if (*c.drop) return;
    SampleSource nothing;
    nothing.items.clear();
    dbtest::RunExport(nothing, archive, boxes, c.archiveSchema, [] { return true; }, c.mainSchema);
    ExpectFailureBox(boxes, 1, log.lines, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRunFailure,
    ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                       ::testing::Values(OpeningCase{"ArchiveSchema", "TS", "ARX", "", "arx"},
                                         OpeningCase{"MainSchema", "NOTS", "RODIV", "", "nots"},
                                         OpeningCase{"MainTable", "TS", "RODIV", "LIMITORDER", "limitorder"})),
    [](const auto& info) {
        return dbtest::EngineName({std::get<0>(info.param), info.index}) + std::get<1>(info.param).name;
    });

// A table or a one-byte column that the archive lacks ends the run with
// the database's words once its pass has walked its items, even when the
// pass had nothing to write there: no later pass runs and no later box is
// shown; what the passes before it wrote stays.
struct MissingCase {
    const char* change;
    const char* names;
};
class ExportRunMissing : public ::testing::TestWithParam<std::tuple<Engine, MissingCase>> {};

TEST_P(ExportRunMissing, EndsTheRunAfterThePassThatHadNothingToWrite) {
    const MissingCase& c = std::get<1>(GetParam());
    Archive archive(std::get<0>(GetParam()));
    ASSERT_TRUE(archive.Ok());
    ASSERT_EQ(archive.Exec(c.change), "");
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    // The samples without their market orders.
    SampleSource source;
    std::erase_if(source.items, [](const sample::Sample& s) {
        return PassForType(s.item->ObjType()) == &PassOf(TPassKind::MarketOrders);
    });
    dbtest::RunExport(source, archive, boxes);
    ExpectFailureBox(boxes, 0, log.lines, c.names);
    EXPECT_FALSE(archive.Dump(*PassOf(TPassKind::DirectOrders).table).empty());
    EXPECT_TRUE(archive.Dump(*PassOf(TPassKind::Deals).table).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportRunMissing,
                         ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                                            ::testing::Values(MissingCase{"DROP TABLE DELTRADEORDER", "deltradeorder"},
                                                              MissingCase{"ALTER TABLE DELTRADEORDER DROP COLUMN CLRREST",
                                                                          "clrrest"})),
                         [](const auto& info) {
                             return dbtest::EngineName({std::get<0>(info.param), info.index}) +
                                    (info.index % 2 ? "Column" : "Table");
                         });

// A failure while a pass writes its rows (here a table the archive lacks)
// ends the run with the database's words alone, after the box of the
// passes before it.
TEST_P(ExportRunTest, ATableTheArchiveLacksEndsTheRunWithItsMessageAlone) {
    ASSERT_TRUE(archive.Ok());
    ASSERT_EQ(archive.Exec("DROP TABLE DIRECTDEAL"), "");
    SampleSource samples;
    RunExport(samples);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text.rfind("В RODIV загружено", 0), 0u) << "the orders' box: " << boxes.shown[0].text;
    ExpectFailureBox(boxes, 1, log.lines, "directdeal");
}

// Names with Cyrillic letters, typed in small letters: the rows land in the
// schemas so named, where the next run finds them.
TEST_P(ExportRunTest, CyrillicSchemaNamesWorkEndToEnd) {
    const std::string mainSchema = CheckedSchemaName("основная"), archiveSchema = CheckedSchemaName("архив_2");
    ASSERT_EQ(mainSchema, "ОСНОВНАЯ");
    ASSERT_EQ(archiveSchema, "АРХИВ_2");
    Archive cyrillic(GetParam(), mainSchema, archiveSchema);
    ASSERT_TRUE(cyrillic.Ok());
    SampleSource source;
    // An order another system filed in the main schema counts as present.
    const sample::Sample& limit = source.items.front();
    ASSERT_EQ(limit.item->ObjType(), 53);
    ASSERT_EQ(cyrillic.Exec("INSERT INTO LIMITORDER (SERIAL) VALUES (" +
                                std::to_string(static_cast<const TOrder&>(*limit.item).Number) + ")",
                            mainSchema),
              "");
    const auto first = dbtest::RunExport(source, cyrillic, boxes, archiveSchema, [] { return true; }, mainSchema);
    ASSERT_EQ(first.size(), 2u) << (first.empty() ? "" : first[0]);
    EXPECT_NE(first[0].find("В БД уже было 1 заявок!\n2 репо"), std::string::npos) << first[0];
    const std::size_t limits = cyrillic.Dump(*PassOf(TPassKind::LimitOrders).table, archiveSchema).size();
    EXPECT_GT(limits, 0u);
    EXPECT_EQ(cyrillic.Dump(*PassOf(TPassKind::RepoDeals).table, archiveSchema).size(), 1u);
    const auto second = dbtest::RunExport(source, cyrillic, boxes, archiveSchema, [] { return true; }, mainSchema);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].rfind("В RODIV загружено 0 лимитированных заявок! В БД уже было " +
                                  std::to_string(limits + 1) + " заявок!\n0 репо",
                              0),
              0u)
        << second[0];
    EXPECT_EQ(cyrillic.Dump(*PassOf(TPassKind::LimitOrders).table, archiveSchema).size(), limits);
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
