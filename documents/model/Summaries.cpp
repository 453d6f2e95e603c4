/*
 * Builds four printed reports as lists of bands made of positioned labels. Init keeps the ids of
 * what the report covers and switches the language. Build looks those ids up again, sets the page
 * header and footer, names the band that restores the language, and then walks instruments, firms,
 * deals or accounts, adding a header, rows and a totals footer as it goes. The two certificates
 * share FirmDealGroups for their deal lists, while the summaries have loops of their own. Init has
 * to run before Build, since without it the ids are zero and the language is not held.
 */
#include "documents/model/Summaries.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "documents/model/DealReport.h"
#include "market/Accounts.h"
#include "market/Deals.h"
#include "market/Firms.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/Organs.h"
#include "market/TradingSupport.h"
#include "platform/CodePage.h"

using printed::Align;
using printed::TBand;
using printed::TCell;
using printed::TLabel;
using printed::TPrintedReport;

namespace summaries {

namespace {

// Where each character of a UTF-8 text begins, and the text's end.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
    // Gives one entry more than there are characters, so callers take size() - 1 as the count, and
    // character i runs from starts[i] to starts[i + 1]. An empty text gives the single entry 0, a
    // count of none.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        NextCodePoint(text, at);
    }
    starts.push_back(text.size());
    return starts;
}

// Characters 5 to 7 (counting from 1), fewer when the text ends earlier.
std::string FifthToSeventh(const std::string& text, const std::vector<std::size_t>& starts) {
    const std::size_t count = starts.size() - 1;
    if (count <= 4) return {};
    // With 13 one-byte characters this cuts bytes 4 to 6; with two-byte Cyrillic letters
    // throughout, bytes 8 to 13. A text of 6 characters takes starts[6], its end, and so gives
    // characters 5 and 6.
    const std::size_t end = starts[std::min<std::size_t>(7, count)];
    return text.substr(starts[4], end - starts[4]);
}

}  // namespace

std::string RegNumber(const std::string& longCode) {
    const std::vector<std::size_t> starts = CharacterStarts(longCode);
    return starts.size() - 1 == 13 ? FifthToSeventh(longCode, starts) : std::string();
}

std::string CertificateNumber(const std::string& longCode) {
    const std::vector<std::size_t> starts = CharacterStarts(longCode);
    return starts.size() - 1 <= 4 ? longCode : FifthToSeventh(longCode, starts);
}

