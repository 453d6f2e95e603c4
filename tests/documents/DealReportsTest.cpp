// The deal reports of a connection as their documents arrive: each answer
// takes the oldest request still waiting, whose direct deals give their
// partners by deal number wherever they stand in the request; and a
// document named like a sort file is refused before it is stored, so that
// the sort file written next cannot overwrite the signed document.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Packet.h"
#include "core/SessionContext.h"
#include "documents/DealReportForm.h"
#include "documents/DealReports.h"
#include "net/IoFile.h"
#include "net/KeyState.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "net/SignWrappers.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "tests/market/OrderModel.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/ReceivedLetter.h"
#include "tests/support/TestEnv.h"

namespace {

using markettest::OrderModel;

struct Windows final : IDealReportWindows {
    void ShowReport(dealreport::Report report, const std::string&, const std::string&) override {
        shown.push_back(std::move(report));
    }
    void ConfirmerRead(const dealreport::Report&) override {}
    std::vector<dealreport::Report> shown;
};

class NoCertificates final : public ICertificateForm {
public:
    std::string Request(const std::string&, const std::string&) override { return {}; }
};

// A deal report letter as the server sends it: the document's image, then
// the market and the number of deals.
testenv::ReceivedLetter ReportLetter(const std::string& name, const std::string& document, std::int32_t market,
                                     std::int32_t count) {
    return testenv::ReceivedLetter([&](TPacket& p) {
        p.PutText("DealSign\\");
        p.PutText(name);
        p.PutBlob(document.data(), document.size());
        p.PutLong(market);
        p.PutLong(count);
    });
}

// A document of one deal's lines with the exchange's ten signature lines,
// in DOS-866 with CR LF.
std::string Document(const std::vector<std::string>& deal) {
    std::string text;
    for (const std::string& line : deal) text += FromUtf8(CodePage::Dos866, line) + "\r\n";
    for (int i = 1; i <= dealreport::kSignatureLines; ++i) text += "sig " + std::to_string(i) + "\r\n";
    return text;
}

// An on-line deal of a number.
std::string OnlineDocument(const std::string& serial) {
    return Document({"14.03.2025", "10:07:02", "ТОО Ромашка", serial, "KZTK", "ACC1", "101.5", "0", "10", "1015", "ОК",
                     "-", "Покупка", "-", "Нет"});
}

// An automatic repo deal 7 of the account ALFA-01, an opening leg.
std::string AutoRepoDocument(const std::string& participant = "ТОО Ромашка", const std::string& quantity = "100") {
    return Document({"14.03.2025", "10:07:02", participant, "ALFA01", "RepoOpen", "7", "ALFA-01", "12.5", "1 000",
                     "KZTK", quantity, "1 010.5", "1850.0", "1851.5", "ОК"});
}

class DealReportsReceipt : public OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        CreateDataFolders();
    }
    // The cells of the shown report's last deal.
    std::vector<std::string> DealCells(std::size_t report) const {
        std::vector<std::string> cells;
        for (const dealreport::Band& b : windows.shown.at(report).bands)
            if (b.type == dealreport::Band::Deal) cells = b.cells;
        return cells;
    }
    // The counterparty the shown report prints for its one deal.
    std::string Counterparty(std::size_t report) const {
        for (const dealreport::Band& b : windows.shown.at(report).bands)
            if (b.type == dealreport::Band::Deal) return b.cells.at(4);
        return "(no deal)";
    }

    testenv::DataHome home;
    FakeClock clock;
    protofakes::FakeProtocolHost wireHost;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus libraryStatus;
    TProtocol wire{SessionContext(), wireHost, wireHost, waiting, libraryStatus, clock};
    KeyState keys;
    NoCertificates certificates;
    Windows windows;
    TDealReports reports{wire, keys, [this]() -> ICertificateForm& { return certificates; }, windows};
};

