// The printed summaries and exchange certificates in the real program over
// the demo market: root prints the money and deal summaries of the current
// instrument's sector and a firm's certificates through the real pickers;
// a trader's certificate is always the own firm's. The reports are in
// Russian whatever the user's language, which is as it was afterwards.
// (Which firm a deal is of, by its trade account, is looked at over a
// market of the tests' own.)
#include <algorithm>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "core/WndInfo.h"
#include "documents/PrintedReportForm.h"
#include "documents/SectorDlg.h"
#include "market/Instrument.h"
#include "shell/FirmSecDlg.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr int kWait = testenv::LiveClient::WaitMs;

class ReportsLive : public ::testing::Test {
protected:
    void SetUp() override { testenv::StartDemo(simulator, port); }
    void TearDown() override {
        // The report windows go with the main window.
        client.Stop();
        simulator.Stop();
    }
    void LogIn(const std::string& nick) {
        client.nick = client.password = nick;
        client.Start(port, "[" + nick + "_Selected]\n2001=1\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Main().DesktopRestored(); }, kWait));
        TInstrument* kztk = Listed("KZTK");
        ASSERT_NE(kztk, nullptr);
        ASSERT_TRUE(client.ChooseInstrument(*kztk));
    }
    TMainForm& Main() { return client.program->MainForm(); }
    static TInstrument* Listed(const std::string& name) { return testenv::ListedInstrument(name); }
    static void SelectRow(QListWidget* box, const QString& text) {
        const auto rows = box->findItems(text, Qt::MatchExactly);
        box->setCurrentItem(rows.isEmpty() ? nullptr : rows.front());
    }
    //! Runs a report command; the pickers it opens are answered as a user
    //! would: the sector picker with OK on the row it shows, the firm and
    //! sector picker with the firm and sector given (Cancel without a firm). The report it opened,
    //! null when none.
    const printed::TPrintedReport* Run(const char* command, const QString& firm = {}, const QString& sector = {}) {
        pickers.clear();
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dlg = qobject_cast<TSectorDlg*>(modal)) {
                pickers.push_back("sector:" + dlg->SListBox->currentItem()->text().toStdString());
                dlg->accept();
            } else if (auto* dlg = qobject_cast<TFirmSecDlg*>(modal)) {
                pickers.push_back("firm and sector");
                if (firm.isEmpty()) {
                    dlg->reject();
                    return;
                }
                SelectRow(dlg->FListBox, firm);
                SelectRow(dlg->SListBox, sector);
                dlg->accept();
            }
        });
        answer.start(20);
        const auto before = Reports();
        EXPECT_TRUE(Main().Commands().Run(command)) << command;
        answer.stop();
        for (TPrintedReportForm* form : Reports())
            if (std::find(before.begin(), before.end(), form) == before.end()) return &form->Report();
        return nullptr;
    }
    static std::vector<TPrintedReportForm*> Reports() {
        std::vector<TPrintedReportForm*> forms;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TPrintedReportForm*>(w); form && form->isVisible()) forms.push_back(form);
        return forms;
    }
    //! A band's named captions, in the order asked.
    static std::vector<std::string> Texts(const printed::TBand& band, std::initializer_list<const char*> names) {
        std::vector<std::string> texts;
        for (const char* name : names) texts.push_back(band.Text(name));
        return texts;
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    std::uint16_t port = 0;
    testenv::LiveClient client;
    std::vector<std::string> pickers;
};

TEST_F(ReportsLive, RootPrintsTheSummariesOfTheSectorAndAFirmsCertificates) {
    ASSERT_NO_FATAL_FAILURE(LogIn("root"));
    // The user reads English; the reports are Russian all the same.
    LangRus = 0;
    const std::string fullRus = Listed("KZTK")->FullNameRus;

    const printed::TPrintedReport* money = Run("MIRepSvodMT");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(pickers, std::vector<std::string>{"sector:MAIN"});
    EXPECT_EQ(money->pageHeader.Text("QRLSubTitle"), "Сводная ведомость по денежным средствам (по торговым сделкам)");
    ASSERT_EQ(money->Bands("QRBandHeader2").size(), 1u);
    EXPECT_EQ(money->Bands("QRBandHeader2")[0]->Text("QRLInstr"), "Операции по (KZTK) " + fullRus);
    EXPECT_EQ(LangRus, 0);

    // No direct deals in the sector: the headers and nothing under them.
    const printed::TPrintedReport* direct = Run("MIRepSvodMD");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->pageHeader.Text("QRLSubTitle"), "Сводная ведомость по денежным средствам (по прямым сделкам)");
    EXPECT_TRUE(direct->bands.empty());

    const printed::TPrintedReport* deals = Run("MIRepSvodDT");
    ASSERT_NE(deals, nullptr);
    const auto rows = deals->Bands("QRBandDetail1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Texts(*rows[0], {"QRLSerial", "QRLInstrNIN", "QRLSellerDepo", "QRLBuyerDepo", "QRLQty", "QRLVol"}),
              (std::vector<std::string>{"1", "KZTK", "BETA-01", "ALFA-01", "20", "37 020.00"}));
    EXPECT_EQ(Texts(*deals->Bands("QRBandFooter1")[0], {"QRLNumber", "QRLTotalQty", "QRLTotalVol"}),
              (std::vector<std::string>{"1", "20", "37 020.00"}));

    // Root chooses the firm (no window shows one) and the sector.
    const printed::TPrintedReport* certificate = Run("MIRepSvidT", "ALFA", "MAIN");
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(pickers, std::vector<std::string>{"firm and sector"});
    EXPECT_EQ(Texts(certificate->pageHeader, {"QRLSubTitle", "QRLFirmName", "QRLFirmCode"}),
              (std::vector<std::string>{"Биржевое свидетельство № 01", "ТОО Альфа Капитал", "F-0001"}));
    EXPECT_EQ(certificate->Bands("QRBandHeader2").size(), 1u);

    // Cancel in the picker abandons the report.
    EXPECT_EQ(Run("MIRepSvidD"), nullptr);
    EXPECT_EQ(LangRus, 0);
    EXPECT_EQ(client.boxes, std::vector<std::string>{});
}

// A trader's certificate is the own firm's: only the sector is asked.
TEST_F(ReportsLive, ATradersCertificateIsTheOwnFirms) {
    ASSERT_NO_FATAL_FAILURE(LogIn("trader2"));
    const printed::TPrintedReport* certificate = Run("MIRepSvidT", "ALFA", "MAIN");
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(pickers, std::vector<std::string>{"sector:MAIN"});
    EXPECT_EQ(Texts(certificate->pageHeader, {"QRLSubTitle", "QRLFirmName", "QRLFirmCode"}),
              (std::vector<std::string>{"Биржевое свидетельство № 02", "АО Бета Инвест", "F-0002"}));
}

}  // namespace
