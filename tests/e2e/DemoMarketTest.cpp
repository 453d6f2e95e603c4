// The demo market end to end: a user of every kind logs in and loads it,
// and every item the terminal then holds equals the simulator's object
// field by field: markets, sectors and groups with their trading
// parameters, the instruments (shares, a coupon bond, a bond paying by a
// schedule of dates, a discount bill in a call auction, an automatic-repo
// instrument), transit orders in every state and the removed ones,
// depository messages, currencies, firms and users. Every instrument is
// selected, so its orders, quotation lines and deals are loaded too.
#include <set>

#include "core/WndInfo.h"
#include "market/Instrument.h"
#include "market/Transit.h"
#include "sim/core/Scenario.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

struct DemoUser {
    const char* nick;
    int kind;
};

class DemoMarket : public E2eTest, public ::testing::WithParamInterface<DemoUser> {
protected:
    void SetUp() override {
        desk.selectAll = true;
        UserType = utNone;
        keys = sim::LoadScenarioFile(simulator.server(), ZARQ_TEST_DATA_DIR "/../sim/scenarios/demo.json");
        port = simulator.Start();
        terminal = std::make_unique<Terminal>(port);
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

    marketfakes::Desk desk;
};

TEST_P(DemoMarket, LoadsWithEveryFieldAsTheServerHasIt) {
    const DemoUser& u = GetParam();
    ASSERT_TRUE(terminal->LogIn(u.nick, u.nick));
    EXPECT_EQ(UserType, u.kind);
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

TEST_F(DemoMarket, RootHoldsEveryTransitOrderCurrentAndRemoved) {
    ASSERT_TRUE(terminal->LogIn("root", "root"));
    const std::set<std::uint32_t> current = OnServerOfType(TTransit::Type);
    const std::set<std::uint32_t> removed = OnServerOfType(TDelTransit::Type);
    EXPECT_FALSE(current.empty());
    EXPECT_FALSE(removed.empty());
    EXPECT_EQ(HeldOfWindow(wtTransit), current);
    EXPECT_EQ(HeldOfWindow(wtInactiveTransit), removed);
    EXPECT_EQ(Differences("root"), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
