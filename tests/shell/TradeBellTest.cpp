// The terminal's end of the trade library's doorbell: a post of an outside
// program through the real library reaches it (both find the bell of the
// same folder), and of two terminals of one folder only the first hears it.
// A ring looked at between the server's letters has the questions answered
// at once, without a turn of the loop, and the whole service run at the
// next turn, once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QTest>

#include "shell/TradeBell.h"
#include "tests/shell/TradeLibraryFixture.h"

namespace {

class TradeBellTest : public TradeLibraryFixture {};

TEST_F(TradeBellTest, APostThroughTheLibraryRunsTheService) {
    int served = 0;
    TTradeBell bell([&] { ++served; }, [] {});
    ASSERT_TRUE(bell.Listening());
    OrderRecord order{};
    order.orderNo = 41;
    order.kind = 1;
    ASSERT_EQ(dll().Functions().putOrder(order), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return served > 0; }, 30000));
}

TEST_F(TradeBellTest, ASecondTerminalOfTheFolderIsLeftToItsTimer) {
    TTradeBell first([] {}, [] {});
    TTradeBell second([] {}, [] {});
    EXPECT_TRUE(first.Listening());
    EXPECT_FALSE(second.Listening());
}

TEST_F(TradeBellTest, ARingSeenBetweenLettersIsAnsweredAtOnceAndServedOnce) {
    int served = 0, answered = 0;
    TTradeBell bell([&] { ++served; }, [&] { ++answered; });
    ASSERT_TRUE(bell.Listening());
    EXPECT_FALSE(bell.AnswerIfRung()) << "nobody rang";
    EXPECT_EQ(answered, 0);
    OrderRecord order{};
    order.orderNo = 42;
    order.kind = 1;
    ASSERT_EQ(dll().Functions().putOrder(order), 0);
    // The bell's thread takes the ring: looked at again and again, with no
    // turn of the loop in between, as a run of letters looks at it.
    bool rung = false;
    for (int i = 0; i < 30000 && !rung; ++i) {
        rung = bell.AnswerIfRung();
        if (!rung) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(rung);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(served, 0) << "the rest of the service waits for the loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return served > 0; }, 30000));
    QTest::qWait(50);
    EXPECT_EQ(served, 1) << "the same ring is not served again";
    EXPECT_FALSE(bell.AnswerIfRung());
    EXPECT_EQ(answered, 1);
}

}  // namespace
