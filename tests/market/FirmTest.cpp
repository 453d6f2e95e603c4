// The logged-in user's firm as the session reads it: its registration code
// begins the names of the files sent to the server, and its "Fizik" flag
// decides the key store a broker may choose. A user with no firm (a
// confirming user) takes its organisation's registration number.
#include <gtest/gtest.h>

#include "core/CurrentUser.h"
#include "core/ItemGroup.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "market/Firms.h"
#include "market/Organs.h"
#include "platform/Clock.h"
#include "tests/support/QuietRefreshLink.h"
#include "tests/support/SessionState.h"

namespace {

// A session of its own with the standard root groups, the user logged in.
class Firms : public ::testing::Test {
protected:
    void SetUp() override {
        session.RootGroups.CreateStandard();
        previous_ = InstallPart(&TSessionParts::Session, &session);
        session.State.LoggedIn = true;
    }
    void TearDown() override {
        session.RootGroups.Clear();
        ClearGroupPaths();
        InstallPart(&TSessionParts::Session, previous_);
        testenv::SetUserType(utNone);
    }

    testenv::QuietRefreshLink link;
    FakeClock clock;
    TSession session{link, clock};

private:
    TSession* previous_ = nullptr;
};

TEST_F(Firms, GiveTheSessionTheirCodeAndPhysicalFlag) {
    TItemGroup* firms = FindGroup(4);
    ASSERT_NE(firms, nullptr);
    auto* firm = new TFirm(10, firms);
    firm->NickName = "ALFA";
    firm->LongCode = "F1";
    ASSERT_EQ(firms->Add(firm), 0);
    testenv::SetUserType(utTrader);
    session.State.UserFirmId = 10;
    session.Refresh.Resume();  // nothing in flight: the first full update is over
    EXPECT_EQ(PaddedFirmCode(), "F1___");
    LoadFirmFizikFlag();
    EXPECT_FALSE(FirmFizikFlag());
}

TEST_F(Firms, AConfirmingUserTakesItsOrganisationsRegistrationNumber) {
    TItemGroup* organs = FindGroup(3);
    ASSERT_NE(organs, nullptr);
    auto* organ = new TOrgan(30, organs);
    organ->OrganName = "Alpha Invest";
    organ->BankAcc = "RN1";
    ASSERT_EQ(organs->Add(organ), 0);
    testenv::SetUserType(utConfirming);
    session.State.UserOrganId = 30;
    EXPECT_EQ(PaddedFirmCode(), "RN1__");
}

}  // namespace
