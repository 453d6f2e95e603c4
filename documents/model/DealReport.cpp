/*
 * Turns the text lines of a received deal document into a report ready to paint. ReadOnlineReport
 * comes first: it parses the rows, takes the confirmer out of the participant fields, sorts the
 * rows and builds the sort file. PrintOnlineReport then walks those rows once and closes a total
 * whenever the participant or instrument changes, so it relies on the sort having brought equal
 * groups together. Row texts stay in Windows-1251 up to the moment they are put into a band, and a
 * step that fails leaves by exception.
 */
#include "documents/model/DealReport.h"

#include <algorithm>
#include <cmath>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/OptionText.h"
#include "core/Str.h"
#include "core/TextUtil.h"
#include "platform/CodePage.h"

namespace dealreport {

const char* const ExchangeFullName = "Акционерное общество \"Биржа Zarq\"";
const char* const ExchangeCity = "г. Алматы";

const char* const OnlineWarning =
    "Предупреждение:  Настоящий он-лайн отчет не является документом, однозначно и окончательно "
    "удостоверяющим факт заключения указанных в нем биржевых сделок и возникновения  вытекающих из них "
    "обязательств, поскольку статусы таких сделок могут изменяться до завершения всех послеторговых и "
    "расчетных процедур. Такими удостоверяющими документами являются только биржевые свидетельства, "
    "выдаваемые (передаваемые) участникам биржевых торгов по окончании торгового дня.";
const char* const RepoWarning =
    "Предупреждение: Настоящий он-лайн отчет не является документом, однозначно и окончательно "
    "удостоверяющим факт заключения указанных в нем биржевых сделок и возникновения  вытекающих из них "
    "обязательств, поскольку статусы таких сделок могут изменяться до завершения всех послеторговых и "
    "расчетных процедур. Такими удостоверяющими документами являются только биржевые свидетельства, "
    "выдаваемые (передаваемые) участникам биржевых торгов по окончании торгового дня.";

namespace {

// The words of a read past a text's end.
constexpr const char* kRangeError = "Range check error";

// The literals here are UTF-8 and the row texts Windows-1251, so a Cyrillic literal has to pass
// through Cp1251 before it is compared with a field; compared directly it would never match.
std::string Utf8(const std::string& cp1251) { return ToUtf8(CodePage::Win1251, cp1251); }
std::string Cp1251(const char* utf8) { return FromUtf8(CodePage::Win1251, utf8); }

// Reformats one deal's numbers: a sale shows a negative quantity, any
// other operation a negative volume. A quantity that is no whole number is
// shown as the document has it and left out of the sums.
DealInfo ParseRow(const std::vector<std::string>& lines, int i) {
    DealInfo row;
    for (int k = 0; k < kLinesPerDeal; ++k) row.text[k] = LineAt(lines, static_cast<std::size_t>(i) * kLinesPerDeal + static_cast<std::size_t>(k));
    double price = ReadNumber(row.text[lPrice]);
    // The value is dropped: the call is there so that a text that is no number refuses the
    // document.
    ReadNumber(row.text[lSecond]);
    double volume = ReadNumber(row.text[lVolume]);
    std::int64_t quantity = 0;
    // On failure quantity stays 0 and the flag is false, so the sign change below has no effect
    // and the original text is kept.
    row.wholeQuantity = ReadWhole(row.text[lQuantity], quantity);
    if (row.text[lOperation] == Cp1251("Продажа")) {
        quantity = -quantity;
    } else if (volume != 0) {
        // Zero is left alone because negating a floating zero gives a negative zero.
        volume = -volume;
    }
    // A sale of "1500" becomes "-1 500" here. SummedQuantity later reads the sign back from this
    // text.
    if (row.wholeQuantity) row.text[lQuantity] = Int64ToSpacedText(quantity);
    row.text[lPrice] = FloatToSpacedText(price, 4);
    row.text[lVolume] = FloatToSpacedText(volume, 2);
    return row;
}

// Undoes the grouping: "-1 500" loses its blank and reads as -1500. The blanks must go first,
// since ReadWhole refuses them.
std::int64_t SummedQuantity(const DealInfo& row) {
    std::int64_t q = 0;
    ReadWhole(RemoveChar(row.text[lQuantity], ' '), q);
    return q;
}

}  // namespace

void Damaged(const std::string& why) {
    const char* head = Lang("Документ отчета по сделкам поврежден: ", "The deal report document is damaged: ");
    throw Exception(head + why);
}

// Fifteen digits stay below 10^15, so the 64-bit accumulation cannot overflow. An empty text and a
// lone "-" are refused because no digit remains, and out is written only on success.
bool ReadWhole(const std::string& text, std::int64_t& out) {
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 15) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = text[0] == '-' ? -v : v;
    return true;
}

