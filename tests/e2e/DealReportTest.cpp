// The signed report of a deal, asked for over TLS from the simulator, which
// signs it with the trading server's key: the document is stored and read,
// and its signature checks valid with the certificate asked for this
// check; a changed document checks invalid, and a check whose certificate
// does not come stays "not checked" even right after a valid one.
#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/Folders.h"
#include "docs/DealReports.h"
#include "net/SignWrappers.h"
#include "sim/core/Scenario.h"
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

TEST_F(DealReport, AChangedDocumentChecksInvalid) {
    const Windows::Shown* shown = Report();
    ASSERT_NE(shown, nullptr);
    std::string bytes;
    {
        std::ifstream in(shown->path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t quantity = bytes.find("\r\n10\r\n");
    ASSERT_NE(quantity, std::string::npos);
    bytes[quantity + 2] = '9';
    std::ofstream(shown->path, std::ios::binary | std::ios::trunc) << bytes;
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

}  // namespace
}  // namespace e2e
