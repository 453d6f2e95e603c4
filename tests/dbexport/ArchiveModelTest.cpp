// The export's values, names, summaries and aliases, and the way a chunk is
// written, without a database.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "core/SessionContext.h"
#include "core/Str.h"
#include "dbexport/model/ArchiveRows.h"
#include "dbexport/model/ArchiveWriter.h"
#include "dbexport/model/DbAlias.h"
#include "dbexport/model/ExportSource.h"
#include "market/TradingLists.h"
#include "tests/dbexport/SampleItems.h"

namespace {

using namespace dbexport;

// One input for FixValue and the stored text it must give. A null text selects the other outcome
// in the test body: a NULL value and one note.
struct FixCase {
    double x;
    const char* text;  // nullptr: NULL
};
class FixValueTest : public ::testing::TestWithParam<FixCase> {};
TEST_P(FixValueTest, SixDecimalsExactlyAndNullForWhatCannotBeStored) {
    std::vector<std::string> notes;
    // The third argument is the column name. It comes back only as the prefix of the note, so a
    // reader of the notes can tell which column lost its value.
    const TValue v = FixValue(GetParam().x, &notes, "PRICE");
    if (GetParam().text) {
        EXPECT_EQ(v, TValue::FixOf(GetParam().text));
        EXPECT_TRUE(notes.empty());
    } else {
        EXPECT_EQ(v.kind, TValue::Null);
        // An ASSERT, since the next line reads notes[0] and must not run on an empty vector.
        ASSERT_EQ(notes.size(), 1u);
        // rfind with position 0 can match only at the start, so this checks a prefix and leaves
        // the wording after it free.
        EXPECT_EQ(notes[0].rfind("PRICE: ", 0), 0u) << notes[0];
    }
}
// Both -0.0 and -0.0000001 must come out as plain zero: printf-style formatting alone would leave
// "-0.000000". 0.0000005 pins the rounding at half of the last decimal, which goes down to zero
// and not up to 0.000001.
INSTANTIATE_TEST_SUITE_P(Values, FixValueTest,
                         ::testing::Values(FixCase{101.5, "101.500000"}, FixCase{0, "0.000000"},
                                           FixCase{-0.0, "0.000000"}, FixCase{-0.0000001, "0.000000"},
                                           FixCase{-2.25, "-2.250000"}, FixCase{0.0000005, "0.000000"},
                                           FixCase{12.34, "12.340000"}, FixCase{std::nan(""), nullptr},
                                           FixCase{std::numeric_limits<double>::infinity(), nullptr}));

TEST(WholeValueTest, CutTowardZeroProductsRoundedAndNullOutsideTheRange) {
    EXPECT_EQ(WholeValue(150.75), TValue::Of(150));
    // Tells truncation from flooring, which would give -3.
    EXPECT_EQ(WholeValue(-2.5), TValue::Of(-2));
    // Above the 32-bit range but well inside 64 bits, so it is kept.
    EXPECT_EQ(WholeValue(3e9), TValue::Of(3000000000));
    // The largest signed 64-bit integer is about 9.22e18. Converting a larger double to it is
    // undefined in C++, so the range has to be tested before the cast.
    EXPECT_EQ(WholeValue(1e19).kind, TValue::Null);
    EXPECT_EQ(WholeValue(std::nan("")).kind, TValue::Null);
    // Cutting this product as WholeValue does would store 3, one less than the true 7 * 0.57 =
    // 3.99 rounds to. That is why products have a function of their own.
    EXPECT_EQ(ProductValue(7, 0.57), TValue::Of(4));  // 3.9899999999999998 in binary
    EXPECT_EQ(ProductValue(200, 101.5), TValue::Of(20300));
    // The largest 32-bit quantity times 1000 needs about 42 bits, so the product must not be
    // formed in 32-bit arithmetic.
    EXPECT_EQ(ProductValue(4294967295u, 1000), TValue::Of(4294967295000));
    EXPECT_EQ(ProductValue(10, std::nan("")).kind, TValue::Null);
}

// Every 32-bit value is written signed and every byte with its sign, so
// that the archive holds what its other writers hold: 4294967295 is -1.
TEST(SignedValueTest, UnsignedNumbersFrom2To31UpAndBytesAbove127AreNegative) {
    EXPECT_EQ(SignedValue(0), TValue::Of(0));
    EXPECT_EQ(SignedValue(2147483647u), TValue::Of(2147483647));
    // The first value whose top bit is set: 2147483648 - 4294967296 = -2147483648. The line above
    // holds the last one that stays positive.
    EXPECT_EQ(SignedValue(2147483648u), TValue::Of(-2147483648LL));
    EXPECT_EQ(SignedValue(4294967295u), TValue::Of(-1));
    EXPECT_EQ(ByteValue(1), TValue::Of(1));
    EXPECT_EQ(ByteValue(static_cast<char>(127)), TValue::Of(127));
    // 128 - 256 = -128. Plain char is unsigned on some platforms, so ByteValue has to give the
    // sign itself for this to hold everywhere.
    EXPECT_EQ(ByteValue(static_cast<char>(128)), TValue::Of(-128));
    EXPECT_EQ(ByteValue(static_cast<char>(255)), TValue::Of(-1));
}

// A name as typed and the schema name it must become.
struct NameCase {
    const char* typed;
    const char* schema;  // "" refused
};
class SchemaNameTest : public ::testing::TestWithParam<NameCase> {};
TEST_P(SchemaNameTest, TrimmedUpperCasedAndBareOnly) {
    EXPECT_EQ(CheckedSchemaName(GetParam().typed), GetParam().schema);
}
// Besides trimming and case, the list covers the first character (a letter or underscore, not a
// digit), punctuation that would end or extend an SQL identifier, and main and temp, which SQLite
// reserves for its own schemas, refused in either case. The long Latin name has 64 characters, one
// over the limit. In the last two, 31 Cyrillic letters and a digit make 31 * 2 + 1 = 63 bytes and
// pass, while 32 letters make 64 and are refused.
INSTANTIATE_TEST_SUITE_P(Names, SchemaNameTest,
                         ::testing::Values(NameCase{" arx ", "ARX"}, NameCase{"rodiv", "RODIV"},
                                           NameCase{"_a1", "_A1"}, NameCase{"1A", ""}, NameCase{"", ""},
                                           NameCase{"A.B", ""}, NameCase{"A;DROP", ""},
                                           NameCase{"x' --", ""}, NameCase{"main", ""}, NameCase{"TEMP", ""},
                                           NameCase{"A234567890123456789012345678901234567890123456789012345678901234",
                                                    ""},
                                           // The Cyrillic letters of the code page, upper-cased.
                                           NameCase{" архив ", "АРХИВ"}, NameCase{"ёлка_2", "ЁЛКА_2"},
                                           NameCase{"Їжак", "ЇЖАК"}, NameCase{"ґ", "Ґ"}, NameCase{"_тс", "_ТС"},
                                           NameCase{"2тс", ""}, NameCase{"тс.х", ""},
                                           // Letters of no Cyrillic code page, and no UTF-8.
                                           NameCase{"ärx", ""}, NameCase{"ѝ", ""}, NameCase{"東京", ""},
                                           NameCase{"a\xD0", ""},
                                           // 63 bytes at most: a Cyrillic letter is two.
                                           NameCase{"ааааааааааааааааааааааааааааааа1", "ААААААААААААААААААААААААААААААА1"},
                                           NameCase{"аааааааааааааааааааааааааааааааа", ""}));

TEST(AliasNameTest, TheAliasIsABareNameToo) {
    EXPECT_EQ(CheckedAliasName(" zarq "), "ZARQ");
    // ReadAlias makes the alias a folder name, as AliasTest shows, so dots and slashes must not
    // get through.
    EXPECT_EQ(CheckedAliasName("../x"), "");
    EXPECT_EQ(CheckedAliasName("main"), "MAIN");  // a section, not a schema
    EXPECT_EQ(CheckedAliasName("архив"), "АРХИВ");
}

TEST(SummaryTest, TheBoxesReadAsTheUsersKnowThem) {
    // Indexed by pass: 0 to 3 are the limit, repo, direct and market orders, 4 to 6 the deals,
    // direct deals and repo deals. The fields are loaded, present and failed. The numbers differ
    // between passes so that swapped lines or swapped fields would show in the text.
    std::array<TPassCounts, PassCount> c{};
    c[0] = {3, 4, 0};
    c[1] = {0, 0, 0};
    c[2] = {1, 0, 0};
    c[3] = {2, 5, 0};
    c[4] = {10, 1, 0};
    c[5] = {-1 + 1, 2, 0};
    c[6] = {7, 0, 0};
    EXPECT_EQ(SummaryText(true, c),
              "В RODIV загружено 3 лимитированных заявок! В БД уже было 4 заявок!\n"
              "0 репо-заявок! В БД уже было 0 заявок!\n"
              "1 прямых заявок! В БД уже было 0 заявок!\n"
              "2 рыночных заявок! В БД уже было 5 заявок!");
    EXPECT_EQ(SummaryText(false, c),
              "В RODIV загружено 10 сделок! В БД уже было 1 сделок!\n"
              "0 прямых сделок! В БД уже было 2 сделок!\n"
              "7 репо-сделок! В БД уже было 0 сделок!");
    // Failures of the passes in a box are added up into one closing line, 2 + 1 = 3, which appears
    // only when the sum is not zero: the texts above have none.
    c[5].failed = 2;
    c[6].failed = 1;
    // LangRus is global, so its value is put back at the end for the tests that run later.
    const int lang = LangRus;
    LangRus = 1;
    // Takes the text after the last newline, that is the closing line alone.
    EXPECT_EQ(SummaryText(false, c).substr(SummaryText(false, c).rfind('\n') + 1),
              "Не загружено из-за ошибок БД: 3 (см. системный журнал)");
    LangRus = 0;
    EXPECT_EQ(SummaryText(false, c).substr(SummaryText(false, c).rfind('\n') + 1),
              "Not loaded because of database errors: 3 (see the system log)");
    LangRus = lang;
}

// A box that met no order or deal at all holds its passes' lines alone.
TEST(SummaryTextTest, ABoxThatMetNoItemHoldsItsPassLinesAlone) {
    const int lang = LangRus;
    // The pass lines are Russian under both settings; only the failure line follows LangRus.
    for (int l : {0, 1}) {
        LangRus = l;
        const std::array<TPassCounts, PassCount> c{};
        EXPECT_EQ(SummaryText(true, c),
                  "В RODIV загружено 0 лимитированных заявок! В БД уже было 0 заявок!\n"
                  "0 репо-заявок! В БД уже было 0 заявок!\n"
                  "0 прямых заявок! В БД уже было 0 заявок!\n"
                  "0 рыночных заявок! В БД уже было 0 заявок!")
            << l;
        EXPECT_EQ(SummaryText(false, c),
                  "В RODIV загружено 0 сделок! В БД уже было 0 сделок!\n"
                  "0 прямых сделок! В БД уже было 0 сделок!\n"
                  "0 репо-сделок! В БД уже было 0 сделок!")
            << l;
    }
    LangRus = lang;
}

TEST(AliasTest, SqliteByDefaultPostgresByItsSectionNeverAPassword) {
    std::map<std::string, std::string> keys;
    // Stands in for the settings section. It holds keys by reference, so assigning a new map below
    // changes what the next ReadAlias call sees.
    const auto get = [&keys](const char* key) -> std::optional<std::string> {
        auto it = keys.find(key);
        return it == keys.end() ? std::nullopt : std::optional(it->second);
    };
    // With no keys set, the alias falls back to SQLite and its folder is built from the root and
    // the alias name.
    TAliasResult r = ReadAlias("ZARQ", get, "/data/");
    ASSERT_TRUE(r.alias);
    EXPECT_FALSE(r.alias->postgres);
    EXPECT_EQ(r.alias->folder, "/data/Database/ZARQ/");
    EXPECT_EQ(AliasSection("ZARQ"), "DB:ZARQ");

    // QPSQL is Qt's name for its PostgreSQL driver. No database key is given, so the database name
    // is expected to be the alias in lower case.
    keys = {{"Driver", "QPSQL"}, {"Host", "db.example"}, {"Port", "6543"}, {"User", "oper"}};
    r = ReadAlias("BACKOFFICE", get, "/data/");
    ASSERT_TRUE(r.alias);
    EXPECT_TRUE(r.alias->postgres);
    EXPECT_EQ(r.alias->host, "db.example");
    EXPECT_EQ(r.alias->port, 6543);
    EXPECT_EQ(r.alias->database, "backoffice");
    EXPECT_EQ(r.alias->user, "oper");

    // One bad entry at a time, the rest left to defaults: an unsupported driver, a port that is no
    // number, a port above 65535, and a password, whose mere presence refuses the alias.
    for (auto bad : std::vector<std::map<std::string, std::string>>{
             {{"Driver", "QMYSQL"}}, {{"Port", "x"}}, {{"Port", "70000"}}, {{"Password", "secret"}}}) {
        keys = bad;
        r = ReadAlias("ZARQ", get, "/data/");
        EXPECT_FALSE(r.alias) << bad.begin()->first;
        // A refusal must say why: no alias comes with a non-empty error text.
        EXPECT_FALSE(r.error.empty());
    }
}

// Every kind gives a row as wide as its table; other kinds and object
// number 0 give none; orders are keyed by serial, deals by their number.
TEST(ArchiveRowsTest, RowsFitTheirTablesAndKeys) {
    for (const sample::Sample& s : sample::Samples()) {
        const auto row = BuildRow(*s.item);
        ASSERT_TRUE(row) << s.name;
        const TPass* pass = PassForType(row->type);
        ASSERT_TRUE(pass);
        // Values are matched to columns by position, so a column added to a table needs its value
        // at the same place in BuildRow.
        EXPECT_EQ(row->values.size(), pass->table->columns.size()) << s.name;
        EXPECT_EQ(row->values[0], TValue::Of(s.item->ObjID));
        if (pass->orders) {
            // The main schema by the serial number, the archive by the
            // row's own SERIAL.
            const std::uint32_t serial = static_cast<const TOrder&>(*s.item).Number;
            // The main key keeps the serial unsigned while the archive key is its signed 32-bit
            // form. A serial of 4294967295 is looked up as 4294967295 in the main schema and as -1
            // in the archive, which is how SignedValue writes it.
            EXPECT_EQ(row->mainKey, serial) << s.name;
            EXPECT_EQ(row->archiveKey, static_cast<std::int32_t>(serial)) << s.name;
            EXPECT_EQ(row->values[2], TValue::Of(row->archiveKey)) << s.name;
        } else {
            // Deals use the object number for both lookups.
            EXPECT_EQ(row->mainKey, s.item->ObjID) << s.name;
            EXPECT_EQ(row->archiveKey, s.item->ObjID) << s.name;
        }
    }
    // An object number of 0 gives no row, even for a kind that is exported.
    EXPECT_FALSE(BuildRow(*sample::Make<TLimOrder>(0, 12)));
    // A valid number, but a kind that belongs to no pass.
    EXPECT_FALSE(BuildRow(*sample::Make<TBLimOrder>(5, 12)));
    std::vector<std::string> notes;
    auto o = sample::Make<TLimOrder>(5, 12);
    o->Price = std::nan("");
    // A price that cannot be stored does not cost the whole row: the column becomes NULL and a
    // note is left.
    EXPECT_EQ(BuildRow(*o, &notes)->values[7].kind, TValue::Null);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("PRICE: NaN", 0), 0u) << notes[0];
}

