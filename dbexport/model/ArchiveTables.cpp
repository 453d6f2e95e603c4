/*
 * Describes what the export writes and turns item values into storable ones. The passes tie an
 * item's object type to its main-schema table and to one archive table; the row builder finds its
 * pass by type and then fills that table's columns by position. The value converters give text or
 * whole numbers, or NULL with a note when a value has no stored form. The name checks return a
 * normalised name or an empty string for a refused one, and the summary functions put the passes'
 * counts into the text of the two boxes.
 */
#include "dbexport/model/ArchiveTables.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/Str.h"

namespace dbexport {
namespace {

// Int covers whole values of any width: object numbers, dates, times, one-byte flags and money
// rounded to a whole number.
constexpr TColumnKind I = TColumnKind::Int, F = TColumnKind::Fix, T = TColumnKind::Text;

// The order of the columns is the order in which the row builder pushes its values, and nothing
// but position joins the two: insert or move a column here and LimitOrder must change alike. The
// notes take their column name from the same position. OPENPRC to CLOSEVLM are Int here because an
// order's values for them are truncated to whole numbers; in the deal tables the same names are
// Fix.
constexpr TColumn kLimitOrderColumns[] = {
    {"ID", I}, {"OWNID", I}, {"SERIAL", I}, {"IDUSER", I}, {"COMMENTFIX", T}, {"IDTRDACC", I}, {"DIRECT", I},
    {"PRICE", F}, {"VOLUME", I}, {"VOLREST", I}, {"STATUS", I}, {"TIME", I}, {"DATE0", I}, {"FIZID", I},
    {"ORDERID", I}, {"ACCINT", F}, {"VOLCONTR", F}, {"IDTRANSIT", I}, {"RAZDEL", I}, {"DOHOD", F},
    {"HIDEVOLUME", I}, {"QUOTVOLUME", I}, {"EXPIRT", I}, {"EXPIRD", I}, {"MARKETMAKER", I}, {"FRANKFURT", I},
    {"OPENPRC", I}, {"OPENVLM", I}, {"CLOSEPRC", I}, {"CLOSEVLM", I}, {"PERIOD1", I}, {"DELTIME", I},
    {"DELDATE", I}, {"IDMODUSER", I}};

// The first 20 columns, ID to DOHOD, are the same in the four order tables because one function,
// OrderHead, fills them after ID. K_OBESP gets a constant 0. The last column is spelled IDMODIUSER
// here, IDMODUSER in the other order tables.
constexpr TColumn kRepoOrderColumns[] = {
    {"ID", I}, {"OWNID", I}, {"SERIAL", I}, {"IDUSER", I}, {"COMMENTFIX", T}, {"IDTRDACC", I}, {"DIRECT", I},
    {"PRICE", F}, {"VOLUME", I}, {"VOLREST", I}, {"STATUS", I}, {"TIME", I}, {"DATE0", I}, {"FIZID", I},
    {"ORDERID", I}, {"ACCINT", F}, {"VOLCONTR", F}, {"IDTRANSIT", I}, {"RAZDEL", I}, {"DOHOD", F},
    {"USERFIRMID", I}, {"IDFIRM", I}, {"IDPAIR", I}, {"CLOSEPRICE", F}, {"CLOSEDATE", I}, {"CURR", I},
    {"KREDINSTR", I}, {"KREDCNT", I}, {"K_OBESP", I}, {"RISK_LVL", F}, {"REPOTAX", F}, {"CLOSEVOL", F},
    {"DELTIME", I}, {"DELDATE", I}, {"IDMODIUSER", I}};

// SETTLDATE and SETTLPLACE are Int, a date and a one-byte code, while VDATE and VPLACE hold text.
constexpr TColumn kDirectOrderColumns[] = {
    {"ID", I}, {"OWNID", I}, {"SERIAL", I}, {"IDUSER", I}, {"COMMENTFIX", T}, {"IDTRDACC", I}, {"DIRECT", I},
    {"PRICE", F}, {"VOLUME", I}, {"VOLREST", I}, {"STATUS", I}, {"TIME", I}, {"DATE0", I}, {"FIZID", I},
    {"ORDERID", I}, {"ACCINT", F}, {"VOLCONTR", F}, {"IDTRANSIT", I}, {"RAZDEL", I}, {"DOHOD", F},
    {"USERFIRMID", I}, {"IDFIRM", I}, {"IDPAIR", I}, {"SETTLDATE", I}, {"SETTLPLACE", I}, {"VDATE", T},
    {"VPLACE", T}, {"VPROC", F}, {"VDOP", T}, {"VAVAL", T}, {"VNOM", T}, {"DELTIME", I}, {"DELDATE", I},
    {"IDMODUSER", I}};

constexpr TColumn kMarketOrderColumns[] = {
    {"ID", I}, {"OWNID", I}, {"SERIAL", I}, {"IDUSER", I}, {"COMMENTFIX", T}, {"IDTRDACC", I}, {"DIRECT", I},
    {"PRICE", F}, {"VOLUME", I}, {"VOLREST", I}, {"STATUS", I}, {"TIME", I}, {"DATE0", I}, {"FIZID", I},
    {"ORDERID", I}, {"ACCINT", F}, {"VOLCONTR", F}, {"IDTRANSIT", I}, {"RAZDEL", I}, {"DOHOD", F},
    {"TOTALONL", I}, {"ONEPRCONL", I}, {"CLRREST", I}, {"DELTIME", I}, {"DELDATE", I}, {"IDMODUSER", I}};

// ID and the 34 columns after it open all three deal tables, filled by DealHead. ORDID, USERID and
// IDPAIR get a constant 0. VOLUME is the quantity here, but quantity × price in the direct and
// repo tables.
constexpr TColumn kDealColumns[] = {
    {"ID", I}, {"OWNID", I}, {"IDTRDACC", I}, {"SERIAL", I}, {"ORDSERIAL", I}, {"ORDID", I}, {"USERID", I},
    {"DIRECT", I}, {"PRICE", F}, {"VOLUME", I}, {"STATUS", I}, {"USERNICK", T}, {"COMISSION", F}, {"TAX", F},
    {"TIME", I}, {"DATE0", I}, {"IDPAIR", I}, {"FIZID", I}, {"ORDERID", I}, {"ACCINT", F}, {"DOHOD", F},
    {"VOLCONTR", F}, {"SETTLDATE", I}, {"RAZDEL", I}, {"DUTYMM", I}, {"FRANKFURT", I}, {"SWOP", I},
    {"OPENPRC", F}, {"OPENVLM", F}, {"CLOSEPRC", F}, {"CLOSEVLM", F}, {"CDTIME", I}, {"CDDATE", I},
    {"AVERAGEPRC", F}, {"IDTRANSIT", I}};

constexpr TColumn kDirectDealColumns[] = {
    {"ID", I}, {"OWNID", I}, {"IDTRDACC", I}, {"SERIAL", I}, {"ORDSERIAL", I}, {"ORDID", I}, {"USERID", I},
    {"DIRECT", I}, {"PRICE", F}, {"VOLUME", I}, {"STATUS", I}, {"USERNICK", T}, {"COMISSION", F}, {"TAX", F},
    {"TIME", I}, {"DATE0", I}, {"IDPAIR", I}, {"FIZID", I}, {"ORDERID", I}, {"ACCINT", F}, {"DOHOD", F},
    {"VOLCONTR", F}, {"SETTLDATE", I}, {"RAZDEL", I}, {"DUTYMM", I}, {"FRANKFURT", I}, {"SWOP", I},
    {"OPENPRC", F}, {"OPENVLM", F}, {"CLOSEPRC", F}, {"CLOSEVLM", F}, {"CDTIME", I}, {"CDDATE", I},
    {"AVERAGEPRC", F}, {"IDTRANSIT", I}, {"PARTNAME", T}, {"PARTFIRMNAME", T}, {"SETTLPLACE", I}, {"VDATE", T},
    {"VPLACE", T}, {"VPROC", F}, {"VDOP", T}, {"VAVAL", T}, {"VNOM", T}};

// Names that look alike are separate columns: OPENPRC and CLOSEPRC come from the common deal part,
// OPENPRICE, CLOSEPRICE and ZOPENPRICE from the repo part. K_OBESP gets a constant 0.
constexpr TColumn kRepoDealColumns[] = {
    {"ID", I}, {"OWNID", I}, {"IDTRDACC", I}, {"SERIAL", I}, {"ORDSERIAL", I}, {"ORDID", I}, {"USERID", I},
    {"DIRECT", I}, {"PRICE", F}, {"VOLUME", I}, {"STATUS", I}, {"USERNICK", T}, {"COMISSION", F}, {"TAX", F},
    {"TIME", I}, {"DATE0", I}, {"IDPAIR", I}, {"FIZID", I}, {"ORDERID", I}, {"ACCINT", F}, {"DOHOD", F},
    {"VOLCONTR", F}, {"SETTLDATE", I}, {"RAZDEL", I}, {"DUTYMM", I}, {"FRANKFURT", I}, {"SWOP", I},
    {"OPENPRC", F}, {"OPENVLM", F}, {"CLOSEPRC", F}, {"CLOSEVLM", F}, {"CDTIME", I}, {"CDDATE", I},
    {"AVERAGEPRC", F}, {"IDTRANSIT", I}, {"PARTNERNAME", T}, {"UFIRMID", I}, {"PFIRMID", I}, {"CLOSEPRICE", F},
    {"CLOSEDATE", I}, {"ISCLOSE", I}, {"CURR", I}, {"KREDINSTR", I}, {"KREDCNT", I}, {"ZOPENPRICE", F},
    {"CANCHANGE", I}, {"OPENPRICE", F}, {"OPENDATE", I}, {"K_OBESP", I}, {"RISK_LVL", F}, {"REPOTAX", F},
    {"CLOSEVOL", F}};

// The one-byte columns of each archive table that a pass names once it has
// walked its items.
constexpr const char* kLimitOrderBytes[] = {"DIRECT", "RAZDEL", "MARKETMAKER", "FRANKFURT"};
constexpr const char* kRepoOrderBytes[] = {"DIRECT", "RAZDEL", "CURR"};
constexpr const char* kDirectOrderBytes[] = {"DIRECT", "RAZDEL", "SETTLPLACE"};
constexpr const char* kMarketOrderBytes[] = {"DIRECT", "RAZDEL", "TOTALONL", "ONEPRCONL", "CLRREST"};
// STATUS is listed for deals and not for orders: a deal's state is written from one byte, an
// order's from a 32-bit value.
constexpr const char* kDealBytes[] = {"DIRECT", "STATUS", "RAZDEL", "DUTYMM"};
constexpr const char* kDirectDealBytes[] = {"DIRECT", "STATUS", "RAZDEL", "DUTYMM", "SETTLPLACE"};
constexpr const char* kRepoDealBytes[] = {"DIRECT", "STATUS", "RAZDEL", "DUTYMM", "ISCLOSE", "CURR", "CANCHANGE"};

// The second name is the key column of the archive: SERIAL for orders, where the row's archive key
// is the signed serial number, and ID for deals, where it is the object number. The passes below
// point to these entries by index, so the order here must not change alone.
constexpr TArchiveTable kTables[] = {
    {"DELLIMITORDER", "SERIAL", kLimitOrderColumns, kLimitOrderBytes},
    {"DELREPOORDER", "SERIAL", kRepoOrderColumns, kRepoOrderBytes},
    {"DELDIRECTORDER", "SERIAL", kDirectOrderColumns, kDirectOrderBytes},
    {"DELTRADEORDER", "SERIAL", kMarketOrderColumns, kMarketOrderBytes},
    {"DEAL", "ID", kDealColumns, kDealBytes},
    {"DIRECTDEAL", "ID", kDirectDealColumns, kDirectDealBytes},
    {"REPODEAL", "ID", kRepoDealColumns, kRepoDealBytes}};

// The order is fixed: PassOf uses the kind as an index, SummaryText turns an index back into a
// kind, and the order passes must fill the places below OrderPassCount. Each type stands at the
// same place as its main table: 53 goes with LIMITORDER and 59 with DELLIMITORDER, both archived
// in DELLIMITORDER. A deal has one type, so its second place holds 0 and no table.
constexpr TPass kPasses[PassCount] = {
    {TPassKind::LimitOrders, &kTables[0], {53, 59}, {"LIMITORDER", "DELLIMITORDER"}, true},
    {TPassKind::RepoOrders, &kTables[1], {77, 78}, {"REPOORDER", "DELREPOORDER"}, true},
    {TPassKind::DirectOrders, &kTables[2], {55, 61}, {"DIRECTORDER", "DELDIRECTORDER"}, true},
    {TPassKind::MarketOrders, &kTables[3], {54, 60}, {"TRADEORDER", "DELTRADEORDER"}, true},
    {TPassKind::Deals, &kTables[4], {27, 0}, {"DEAL", nullptr}, false},
    {TPassKind::DirectDeals, &kTables[5], {41, 0}, {"DIRECTDEAL", nullptr}, false},
    {TPassKind::RepoDeals, &kTables[6], {79, 0}, {"REPODEAL", nullptr}, false}};

// NaN is spelled out here because std::to_string may give it a sign or another form; an infinity
// goes through std::to_string.
void Note(std::vector<std::string>* notes, const char* column, double x) {
    if (notes)
        notes->push_back(std::string(column) + ": " + (std::isnan(x) ? "NaN" : std::to_string(x)) +
                         " cannot be stored, written as NULL");
}

// The letters of the user's code page (Windows-1251) beyond ASCII are its
// Cyrillic ones; each small one has its capital there.
char32_t Capital(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // а..я
    // This block lies 0x50 above its capitals: ё, 0x451, becomes Ё, 0x401. 0x45D has no place in
    // the code page, so it stays small and BareName then refuses it.
    if (c >= 0x451 && c <= 0x45F && c != 0x45D) return c - 0x50;  // ё, ђ, ѓ, є, ѕ, і, ї, ј, љ, њ, ћ, ќ, ў, џ
    if (c == 0x491) return 0x490;  // ґ
    return c;
}

// Tells a letter only after Capital has run: a small letter still small by then has no capital in
// the code page and is no letter here.
bool CapitalLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0x401 && c <= 0x42F && c != 0x40D) || c == 0x490;
}

