// The signed report of a deal, asked for over TLS from the simulator, which
// signs it with the trading server's key: the document is stored and read,
// and its signature checks valid with the certificate asked for this
// check; a changed document checks invalid, and a check whose certificate
// does not come stays "not checked" even right after a valid one. The
// demo's repo deals of the trader come as the automatic repo market's
// report and as a repo report, read with what the terminal holds of them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/Folders.h"
#include "core/Str.h"
#include "documents/DealReports.h"
#include "market/TradingItems.h"
#include "net/SignWrappers.h"
#include "sim/engine/Scenario.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

using dealreport::SignatureStatus;

struct Windows final : IDealReportWindows {
    struct Shown {
        dealreport::Report report;
        std::string path, market;
    };
    void ShowReport(dealreport::Report report, const std::string& path, const std::string& marketName) override {
        shown.push_back({std::move(report), path, marketName});
    }
    void ConfirmerRead(const dealreport::Report&) override {}
    std::vector<Shown> shown;
};

// The certificate wait: asks the server and runs the loop until this
// request is answered.
class Certificates final : public ICertificateForm {
public:
    explicit Certificates(Terminal& t) : t_(t) {}
    std::string Request(const std::string& nick, const std::string& signTime) override {
        asked.push_back(nick);
        if (silent) return {};
        GetCert(t_.protocol, t_.keys, nick, signTime);
        const unsigned request = t_.keys.CertificatesAsked;
        RunUntil([&] { return t_.keys.CertificatesAnswered >= request; });
        return t_.keys.AnsweredCertificate;
    }
    std::vector<std::string> asked;
    bool silent = false;

private:
    Terminal& t_;
};

// A stored document whose line `line` begins with `first` in place of its
// first character; false when it has no such line.
bool ChangeLine(const std::string& path, const std::string& line, char first) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = bytes.find("\r\n" + line + "\r\n");
    if (at == std::string::npos) return false;
    bytes[at + 2] = first;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

class DealReport : public TlsE2eTest {
protected:
    void SetUp() override {
        TlsE2eTest::SetUp();
        dealGroup_ = OnServer([&](sim::Server& s) {
            // The exchange signs with the trading server's key and hands out its certificate.
            s.config().keysFolder = server_.path();
            // Two deals of the trader's organisation on an account the
            // terminal is not shown.
            const std::uint32_t gid = static_cast<std::uint32_t>(s.store().Find(keys.at("instr"))->Int("DealGroup"));
            s.store().AddGroup(900, s.store().FindGroup(19)->wnd, 0);
            auto deal = [&](int serial, int direction, int state) {
                return nlohmann::json{{"type", 27},
                                      {"group", gid},
                                      {"fields",
                                       {{"TrdAccId", "@acc9"}, {"Serial", serial}, {"Direction", direction},
                                        {"Price", 101.5}, {"Quantity", 10}, {"State", state}, {"Time", "10:07:02"},
                                        {"Date", "2025-03-14"}}}};
            };
            sim::LoadScenario(
                s, {{"objects",
                     {{{"key", "acc9"}, {"type", 23}, {"group", 900}, {"fields", {{"OrganId", keys.at("org")}, {"Name", "ACC9"}}}},
                      deal(7, 0, 0), deal(8, 1, 4)}}});
            return gid;
        });
        certificates_ = std::make_unique<Certificates>(*terminal);
        reports_ = std::make_unique<TDealReports>(
            terminal->protocol, terminal->keys, [this]() -> ICertificateForm& { return *certificates_; }, windows_);
        ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    }
    void TearDown() override {
        reports_.reset();
        TlsE2eTest::TearDown();
    }

    // Asks for the report of both deals and waits for it.
    const Windows::Shown* Report() {
        reports_->Send(static_cast<std::int32_t>(keys.at("market")), false,
                      {{static_cast<std::int32_t>(dealGroup_), 7}, {static_cast<std::int32_t>(dealGroup_), 8}});
        if (!RunUntil([&] { return !windows_.shown.empty(); })) return nullptr;
        return &windows_.shown.back();
    }

