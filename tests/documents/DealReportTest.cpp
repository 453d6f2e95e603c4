// The on-line deal report read from a signed document: which report a
// document is, the participant's confirmer prefix, the reformatted numbers
// and their signs, the order of the rows, the groups with their totals,
// the sort file, and the documents refused before anything is read; the
// report's pages read back from a PDF.
#include <gtest/gtest.h>

#include <QPdfWriter>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/Str.h"
#include "documents/DealReportForm.h"
#include "documents/model/DealReport.h"
#include "platform/CodePage.h"
#include "tests/documents/PdfTools.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace dealreport;

// The tests build a signed document as a list of lines, turn it into a report and check the
// resulting bands, totals and errors. Reading has two steps that must run in order on the same
// lines: ReadOnlineReport takes in the deals and makes the sort file, then PrintOnlineReport
// completes the report and looks up the counterparties. Document lines and the sort file are in
// Windows-1251 while the report's cells are UTF-8, so literals are converted on the way in and
// when searching the sort file. The last test paints the report to a PDF and reads it back with
// command-line tools.
std::string W(const std::string& utf8) { return FromUtf8(CodePage::Win1251, utf8); }

// The defaults describe one valid, settled purchase whose volume is its quantity times its price
// (1000 × 1234.5), so a test changes just the fields it is about.
struct Deal {
    std::string participant = "ТОО Ромашка", serial = "1", instrument = "KZTK", operation = "Покупка";
    std::string status = "ОК", quantity = "1000", price = "1234.5", volume = "1234500";
};

// The document's lines as the file layer gives them (Windows-1251), with
// the ten lines of the signature after the deals.
std::vector<std::string> Document(const std::vector<Deal>& deals) {
    std::vector<std::string> lines;
    for (const Deal& d : deals) {
        for (const std::string& l : {std::string("14.03.2025"), std::string("10:07:02"), d.participant, d.serial,
                                     d.instrument, std::string("ACC1"), d.price, std::string("0"), d.quantity, d.volume,
                                     d.status, std::string("-"), d.operation, std::string("-"), std::string("Нет")})
            lines.push_back(W(l));
    }
    for (int i = 1; i <= kSignatureLines; ++i) lines.push_back("sig " + std::to_string(i));
    return lines;
}

// Read as it arrives, then its print pass.
OnlineReport ReadLines(const std::vector<std::string>& lines, std::int32_t market, std::int32_t count,
                       const std::map<std::uint32_t, std::string>& partners = {}) {
    // The count of deals is passed in and not worked out from the lines, so a test can make the
    // two disagree.
    OnlineReport r = ReadOnlineReport(lines, market, count);
    PrintOnlineReport(r, lines, partners);
    return r;
}

// Market 5 stands for an ordinary market here: neither the concluded-deals market nor the
// auto-repo one, both of which change the result.
OnlineReport Read(const std::vector<Deal>& deals, std::int32_t market = 5,
                  const std::map<std::uint32_t, std::string>& partners = {}) {
    return ReadLines(Document(deals), market, static_cast<std::int32_t>(deals.size()), partners);
}

// Collects one column over the deal bands in printed order, skipping participant and total bands.
// Columns the tests use: 0 deal number, 1 instrument, 4 counterparty, 5 status, 6 price, 7
// quantity, 8 volume, 10 time.
std::vector<std::string> DealCells(const OnlineReport& r, std::size_t column) {
    std::vector<std::string> out;
    for (const Band& b : r.bands)
        if (b.type == Band::Deal) out.push_back(b.cells[column]);
    return out;
}

// The auto-repo market decides before the name is looked at. Elsewhere the name must end in
// exactly "_repo", in lower case: an extension after it or a bare "repo" of four characters leaves
// an ordinary on-line report.
TEST(DealReportKind, TheMarketAndTheNamesLastFiveCharactersDecide) {
    struct Case {
        std::int32_t market;
        const char* name;
        Kind kind;
    } cases[] = {{5, "R5_1_repo", Kind::Repo},         {5, "R5_1_REPO", Kind::Online},
                 {5, "R5_1_repo.txt", Kind::Online},   {kAutoRepoMarket, "R_1", Kind::AutoRepo},
                 {kAutoRepoMarket, "x_repo", Kind::AutoRepo}, {5, "Отчет_repo", Kind::Repo},
                 {5, "repo", Kind::Online}};
    for (const Case& c : cases) EXPECT_EQ(KindOf(c.market, c.name), c.kind) << c.name;
}

