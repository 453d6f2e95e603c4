// The terminal's end of the trade library's doorbell: a post of an outside
// program through the real library reaches it (both find the bell of the
// same folder), and of two terminals of one folder only the first hears it.
#include <gtest/gtest.h>

#include <QTest>

#include "shell/TradeBell.h"
#include "tests/shell/TradeLibraryFixture.h"

namespace {

class TradeBellTest : public TradeLibraryFixture {};

TEST_F(TradeBellTest, APostThroughTheLibraryRunsTheService) {
    int served = 0;
    TTradeBell bell([&] { ++served; });
    ASSERT_TRUE(bell.Listening());
    OrderRecord order{};
    order.orderNo = 41;
    order.kind = 1;
    ASSERT_EQ(dll().Functions().putOrder(order), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return served > 0; }, 30000));
}

TEST_F(TradeBellTest, ASecondTerminalOfTheFolderIsLeftToItsTimer) {
    TTradeBell first([] {});
    TTradeBell second([] {});
    EXPECT_TRUE(first.Listening());
    EXPECT_FALSE(second.Listening());
}

}  // namespace
