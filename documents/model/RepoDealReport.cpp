/*
 * Turns the Windows-1251 lines of signed repo and automatic repo documents into sorted rows, then
 * into bands of UTF-8 cells for printing. The read step checks the count, cuts the lines into
 * blocks of fixed length, takes the confirmer and sorts. The print step depends on that order,
 * since it starts and closes groups by comparing neighbouring rows. Both kinds ask a lookup for
 * what the terminal holds of a deal: the automatic report while reading, the other one while
 * printing, so its output can follow later changes. Rows keep their Windows-1251 text; conversion
 * happens as cells are made.
 */
#include "documents/model/RepoDealReport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "core/TextUtil.h"
#include "platform/CodePage.h"

namespace dealreport {

namespace {

std::string Utf8(const std::string& cp1251) { return ToUtf8(CodePage::Win1251, cp1251); }
std::string Cp1251(const char* utf8) { return FromUtf8(CodePage::Win1251, utf8); }

template <std::size_t N>
using Row = std::array<std::string, N>;

// The frame of a report: the count checked before anything is read.
void StartFrame(Report& r, Kind kind, std::int32_t market, std::int32_t count) {
    // This has to come before the callers cast the count to size_t, where a negative value would
    // become a huge one.
    CheckCount(count);
    r.kind = kind;
    r.market = market;
    r.count = count;
}

template <std::size_t N>
const std::string& Text(const Row<N>& row, int k) {
    return row[static_cast<std::size_t>(k)];
}

template <std::size_t N>
void TakeConfirmer(Report& r, std::vector<Row<N>>& rows, int participant) {
    std::vector<std::string*> fields;
    for (Row<N>& row : rows) fields.push_back(&row[static_cast<std::size_t>(participant)]);
    TakeConfirmer(r, fields);
}


// A number of the document with the blanks of its digit groups removed.
double ReadGrouped(const std::string& text) { return ReadNumber(RemoveChar(text, ' ')); }

// The sign is put in front of the text, whatever the text holds: the
// number is not negated.
std::string Signed(const std::string& text) { return "-" + text; }

void Notes(Report& r, std::initializer_list<const char*> lines) {
    r.warning = RepoWarning;
    for (const char* line : lines) r.notes.emplace_back(line);
}

constexpr const char* kStatusLegend =
    "Статус сделки: ОК - расчеты завершены; ОТКЛОНЕНА: ОтИнв - инвестором, ОтКон - контрагентом, ОтСис - системой; "
    "ОТСУТСТВИЕ:  ОтДен - денег, ОтБум - бумаг;";
constexpr const char* kWaitingLegend =
    "ОЖИДАНИЕ: ОжРас - расчетов,  ОжПод - подтверждения, ОжКон - подтверждения контрагента; ОжИнв - инвестора.";
constexpr const char* kRepoKindLegend = "     Тип репо: РО - репо открытия, РЗ - репо закрытия.";

}  // namespace

const std::vector<std::array<const char*, 2>>& AutoRepoDealColumns() {
    static const std::vector<std::array<const char*, 2>> columns = {
        {"Nn", ""},         {"Счет депо", ""},       {"Цена", "сделки, %"}, {"*объем открытия", ""},
        {"Объект авторепо", ""}, {"КОА (*)", ""},    {"*объем закрытия", ""}, {"Цена открытия,", "тенге"},
        {"Цена закрытия,", "тенге"}, {"Статус (*)", ""}};
    return columns;
}

const std::vector<std::array<const char*, 2>>& RepoDealColumns() {
    static const std::vector<std::array<const char*, 2>> columns = {
        {"Nn", ""},         {"Финансовый", "инструмент"}, {"Счет", ""},           {"Опер.", ""},
        {"Контрагент", ""}, {"Тип,", "Статус (*)"},       {"Цена", "открытия"},   {"Цена", "закрытия"},
        {"Количество", ""}, {"Объем", "открытия"},        {"Объем", "закрытия"},  {"Доходность", ""},
        {"Доп. ур.", "риска %"}, {"Оплач. КП ", "покупателя"}, {"Оплач. КП ", "продавца"},
        {"% по КП", "покупателя"}, {"% по КП", "продавца"}};
    return columns;
}

// The returned function owns the facts and answers with a copy of the first one whose number and
// account both match. Accounts are compared as UTF-8, so callers convert the document's text
// first. Negative numbers are turned away before the unsigned cast, and comparing in 64 bits keeps
// a large number from wrapping onto a small one: 4294967301 does not match serial 5.
RepoDealLookup FactsLookup(std::vector<RepoDealFacts> facts) {
    return [facts = std::move(facts)](std::int64_t serial, const std::string& account) -> std::optional<RepoDealFacts> {
        if (serial < 0) return std::nullopt;
        for (const RepoDealFacts& d : facts)
            if (d.serial == static_cast<std::uint64_t>(serial) && d.account == account) return d;
        return std::nullopt;
    };
}

AutoRepoReport ReadAutoRepoReport(const std::vector<std::string>& lines, std::int32_t count,
                                  const RepoDealLookup& lookup) {
    AutoRepoReport r;
    StartFrame(r, Kind::AutoRepo, kAutoRepoMarket, count);
    std::vector<AutoRepoRow>& rows = r.rows;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        AutoRepoRow row;
        for (std::size_t k = 0; k < autorepo::kLinesPerDeal; ++k) row.text[k] = LineAt(lines, i * autorepo::kLinesPerDeal + k);
        const std::int64_t serial = ReadDealNumber(row.text[autorepo::lSerial]);
        const std::optional<RepoDealFacts> facts = lookup(serial, Utf8(row.text[autorepo::lAccount]));
        row.open = ReadGrouped(row.text[autorepo::lVolumeOpen]);
        row.close = ReadGrouped(row.text[autorepo::lVolumeClose]);
        if (facts && !facts->closingLeg && facts->state != 0) {
            // An opening leg that is not done: the side's own volume turns.
            double& turned = facts->sell ? row.open : row.close;
            // A zero volume is left alone, since negating it would give a floating-point minus
            // zero. For a sale with volumes 1000 and 1010 the row ends as -1000 and 1010; a
            // purchase gives 1000 and -1010.
            if (turned != 0) turned = -turned;
        }
        rows.push_back(std::move(row));
    }
    {
        // Gathered only after the last push_back, which could have moved the rows and left the
        // pointers dangling, and used before the sort shifts text between rows.
        std::vector<std::string*> fields;
        for (AutoRepoRow& row : rows) fields.push_back(&row.text[autorepo::lParticipant]);
        TakeConfirmer(r, fields);
    }
    r.subtitle = count == 1 ? "Он-лайн отчет по отдельной сделке авторепо" : "Он-лайн отчет по сделкам авторепо";
    Notes(r, {"          КОА: количество объекта авторепо", kRepoKindLegend, kStatusLegend, kWaitingLegend});
    // The print pass opens a band whenever one of the first three keys differs from the row
    // before, so changing this order would split one group into several.
    ExchangeSort(rows, {autorepo::lParticipant, autorepo::lTradeCode, autorepo::lRepoKind, autorepo::lSerial},
                 [](const AutoRepoRow& row, int k) -> const std::string& { return Text(row.text, k); });
    return r;
}