double ReadNumber(const std::string& text) {
    try {
        const double v = StrToFloatAnySep(text);
        if (std::isfinite(v)) return v;
    } catch (const Exception&) {
    }
    // Reached when the conversion threw and also when it gave an infinity or a NaN, so both cases
    // carry the same message.
    throw Exception("'" + Utf8(text) + "' is not a valid floating point value");
}

std::int64_t ReadInteger(const std::string& text) {
    std::int64_t v = 0;
    if (!ReadWhole(text, v)) throw Exception("'" + Utf8(text) + "' is not a valid integer value");
    return v;
}

std::int32_t ReadDealNumber(const std::string& text) {
    // A whole decimal number: the integer conversion's hexadecimal forms
    // ("$7", "0x7", "x7") are no deal number.
    const std::string utf8 = Utf8(text);
    // The view is cut down only for the prefix test; StrToInt still receives the whole text. For "
    // -$7" the blank and the sign are skipped, and the "$" then refuses it.
    std::string_view s = utf8;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (!s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X' ||
                       (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))))
        throw EConvertError("'" + utf8 + "' is not a valid integer value");
    return StrToInt(utf8);
}

[[noreturn]] static void LineMissing(std::int64_t index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

// The result refers into the caller's vector and is good only while that vector is unchanged.
const std::string& LineAt(const std::vector<std::string>& lines, std::size_t index) {
    if (index >= lines.size()) LineMissing(static_cast<std::int64_t>(index));
    return lines[index];
}

void CheckCount(std::int32_t count) {
    // No deal row at all: the confirmer's test reads past the first row's
    // empty participant.
    if (count < 0) throw Exception(kRangeError);
    // 200 deals pass and 201 are refused. A count of 0 passes too, and the reading then ends in
    // TakeConfirmer.
    if (count > kMaxDeals)
        Damaged(Lang("число сделок ", "deal count ") + std::to_string(count) + Lang(" вне 0..200", " outside 0..200"));
}

std::vector<std::string> SignatureLines(const std::vector<std::string>& lines) {
    // The exchange's signature is the document's last ten lines, whatever
    // they hold.
    if (lines.size() < kSignatureLines) LineMissing(static_cast<std::int64_t>(lines.size()) - kSignatureLines);
    std::vector<std::string> out;
    // At least ten lines are certain by now, so the subtraction cannot wrap. Of 40 lines, those at
    // 30 to 39 are copied.
    for (std::size_t i = lines.size() - kSignatureLines; i < lines.size(); ++i) out.push_back(Utf8(lines[i]));
    return out;
}

void TakeConfirmer(Report& report, const std::vector<std::string*>& participants) {
    // The first row's participant is read a character at a time while it
    // shows "+"; one that ends first (the empty row of a document of no
    // deals too) is read past.
    static const std::string none;
    // With no rows an empty text stands in, and the loop raises the range error at its first step.
    const std::string& first = participants.empty() ? none : *participants[0];
    for (std::size_t i = 0; i < 3; ++i) {
        if (i >= first.size()) throw Exception(kRangeError);
        // The first character other than "+" ends the test and leaves report and fields untouched:
        // "++A" returns here, while "++" runs out and throws.
        if (first[i] != '+') return;
    }
    report.confirmerMode = true;
    // This must come before the loop below, which overwrites the first field and with it the
    // confirmer's name.
    report.confirmer = Utf8(ConfirmerOfField(*participants[0]));
    // Every row is cut, with the prefix or without: the document names its
    // participants so once the first row does.
    for (std::string* p : participants) *p = ParticipantOfField(*p);
}

// The market is tested first, so a document of the automatic repo market stays AutoRepo even when
// its name ends in "_repo".
Kind KindOf(std::int32_t market, const std::string& fileName) {
    if (market == kAutoRepoMarket) return Kind::AutoRepo;
    const std::string tail = "_repo";
    if (fileName.size() >= tail.size() && fileName.compare(fileName.size() - tail.size(), tail.size(), tail) == 0)
        return Kind::Repo;
    return Kind::Online;
}

std::string SignatureStatusText(SignatureStatus status) {
    switch (status) {
    case SignatureStatus::Valid: return "Верна";
    case SignatureStatus::Invalid: return "Не верна";
    case SignatureStatus::NotChecked: break;
    }
    return "Непроверяема";
}

// "+++AB+++CD" loses three characters, whatever they are, and gives "AB". Without a second "+++"
// the result is empty.
std::string ConfirmerOfField(const std::string& field) {
    if (field.size() <= 3) return {};
    const std::string t = field.substr(3);
    const std::size_t p = t.find("+++");
    return p == std::string::npos ? std::string() : t.substr(0, p);
}

// "+++AB+++CD" gives "CD". "ABCDEFG" has no second marker and gives "FG"; a field of five
// characters or fewer without one gives an empty text.
std::string ParticipantOfField(const std::string& field) {
    if (field.size() <= 3) return {};
    const std::string t = field.substr(3);
    const std::size_t p = t.find("+++");
    if (p != std::string::npos) return t.substr(p + 3);
    // Without a second "+++" the participant is the field from its sixth
    // character on.
    return t.size() > 2 ? t.substr(2) : std::string();
}

std::string RemoveChar(const std::string& text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (ch != c) out += ch;
    return out;
}

std::string Int64ToSpacedText(std::int64_t n) {
    const bool negative = n < 0;
    // Negating as unsigned also gives the right magnitude for the smallest 64-bit number, whose
    // signed negation would overflow.
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string digits = std::to_string(v);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A blank goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 at positions 1 and 4, giving "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// The eleven titles must keep the order of the cells that PrintOnlineReport puts into a Deal band.
const std::vector<std::array<const char*, 2>>& DealColumns() {
    static const std::vector<std::array<const char*, 2>> columns = {
        {"Nn", ""},         {"Финансовый", "инструмент"}, {"Счет", ""},        {"Операция", ""},
        {"Контрагент", ""}, {"Статус (*)", ""},           {"Цена сделки", ""}, {"Количество", ""},
        {"Объем", ""},      {"По", "свопу"},              {"Время", "сделки"}};
    return columns;
}

OnlineReport ReadOnlineReport(const std::vector<std::string>& lines, std::int32_t market, std::int32_t count) {
    CheckCount(count);
    OnlineReport r;
    r.kind = Kind::Online;
    r.market = market;
    r.count = count;
    for (int i = 0; i < count; ++i) r.rows.push_back(ParseRow(lines, i));
    // These pointers lead into r.rows, so no row may be added while they are in use. TakeConfirmer
    // runs before the sort because it needs the document's own first deal, and because the sort
    // should see the cut names.
    std::vector<std::string*> participants;
    for (DealInfo& row : r.rows) participants.push_back(&row.text[lParticipant]);
    TakeConfirmer(r, participants);
    r.subtitle = count == 1 ? "Он-лайн отчет по отдельной сделке" : "Он-лайн отчет по сделкам";
    if (market == kConcludedMarket) {
        r.legend1 = "Статус сделки: СЗ - сделка заключена";
    } else {
        r.legend1 =
            "Статус сделки: ОК - расчеты завершены; ОТКЛОНЕНА: ОжРастор - ожидает расторжения, Растор - "
            "расторгнута, ОтИнв - инвестором, ОтКон - контрагентом, ОтСис - системой; ОТСУТСТВИЕ:  ОтДен - денег, "
            "ОтБум - бумаг;";
        r.legend2 =
            "ОЖИДАНИЕ: ОжКлир - Ожидает клиринга, ОжРас - расчетов,  ОжПод - подтверждения, ОжКон - подтверждения "
            "контрагента; ОжИнв - инвестора";
    }
    r.warning = OnlineWarning;
    r.notes = {r.legend1};
    if (!r.legend2.empty()) r.notes.push_back(r.legend2);

    // Ascending by participant, instrument, deal number and operation, each
    // compared as Windows-1251 bytes (deal numbers too, as texts).
    ExchangeSort(r.rows, {lParticipant, lInstrument, lSerial, lOperation},
                 [](const DealInfo& row, int k) -> const std::string& { return row.text[static_cast<std::size_t>(k)]; });
    r.sortFileName = "_sort";
    // The file holds the sorted and reformatted texts, fifteen per deal, so two deals make 30
    // lines.
    for (const DealInfo& row : r.rows)
        for (const std::string& text : row.text) r.sortFile += text + "\r\n";
    return r;
}

void PrintOnlineReport(OnlineReport& report, const std::vector<std::string>& lines,
                       const std::map<std::uint32_t, std::string>& partners) {
    OnlineReport& r = report;
    const std::int32_t market = r.market;
    // Starting from empty bands lets the pass run again without doubling them.
    r.bands.clear();
    const std::string ok = Cp1251("ОК");
    std::int64_t quantitySum = 0;
    double volumeSum = 0;
    // Writes the total of the group just ended and zeroes both sums, so the next group starts from
    // nothing.
    auto total = [&](const std::string& instrument) {
        r.bands.push_back({Band::InstrumentTotal,
                           {Utf8(instrument), Int64ToSpacedText(quantitySum), FloatToSpacedText(volumeSum, 2)}});
        quantitySum = 0;
        volumeSum = 0;
    };
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const DealInfo& row = r.rows[i];
        const bool newParticipant = i == 0 || row.text[lParticipant] != r.rows[i - 1].text[lParticipant];
        // A change of participant also ends the instrument group, even when the next participant's
        // first deal is in the same instrument.
        const bool newInstrument = newParticipant || row.text[lInstrument] != r.rows[i - 1].text[lInstrument];
        // The previous group's total must be added before the new participant's band, or it would
        // appear under the wrong name.
        if (i > 0 && newInstrument) total(r.rows[i - 1].text[lInstrument]);
        if (newParticipant) r.bands.push_back({Band::Participant, {Utf8(row.text[lParticipant])}});
        std::string partner = "-";
        // The deal number is read only while a requested direct deal may
        // match it.
        if (!partners.empty())
            if (const auto it = partners.find(static_cast<std::uint32_t>(ReadDealNumber(row.text[lSerial])));
                it != partners.end())
                partner = it->second;
        std::string status = Utf8(row.text[lStatus]);
        // Only deals whose status is exactly this text enter the totals; the others are listed
        // without being summed.
        if (row.text[lStatus] == ok) {
            if (market == kConcludedMarket) status = "СЗ";
            // A quantity that is no whole number is shown as written and
            // cannot be added; the deal's volume counts all the same.
            if (row.wholeQuantity) quantitySum += SummedQuantity(row);
            // The volume is summed from its printed text, already written with two decimals, so
            // the total matches the rows shown.
            volumeSum += StrToFloatAnySep(RemoveChar(row.text[lVolume], ' '));
        }
        r.bands.push_back({Band::Deal,
                           {Utf8(row.text[lSerial]), Utf8(row.text[lInstrument]), Utf8(row.text[lAccount]),
                            Utf8(row.text[lOperation]), partner, status, Utf8(row.text[lPrice]),
                            Utf8(row.text[lQuantity]), Utf8(row.text[lVolume]), Utf8(row.text[lSwap]),
                            Utf8(row.text[lTime])}});
    }
    // The last group has no following row to close it. Without rows there is no total at all.
    if (!r.rows.empty()) total(r.rows.back().text[lInstrument]);
    r.signatureLines = SignatureLines(lines);
}

}  // namespace dealreport
