// Once the first full update is over, what items still show of other firms
// is taken away: the trade accounts of other firms' repo orders (but for
// exchange staff) and negotiated orders (for everyone), the other firm's
// side of a repo obligation, and on an automatic-repo market that side's
// firm too; with them the library's records and the account's index, so
// that no later arrival of the account names it again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "market/OtherFirms.h"
#include "tests/market/OrderModel.h"

namespace markettest {
namespace {

constexpr std::uint32_t RepoGid = 103;

std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

class OtherFirms : public OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        TwoFirms();
    }
    //! An order of a kind entered by a firm on its account, as a user of
    //! that firm reads it (who keeps the account).
    TOrder* Order(std::uint16_t type, std::uint32_t id, std::uint32_t from, std::uint32_t account) {
        host.firmId = from;
        TOrder* order = Create<TOrder>(OrderGid, id, type,
                                       {{"Number", id}, {"FromFirmId", from}, {"ToFirmId", 15 - from},
                                        {"TrdAccId", account}, {"State", osLimit}, {"Price", 100}, {"Quantity", 10}});
        host.firmId = 0;
        return order;
    }
    //! An obligation between the seller firm 8 (account 13) and the buyer
    //! firm 7 (account 12), as exchange staff read it (who keep both).
    TRepoInfo* Obligation(std::uint32_t id) {
        AsUser oper(utOperator);
        ApplyObject(catletters::Create(RepoGid, id, TRepoInfo::Type,
                                       {{"InstrumentId", 1005}, {"OpenDealNumber", 9100 + id}, {"BuyerFirmId", 7},
                                        {"BuyerTrdAccId", 12}, {"SellerFirmId", 8}, {"SellerTrdAccId", 13}}));
        return static_cast<TRepoInfo*>(FindAgain(RepoGid, id));
    }
};

struct OrderCase {
    const char* name;
    std::uint16_t type;
    std::uint32_t from;
    std::uint32_t userFirm;
    std::uint8_t userKind;
    bool kept;
};

class OtherFirmsOrders : public OtherFirms, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OtherFirmsOrders, KeepTheirTradeAccountOnlyWhereTheUserMaySeeIt) {
    const OrderCase& c = GetParam();
    const std::uint32_t account = c.from == 7 ? 12 : 13;
    TOrder* order = Order(c.type, 501, c.from, account);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->TrdAccId, account);
    Flush();
    main.actions.clear();
    EXPECT_TRUE(HideOtherFirmsDetails(c.userFirm, c.userKind));
    Flush();
    EXPECT_EQ(order->TrdAccId, c.kept ? account : 0u);
    EXPECT_EQ(Text(tables.orders.at(501).account, 15), c.kept ? (account == 12 ? "ALFA-01" : "BETA-01") : "");
    EXPECT_EQ(main.Changes(501), c.kept ? 0 : 1) << "the row is drawn again";
    // The account's next arrival names only the records that still carry it.
    lists.AccountNamed(account, "RENAMED");
    Flush();
    EXPECT_EQ(Text(tables.orders.at(501).account, 15), c.kept ? "RENAMED" : "");
}

