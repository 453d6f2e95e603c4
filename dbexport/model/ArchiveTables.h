#pragma once
// What the database export writes, without a database: the archive tables
// with their columns, the seven passes (which kinds of item each takes,
// where it looks them up, the line it adds to its summary), the values of
// one archive row, and the checks of the names a user types.
//
// The archive holds each order or deal as one whole row, keyed by the
// item's object number (ID); orders are also unique by their serial number.
// Every value reaches the database as a bound parameter: the texts come
// from other traders and are never part of a statement.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dbexport {

//! How a column's value is stored: a whole number (32-bit values as signed
//! numbers, so that an unsigned one from 2^31 up is stored negative, and
//! bytes with their sign, 255 as -1, as the archive's other writers store
//! them; the object number ID alone as its unsigned value, as the export
//! looks rows up by it; packed dates and times as their integers), an exact
//! value with six decimals, or a text.
enum class TColumnKind { Int, Fix, Text };

struct TColumn {
    const char* name;
    TColumnKind kind;
};

//! One value of a row: NULL, a whole number, a six-decimal value (its exact
//! text, "101.500000") or a text in UTF-8.
struct TValue {
    enum Kind { Null, Int, Fix, Text } kind = Null;
    std::int64_t number = 0;
    std::string text;  //!< Fix: the six-decimal text; Text: the text

    static TValue Of(std::int64_t n) { return {Int, n, {}}; }
    static TValue FixOf(std::string t) { return {Fix, 0, std::move(t)}; }
    static TValue TextOf(std::string t) { return {Text, 0, std::move(t)}; }
    bool operator==(const TValue&) const = default;
};

struct TArchiveTable {
    const char* name;
    //! The column both schemas are looked up by: SERIAL for orders, ID for deals.
    const char* key;
    //! Every column in the order the row is built, ID first.
    std::span<const TColumn> columns;
    //! The one-byte columns. The shipped tables have them NOT NULL DEFAULT
    //! 0, so no row needs them set afterwards; a pass ends with a statement
    //! that writes them and changes no row, which fails (and ends the
    //! export) when the table or one of them is not there, whether or not
    //! the pass had rows to write.
    std::span<const char* const> bytes;
};

//! The archive row of one item.
struct TArchiveRow {
    std::uint32_t id = 0;  //!< the item's object number
    //! What the main schema is looked up by: an order's serial number or a
    //! deal's object number, unsigned.
    std::int64_t mainKey = 0;
    //! What the archive is looked up by: the key column's value as the row
    //! holds it (an order's serial number written signed, a deal's ID).
    std::int64_t archiveKey = 0;
    std::uint16_t type = 0;
    std::vector<TValue> values;  //!< one per column of the table, ID first
};

enum class TPassKind { LimitOrders, RepoOrders, DirectOrders, MarketOrders, Deals, DirectDeals, RepoDeals };
constexpr int PassCount = 7;
//! The order passes come first; then the orders' summary is shown, then the deal passes.
constexpr int OrderPassCount = 4;

struct TPass {
    TPassKind kind;
    const TArchiveTable* table;
    std::uint16_t types[2];         //!< the active kind, then the removed one (0: none)
    const char* mainTables[2];      //!< the main schema's table of each kind
    bool orders;
};

//! The passes in the order they run.
std::span<const TPass> Passes();
const TPass& PassOf(TPassKind kind);
//! The pass of an object type, nullptr for a type no pass takes.
const TPass* PassForType(std::uint16_t type);
//! The main schema's table of a type its pass takes.
const char* MainTableOf(const TPass& pass, std::uint16_t type);

//! The value of a double with six decimals: the exact text; NaN and the
//! infinities give NULL (noted), "-0.000000" is stored as 0.
TValue FixValue(double x, std::vector<std::string>* notes = nullptr, const char* column = "");
//! A double cut toward zero to a whole number; NULL (noted) when it is not
//! finite or outside the 64-bit range.
TValue WholeValue(double x, std::vector<std::string>* notes = nullptr, const char* column = "");
//! quantity × price rounded to the nearest whole number (7 × 0.57 is 4, not
//! the 3 that cutting its binary product would give); NULL as WholeValue.
TValue ProductValue(std::uint32_t quantity, double price, std::vector<std::string>* notes = nullptr,
                    const char* column = "");
//! A one-byte field widened with its sign, whatever the sign of char: 255
//! is stored as -1.
inline TValue ByteValue(char c) { return TValue::Of(static_cast<signed char>(c)); }
//! A 32-bit field written as a signed number: 4294967295 is -1.
inline TValue SignedValue(std::uint32_t v) { return TValue::Of(static_cast<std::int32_t>(v)); }

//! A schema name as typed: trimmed and upper-cased, the Cyrillic letters
//! of the user's code page included; empty when it is not a bare name (a
//! letter or "_", then letters, digits, "_", at most 63 bytes of UTF-8) or
//! names what SQLite keeps for itself (MAIN, TEMP).
std::string CheckedSchemaName(const std::string& typed);
//! The database alias as typed, trimmed and upper-cased; empty when it is
//! not a bare name (it names a settings section and a folder).
std::string CheckedAliasName(const std::string& typed);

//! The counts of one pass.
struct TPassCounts {
    std::int32_t loaded = 0;
    std::int32_t present = 0;
    std::int32_t failed = 0;
    TPassCounts& operator+=(const TPassCounts& o) {
        loaded += o.loaded;
        present += o.present;
        failed += o.failed;
        return *this;
    }
};

//! The line a pass adds to its box, exactly as the users know it; the
//! first line of each box begins with "В RODIV загружено ", the last has no
//! line end.
std::string SummaryLine(TPassKind kind, const TPassCounts& counts);
//! The whole text of the orders' box (passes 0..3) or the deals' box
//! (4..6): their lines, then, only when items were refused, one line with
//! how many, in the user's language.
std::string SummaryText(bool orders, std::span<const TPassCounts, PassCount> counts);
//! What a schema name or an alias may be, in the user's language, for the
//! message that refuses one.
std::string SchemaNameRule();
std::string AliasNameRule();

}  // namespace dbexport