// A database that refuses what it is told to, and records what it was asked.
class FakeDb : public IArchiveDb {
public:
    // Saves both sets so that Rollback can restore them. The log is left out on purpose of that
    // copy, since it must still show the work that was undone.
    void Begin() override {
        log.push_back("BEGIN");
        before = {held, ids};
    }
    void Commit() override { log.push_back("COMMIT"); }
    void Rollback() noexcept override {
        log.push_back("ROLLBACK");
        held = before.first;
        ids = before.second;
    }
    // Both schemas are answered from the same held set, so a key stored there is already found by
    // the main lookup. The call is logged before it may throw, which keeps a failed lookup visible
    // in the log.
    void Present(TSchema schema, const char* table, const char*, std::span<const std::int64_t> keys,
                 std::unordered_set<std::int64_t>& found) override {
        log.push_back(std::string(schema == TSchema::Main ? "main " : "archive ") + table + " " +
                      std::to_string(keys.size()));
        if (stopOnLookup) throw TDbError(TDbError::Stop, "connection lost");
        for (std::int64_t k : keys)
            if (held.count(k)) found.insert(k);
    }
    // Refused IDs are checked for the whole batch before anything is stored, so one of them stops
    // the batch as a database error would. A conflict on the key or the ID either throws or skips
    // the row, as the caller chose. A skipped row is left out of inserted, which is the sole sign
    // the caller gets. When raising, rows stored before the conflict stay until Rollback.
    void Insert(const TArchiveTable&, std::span<const TArchiveRow* const> rows, std::vector<std::uint32_t>& inserted,
                TOnConflict conflicts) override {
        const bool raise = conflicts == TOnConflict::Raise;
        log.push_back("insert " + std::to_string(rows.size()) + (raise ? " raising" : ""));
        for (const TArchiveRow* r : rows)
            if (refused.count(r->id)) throw TDbError(TDbError::Data, "value refused");
        for (const TArchiveRow* r : rows) {
            const bool conflict = held.count(r->archiveKey) || ids.count(r->id);
            if (conflict && raise) throw TDbError(TDbError::Data, "ID taken");
            if (conflict) continue;
            held.insert(r->archiveKey);
            ids.insert(r->id);
            inserted.push_back(r->id);
        }
    }
    void Touch(const TArchiveTable& table) override { log.push_back(std::string("touch ") + table.name); }
    std::unordered_set<std::int64_t> held;    // keys stored
    std::unordered_set<std::uint32_t> ids;    // IDs stored
    std::unordered_set<std::uint32_t> refused;
    bool stopOnLookup = false;
    std::vector<std::string> log;

private:
    std::pair<std::unordered_set<std::int64_t>, std::unordered_set<std::uint32_t>> before;
};