// Bands are rebuilt from the start on each call and rows are only read, so the pass can be
// repeated. If the quantity conversion throws, the bands made so far stay in the report and the
// signature lines are not renewed.
void PrintAutoRepoReport(AutoRepoReport& report, const std::vector<std::string>& lines) {
    AutoRepoReport& r = report;
    const std::vector<AutoRepoRow>& rows = r.rows;
    r.bands.clear();
    const std::string repoClose = kRepoClose;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const Row<autorepo::kLinesPerDeal>& row = rows[n].text;
        const Row<autorepo::kLinesPerDeal>* before = n > 0 ? &rows[n - 1].text : nullptr;
        // Each flag below includes the one above it, so a new participant also forces new trade
        // code and repo kind bands even when those texts are equal. If only the trade code
        // changes, the bands are Rule, TradeCode, RepoKind, Deal.
        const bool newParticipant = !before || row[autorepo::lParticipant] != (*before)[autorepo::lParticipant];
        const bool newCode = newParticipant || row[autorepo::lTradeCode] != (*before)[autorepo::lTradeCode];
        const bool newKind = newCode || row[autorepo::lRepoKind] != (*before)[autorepo::lRepoKind];
        if (before && newKind) r.bands.push_back({Band::Rule, {}});
        if (newParticipant) r.bands.push_back({Band::Participant, {Utf8(row[autorepo::lParticipant])}});
        if (newCode) r.bands.push_back({Band::TradeCode, {Utf8(row[autorepo::lTradeCode])}});
        if (newKind) {
            const bool closing = row[autorepo::lRepoKind] == repoClose;
            r.bands.push_back({Band::RepoKind,
                               {Utf8(row[autorepo::lRepoKind]), closing ? "*объем закрытия" : "*объем открытия",
                                closing ? "*объем открытия" : "*объем закрытия"}});
        }
        // The quantity as written: blanks between its digit groups are
        // not read; a fraction is cut off.
        const double quantity = std::trunc(ReadNumber(row[autorepo::lQuantity]));
        // Cutting a value no whole number of 64 bits holds fails as the
        // floating point unit fails it.
        if (!(std::fabs(quantity) < 9.2e18)) throw Exception("Invalid floating point operation");
        // The check above also rejects NaN, because the comparison is negated, and 9.2e18 lies
        // just under 2^63, so the cast to std::int64_t here is defined. A quantity of 1500.75
        // prints from 1500.
        r.bands.push_back({Band::Deal,
                           {Utf8(row[autorepo::lSerial]), Utf8(row[autorepo::lAccount]), Utf8(row[autorepo::lPricePercent]),
                            FloatToSpacedText(rows[n].open, 2), Utf8(row[autorepo::lObject]),
                            Int64ToSpacedText(static_cast<std::int64_t>(quantity)), FloatToSpacedText(rows[n].close, 2),
                            Utf8(row[autorepo::lPriceOpen]), Utf8(row[autorepo::lPriceClose]), Utf8(row[autorepo::lState])}});
    }
    // Inside the loop a rule is added only when the next group begins, so the last group gets its
    // rule here.
    if (!rows.empty()) r.bands.push_back({Band::Rule, {}});
    r.signatureLines = SignatureLines(lines);
}

