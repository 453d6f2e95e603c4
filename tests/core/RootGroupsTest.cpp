// The root groups: the standard table, made once and torn down in one go,
// the finders by id, nick and code, and the working days of the calendar.
#include "core/RootGroups.h"

#include <gtest/gtest.h>

#include <set>

#include "core/ItemGroup.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "tests/core/ItemFakes.h"

#include "tests/core/SessionFixture.h"

using namespace sessiontest;
using namespace protomodel;

namespace {

constexpr int32_t Date(int y, int m, int d) { return y << 16 | m << 8 | d; }

class RootGroupsTest : public SessionTest {
protected:
    TRootGroups& roots = session.RootGroups;
    //! The calendar of December 2026 from the given days; `holidays` are not working days.
    void Calendar(std::initializer_list<int> days, std::initializer_list<int> holidays = {}) {
        for (int d : days) {
            const bool off = std::find(holidays.begin(), holidays.end(), d) != holidays.end();
            Make<CalendarDay>(*FindGroup(gidCalendar), static_cast<uint32_t>(5000 + d),
                              {"", "", Date(2026, 12, d), static_cast<char>(off ? fNonWorking : 0)});
        }
    }
};

TEST_F(RootGroupsTest, StandardGroupsInTheirOrder) {
    roots.CreateStandard();
    const std::vector<std::pair<uint32_t, int>> expected = {
        {19, 7},  {21, 6},  {20, 35}, {3, 11},  {4, 10},  {5, 9},   {6, 17},  {8, 5},   {2, 1},   {7, 18}, {9, 20},
        {11, 24}, {12, 26}, {10, 23}, {22, 25}, {13, 27}, {14, 28}, {15, 29}, {16, 31}, {17, 32}, {23, 33}};
    ASSERT_EQ(roots.Count(), 21);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(roots.Group(i)->GID, expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(roots.Group(i)->WndType(), expected[static_cast<size_t>(i)].second);
        EXPECT_EQ(roots.IndexOf(expected[static_cast<size_t>(i)].first), i);
        EXPECT_EQ(roots.Group(i)->Owner(), nullptr);
    }
    // Eight requests go out, group 19 as the trade-account request; the rest wait.
    ASSERT_EQ(link.requests.size(), 8u);
    EXPECT_EQ(link.requests[0], (Request{19, 1, 0, true}));
    EXPECT_EQ(session.Refresh.RefreshesInFlight(), 8);
    // A second registration adds nothing.
    roots.CreateStandard();
    roots.AddGroup(8, wtMarkets);
    EXPECT_EQ(roots.Count(), 21);
    EXPECT_EQ(FindGroup(8)->WndType(), wtCurrencies);
    EXPECT_EQ(CashAccGroup(), FindGroup(21));
}

TEST_F(RootGroupsTest, ClearTakesEverythingAndSendsNothingQueued) {
    roots.CreateStandard();
    Make<Firm>(*FindGroup(gidFirms), 1010, {"Alfa", "ALFA"});
    link.requests.clear();
    roots.Clear();
    EXPECT_EQ(roots.Count(), 0);
    EXPECT_TRUE(link.requests.empty());
    EXPECT_EQ(session.Refresh.RefreshesInFlight(), 0);
    EXPECT_EQ(roots.FindFirm(1010), nullptr);
    EXPECT_EQ(CashAccGroup(), nullptr);
    EXPECT_EQ(TrdAccGroup(), nullptr);
    EXPECT_EQ(FindGroup(gidFirms), nullptr);
    EXPECT_TRUE(GroupPathMap().empty());
}

TEST_F(RootGroupsTest, ClearingTheMarketLeavesNoTraceForTheNextLogin) {
    struct Case {
        const char* name;
        bool survivor;  // a group of instruments that no root group owns stays
    };
    const Case cases[] = {{"the whole market", false}, {"a group outside it stays", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> instruments;
        // Two markets, each with its instruments' group; each login the same.
        auto load = [&] {
            roots.CreateStandard();
            instruments.clear();
            for (uint32_t m = 0; m < 2; ++m) {
                Market& market = MakeOwner<Market>(*FindGroup(gidMarkets), 100 + m, 900 + m);
                EnterOwnPath(*market.child);
                for (uint32_t i = 0; i < 40; ++i) {
                    const uint32_t id = 1000 + m * 100 + i;
                    Make<Instrument>(*market.child, id, {"I" + std::to_string(id)});
                    instruments.push_back(id);
                }
            }
        };
        load();
        TItemGroup* kept = nullptr;
        if (c.survivor) {
            kept = &Group(800, wtInstruments);
            Make<Instrument>(*kept, 5000, {"kept"});
            EnterGroupPath("saved path", *kept);
            EnterOwnPath(*kept);
        }
        // While the market goes, the windows are told of each item and
        // group; an item freed before a notice is no longer found by number.
        int deleted = 0, resets = 0, foundAfterFree = 0;
        {
            itemtest::RecordingMain main;
            std::set<uint32_t> told, freed;
            main.onAction = [&](const itemtest::RecordingMain::Action& a) {
                if (a.action == caItemDeleted) {
                    told.insert(a.objId);
                    ++deleted;
                }
                if (a.action != caGroupReset) return;
                ++resets;
                // The group's items are freed by now, and those told before.
                freed.insert(told.begin(), told.end());
                for (uint32_t id : freed) foundAfterFree += FindItem(wtMarkets, id) || FindItem(wtInstruments, id);
            };
            roots.Clear();
        }
        EXPECT_EQ(foundAfterFree, 0);
        EXPECT_EQ(deleted, 82) << "every market and instrument told once";
        EXPECT_EQ(resets, 23) << "every root group and sub-group told once";
        for (uint32_t id : instruments) EXPECT_EQ(FindItem(wtInstruments, id), nullptr);
        EXPECT_EQ(FindItem(wtMarkets, 100), nullptr);
        EXPECT_EQ(FindGroup(900), nullptr);
        if (c.survivor) {
            EXPECT_EQ(GroupMap().size(), 1u);
            EXPECT_EQ(FindItem(wtInstruments, 5000), kept->Item(0));
            ASSERT_EQ(GroupPathMap().size(), 2u);
            EXPECT_EQ(GroupPathMap().find("saved path")->second, kept);
            EXPECT_EQ(GroupPathMap().find(kept->Path())->second, kept);
            EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 1);
        } else {
            EXPECT_TRUE(GroupMap().empty());
            EXPECT_TRUE(GroupPathMap().empty());
            EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 0);
        }
        // The next login takes the same numbers, groups and paths again.
        ASSERT_NO_THROW(load());
        for (uint32_t id : instruments) EXPECT_NE(FindItem(wtInstruments, id), nullptr);
        EXPECT_EQ(GroupPathMap().find(FindGroup(901)->Path())->second, FindGroup(901));
        roots.Clear();
        if (kept) {
            EXPECT_EQ(GroupPathMap().size(), 2u);
            Destroy(*kept);
        }
        EXPECT_TRUE(GroupMap().empty());
        EXPECT_TRUE(GroupPathMap().empty());
    }
}