// Builds deal rows from object numbers. BuildRow's result is dereferenced unchecked, so the
// numbers must not be 0.
std::vector<TArchiveRow> Deals(std::initializer_list<std::uint32_t> ids) {
    std::vector<TArchiveRow> rows;
    for (std::uint32_t id : ids) rows.push_back(*BuildRow(*sample::Make<TDeal>(id, 1)));
    return rows;
}

// The session source takes the orders and deals of the context it was given,
// whichever context is in force while it runs.
class SessionSourceTest : public ::testing::TestWithParam<TPassKind> {};

TEST_P(SessionSourceTest, TakesTheListsOfItsOwnContextNotOfTheOneInForce) {
    const TPass& pass = PassOf(GetParam());
    const std::vector<sample::Sample> samples = sample::Samples();
    TTradingLists own;
    std::vector<std::uint32_t> expected;
    for (const sample::Sample& s : samples) {
        const std::uint16_t type = s.item->ObjType();
        // A pass covers one or two object types; 0 in the second place means there is no second,
        // and must not be compared as a type.
        const bool taken = type == pass.types[0] || (pass.types[1] != 0 && type == pass.types[1]);
        if (auto* order = dynamic_cast<TOrder*>(s.item.get())) {
            own.Orders.Append(*order);
            if (taken && pass.orders) expected.push_back(order->ObjID);
        } else if (auto* deal = dynamic_cast<TDeal*>(s.item.get())) {
            own.Deals.Append(*deal);
            if (taken && !pass.orders) expected.push_back(deal->ObjID);
        }
    }
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(expected.empty());
    TSessionContext context;
    context.Parts.TradingLists = &own;

    // Lists of the same kinds in force, of other numbers.
    TTradingLists other;
    const auto otherOrder = sample::Make<TLimOrder>(77, 12);
    const auto otherRepo = sample::Make<TRepoOrder>(78, 12);
    const auto otherDirect = sample::Make<TDirOrder>(79, 12);
    const auto otherDeal = sample::Make<TDeal>(80, 2001);
    const auto otherDirDeal = sample::Make<TDirDeal>(81, 2001);
    const auto otherRepoDeal = sample::Make<TRepoDeal>(82, 2001);
    for (TOrder* o : {static_cast<TOrder*>(otherOrder.get()), static_cast<TOrder*>(otherRepo.get()),
                      static_cast<TOrder*>(otherDirect.get())})
        other.Orders.Append(*o);
    for (TDeal* d : {static_cast<TDeal*>(otherDeal.get()), static_cast<TDeal*>(otherDirDeal.get()),
                     static_cast<TDeal*>(otherRepoDeal.get())})
        other.Deals.Append(*d);
    // Puts the other lists in force just for the call to Candidates. The previous pointer goes
    // back right after it, before other, a local, is destroyed.
    TTradingLists* const previous = InstallPart(&TSessionParts::TradingLists, &other);
    const std::vector<TExportRef> refs = TSessionSource(context).Candidates(pass);
    InstallPart(&TSessionParts::TradingLists, previous);

    std::vector<std::uint32_t> ids;
    for (const TExportRef& ref : refs) ids.push_back(ref.id);
    // Compares the order as well: candidates come in the order in which they were appended to the
    // lists.
    EXPECT_EQ(ids, expected);
}