RepoReport ReadRepoReport(const std::vector<std::string>& lines, std::int32_t market, std::int32_t count) {
    RepoReport r;
    StartFrame(r, Kind::Repo, market, count);
    r.rows.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        for (std::size_t k = 0; k < repo::kLinesPerDeal; ++k) r.rows[i][k] = LineAt(lines, i * repo::kLinesPerDeal + k);
    TakeConfirmer(r, r.rows, repo::lParticipant);
    r.subtitle = count == 1 ? "Он-лайн отчет по отдельной сделке репо" : "Он-лайн отчет по сделкам репо";
    Notes(r, {kRepoKindLegend, kStatusLegend, kWaitingLegend, "     Операция: S - продажа; B - покупка"});
    ExchangeSort(r.rows, {repo::lParticipant, repo::lInstrument, repo::lSerial, repo::lOperation}, Text<repo::kLinesPerDeal>);
    // The sorted rows as the document wrote them, for other programs.
    r.sortFileName = "_repo_sort";
    for (const Row<repo::kLinesPerDeal>& row : r.rows)
        for (const std::string& text : row) r.sortFile += text + "\r\n";
    return r;
}

namespace {

// A row loaded for printing: its deal looked up, the obligation's values
// in place of the document's where the terminal holds the obligation.
struct LoadedRow {
    Row<repo::kLinesPerDeal> text;
    std::optional<RepoDealFacts> deal;
};

// Works on a copy of the row, so the report keeps the document's own figures and each print pass
// starts from them again. The obligation's numbers are stored as text because the print pass reads
// these fields back through ReadGrouped, wherever they came from. An exception from the lookup
// passes straight to the caller.
LoadedRow LoadRow(const RepoReport& r, std::size_t i, const RepoDealLookup& lookup) {
    LoadedRow row{r.rows[i], std::nullopt};
    row.deal = lookup(ReadDealNumber(row.text[repo::lSerial]), Utf8(row.text[repo::lAccount]));
    if (row.deal && row.deal->obligation) {
        const RepoDealFacts::Obligation& o = *row.deal->obligation;
        const std::pair<int, double> values[] = {{repo::lRiskLevel, o.riskLevel},
                                                 {repo::lPaidSeller, o.paidSeller},
                                                 {repo::lPaidBuyer, o.paidBuyer},
                                                 {repo::lPercentSeller, o.percentSeller},
                                                 {repo::lPercentBuyer, o.percentBuyer}};
        for (const auto& [line, value] : values) row.text[static_cast<std::size_t>(line)] = FloatToStdString(value);
    }
    return row;
}

}  // namespace