namespace {

constexpr double kRowH = 13;
// Width of each signature column in a certificate's footer. The right column starts this far from
// the right edge of the body.
constexpr double kSignatureRule = 220;

TLabel Text(std::string name, std::string text, double x, double y, double width, double height, double size,
            bool bold, Align align = Align::Left) {
    TLabel label;
    label.name = std::move(name);
    label.text = std::move(text);
    label.x = x;
    label.y = y;
    label.width = width;
    label.height = height;
    label.size = size;
    label.bold = bold;
    label.align = align;
    return label;
}

std::string Spaced(std::int64_t n) { return dealreport::Int64ToSpacedText(n); }
std::string Money(double x) { return FloatToSpacedText(x, 2); }

// Build's lookup of the id that Init kept. A sector that is no longer in the list, or an item of
// another type, raises the same text as Init does for a null sector.
const TSector* SectorOrRaise(std::uint32_t id, const char* form) {
    const auto* sector = dynamic_cast<const TSector*>(FindItem(wtSectors, id));
    if (!sector) throw Exception(std::string("NULL ASector in ") + form + "::Init()");
    return sector;
}

TItem* FirmOrRaise(std::uint32_t id, const char* form) {
    // A zero id counts as no firm and is not looked up. The firm stays a TItem here; callers that
    // need its long code cast it to TFirm themselves.
    TItem* firm = id ? FindItem(wtFirms, id) : nullptr;
    if (!firm) throw Exception(std::string("NULL AFirm in ") + form + "::Init()");
    return firm;
}

// The title of every page: the exchange, a line, the subtitle, the date and
// the city; a certificate adds its firm's organisation and code.
TBand Title(const std::string& name, bool landscape, const std::string& subtitle, const TItem* firm = nullptr) {
    const double w = printed::BodyWidth(landscape);
    TBand band;
    band.name = name;
    band.labels.push_back(
        Text("QRLTitle", dealreport::ExchangeFullName, 0, 0, w, 20, 16, true, Align::Centre));
    band.ruleAt = 22;
    band.labels.push_back(Text("QRLSubTitle", subtitle, 0, 25, w, 16, 12, false, Align::Centre));
    band.labels.push_back(Text("QRLDate", TodayText(), 0, 43, w / 2, 14, 10, true));
    band.labels.push_back(Text("", dealreport::ExchangeCity, w / 2, 43, w / 2, 14, 10, true, Align::Right));
    // Room for the lines so far, the last of which ends at 43 + 14 = 57. TSvodDForm reads this
    // height to place its column headings below the title, so a new line here must be matched by
    // it.
    band.height = 62;
    if (firm) {
        const auto* organ = dynamic_cast<const TOrgan*>(firm->Organ());
        const auto* f = dynamic_cast<const TFirm*>(firm);
        band.labels.push_back(Text("QRLFirmName", organ ? organ->OrganName : "???", 0, 59, w, 14, 10, true));
        band.labels.push_back(Text("QRLFirmCode", f ? f->LongCode : std::string(), 0, 73, w, 14, 10, true));
        band.height = 92;
    }
    return band;
}

TBand SummaryFooter(const std::string& name) {
    TBand band;
    band.name = name;
    band.labels.push_back(Text("", "Подпись............................................", 0, 8, 300, 14, 10, false));
    band.labels.push_back(Text("", "М.П.", 0, 24, 100, 14, 10, true));
    band.height = 42;
    return band;
}

TBand CertificateFooter(const std::string& name, bool landscape) {
    const double w = printed::BodyWidth(landscape);
    const std::string dots = "............................................";
    TBand band;
    band.name = name;
    band.labels.push_back(Text("", dots, 0, 8, kSignatureRule, 14, 10, true));
    band.labels.push_back(Text("", "маклер биржи", 0, 20, kSignatureRule, 14, 10, true, Align::Centre));
    band.labels.push_back(Text("", dots, w - kSignatureRule, 8, kSignatureRule, 14, 10, true));
    band.labels.push_back(
        Text("", "трейдер участника торгов", w - kSignatureRule, 20, kSignatureRule, 14, 10, true, Align::Centre));
    band.labels.push_back(Text("", "М.П.", 0, 36, 100, 14, 10, true));
    band.height = 54;
    return band;
}

// A band of one row of framed cells.
TBand Row(const std::string& name, const std::vector<TCell>& cells, bool bold, double size = 8) {
    TBand band;
    band.name = name;
    band.height = kRowH;
    band.labels = printed::CellRow(cells, 0, kRowH, size, bold);
    return band;
}

// A group header: its caption lines, then the column headings.
TBand GroupHeader(const std::string& name, std::vector<TLabel> captions, double captionsHeight,
                  const std::vector<TCell>& headings) {
    // The captions bring their own positions, and the headings start at captionsHeight, so the
    // caller must pass a height that clears its captions. One caption at 4 with height 14 ends at
    // 18 and takes 20; a second at 18 with height 12 ends at 30 and takes 32. With 20 the band is
    // 20 + 13 + 2 = 35 high.
    TBand band;
    band.name = name;
    band.labels = std::move(captions);
    auto cells = printed::CellRow(headings, captionsHeight, kRowH + 2, 8, true);
    for (TLabel& cell : cells) cell.align = Align::Centre;
    band.labels.insert(band.labels.end(), cells.begin(), cells.end());
    band.height = captionsHeight + kRowH + 2;
    return band;
}

// What a group adds up: rows, quantities and money on each side.
struct Totals {
    std::int64_t rows = 0, sold = 0, bought = 0;
    double soldMoney = 0, boughtMoney = 0;
    // Direction 0 is a purchase and any other value a sale, the same reading as in FirmDealGroup.
    // Quantities of 32 bits are summed in 64 bits, so that long lists do not overflow the total.
    // Each call counts one row.
    void Add(int direction, std::uint32_t quantity, double money) {
        ++rows;
        if (direction == 0) {
            bought += quantity;
            boughtMoney += money;
        } else {
            sold += quantity;
            soldMoney += money;
        }
    }
};

// The sell and buy cells of one side: filled on its side, empty on the other.
std::string Side(bool filled, const std::string& text) { return filled ? text : std::string(); }

}  // namespace

void TRussianReport::AfterPrint() const { LangRus = savedLang_; }

