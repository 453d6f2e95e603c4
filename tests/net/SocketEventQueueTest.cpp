// The ordered queue of socket events: order kept, no post for a read when
// nothing of the connection waits in the loop and at most two otherwise,
// the events' place among the connection's posted messages, nested loops
// inside a handler go on draining in order, and a drain that runs out of
// time leaves the rest, in order, to one posted drain; quick handlers spare
// the clock its readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "net/SocketEventQueue.h"
#include "tests/net/SockFixture.h"

namespace {

using nettest::RecordingListener;
using Strings = std::vector<std::string>;

class EventQueue : public ::testing::Test {
protected:
    void PushFrames(int n, int from = 0) {
        for (int i = from; i < from + n; ++i) PushFrame(std::to_string(i));
    }
    void PushFrame(const std::string& body) {
        const std::string frame = nettest::Frame(body);
        queue->PushFrames({reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()}, 1);
    }
    //! A socket callback from the loop that reads n frames.
    void Read(int n, int from = 0) {
        {
            SocketEventQueue::Collect collect(*queue);
            PushFrames(n, from);
        }
        queue->Dispatch();
    }
    //! What a loop that a handler runs does: it announces its turn, then
    //! runs what is posted.
    void NestedLoop() {
        Turn();
        poster.RunAll();
    }
    //! The loop begins a turn, as the socket tells the queue of it: counted,
    //! and what is owed to the loop handed out.
    void Turn() {
        if (queue->TurnBegins()) queue->TurnWork();
    }
    //! A connection message posted to the loop: writes its name when it runs.
    void PostMessage(const std::string& name) {
        poster.Post([this, name] { listener.got.push_back(name); });
    }

    testenv::FakePoster poster;
    RecordingListener listener;
    FakeClock clock;
    std::unique_ptr<SocketEventQueue> queue = std::make_unique<SocketEventQueue>(poster, listener, clock);
};

TEST_F(EventQueue, AReadOfManyFramesCostsAtMostTwoPosts) {
    queue->PushEvent(SeConnected);
    PushFrames(500);
    queue->PushEvent(SeClosed);
    EXPECT_EQ(poster.posts, 1);
    poster.RunAll();
    EXPECT_LE(poster.posts, 2);
    ASSERT_EQ(listener.got.size(), 502u);
    EXPECT_EQ(listener.got.front(), "2");
    EXPECT_EQ(listener.got[1], "frame:0");
    EXPECT_EQ(listener.got[500], "frame:499");
    EXPECT_EQ(listener.got.back(), "5");
}

TEST_F(EventQueue, FailuresTakeTheirPlaceInTheOrder) {
    queue->PushEvent(SeNotEstablished);
    queue->PushLookupFailed();
    queue->PushProxyFailed(3);
    queue->PushEvent(SeError);
    poster.RunAll();
    EXPECT_EQ(listener.got, (std::vector<std::string>{"6", "lookup failed", "proxy failed 3", "10"}));
}

TEST_F(EventQueue, ANestedLoopInAHandlerGoesOnDrainingInOrder) {
    PushFrames(5);
    bool nested = false;
    listener.onEvent = [&](int) {
        // The first handler opens a "box": its loop runs what is posted, and
        // events pushed meanwhile come after those already waiting.
        if (nested) return;
        nested = true;
        queue->PushEvent(SeClosed);
        NestedLoop();
        EXPECT_EQ(listener.got.size(), 6u) << "the nested loop delivered the rest";
    };
    poster.RunAll();
    EXPECT_EQ(listener.got,
              (std::vector<std::string>{"frame:0", "frame:1", "frame:2", "frame:3", "frame:4", "5"}));
    EXPECT_EQ(queue->Size(), 0u);
}

TEST_F(EventQueue, AFrameStaysWholeWhileItsHandlersNestedLoopHandsOutMore) {
    PushFrames(3);
    std::string outer;
    listener.onEvent = [&](int) {
        if (listener.got.size() != 1) return;
        TData* mine = listener.lent;
        NestedLoop();
        ASSERT_EQ(listener.got.size(), 3u) << "the nested loop delivered the rest";
        outer.assign(reinterpret_cast<const char*>(mine->Body()), mine->BodyLength());
    };
    poster.RunAll();
    EXPECT_EQ(outer, "0") << "the frames of the nested loop are lent in a block of their own";
    // The next drain lends in a block again.
    PushFrames(1, 3);
    poster.RunAll();
    EXPECT_EQ(listener.got.back(), "frame:3");
}

TEST_F(EventQueue, AHandlerMayDestroyTheQueue) {
    PushFrames(3);
    std::string after;
    listener.onEvent = [&](int) {
        queue.reset();
        // The handler goes on reading its frame.
        after.assign(reinterpret_cast<const char*>(listener.lent->Body()), listener.lent->BodyLength());
    };
    poster.RunAll();
    EXPECT_EQ(listener.got, std::vector<std::string>{"frame:0"});
    EXPECT_EQ(after, "0");
}

TEST_F(EventQueue, ADrainPostedBeforeTheQueueWentDoesNothing) {
    PushFrames(2);  // the frames are freed with the queue
    queue.reset();
    poster.RunAll();
    EXPECT_TRUE(listener.got.empty());
}

// ---- a read handed out by the socket's callback itself

TEST_F(EventQueue, AReadWithNothingWaitingIsHandedOutAtOnceWithoutAPost) {
    Read(300);
    EXPECT_EQ(poster.posts, 0);
    ASSERT_EQ(listener.got.size(), 300u);
    EXPECT_EQ(listener.got.front(), "frame:0");
    EXPECT_EQ(listener.got.back(), "frame:299");
}

TEST_F(EventQueue, AReadGoesBehindAMessageWaitingInTheLoop) {
    PostMessage("control");
    Read(3);
    EXPECT_TRUE(listener.got.empty()) << "the message is older than the read";
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"control", "frame:0", "frame:1", "frame:2"}));
}