    std::uint32_t dealGroup_ = 0;
    Windows windows_;
    std::unique_ptr<Certificates> certificates_;
    std::unique_ptr<TDealReports> reports_;
};

TEST_F(DealReport, TheExchangesSignedReportIsStoredShownAndChecksValid) {
    const Windows::Shown* shown = Report();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(reports_->Waiting(), 0u);
    EXPECT_EQ(shown->path.rfind(DataFolderPath(DF_DealSign), 0), 0u);
    const dealreport::Report& r = shown->report;
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.subtitle, "Он-лайн отчет по сделкам");
    ASSERT_EQ(r.bands.size(), 4u);
    EXPECT_EQ(r.bands[0].cells[0], "ТОО Ромашка");
    EXPECT_EQ(r.bands[1].cells[0], "7");
    EXPECT_EQ(r.bands[1].cells[7], "10");
    EXPECT_EQ(r.bands[1].cells[8], "-1 015.00");
    EXPECT_EQ(r.bands[2].cells[3], "Продажа");
    EXPECT_EQ(r.bands[2].cells[5], "ОжПод");
    EXPECT_EQ(r.bands[3].cells, (std::vector<std::string>{"KZTK", "10", "-1 015.00"}));
    EXPECT_EQ(r.signatureLines[3], "User nick: Zarq");
    std::ifstream sortFile(DataFolderPath(DF_DealSign) + "_sort", std::ios::binary);
    const std::string sorted{std::istreambuf_iterator<char>(sortFile), {}};
    EXPECT_EQ(sorted, r.sortFile) << "the sorted rows beside the document";

    EXPECT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::Valid);
    EXPECT_EQ(certificates_->asked, std::vector<std::string>{"ts"}) << "the exchange's nick is the server's";
}

// A document the report cannot read is logged and the connection goes on;
// one the terminal cannot store is shown and ends the connection.
TEST_F(DealReport, AFailedDocumentGoesToTheFramesGuard) {
    // No deal of this number: the document names none, and the test of
    // its first participant reads past the empty text.
    reports_->Send(static_cast<std::int32_t>(keys.at("market")), false, {{static_cast<std::int32_t>(dealGroup_), 999}});
    ASSERT_TRUE(RunUntil([&] { return Logged("Range check error"); }));
    EXPECT_TRUE(windows_.shown.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(terminal->control.IsConnected());

    // The file unit's failures: the document cannot be stored where a file
    // takes the folder's place; the sort file, not written where a folder
    // takes its place, cannot be read back.
    const std::string folder = DataFolderPath(DF_DealSign);
    const std::string place = folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    const std::string sortFile = place + "/_sort";
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
        std::string box;
    } cases[] = {
        {"a file for the folder",
         [&] {
             std::filesystem::remove_all(place);
             std::ofstream(place) << "not a folder";
         },
         [&] {
             std::filesystem::remove(place);
             std::filesystem::create_directories(place);
         },
         "iofile.saveF: Can't store file: " + place},
        {"a folder for the sort file",
         [&] {
             std::filesystem::remove(sortFile);
             std::filesystem::create_directories(sortFile);
         },
         [&] { std::filesystem::remove(sortFile); }, "outgoingfile: File not found: " + sortFile}};
    terminal->autoReconnect = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        if (!terminal->control.IsConnected()) {
            ASSERT_TRUE(terminal->LogIn("trader", "tr"));
        }
        c.spoil();
        reports_->Send(static_cast<std::int32_t>(keys.at("market")), false, {{static_cast<std::int32_t>(dealGroup_), 7}});
        const bool dropped = RunUntil([&] { return !boxes.shown.empty() && !terminal->control.IsConnected(); });
        c.mend();
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(windows_.shown.empty());
        // The lost connection asks its own question besides.
        std::vector<std::string> shown;
        for (const auto& box : boxes.shown)
            if (box.caption == "IOFileException") shown.push_back(box.text);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.box, 0), 0u) << shown[0];
    }
}