void TRussianReport::HoldRussian() {
    // The old setting has to be read before it is overwritten, or there would be nothing to put
    // back.
    savedLang_ = LangRus;
    LangRus = 1;
}

void TRussianReport::RestoreAfter(TPrintedReport& report, const char* band) const {
    report.afterPrintBand = band;
    // The event captures a copy of the saved setting and not the form, so the report can be
    // printed after the form is gone. A later Init of the same form does not change what a report
    // already built will restore.
    report.afterPrint = [saved = savedLang_] { LangRus = saved; };
}

void TSectorReport::Init(const TSector* sector, int kind) {
    if (!sector) throw Exception(std::string("NULL ASector in ") + form_ + "::Init()");
    // Only the id is kept, not the pointer, so nothing dangles if the sector goes away before
    // Build; the lookup there notices it.
    sector_ = sector->ObjID;
    kind_ = kind;
    HoldRussian();
}

void TFirmReport::Init(const TItem* firm, const TSector* sector) {
    if (!firm) throw Exception(std::string("NULL AFirm in ") + form_ + "::Init()");
    if (!sector) throw Exception(std::string("NULL ASector in ") + form_ + "::Init()");
    // Both checks are done before the first assignment, so an Init that raises leaves the earlier
    // ids and the language as they were.
    firm_ = firm->ObjID;
    sector_ = sector->ObjID;
    HoldRussian();
}

// ---------------------------------------------------------------- money summary


TPrintedReport TSvodMForm::Build() const {
    // Goes through the sector's instruments and, within each, through the firms with deals, giving
    // one row for each firm. The lookup comes first, so a missing sector raises before anything is
    // built.
    const TSector* sector = SectorOrRaise(sector_, form_);
    TPrintedReport r;
    r.pageHeader = Title("QRBandHeader1", false,
                         std::string("Сводная ведомость по денежным средствам (по ") +
                             (kind_ != 0 ? "прямым" : "торговым") + " сделкам)");
    r.pageFooter = SummaryFooter("QRBandFooter1");
    RestoreAfter(r, "QRBandFooter1");
    // The columns add up to 539, as do those of the other portrait tables here; the landscape
    // tables add up to 786. A change to one width should be taken from another. Headings, rows and
    // footer share the array, which keeps them aligned.
    const double widths[] = {50, 159, 70, 70, 95, 95};
    const char* const headings[] = {"Рег. №", "Участник торгов", "Продажа", "Покупка", "Продажа, тг", "Покупка, тг"};
    std::vector<TCell> headingCells;
    for (int i = 0; i < 6; ++i) headingCells.push_back({"", headings[i], widths[i]});

    TSectorInstrCursor instruments;
    instruments.sector = sector;
    while (NextInstrOfSector(instruments)) {
        const TInstrument* instrument = instruments.instrument;
        // Tested before the header is added, so an instrument without deals of this kind leaves
        // neither header nor footer.
        if (!instrument->HasDeal(nullptr, kind_)) continue;
        r.bands.push_back(GroupHeader(
            "QRBandHeader2",
            {Text("QRLInstr", "Операции по (" + ColText(instrument, 4) + ") " + instrument->FullName(), 0, 4,
                  printed::BodyWidth(false), 14, 9, true)},
            20, headingCells));
        Totals totals;
        // Declared inside the loop so that the walk over firms starts afresh for each instrument.
        // The kind has to be set before the first call, and the same object must then go into each
        // following call, as it carries the walk.
        TFirmDealTotals firm;
        firm.kind = kind_;
        while (instrument->NextFirmWithDeals(firm)) {
            // Summed by hand and not with Totals::Add, because one row holds both sides of a firm.
            // Calling Add once for each side would count the firm twice.
            ++totals.rows;
            totals.sold += firm.sellQuantity;
            totals.bought += firm.buyQuantity;
            totals.soldMoney += firm.sellAmount;
            totals.boughtMoney += firm.buyAmount;
            const auto* f = dynamic_cast<const TFirm*>(firm.firm);
            // The quantity decides for both cells of a side: a firm that only bought 500 has empty
            // sale quantity and sale money, not zeros. The footer prints its totals even when they
            // are zero.
            const bool sold = firm.sellQuantity != 0, bought = firm.buyQuantity != 0;
            r.bands.push_back(Row("QRBandDetail2",
                                  {{"QRLRegNumber", RegNumber(f ? f->LongCode : std::string()), widths[0], Align::Right},
                                   {"QRLName", firm.firm->Name(), widths[1]},
                                   {"QRLSell", Side(sold, Spaced(firm.sellQuantity)), widths[2], Align::Right},
                                   {"QRLBuy", Side(bought, Spaced(firm.buyQuantity)), widths[3], Align::Right},
                                   {"QRLSellT", Side(sold, Money(firm.sellAmount)), widths[4], Align::Right},
                                   {"QRLBuyT", Side(bought, Money(firm.buyAmount)), widths[5], Align::Right}},
                                  false));
        }
        TBand footer = Row("QRBandFooter2",
                           {{"QRLNumber", std::to_string(totals.rows), widths[0], Align::Right},
                            {"", "Итого:", widths[1]},
                            {"QRLTotalSell", Spaced(totals.sold), widths[2], Align::Right},
                            {"QRLTotalBuy", Spaced(totals.bought), widths[3], Align::Right},
                            {"QRLTotalSellT", Money(totals.soldMoney), widths[4], Align::Right},
                            {"QRLTotalBuyT", Money(totals.boughtMoney), widths[5], Align::Right}},
                           true);
        // Leaves 8 units of space below the totals before the next instrument's header.
        footer.height += 8;
        r.bands.push_back(std::move(footer));
    }
    return r;
}