// The characters of a UTF-8 text; none when it holds a character of more
// than two bytes (no letter of the code page is one) or is no UTF-8.
std::optional<std::u32string> Characters(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += b;
            continue;
        }
        // A lead byte that ends the text gets 0 as its follower, which fails the continuation test
        // below, so a cut character is refused and not read past the end.
        const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0u;
        // Below 0xC2 are stray continuation bytes and overlong forms; above 0xDF begin the longer
        // characters.
        if (b < 0xC2 || b > 0xDF || (next & 0xC0) != 0x80) return std::nullopt;
        // Five bits of the lead byte and six of the follower: Ж, bytes D0 96, gives 0x10 << 6 |
        // 0x16 = 0x416.
        out += static_cast<char32_t>(((b & 0x1Fu) << 6) | (next & 0x3Fu));
        ++i;
    }
    return out;
}

// Writes two bytes at most, so it holds only for characters up to 0x7FF. Characters yields none
// above that and Capital never raises one.
std::string Utf8(const std::u32string& chars) {
    std::string s;
    for (const char32_t c : chars) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// Trimmed and upper-cased, Cyrillic letters included; empty unless it is a
// bare name: a letter or "_", then letters, digits and "_". It stands
// unquoted in the statements and names a file, and PostgreSQL cuts a name
// at 63 bytes, so its UTF-8 text may be no longer.
std::string BareName(const std::string& typed) {
    std::size_t b = 0, e = typed.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && blank(typed[b])) ++b;
    while (e > b && blank(typed[e - 1])) --e;
    std::optional<std::u32string> chars = Characters(typed.substr(b, e - b));
    if (!chars || chars->empty()) return {};
    for (std::size_t i = 0; i < chars->size(); ++i) {
        char32_t& c = (*chars)[i];
        c = Capital(c);
        // A digit is accepted from the second character on: " db_1 " gives "DB_1", while "1db"
        // gives an empty string.
        if (!CapitalLetter(c) && c != '_' && !(i > 0 && c >= '0' && c <= '9')) return {};
    }
    std::string name = Utf8(*chars);
    // The limit counts bytes, not letters: 31 Cyrillic letters take 62 and pass, 32 take 64 and
    // are refused. A longer name is refused, not shortened, since the cut one would be another
    // name.
    return name.size() <= 63 ? name : std::string();
}

}  // namespace

