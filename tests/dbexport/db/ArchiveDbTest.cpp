// The archive rows on both engines: the shipped tables take every kind of
// row whole, every value as it was held (texts that read as SQL included),
// a second run loads nothing, what the main schema holds is present, a row
// the database refuses fails alone, and a missing schema or table stops the
// export with the database's own words.
#include <algorithm>
#include <clocale>
#include <map>

#include <QLocale>

#include "dbexport/model/ArchiveRows.h"
#include "tests/dbexport/SampleItems.h"
#include "tests/dbexport/db/ArchiveFixture.h"

namespace {

using namespace dbexport;
using dbtest::Archive;
using dbtest::Engine;

[[maybe_unused]] auto* const pgEnvironment = ::testing::AddGlobalTestEnvironment(new testenv::PgEnvironment);

// The samples' rows, grouped by pass.
std::map<const TPass*, std::vector<TArchiveRow>> RowsByPass(const std::vector<sample::Sample>& samples) {
    std::map<const TPass*, std::vector<TArchiveRow>> rows;
    for (const sample::Sample& s : samples) {
        auto row = BuildRow(*s.item);
        if (!row) {
            ADD_FAILURE() << s.name << " gave no row";
            continue;
        }
        rows[PassForType(row->type)].push_back(std::move(*row));
    }
    return rows;
}


class ArchiveRowsTest : public ::testing::TestWithParam<std::tuple<Engine, bool>> {
protected:
    void SetUp() override {
        if (std::get<1>(GetParam())) {
            previous_ = std::setlocale(LC_ALL, nullptr);
            if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
            QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        }
    }
    void TearDown() override {
        if (!previous_.empty()) {
            std::setlocale(LC_ALL, previous_.c_str());
            QLocale::setDefault(QLocale::c());
        }
    }
    std::string previous_;
};

// Every kind's row as the samples say, on both engines and in both locales;
// the same run again loads nothing and counts everything present.
TEST_P(ArchiveRowsTest, EveryKindIsStoredWholeAndOnce) {
    Archive archive(std::get<0>(GetParam()));
    ASSERT_TRUE(archive.Ok());
    const std::vector<sample::Sample> samples = sample::Samples();
    const auto rows = RowsByPass(samples);
    {
        auto db = archive.Connect();
        std::vector<std::string> log;
        for (const auto& [pass, passRows] : rows) {
            const TPassCounts c = WriteChunk(*db, *pass, passRows, log);
            EXPECT_EQ(c.loaded, static_cast<int>(passRows.size())) << pass->table->name;
            EXPECT_EQ(c.present, 0);
            EXPECT_EQ(c.failed, 0);
        }
        EXPECT_TRUE(log.empty());
        for (const auto& [pass, passRows] : rows) {
            const TPassCounts again = WriteChunk(*db, *pass, passRows, log);
            EXPECT_EQ(again.loaded, 0) << pass->table->name;
            EXPECT_EQ(again.present, static_cast<int>(passRows.size()));
        }
    }
    std::map<std::string, std::vector<std::string>> expected;
    for (const sample::Sample& s : samples)
        expected[PassForType(s.item->ObjType())->table->name].push_back(s.row);
    for (const TPass& pass : Passes()) {
        std::vector<std::string> want = expected[pass.table->name];
        std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
            return std::stoull(a.substr(0, a.find('|'))) < std::stoull(b.substr(0, b.find('|')));
        });
        EXPECT_EQ(archive.Dump(*pass.table), want) << pass.table->name;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveRowsTest,
                         ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Engine::SQLite ? "SQLite" : "PostgreSQL") +
                                    (std::get<1>(info.param) ? "Russian" : "C");
                         });

class ArchiveDbTest : public ::testing::TestWithParam<Engine> {};