// ---------------------------------------------------------------- deal summary


TPrintedReport TSvodDForm::Build() const {
    const TSector* sector = SectorOrRaise(sector_, form_);
    TPrintedReport r;
    r.landscape = true;
    // The column headings go into the page header here, not into a group header, because the deals
    // form one list that can run over several pages.
    r.pageHeader = Title("QRBandHeader1", true,
                         std::string("Сводная ведомость по заключенным ") + (kind_ != 0 ? "прямым" : "торговым") +
                             " сделкам");
    const double widths[] = {50, 84, 116, 70, 90, 70, 90, 70, 66, 80};
    // Two rows of headings: the groups over their columns.
    const std::vector<TCell> top = {{"", "№", widths[0]},
                                    {"", "Финансовый инструмент", widths[1] + widths[2]},
                                    {"", "Продавец", widths[3] + widths[4]},
                                    {"", "Покупатель", widths[5] + widths[6]},
                                    {"", "Цена", widths[7]},
                                    {"", "Количество", widths[8]},
                                    {"", "Объем", widths[9]}};
    const char* const bottom[] = {"сделки", "НИН",  "Наименование", "Счет депо", "Фирма",
                                  "Счет депо", "Фирма", "сделки", "", ""};
    std::vector<TCell> bottomCells;
    for (int i = 0; i < 10; ++i) bottomCells.push_back({"", bottom[i], widths[i]});
    // Taken before the height grows. With a title of 62 the heading rows stand at 62 and 75, and
    // the header ends at 62 + 26 + 2 = 90.
    const double top0 = r.pageHeader.height;
    // The rows are copied by value because the elements of an initializer list are const. The
    // labels moved out below belong to that copy.
    for (auto cells : {printed::CellRow(top, top0, kRowH, 8, true), printed::CellRow(bottomCells, top0 + kRowH, kRowH, 8, true)})
        for (TLabel& cell : cells) {
            cell.align = Align::Centre;
            r.pageHeader.labels.push_back(std::move(cell));
        }
    r.pageHeader.height += 2 * kRowH + 2;
    r.pageFooter = SummaryFooter("QRBand1");
    // Here the group footer of the totals restores the language.
    RestoreAfter(r, "QRBandFooter1");

    TDealInfo deal;
    // The sector and kind must be set before the first NextDealPair. The same object is passed on
    // each time, as it holds both the place in the walk and the deal found.
    deal.sector = sector;
    deal.kind = kind_;
    Totals totals;
    while (NextDealPair(deal)) {
        // A row shows both sides of one deal, so its quantity and money are counted once.
        // Direction 1 puts them into the sold fields, which are the ones the footer reads.
        totals.Add(1, deal.quantity, deal.amount);
        // Without an instrument the price falls back to Fix4Text; otherwise the instrument decides
        // its format.
        const TInstrument* instrument = deal.deal->Instrument();
        r.bands.push_back(Row("QRBandDetail1",
                              {{"QRLSerial", std::to_string(deal.serial), widths[0], Align::Right},
                               {"QRLInstrNIN", deal.instrumentCode, widths[1]},
                               {"QRLInstrName", deal.instrumentName, widths[2]},
                               {"QRLSellerDepo", deal.sellAccount, widths[3]},
                               {"QRLSellerName", deal.sellFirm, widths[4]},
                               {"QRLBuyerDepo", deal.buyAccount, widths[5]},
                               {"QRLBuyerName", deal.buyFirm, widths[6]},
                               {"QRLPrice", instrument ? instrument->FormatPrice(deal.price) : Fix4Text(deal.price),
                                widths[7], Align::Right},
                               {"QRLQty", Spaced(deal.quantity), widths[8], Align::Right},
                               {"QRLVol", Money(deal.amount), widths[9], Align::Right}},
                              true));
    }
    // The first seven columns come to 570. Less the 50 of the row count, the blank cell is 520
    // wide, which puts the total's caption under the price and the sums under their own columns.
    double before = 0;
    for (int i = 0; i < 7; ++i) before += widths[i];
    TBand footer = Row("QRBandFooter1",
                       {{"QRLNumber", std::to_string(totals.rows), widths[0], Align::Right},
                        {"", "", before - widths[0]},
                        {"", "Итого:", widths[7], Align::Right},
                        {"QRLTotalQty", Spaced(totals.sold), widths[8], Align::Right},
                        {"QRLTotalVol", Money(totals.soldMoney), widths[9], Align::Right}},
                       true);
    // Indexes 1 and 2 are the blank cell and the caption, in the order of the cells above.
    // Inserting a cell before them means changing these numbers.
    footer.labels[1].framed = false;
    footer.labels[2].framed = false;
    // Added even when there was no deal, and it has to be: this is the band whose after-print
    // event restores the language.
    r.bands.push_back(std::move(footer));
    return r;
}

