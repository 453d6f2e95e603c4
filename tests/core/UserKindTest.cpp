// The user-kind tests and the add and delete permissions of every window
// type for every user kind.
#include "core/UserKind.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/ItemFakes.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

using namespace itemtest;

namespace {

using KindTest = bool (*)();
struct NamedTest {
    const char* name;
    KindTest test;
    // Kinds absent from the string must answer false, so a row checks refusals as well as matches.
    const char* trueFor;  // the kinds (digits) it answers true for
};

const NamedTest kTests[] = {
    {"IsRootUser", IsRootUser, "1"},          {"IsAdminUser", IsAdminUser, "8"},
    {"IsRootOrOper", IsRootOrOper, "12"},     {"IsRootOrTrading", IsRootOrTrading, "1367"},
    {"IsTradingUser", IsTradingUser, "367"},  {"IsItradUser", IsItradUser, "7"},
    {"IsBrokUser", IsBrokUser, "6"},          {"IsConfUser", IsConfUser, "4"},
    {"IsRootOrConf", IsRootOrConf, "14"},
};

TEST(UserKind, EachTestForEveryKind) {
    testenv::ContextSession login;
    // Kinds 0, 5 and 9 occur in no row of kTests, so every test must answer false for them. The
    // upper bound also keeps each kind a single digit, which the lookup below relies on.
    for (int kind = 0; kind <= 9; ++kind) {
        testenv::SetUserType(static_cast<uint8_t>(kind));
        for (const NamedTest& t : kTests) {
            // Kind 6 becomes '6': it is found in "1367", so IsRootOrTrading must be true, and not
            // in "12", so IsRootOrOper must be false.
            bool expected = std::string(t.trueFor).find(static_cast<char>('0' + kind)) != std::string::npos;
            EXPECT_EQ(t.test(), expected) << t.name << " for kind " << kind;
        }
    }
    // The loop leaves kind 9 set; clear it while the session object still exists.
    testenv::SetUserType(utNone);
}

// The matrix as the system documents it, one row per window type, one cell
// per user kind (root, operator, trader, confirming user, broker, internet
// trader, administrator): A add, a add only in a window of one group,
// D delete.
const char* const kMatrix[MaxWndType + 1][7] = {
    {},
    /* 1 */ {"AD", "AD", "", "", "", "", "A"},
    /* 2 */ {"aD", "aD", "", "", "", "", "a"},
    /* 3 */ {"aD", "aD", "", "", "", "", "a"},
    /* 4 */ {"aD", "aD", "A", "", "", "", "a"},
    /* 5 */ {"AD", "AD", "", "", "", "", "A"},
    /* 6 */ {"AD", "AD", "", "", "AD", "", "A"},
    /* 7 */ {"AD", "AD", "", "", "AD", "", "A"},
    /* 8 */ {"a", "a", "a", "", "a", "", "a"},
    /* 9 */ {"AD", "AD", "A", "", "AD", "", "AD"},
    /* 10 */ {"AD", "AD", "", "", "AD", "", "A"},
    /* 11 */ {"AD", "AD", "", "", "", "", "A"},
    /* 12 */ {"AD", "AD", "AD", "", "AD", "", "AD"},
    /* 13 */ {"aD", "D", "aD", "", "D", "", ""},
    /* 14 */ {"a", "", "a", "", "", "", ""},
    /* 15 */ {"aD", "D", "aD", "", "", "", ""},
    /* 16 */ {"a", "", "a", "", "", "", ""},
    /* 17 */ {"D", "D", "D", "", "", "", ""},
    /* 18 */ {"AD", "AD", "", "", "", "", "A"},
    /* 19 */ {"", "", "", "", "", "", ""},
    /* 20 */ {"", "", "", "", "", "", ""},
    /* 21 */ {"AD", "AD", "", "", "", "", "A"},
    /* 22 */ {"AD", "AD", "", "", "", "", "A"},
    /* 23 */ {"D", "D", "", "", "D", "", ""},
    /* 24 */ {"AD", "AD", "", "", "", "", "A"},
    /* 25 */ {"AD", "AD", "", "", "", "", "A"},
    /* 26 */ {"D", "D", "D", "D", "D", "D", "D"},
    /* 27 */ {"", "", "", "", "", "", ""},
    /* 28 */ {"AD", "AD", "", "", "", "", "A"},
    /* 29 */ {"AD", "AD", "", "", "", "", "A"},
    /* 30 */ {"aD", "aD", "", "", "", "", "a"},
    /* 31 */ {"AD", "AD", "", "", "", "", "A"},
    /* 32 */ {"AD", "AD", "", "", "", "", "A"},
    /* 33 */ {"AD", "AD", "", "", "", "", "A"},
    /* 34 */ {"A", "A", "", "", "", "", "A"},
    /* 35 */ {"AD", "AD", "", "", "", "", "A"},
};
// Entry k names the user kind of column k in kMatrix, so the two must keep the same order.
const uint8_t kMatrixKinds[7] = {utRoot, utOperator, utTrader, utConfirming, utBroker, utItrader, utAdmin};

// As a member of the derived class, the session is made after the ItemModel base and destroyed
// before it.
class Permissions : public ItemModel {
protected:
    //! The session that holds the user's kind.
    testenv::ContextSession ownSession_;
};

TEST_F(Permissions, MatrixOfEveryWindowTypeForEveryUserKind) {
    // Starts at 1 because row 0 is only a filler that lets the type number index the matrix
    // directly. Its cells are null pointers, which must not reach the std::string below; a new
    // window type therefore needs its own row.
    for (int t = 1; t <= MaxWndType; ++t) {
        // Fetched once per type, before the kind changes, so the same list has to answer by the
        // current kind at each call.
        TWndInfo* list = GetWndInfo(t, true);
        for (int k = 0; k < 7; ++k) {
            testenv::SetUserType(kMatrixKinds[k]);
            const std::string cell = kMatrix[t][k];
            const bool add = cell.find('A') != std::string::npos;
            // A full add right includes adding in a group window. For type 13 and root, "aD" gives
            // add false, addInGroup true and del true.
            const bool addInGroup = add || cell.find('a') != std::string::npos;
            const bool del = cell.find('D') != std::string::npos;
            const std::string where = "type " + std::to_string(t) + ", kind " + std::to_string(kMatrixKinds[k]);
            main.active = true;
            main.activeGid = 0;
            EXPECT_EQ(list->CanAdd(), add) << where << ", window over the type";
            // Any group id other than 0 stands for a window of one group; 0 above stood for a
            // window over the whole type.
            main.activeGid = 77;
            EXPECT_EQ(list->CanAdd(), addInGroup) << where << ", window of one group";
            // The group id stays 77, so the refusal can come only from the missing active window.
            main.active = false;
            EXPECT_FALSE(list->CanAdd()) << where << ", no active window";
            // Asked while no window is active: the right to delete must not depend on one.
            EXPECT_EQ(list->CanDelete(), del) << where;
        }
    }
}

TEST_F(Permissions, NobodyLoggedInMayOnlyDeleteInactiveTransits) {
    // An active window of one group is where both 'A' and 'a' would permit adding, so a refusal
    // below is due to the user kind.
    main.active = true;
    main.activeGid = 5;
    // The three numbers that no row of kTests lists.
    for (uint8_t kind : {uint8_t{0}, uint8_t{5}, uint8_t{9}}) {
        testenv::SetUserType(kind);
        for (int t = 1; t <= MaxWndType; ++t) {
            TWndInfo* list = GetWndInfo(t, true);
            EXPECT_FALSE(list->CanAdd()) << t;
            // Inactive transits are the one type whose matrix row gives D to all seven kinds, and
            // the right holds even without a known kind.
            EXPECT_EQ(list->CanDelete(), t == wtInactiveTransit) << t;
        }
    }
}

}  // namespace
