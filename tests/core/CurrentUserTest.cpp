// The logged-in user's own items and the tests that read the user item:
// found by the login nick, looked for again only when the users or the nick
// changed, and answering as the user's kind and flags say.
#include "core/CurrentUser.h"

#include <gtest/gtest.h>

#include "tests/core/SessionFixture.h"
#include "tests/support/SessionState.h"

using namespace sessiontest;
using namespace protomodel;

namespace {

class CurrentUserTest : public SessionTest {
protected:
    void SetUp() override {
        // The standard groups must exist first, because Users() dereferences what FindGroup
        // returns.
        session.RootGroups.CreateStandard();
        session.State.LoginNick = "bob";
    }
    TItemGroup& Users() { return *FindGroup(gidUsers); }
    Trader& User(uint32_t id, const std::string& nick, char flags = 0) {
        return Make<Trader>(Users(), id, {nick, nick, 0, flags});
    }
    // Sets the kind, the login mark and the firm and organisation ids, but neither the nick nor a
    // user item. CurrentUser finds its item without this call; the tests that depend on the kind
    // or the firm need it.
    void Login(uint8_t kind, uint32_t firm = 0, uint32_t organ = 0) {
        testenv::SetUserType(kind);
        session.State.LoggedIn = true;
        session.State.UserFirmId = firm;
        session.State.UserOrganId = organ;
    }
};

TEST_F(CurrentUserTest, FoundByTheNickExactly) {
    User(1, "Bob");
    // The comparison is case-sensitive: "Bob" is no match for the nick "bob".
    EXPECT_EQ(CurrentUser(), nullptr);
    Trader& bob = User(2, "bob");
    EXPECT_EQ(CurrentUser(), &bob);
    session.State.LoginNick = "Bob";
    EXPECT_EQ(CurrentUser()->ObjID, 1u);
}

TEST_F(CurrentUserTest, FollowsTheUsersGroup) {
    // This call matters for what follows: it lets the answer "none" be kept, so the user's arrival
    // has to make it outdated.
    EXPECT_EQ(CurrentUser(), nullptr);
    EXPECT_TRUE(IsDllUser());  // not arrived yet
    // The user arrives after an answer "none" was kept.
    Trader& bob = User(2, "bob", fDll);
    EXPECT_EQ(CurrentUser(), &bob);
    EXPECT_TRUE(IsDllUser());
    // A change letter renames the user: the old answer is not kept.
    Body nick;
    nick.Text("robert");
    Change(bob, 5, 3, nick);
    // The nick is still "bob" but the item is now "robert", so a remembered pointer would be the
    // wrong answer here.
    EXPECT_EQ(CurrentUser(), nullptr);
    session.State.LoginNick = "robert";
    EXPECT_EQ(CurrentUser(), &bob);
    // The user goes.
    Users().DeleteById(2, true);
    // The item has been deleted, so handing out the remembered pointer again would be a use of
    // freed memory or of an item no longer in the group.
    EXPECT_EQ(CurrentUser(), nullptr);
    EXPECT_TRUE(IsDllUser());
}

TEST_F(CurrentUserTest, LogoutAndReloginLookAgain) {
    User(2, "bob", fDll);
    EXPECT_TRUE(IsDllUser());
    session.ClearLogin();
    // The users group still holds bob; clearing the login alone is enough to lose him.
    EXPECT_EQ(CurrentUser(), nullptr);
    session.RootGroups.Clear();
    // With the groups gone the lookup must cope with having no users group at all.
    EXPECT_EQ(CurrentUser(), nullptr);
    session.RootGroups.CreateStandard();
    session.State.LoginNick = "bob";
    User(2, "bob");
    EXPECT_NE(CurrentUser(), nullptr);
    // The new item has the same id and nick but no fDll. A kept answer from the first login would
    // still say true.
    EXPECT_FALSE(IsDllUser());
}

struct KindCase {
    uint8_t kind;
    char flags;
    bool brokAdmin, operMakler, dll;
};

class UserFlagsTest : public CurrentUserTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(UserFlagsTest, KindAndFlags) {
    const KindCase& c = GetParam();
    Login(c.kind);
    // Without an item these two answer false, whereas IsDllUser answers true until an item says
    // otherwise.
    EXPECT_FALSE(IsBrokAdmin());  // no user item yet
    EXPECT_FALSE(IsOperMakler());
    User(2, "bob", c.flags);
    EXPECT_EQ(IsBrokAdmin(), c.brokAdmin);
    EXPECT_EQ(IsOperMakler(), c.operMakler);
    EXPECT_EQ(IsDllUser(), c.dll);
}

// The admin flag counts for utBroker alone and the makler flag for utOperator alone, while fDll
// counts whatever the kind: the utTrader row has all three flags and passes only the last test.
INSTANTIATE_TEST_SUITE_P(Kinds, UserFlagsTest,
                         ::testing::Values(KindCase{utBroker, fAdmin, true, false, false},
                                           KindCase{utBroker, fMakler | fDll, false, false, true},
                                           KindCase{utOperator, fMakler, false, true, false},
                                           KindCase{utOperator, fAdmin, false, false, false},
                                           KindCase{utTrader, fAdmin | fMakler | fDll, false, false, true},
                                           KindCase{5, fAdmin | fMakler, false, false, false}));

TEST_F(CurrentUserTest, FirmOrganisationAndTheirCodes) {
    EXPECT_EQ(CurrentFirmCode(), "");
    // With no firm or organisation the code is empty and the padding fills all five places.
    EXPECT_EQ(PaddedFirmCode(), "_____");
    Make<Firm>(*FindGroup(gidFirms), 10, {"Alfa", "AB"});
    Make<Organ>(*FindGroup(gidOrgans), 20, {"Org", "ЖЗИ"});
    Make<Firm>(*FindGroup(gidFirms), 11, {"Long", "ABCDEFG"});
    Login(utTrader, 10);
    EXPECT_EQ(CurrentFirm()->ObjID, 10u);
    EXPECT_EQ(CurrentOrgan(), nullptr);
    EXPECT_EQ(PaddedFirmCode(), "AB___");
    Login(utConfirming, 0, 20);
    EXPECT_EQ(CurrentOrgan()->ObjID, 20u);
    // With firm id 0 the code comes from the organisation. Its three letters take six bytes in
    // UTF-8, so counting bytes would add no padding.
    EXPECT_EQ(PaddedFirmCode(), "ЖЗИ__");  // characters, not bytes
    Login(utBroker, 11);
    // Five is a minimum width: a code of seven letters is not cut.
    EXPECT_EQ(PaddedFirmCode(), "ABCDEFG");
}

TEST_F(CurrentUserTest, FirmFizikFlagIsCopiedOnlyWhenItMayBe) {
    Make<Firm>(*FindGroup(gidFirms), 10, {"Alfa", "A", 0, 0});
    Login(utTrader, 10);
    // Firm 10 has no fFizik, so true here is the value held before anything was copied from a
    // firm.
    EXPECT_TRUE(FirmFizikFlag());
    LoadFirmFizikFlag();  // the first full update is still pending
    EXPECT_TRUE(FirmFizikFlag());
    // Passes over all the groups are repeated until nothing is in flight or queued, which ends the
    // first full update and lets the flag be copied.
    while (session.Refresh.RefreshesInFlight() > 0 || session.Refresh.QueueHead())
        for (int i = 0; i < session.RootGroups.Count(); ++i) session.Refresh.FinishRefresh(*session.RootGroups.Group(i));
    ASSERT_FALSE(session.Refresh.FirstUpdatePending());
    LoadFirmFizikFlag();
    EXPECT_FALSE(FirmFizikFlag());
    // Not for root, and kept across a logout.
    Make<Firm>(*FindGroup(gidFirms), 11, {"Beta", "B", 0, fFizik});
    Login(utRoot, 11);
    LoadFirmFizikFlag();
    // Firm 11 does carry fFizik, so a copy would have turned the flag to true.
    EXPECT_FALSE(FirmFizikFlag());
    Login(utBroker, 99);  // a firm not loaded
    LoadFirmFizikFlag();
    // A firm that is not found leaves the flag at its last value.
    EXPECT_FALSE(FirmFizikFlag());
    Login(utBroker, 11);
    LoadFirmFizikFlag();
    EXPECT_TRUE(FirmFizikFlag());
}

}  // namespace