INSTANTIATE_TEST_SUITE_P(ListPasses, SessionSourceTest,
                         ::testing::Values(TPassKind::LimitOrders, TPassKind::RepoOrders, TPassKind::DirectOrders,
                                           TPassKind::Deals, TPassKind::DirectDeals, TPassKind::RepoDeals));

TEST(ArchiveWriterTest, AChunkIsOneTransactionAndARefusedRowFailsAlone) {
    FakeDb db;
    // Deal 2 is stored already, and a deal's key is its object number.
    db.held = {2};
    std::vector<std::string> log;
    TPassCounts c = WriteChunk(db, PassOf(TPassKind::Deals), Deals({1, 2, 3}), log);
    EXPECT_EQ(c.loaded, 2);
    EXPECT_EQ(c.present, 1);
    // The archive is asked only about the 2 keys the main schema did not have, and the insert
    // takes the 2 rows found in neither. It is the skipping kind, as " raising" is absent.
    EXPECT_EQ(db.log, (std::vector<std::string>{"BEGIN", "main DEAL 3", "archive DEAL 2", "insert 2", "COMMIT"}));

    db.log.clear();
    db.refused = {5};
    c = WriteChunk(db, PassOf(TPassKind::Deals), Deals({4, 5, 6}), log);
    EXPECT_EQ(c.loaded, 2);
    EXPECT_EQ(c.present, 0);
    EXPECT_EQ(c.failed, 1);
    // The first chunk added nothing, since the same log vector is used for both.
    EXPECT_EQ(log, std::vector<std::string>{"DEAL ID 5: value refused"});
    EXPECT_EQ(db.log.front(), "BEGIN");
    // BEGIN, two lookups and the insert of three rows come first, so index 4 is the undoing of the
    // whole chunk. Rows 4 and 6 then load on a second attempt, with one COMMIT for each.
    EXPECT_EQ(db.log[4], "ROLLBACK");
    EXPECT_EQ(std::count(db.log.begin(), db.log.end(), "COMMIT"), 2);

    db.stopOnLookup = true;
    db.log.clear();
    // A Stop error is not counted as a failed row: it leaves WriteChunk, but only after the
    // rollback.
    EXPECT_THROW(WriteChunk(db, PassOf(TPassKind::Deals), Deals({7}), log), TDbError);
    EXPECT_EQ(db.log.back(), "ROLLBACK");
    // stopOnLookup is still set, so an empty chunk has to return zero counts without asking the
    // database anything.
    EXPECT_EQ(WriteChunk(db, PassOf(TPassKind::Deals), {}, log).loaded, 0);
}

