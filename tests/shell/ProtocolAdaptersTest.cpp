// The protocol's seams on the shell's side: the trade library's final
// answers to its requests.
#include <gtest/gtest.h>

#include "shell/ProtocolAdapters.h"
#include "tests/shell/TradeLibraryFixture.h"
#include "tests/shell/WaitingRecords.h"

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

// The server's answer to a request often comes in the letter that carries
// the order or deal it made or changed: the outside program that reads the
// answer finds their records in the tables already.
struct AnswerCase {
    const char* name;
    void (TradeLibraryStatusAdapter::*answer)(int32_t, uint16_t);
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class TradeLibraryAnswers : public TradeLibraryFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(TradeLibraryAnswers, FollowTheRecordsThatWait) {
    WaitingRecords records(dll());
    records.Arrive(9101, 9201);
    ASSERT_EQ(records.Held(), 1u);
    ASSERT_EQ(dll().Functions().getOrderCount(), 0) << "the records wait";
    TradeLibraryStatusAdapter status([this] { return &dll(); });
    (status.*GetParam().answer)(77, 0);
    EXPECT_EQ(dll().Functions().getOrderById(9101).exchangeOrderNo, 9101);
    EXPECT_EQ(dll().Functions().getDealById(9201).rowId, 9201);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, TradeLibraryAnswers,
    ::testing::Values(AnswerCase{"Order", &TradeLibraryStatusAdapter::putOrderStatus},
                      AnswerCase{"Withdrawal", &TradeLibraryStatusAdapter::putDelOrderStatus},
                      AnswerCase{"Transit", &TradeLibraryStatusAdapter::putTransitStatus},
                      AnswerCase{"RepoConfirmation", &TradeLibraryStatusAdapter::putRepoConfirmStatus},
                      AnswerCase{"DealConfirmation", &TradeLibraryStatusAdapter::putDealConfirmStatus},
                      AnswerCase{"TransitConfirmation", &TradeLibraryStatusAdapter::putTransitConfirmStatus},
                      AnswerCase{"Acceptance", &TradeLibraryStatusAdapter::putSatisfyOrderStatus},
                      AnswerCase{"OrderConfirmation", &TradeLibraryStatusAdapter::putConfOrderStatus}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
