// The signed reports of the demo's repo deals as the simulator answers a
// trader: the automatic repo market's deal in fifteen lines, the repo
// market's in twenty under a name that ends "_repo", each deal of the
// asking member only, and a report of other deals without repo deals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "sim/engine/DealReports.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Server.h"

namespace {

// Built from the source directory given at compile time, so the tests do not depend on the
// directory they are run from.
const std::string kKeys = std::string(ZARQ_SOURCE_DIR) + "/tests/vectors/security";

const std::string kDemo = std::string(ZARQ_SOURCE_DIR) + "/sim/scenarios/demo.json";

// The parts of a decoded answer that the tests compare. It stays at its defaults when the server
// gave no answer.
struct Answer {
    std::string name;
    std::vector<std::string> lines;  // UTF-8, without the footer
    std::int32_t market = 0, count = 0;
};

class RepoDealReports : public ::testing::Test {
protected:
    void SetUp() override {
        // Maps the scenario's names to object ids. Tests look objects up by name, and at() throws
        // if the scenario no longer has one.
        keys_ = sim::LoadScenarioFile(server_, kDemo);
    }

    std::uint32_t DealGroup(const char* instrument) {
        return static_cast<std::uint32_t>(server_.store().Find(keys_.at(instrument))->Int("DealGroup"));
    }

    // The answer to the trader's request for one deal.
    Answer Ask(std::int32_t market, bool repo, std::uint32_t gid, std::int32_t serial) {
        sim::Writer w;
        // The fields go by position: market, the number 1, the repo flag, then the deal's group
        // and serial number.
        w.Long(market).Long(1).Long(repo ? 1 : 0).Long(static_cast<std::int32_t>(gid)).Long(serial);
        const std::string body = w.Body();
        sim::Reader request(body);
        const sim::Object& alfa = *server_.store().Find(keys_.at("alfa"));
        // Asks as a trader, kind 3, of the firm "alfa"; the deals reported are judged from this
        // member's side.
        const sim::Member trader{alfa.id, static_cast<std::uint32_t>(alfa.Int("OrganId")), 3};
        std::string note;
        const std::string answer = sim::DealReportAnswer(server_.store(), trader, request, kKeys, {0x0a0702, 0x07e9030e}, note);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the empty answer returned below.
        EXPECT_FALSE(answer.empty()) << note;
        Answer a;
        if (answer.empty()) return a;
        sim::Reader r(answer);
        // The answer is read strictly in order, so even the text that no test looks at has to be
        // taken before the name.
        EXPECT_EQ(r.Char(), sim::kFile);
        EXPECT_EQ(r.Char(), 5);
        r.Text();
        a.name = r.Text();
        const std::string document = r.Blob();
        a.market = r.Long();
        a.count = r.Long();
        std::string line;
        // Stops at the first blank line, which cuts off the footer; without a blank line the whole
        // document is taken. Carriage returns are dropped, and each line is turned from code page
        // 866 into UTF-8 to match the literals in the tests.
        for (char c : document.substr(0, document.find("\n\n"))) {
            if (c == '\n') {
                a.lines.push_back(ToUtf8(CodePage::Dos866, line));
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        // The cut falls before the line break, so the last line has none and must be added here.
        if (!line.empty()) a.lines.push_back(ToUtf8(CodePage::Dos866, line));
        return a;
    }

    sim::Server server_;
    std::map<std::string, std::uint32_t> keys_;
};

TEST_F(RepoDealReports, TheAutomaticRepoMarketsDealInFifteenLines) {
    const Answer a = Ask(1354624, true, DealGroup("kztk7"), 302);
    EXPECT_EQ(a.market, 1354624);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.name.find("_repo"), std::string::npos);
    // An ASSERT, because the lines below index up to 14 and must not run on a shorter report.
    ASSERT_EQ(a.lines.size(), 15u);
    EXPECT_EQ(a.lines[3], "ALFA") << "the trading code";
    EXPECT_EQ(a.lines[4], "RepoOpen");
    EXPECT_EQ(a.lines[5], "302");
    EXPECT_EQ(a.lines[6], "ALFA-R01");
    EXPECT_EQ(a.lines[8], "100 000.00");
    EXPECT_EQ(a.lines[9], "MOM048") << "the collateral";
    EXPECT_EQ(a.lines[10], "1100");
    EXPECT_EQ(a.lines[11], "100 230.14");
    EXPECT_EQ(a.lines[14], "ОК");
}

TEST_F(RepoDealReports, TheRepoMarketsDealInTwentyLinesUnderARepoName) {
    const std::int32_t market = static_cast<std::int32_t>(keys_.at("repoMkt"));
    const Answer a = Ask(market, true, DealGroup("bondRepo"), 301);
    EXPECT_EQ(a.market, market);
    // Guards the subtraction below, which would wrap round on a name shorter than five characters.
    ASSERT_GE(a.name.size(), 5u);
    EXPECT_EQ(a.name.substr(a.name.size() - 5), "_repo");
    // A single deal fills twenty lines, so a second side in the report would show in this count.
    ASSERT_EQ(a.lines.size(), 20u) << "the trader's side only";
    EXPECT_EQ(a.lines[3], "Рынок репо");
    EXPECT_EQ(a.lines[4], "301");
    EXPECT_EQ(a.lines[5], "MUM120_R");
    EXPECT_EQ(a.lines[6], "ALFA-R01");
    EXPECT_EQ(a.lines[7], "Продажа");
    EXPECT_EQ(a.lines[8], "РООК");
    EXPECT_EQ(a.lines[11], "50");
    EXPECT_EQ(a.lines[12], "5 260.00");
    EXPECT_EQ(a.lines[13], "5 278.00");
}

TEST_F(RepoDealReports, AReportOfOtherDealsLeavesRepoDealsOut) {
    // The same market, group and serial number as in the test before, with only the repo flag
    // turned off, so the empty report is due to the flag alone.
    const Answer a = Ask(static_cast<std::int32_t>(keys_.at("repoMkt")), false, DealGroup("bondRepo"), 301);
    EXPECT_EQ(a.count, 0);
    EXPECT_TRUE(a.lines.empty());
}

}  // namespace