TEST_F(RootGroupsTest, ChartGroupsAreMadeAnew) {
    roots.CreateStandard();
    Make<Graf>(*FindGroup(gidGraf), 1, {"point"});
    link.requests.clear();
    roots.ResetGrafGroup();
    EXPECT_EQ(FindGroup(gidGraf)->GetCount(), 0);
    EXPECT_EQ(FindGroup(gidGraf)->WndType(), 31);
    EXPECT_EQ(roots.IndexOf(gidGraf), roots.Count() - 1);
    EXPECT_EQ(roots.Count(), 21);
    roots.ResetGrafHistGroup();
    EXPECT_EQ(roots.IndexOf(gidGrafHist), roots.Count() - 1);
    // Each asks for its refresh like any new group (eight are in flight: queued).
    EXPECT_TRUE(FindGroup(gidGraf)->Refresh.queued);
    roots.Clear();
    roots.ResetGrafGroup();  // after a logout: only the chart group
    EXPECT_EQ(roots.Count(), 1);
}

TEST_F(RootGroupsTest, FindersByIdNickAndCode) {
    roots.CreateStandard();
    Make<Organ>(*FindGroup(gidOrgans), 30, {"Org", "ORG"});
    Make<Firm>(*FindGroup(gidFirms), 31, {"Firm", "FIRM"});
    Make<Market>(*FindGroup(gidMarkets), 32, {"Рынок", "ж"});
    Make<Market>(*FindGroup(gidMarkets), 33, {"Shares", "s"});
    Make<Trader>(*FindGroup(gidUsers), 34, {"Trader", "Trader"});
    EXPECT_EQ(roots.FindOrgan(30)->ObjID, 30u);
    EXPECT_EQ(roots.FindFirm(31)->ObjID, 31u);
    EXPECT_EQ(roots.FindMarket(32)->ObjID, 32u);
    EXPECT_EQ(roots.FindFirm(30), nullptr);
    EXPECT_EQ(roots.FindMarketByCode("Ж")->ObjID, 32u);
    EXPECT_EQ(roots.FindMarketByCode("S")->ObjID, 33u);
    EXPECT_EQ(roots.FindMarketByCode("x"), nullptr);
    EXPECT_EQ(roots.FindUserByNick("Trader")->ObjID, 34u);
    EXPECT_EQ(roots.FindUserByNick("trader"), nullptr);
    EXPECT_EQ(TrdAccGroup(), FindGroup(19));
}