// With two "+++" marks the confirmer stands between them and the participant after the second.
// Without a second mark there is no confirmer and the participant starts at the sixth character:
// "+++ABCDEF" gives "CDEF" and "ABCDEFGH" gives "FGH". Fields shorter than that must give empty
// texts and not fail.
TEST(DealReportText, ConfirmerAndParticipantFieldsAndGroupedNumbers) {
    struct Case {
        const char *field, *confirmer, *participant;
    } cases[] = {{"+++CONF+++PART", "CONF", "PART"}, {"+++ABCDEF", "", "CDEF"}, {"++++++PART", "", "PART"},
                 {"ABCDEFGH", "", "FGH"},           {"+++AB", "", ""},          {"", "", ""},
                 {"+", "", ""},                     {"++", "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(ConfirmerOfField(c.field), c.confirmer) << c.field;
        EXPECT_EQ(ParticipantOfField(c.field), c.participant) << c.field;
    }
    EXPECT_EQ(RemoveChar("1 234 567", ' '), "1234567");
    EXPECT_EQ(RemoveChar("", ' '), "");
    EXPECT_EQ(Int64ToSpacedText(0), "0");
    EXPECT_EQ(Int64ToSpacedText(-1000), "-1 000");
    // Larger than a 32-bit integer can hold. The next value checks that a minus before three
    // digits gets no space after it.
    EXPECT_EQ(Int64ToSpacedText(3000000000), "3 000 000 000");
    EXPECT_EQ(Int64ToSpacedText(-123), "-123");
}

// The signs follow what the participant gains or gives: a purchase adds securities and costs
// money, a sale does the reverse. Prices are shown with four decimals and volumes with two. The
// subtitle depends on whether the report holds one deal or several.
TEST(OnlineDealReport, ASaleShowsANegativeQuantityAndAPurchaseANegativeVolume) {
    Deal sale, purchase;
    sale.operation = "Продажа";
    sale.serial = "2";
    const OnlineReport r = Read({purchase, sale});
    EXPECT_EQ(r.subtitle, "Он-лайн отчет по сделкам");
    EXPECT_EQ(DealCells(r, 7), (std::vector<std::string>{"1 000", "-1 000"}));
    EXPECT_EQ(DealCells(r, 8), (std::vector<std::string>{"-1 234 500.00", "1 234 500.00"}));
    EXPECT_EQ(DealCells(r, 6), (std::vector<std::string>{"1 234.5000", "1 234.5000"}));
    EXPECT_EQ(Read({purchase}).subtitle, "Он-лайн отчет по отдельной сделке");
}

// A volume of nought is turned for no side: "0.00", never "-0.00", in the
// deal and in its instrument's total.
TEST(OnlineDealReport, ANoughtVolumeHasNoSign) {
    Deal purchase, sale;
    // Negating a floating-point zero gives -0.0, which would print with a minus sign, so both
    // sides are tried with it.
    purchase.volume = sale.volume = "0";
    sale.operation = "Продажа";
    sale.serial = "2";
    const OnlineReport r = Read({purchase, sale});
    EXPECT_EQ(DealCells(r, 8), (std::vector<std::string>{"0.00", "0.00"}));
    ASSERT_EQ(r.bands.back().type, Band::InstrumentTotal);
    EXPECT_EQ(r.bands.back().cells[2], "0.00");
}

// The two settled quantities add up to 4 000 000 000, past the 32-bit limit of 2 147 483 647. The
// third deal waits with another status: it is listed, but its 1000 and its volume stay out of the
// total. Two purchases of volume 1 give -2.00.
TEST(OnlineDealReport, TotalsCountSettledDealsOnlyAndDoNotOverflow) {
    Deal a, b, c;
    a.quantity = b.quantity = "2000000000";
    a.volume = b.volume = "1";
    b.serial = "2";
    c.serial = "3";
    c.status = "ОжПод";
    const OnlineReport r = Read({a, b, c});
    ASSERT_EQ(r.bands.back().type, Band::InstrumentTotal);
    EXPECT_EQ(r.bands.back().cells, (std::vector<std::string>{"KZTK", "4 000 000 000", "-2.00"}));
    EXPECT_EQ(DealCells(r, 5), (std::vector<std::string>{"ОК", "ОК", "ОжПод"}));
}

// "12.5" adds nothing to the quantity total, which stays at the other deal's 1 000, while both
// volumes count: 2 × -1 234 500.00.
TEST(OnlineDealReport, AQuantityThatIsNoWholeNumberIsShownAsItIsAndOnlyItsVolumeIsSummed) {
    Deal odd, plain;
    odd.quantity = "12.5";
    plain.serial = "2";
    const OnlineReport r = Read({odd, plain});
    EXPECT_EQ(DealCells(r, 7), (std::vector<std::string>{"12.5", "1 000"}));
    EXPECT_EQ(r.bands.back().cells, (std::vector<std::string>{"KZTK", "1 000", "-2 469 000.00"}));
}

// The document says "ОК" for this deal; the market replaces that status in the cell and also
// leaves the second legend line empty.
TEST(OnlineDealReport, TheConcludedMarketShowsItsStatusAndItsShortLegend) {
    const OnlineReport r = Read({Deal{}}, kConcludedMarket);
    EXPECT_EQ(DealCells(r, 5), std::vector<std::string>{"СЗ"});
    EXPECT_EQ(r.legend1, "Статус сделки: СЗ - сделка заключена");
    EXPECT_TRUE(r.legend2.empty());
    EXPECT_NE(Read({Deal{}}).legend2, "");
}

// The sort keys are participant, instrument, then deal number. In Windows-1251 "ё" is byte B8 and
// "а" is E0, so "ёж" comes first; comparing the UTF-8 texts would reverse them.
TEST(OnlineDealReport, RowsGroupByParticipantAndInstrumentWithTotalsAfterEachInstrument) {
    // Deal numbers sort as texts ("10" before "9"); "ёж" before "ад" as
    // Windows-1251 bytes order them.
    std::vector<Deal> deals(5);
    deals[0].participant = "ад";
    deals[0].serial = "9";
    deals[1].participant = "ад";
    deals[1].serial = "10";
    deals[2].participant = "ад";
    deals[2].instrument = "AAA";
    deals[3].participant = "ёж";
    deals[4].participant = "ёж";
    deals[4].instrument = "BBB";
    const OnlineReport r = Read(deals);
    // Each band becomes one string, P for a participant, D for a deal and T for a total, so a
    // single comparison covers both the grouping and the order.
    std::vector<std::string> walk;
    for (const Band& b : r.bands)
        walk.push_back(b.type == Band::Participant ? "P " + b.cells[0]
                       : b.type == Band::Deal     ? "D " + b.cells[1] + " " + b.cells[0]
                                                  : "T " + b.cells[0]);
    EXPECT_EQ(walk, (std::vector<std::string>{"P ёж", "D BBB 1", "T BBB", "D KZTK 1", "T KZTK", "P ад", "D AAA 1",
                                              "T AAA", "D KZTK 10", "D KZTK 9", "T KZTK"}));
}

// The first deal of the document, before sorting, decides the mode for the whole report. Sorting
// then uses the shortened names: "FGH" and "Z" come before the Cyrillic name, although in the raw
// texts both "+++" fields would precede "ABCDEFGH".
TEST(OnlineDealReport, TheFirstDealsPrefixPutsTheConfirmerInTheHeader) {
    Deal first, plain, prefixed;
    first.participant = "+++КОНФ+++ТОО Ромашка";
    plain.participant = "ABCDEFGH";
    plain.serial = "2";
    prefixed.participant = "+++ZZZ";
    prefixed.serial = "3";
    const OnlineReport r = Read({first, plain, prefixed});
    EXPECT_TRUE(r.confirmerMode);
    EXPECT_EQ(r.confirmer, "КОНФ");
    std::vector<std::string> participants;
    for (const Band& b : r.bands)
        if (b.type == Band::Participant) participants.push_back(b.cells[0]);
    // A row without the prefix, and one without a second "+++", keep the
    // text from its sixth character on.
    EXPECT_EQ(participants, (std::vector<std::string>{"FGH", "Z", "ТОО Ромашка"}));

    // The same prefixed deal in second place switches nothing on, so its participant keeps the raw
    // text. It still heads the bands because "+" sorts before Cyrillic letters.
    Deal unprefixed;
    Deal later = first;
    later.serial = "2";
    const OnlineReport none = Read({unprefixed, later});
    EXPECT_FALSE(none.confirmerMode);
    EXPECT_EQ(none.bands[0].cells[0], "+++КОНФ+++ТОО Ромашка");
}

// The map goes from the number of a requested direct deal to its partner; a deal not found in it
// shows "-".
TEST(OnlineDealReport, TheCounterpartyIsTheRequestedDirectDealsPartner) {
    Deal direct, exchange;
    direct.serial = "7";
    exchange.serial = "8";
    const OnlineReport r = Read({direct, exchange}, 5, {{7, "BETA"}});
    EXPECT_EQ(DealCells(r, 4), (std::vector<std::string>{"BETA", "-"}));

    // A deal number that is no whole number is read only while a direct
    // deal was requested, and then ends the print pass.
    Deal odd;
    odd.serial = "7a";
    EXPECT_EQ(DealCells(Read({odd}), 4), std::vector<std::string>{"-"});
    // The two steps are called separately here to show that the first one succeeds with the odd
    // number and only the second one throws.
    const std::vector<std::string> lines = Document({odd});
    OnlineReport arrived = ReadOnlineReport(lines, 5, 1);
    EXPECT_FALSE(arrived.sortFile.empty()) << "the sort file is made before the pass";
    try {
        PrintOnlineReport(arrived, lines, {{7, "BETA"}});
        ADD_FAILURE() << "the pass went on";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "'7a' is not a valid integer value");
    }
}