// The first answer goes with the first request, where the direct deal 7
// stands second although the document holds one deal; the second answer
// goes with the second request, which does not name it.
TEST_F(DealReportsReceipt, EachAnswerTakesTheOldestRequestAndItsPartnersByDealNumber) {
    Create<TDirDeal>(DealGid, 801, TDirDeal::Type, {{"Serial", 7}, {"PartnerFirmName", "BETA"}});
    reports.Send(5, false, {{static_cast<std::int32_t>(DealGid), 3}, {static_cast<std::int32_t>(DealGid), 7}});
    reports.Send(5, false, {{static_cast<std::int32_t>(DealGid), 9}});
    ASSERT_EQ(reports.Waiting(), 2u);
    for (int answer = 0; answer < 2; ++answer) {
        testenv::ReceivedLetter in = ReportLetter("R5_" + std::to_string(answer), OnlineDocument("7"), 5, 1);
        reports.Receive(in.letter());
    }
    EXPECT_EQ(reports.Waiting(), 0u);
    ASSERT_EQ(windows.shown.size(), 2u);
    EXPECT_EQ(Counterparty(0), "BETA");
    EXPECT_EQ(Counterparty(1), "-");
}

// The sort files' names are refused: a document stored under one would be
// overwritten by the sort file a moment later and lost.
TEST_F(DealReportsReceipt, ADocumentNamedLikeASortFileIsRefusedBeforeItIsStored) {
    for (const std::string name : {"_sort", "_repo_sort"}) {
        const std::string path = DataFolderPath(DF_DealSign) + name;
        ASSERT_TRUE(WriteFileAtomically(path, "earlier rows\r\n"));
        testenv::ReceivedLetter in = ReportLetter(name, OnlineDocument("7"), 5, 1);
        try {
            reports.Receive(in.letter());
            ADD_FAILURE() << name;
        } catch (const IOFileException& e) {
            EXPECT_EQ(e.Message(), "A deal report may not be named " + name);
        }
        std::string kept;
        ASSERT_TRUE(ReadWholeFile(path, kept));
        EXPECT_EQ(kept, "earlier rows\r\n") << name;
    }
    EXPECT_TRUE(windows.shown.empty());
}

// A repo deal is looked for among all the requested deals, not only among
// as many as the document holds: the automatic repo report finds the deal 7
// that stands second in a request answered with one deal, and turns its
// opening volume (a sale of an opening leg not done yet).
TEST_F(DealReportsReceipt, ARepoDealIsFoundAmongAllTheRequestedDeals) {
    Account(12, "ALFA-01", 7);
    Create<TRepoDeal>(DealGid, 802, TRepoDeal::Type,
                      {{"Serial", 7}, {"TrdAccId", 12}, {"State", 4}, {"Direction", 1}, {"IsClose", 0}});
    constexpr std::int32_t autoRepo = 1354624;
    reports.Send(autoRepo, true, {{static_cast<std::int32_t>(DealGid), 3}, {static_cast<std::int32_t>(DealGid), 7}});
    testenv::ReceivedLetter in = ReportLetter("R1354624_1", AutoRepoDocument(), autoRepo, 1);
    reports.Receive(in.letter());
    ASSERT_EQ(windows.shown.size(), 1u);
    const std::vector<std::string> cells = DealCells(0);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[3], "-1 000.00");
    EXPECT_TRUE(boxes.shown.empty()) << "the deal is found";
}