INSTANTIATE_TEST_SUITE_P(
    OtherFirms, OtherFirmsOrders,
    ::testing::Values(OrderCase{"RepoOfAnotherFirmForATrader", TRepoOrder::Type, 8, 7, utTrader, false},
                      OrderCase{"RepoOfAnotherFirmForABroker", TRepoOrder::Type, 8, 7, utBroker, false},
                      OrderCase{"RepoOfTheUsersFirm", TRepoOrder::Type, 7, 7, utTrader, true},
                      OrderCase{"RepoOfAFirmForRoot", TRepoOrder::Type, 8, 0, utRoot, true},
                      OrderCase{"RepoOfAFirmForAnOperator", TRepoOrder::Type, 8, 0, utOperator, true},
                      OrderCase{"RepoOfAFirmForAConfirmingUser", TRepoOrder::Type, 8, 0, utConfirming, false},
                      OrderCase{"DirectOfAnotherFirmForATrader", TDirOrder::Type, 8, 7, utTrader, false},
                      OrderCase{"DirectOfTheUsersFirm", TDirOrder::Type, 7, 7, utTrader, true},
                      OrderCase{"DirectOfAFirmForRoot", TDirOrder::Type, 8, 0, utRoot, false},
                      OrderCase{"DirectOfAFirmForAnOperator", TDirOrder::Type, 7, 0, utOperator, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every negotiated order of the session loses another firm's account, also
// where the session's list of orders holds more than the orders window (the
// removed ones, which arrived first).
TEST_F(OtherFirms, EveryNegotiatedOrderOfTheSessionIsPassed) {
    for (std::uint32_t id = 401; id < 406; ++id)
        Create<TOrder>(InactiveGid, id, TDelLimOrder::Type, {{"Number", id}, {"TrdAccId", 13}});
    TOrder* mine = Order(TDirOrder::Type, 501, 7, 12);
    std::vector<TOrder*> theirs;
    for (std::uint32_t id = 502; id < 505; ++id) theirs.push_back(Order(TDirOrder::Type, id, 8, 13));
    ASSERT_GT(lists.Orders.Count(), std::size_t(TableWndInfo(wtOrders, false)->Count()));
    ASSERT_TRUE(HideOtherFirmsDetails(7, utTrader));
    EXPECT_EQ(mine->TrdAccId, 12u);
    for (TOrder* order : theirs) EXPECT_EQ(order->TrdAccId, 0u) << order->ObjID;
}

struct ObligationCase {
    const char* name;
    std::uint32_t userFirm;
    std::uint8_t userKind;
    bool kred;
    std::uint32_t sellerAccount, sellerFirm, buyerAccount, buyerFirm;
};

class OtherFirmsObligations : public OtherFirms, public ::testing::WithParamInterface<ObligationCase> {};

TEST_P(OtherFirmsObligations, ShowTheUsersSideAlone) {
    const ObligationCase& c = GetParam();
    if (c.kred) Apply("object_market_change");
    TRepoInfo* repo = Obligation(901);
    ASSERT_NE(repo, nullptr);
    ASSERT_EQ(repo->Kred(), c.kred);
    Flush();
    EXPECT_TRUE(HideOtherFirmsDetails(c.userFirm, c.userKind));
    EXPECT_EQ(repo->Seller.TrdAccId, c.sellerAccount);
    EXPECT_EQ(repo->Seller.FirmId, c.sellerFirm);
    EXPECT_EQ(repo->Buyer.TrdAccId, c.buyerAccount);
    EXPECT_EQ(repo->Buyer.FirmId, c.buyerFirm);
    lists.AccountNamed(13, "RENAMED");
    Flush();
    EXPECT_EQ(Text(tables.repos.at(9100 + 901).sellerAccount, 15), c.sellerAccount ? "RENAMED" : "");
    EXPECT_EQ(Text(tables.repos.at(9100 + 901).buyerAccount, 15), c.buyerAccount ? "ALFA-01" : "");
}

INSTANTIATE_TEST_SUITE_P(
    OtherFirms, OtherFirmsObligations,
    ::testing::Values(ObligationCase{"TheBuyersTrader", 7, utTrader, false, 0, 8, 12, 7},
                      ObligationCase{"TheSellersTrader", 8, utTrader, false, 13, 8, 0, 7},
                      ObligationCase{"TheBuyersTraderOnAnAutomaticRepoMarket", 7, utTrader, true, 0, 0, 12, 7},
                      ObligationCase{"AThirdFirmsTrader", 5, utTrader, false, 13, 8, 12, 7},
                      ObligationCase{"Root", 0, utRoot, false, 13, 8, 12, 7},
                      ObligationCase{"AnOperator", 0, utOperator, true, 13, 8, 12, 7},
                      ObligationCase{"AConfirmingUser", 7, utConfirming, false, 13, 8, 12, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// Before any group of orders has come there is nothing to pass yet: the
// pass is to be tried again.
using NoOrdersYet = MarketModel;

TEST_F(NoOrdersYet, ThePassWaitsForTheOrdersList) {
    ASSERT_EQ(TableWndInfo(wtOrders, false), nullptr);
    EXPECT_FALSE(HideOtherFirmsDetails(7, utTrader));
}

}  // namespace
}  // namespace markettest
