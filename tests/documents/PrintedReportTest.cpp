// The printed reports: the numbers the certificates and summaries take
// from a firm's code, how bands fall onto pages (the page header and footer
// on each), the pages painted to a PDF and read back, and the money summary
// and a certificate over a market whose deals know their firms: sold and
// bought on their own sides, deals waiting for confirmation left out,
// totals, Russian names while the user reads English, and the language held
// Russian from Init until the report's restoring band has printed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "documents/PrintedReportForm.h"
#include "documents/model/PrintedReport.h"
#include "documents/model/Summaries.h"
#include "market/TradingSupport.h"
#include "tests/documents/PdfTools.h"
#include "tests/market/OrderModel.h"
#include "tests/support/TestEnv.h"

namespace {

using printed::TBand;
using printed::TPrintedReport;

TEST(ReportNumbers, FromAFirmsLongCode) {
    struct Case {
        const char* code;
        const char* reg;
        const char* certificate;
    } cases[] = {
        {"KZ1234567890A", "345", "345"},  // 13 characters
        {"KZ123456789", "", "345"},       // not 13: no registration number
        {"F-0001", "", "01"},             // ends before the 7th
        {"ABCD", "", "ABCD"},             // up to 4: the whole code
        {"", "", ""},
        // Cyrillic codes count letters, not the bytes of their text.
        {"БАНК", "", "БАНК"},
        {"Ф-0001", "", "01"},
        {"ФИРМА-007", "", "А-0"},
        {"КЗ1234567890Б", "345", "345"},
        {"Ф-1234567890", "", "345"},  // 13 bytes, 12 letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(summaries::RegNumber(c.code), c.reg) << c.code;
        EXPECT_EQ(summaries::CertificateNumber(c.code), c.certificate) << c.code;
    }
}

TBand TextBand(const std::string& name, double height, const std::string& text = {}) {
    TBand band;
    band.name = name;
    band.height = height;
    if (!text.empty()) band.labels.push_back({"QRLText", text, 0, 0, 300, 0, 10, false, printed::Align::Left, true});
    return band;
}

// Portrait A4 leaves 842 - 56 = 786 points; a header of 100 and a footer of
// 86 leave 600 for the bands of each page.
TEST(ReportPages, BandsFillAPageAndTheRestGoOn) {
    struct Case {
        std::vector<double> heights;
        std::vector<std::pair<std::size_t, std::size_t>> pages;
    } cases[] = {
        {{}, {{0, 0}}},                                    // nothing: one page, header and footer
        {{300, 300}, {{0, 2}}},                            // exactly full
        {{300, 300, 1}, {{0, 2}, {2, 3}}},                 // one point more goes on
        {{700, 10}, {{0, 1}, {1, 2}}},                     // taller than a page: a page of its own
        {{100, 650, 100}, {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        TPrintedReport r;
        r.pageHeader = TextBand("header", 100);
        r.pageFooter = TextBand("footer", 86);
        for (double h : c.heights) r.bands.push_back(TextBand("row", h));
        EXPECT_EQ(printed::Pages(r), c.pages) << c.heights.size();
    }
}

using pdftools::Tool;

// Every page has the title at its top and the signature line at its foot;
// the rows follow one another over the pages in order.
TEST(ReportPages, PaintedToAPdfEveryPageHasItsHeaderAndFooter) {
    TPrintedReport r;
    r.landscape = true;
    r.pageHeader = TextBand("QRBandHeader1", 40, "Сводная ведомость по сделкам");
    r.pageFooter = TextBand("QRBand1", 30, "Подпись.........");
    for (int i = 1; i <= 80; ++i) r.bands.push_back(TextBand("QRBandDetail1", 13, "Сделка " + std::to_string(i)));
    const auto pages = printed::Pages(r);
    ASSERT_EQ(pages.size(), 3u);

    testenv::TempDir dir("printed");
    const QString pdf = QString::fromStdString(dir.path() + "report.pdf");
    {
        QPdfWriter writer(pdf);
        pdftools::SetA4(writer, true, 150);
        PaintPrintedReport(r, writer);
    }
    EXPECT_EQ(Tool("qpdf", {"--check", pdf}).code, 0);
    EXPECT_EQ(Tool("qpdf", {"--show-npages", pdf}).out.trimmed(), "3");
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdftools::PageText(pdf.toStdString(), page);
        EXPECT_TRUE(text.contains("Сводная ведомость по сделкам")) << page;
        EXPECT_TRUE(text.contains("Подпись")) << page;
        QStringList lines = text.split('\n');
        for (QString& line : lines) line = line.trimmed();
        const auto [first, last] = pages[static_cast<std::size_t>(page - 1)];
        EXPECT_TRUE(lines.contains(QString("Сделка %1").arg(first + 1))) << page;
        EXPECT_TRUE(lines.contains(QString("Сделка %1").arg(last))) << page;
        EXPECT_FALSE(lines.contains(QString("Сделка %1").arg(last + 1))) << page;
    }
}

// The golden bond with deals of two firms whose accounts say whose they are.
class Summaries : public markettest::OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        TwoFirms();
        Deal(1, 9001, 0, 0, 12, 10, 100);    // Alfa buys
        Deal(2, 9001, 1, 0, 13, 10, 100);    // Beta sells
        Deal(3, 9002, 1, 1, 12, 5, 99);      // waits for confirmation
        Deal(4, 9003, 1, 0, 12, 4, 101.5);   // Alfa sells
        Deal(5, 9003, 0, 0, 13, 4, 101.5);   // Beta buys
        savedLang = LangRus;
        LangRus = 0;
    }
    void TearDown() override {
        LangRus = savedLang;
        OrderModel::TearDown();
    }
    void Deal(std::uint32_t id, std::uint32_t serial, int direction, int state, std::uint32_t account,
              std::uint32_t quantity, double price) {
        ASSERT_NE(Create<TDeal>(DealGid, id, TDeal::Type,
                                {{"Serial", serial}, {"State", state}, {"Direction", direction}, {"TrdAccId", account},
                                 {"Price", price}, {"Quantity", quantity}}),
                  nullptr);
    }
    static std::vector<std::string> Texts(const TBand& band, std::initializer_list<const char*> names) {
        std::vector<std::string> texts;
        for (const char* name : names) texts.push_back(band.Text(name));
        return texts;
    }
    //! A report made after its Init, which holds the language Russian.
    template <class Form, class... Args>
    static TPrintedReport Made(Args... args) {
        Form form;
        form.Init(args...);
        EXPECT_EQ(LangRus, 1);
        return form.Build();
    }
    int savedLang = 0;
};

