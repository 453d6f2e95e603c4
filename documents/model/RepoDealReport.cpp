#include "documents/model/RepoDealReport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Common.h"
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

// The deal's lines of the document, in Windows-1251.
template <std::size_t N>
std::vector<Row<N>> Rows(const std::vector<std::string>& lines, std::int32_t count) {
    std::vector<Row<N>> rows(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t k = 0; k < N; ++k) rows[i][k] = LineAt(lines, i * N + k);
    return rows;
}

// The frame of a report of N lines a deal: the count checked against the
// lines, the signature, and the deals' lines.
template <std::size_t N>
std::vector<Row<N>> ReadFrame(Report& r, Kind kind, std::int32_t market, const std::vector<std::string>& lines,
                              std::int32_t count) {
    CheckCount(count);
    r.kind = kind;
    r.market = market;
    r.count = count;
    return Rows<N>(lines, count);
}

// The rows' order ascending by the lines `keys`, each compared as
// Windows-1251 bytes (deal numbers too, as texts: "10" before "9").
template <std::size_t N>
std::vector<std::size_t> SortedOrder(const std::vector<Row<N>>& rows, std::initializer_list<int> keys) {
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&rows, &keys](std::size_t a, std::size_t b) {
        for (int k : keys) {
            const int c = rows[a][static_cast<std::size_t>(k)].compare(rows[b][static_cast<std::size_t>(k)]);
            if (c != 0) return c < 0;
        }
        return false;
    });
    return order;
}

template <std::size_t N>
void TakeConfirmer(Report& r, std::vector<Row<N>>& rows, int participant) {
    std::vector<std::string*> fields;
    for (Row<N>& row : rows) fields.push_back(&row[static_cast<std::size_t>(participant)]);
    TakeConfirmer(r, fields);
}


// The requested deal of this number on this trade account, if the
// terminal holds it.
const RepoDealFacts* Find(const std::vector<RepoDealFacts>& deals, std::int64_t serial, const std::string& account) {
    if (serial < 0) return nullptr;
    const std::string code = Utf8(account);
    for (const RepoDealFacts& d : deals)
        if (d.serial == static_cast<std::uint64_t>(serial) && d.account == code) return &d;
    return nullptr;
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

Report ReadAutoRepoReport(const std::vector<std::string>& lines, std::int32_t count,
                          const std::vector<RepoDealFacts>& deals) {
    Report r;
    std::vector<Row<autorepo::kLinesPerDeal>> rows =
        ReadFrame<autorepo::kLinesPerDeal>(r, Kind::AutoRepo, kAutoRepoMarket, lines, count);

    // Everything that can fail is read before anything is grouped.
    struct Cells {
        double open = 0, close = 0;
        std::int64_t quantity = 0;
    };
    std::vector<Cells> values(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row<autorepo::kLinesPerDeal>& row = rows[i];
        const int deal = static_cast<int>(i);
        Cells& v = values[i];
        const std::int64_t serial = ReadInteger(row[autorepo::lSerial]);
        v.open = ReadGrouped(row[autorepo::lVolumeOpen]);
        v.close = ReadGrouped(row[autorepo::lVolumeClose]);
        // The quantity as written: blanks between its digit groups are
        // not read; a fraction is cut off.
        const double quantity = ReadNumber(row[autorepo::lQuantity]);
        if (std::fabs(quantity) >= 1e15)
            Damaged(std::string(Lang("КОА сделки ", "quantity of deal ")) + std::to_string(deal + 1) + ": '" +
                    Utf8(row[autorepo::lQuantity]) + "'");
        v.quantity = static_cast<std::int64_t>(std::trunc(quantity));
        const RepoDealFacts* facts = Find(deals, serial, row[autorepo::lAccount]);
        if (!facts) {
            ++r.unmatchedDeals;
        } else if (!facts->closingLeg && facts->state != 0) {
            // An opening leg that is not done: the side's own volume turns.
            double& turned = facts->sell ? v.open : v.close;
            if (turned != 0) turned = -turned;
        }
    }
    TakeConfirmer(r, rows, autorepo::lParticipant);
    r.subtitle = count == 1 ? "Он-лайн отчет по отдельной сделке авторепо" : "Он-лайн отчет по сделкам авторепо";
    Notes(r, {"          КОА: количество объекта авторепо", kRepoKindLegend, kStatusLegend, kWaitingLegend});

    const std::vector<std::size_t> order = SortedOrder(rows, {autorepo::lParticipant, autorepo::lTradeCode, autorepo::lRepoKind, autorepo::lSerial});

    const std::string repoClose = kRepoClose;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const Row<autorepo::kLinesPerDeal>& row = rows[order[n]];
        const Row<autorepo::kLinesPerDeal>* before = n > 0 ? &rows[order[n - 1]] : nullptr;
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
        const Cells& v = values[order[n]];
        r.bands.push_back({Band::Deal,
                           {Utf8(row[autorepo::lSerial]), Utf8(row[autorepo::lAccount]), Utf8(row[autorepo::lPricePercent]),
                            FloatToSpacedText(v.open, 2), Utf8(row[autorepo::lObject]), Int64ToSpacedText(v.quantity),
                            FloatToSpacedText(v.close, 2), Utf8(row[autorepo::lPriceOpen]), Utf8(row[autorepo::lPriceClose]),
                            Utf8(row[autorepo::lState])}});
    }
    if (!order.empty()) r.bands.push_back({Band::Rule, {}});
    r.signatureLines = SignatureLines(lines);
    return r;
}

