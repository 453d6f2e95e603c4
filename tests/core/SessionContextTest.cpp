// The session context: a context put in force takes over the program's
// parts (clock, system log, message boxes) and hands them back, while the
// session's parts stay its own; groups keep the context they were built in,
// and their items reach it through them; the trading date and the full
// update are the session's.
#include <gtest/gtest.h>

#include <memory>

#include "core/Common.h"
#include "core/SessionContext.h"
#include "tests/core/ItemFakes.h"
#include "tests/support/ContextSession.h"

namespace itemtest {
namespace {

class SessionContextTest : public ItemModel {};

TEST_F(SessionContextTest, AContextInForceTakesOverTheProgramsPartsAndHandsThemBack) {
    FakeClock clock;
    clock.Set({2025, 3, 14, 9, 30, 0, 0});
    IClock* previousClock = InstallPart(&TSessionParts::Clock, &clock);
    TSessionContext& before = SessionContext();
    {
        TSessionContext mine;
        TContextInForce inForce(mine);
        EXPECT_EQ(&SessionContext(), &mine);
        EXPECT_EQ(&Clock(), &clock);
        WriteLog("in the engine's context");
        MsgBox("a box");
        // The session's parts are the context's own: none yet.
        EXPECT_NE(&MainServices(), &main);
        EXPECT_EQ(ProtocolServices(), nullptr);
        // A log installed meanwhile is the program's: it stays after the context.
        testenv::FakeSystemLog later;
        WriteLog("to the later log");
        EXPECT_EQ(later.lines, std::vector<std::string>{"to the later log"});
    }
    EXPECT_EQ(&SessionContext(), &before);
    EXPECT_EQ(&MainServices(), &main);
    EXPECT_EQ(ProtocolServices(), &protocol);
    EXPECT_EQ(log.lines.front(), "in the engine's context");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "a box");
    EXPECT_EQ(InstallPart(&TSessionParts::Clock, previousClock), &clock);
    EXPECT_NE(&Clock(), &clock);
}

TEST_F(SessionContextTest, GroupsKeepTheContextTheyWereBuiltInAndTheirItemsReachIt) {
    TItemGroup* markets = Root(1, wtMarkets);
    TSessionContext& builtIn = SessionContext();
    TSessionContext other;
    TContextInForce inForce(other);
    RecordingMain otherMain;  // installed into the context in force
    auto* market = Make<Market>(10, markets, "M");
    ASSERT_EQ(markets->Add(market), 0);
    auto* sectors = new TItemGroup(100, wtSectors, market);
    market->AddSubGroup(sectors);
    EXPECT_EQ(&markets->Context(), &builtIn);
    EXPECT_EQ(&sectors->Context(), &builtIn) << "a sub-group is its owner's";
    EXPECT_EQ(&market->Context(), &builtIn);
    auto* sector = Make<Sector>(20, sectors, "S");
    ASSERT_EQ(sectors->Add(sector), 0);
    sector->SetActive(true);
    EXPECT_EQ(main.Ids(caItemAdded), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(main.Ids(caItemChanged), std::vector<uint32_t>{20});
    EXPECT_TRUE(otherMain.actions.empty());
    sector->RequestUpdate();
    EXPECT_EQ(protocol.getItems.size(), 1u);
    DropRoot(markets);
}

TEST_F(SessionContextTest, TheTradingDateAndTheFullUpdateAreTheSessions) {
    TItemGroup* group = Root(4, wtInstruments);
    EXPECT_EQ(SessionContext().TradeDate(), 0);
    EXPECT_FALSE(SessionContext().FullUpdateRunning());
    {
        testenv::ContextSession login;
        login.session.State.TradeDate = 0x07E9030E;
        EXPECT_EQ(SessionContext().TradeDate(), 0x07E9030E);
        EXPECT_EQ(group->Context().TradeDate(), 0x07E9030E);
        login.StartFullUpdate(*group);
        EXPECT_TRUE(SessionContext().FullUpdateRunning());
        login.EndFullUpdate(*group);
        EXPECT_FALSE(SessionContext().FullUpdateRunning());
    }
    EXPECT_EQ(SessionContext().TradeDate(), 0);
}

}  // namespace
}  // namespace itemtest