// The table is constant and lives as long as the program, so both the user-interface thread and
// the writer thread read it without a lock, and pointers into it stay valid.
std::span<const TPass> Passes() { return kPasses; }

const TPass& PassOf(TPassKind kind) { return kPasses[static_cast<int>(kind)]; }

const TPass* PassForType(std::uint16_t type) {
    // Without this test type 0 would match the empty second place of the deals pass.
    if (type == 0) return nullptr;
    for (const TPass& p : kPasses)
        if (p.types[0] == type || p.types[1] == type) return &p;
    return nullptr;
}

// Expects a type that belongs to the pass: anything but the second type gets the first table, with
// no check.
const char* MainTableOf(const TPass& pass, std::uint16_t type) {
    return pass.types[1] == type ? pass.mainTables[1] : pass.mainTables[0];
}

TValue FixValue(double x, std::vector<std::string>* notes, const char* column) {
    if (!std::isfinite(x)) {
        Note(notes, column, x);
        return {};
    }
    // Written in place, so that the usual value fits the text's own room
    // and a row of them allocates nothing more (the widest double has 309
    // integer digits).
    char buf[330];
    // Cannot run out of room for a finite value: sign, 309 digits, point and 6 decimals make 317
    // characters. The point is "." whatever the locale: 98.5 gives "98.500000".
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 6);
    std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    // A tiny negative such as -0.0000001 rounds to zero but keeps its sign; without this, zero
    // would have two texts.
    if (text == "-0.000000") text.remove_prefix(1);
    return TValue::FixOf(std::string(text));
}

