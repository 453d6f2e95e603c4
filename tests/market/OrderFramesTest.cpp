// The golden frames of orders, deals, repo obligations and payments: the
// terminal reads the simulator's letters to the fields they carry, and its
// commands write the golden requests byte for byte (the state alone, for
// all the amounts with more decimals than their edits show).
#include <gtest/gtest.h>

#include "tests/market/OrderModel.h"

namespace markettest {
namespace {

// The golden frames refer to accounts 12 and 13 and firms 7 and 8, so these are added once the
// base has built the root groups.
class OrderFrames : public OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        TwoFirms();
    }
};

TEST_F(OrderFrames, ALimitOrderAndItsLine) {
    // The line arrives before the order, which points to it by QuotId 3101, so that the order can
    // enter its own quantity there.
    auto* line = As<TQuot>(Apply("object_quot_full"));
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->Price, 99.75);
    EXPECT_EQ(line->SellVolume, 260u);
    EXPECT_EQ(line->Mark, 1);
    auto* order = As<TLimOrder>(Apply("object_limit_order_full"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Number, 701u);
    EXPECT_EQ(order->TrdAccId, 12u);
    EXPECT_EQ(order->State, 65);
    // Hours, minutes and seconds take a byte each: 10:05:12 is 656652.
    EXPECT_EQ(order->RegTime, 10 << 16 | 5 << 8 | 12);
    EXPECT_EQ(order->QuotId, 3101u);
    EXPECT_EQ(order->ExpDate, 0x07E9031F);
    EXPECT_DOUBLE_EQ(order->TOD_Volume, 1.23456);
    EXPECT_EQ(line->Quantity, 60u) << "the quantity the order shows in its line";
    EXPECT_EQ(line->Rest, 60u);
    // The change is applied to the same object, so `order` stays valid. Its rest falls from 60 to
    // 40, and the line follows without a frame of its own.
    Apply("object_limit_order_change");
    EXPECT_EQ(order->RestQuantity, 40u);
    EXPECT_EQ(line->Quantity, 40u);
    EXPECT_EQ(line->Rest, 40u);

    AsUser trader(utTrader);
    order->Withdraw();
    ASSERT_EQ(protocol.changes.size(), 1u);
    // The whole body is compared, mask included, so an extra field in the request would fail the
    // test.
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_order_withdraw"));
    EXPECT_EQ(protocol.changes[0].request.value, 44);
}

TEST_F(OrderFrames, ARepoOrder) {
    // The order in the frame was sent by firm 8, so the host takes that side and account 13 is its
    // own.
    host.firmId = 8;
    auto* order = As<TRepoOrder>(Apply("object_repo_order_full"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->FromFirmId, 8u);
    EXPECT_EQ(order->ToFirmId, 7u);
    EXPECT_EQ(order->TrdAccId, 13u);
    EXPECT_EQ(order->CloseDate, 0x07E9040D);
    EXPECT_DOUBLE_EQ(order->RepoTax, 5.75);
    EXPECT_EQ(order->ZalogCnt, 30u);
    EXPECT_EQ(order->FindCol(184)->Text(), "???") << "a collateral the terminal does not know";
}

// Besides reading the fields, this checks the way back: command 1 on the deal, run as root, must
// write the golden confirmation.
TEST_F(OrderFrames, ADealAndItsConfirmation) {
    auto* deal = As<TDeal>(Apply("object_deal_full"));
    ASSERT_NE(deal, nullptr);
    EXPECT_EQ(deal->Serial, 9001u);
    EXPECT_EQ(deal->State, 4);
    EXPECT_EQ(deal->UserNick, "trader");
    EXPECT_DOUBLE_EQ(deal->Comission, 12.3456);
    EXPECT_EQ(deal->Razdel, 1);
    AsUser root(utRoot);
    deal->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_deal_confirm"));
}

TEST_F(OrderFrames, ARepoDeal) {
    auto* deal = As<TRepoDeal>(Apply("object_repo_deal_full"));
    ASSERT_NE(deal, nullptr);
    EXPECT_EQ(deal->Kind, "RC");
    EXPECT_DOUBLE_EQ(deal->RepoClosePrice, 101.5) << "the second close price wins";
    EXPECT_EQ(deal->PartnerFirmId, 7u);
    // The deal carries only the partner's number, 7; the name in the column comes from the firm
    // added by TwoFirms().
    EXPECT_EQ(deal->FindCol(133)->Text(), "Alfa");
    EXPECT_EQ(deal->KCnt, 30u);
}

// The obligation and its payment are separate items with a command each. Requests are not cleared
// between them, so the execution is request 0 and the demand request 1.
TEST_F(OrderFrames, AnObligationItsExecutionAndAPayment) {
    AsUser root(utRoot);
    auto* repo = As<TRepoInfo>(Apply("object_repo_info_full"));
    ASSERT_NE(repo, nullptr);
    EXPECT_EQ(repo->OpenDealNumber, 9002);
    EXPECT_EQ(repo->Seller.FirmId, 7u);
    EXPECT_EQ(repo->Buyer.Status, 3);
    EXPECT_EQ(repo->FindCol(161)->Text(), "W");
    EXPECT_EQ(repo->FindCol(150)->Text(), "7.123456...");
    EXPECT_EQ(repo->RowColor(), 0x008000u);
    ASSERT_NE(repo->PaymentsGroup, nullptr);
    repo->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_repo_execute"));

    // The demand is made from firm 8's side, so the host changes before the payment's command
    // runs.
    host.firmId = 8;
    auto* payment = As<TRepoKP>(Apply("object_repo_kp_full"));
    ASSERT_NE(payment, nullptr);
    EXPECT_DOUBLE_EQ(payment->BuyerObligation, 120.5);
    EXPECT_EQ(payment->Date, 0x07E90314);
    payment->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[1].body, GoldenBody("request_repo_kp_demand"));
}

}  // namespace
}  // namespace markettest
