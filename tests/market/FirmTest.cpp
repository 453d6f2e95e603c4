// The logged-in user's firm as the session reads it: its registration code
// begins the names of the files sent to the server, and its "Fizik" flag
// decides the key store a broker may choose.
#include <gtest/gtest.h>

#include "core/CurrentUser.h"
#include "core/ItemGroup.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "market/Firms.h"
#include "platform/Clock.h"
#include "tests/support/QuietRefreshLink.h"

namespace {

TEST(Firms, GiveTheSessionTheirCodeAndPhysicalFlag) {
    testenv::QuietRefreshLink link;
    FakeClock clock;
    TSession session{link, clock};
    session.RootGroups.CreateStandard();
    TSession* previous = InstallPart(&TSessionParts::Session, &session);
    TItemGroup* firms = FindGroup(4);
    ASSERT_NE(firms, nullptr);
    auto* firm = new TFirm(10, firms);
    firm->NickName = "ALFA";
    firm->LongCode = "F1";
    ASSERT_EQ(firms->Add(firm), 0);
    UserType = utTrader;
    session.State.LoggedIn = true;
    session.State.UserFirmId = 10;
    session.Refresh.Resume();  // nothing in flight: the first full update is over
    EXPECT_EQ(PaddedFirmCode(), "F1___");
    LoadFirmFizikFlag();
    EXPECT_FALSE(FirmFizikFlag());
    session.RootGroups.Clear();
    ClearGroupPaths();
    InstallPart(&TSessionParts::Session, previous);
    UserType = utNone;
}

}  // namespace