TEST_F(Summaries, TheMoneySummaryHasAFirmARowOnItsOwnSides) {
    summaries::TSvodMForm form;
    form.Init(bond->GetSector(), 0);
    const TPrintedReport r = form.Build();
    ASSERT_EQ(r.Bands("QRBandHeader2").size(), 1u);
    EXPECT_EQ(r.Bands("QRBandHeader2")[0]->Text("QRLInstr"),
              "Операции по (" + ColText(bond, 4) + ") " + bond->FullNameRus);
    const auto rows = r.Bands("QRBandDetail2");
    ASSERT_EQ(rows.size(), 2u);
    const std::initializer_list<const char*> cells = {"QRLRegNumber", "QRLName", "QRLSell", "QRLBuy", "QRLSellT",
                                                      "QRLBuyT"};
    EXPECT_EQ(Texts(*rows[0], cells), (std::vector<std::string>{"", "Alfa", "4", "10", "406.00", "1 000.00"}));
    EXPECT_EQ(Texts(*rows[1], cells), (std::vector<std::string>{"", "Beta Invest", "10", "4", "1 000.00", "406.00"}));
    EXPECT_EQ(Texts(*r.Bands("QRBandFooter2")[0],
                    {"QRLNumber", "QRLTotalSell", "QRLTotalBuy", "QRLTotalSellT", "QRLTotalBuyT"}),
              (std::vector<std::string>{"2", "14", "14", "1 406.00", "1 406.00"}));

    // No direct deals: nothing under the title.
    r.afterPrint();
    form.Init(bond->GetSector(), 1);
    EXPECT_TRUE(form.Build().bands.empty());
}