// The automatic repo report asks nothing of a deal's obligation: one the
// terminal holds without its payments leaves the report to print, the
// volume turned as the deal says.
TEST_F(DealReportsReceipt, TheAutomaticRepoReportReadsNoObligationOfItsDeal) {
    Account(12, "ALFA-01", 7);
    Create<TRepoDeal>(DealGid, 802, TRepoDeal::Type,
                      {{"Serial", 7}, {"TrdAccId", 12}, {"State", 4}, {"Direction", 0}, {"IsClose", 0}});
    // Its payments' group number is taken already: the obligation has none.
    const auto* info = Create<TRepoInfo>(103, 901, TRepoInfo::Type,
                                         {{"PaymentsGroup", static_cast<int>(DealGid)}, {"InstrumentId", 1005}, {"OpenDealNumber", 7}});
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->PaymentsGroup, nullptr);
    ASSERT_EQ(TradingLists()->FindRepoInfoByDeal(1005, 7), info) << "the deal's obligation is held";
    constexpr std::int32_t autoRepo = 1354624;
    reports.Send(autoRepo, true, {{static_cast<std::int32_t>(DealGid), 7}});
    testenv::ReceivedLetter in = ReportLetter("R1354624_2", AutoRepoDocument(), autoRepo, 1);
    reports.Receive(in.letter());
    ASSERT_EQ(windows.shown.size(), 1u);
    const std::vector<std::string> cells = DealCells(0);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[3], "1 000.00");
    EXPECT_EQ(cells[6], "-1 010.50") << "a purchase turns the closing volume";
}

// The program's own report windows behind a receipt.
class DealReportsShown : public DealReportsReceipt {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TFormDealSign*>(w)) delete form;
        DealReportsReceipt::TearDown();
    }
    // Receives a document and gives the window it opened, none when it failed.
    TFormDealSign* Receive(const std::string& name, const std::string& document, std::int32_t market) {
        const QWidgetList before = QApplication::topLevelWidgets();
        testenv::ReceivedLetter in = ReportLetter(name, document, market, 1);
        try {
            shownReports.Receive(in.letter());
        } catch (const Exception&) {
            return nullptr;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TFormDealSign*>(w);
                form && !before.contains(w))
                return form;
        return nullptr;
    }
    TDealReportWindows shownWindows{[](const std::string&) { return dealreport::SignatureStatus::Valid; }};
    TDealReports shownReports{wire, keys, [this]() -> ICertificateForm& { return certificates; }, shownWindows};
};

// A document whose first participant names no confirmer empties the
// confirmer's caption of its kind of report as soon as its participants are
// read: when a later step of it fails and no window opens, the next
// document of that kind still names its confirmer without the caption.
TEST_F(DealReportsShown, ADocumentWithoutAConfirmerEmptiesTheCaptionThoughALaterStepFails) {
    Create<TDirDeal>(DealGid, 801, TDirDeal::Type, {{"Serial", 7}, {"PartnerFirmName", "BETA"}});
    const auto online = [](const std::string& participant, const std::string& serial) {
        return Document({"14.03.2025", "10:07:02", participant, serial, "KZTK", "ACC1", "101.5", "0", "10", "1015",
                         "ОК", "-", "Покупка", "-", "Нет"});
    };
    struct Case {
        const char* what;
        std::int32_t market;
        // With a confirmer; without one, failing in the print pass.
        std::string confirmed, failing;
    };
    const Case cases[] = {
        {"on-line, a deal number that is none while a direct deal was asked for", 5,
         online("+++КОНФ+++ТОО Ромашка", "7"), online("ТОО Ромашка", "7a")},
        {"automatic repo, a quantity that is no number", 1354624, AutoRepoDocument("+++КОНФ+++ТОО Ромашка"),
         AutoRepoDocument("ТОО Ромашка", "много")}};
    int n = 0;
    for (const Case& c : cases) {
        const auto send = [&] {
            shownReports.Send(c.market, c.market == 1354624, {{static_cast<std::int32_t>(DealGid), 7}});
        };
        send();
        TFormDealSign* first = Receive("R_" + std::to_string(++n), c.confirmed, c.market);
        ASSERT_TRUE(first) << c.what;
        EXPECT_TRUE(first->ConfirmerCaption()) << c.what;
        send();
        EXPECT_FALSE(Receive("R_" + std::to_string(++n), c.failing, c.market)) << c.what << ": the document fails";
        send();
        TFormDealSign* later = Receive("R_" + std::to_string(++n), c.confirmed, c.market);
        ASSERT_TRUE(later) << c.what;
        EXPECT_EQ(later->Report().confirmer, "КОНФ") << c.what;
        EXPECT_FALSE(later->ConfirmerCaption()) << c.what;
    }
}

}  // namespace