// A deal number is read by the program's integer conversion: blanks before
// it and a sign are read, a number past 32 bits is none.
TEST(OnlineDealReport, TheDealNumberIsReadAsA32BitInteger) {
    struct Case {
        const char *serial, *partner, *error;
    };
    // A row has either a partner, with "-" for a number that converts but matches nothing, or an
    // error. 4294967303 is 2^32 + 7: cut to 32 bits it would become 7 and wrongly find BETA, so it
    // has to be refused. A blank is accepted before the number but not after it.
    const Case cases[] = {{"7", "BETA", nullptr},
                          {"+7", "BETA", nullptr},
                          {"  7", "BETA", nullptr},
                          {"-7", "-", nullptr},
                          {"2147483647", "MAX", nullptr},
                          {"2147483648", nullptr, "'2147483648' is not a valid integer value"},
                          {"4294967303", nullptr, "'4294967303' is not a valid integer value"},
                          {"7 ", nullptr, "'7 ' is not a valid integer value"},
                          // A deal number is decimal: the hexadecimal forms are none.
                          {"$7", nullptr, "'$7' is not a valid integer value"},
                          {"0x7", nullptr, "'0x7' is not a valid integer value"},
                          {"-x7", nullptr, "'-x7' is not a valid integer value"}};
    for (const Case& c : cases) {
        Deal d;
        d.serial = c.serial;
        try {
            const OnlineReport r = Read({d}, 5, {{7, "BETA"}, {2147483647u, "MAX"}});
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            EXPECT_FALSE(c.error) << c.serial;
            if (c.partner) {
                EXPECT_EQ(DealCells(r, 4), std::vector<std::string>{c.partner}) << c.serial;
            }
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), std::string(c.error ? c.error : "(no error)")) << c.serial;
        }
    }
}