// An order the insert skips because the archive holds its ID under another
// serial number is not stored: it fails alone with the database's words,
// neither loaded nor present; one whose serial is stored by then is present.
TEST(ArchiveWriterTest, AnOrderWhoseIdIsStoredUnderAnotherSerialFails) {
    // Sets the object number and the serial apart, as only orders can have an ID conflict without
    // a key conflict.
    const auto limit = [](std::uint32_t id, std::uint32_t serial) {
        auto o = sample::Make<TLimOrder>(id, 12);
        o->Number = serial;
        return *BuildRow(*o);
    };
    FakeDb db;
    db.ids = {5};  // stored under a serial number none of the rows has
    std::vector<std::string> log;
    // Neither serial, 40 or 50, is held, so both rows pass the lookups and reach the insert. Row 5
    // is skipped there on its ID, and the error text "ID taken" can come only from an insert that
    // raises.
    TPassCounts c = WriteChunk(db, PassOf(TPassKind::LimitOrders), std::vector{limit(4, 40), limit(5, 50)}, log);
    EXPECT_EQ(c.loaded, 1);
    EXPECT_EQ(c.present, 0);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(log, std::vector<std::string>{"DELLIMITORDER ID 5: ID taken"});

    // The same order twice: the second meets the first by its serial number.
    log.clear();
    // Both rows pass the lookups, as 60 is not stored yet. The insert stores the first and skips
    // the second on the key, which counts as present and not as failed.
    c = WriteChunk(db, PassOf(TPassKind::LimitOrders), std::vector{limit(6, 60), limit(6, 60)}, log);
    EXPECT_EQ(c.loaded, 1);
    EXPECT_EQ(c.present, 1);
    EXPECT_EQ(c.failed, 0);
    EXPECT_TRUE(log.empty());

    // A later row of the chunk holding the serial number the refused one
    // carries: the refused one still fails, the later one loads.
    log.clear();
    db.ids.insert(901);
    // Row 901 is skipped on its ID, then 903 stores serial 2 in the same insert. Looking up serial
    // 2 afterwards would find it and wrongly count 901 as present, so a found serial alone does
    // not settle what became of a skipped row.
    c = WriteChunk(db, PassOf(TPassKind::LimitOrders), std::vector{limit(901, 2), limit(903, 2)}, log);
    EXPECT_EQ(c.loaded, 1);
    EXPECT_EQ(c.present, 0);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(log, std::vector<std::string>{"DELLIMITORDER ID 901: ID taken"});
}

}  // namespace