TEST_F(EventQueue, WhatAHandlerPostsRunsAfterTheRestOfItsRead) {
    listener.onEvent = [&](int) {
        if (listener.got.size() == 1) PostMessage("control");
    };
    Read(3);
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"frame:0", "frame:1", "frame:2", "control"}));
}

TEST_F(EventQueue, ANestedLoopGetsTheRestOfTheReadBeforeWhatItsHandlerPosted) {
    listener.onEvent = [&](int) {
        if (listener.got.size() != 1) return;
        PostMessage("control");
        NestedLoop();
        EXPECT_EQ(listener.got.size(), 3u) << "the nested loop delivered the rest, then the message";
    };
    Read(2);
    Read(1, 2);  // a later read, in the outer loop
    EXPECT_EQ(listener.got, (Strings{"frame:0", "frame:1", "control", "frame:2"}));
    EXPECT_EQ(poster.posts, 1) << "only the handler's own message was posted";
}

TEST_F(EventQueue, AHandlerStartedWhileAMessageWaitsLeavesTheRestBehindIt) {
    // The read was taken while a message waited: the drain was posted behind
    // it. A handler then finds another message waiting, posted after the
    // drain: the rest of the read goes behind that one too.
    PostMessage("first");
    Read(3);
    listener.onEvent = [&](int) {
        if (listener.got.back() != "frame:0") return;
        NestedLoop();
    };
    ASSERT_TRUE(poster.RunOne());  // "first"
    PostMessage("second");
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"first", "frame:0", "second", "frame:1", "frame:2"}));
}

TEST_F(EventQueue, ReadsInsideANestedLoopComeAfterTheRestOfTheOuterRead) {
    listener.onEvent = [&](int) {
        if (listener.got.size() != 1) return;
        Turn();  // the box's loop begins a turn
        Read(2, 10);        // and reads more
    };
    Read(3);
    EXPECT_EQ(listener.got, (Strings{"frame:0", "frame:1", "frame:2", "frame:10", "frame:11"}));
    EXPECT_EQ(poster.posts, 0);
}