// ---------------------------------------------------------------- certificates

namespace {

// One instrument's group of a firm's deals of a kind; direct deals carry
// their partner and settlement. Adds the group's money to the report's.
void FirmDealGroup(TPrintedReport& r, const TInstrument& instrument, TItem* firm, int kind, Totals& all) {
    // Chooses the columns, headings and band names together. The first seven columns mean the same
    // in both layouts; indexes 7 to 9 exist only for direct deals, so they may be used only under
    // this flag.
    const bool direct = kind != 0;
    const double w = printed::BodyWidth(r.landscape);
    const std::vector<double> widths =
        direct ? std::vector<double>{45, 85, 65, 65, 65, 85, 85, 110, 66, 115}
               : std::vector<double>{45, 110, 70, 70, 70, 87, 87};
    const std::vector<const char*> headings =
        direct ? std::vector<const char*>{"№ сд.", "Счет депо", "Цена", "Продажа, шт", "Покупка, шт", "Продажа, тг",
                                          "Покупка, тг", "Контрагент", "Дата расч.", "Расчеты"}
               : std::vector<const char*>{"№ сд.", "Счет депо", "Цена", "Продажа", "Покупка", "Продажа, тг",
                                          "Покупка, тг"};
    std::vector<TCell> headingCells;
    for (std::size_t i = 0; i < widths.size(); ++i) headingCells.push_back({"", headings[i], widths[i]});
    r.bands.push_back(GroupHeader(direct ? "QRBandHeader2" : "QRBandHeader1",
                                  {Text("QRLInstr", "Операции по " + ColText(&instrument, 4), 0, 4, w, 14, 9, true),
                                   Text("QRLFullName", instrument.FullName(), 0, 18, w, 12, 8, false)},
                                  32, headingCells));
    Totals totals;
    // Serves both as the row just read and as the place in the walk, so it is created once for the
    // instrument. Only the partner and settlement texts are cleared between calls; clearing the
    // whole object would lose the firm and the kind.
    TFirmDealRow deal;
    deal.firm = firm;
    deal.kind = kind;
    for (;;) {
        // A deal that is not a direct one leaves no partner of the one before.
        deal.partnerFirm.clear();
        deal.settleDate.clear();
        deal.settlements.clear();
        if (!instrument.NextFirmDeal(deal)) break;
        totals.Add(deal.direction, deal.quantity, deal.amount);
        // Each row is one deal seen from this firm's side, so exactly one of the two sides is
        // filled. A sale of 100 fills the sale quantity and money and leaves both purchase cells
        // empty.
        const bool sell = deal.direction != 0;
        std::vector<TCell> cells = {
            {"QRLSerial", std::to_string(deal.serial), widths[0], Align::Right},
            {direct ? "QRLDepo" : "QRLName", deal.accountName, widths[1]},
            {"QRLPrice", instrument.FormatPrice(deal.price), widths[2], Align::Right},
            {"QRLSell", Side(sell, Spaced(deal.quantity)), widths[3], Align::Right},
            {"QRLBuy", Side(!sell, Spaced(deal.quantity)), widths[4], Align::Right},
            {"QRLSellT", Side(sell, Money(deal.amount)), widths[5], Align::Right},
            {"QRLBuyT", Side(!sell, Money(deal.amount)), widths[6], Align::Right}};
        if (direct) {
            cells.push_back({"QRLContragent", deal.partnerFirm, widths[7]});
            cells.push_back({"QRLPayDate", deal.settleDate, widths[8], Align::Centre});
            cells.push_back({"QRLNote", deal.settlements, widths[9]});
        }
        r.bands.push_back(Row(direct ? "QRBandDetail2" : "QRBandDetail1", cells, false));
    }
    // The caption spans the account and price columns, 110 + 70 = 180 for trade deals and 85 + 65
    // = 150 for direct ones, so that the sums fall under their columns. With direct deals the
    // footer ends before the partner column.
    std::vector<TCell> cells = {{"QRLNumber", std::to_string(totals.rows), widths[0], Align::Right},
                                {"", "Итого:", widths[1] + widths[2]},
                                {"QRLTotalSell", Spaced(totals.sold), widths[3], Align::Right},
                                {"QRLTotalBuy", Spaced(totals.bought), widths[4], Align::Right},
                                {"QRLTotalSellT", Money(totals.soldMoney), widths[5], Align::Right},
                                {"QRLTotalBuyT", Money(totals.boughtMoney), widths[6], Align::Right}};
    TBand footer = Row(direct ? "QRBandFooter2" : "QRBandFooter1", cells, true);
    footer.height += 8;
    r.bands.push_back(std::move(footer));
    // Only money is carried over to the report's totals. The rows and quantities in `all` stay
    // zero, so a caller must not print them.
    all.soldMoney += totals.soldMoney;
    all.boughtMoney += totals.boughtMoney;
}

void FirmDealGroups(TPrintedReport& r, const TSector* sector, TItem* firm, int kind, Totals& all) {
    TSectorInstrCursor instruments;
    instruments.sector = sector;
    // Checking for a deal first keeps instruments the firm did not trade from getting a header and
    // a footer of zeros. Groups follow the order in which the cursor gives the instruments.
    while (NextInstrOfSector(instruments))
        if (instruments.instrument->HasDeal(firm, kind)) FirmDealGroup(r, *instruments.instrument, firm, kind, all);
}

}  // namespace