TEST_F(RootGroupsTest, WorkingDaysOfTheCalendar) {
    roots.CreateStandard();
    Calendar({1, 2, 3, 4}, {2});
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 1), 0), Date(2026, 12, 1));
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 1), 1), Date(2026, 12, 3));
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 1), 2), Date(2026, 12, 4));
    // A calendar that ends first gives the date back, as does a date beyond
    // it or one inside it that it does not hold.
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 1), 3), Date(2026, 12, 1));
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 11), 1), Date(2026, 12, 11));
    Calendar({10});
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 6), 2), Date(2026, 12, 6));
    EXPECT_EQ(roots.LastCalendarDay(), Date(2026, 12, 10));
    // With no calendar at all nothing moves.
    EXPECT_EQ(CalendarWorkingDayAfter({}, Date(2026, 12, 4), 1), Date(2026, 12, 4));
}

TEST_F(RootGroupsTest, CalendarChangesReachTheLookups) {
    roots.CreateStandard();
    Calendar({1, 2, 3});
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 1), 1), Date(2026, 12, 2));
    // The server makes day 2 a holiday: the next lookup knows it.
    TItemGroup& calendar = *FindGroup(gidCalendar);
    Body flags;
    flags.Char(fNonWorking);
    Change(*calendar.FindById(5002), 7, 5, flags);
    EXPECT_EQ(roots.WorkingDayAfter(Date(2026, 12, 1), 1), Date(2026, 12, 3));
}

TEST_F(RootGroupsTest, NextWorkingDateFromTheTradingDate) {
    roots.CreateStandard();
    session.State.TradeDate = Date(2026, 12, 12);  // a Saturday
    int y = 0, m = 0, d = 0;
    roots.NextWorkingDate(0, y, m, d);  // not in the calendar: past the weekend
    EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(2026, 12, 14));
    Calendar({12, 13, 14, 15}, {12, 13, 14});
    roots.NextWorkingDate(0, y, m, d);
    EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(2026, 12, 15));
    roots.NextWorkingDate(3, y, m, d);  // Dec 15, a working day
    EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(2026, 12, 15));
    roots.NextWorkingDate(20, y, m, d);  // Jan 1 2027, a Friday, not in the calendar
    EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(2027, 1, 1));
    // A trading date that is no date fails the conversion; the outputs stay.
    for (const int32_t bad : {0, Date(2026, 2, 30), Date(2026, 13, 1)}) {
        session.State.TradeDate = bad;
        try {
            roots.NextWorkingDate(0, y, m, d);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode") << bad;
        }
        EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(2027, 1, 1)) << bad;
    }
}

TEST_F(RootGroupsTest, LoginFieldsWithoutASessionAreZero) {
    session.State.UserFirmId = 5;
    session.State.UserOrganId = 6;
    session.State.TradeDate = 7;
    EXPECT_EQ(GetUserFirmId(), 5u);
    EXPECT_EQ(GetUserOrganId(), 6u);
    EXPECT_EQ(SessionContext().TradeDate(), 7);
    TSession* mine = InstallPart(&TSessionParts::Session, nullptr);
    EXPECT_EQ(GetUserFirmId(), 0u);
    EXPECT_EQ(SessionContext().TradeDate(), 0);
    InstallPart(&TSessionParts::Session, mine);
}

}  // namespace