// Init holds the language Russian; it stays so while the report is made and
// shown, until the after-print event of the report's restoring band (a page
// footer, or the deal summary's totals) puts back what Init found. The
// preview runs that event once, when the band is painted, or when it is
// closed without painting it; a later painting leaves the setting alone.
TEST_F(Summaries, RussianFromInitUntilTheRestoringBandHasPrinted) {
    struct Case {
        const char* form;
        std::function<TPrintedReport()> make;
        const char* band;
    } cases[] = {
        {"TSvodMForm", [this] { return Made<summaries::TSvodMForm>(bond->GetSector(), 0); }, "QRBandFooter1"},
        {"TSvodDForm", [this] { return Made<summaries::TSvodDForm>(bond->GetSector(), 0); }, "QRBandFooter1"},
        {"TSvidTForm", [this] { return Made<summaries::TSvidTForm>(FindItem(wtFirms, 7), bond->GetSector()); },
         "QRBandFooter2"},
        {"TSvidDForm", [this] { return Made<summaries::TSvidDForm>(FindItem(wtFirms, 7), bond->GetSector()); },
         "QRBandFooter1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const TPrintedReport made = c.make();
        EXPECT_EQ(LangRus, 1) << "made: still Russian";
        EXPECT_EQ(made.afterPrintBand, c.band);
        const bool onEveryPage = made.pageFooter.name == c.band;
        EXPECT_TRUE(onEveryPage || !made.Bands(c.band).empty());

        {
            // Shown: painting the band puts the language back.
            TPrintedReportForm preview(made, QStringLiteral("preview"));
            EXPECT_EQ(LangRus, 1) << "not painted yet";
            preview.show();
            ASSERT_TRUE(QTest::qWaitFor([] { return LangRus == 0; }, 30000));
            // The user turns Russian on; printing again changes nothing.
            LangRus = 1;
            preview.Prepare();
            QApplication::processEvents();
            EXPECT_EQ(LangRus, 1);
        }
        EXPECT_EQ(LangRus, 1) << "closing after the painting changes nothing";
        LangRus = 0;

        // Closed without painting: the event runs as the preview goes.
        const TPrintedReport again = c.make();
        {
            const TPrintedReportForm unpainted(again, QStringLiteral("preview"));
            EXPECT_EQ(LangRus, 1);
        }
        EXPECT_EQ(LangRus, 0);
    }
}

// The signature line's dots are plain, the seal's "М.П." bold. Two sells of
// one deal number found apart are a server error told in a box, once.
TEST_F(Summaries, TheDealSummarysFooterAndADoubledDealNumber) {
    Deal(6, 9004, 1, 0, 12, 1, 100);
    Deal(7, 9005, 0, 1, 13, 1, 100);
    Deal(8, 9004, 1, 0, 13, 1, 100);
    summaries::TSvodDForm form;
    form.Init(bond->GetSector(), 0);
    const TPrintedReport r = form.Build();
    ASSERT_EQ(r.pageFooter.labels.size(), 2u);
    EXPECT_EQ(r.pageFooter.labels[0].text, "Подпись............................................");
    EXPECT_FALSE(r.pageFooter.labels[0].bold);
    EXPECT_EQ(r.pageFooter.labels[1].text, "М.П.");
    EXPECT_TRUE(r.pageFooter.labels[1].bold);
    // Each of the two deals of one number meets the other on its way to a
    // counterpart, and each meeting is told.
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) EXPECT_EQ(box.text, "Two deals of same direction have one serial number:9004");
}