TEST_F(EventQueue, WhatAHandlerPushesIsPartOfTheDrainUnderWay) {
    listener.onEvent = [&](int code) {
        EXPECT_TRUE(queue->InHandler());
        if (code == SeFrame && listener.got.size() == 1) queue->PushEvent(SeClosed);
    };
    Read(2);
    EXPECT_EQ(listener.got, (Strings{"frame:0", "frame:1", "5"}));
    EXPECT_EQ(poster.posts, 0);
    EXPECT_FALSE(queue->InHandler());
}

TEST_F(EventQueue, AHandlersNestedLoopIsNotTheHandler) {
    bool inside = true, inNested = true;
    listener.onEvent = [&](int) {
        if (listener.got.size() != 1) return;
        inside = queue->InHandler();
        Turn();
        inNested = queue->InHandler();
        // Pushed from the nested loop's work (a control message that closes
        // the socket): delivered by a posted drain, as before.
        queue->PushEvent(SeClosed);
        poster.RunAll();
    };
    Read(1);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(inNested);
    EXPECT_EQ(listener.got, (Strings{"frame:0", "5"}));
}

TEST_F(EventQueue, AnEmptiedDrainTellsItsOwnerOnceOutsideAnyHandler) {
    int drained = 0;
    queue->SetDrained([&] {
        EXPECT_FALSE(queue->InHandler());
        ++drained;
    });
    listener.onEvent = [&](int) {
        if (listener.got.size() != 1) return;
        Turn();  // a nested loop takes the rest, and is told it ended
        EXPECT_EQ(drained, 1);
    };
    Read(3);
    EXPECT_EQ(drained, 2);
}

TEST_F(EventQueue, AHandlerMayDestroyTheQueueInAnInlineDrain) {
    listener.onEvent = [&](int) { queue.reset(); };
    Read(3);
    EXPECT_EQ(listener.got, std::vector<std::string>{"frame:0"});
}

// ---- the time budget of a drain

constexpr std::int64_t kBudget = SocketEventQueue::DrainBudgetMs;

// Each handler takes `ms` of the clock.
class TimedQueue : public EventQueue {
protected:
    void HandlersTake(std::int64_t ms) {
        listener.onEvent = [this, ms](int) { clock.Advance(ms); };
    }
};

struct BudgetCase {
    const char* name;
    std::int64_t handlerMs;  // what each handler takes
    std::size_t perDrain;    // entries one drain hands out
};

