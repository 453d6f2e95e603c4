// The session context: a context put in force takes over the program's
// parts (clock, system log, message boxes) and hands them back, while the
// session's parts stay its own; groups keep the context they were built in,
// and their items reach it through them; the trading date and the full
// update are the session's. Each context has a market of its own (groups by
// id and path, window-type lists), which a group or a list leaves as it
// goes, whichever context is in force then; a context that ends frees what
// its lists still own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/ItemGroup.h"
#include "core/MarketTables.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "tests/core/ItemFakes.h"
#include "tests/support/ContextSession.h"

namespace itemtest {
namespace {

class SessionContextTest : public ItemModel {};

TEST_F(SessionContextTest, TheProgramsPartsStayWhicheverContextIsInForce) {
    FakeClock clock;
    clock.Set({2025, 3, 14, 9, 30, 0, 0});
    IClock* previousClock = InstallPart(&TProgramParts::Clock, &clock);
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
    EXPECT_EQ(InstallPart(&TProgramParts::Clock, previousClock), &clock);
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

// A look-up of the context in force, and whether it answers what was built.
struct MarketLookUp {
    const char* what;
    std::function<bool()> findsBuilt;
};

TEST_F(SessionContextTest, AContextSeesTheGroupsPathsListsAndItemsOfItsOwnMarketOnly) {
    TSessionContext built;
    std::unique_ptr<TItemGroup> group;
    std::unique_ptr<TWndInfo> filtered;
    TItem* instrument = nullptr;
    std::string path;
    {
        TContextInForce inForce(built);
        group = std::make_unique<TItemGroup>(7, wtInstruments, nullptr);
        instrument = Make<Instrument>(70, group.get());
        ASSERT_EQ(group->Add(instrument), 0);
        EnterOwnPath(*group);
        path = group->Path();
        filtered = std::make_unique<TWndInfo>();
    }
    const std::vector<MarketLookUp> lookUps = {
        {"FindGroup", [&] { return FindGroup(7) == group.get(); }},
        {"GroupMap", [&] { return GroupMap().contains(7); }},
        {"GroupPathMap", [&] { return GroupPathMap().contains(path); }},
        {"TableWndInfo", [&] { return TableWndInfo(wtInstruments, false) == group->WndInfo(); }},
        {"GetWndInfo", [&] { return GetWndInfo(wtMMQuots, false) == filtered.get(); }},
        {"FilteredMMList", [&] { return FilteredMMList() == filtered.get(); }},
        {"FindItem", [&] { return FindItem(wtInstruments, 70) == instrument; }},
    };
    for (const MarketLookUp& row : lookUps) {
        {
            TContextInForce inForce(built);
            EXPECT_TRUE(row.findsBuilt()) << row.what << " in the context it was built in";
        }
        EXPECT_FALSE(row.findsBuilt()) << row.what << " in the idle context";
        TSessionContext other;
        TContextInForce inForce(other);
        EXPECT_FALSE(row.findsBuilt()) << row.what << " in another context";
    }
    group.reset();
    filtered.reset();
}

TEST_F(SessionContextTest, AGroupAndAListLeaveTheContextTheyWereBuiltInWhicheverIsInForce) {
    TSessionContext first;
    TSessionContext second;
    TItemGroup* firstGroup = nullptr;
    TWndInfo* firstFirms = nullptr;
    {
        TContextInForce inForce(first);
        firstGroup = new TItemGroup(7, wtInstruments, nullptr);
        ASSERT_EQ(firstGroup->Add(Make<Instrument>(70, firstGroup)), 0);
        EnterOwnPath(*firstGroup);
        ASSERT_EQ(FindGroup(7), firstGroup);  // found last: the look-up's shortcut holds it
        firstFirms = TableWndInfo(wtFirms, true);
    }
    TContextInForce inForce(second);
    // The same id, path and item number make another group, item and list here.
    auto* secondGroup = new TItemGroup(7, wtInstruments, nullptr);
    ASSERT_EQ(secondGroup->Add(Make<Instrument>(70, secondGroup)), 0);
    EnterOwnPath(*secondGroup);
    ASSERT_EQ(FindGroup(7), secondGroup);
    TWndInfo* secondFirms = TableWndInfo(wtFirms, true);
    ASSERT_NE(secondFirms, firstFirms);

    delete firstGroup;
    delete firstFirms;

    // What the second context has stands whole.
    EXPECT_EQ(FindGroup(7), secondGroup);
    EXPECT_EQ(GroupMap().size(), 1u);
    ASSERT_TRUE(GroupPathMap().contains(secondGroup->Path()));
    EXPECT_EQ(GroupPathMap().find(secondGroup->Path())->second, secondGroup);
    EXPECT_EQ(FindItem(wtInstruments, 70), secondGroup->Item(0));
    EXPECT_EQ(TableWndInfo(wtFirms, false), secondFirms);
    // And the first has nothing left of what went.
    TMarketTables& tables = first.MarketTables();
    EXPECT_EQ(tables.FindGroup(7), nullptr);
    EXPECT_TRUE(tables.Groups().empty());
    EXPECT_TRUE(tables.Paths().empty());
    EXPECT_EQ(tables.List(wtFirms, false), nullptr);
    ASSERT_NE(tables.List(wtInstruments, false), nullptr);
    EXPECT_EQ(tables.List(wtInstruments, false)->Count(), 0);
    delete secondGroup;
}

TEST_F(SessionContextTest, AContextThatEndsFreesWhatItsListsStillOwnWithTheGroupsTheyOwn) {
    const std::size_t before = TestItemBase::WholeCount();
    {
        TSessionContext ending;
        TContextInForce inForce(ending);
        // A market that only its list holds, owning a group of sectors.
        auto* markets = new TItemGroup(1, wtMarkets, nullptr);
        auto* market = Make<Market>(10, markets, "M");
        market->SetGroup(nullptr);
        delete markets;
        ASSERT_EQ(TableWndInfo(wtMarkets, true)->Add(market), 0);
        auto* sectors = new TItemGroup(100, wtSectors, market);
        market->AddSubGroup(sectors);
        EnterOwnPath(*sectors);
        ASSERT_EQ(sectors->Add(Make<Sector>(20, sectors, "S")), 0);
        ASSERT_EQ(TestItemBase::WholeCount(), before + 2);
    }
    EXPECT_EQ(TestItemBase::WholeCount(), before);
    EXPECT_TRUE(GroupMap().empty());
}

}  // namespace
}  // namespace itemtest