// Drops the fraction towards zero: 101.75 gives 101 and -2.9 gives -2.
TValue WholeValue(double x, std::vector<std::string>* notes, const char* column) {
    const double t = std::trunc(x);
    // 2^63 is exact as a double; anything from there up does not fit.
    if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0) {
        // The note shows the value as it came, before truncation.
        Note(notes, column, x);
        return {};
    }
    // The range test has to come first, as converting a double that does not fit is undefined
    // behaviour.
    return TValue::Of(static_cast<std::int64_t>(t));
}

TValue ProductValue(std::uint32_t quantity, double price, std::vector<std::string>* notes, const char* column) {
    // Rounded here, halves away from zero, because WholeValue truncates: 3 × 33.5 = 100.5 gives
    // 101, where truncation alone would give 100.
    const double p = std::round(static_cast<double>(quantity) * price);
    if (!std::isfinite(p)) {
        Note(notes, column, p);
        return {};
    }
    // A finite product can still be too large for 64 bits; WholeValue then notes it and gives
    // NULL.
    return WholeValue(p, notes, column);
}

std::string CheckedSchemaName(const std::string& typed) {
    std::string s = BareName(typed);
    // Compared after trimming and upper-casing, so " main " is refused too. An alias has no such
    // reserved names.
    if (s == "MAIN" || s == "TEMP") return {};
    return s;
}