// What the main schema holds, active or removed by its own table, is
// present and not written; so is a second item with a serial already there.
TEST_P(ArchiveDbTest, WhatEitherSchemaHoldsIsPresent) {
    Archive archive(GetParam());
    ASSERT_TRUE(archive.Ok());
    archive.FileInMain("LIMITORDER", "SERIAL", 10);
    archive.FileInMain("DELLIMITORDER", "SERIAL", 20);
    archive.FileInMain("DEAL", "ID", 701);
    auto limit = [](std::uint32_t id, std::uint32_t serial, bool removed) {
        sample::ItemPtr o = removed ? sample::ItemPtr(sample::Make<TDelLimOrder>(id, 16).release())
                                    : sample::ItemPtr(sample::Make<TLimOrder>(id, 12).release());
        static_cast<TOrder&>(*o).Number = serial;
        return *BuildRow(*o);
    };
    // 10 is an active order's serial in LIMITORDER; 20 a removed one's in
    // DELLIMITORDER, so an active order with serial 20 is not found there.
    const std::vector<TArchiveRow> rows{limit(1, 10, false), limit(2, 10, true), limit(3, 20, false),
                                        limit(4, 20, true), limit(5, 30, false), limit(6, 30, false)};
    auto db = archive.Connect();
    std::vector<std::string> log;
    const TPassCounts c = WriteChunk(*db, PassOf(TPassKind::LimitOrders), rows, log);
    EXPECT_EQ(c.loaded, 3);  // ids 2, 3, 5
    EXPECT_EQ(c.present, 3);
    const auto dumped = archive.Dump(*PassOf(TPassKind::LimitOrders).table);
    ASSERT_EQ(dumped.size(), 3u);
    EXPECT_EQ(dumped[0].substr(0, 2), "2|");
    EXPECT_EQ(dumped[1].substr(0, 2), "3|");
    EXPECT_EQ(dumped[2].substr(0, 2), "5|");

    const auto deal = [](std::uint32_t id) { return *BuildRow(*sample::Make<TDeal>(id, 2001)); };
    const TPassCounts d = WriteChunk(*db, PassOf(TPassKind::Deals), std::vector{deal(701), deal(702)}, log);
    EXPECT_EQ(d.loaded, 1);
    EXPECT_EQ(d.present, 1);
}

// A serial number from 2^31 up is stored signed, and the archive is asked
// for it so: the next run finds the order it wrote. The main schema is
// asked for the number as it is.
TEST_P(ArchiveDbTest, SerialNumbersFrom2To31UpAreFoundAgain) {
    Archive archive(GetParam());
    ASSERT_TRUE(archive.Ok());
    archive.FileInMain("LIMITORDER", "SERIAL", 3000000000u);
    auto limit = [](std::uint32_t id, std::uint32_t serial) {
        auto o = sample::Make<TLimOrder>(id, 12);
        o->Number = serial;
        return *BuildRow(*o);
    };
    const std::vector<TArchiveRow> rows{limit(1, 4294967295u), limit(2, 2147483648u), limit(3, 3000000000u)};
    auto db = archive.Connect();
    std::vector<std::string> log;
    const TPassCounts first = WriteChunk(*db, PassOf(TPassKind::LimitOrders), rows, log);
    EXPECT_EQ(first.loaded, 2);
    EXPECT_EQ(first.present, 1);
    EXPECT_EQ(archive.Scalar("SELECT SERIAL FROM DELLIMITORDER WHERE ID = 1"), "-1");
    EXPECT_EQ(archive.Scalar("SELECT SERIAL FROM DELLIMITORDER WHERE ID = 2"), "-2147483648");
    const TPassCounts again = WriteChunk(*db, PassOf(TPassKind::LimitOrders), rows, log);
    EXPECT_EQ(again.loaded, 0);
    EXPECT_EQ(again.present, 3);
    EXPECT_EQ(again.failed, 0);
    EXPECT_TRUE(log.empty());
}

// Rows another exporter wrote after this one looked are skipped by the
// insert, not counted as inserted, and the rest of the rows still go in.
TEST_P(ArchiveDbTest, RowsWrittenMeanwhileAreSkipped) {
    Archive archive(GetParam());
    ASSERT_TRUE(archive.Ok());
    const TPass& pass = PassOf(TPassKind::Deals);
    std::vector<TArchiveRow> rows;
    for (std::uint32_t id : {801u, 802u, 803u}) rows.push_back(*BuildRow(*sample::Make<TDeal>(id, 2001)));
    {
        auto other = archive.Connect();
        other->Begin();
        const TArchiveRow* quicker[] = {&rows[1]};
        std::vector<std::uint32_t> inserted;
        other->Insert(*pass.table, quicker, inserted, TOnConflict::Skip);
        other->Commit();
        ASSERT_EQ(inserted, std::vector<std::uint32_t>{802});
    }
    auto db = archive.Connect();
    db->Begin();
    const TArchiveRow* all[] = {&rows[0], &rows[1], &rows[2]};
    std::vector<std::uint32_t> inserted;
    db->Insert(*pass.table, all, inserted, TOnConflict::Skip);
    db->Commit();
    std::sort(inserted.begin(), inserted.end());
    EXPECT_EQ(inserted, (std::vector<std::uint32_t>{801, 803}));
    EXPECT_EQ(archive.Dump(*pass.table).size(), 3u);
}