TPrintedReport TSvidTForm::Build() const {
    // Builds three parts in print order: the firm's deals by instrument, the money over all of
    // them, and the quantities by trade account. The first part has to come before the second,
    // because it fills the totals that the second prints.
    TItem* firm = FirmOrRaise(firm_, form_);
    const TSector* sector = SectorOrRaise(sector_, form_);
    const auto* f = dynamic_cast<const TFirm*>(firm);
    TPrintedReport r;
    r.pageHeader = Title("QRBandTitle", false,
                         "Биржевое свидетельство № " + CertificateNumber(f ? f->LongCode : std::string()), firm);
    r.pageFooter = CertificateFooter("QRBandFooter2", false);
    RestoreAfter(r, "QRBandFooter2");
    Totals all;
    FirmDealGroups(r, sector, firm, 0, all);

    // The money over all instruments, then the accounts.
    const double w = printed::BodyWidth(false);
    TBand money;
    money.name = "QRBandHeader2";
    money.labels = {Text("", "Итого по денежным средствам", 0, 4, w, 14, 10, true),
                    Text("", "Сумма по сделкам", w - 160, 20, 160, 14, 8, true, Align::Centre),
                    Text("", "Итого по купленным инструментам", 0, 34, w - 160, 14, 9, false),
                    Text("QRLMoneyBought", Money(all.boughtMoney), w - 160, 34, 160, 14, 9, true, Align::Right),
                    Text("", "Итого по проданным инструментам", 0, 48, w - 160, 14, 9, false),
                    Text("QRLMoneySold", Money(all.soldMoney), w - 160, 48, 160, 14, 9, true, Align::Right),
                    Text("", "Итого по счетам депо", 0, 68, w, 14, 10, true)};
    // Frames the two sums, bought and sold, by their place in the list above. A label added before
    // them shifts these indexes.
    money.labels[3].framed = money.labels[5].framed = true;
    money.height = 86;
    r.bands.push_back(std::move(money));

    const double widths[] = {240, 100, 100, 99};
    const std::vector<TCell> headings = {{"", "Наименование инструмента", widths[0]},
                                         {"", "НИН", widths[1]},
                                         {"", "Куплено", widths[2]},
                                         {"", "Продано", widths[3]}};
    TFirmTrdAccIter accounts;
    accounts.firm = firm;
    while (sector->NextFirmTrdAcc(accounts)) {
        const auto* account = dynamic_cast<const TTrdAcc*>(accounts.current);
        // Accounts that are not a TTrdAcc or have no deals are passed over before any band is
        // added, so they leave no empty table.
        if (!account || !account->HasDeals()) continue;
        r.bands.push_back(GroupHeader(
            "QRBandHeader3", {Text("QRLDepo", "Операции по " + account->Name(), 0, 4, w, 14, 9, true)}, 20,
            headings));
        Totals totals;
        // New for each account, then reused for all its instruments. Each row prints the figures
        // found here after the call, so they have to be those of that one instrument.
        TFirmDealTotals sums;
        sums.firm = firm;
        sums.account = accounts.current;
        sums.ordinaryOnly = true;
        TSectorInstrCursor instruments;
        instruments.sector = sector;
        while (NextInstrOfSector(instruments)) {
            const TInstrument* instrument = instruments.instrument;
            // Kind 0 keeps this part to trade deals, the same kind that was passed to
            // FirmDealGroups above.
            if (!instrument->HasDeal(accounts.current, 0)) continue;
            // An instrument with a deal of the account but no sum of the
            // firm's ends the account's list.
            if (!instrument->SumFirmDeals(sums)) break;
            ++totals.rows;
            totals.bought += sums.buyQuantity;
            totals.sold += sums.sellQuantity;
            r.bands.push_back(Row("QRBandDetail3",
                                  {{"QRLInstrName", instrument->Name(), widths[0]},
                                   {"QRLNIN", ColText(instrument, 4), widths[1]},
                                   {"QRLInstrBought", Spaced(sums.buyQuantity), widths[2], Align::Right},
                                   {"QRLInstrSold", Spaced(sums.sellQuantity), widths[3], Align::Right}},
                                  false));
        }
        // Also printed when the list ended early, with the sums of the rows shown so far. Bought
        // stands before sold here, the reverse of the deal groups above.
        TBand footer = Row("QRBandFooter3",
                           {{"", "Итого:", widths[0] + widths[1]},
                            {"QRLTotalBuy2", Spaced(totals.bought), widths[2], Align::Right},
                            {"QRLTotalSell2", Spaced(totals.sold), widths[3], Align::Right}},
                           true);
        footer.height += 8;
        r.bands.push_back(std::move(footer));
    }
    return r;
}


TPrintedReport TSvidDForm::Build() const {
    TItem* firm = FirmOrRaise(firm_, form_);
    const TSector* sector = SectorOrRaise(sector_, form_);
    const auto* f = dynamic_cast<const TFirm*>(firm);
    TPrintedReport r;
    // Set before FirmDealGroups runs, because FirmDealGroup takes the width of its captions from
    // this flag. The title and footer are given the same orientation by their own arguments.
    r.landscape = true;
    r.pageHeader = Title("QRBandHeader1", true,
                         "Биржевое свидетельство прямым сделкам № " + CertificateNumber(f ? f->LongCode : std::string()),
                         firm);
    r.pageFooter = CertificateFooter("QRBandFooter1", true);
    RestoreAfter(r, "QRBandFooter1");
    Totals all;
    // Kind 1 selects the wider layout with partner, settlement date and settlement note. A firm
    // without direct deals gets a report with only the page header and footer, and the restoring
    // event still hangs on that footer.
    FirmDealGroups(r, sector, firm, 1, all);
    return r;
}

}  // namespace summaries