// The rows are sorted as the exchange sort leaves them: rows of equal keys
// are exchanged when a smaller row passes them.
TEST(OnlineDealReport, RowsOfEqualKeysComeOutInTheExchangeSortsOrder) {
    // Keys 5, 5, 1: the smallest row changes places with the first one, which lands behind the
    // second. A stable sort would leave "first" ahead of "second".
    Deal first, second, smaller;
    first.serial = second.serial = "5";
    smaller.serial = "1";
    std::vector<std::string> lines = Document({first, second, smaller});
    lines[1] = "first";
    lines[16] = "second";
    const OnlineReport r = ReadLines(lines, 5, 3);
    EXPECT_EQ(DealCells(r, 10), (std::vector<std::string>{"10:07:02", "second", "first"}));
}

TEST(OnlineDealReport, TheSortFileHoldsTheSortedRowsInWindows1251WithCrLf) {
    Deal b, a;
    b.participant = "Б";
    a.participant = "А";
    const OnlineReport r = Read({b, a});
    const std::string& f = r.sortFile;
    // Two deals of fifteen lines each; the signature lines are kept out of the sort file and
    // returned separately.
    ASSERT_EQ(std::count(f.begin(), f.end(), '\n'), 30);
    EXPECT_EQ(f.substr(0, 12), "14.03.2025\r\n");
    EXPECT_NE(f.find(W("А")), std::string::npos);
    // The line ends on both sides make the search match a whole participant line and not the same
    // letter inside another text.
    EXPECT_LT(f.find("\r\n" + W("А") + "\r\n"), f.find("\r\n" + W("Б") + "\r\n"));
    EXPECT_NE(f.find("-1 234 500.00\r\n"), std::string::npos) << "rows as reformatted";
    EXPECT_EQ(r.signatureLines.front(), "sig 1");
    EXPECT_EQ(r.signatureLines.back(), "sig 10");
}