// The archive as the export uses it, with rows another exporter writes
// after the lookups and before the insert.
class QuickerDb : public IArchiveDb {
public:
    QuickerDb(IArchiveDb& db, std::vector<TArchiveRow> quicker) : db_(db), quicker_(std::move(quicker)) {}
    void Begin() override { db_.Begin(); }
    void Commit() override { db_.Commit(); }
    void Rollback() noexcept override { db_.Rollback(); }
    void Present(TSchema schema, const char* table, const char* key, std::span<const std::int64_t> keys,
                 std::unordered_set<std::int64_t>& found) override {
        db_.Present(schema, table, key, keys, found);
    }
    void Insert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                std::vector<std::uint32_t>& inserted, TOnConflict conflicts) override {
        std::vector<const TArchiveRow*> quicker;
        for (const TArchiveRow& r : quicker_) quicker.push_back(&r);
        std::vector<std::uint32_t> theirs;
        db_.Insert(table, quicker, theirs, TOnConflict::Skip);
        db_.Insert(table, rows, inserted, conflicts);
    }
    void Touch(const TArchiveTable& table) override { db_.Touch(table); }

private:
    IArchiveDb& db_;
    std::vector<TArchiveRow> quicker_;
};

// A row the insert meets already stored under the pass's key (the serial
// number of an order, the ID of a deal) is present; an order whose ID the
// archive holds under another serial number is not stored, so it fails
// alone with the database's own words, counted in neither of the others.
TEST_P(ArchiveDbTest, OnlyARowStoredUnderItsKeyIsPresent) {
    const auto limit = [](std::uint32_t id, std::uint32_t serial) {
        auto o = sample::Make<TLimOrder>(id, 12);
        o->Number = serial;
        return *BuildRow(*o);
    };
    const auto deal = [](std::uint32_t id) { return *BuildRow(*sample::Make<TDeal>(id, 2001)); };
    struct Case {
        const char* name;
        TPassKind pass;
        std::vector<TArchiveRow> stored;   // in the archive before the chunk
        std::vector<TArchiveRow> quicker;  // written after the lookups
        std::vector<TArchiveRow> rows;
        TPassCounts counts;
        std::uint32_t failedId;  // 0: no row fails
    };
    const Case cases[] = {
        {"order under another serial", TPassKind::LimitOrders, {limit(901, 1)}, {}, {limit(901, 2), limit(902, 3)},
         {1, 0, 1}, 901},
        {"order written meanwhile", TPassKind::LimitOrders, {}, {limit(901, 2)}, {limit(901, 2), limit(902, 3)},
         {1, 1, 0}, 0},
        {"order under another serial, written meanwhile", TPassKind::LimitOrders, {}, {limit(901, 1)},
         {limit(901, 2), limit(902, 3)}, {1, 0, 1}, 901},
        {"order twice in the chunk", TPassKind::LimitOrders, {}, {}, {limit(901, 2), limit(901, 2)}, {1, 1, 0}, 0},
        {"deal written meanwhile", TPassKind::Deals, {}, {deal(801)}, {deal(801), deal(802)}, {1, 1, 0}, 0},
        {"deal twice in the chunk", TPassKind::Deals, {}, {}, {deal(801), deal(801)}, {1, 1, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Archive archive(GetParam());
        ASSERT_TRUE(archive.Ok());
        const TPass& pass = PassOf(k.pass);
        auto db = archive.Connect();
        if (!k.stored.empty()) {
            std::vector<const TArchiveRow*> stored;
            for (const TArchiveRow& r : k.stored) stored.push_back(&r);
            std::vector<std::uint32_t> inserted;
            db->Begin();
            db->Insert(*pass.table, stored, inserted, TOnConflict::Raise);
            db->Commit();
        }
        QuickerDb quicker(*db, k.quicker);
        std::vector<std::string> log;
        const TPassCounts c = WriteChunk(quicker, pass, k.rows, log);
        EXPECT_EQ(c.loaded, k.counts.loaded);
        EXPECT_EQ(c.present, k.counts.present);
        EXPECT_EQ(c.failed, k.counts.failed);
        if (k.failedId == 0) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_EQ(log.size(), 1u);
        // The table and the row, then the database's words.
        const std::string lead = std::string(pass.table->name) + " ID " + std::to_string(k.failedId) + ": ";
        EXPECT_EQ(log[0].rfind(lead, 0), 0u) << log[0];
        EXPECT_GT(log[0].size(), lead.size()) << log[0];
        // The stored order is left as it was; the other row of the chunk loads.
        const auto after = archive.Dump(*pass.table);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(archive.Scalar("SELECT SERIAL FROM DELLIMITORDER WHERE ID = 901"), "1");
        EXPECT_EQ(archive.Scalar("SELECT COUNT(*) FROM DELLIMITORDER WHERE SERIAL = 2"), "0");
    }
}

// A row the database refuses for its data fails alone, with one log line
// that names it; the rest of its chunk loads.
TEST_P(ArchiveDbTest, ARefusedRowFailsAloneAndIsLogged) {
    Archive archive(GetParam());
    ASSERT_TRUE(archive.Ok());
    const std::string refuse =
        GetParam() == Engine::SQLite
            ? "CREATE TRIGGER refuse BEFORE INSERT ON DELLIMITORDER WHEN NEW.SERIAL = 666 "
              "BEGIN SELECT RAISE(ABORT, 'serial 666 refused'); END"
            : "ALTER TABLE DELLIMITORDER ADD CONSTRAINT refuse CHECK (SERIAL <> 666)";
    ASSERT_EQ(archive.Exec(refuse), "");
    std::vector<TArchiveRow> rows;
    for (std::uint32_t serial : {665u, 666u, 667u}) {
        auto o = sample::Make<TLimOrder>(serial, 12);
        o->Number = serial;
        rows.push_back(*BuildRow(*o));
    }
    auto db = archive.Connect();
    std::vector<std::string> log;
    const TPassCounts c = WriteChunk(*db, PassOf(TPassKind::LimitOrders), rows, log);
    EXPECT_EQ(c.loaded, 2);
    EXPECT_EQ(c.failed, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("DELLIMITORDER ID 666"), std::string::npos) << log[0];
    EXPECT_EQ(archive.Dump(*PassOf(TPassKind::LimitOrders).table).size(), 2u);
}

// A schema that is not there stops the export before anything is read,
// and a table the archive lacks stops it too, each in the database's own
// words and nothing of ours.
TEST_P(ArchiveDbTest, AMissingSchemaOrTableStopsTheExportInTheDatabasesWords) {
    Archive archive(GetParam());
    ASSERT_TRUE(archive.Ok());
    const bool lite = GetParam() == Engine::SQLite;
    const auto stops = [](const std::function<void()>& act) {
        try {
            act();
        } catch (const TDbError& e) {
            EXPECT_EQ(e.kind(), TDbError::Stop);
            return std::string(e.what());
        }
        ADD_FAILURE() << "not stopped";
        return std::string();
    };
    struct Missing {
        const char* mainSchema;
        const char* archiveSchema;
        const char* mode;  // how SQLite is asked to open the file
    };
    for (const Missing& m : {Missing{"TS", "NOSUCH", "rw"}, Missing{"NOSUCH", "RODIV", "ro"}}) {
        const std::string what = stops([&] { archive.Connect(m.mainSchema, m.archiveSchema); });
        if (lite) {
            EXPECT_EQ(what.rfind("unable to open database: file://", 0), 0u) << what;
            EXPECT_NE(what.find(std::string("/NOSUCH.db?mode=") + m.mode), std::string::npos) << what;
        } else {
            EXPECT_EQ(what.rfind("ERROR:  schema \"nosuch\" does not exist", 0), 0u) << what;
        }
    }
    ASSERT_EQ(archive.Exec("DROP TABLE DEAL"), "");
    auto db = archive.Connect();
    std::vector<std::string> log;
    const std::string what = stops(
        [&] { WriteChunk(*db, PassOf(TPassKind::Deals), std::vector{*BuildRow(*sample::Make<TDeal>(1, 2001))}, log); });
    if (lite)
        EXPECT_EQ(what, "no such table: RODIV.DEAL");
    else
        EXPECT_EQ(what.rfind("ERROR:  relation \"rodiv.deal\" does not exist", 0), 0u) << what;
    // The pass's closing statement misses it too, with no row to write.
    const std::string touched = stops([&] { db->Touch(*PassOf(TPassKind::Deals).table); });
    if (lite)
        EXPECT_EQ(touched, "no such table: RODIV.DEAL");
    else
        EXPECT_EQ(touched.rfind("ERROR:  relation \"rodiv.deal\" does not exist", 0), 0u) << touched;
    // Where the table and its one-byte columns are there, it changes nothing.
    db->Touch(*PassOf(TPassKind::RepoDeals).table);
}

// A column the archive's table lacks stops the export with the database's
// own words about that column, not with a failure of what follows it.
TEST_P(ArchiveDbTest, AColumnTheTableLacksStopsTheExportAndIsNamed) {
    Archive archive(GetParam());
    ASSERT_TRUE(archive.Ok());
    ASSERT_EQ(archive.Exec("ALTER TABLE DEAL DROP COLUMN AVERAGEPRC"), "");
    auto db = archive.Connect();
    std::vector<std::string> log;
    try {
        WriteChunk(*db, PassOf(TPassKind::Deals), std::vector{*BuildRow(*sample::Make<TDeal>(1, 2001))}, log);
        ADD_FAILURE() << "a table without a column was written to";
    } catch (const TDbError& e) {
        EXPECT_EQ(e.kind(), TDbError::Stop);
        std::string what = e.what();
        std::transform(what.begin(), what.end(), what.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_NE(what.find("averageprc"), std::string::npos) << what;
        EXPECT_EQ(what.find("savepoint"), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveDbTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         dbtest::EngineName);

}  // namespace
