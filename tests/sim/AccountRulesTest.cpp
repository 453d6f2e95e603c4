// Who may open accounts: cash and trade accounts are opened by root, the
// operators and the brokers; a trade account's name is taken once, unless
// root opens it. Positions are left to their own rules.
#include <gtest/gtest.h>

#include "sim/engine/AccountRules.h"
#include "sim/engine/Catalogue.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Store.h"

namespace {

using namespace sim;

struct AccountCase {
    const char* what;
    int kind;  // the login answer's user kind; 0 the simulator's own callers
    int type;
    const char* name;
    std::uint16_t refusal;
};

class AccountRules : public ::testing::TestWithParam<AccountCase> {
protected:
    AccountRules() : store(Catalogue::Builtin()) {
        const TypeDef& t = *Catalogue::Builtin().Find(23);
        Values v = Catalogue::Blank(t);
        v.SetStr(t, t.Find("Name"), "TAKEN");
        store.Create(23, 19, v);
    }
    Store store;
};

TEST_P(AccountRules, OfANewAccount) {
    const AccountCase& c = GetParam();
    const TypeDef& t = *Catalogue::Builtin().Find(c.type);
    Values v = Catalogue::Blank(t);
    if (const int name = t.Find("Name"); name >= 0) v.SetStr(t, name, c.name);
    Requester who;
    who.kind = c.kind;
    EXPECT_EQ(AccountRefusal(store, who, t, v), c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AccountRules,
    ::testing::Values(AccountCase{"TraderCash", 3, 21, "", kErrNoRights},
                      AccountCase{"TraderTrade", 3, 23, "NEW", kErrNoRights},
                      AccountCase{"ConfirmingTrade", 4, 23, "NEW", kErrNoRights},
                      AccountCase{"AdministratorCash", 8, 21, "", kErrNoRights},
                      AccountCase{"InternetTraderTrade", 7, 23, "NEW", kErrNoRights},
                      AccountCase{"BrokerCash", 6, 21, "", 0},
                      AccountCase{"OperatorTrade", 2, 23, "NEW", 0},
                      AccountCase{"OperatorDuplicate", 2, 23, "TAKEN", kErrDuplicateName},
                      AccountCase{"BrokerDuplicate", 6, 23, "TAKEN", kErrDuplicateName},
                      AccountCase{"RootDuplicate", 1, 23, "TAKEN", 0},
                      AccountCase{"OtherCase", 2, 23, "taken", 0},
                      AccountCase{"SimulatorDuplicate", 0, 23, "TAKEN", 0},
                      AccountCase{"TraderPosition", 3, 25, "", 0}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