// A document the report cannot read ends with the error of the step that
// fails: the line list's range error for a missing line, the conversion
// error for a number that does not convert, the range error for a first
// participant that ends while it shows "+" (an empty one of no deals too);
// more deals than a report holds refuse it. The last ten lines are the
// signature, whatever they hold.
TEST(OnlineDealReport, ADamagedDocumentEndsWithTheErrorOfItsStep) {
    // LangRus is a global that other tests share, so its value is kept here and put back at the
    // end; the refusal below is expected in Russian.
    const int language = LangRus;
    LangRus = 1;
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::int32_t count;
        std::string error;
    };
    Deal badPrice, onePlus, twoPlus;
    badPrice.price = "12,3,4";
    onePlus.participant = "+";
    twoPlus.participant = "++";
    std::vector<std::string> shortDoc = Document({Deal{}, Deal{}});
    shortDoc.resize(20);
    // The count is checked against the limit of 200 before the lines matter: 201 is refused
    // although the document holds a single deal. A negative count ends in the plain range error
    // instead of that message.
    const Case cases[] = {
        {"more deals than a report holds", Document({Deal{}}), 201,
         "Документ отчета по сделкам поврежден: число сделок 201 вне 0..200"},
        {"a negative count", Document({}), -1, "Range check error"},
        {"fewer lines than the deals need", shortDoc, 2, "List index out of bounds (20)"},
        {"a price that is no number", Document({badPrice}), 1, "'12,3,4' is not a valid floating point value"},
        {"a document of no deals", Document({}), 0, "Range check error"},
        {"a first participant of a lone +", Document({onePlus}), 1, "Range check error"},
        {"a first participant of ++", Document({twoPlus}), 1, "Range check error"}};
    for (const Case& c : cases) {
        try {
            ReadLines(c.lines, 5, c.count);
            ADD_FAILURE() << c.what;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.error) << c.what;
        }
    }
    std::vector<std::string> unsigned_ = Document({Deal{}});
    unsigned_.resize(15);
    const OnlineReport r = ReadLines(unsigned_, 5, 1);
    ASSERT_EQ(r.signatureLines.size(), 10u) << "a document of its deal's lines alone";
    EXPECT_EQ(r.signatureLines.back(), "Нет");
    LangRus = language;
}

// All 120 deals share one participant and one instrument, so there is a single participant band on
// the first page and a single total after the last deal.
TEST(OnlineDealReport, EveryPageHasItsHeaderAndTheLastOneTheSignature) {
    std::vector<Deal> deals(120);
    for (std::size_t i = 0; i < deals.size(); ++i) deals[i].serial = std::to_string(i + 1);
    TFormDealSign form(Read(deals), "R5_1", "Рынок акций");
    // The result of the signature check does not come from the document's lines; it is set on the
    // form before painting and must then appear on each page.
    form.SetSignatureStatus(SignatureStatus::Invalid);
    testenv::TempDir dir("dealreport");
    const QString pdf = QString::fromStdString(dir.path() + "report.pdf");
    {
        QPdfWriter writer(pdf);
        pdftools::SetA4(writer, true, 150);
        form.PaintPages(writer);
    }
    const pdftools::ToolRun check = pdftools::Tool("qpdf", {"--check", pdf});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    const int count = pdftools::Tool("qpdf", {"--show-npages", pdf}).out.trimmed().toInt();
    // At least three pages are needed for a middle page that has neither the participant's band
    // nor the signature.
    ASSERT_GE(count, 3);
    auto pageText = [&](int page) { return pdftools::PageText(pdf.toStdString(), page); };
    for (int page = 1; page <= count; ++page) {
        const QString text = pageText(page);
        EXPECT_TRUE(text.contains("Он-лайн отчет по сделкам")) << page;
        EXPECT_TRUE(text.contains("Не верна")) << page;
        EXPECT_TRUE(text.contains("Рынок акций")) << page;
    }
    EXPECT_TRUE(pageText(1).contains("Участник торгов:"));
    EXPECT_TRUE(pageText(1).contains("Контрагент"));
    EXPECT_FALSE(pageText(2).contains("Контрагент")) << "the column titles print with the participant's band only";
    EXPECT_TRUE(pageText(count).contains("sig 10"));
    // The page break may fall between the total and the signature, so the last two pages are
    // searched together.
    EXPECT_TRUE(QString(pageText(count - 1) + pageText(count)).contains("Итого по инструменту:")) << "after the last deals";
    EXPECT_FALSE(pageText(1).contains("sig 10"));
}

}  // namespace