TEST_F(Summaries, ACertificateListsTheFirmsConcludedDealsOnly) {
    summaries::TSvidTForm form;
    form.Init(FindItem(wtFirms, 7), bond->GetSector());
    clock.Set({2026, 3, 9, 23, 59, 0, 0});
    const TPrintedReport r = form.Build();
    // A firm of no organisation and no code; the day the certificate is made.
    EXPECT_EQ(Texts(r.pageHeader, {"QRLSubTitle", "QRLFirmName", "QRLDate"}),
              (std::vector<std::string>{"Биржевое свидетельство № ", "???", "09.03.2026"}));
    const auto rows = r.Bands("QRBandDetail1");
    ASSERT_EQ(rows.size(), 2u);
    const std::initializer_list<const char*> cells = {"QRLSerial", "QRLName", "QRLSell", "QRLBuy", "QRLSellT",
                                                      "QRLBuyT"};
    EXPECT_EQ(Texts(*rows[0], cells), (std::vector<std::string>{"9001", "ALFA-01", "", "10", "", "1 000.00"}));
    EXPECT_EQ(Texts(*rows[1], cells), (std::vector<std::string>{"9003", "ALFA-01", "4", "", "406.00", ""}));
    EXPECT_EQ(Texts(*r.Bands("QRBandFooter1")[0], {"QRLNumber", "QRLTotalSell", "QRLTotalBuy"}),
              (std::vector<std::string>{"2", "4", "10"}));
    ASSERT_EQ(r.Bands("QRBandHeader2").size(), 1u);
    EXPECT_EQ(Texts(*r.Bands("QRBandHeader2")[0], {"QRLMoneyBought", "QRLMoneySold"}),
              (std::vector<std::string>{"1 000.00", "406.00"}));
}

// Quantities add up past what a 32-bit count holds: every total shows the
// whole sum, never one wrapped into the negative.
TEST_F(Summaries, TotalsHoldQuantitiesPastTheRangeOfA32BitCount) {
    Deal(10, 9010, 1, 0, 12, 2000000000, 1);  // Alfa sells
    Deal(11, 9010, 0, 0, 13, 2000000000, 1);  // Beta buys
    Deal(12, 9011, 1, 0, 12, 2000000000, 1);
    Deal(13, 9011, 0, 0, 13, 2000000000, 1);
    struct Case {
        const char* form;
        std::function<TPrintedReport()> make;
        const char* band;
        std::vector<const char*> labels;
        std::vector<std::string> texts;
    } cases[] = {
        {"TSvodMForm", [this] { return Made<summaries::TSvodMForm>(bond->GetSector(), 0); }, "QRBandFooter2",
         {"QRLTotalSell", "QRLTotalBuy"}, {"4 000 000 014", "4 000 000 014"}},
        {"TSvodDForm", [this] { return Made<summaries::TSvodDForm>(bond->GetSector(), 0); }, "QRBandFooter1",
         {"QRLTotalQty"}, {"4 000 000 014"}},
        {"TSvidTForm", [this] { return Made<summaries::TSvidTForm>(FindItem(wtFirms, 7), bond->GetSector()); },
         "QRBandFooter1", {"QRLTotalSell", "QRLTotalBuy"}, {"4 000 000 004", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.band);
        const TPrintedReport r = c.make();
        r.afterPrint();
        const auto bands = r.Bands(c.band);
        ASSERT_EQ(bands.size(), 1u);
        std::vector<std::string> texts;
        for (const char* label : c.labels) texts.push_back(bands[0]->Text(label));
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(Summaries, WithoutAFirmOrASectorNothingIsMade) {
    struct Case {
        std::function<void()> init;
        const char* message;
    } cases[] = {
        {[] { summaries::TSvodMForm().Init(nullptr, 0); }, "NULL ASector in TSvodMForm::Init()"},
        {[] { summaries::TSvodDForm().Init(nullptr, 1); }, "NULL ASector in TSvodDForm::Init()"},
        {[this] { summaries::TSvidTForm().Init(nullptr, bond->GetSector()); }, "NULL AFirm in TSvidTForm::Init()"},
        {[] { summaries::TSvidTForm().Init(FindItem(wtFirms, 7), nullptr); }, "NULL ASector in TSvidTForm::Init()"},
        {[this] { summaries::TSvidDForm().Init(nullptr, bond->GetSector()); }, "NULL AFirm in TSvidDForm::Init()"},
        {[] { summaries::TSvidDForm().Init(FindItem(wtFirms, 7), nullptr); }, "NULL ASector in TSvidDForm::Init()"},
    };
    for (const Case& c : cases) {
        try {
            c.init();
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(LangRus, 0) << c.message;
    }
}

}  // namespace
