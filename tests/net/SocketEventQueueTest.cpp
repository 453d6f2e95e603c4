// The ordered queue of socket events: order kept, at most two posts for a
// whole read, and nested loops inside a handler go on draining in order.
#include <gtest/gtest.h>

#include "net/SocketEventQueue.h"
#include "tests/net/SockFixture.h"

namespace {

using nettest::Block;
using nettest::RecordingListener;

class EventQueue : public ::testing::Test {
protected:
    void PushFrames(int n) {
        for (int i = 0; i < n; ++i) queue->PushEvent(SeFrame, std::make_unique<TData>(Block(std::to_string(i))));
    }

    testenv::FakePoster poster;
    RecordingListener listener;
    std::unique_ptr<SocketEventQueue> queue = std::make_unique<SocketEventQueue>(poster, listener);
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
        poster.RunAll();
        EXPECT_EQ(listener.got.size(), 6u) << "the nested loop delivered the rest";
    };
    poster.RunAll();
    EXPECT_EQ(listener.got,
              (std::vector<std::string>{"frame:0", "frame:1", "frame:2", "frame:3", "frame:4", "5"}));
    EXPECT_EQ(queue->Size(), 0u);
}

TEST_F(EventQueue, AHandlerMayDestroyTheQueue) {
    PushFrames(3);
    listener.onEvent = [&](int) { queue.reset(); };
    poster.RunAll();
    EXPECT_EQ(listener.got, std::vector<std::string>{"frame:0"});
}

TEST_F(EventQueue, ADrainPostedBeforeTheQueueWentDoesNothing) {
    PushFrames(2);  // the frames are freed with the queue
    queue.reset();
    poster.RunAll();
    EXPECT_TRUE(listener.got.empty());
}

}  // namespace
