// The date in a received document's name and the prefix of a sent file.
#include "core/DocNames.h"

#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "tests/core/SessionFixture.h"
#include "tests/support/SessionState.h"

using namespace sessiontest;
using namespace protomodel;

namespace {

struct NameCase {
    const char* name;
    const char* date;
};

class DocNameDate : public ::testing::TestWithParam<NameCase> {};

// After ten characters come two each for day, month and year, and the century is always written as
// 20: "101225" gives 10-12-2025, and a year of 99 gives 2099.
TEST_P(DocNameDate, ReadsCharactersElevenToSixteen) {
    EXPECT_EQ(DocNameDateText(GetParam().name), GetParam().date);
}

// A missing part stays empty while the dashes and the 20 remain. The characters are not tested for
// digits, so a letter in the year's place is copied into the text.
INSTANTIATE_TEST_SUITE_P(Names, DocNameDate,
                         ::testing::Values(NameCase{"0123456789101225.pdf", "10-12-2025"},
                                           NameCase{"ABCDEFGHIJ311299.doc", "31-12-2099"},
                                           NameCase{"0123456789010522", "01-05-2022"},
                                           // Shorter names give what they have, never more.
                                           NameCase{"012345678910", "10--20"},
                                           NameCase{"0123456789101", "10-1-20"}, NameCase{"", "--20"},
                                           // Cyrillic letters count as one character each.
                                           NameCase{"ЯИН0000001140325.pdf", "14-03-2025"},
                                           NameCase{"ЯИН00000011403ю", "14-03-20ю"}));

class SendFilePrefixTest : public SessionTest {
protected:
    // The server date outlives the test, so the value read when the fixture was built is put back
    // here.
    ~SendFilePrefixTest() override { testenv::SetServerDate(savedDate_); }
    int32_t savedDate_ = ServerDate();
};

TEST_F(SendFilePrefixTest, PaddedFirmAndServerDate) {
    session.RootGroups.CreateStandard();
    Make<Firm>(*FindGroup(gidFirms), 10, {"Alfa", "AB"});
    session.State.LoginNick = "bob";
    testenv::SetUserType(utTrader);
    // The firm's code is found through the login state and the firm id, so both are set before the
    // prefix is asked for.
    session.State.LoggedIn = true;
    session.State.UserFirmId = 10;
    testenv::SetServerDate(TDate1(std::chrono::year_month_day{std::chrono::year{2025}, std::chrono::month{12},
                                                      std::chrono::day{10}})
                     .Packed());
    // The code is padded to five characters, "AB___", and another underscore follows, which makes
    // four in a row before the date.
    EXPECT_EQ(SendFilePrefix(), "AB____101225_");
    testenv::SetServerDate(TDate1(std::chrono::year_month_day{std::chrono::year{2003}, std::chrono::month{1},
                                                      std::chrono::day{5}})
                     .Packed());
    // Day, month and year take two digits each, so 5 January 2003 keeps its zeros: 050103.
    EXPECT_EQ(SendFilePrefix(), "AB____050103_");
}

}  // namespace
