// Group refresh: at most eight requests in flight and a queue behind them,
// broken requests found when their group is scheduled again, restarts and
// their sweep, inactive owners that pass their turn on, the first full
// update, and a new login that inherits nothing in flight.
#include "core/GroupRefresh.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/Common.h"
#include "core/WndInfo.h"
#include "tests/core/SessionFixture.h"

using namespace sessiontest;
using protomodel::BOrder;
using protomodel::Instrument;
using protomodel::Market;
using protomodel::Order;

namespace {

class GroupRefreshTest : public SessionTest {
protected:
    TGroupRefresh& refresh = session.Refresh;

    //! n root-less groups of currencies with ids from `first`; each sends
    //! its first request when made.
    std::vector<TItemGroup*> Groups(uint32_t first, int n) {
        std::vector<TItemGroup*> made;
        for (int i = 0; i < n; ++i) made.push_back(&Group(first + static_cast<uint32_t>(i), wtCurrencies));
        return made;
    }
    size_t LogCount(const std::string& line) const { return std::count(log.lines.begin(), log.lines.end(), line); }
};

TEST_F(GroupRefreshTest, EightInFlightTheNinthWaitsForTheFirstToFinish) {
    auto groups = Groups(100, 9);
    EXPECT_EQ(link.TakeGids(), (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(refresh.RefreshesInFlight(), 8);
    EXPECT_TRUE(groups[8]->Refresh.queued);
    EXPECT_EQ(refresh.QueueHead(), groups[8]);
    EXPECT_TRUE(refresh.FullUpdateRunning());

    refresh.FinishRefresh(*groups[3]);
    EXPECT_EQ(link.TakeGids(), std::vector<uint32_t>{108});
    EXPECT_EQ(refresh.RefreshesInFlight(), 8);
    EXPECT_FALSE(groups[8]->Refresh.queued);
    EXPECT_TRUE(groups[8]->Refresh.inFlight);
    EXPECT_EQ(refresh.QueueHead(), nullptr);
}

// A full update counts the groups it asked for, queued ones too, and the
// groups that have arrived; the next update counts afresh.
TEST_F(GroupRefreshTest, AFullUpdateCountsTheGroupsAskedAndArrived) {
    auto groups = Groups(100, 10);
    EXPECT_EQ(refresh.GroupsAsked(), 10);
    EXPECT_EQ(refresh.GroupsDone(), 0);
    for (int i = 0; i < 4; ++i) refresh.FinishRefresh(*groups[size_t(i)]);
    EXPECT_EQ(refresh.GroupsDone(), 4);
    refresh.FinishRefresh(*groups[0]);
    EXPECT_EQ(refresh.GroupsDone(), 4) << "a group that is not out does not arrive twice";
    for (int i = 4; i < 10; ++i) refresh.FinishRefresh(*groups[size_t(i)]);
    EXPECT_FALSE(refresh.FullUpdateRunning());
    EXPECT_EQ(refresh.GroupsDone(), 10);
    refresh.ScheduleRefresh(*groups[2]);
    EXPECT_EQ(refresh.GroupsAsked(), 1);
    EXPECT_EQ(refresh.GroupsDone(), 0);
}

// The objects that arrive while a full update runs are its progress; the
// next update counts afresh, and objects between updates count nowhere.
TEST_F(GroupRefreshTest, AFullUpdateCountsTheObjectsThatArrive) {
    refresh.ObjectArrived();
    EXPECT_EQ(refresh.ObjectsReceived(), 0) << "no update runs";
    auto groups = Groups(100, 2);
    for (int i = 0; i < 1500; ++i) refresh.ObjectArrived();
    EXPECT_EQ(refresh.ObjectsReceived(), 1500);
    for (auto& group : groups) refresh.FinishRefresh(*group);
    refresh.ObjectArrived();
    EXPECT_EQ(refresh.ObjectsReceived(), 1500) << "the last update's count stays";
    refresh.ScheduleRefresh(*groups[0]);
    EXPECT_EQ(refresh.ObjectsReceived(), 0);
}

TEST_F(GroupRefreshTest, RequestNumbersGrowAndAnEndFreesTheGroup) {
    auto groups = Groups(100, 2);
    ASSERT_EQ(link.requests.size(), 2u);
    EXPECT_EQ(link.requests[0], (Request{100, 1, 0, false}));
    EXPECT_EQ(link.requests[1], (Request{101, 2, 0, false}));
    refresh.SetStamp(*groups[0], 55);
    refresh.FinishRefresh(*groups[0]);
    EXPECT_EQ(groups[0]->Refresh.requestNumber, 0u);
    EXPECT_FALSE(groups[0]->Refresh.inFlight);
    refresh.ScheduleRefresh(*groups[0]);
    EXPECT_EQ(link.requests.back(), (Request{100, 3, 55, false}));
}

TEST_F(GroupRefreshTest, QueuedGroupKeepsItsPlaceOrGoesAtOnce) {
    auto groups = Groups(100, 11);
    link.TakeGids();
    // Eight in flight: scheduling the second queued group again keeps the queue's order.
    clock.Advance(1000);
    refresh.ScheduleRefresh(*groups[9]);
    EXPECT_TRUE(link.requests.empty());
    EXPECT_EQ(refresh.QueueHead(), groups[8]);
    EXPECT_EQ(groups[9]->Refresh.deadline, 1000 + 10 * 15 * 1000);
    // Fewer than eight: it goes at once and leaves the queue.
    refresh.FinishRefresh(*groups[0]);
    refresh.FinishRefresh(*groups[1]);
    EXPECT_EQ(link.TakeGids(), (std::vector<uint32_t>{108, 109}));
    refresh.FinishRefresh(*groups[2]);
    EXPECT_EQ(link.TakeGids(), std::vector<uint32_t>{110});
    EXPECT_EQ(refresh.QueueHead(), nullptr);
}

TEST_F(GroupRefreshTest, InFlightBeforeItsDeadlineNothingAfterItBroken) {
    TItemGroup& group = Group(8, wtCurrencies);
    link.TakeGids();
    clock.Advance(10 * 15 * 1000 - 1);
    refresh.ScheduleRefresh(group);
    EXPECT_TRUE(link.requests.empty());
    const std::string broken = "Broken refresh: Group 8 of type " + Title(wtCurrencies);
    EXPECT_EQ(LogCount(broken), 0u);

    clock.Advance(1);
    refresh.ScheduleRefresh(group);
    EXPECT_EQ(LogCount(broken), 1u);
    ASSERT_EQ(link.requests.size(), 1u);
    EXPECT_EQ(link.requests[0].number, 2u);  // a new request
    EXPECT_EQ(refresh.RefreshesInFlight(), 1);
}

// The deadlines run on the 64-bit monotonic clock: a request sent just
// before a 32-bit millisecond count would wrap (49.7 days) is neither
// broken at once nor left in flight past its deadline.
TEST_F(GroupRefreshTest, DeadlinesHoldAcrossTheWrapOfA32BitTick) {
    clock.Advance((int64_t{1} << 32) - 1000);
    TItemGroup& group = Group(8, wtCurrencies);
    link.TakeGids();
    clock.Advance(2000);
    refresh.ScheduleRefresh(group);
    EXPECT_TRUE(link.requests.empty()) << "not broken at once";
    const std::string broken = "Broken refresh: Group 8 of type " + Title(wtCurrencies);
    EXPECT_EQ(LogCount(broken), 0u);
    clock.Advance(10 * 15 * 1000 - 2000);
    refresh.ScheduleRefresh(group);
    EXPECT_EQ(LogCount(broken), 1u);
    EXPECT_EQ(link.requests.size(), 1u);
}

TEST_F(GroupRefreshTest, FirstFullUpdateEndsOnceAfterEachLogin) {
    auto groups = Groups(100, 2);
    EXPECT_TRUE(refresh.FirstUpdatePending());
    int finished = 0;
    refresh.SetFirstUpdateFinished([&] { ++finished; });
    refresh.FinishRefresh(*groups[0]);
    EXPECT_TRUE(refresh.FirstUpdatePending());
    refresh.FinishRefresh(*groups[1]);
    EXPECT_FALSE(refresh.FirstUpdatePending());
    EXPECT_FALSE(refresh.FullUpdateRunning());
    EXPECT_EQ(LogCount("First Full Update Finish"), 1u);
    // A later pass only ends the full update.
    refresh.ScheduleRefresh(*groups[0]);
    EXPECT_TRUE(refresh.FullUpdateRunning());
    refresh.FinishRefresh(*groups[0]);
    EXPECT_FALSE(refresh.FullUpdateRunning());
    EXPECT_EQ(LogCount("First Full Update Finish"), 1u);
    EXPECT_EQ(finished, 1);
}

TEST_F(GroupRefreshTest, RestartMarksStaleWaitsForTheNextPassAndSweepsAtItsEnd) {
    TItemGroup& instruments = Group(40, wtInstruments);
    Instrument& instrument = MakeOwner<Instrument>(instruments, 2001, 41);
    instrument.SetActive(true);
    TItemGroup& orders = *instrument.child;
    Make<Order>(orders, 1);
    Make<Order>(orders, 2);
    Make<BOrder>(orders, 3);
    refresh.SetStamp(orders, 90);
    link.requests.clear();
    refresh.ScheduleRefresh(orders);
    const uint32_t number = orders.Refresh.requestNumber;
    const int inFlight = refresh.RefreshesInFlight();

    refresh.RestartRefresh(orders);
    EXPECT_TRUE(orders.FindById(1)->Stale);
    EXPECT_TRUE(orders.FindById(2)->Stale);
    EXPECT_FALSE(orders.FindBOrder(3)->Stale);
    // Nothing is asked until the group is scheduled again: out of flight,
    // stamp 0, every item still there and stale.
    EXPECT_EQ(link.requests.size(), 1u);
    EXPECT_FALSE(orders.Refresh.inFlight);
    EXPECT_FALSE(orders.Refresh.queued);
    EXPECT_EQ(orders.Refresh.stamp, 0);
    EXPECT_EQ(refresh.RefreshesInFlight(), inFlight - 1);
    EXPECT_TRUE(orders.Refresh.sweepPending);
    EXPECT_NE(orders.FindById(1), nullptr);
    refresh.FinishRefresh(orders);
    EXPECT_NE(orders.FindById(1), nullptr) << "no pass is out: nothing to finish, nothing swept";

    // The next pass starts from stamp 0 and sweeps at its end.
    refresh.ScheduleRefresh(orders);
    ASSERT_EQ(link.requests.size(), 2u);
    EXPECT_EQ(link.requests.back(), (Request{41, number + 1, 0, false}));
    orders.FindById(2)->Stale = false;  // the server still has it
    refresh.FinishRefresh(orders);
    EXPECT_EQ(orders.FindById(1), nullptr);
    EXPECT_NE(orders.FindById(2), nullptr);
    EXPECT_NE(orders.FindBOrder(3), nullptr);
    EXPECT_FALSE(orders.Refresh.sweepPending);
}

TEST_F(GroupRefreshTest, InactiveOwnersPassTheirTurnToTheQueue) {
    TItemGroup& instruments = Group(40, wtInstruments);
    // Eight busy groups (the instruments' and 100..106); behind them 107, thousands of order groups of
    // instruments that were active when queued, then one ready group.
    auto busy = Groups(100, 8);
    std::vector<Instrument*> owners;
    for (uint32_t i = 0; i < 5000; ++i) {
        Instrument& owner = Make<Instrument>(instruments, 3000 + i);
        owner.SetActive(true);
        owner.child = &Group(10000 + i, wtOrders, &owner);
        owners.push_back(&owner);
    }
    TItemGroup& ready = Group(200, wtCurrencies);
    EXPECT_TRUE(owners.back()->child->Refresh.queued);
    refresh.FinishRefresh(instruments);  // group 107 goes: the queue starts with the orders
    for (Instrument* owner : owners) owner->SetActive(false);
    link.requests.clear();
    // An inactive group hands its turn to the head of the queue, which is
    // inactive too, and so on down the whole run: a loop, not a call deep.
    refresh.ScheduleRefresh(*owners.front()->child);
    for (Instrument* owner : owners) EXPECT_FALSE(owner->child->Refresh.queued);
    EXPECT_TRUE(link.requests.empty());  // still eight in flight: the ready group waits
    EXPECT_EQ(refresh.QueueHead(), &ready);
    refresh.FinishRefresh(*busy[0]);
    EXPECT_EQ(link.TakeGids(), std::vector<uint32_t>{200});
}

TEST_F(GroupRefreshTest, PositionAccountGroupsWaitDuringTheFirstLoad) {
    TItemGroup& positions = Group(60, wtPosAccounts);
    EXPECT_FALSE(positions.Refresh.inFlight);
    EXPECT_TRUE(link.requests.empty());
    refresh.ClearFirstLoad();
    TItemGroup& later = Group(61, wtPosAccounts);
    EXPECT_TRUE(later.Refresh.inFlight);
}

TEST_F(GroupRefreshTest, TradeAccountsUseTheirOwnRequestDuringTheFirstLoad) {
    Group(19, wtTrdAccounts);
    EXPECT_TRUE(link.requests.back().tradeAccounts);
    refresh.ClearFirstLoad();
    refresh.FinishRefresh(*FindGroup(19));
    refresh.ScheduleRefresh(*FindGroup(19));
    EXPECT_FALSE(link.requests.back().tradeAccounts);
}

TEST_F(GroupRefreshTest, NotRegisteredSendsNothingAndQueuesNothing) {
    link.registered = false;
    TItemGroup& group = Group(8, wtCurrencies);
    EXPECT_TRUE(link.requests.empty());
    EXPECT_FALSE(group.Refresh.inFlight);
    EXPECT_FALSE(group.Refresh.queued);
    EXPECT_EQ(refresh.RefreshesInFlight(), 0);
}

// A broken session leaves groups waiting for answers that never come: the
// new login makes every group idle, and the registration starts their passes
// again, so the first full update ends and nothing stays counted.
TEST_F(GroupRefreshTest, ReloginInheritsNothingInFlight) {
    auto groups = Groups(100, 10);
    refresh.SetStamp(*groups[2], 77);
    link.requests.clear();
    refresh.ResetGroupRefresh();
    EXPECT_EQ(refresh.RefreshesInFlight(), 0);
    EXPECT_EQ(refresh.QueueHead(), nullptr);
    for (TItemGroup* g : groups) {
        EXPECT_FALSE(g->Refresh.inFlight);
        EXPECT_FALSE(g->Refresh.queued);
        EXPECT_EQ(g->Refresh.requestNumber, 0u);
    }
    EXPECT_EQ(groups[2]->Refresh.stamp, 77);
    EXPECT_TRUE(refresh.FirstUpdatePending());

    refresh.Resume();
    EXPECT_EQ(link.requests.size(), 8u);
    EXPECT_EQ(link.requests[2], (Request{102, link.requests[2].number, 77, false}));
    for (TItemGroup* g : groups)
        if (g->Refresh.inFlight) refresh.FinishRefresh(*g);
    for (TItemGroup* g : groups)
        if (g->Refresh.inFlight) refresh.FinishRefresh(*g);
    EXPECT_EQ(refresh.RefreshesInFlight(), 0);
    EXPECT_FALSE(refresh.FirstUpdatePending());
}

// What a relogin starts again is what was cut off at that moment: the
// requests out by their numbers, then the queue; not the groups whose pass
// ended or that went while their request was out.
TEST_F(GroupRefreshTest, ReloginResumesExactlyTheGroupsCutOffInTheirOrder) {
    auto groups = Groups(100, 12);  // 100..107 in flight, 108..111 queued
    refresh.FinishRefresh(*groups[1]);
    refresh.FinishRefresh(*groups[0]);
    Destroy(*groups[3]);
    EXPECT_EQ(link.TakeGids(), (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));
    refresh.ResetGroupRefresh();
    for (TItemGroup* g : {groups[0], groups[2], groups[8], groups[11]}) {
        EXPECT_FALSE(g->Refresh.inFlight || g->Refresh.queued) << g->GID;
        EXPECT_EQ(g->Refresh.requestNumber, 0u) << g->GID;
    }
    for (TItemGroup* g : {groups[2], groups[8], groups[11]}) EXPECT_EQ(g->Refresh.deadline, 0) << g->GID;
    refresh.Resume();
    EXPECT_EQ(link.TakeGids(), (std::vector<uint32_t>{102, 104, 105, 106, 107, 108, 109, 110}));
    EXPECT_EQ(refresh.QueueHead(), groups[11]);
    EXPECT_FALSE(groups[0]->Refresh.inFlight || groups[1]->Refresh.inFlight);
    // A logout forgets them again without a word.
    refresh.Idle();
    EXPECT_EQ(refresh.RefreshesInFlight(), 0);
    EXPECT_EQ(refresh.QueueHead(), nullptr);
    EXPECT_TRUE(link.TakeGids().empty());
}

// A login that never reaches its registration (a mistyped password, a
// break before the answer) must not forget the passes the broken session
// cut off: the login that registers starts them again.
TEST_F(GroupRefreshTest, ReloginAfterARefusedLoginStillResumesTheCutPasses) {
    auto groups = Groups(100, 3);
    refresh.SetStamp(*groups[1], 55);
    refresh.FinishRefresh(*groups[2]);
    link.TakeGids();
    refresh.ResetGroupRefresh();  // the login that the server refuses
    refresh.ResetGroupRefresh();  // the next one, which is registered
    refresh.Resume();
    EXPECT_EQ(link.TakeGids(), (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(groups[1]->Refresh.stamp, 55);
    EXPECT_TRUE(groups[0]->Refresh.inFlight && groups[1]->Refresh.inFlight);
}

TEST_F(GroupRefreshTest, ReloginWithNothingLeftEndsTheFirstUpdateAtOnce) {
    auto groups = Groups(100, 2);
    for (TItemGroup* g : groups) refresh.FinishRefresh(*g);
    refresh.ResetGroupRefresh();
    EXPECT_TRUE(refresh.FirstUpdatePending());
    refresh.Resume();
    EXPECT_FALSE(refresh.FirstUpdatePending());
    EXPECT_EQ(LogCount("First Full Update Finish"), 2u);
}

TEST_F(GroupRefreshTest, GroupsThatGoLeaveTheQueueAndFreeTheirSlot) {
    auto groups = Groups(100, 10);  // 100..107 in flight, 108 and 109 queued
    link.TakeGids();
    Destroy(*groups[9]);
    EXPECT_EQ(refresh.QueueHead(), groups[8]);
    Destroy(*groups[0]);
    EXPECT_EQ(link.TakeGids(), std::vector<uint32_t>{108});
    EXPECT_EQ(refresh.RefreshesInFlight(), 8);
    EXPECT_EQ(refresh.QueueHead(), nullptr);
}

TEST_F(GroupRefreshTest, IdleForgetsTheQueueWithoutSendingIt) {
    auto groups = Groups(100, 12);
    link.TakeGids();
    refresh.Idle();
    EXPECT_EQ(refresh.RefreshesInFlight(), 0);
    EXPECT_EQ(refresh.QueueHead(), nullptr);
    for (TItemGroup* g : groups) EXPECT_FALSE(g->Refresh.inFlight || g->Refresh.queued);
    EXPECT_TRUE(link.requests.empty());
    EXPECT_FALSE(refresh.FirstUpdatePending());  // as the groups' ends would have ended it
    // A load the session gave up is not logged as finished.
    EXPECT_EQ(LogCount("First Full Update Finish"), 0u);
    EXPECT_EQ(LogCount("First Full Update given up: the session ended before it"), 1u);
}

TEST_F(GroupRefreshTest, SuperUpdateOnlyWhenConnectedAndRegistered) {
    refresh.RequestSuperUpdate();
    EXPECT_EQ(link.superUpdates, 1);
    link.connected = false;
    refresh.RequestSuperUpdate();
    link.connected = true;
    link.registered = false;
    refresh.RequestSuperUpdate();
    EXPECT_EQ(link.superUpdates, 1);
}

}  // namespace