TEST_F(DealReport, AChangedDocumentChecksInvalid) {
    const Windows::Shown* shown = Report();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(ChangeLine(shown->path, "10", '9'));
    EXPECT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::Invalid);
}

TEST_F(DealReport, ACertificateThatDoesNotComeLeavesTheSignatureNotChecked) {
    const Windows::Shown* shown = Report();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::Valid);
    // The verifier still held the exchange's key from the check before.
    certificates_->silent = true;
    EXPECT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::NotChecked);
}

// The trader's side of the demo's repo deals: the automatic repo market's
// number 302 and the repo market's number 301.
class RepoDealReport : public TlsE2eTest {
protected:
    void SetUp() override {
        demo = true;
        TlsE2eTest::SetUp();
        OnServer([&](sim::Server& s) { s.config().keysFolder = server_.path(); });
        certificates_ = std::make_unique<Certificates>(*terminal);
        reports_ = std::make_unique<TDealReports>(
            terminal->protocol, terminal->keys, [this]() -> ICertificateForm& { return *certificates_; }, windows_);
        ASSERT_TRUE(terminal->LogIn("trader", "trader"));
    }
    void TearDown() override {
        reports_.reset();
        TlsE2eTest::TearDown();
    }

    std::int32_t DealGroup(const char* instrument) {
        return static_cast<std::int32_t>(OnServer([&](sim::Server& s) { return s.store().Find(keys.at(instrument))->Int("DealGroup"); }));
    }
    // The instrument's deals in the terminal, as its deals window shows them.
    bool LoadDeals(const char* instrument) {
        TItem* item = FindItem(wtInstruments, keys.at(instrument));
        TItemGroup* deals = FindGroup(static_cast<std::uint32_t>(DealGroup(instrument)));
        if (!item || !deals) return false;
        item->SetActive(true);
        terminal->protocol.ScheduleRefresh(*deals);
        return RunUntil([&] { return deals->GetCount() >= 1; });
    }
    const Windows::Shown* Report(std::int32_t market, const char* instrument, std::int32_t serial) {
        if (!LoadDeals(instrument)) return nullptr;
        const std::size_t before = windows_.shown.size();
        reports_->Send(market, true, {{DealGroup(instrument), serial}});
        if (!RunUntil([&] { return windows_.shown.size() > before; })) return nullptr;
        return &windows_.shown.back();
    }
    static std::vector<std::string> DealCells(const dealreport::Report& r) {
        for (const dealreport::Band& b : r.bands)
            if (b.type == dealreport::Band::Deal) return b.cells;
        return {};
    }

    Windows windows_;
    std::unique_ptr<Certificates> certificates_;
    std::unique_ptr<TDealReports> reports_;
};

TEST_F(RepoDealReport, TheAutomaticRepoMarketsReportChecksValid) {
    const Windows::Shown* shown = Report(dealreport::kAutoRepoMarket, "kztk7", 302);
    ASSERT_NE(shown, nullptr);
    const dealreport::Report& r = shown->report;
    EXPECT_EQ(r.kind, dealreport::Kind::AutoRepo);
    EXPECT_EQ(r.subtitle, "Он-лайн отчет по отдельной сделке авторепо");
    EXPECT_TRUE(boxes.shown.empty()) << "the terminal holds the requested deal";
    ASSERT_EQ(r.bands.size(), 5u);
    EXPECT_EQ(r.bands[0].cells[0], "ТОО Альфа Капитал");
    EXPECT_EQ(r.bands[2].cells[0], "RepoOpen");
    EXPECT_EQ(DealCells(r), (std::vector<std::string>{"302", "ALFA-R01", "12.0000", "100 000.00", "MOM048", "1 100",
                                                     "100 230.14", "91.3500", "12.0000", "ОК"}));
    EXPECT_EQ(shown->market, "Рынок автоматического репо");
    EXPECT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::Valid);
}

