// The demo market end to end: a user of every kind logs in and loads it,
// and every item the terminal then holds equals the simulator's object
// field by field: markets, sectors and groups with their trading
// parameters, the instruments (shares, a coupon bond, a bond paying by a
// schedule of dates, a discount bill in a call auction, an automatic-repo
// instrument), transit orders in every state and the removed ones,
// depository messages, currencies, firms and users. Every instrument is
// selected, so its orders, quotation lines and deals are loaded too.
#include <set>
#include <string>

#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/Instrument.h"
#include "market/Orders.h"
#include "market/Transit.h"
#include "net/ServerError.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Scenario.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

struct DemoUser {
    const char* nick;
    int kind;
};

// The demo scenario on the simulator and a terminal pointed at it.
class DemoSession : public E2eTest {
protected:
    void SetUp() override {
        desk.selectAll = true;
        SetUpDemo();
    }
    //! The numbers of the server's objects of a class.
    std::set<std::uint32_t> OnServerOfType(int type) {
        return OnServer([type](sim::Server& s) {
            std::set<std::uint32_t> ids;
            for (const auto& [gid, g] : s.store().Groups())
                for (std::uint32_t id : g.members)
                    if (s.store().Find(id)->Type() == type) ids.insert(id);
            return ids;
        });
    }
    //! The numbers of the terminal's items of a window type.
    static std::set<std::uint32_t> HeldOfWindow(TWndType type) {
        std::set<std::uint32_t> ids;
        if (TWndInfo* info = TableWndInfo(type, false))
            for (int i = 0; i < info->Count(); ++i) ids.insert(info->Item(i)->ObjID);
        return ids;
    }

    static std::set<std::string> HeldAccounts() {
        std::set<std::string> names;
        if (TWndInfo* info = TableWndInfo(wtTrdAccounts, false))
            for (int i = 0; i < info->Count(); ++i)
                if (const auto* account = dynamic_cast<const TTrdAcc*>(info->Item(i))) names.insert(account->AccName);
        return names;
    }
    static TOrder* HeldOrder(std::uint32_t number) {
        if (TWndInfo* info = TableWndInfo(wtOrders, false))
            for (int i = 0; i < info->Count(); ++i)
                if (auto* order = dynamic_cast<TOrder*>(info->Item(i)); order && order->Number == number) return order;
        return nullptr;
    }
    std::int64_t ServerState(std::uint32_t number) {
        return OnServer([&](sim::Server& s) -> std::int64_t {
            for (const auto& [gid, g] : s.store().Groups())
                for (std::uint32_t id : g.members)
                    if (const sim::Object* o = s.store().Find(id); o->Type() == TLimOrder::Type && o->Int("Number") == number)
                        return o->Int("State");
            return -1;
        });
    }

    marketfakes::Desk desk;
};

class DemoMarket : public DemoSession, public ::testing::WithParamInterface<DemoUser> {};

TEST_P(DemoMarket, LoadsWithEveryFieldAsTheServerHasIt) {
    const DemoUser& u = GetParam();
    ASSERT_TRUE(terminal->LogIn(u.nick, u.nick));
    EXPECT_EQ(UserType(), u.kind);
    EXPECT_EQ(Differences(u.nick), std::vector<std::string>{});
    // Every user sees every instrument of the demo.
    const std::set<std::uint32_t> instruments = OnServerOfType(TCurInstr::Type);
    EXPECT_FALSE(instruments.empty());
    EXPECT_EQ(HeldOfWindow(wtInstruments), instruments);
    EXPECT_TRUE(BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoMarket,
                         ::testing::Values(DemoUser{"root", 1}, DemoUser{"oper", 2}, DemoUser{"trader", 3},
                                           DemoUser{"conf", 4}, DemoUser{"broker", 6}, DemoUser{"itrader", 7},
                                           DemoUser{"admin", 8}),
                         [](const auto& info) { return std::string(info.param.nick); });

TEST_F(DemoSession, RootHoldsEveryTransitOrderCurrentAndRemoved) {
    ASSERT_TRUE(terminal->LogIn("root", "root"));
    const std::set<std::uint32_t> current = OnServerOfType(TTransit::Type);
    const std::set<std::uint32_t> removed = OnServerOfType(TDelTransit::Type);
    EXPECT_FALSE(current.empty());
    EXPECT_FALSE(removed.empty());
    EXPECT_EQ(HeldOfWindow(wtTransit), current);
    EXPECT_EQ(HeldOfWindow(wtInactiveTransit), removed);
    EXPECT_EQ(Differences("root"), std::vector<std::string>{});
}

// The members kept apart: each user holds only the trade accounts (and so
// the positions) its server shows it, and a withdrawal of another firm's
// order that reaches the server anyway (as an outside program's would, past
// the terminal's own check) is refused with "no rights", shown to the user,
// and changes nothing.
struct AccountsCase {
    const char* nick;
    std::set<std::string> accounts;
};

class ShownAccounts : public DemoSession, public ::testing::WithParamInterface<AccountsCase> {};

TEST_P(ShownAccounts, EachUserHoldsItsOwnFirmsAccountsOnly) {
    const AccountsCase& c = GetParam();
    ASSERT_TRUE(terminal->LogIn(c.nick, c.nick));
    EXPECT_EQ(HeldAccounts(), c.accounts);
    EXPECT_EQ(Differences(c.nick), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Demo, ShownAccounts,
    ::testing::Values(AccountsCase{"trader", {"ALFA-01", "ALFA-CL1", "ALFA-R01"}},
                      AccountsCase{"trader2", {"BETA-01", "BETA-R01"}},
                      AccountsCase{"broker", {"BETA-01", "BETA-R01", "GAMMA-01"}}, AccountsCase{"itrader", {"GAMMA-01"}},
                      AccountsCase{"conf", {"ALFA-01", "ALFA-CL1", "ALFA-R01"}},
                      AccountsCase{"oper", {"ALFA-01", "ALFA-CL1", "ALFA-R01", "BETA-01", "BETA-R01", "GAMMA-01"}},
                      AccountsCase{"root", {"ALFA-01", "ALFA-CL1", "ALFA-R01", "BETA-01", "BETA-R01", "GAMMA-01"}}),
    [](const auto& info) { return std::string(info.param.nick); });

TEST_F(DemoSession, AnotherFirmsOrderIsNotWithdrawnAndTheRefusalIsShown) {
    ASSERT_TRUE(terminal->LogIn("trader", "trader"));
    TOrder* theirs = HeldOrder(103);  // trader2's, of BETA
    ASSERT_NE(theirs, nullptr);
    EXPECT_FALSE(theirs->ActName(1).has_value());
    EXPECT_FALSE(theirs->MayDelete());
    // The trader works through the trade library: a refusal is shown only
    // with the setting that shows them on.
    theirs->Withdraw();
    ASSERT_TRUE(RunUntil([&] { return terminal->protocol.Actions().Empty(); }));
    EXPECT_TRUE(BoxTexts().empty());
    terminal->mo = true;
    theirs->Withdraw();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find(ServerErrorText(sim::kErrNoRights)), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(ServerState(103), 65) << "still live and partly filled";
    // The user's own order goes.
    TOrder* ours = HeldOrder(101);
    ASSERT_NE(ours, nullptr);
    ASSERT_TRUE(ours->ActName(1).has_value());
    ours->DoAction(1);
    EXPECT_EQ(BoxTexts().size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return HeldOrder(101) == nullptr; }));
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