// The loaded row is thrown away; the call matters for the lookup it makes, whose exception
// surfaces here before any band is built. An empty report asks nothing.
void StartRepoPrint(const RepoReport& report, const RepoDealLookup& lookup) {
    if (!report.rows.empty()) LoadRow(report, 0, lookup);
}

// Each row asks the lookup twice, in LoadRow for the side and obligation and again for the
// counterparty, and the two answers may differ if the terminal's data changes between them.
void PrintRepoReport(RepoReport& report, const std::vector<std::string>& lines, const RepoDealLookup& lookup) {
    RepoReport& r = report;
    r.bands.clear();
    const std::string sale = Cp1251("Продажа");
    const std::string opening = Cp1251("РО");
    const auto& rows = r.rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LoadedRow loaded = LoadRow(r, i, lookup);
        const Row<repo::kLinesPerDeal>& shown = loaded.text;
        if (i == 0 || shown[repo::lParticipant] != rows[i - 1][repo::lParticipant])
            r.bands.push_back({Band::Participant, {Utf8(shown[repo::lParticipant])}});
        // The counterparty asks for the deal once more.
        const std::optional<RepoDealFacts> again =
            lookup(ReadDealNumber(shown[repo::lSerial]), Utf8(shown[repo::lAccount]));
        const std::string counterparty = again && !again->counterparty.empty() ? again->counterparty : "-";
        auto money = [&](int line, int decimals) {
            return FloatToSpacedText(ReadGrouped(shown[static_cast<std::size_t>(line)]), decimals);
        };
        const std::string priceOpen = money(repo::lPriceOpen, 4);
        const std::string priceClose = money(repo::lPriceClose, 4);
        const std::int64_t quantity = ReadInteger(RemoveChar(shown[repo::lQuantity], ' '));
        std::string volumeOpen = money(repo::lVolumeOpen, 2);
        std::string volumeClose = money(repo::lVolumeClose, 2);
        const std::string risk = money(repo::lRiskLevel, 2);
        const std::string paidSeller = money(repo::lPaidSeller, 2);
        const std::string paidBuyer = money(repo::lPaidBuyer, 2);
        const std::string percentSeller = money(repo::lPercentSeller, 2);
        const std::string percentBuyer = money(repo::lPercentBuyer, 2);
        if (loaded.deal) {
            // The side's volume of this leg carries the minus.
            const bool openingRepo = shown[repo::lStatus].compare(0, opening.size(), opening) == 0;
            // With a deal found, exactly one volume is marked. A sale whose status starts with РО,
            // or a purchase whose status does not, marks the closing volume; the other two cases
            // mark the opening one. For example, a purchase with status РО puts the minus before
            // volumeOpen.
            std::string& signed_ = loaded.deal->sell == openingRepo ? volumeClose : volumeOpen;
            signed_ = Signed(signed_);
        }
        // The 17 cells follow RepoDealColumns by position, so the buyer's figures come before the
        // seller's here although the document gives the seller first. An operation other than the
        // sale word prints as B, an empty one included.
        r.bands.push_back({Band::Deal,
                           {Utf8(shown[repo::lSerial]), Utf8(shown[repo::lInstrument]), Utf8(shown[repo::lAccount]),
                            shown[repo::lOperation] == sale ? "S" : "B", counterparty, Utf8(shown[repo::lStatus]),
                            priceOpen, priceClose, Int64ToSpacedText(quantity), volumeOpen, volumeClose,
                            Utf8(shown[repo::lProfitability]), risk, paidBuyer, paidSeller, percentBuyer, percentSeller}});
        // Looks ahead one row, so the rule falls after the last deal of an instrument. With
        // instruments X, X, Y under one participant, rules follow the second and third deals.
        const bool lastOfInstrument = i + 1 == rows.size() || rows[i + 1][repo::lParticipant] != shown[repo::lParticipant] ||
                                      rows[i + 1][repo::lInstrument] != shown[repo::lInstrument];
        if (lastOfInstrument) r.bands.push_back({Band::Rule, {}});
    }
    r.signatureLines = SignatureLines(lines);
}

}  // namespace dealreport