TEST_F(RepoDealReport, TheRepoReportTakesTheTerminalsDealAndChecksInvalidOnceChanged) {
    const std::int32_t market = static_cast<std::int32_t>(keys.at("repoMkt"));
    const Windows::Shown* shown = Report(market, "bondRepo", 301);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->path.substr(shown->path.size() - 5), "_repo");
    const dealreport::Report& r = shown->report;
    EXPECT_EQ(r.kind, dealreport::Kind::Repo);
    EXPECT_TRUE(boxes.shown.empty());
    const std::vector<std::string> cells = DealCells(r);
    ASSERT_EQ(cells.size(), 17u);
    EXPECT_EQ(cells[3], "S");
    EXPECT_EQ(cells[4], "BETA") << "the counterparty firm of the trader's deal";
    EXPECT_EQ(cells[9], "5 260.00");
    EXPECT_EQ(cells[10], "-5 278.00") << "an opening repo sold: the closing volume";
    EXPECT_EQ(shown->market, "Рынок репо");
    std::ifstream sortFile(DataFolderPath(DF_DealSign) + "_repo_sort", std::ios::binary);
    const std::string sorted{std::istreambuf_iterator<char>(sortFile), {}};
    EXPECT_EQ(sorted, r.sortFile) << "the sorted rows beside the document";
    EXPECT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::Valid);

    ASSERT_TRUE(ChangeLine(shown->path, "5 278.00", '6'));
    EXPECT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::Invalid);
    certificates_->silent = true;
    EXPECT_EQ(reports_->CheckSignature(shown->path), SignatureStatus::NotChecked) << "no certificate came";
}

// A requested deal that the terminal does not hold (its deals were never
// loaded): its row comes from the document alone, and a box says the deal
// was not found each time the deal is looked up: its row loaded once
// before the preview, then in the print pass loaded and asked for its
// counterparty. Every later print is a pass of its own: it looks the deal
// up again, with its boxes, and takes the deal once the terminal holds it.
TEST_F(RepoDealReport, EveryPrintPassLooksTheDealUpAgain) {
    const std::int32_t market = static_cast<std::int32_t>(keys.at("repoMkt"));
    reports_->Send(market, true, {{DealGroup("bondRepo"), 301}});
    ASSERT_TRUE(RunUntil([&] { return !windows_.shown.empty(); }));
    const dealreport::Report& r = windows_.shown.back().report;
    const std::vector<std::string> cells = DealCells(r);
    ASSERT_EQ(cells.size(), 17u) << "the row is shown all the same";
    EXPECT_EQ(cells[4], "-");
    const auto expectBoxes = [&](std::size_t n) {
        ASSERT_EQ(boxes.shown.size(), n);
        for (const auto& box : boxes.shown) {
            EXPECT_EQ(box.text, "NULL in getReportTRepoDeal");
            EXPECT_EQ(box.caption, Str(736)) << "no caption of its own";
        }
    };
    expectBoxes(3);

    ASSERT_TRUE(r.printAgain);
    dealreport::Report again = r;
    again.bands = r.printAgain();
    expectBoxes(5);
    EXPECT_EQ(DealCells(again), cells);

    boxes.shown.clear();
    ASSERT_TRUE(LoadDeals("bondRepo"));
    again.bands = r.printAgain();
    EXPECT_TRUE(boxes.shown.empty());
    const std::vector<std::string> held = DealCells(again);
    ASSERT_EQ(held.size(), 17u);
    EXPECT_EQ(held[4], "BETA") << "the counterparty firm of the deal now held";
    EXPECT_EQ(held[10], "-5 278.00") << "an opening repo sold: the closing volume";
}

}  // namespace
}  // namespace e2e