std::string CheckedAliasName(const std::string& typed) { return BareName(typed); }

// The lines of one box are joined as they stand: the first of each group carries the opening
// words, and the last, of market orders or repo deals, has no line break.
std::string SummaryLine(TPassKind kind, const TPassCounts& c) {
    const std::string l = std::to_string(c.loaded), p = std::to_string(c.present);
    switch (kind) {
    case TPassKind::LimitOrders:
        return "В RODIV загружено " + l + " лимитированных заявок! В БД уже было " + p + " заявок!\n";
    case TPassKind::RepoOrders: return l + " репо-заявок! В БД уже было " + p + " заявок!\n";
    case TPassKind::DirectOrders: return l + " прямых заявок! В БД уже было " + p + " заявок!\n";
    case TPassKind::MarketOrders: return l + " рыночных заявок! В БД уже было " + p + " заявок!";
    case TPassKind::Deals: return "В RODIV загружено " + l + " сделок! В БД уже было " + p + " сделок!\n";
    case TPassKind::DirectDeals: return l + " прямых сделок! В БД уже было " + p + " сделок!\n";
    case TPassKind::RepoDeals: return l + " репо-сделок! В БД уже было " + p + " сделок!";
    }
    return {};
}

std::string SummaryText(bool orders, std::span<const TPassCounts, PassCount> counts) {
    std::string text;
    std::int64_t failed = 0;
    // The two boxes split the passes at OrderPassCount; passes that loaded nothing still get their
    // line, with zeros.
    const int from = orders ? 0 : OrderPassCount, to = orders ? OrderPassCount : PassCount;
    for (int i = from; i < to; ++i) {
        const TPassCounts& c = counts[static_cast<std::size_t>(i)];
        text += SummaryLine(static_cast<TPassKind>(i), c);
        failed += c.failed;
    }
    // The leading line break ends the group's last line, which has none of its own.
    if (failed > 0)
        text += Lang("\nНе загружено из-за ошибок БД: ", "\nNot loaded because of database errors: ") +
                std::to_string(failed) + Lang(" (см. системный журнал)", " (see the system log)");
    return text;
}

// A refused name comes back merely empty, without a reason, so the text states the whole rule. It
// must change together with BareName and the reserved names in CheckedSchemaName.
std::string SchemaNameRule() {
    return Lang("Имя схемы: латинские и русские буквы, цифры и \"_\", не больше 63 байт (русская буква — два), "
                "первый знак — буква или \"_\"; имена MAIN и TEMP заняты.",
                "A schema name is Latin and Cyrillic letters, digits and \"_\", at most 63 bytes (a Cyrillic letter "
                "takes two), beginning with a letter or \"_\"; MAIN and TEMP are taken.");
}

std::string AliasNameRule() {
    return Lang("Имя альяса: латинские и русские буквы, цифры и \"_\", не больше 63 байт (русская буква — два), "
                "первый знак — буква или \"_\".",
                "An alias is Latin and Cyrillic letters, digits and \"_\", at most 63 bytes (a Cyrillic letter takes "
                "two), beginning with a letter or \"_\".");
}

}  // namespace dbexport