class DrainBudget : public TimedQueue, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(DrainBudget, StopsAtTheBudgetAndGoesOnInOrderInLaterTurns) {
    HandlersTake(GetParam().handlerMs);
    Read(10);
    EXPECT_EQ(listener.got.size(), GetParam().perDrain) << "the read's own drain";
    EXPECT_EQ(poster.posts, 1) << "one post carries the rest";
    EXPECT_EQ(queue->Size(), 10 - GetParam().perDrain);
    Strings expected;
    for (int i = 0; i < 10; ++i) expected.push_back("frame:" + std::to_string(i));
    std::size_t turns = 1;
    while (poster.RunOne()) {
        ++turns;
        EXPECT_LE(listener.got.size(), turns * GetParam().perDrain);
    }
    EXPECT_EQ(listener.got, expected);
    EXPECT_EQ(queue->Size(), 0u);
    EXPECT_EQ(queue->FrameBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Handlers, DrainBudget,
                         ::testing::Values(BudgetCase{"Quick", 1, std::size_t(kBudget)},
                                           BudgetCase{"HalfTheBudget", kBudget / 2, 2},
                                           // A drain hands out one entry at least, however long it takes.
                                           BudgetCase{"OverTheBudget", kBudget * 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The work between entries runs between every two of them, whether the
// handlers take time or none, and never before the first entry of a drain
// nor after its last.
TEST_F(TimedQueue, WorkBetweenEntriesRunsBetweenEveryTwoEntries) {
    std::vector<std::size_t> ranAfter;  // entries handed out before each run
    queue->SetBetweenEntries([&] { ranAfter.push_back(listener.got.size()); });
    HandlersTake(0);
    Read(5);
    EXPECT_EQ(ranAfter, (std::vector<std::size_t>{1, 2, 3, 4}));
    ranAfter.clear();
    listener.got.clear();
    // A millisecond every other entry: the drain ends at its budget after
    // the fourth millisecond, and the posted drain goes on from there.
    listener.onEvent = [this](int) {
        if (listener.got.size() % 2 == 0) clock.Advance(1);
    };
    Read(10, 10);
    EXPECT_EQ(listener.got.size(), 8u);
    EXPECT_EQ(ranAfter, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
    poster.RunAll();
    EXPECT_EQ(listener.got.size(), 10u);
    EXPECT_EQ(ranAfter, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 9}));
    queue->SetBetweenEntries({});
    Read(4, 20);
    EXPECT_EQ(ranAfter.size(), 8u);
}

// A handler that leaves its work unfinished has it continued, step by step,
// before the next entry; the budget is looked at between the steps, and the
// rest of the steps and then the entries go on, in order, in the posted
// drain.
TEST_F(TimedQueue, AnUnfinishedHandlerGoesOnInStepsBeforeTheNextEntry) {
    int steps = 6;
    listener.onEvent = [this](int) {
        if (listener.got.back() == "frame:0") queue->Unfinished();
    };
    listener.onContinue = [&] {
        clock.Advance(1);
        return --steps > 0;
    };
    std::vector<std::size_t> ranAfter;
    queue->SetBetweenEntries([&] { ranAfter.push_back(listener.got.size()); });
    Read(3);
    EXPECT_EQ(listener.got, (Strings{"frame:0", "continue", "continue", "continue", "continue"}))
        << "four steps of a millisecond fill the drain's budget";
    EXPECT_EQ(poster.posts, 1);
    EXPECT_EQ(ranAfter, (std::vector<std::size_t>{1, 2, 3, 4}));
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"frame:0", "continue", "continue", "continue", "continue", "continue",
                                     "continue", "frame:1", "frame:2"}));
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(queue->Size(), 0u);
}

// Work left unfinished outside a drain is continued by a posted drain,
// before the entries that wait.
TEST_F(EventQueue, UnfinishedWorkOutsideADrainIsContinuedByAPostedDrain) {
    int steps = 2;
    listener.onContinue = [&] { return --steps > 0; };
    queue->Unfinished();
    EXPECT_EQ(poster.posts, 1);
    PushFrames(1);
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"continue", "continue", "frame:0"}));
    EXPECT_EQ(poster.posts, 1);
}

// Handlers that leave the clock where it was spare its readings: as many
// entries again as were handed out go before the next one (at most
// MaxUnclockedEntries); once it has moved, every entry is clocked.
struct ClockingCase {
    const char* name;
    std::vector<std::int64_t> handlerMs;  // what each handler takes; the last repeats
    std::size_t firstDrain;               // entries the read's own drain hands out
};

class DrainClocking : public TimedQueue, public ::testing::WithParamInterface<ClockingCase> {};

TEST_P(DrainClocking, QuickHandlersStretchTheReadingsAndASlowOneEndsTheDrain) {
    const std::vector<std::int64_t>& ms = GetParam().handlerMs;
    listener.onEvent = [&](int) { clock.Advance(ms[std::min(listener.got.size(), ms.size()) - 1]); };
    Read(40);
    EXPECT_EQ(listener.got.size(), GetParam().firstDrain);
    poster.RunAll();
    ASSERT_EQ(listener.got.size(), 40u) << "the rest follows in later turns";
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(listener.got[i], "frame:" + std::to_string(i));
}

constexpr std::size_t kStride = SocketEventQueue::MaxUnclockedEntries;