Report ReadRepoReport(const std::vector<std::string>& lines, std::int32_t market, std::int32_t count,
                      const std::vector<RepoDealFacts>& deals) {
    Report r;
    std::vector<Row<repo::kLinesPerDeal>> unsorted = ReadFrame<repo::kLinesPerDeal>(r, Kind::Repo, market, lines, count);
    TakeConfirmer(r, unsorted, repo::lParticipant);
    r.subtitle = count == 1 ? "Он-лайн отчет по отдельной сделке репо" : "Он-лайн отчет по сделкам репо";
    Notes(r, {kRepoKindLegend, kStatusLegend, kWaitingLegend, "     Операция: S - продажа; B - покупка"});
    std::vector<Row<repo::kLinesPerDeal>> rows;
    for (std::size_t i : SortedOrder(unsorted, {repo::lParticipant, repo::lInstrument, repo::lSerial, repo::lOperation}))
        rows.push_back(std::move(unsorted[i]));
    // The sorted rows as the document wrote them, for other programs.
    r.sortFileName = "_repo_sort";
    for (const Row<repo::kLinesPerDeal>& row : rows)
        for (const std::string& text : row) r.sortFile += text + "\r\n";

    const std::string sale = Cp1251("Продажа");
    const std::string opening = Cp1251("РО");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row<repo::kLinesPerDeal>& row = rows[i];
        const RepoDealFacts* facts = Find(deals, ReadInteger(row[repo::lSerial]), row[repo::lAccount]);
        if (!facts) ++r.unmatchedDeals;

        // The obligation's values where the terminal holds it, else the
        // document's.
        Row<repo::kLinesPerDeal> shown = row;
        if (facts && facts->obligation) {
            const RepoDealFacts::Obligation& o = *facts->obligation;
            const std::pair<int, std::optional<double>> values[] = {{repo::lRiskLevel, o.riskLevel},
                                                                     {repo::lPaidSeller, o.paidSeller},
                                                                     {repo::lPaidBuyer, o.paidBuyer},
                                                                     {repo::lPercentSeller, o.percentSeller},
                                                                     {repo::lPercentBuyer, o.percentBuyer}};
            for (const auto& [line, value] : values)
                if (value && std::isfinite(*value)) shown[static_cast<std::size_t>(line)] = FloatToStdString(*value);
        }
        auto money = [&](int line, int decimals) {
            return FloatToSpacedText(ReadGrouped(shown[static_cast<std::size_t>(line)]), decimals);
        };
        const std::int64_t quantity = ReadInteger(RemoveChar(row[repo::lQuantity], ' '));
        std::string volumeOpen = money(repo::lVolumeOpen, 2);
        std::string volumeClose = money(repo::lVolumeClose, 2);
        if (facts) {
            // The side's volume of this leg carries the minus.
            const bool openingRepo = row[repo::lStatus].compare(0, opening.size(), opening) == 0;
            std::string& signed_ = facts->sell == openingRepo ? volumeClose : volumeOpen;
            signed_ = Signed(signed_);
        }
        if (i == 0 || row[repo::lParticipant] != rows[i - 1][repo::lParticipant])
            r.bands.push_back({Band::Participant, {Utf8(row[repo::lParticipant])}});
        r.bands.push_back(
            {Band::Deal,
             {Utf8(row[repo::lSerial]), Utf8(row[repo::lInstrument]), Utf8(row[repo::lAccount]), row[repo::lOperation] == sale ? "S" : "B",
              facts && !facts->counterparty.empty() ? facts->counterparty : "-", Utf8(row[repo::lStatus]),
              money(repo::lPriceOpen, 4), money(repo::lPriceClose, 4),
              Int64ToSpacedText(quantity), volumeOpen, volumeClose, Utf8(row[repo::lProfitability]),
              money(repo::lRiskLevel, 2), money(repo::lPaidBuyer, 2), money(repo::lPaidSeller, 2),
              money(repo::lPercentBuyer, 2), money(repo::lPercentSeller, 2)}});
        const bool lastOfInstrument = i + 1 == rows.size() || rows[i + 1][repo::lParticipant] != row[repo::lParticipant] ||
                                      rows[i + 1][repo::lInstrument] != row[repo::lInstrument];
        if (lastOfInstrument) r.bands.push_back({Band::Rule, {}});
    }
    r.signatureLines = SignatureLines(lines);
    return r;
}

}  // namespace dealreport
