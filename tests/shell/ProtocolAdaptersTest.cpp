// The protocol's seams on the shell's side: the trade library's final
// answers to its requests.
#include <gtest/gtest.h>

#include "shell/ProtocolAdapters.h"
#include "tests/shell/TradeLibraryFixture.h"

namespace {

class TradeLibraryStatus : public TradeLibraryFixture {};

TEST_F(TradeLibraryStatus, FinalAnswersReachTheRequester) {
    OrderRecord order{};
    order.orderNo = 77;
    order.kind = 1;
    ASSERT_EQ(dll().Functions().putOrder(order), 0);
    dll().getOrder();  // taken
    TradeLibraryStatusAdapter status([this] { return &dll(); });
    status.putOrderStatus(77, 8001);
    EXPECT_EQ(dll().Functions().getOrderStatus(77), 8001);
    TradeLibraryStatusAdapter none([] { return static_cast<TWorkDLL*>(nullptr); });
    EXPECT_NO_THROW(none.putOrderStatus(77, 1));
}

}  // namespace