INSTANTIATE_TEST_SUITE_P(
    Handlers, DrainClocking,
    ::testing::Values(
        ClockingCase{"NeverMoved", {0}, 40},
        // Read after 1, 2 and 4 entries; the slow fifth runs with 6 and 7.
        ClockingCase{"SlowAfterFourQuick", {0, 0, 0, 0, 5}, 8},
        // The clock moved by the fourth reading: every entry is clocked after it.
        ClockingCase{"MovedThenClockedEveryEntry", {0, 0, 3, 0, 1}, 5},
        // Readings after 1, 2, 4, 8 and 16 entries, then every kStride.
        ClockingCase{"StrideStopsGrowing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 16 + kStride}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimedQueue, ReadsWhileTheRestWaitsGoBehindIt) {
    HandlersTake(kBudget);
    Read(3);
    Read(2, 10);  // the next read, while the first one's rest waits
    {
        SocketEventQueue::Collect collect(*queue);
        queue->PushEvent(SeClosed);  // the peer closed behind them
    }
    queue->Dispatch();
    EXPECT_EQ(listener.got, Strings{"frame:0"});
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"frame:0", "frame:1", "frame:2", "frame:10", "frame:11", "5"}));
    EXPECT_EQ(poster.posts, 5) << "one post a turn";
}

// Out of time, the drain keeps its place: what its handlers posted still
// comes after the rest of the read, as it does when the drain has time.
TEST_F(TimedQueue, ThePostedRestKeepsItsPlaceAheadOfWhatHandlersPosted) {
    listener.onEvent = [&](int) {
        clock.Advance(kBudget);
        if (listener.got.size() == 1) PostMessage("control");
    };
    Read(3);
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"frame:0", "frame:1", "frame:2", "control"}));
}

TEST_F(TimedQueue, AReadHandledWithinTheBudgetCostsNoPost) {
    Read(500);  // the clock stands still: one drain hands out everything
    EXPECT_EQ(listener.got.size(), 500u);
    EXPECT_EQ(poster.posts, 0);
}

TEST_F(TimedQueue, ANestedLoopOutOfTimeGoesOnThroughItsPostedDrain) {
    // The first handler opens a box; the box's loop hands out the rest,
    // a budget at a time, and the outer drain has nothing left.
    listener.onEvent = [&](int) {
        clock.Advance(kBudget);
        if (listener.got.size() != 1) return;
        NestedLoop();
        EXPECT_EQ(listener.got.size(), 6u) << "the box's loop delivered the rest";
    };
    Read(6);
    EXPECT_EQ(listener.got, (Strings{"frame:0", "frame:1", "frame:2", "frame:3", "frame:4", "frame:5"}));
    EXPECT_EQ(queue->Size(), 0u);
    EXPECT_EQ(poster.RunAll(), 0) << "nothing is left for the outer loop";
}

TEST_F(TimedQueue, TheOwnerIsToldAtTheEndOfEveryDrainRun) {
    HandlersTake(kBudget);
    int ended = 0;
    queue->SetDrained([&] { ++ended; });
    Read(3);
    EXPECT_EQ(ended, 1) << "out of time: what the handlers wrote goes out now";
    poster.RunAll();
    EXPECT_EQ(ended, 3);
}

TEST_F(TimedQueue, FrameBytesCountWhatWaits) {
    HandlersTake(kBudget);
    {
        SocketEventQueue::Collect collect(*queue);
        queue->PushEvent(SeConnected);
        PushFrame("abc");
        PushFrame("defgh");
    }
    EXPECT_EQ(queue->FrameBytes(), 7u + 9u);
    queue->Dispatch();  // hands out the connect
    EXPECT_EQ(queue->FrameBytes(), 7u + 9u);
    ASSERT_TRUE(poster.RunOne());
    EXPECT_EQ(queue->FrameBytes(), 9u);
    ASSERT_TRUE(poster.RunOne());
    EXPECT_EQ(queue->FrameBytes(), 0u);
}

}  // namespace
