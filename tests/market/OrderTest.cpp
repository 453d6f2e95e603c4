// Orders: the state texts and letters, colours, commands by user kind and
// state, the withdrawal and confirmation requests carrying exactly what the
// command changed, the removal records, OrderList, and the commands that
// wait in a nested loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "market/Users.h"
#include "tests/market/OrderModel.h"

namespace markettest {
namespace {

class Orders : public OrderModel {
protected:
    // The user is a member of Alfa (7); the orders below are entered by
    // another user of Alfa (30) unless a test says otherwise; 31 is a user
    // of Beta (8).
    static constexpr std::uint32_t OwnUser = 30, OtherUser = 31;

    void SetUp() override {
        OrderModel::SetUp();
        host.firmId = 7;
        Create(TUser::UsersGid, OwnUser, TTradUser::Type, {{"NickName", "alfa2"}, {"FirmId", 7}});
        Create(TUser::UsersGid, OtherUser, TTradUser::Type, {{"NickName", "beta1"}, {"FirmId", 8}});
    }
    TDelLimOrder* Removed(std::uint32_t id, int state) {
        return Create<TDelLimOrder>(InactiveGid, id, TDelLimOrder::Type, {{"Number", id}, {"State", state}});
    }
};

TEST_F(Orders, ALimitOrderArrivesWithItsFields) {
    Account(12, "ALFA-01", 7);
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                                         {{"Number", 501}, {"TrdAccId", 12}, {"Direction", 1}, {"Price", 99.5},
                                          {"Quantity", 100}, {"RestQuantity", 60}, {"State", osLimit | osDeal},
                                          {"RegDate", 0x07E9030E}, {"RegTime", 10 << 16 | 5 << 8}, {"MM", 1}});
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Number, 501u);
    EXPECT_DOUBLE_EQ(order->Price, 99.5);
    EXPECT_EQ(order->RestQuantity, 60u);
    EXPECT_EQ(order->InstrumentId, 1005u);
    EXPECT_EQ(order->FindCol(57)->Text(), "Удовлетворена частично");
    EXPECT_EQ(order->FindCol(9)->Text(), "MOF5Y");
    EXPECT_EQ(order->FindCol(11)->Text(), "ALFA-01");
    EXPECT_EQ(order->FindCol(43)->Text(), "S");
    EXPECT_EQ(order->FindCol(221)->Text(), "+");
    EXPECT_EQ(order->FindCol(124)->Text(), "14.03.2025  10:05:00");
    EXPECT_EQ(order->ClassName(), "TOrder");
}

struct StateCase {
    std::int32_t state;
    const char* text;
    const char* letters;
    std::uint32_t colour;
};

class OrderStates : public Orders, public ::testing::WithParamInterface<StateCase> {};

// The live form shows the state's text, the removed form its letters; the
// colour marks the waiting and the refused confirmation.
TEST_P(OrderStates, TextLettersAndColour) {
    const StateCase& c = GetParam();
    TLimOrder* live = Limit(501, 100, 10, 10, c.state);
    TDelLimOrder* removed = Removed(502, c.state);
    EXPECT_EQ(live->FindCol(57)->Text(), c.text);
    EXPECT_EQ(removed->FindCol(57)->Text(), c.letters);
    EXPECT_EQ(live->RowColor(), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OrderStates,
    ::testing::Values(StateCase{0, "Активная", "", 0}, StateCase{1, "Лимитированная", "L", 0},
                      StateCase{4, "Illegal state", "X", 0}, StateCase{9, "Удалена пользователем", "Lu", 0},
                      StateCase{73, "Удовлетворена частично и удалена пользователем", "LuD", 0},
                      StateCase{257, "Ожидает подтверждения", "LW", 0x008000},
                      StateCase{273, "Ожидала подтверждения и удалена оператором", "LoW", 0x008000},
                      StateCase{513, "Отвергнута пользователем системы подтверждения", "LR", 0x0000FF},
                      StateCase{521, "Illegal state", "LuR", 0x0000FF},
                      StateCase{768, "Illegal state", "WR", 0x008000},
                      StateCase{65537, "Illegal state", "L", 0}),
    [](const auto& info) { return std::to_string(info.param.state); });

struct CommandCase {
    std::uint8_t user;
    std::uint16_t type;
    std::int32_t state;
    std::vector<int> offered;  // among 1..4
};

class OrderCommands : public Orders, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(OrderCommands, AreOfferedByUserKindStateAndClass) {
    const CommandCase& c = GetParam();
    const std::uint32_t gid = c.type == TDelLimOrder::Type ? InactiveGid : OrderGid;
    TItem* order = Create(gid, 501, c.type, {{"Number", 501}, {"UserId", OwnUser}, {"State", c.state}, {"Price", 100.0}});
    ASSERT_NE(order, nullptr);
    AsUser user(c.user);
    std::vector<int> offered;
    for (int n = 1; n <= 4; ++n)
        if (order->ActName(n)) offered.push_back(n);
    EXPECT_EQ(offered, c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OrderCommands,
    ::testing::Values(CommandCase{utTrader, TLimOrder::Type, 1, {1, 4}}, CommandCase{utRoot, TLimOrder::Type, 257, {2, 3, 4}},
                      CommandCase{utConfirming, TLimOrder::Type, 257, {2, 3, 4}},
                      CommandCase{utConfirming, TLimOrder::Type, 1, {4}}, CommandCase{utOperator, TLimOrder::Type, 257, {1, 4}},
                      CommandCase{utItrader, TLimOrder::Type, 1, {1}}, CommandCase{utTrader, TTrdOrder::Type, 2, {1}},
                      CommandCase{utRoot, TDelLimOrder::Type, 257, {}}, CommandCase{utTrader, TDelLimOrder::Type, 9, {}}),
    [](const auto& info) {
        return std::to_string(info.param.user) + "_" + std::to_string(info.param.type) + "_" +
               std::to_string(info.param.state);
    });

// Whose order a member may withdraw: only its own firm's. An order of a
// user the terminal does not hold counts as the member's when its trade
// account is one the server showed the member; exchange staff withdraw any.
// The command, the grid's deletion, the request and an outside program's
// request through the trade library agree, and so does the change of the
// order (no internet trader changes one); the library hears "no such
// order" for one it may not withdraw.
struct OwnershipCase {
    const char* what;
    std::uint8_t user;
    std::uint32_t userFirm;
    std::uint32_t enteredBy;  // 0: a user the terminal does not hold
    bool accountHeld;
    bool command;
    bool withdraws;
};

class OrderOwnership : public Orders, public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(OrderOwnership, OnlyTheOwnFirmsOrdersAreWithdrawn) {
    const OwnershipCase& c = GetParam();
    Account(12, "ALFA-01", 7);
    host.firmId = c.userFirm;
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                                         {{"Number", 501}, {"UserId", c.enteredBy == 0 ? 99 : c.enteredBy},
                                          {"TrdAccId", c.accountHeld ? 12 : 77}, {"State", osLimit}, {"Price", 100.0}});
    AsUser user(c.user);
    EXPECT_EQ(order->ActName(1).has_value(), c.command) << c.what;
    EXPECT_EQ(order->MayDelete(), c.withdraws) << c.what;
    const bool changes = c.withdraws && c.user != utItrader;
    EXPECT_EQ(order->ActName(4).has_value(), changes) << c.what;
    order->DoAction(4);
    EXPECT_EQ(orderDialogs.shows.size(), changes ? 1u : 0u) << c.what;
    order->DoAction(1);
    order->RequestDelete();
    EXPECT_EQ(protocol.changes.size(), c.withdraws ? 2u : 0u) << c.what;
    bond->RemoveDllOrder(9, 501);
    EXPECT_EQ(protocol.changes.size(), c.withdraws ? 3u : 0u) << c.what;
    // A request that withdraws nothing is answered through the market's
    // trade writer; one that withdraws is answered later, by the server.
    using Statuses = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(tables.delStatuses, Statuses{}) << c.what;
    if (c.withdraws) {
        EXPECT_EQ(protocol.changes.back().request.value, 9) << c.what;
        EXPECT_EQ(library.delStatuses, Statuses{}) << c.what;
    } else {
        EXPECT_EQ(library.delStatuses, (Statuses{{9, 1720}})) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OrderOwnership,
    ::testing::Values(OwnershipCase{"a trader's own firm", utTrader, 7, 30, true, true, true},
                      OwnershipCase{"another firm's order", utTrader, 7, 31, false, false, false},
                      OwnershipCase{"another firm's, even on an account shown", utTrader, 7, 31, true, false, false},
                      OwnershipCase{"a broker of another firm", utBroker, 8, 30, true, false, false},
                      OwnershipCase{"an unknown user on the member's account", utTrader, 7, 0, true, true, true},
                      OwnershipCase{"an unknown user on an unknown account", utItrader, 7, 0, false, false, false},
                      OwnershipCase{"a user without a firm", utTrader, 0, 30, true, false, false},
                      OwnershipCase{"an operator withdraws any", utOperator, 0, 31, false, true, true},
                      OwnershipCase{"root deletes any, without the command", utRoot, 0, 31, false, false, true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Orders, CaptionsAreTheMessageTexts) {
    TLimOrder* order = Limit(501, 100, 10, 10, osLimit | osWaitsConf);
    Change(OrderGid, 501, TLimOrder::Type, {{"UserId", OwnUser}});
    AsUser root(utRoot);
    EXPECT_EQ(order->ActName(2), Str(157));
    EXPECT_EQ(order->ActName(3), Str(160));
    EXPECT_EQ(order->ActName(4), Str(163));
    AsUser trader(utTrader);
    EXPECT_EQ(order->ActName(1), Str(181));
}

struct WithdrawCase {
    std::uint8_t user;
    std::int32_t state;
    std::int32_t sent;
};

class OrderWithdrawals : public Orders, public ::testing::WithParamInterface<WithdrawCase> {};

// The request carries the state with the removal bit of the user's kind
// and nothing else, even where the order's amounts have more decimals than
// their edits show.
TEST_P(OrderWithdrawals, SendTheStateWithTheRemovalBitOnly) {
    const WithdrawCase& c = GetParam();
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                                         {{"Number", 501}, {"UserId", OwnUser}, {"Price", 99.123456}, {"Quantity", 10}, {"State", c.state},
                                          {"TOD_Volume", 1.23456}, {"VolContr", 991.23456}, {"Ord", 0}});
    AsUser user(c.user);
    order->DoAction(1);
    EXPECT_EQ(SentLong(TOrder::StateBit), c.sent);
    EXPECT_EQ(protocol.changes.back().request.value, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, OrderWithdrawals,
                         ::testing::Values(WithdrawCase{utTrader, 1, 9}, WithdrawCase{utOperator, 257, 273},
                                           WithdrawCase{utRoot, 1, 17}, WithdrawCase{utBroker, 65, 73},
                                           WithdrawCase{utTrader, 513, 521}),
                         [](const auto& info) {
                             return std::to_string(info.param.user) + "_" + std::to_string(info.param.state);
                         });

TEST_F(Orders, AWithdrawalIsAnsweredToTheOutsideProgramUnderItsKey) {
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type, {{"Number", 501}, {"State", 1}, {"Ord", 44}});
    AsUser trader(utTrader);
    order->Withdraw();
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].request.value, 44);
    // Serving the library's request the order is withdrawn under the
    // request's own key, whatever its Ord.
    TLimOrder* other = Create<TLimOrder>(OrderGid, 502, TLimOrder::Type, {{"Number", 502}, {"State", 1}});
    other->WithdrawFor(77);
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[1].request.value, 77);
}

// The library asks for the withdrawal of an order by its number: the
// answer goes under the request's key, also for an order the terminal
// itself entered (its Ord is 0) or one another program entered.
TEST_F(Orders, ALibraryWithdrawalByNumberIsAnsweredUnderTheRequestsKey) {
    Create<TLimOrder>(OrderGid, 501, TLimOrder::Type, {{"Number", 501}, {"UserId", OwnUser}, {"State", 1}});
    Create<TLimOrder>(OrderGid, 502, TLimOrder::Type,
                      {{"Number", 502}, {"UserId", OwnUser}, {"State", 1}, {"Ord", 44}});
    AsUser trader(utTrader);
    bond->RemoveDllOrder(9, 501);
    bond->RemoveDllOrder(10, 502);
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[0].request.value, 9);
    EXPECT_EQ(protocol.changes[1].request.value, 10);
}

// An order that carries the removal bit already asks for nothing: its
// removal record is written, then the request fails as empty and nothing
// is sent; the outside program that asked is answered.
TEST_F(Orders, WithdrawingAWithdrawnOrderWritesItsRecordAndSendsNothing) {
    TLimOrder* order = Limit(501, 100, 10, 10, osLimit | osUserRemoved);
    AsUser trader(utTrader);
    try {
        order->Withdraw();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Empty mask in TLetter::ProcChgAction()");
    }
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlRemoveLimOrder);
    EXPECT_EQ(orderHost.log[0].serNum, "501");
    order->WithdrawFor(55);
    EXPECT_EQ(orderHost.log.size(), 2u);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(tables.delStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{55, 0}}));
}

// The user's own withdrawal of an outside program's order goes under the
// order's key, but no program asked for it: an order that carries the
// removal bit already fails as empty, and nothing is answered.
TEST_F(Orders, TheUsersWithdrawalOfAnOutsideProgramsWithdrawnOrderRaises) {
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                                         {{"Number", 501}, {"UserId", OwnUser}, {"State", osLimit | osUserRemoved},
                                          {"Ord", 55}});
    AsUser trader(utTrader);
    try {
        order->DoAction(1);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Empty mask in TLetter::ProcChgAction()");
    }
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(tables.delStatuses.empty());
    EXPECT_EQ(orderHost.log.size(), 1u);
}

// The record is written before the request goes out: the wait for the
// answer finds it written, and the order that goes meanwhile takes nothing
// with it.
TEST_F(Orders, TheRemovalRecordIsWrittenBeforeTheRequest) {
    Account(12, "ALFA-01", 7);
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                                         {{"Number", 501}, {"TrdAccId", 12}, {"Price", 99.5}, {"Quantity", 100}, {"State", 1}});
    std::size_t written = 0;
    protocol.onChange = [&](const marketfakes::Protocol::Change&) {
        written = orderHost.log.size();
        Delete(OrderGid, 501);
    };
    AsUser trader(utTrader);
    order->Withdraw();
    EXPECT_EQ(written, 1u);
    ASSERT_EQ(orderHost.log.size(), 1u);
    const TTradeLogRecord& r = orderHost.log[0];
    EXPECT_EQ(r.kind, tlRemoveLimOrder);
    EXPECT_EQ(r.serNum, "501");
    EXPECT_EQ(r.account, "ALFA-01");
    EXPECT_EQ(r.instrument, "MOF5Y");
    EXPECT_EQ(r.quantity, "100");
    EXPECT_EQ(r.price, bond->FormatPrice(99.5));
    EXPECT_EQ(Root(19)->FindById(12)->ObjID, 12u);
}

TEST_F(Orders, ARemovalRecordWithoutAccountOrInstrumentSaysSo) {
    TLimOrder* order = Limit(501, 100, 10, 10);
    const auto record = order->RemovalRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->account, "???");
    EXPECT_EQ(dynamic_cast<TTrdOrder*>(Create(OrderGid, 502, TTrdOrder::Type, {{"Number", 502}}))->RemovalRecord(),
              std::nullopt);
}

TEST_F(Orders, ABOrderIsWithdrawnByItsDeletion) {
    auto* order = Create<TBLimOrder>(OrderGid, 601, TBLimOrder::Type,
                                     {{"Number", 601}, {"UserId", OwnUser}, {"Price", 100.0}, {"BPrice", 99.0}});
    ASSERT_NE(order, nullptr);
    AsUser trader(utTrader);
    std::size_t written = 0;
    protocol.onDelete = [&](std::uint32_t) { written = orderHost.log.size(); };
    order->RequestDelete();
    EXPECT_EQ(protocol.deletes, (std::vector<std::uint32_t>{601}));
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(written, 1u) << "recorded before it is asked for";
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlRemoveLimOrder);
}

// The confirmation an outside program asks for goes under its key, to be
// answered in the library's confirmation queue; one that sends nothing
// says so.
TEST_F(Orders, ALibraryConfirmationGoesUnderTheRequestsKey) {
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type, {{"Number", 501}, {"State", osLimit | osWaitsConf}});
    AsUser trader(utTrader);
    EXPECT_FALSE(order->ConfirmFor(9));
    EXPECT_TRUE(protocol.changes.empty());
    AsUser confirming(utConfirming);
    EXPECT_TRUE(order->ConfirmFor(9));
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].request.value, 9);
    EXPECT_TRUE(protocol.changes[0].request.orderConfirmation);
    EXPECT_EQ(SentLong(TOrder::StateBit), osLimit);
}

// The answer to an order entered for a transit order also goes to that
// transit order's confirmation request.
TEST_F(Orders, AnOrderNamesTheTransitOrderItWasEnteredFor) {
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type, {{"Number", 501}, {"Tran", 900}});
    const auto* linked = dynamic_cast<const ILinkedTransit*>(static_cast<const TItem*>(order));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->LinkedTransitId(), 900u);
}

TEST_F(Orders, ConfirmationSendsTheStateWithoutTheWaitingBit) {
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                                         {{"Number", 501}, {"State", osLimit | osWaitsConf}, {"TOD_Volume", 1.23456}});
    AsUser trader(utTrader);
    order->DoAction(2);
    EXPECT_TRUE(protocol.changes.empty()) << "a trader confirms nothing";
    AsUser confirming(utConfirming);
    order->DoAction(2);
    EXPECT_EQ(SentLong(TOrder::StateBit), osLimit);
    EXPECT_EQ(protocol.changes[0].request.value, 0);
}

TEST_F(Orders, RejectionAsksFirstAndCancelSendsNothing) {
    TLimOrder* order = Limit(501, 100, 10, 10, osLimit | osWaitsConf);
    AsUser root(utRoot);
    boxes.answers = {IDCANCEL};
    order->DoAction(3);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Вы уверены, что хотите отклонить заявку?");
    EXPECT_EQ(boxes.shown[0].caption, "Внимание!");
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_TRUE(protocol.changes.empty());
    order->DoAction(3);
    EXPECT_EQ(SentLong(TOrder::StateBit), osLimit | osRejectedConf);
    // The question is asked before anything is tested: an order that waits
    // for no confirmation, or a user who may not reject, then sends nothing.
    const struct {
        std::uint8_t user;
        std::int32_t state;
    } refused[] = {{utRoot, osLimit}, {utTrader, osLimit | osWaitsConf}};
    for (const auto& c : refused) {
        Change(OrderGid, 501, TLimOrder::Type, {{"State", c.state}});
        AsUser user(c.user);
        protocol.changes.clear();
        boxes.shown.clear();
        boxes.answers = {IDOK};
        order->DoAction(3);
        EXPECT_EQ(boxes.shown.size(), 1u) << int(c.user);
        EXPECT_TRUE(protocol.changes.empty()) << int(c.user);
    }
}

// The question runs a nested loop: another order's values loaded into the
// same controls there do not travel in this order's request, and an order
// deleted there sends nothing.
TEST_F(Orders, RejectionLoadsTheControlsAfterTheQuestion) {
    TLimOrder* order = Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                                         {{"Number", 501}, {"State", osLimit | osWaitsConf}, {"Price", 100.0}});
    TLimOrder* other = Create<TLimOrder>(OrderGid, 502, TLimOrder::Type,
                                         {{"Number", 502}, {"State", osLimit | osWaitsConf | osDeal}, {"Price", 90.0}});
    AsUser root(utRoot);
    boxes.whileOpen = [&] { other->ItemToControls(); };
    order->DoAction(3);
    EXPECT_EQ(SentLong(TOrder::StateBit), osLimit | osRejectedConf);
    EXPECT_EQ(protocol.changes[0].objId, 501u);

    protocol.changes.clear();
    boxes.whileOpen = [&] { Delete(OrderGid, 502); };
    other->DoAction(3);
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(Orders, ModificationOpensTheOrderDialogForTheOrder) {
    TLimOrder* order = Limit(501, 100, 10, 10);
    Change(OrderGid, 501, TLimOrder::Type, {{"UserId", OwnUser}});
    AsUser trader(utTrader);
    order->DoAction(4);
    ASSERT_EQ(orderDialogs.shows.size(), 1u);
    EXPECT_EQ(orderDialogs.shows[0].dialog, "order");
    EXPECT_EQ(orderDialogs.shows[0].show.mode, 1);
    EXPECT_TRUE(orderDialogs.shows[0].show.change);
    EXPECT_EQ(orderDialogs.shows[0].show.item.objId, 501u);
    EXPECT_EQ(orderDialogs.Edit(orderDialogs.order.Price).text, "100.0000");
}

TEST_F(Orders, ARefusedCreateShowsTheDialogAgainOnlyWhenItWasClosed) {
    TLimOrder* order = Limit(501, 100, 10, 10);
    orderDialogs.orderDlgClosed = false;
    order->OnActionFailed();
    EXPECT_TRUE(orderDialogs.shows.empty());
    orderDialogs.orderDlgClosed = true;
    order->OnActionFailed();
    ASSERT_EQ(orderDialogs.shows.size(), 1u);
    EXPECT_EQ(orderDialogs.shows[0].show.mode, 0);
    EXPECT_FALSE(orderDialogs.shows[0].show.change);
}

// Each order is in OrderList once however often it is read, leaves it when
// it goes; market orders never join.
TEST_F(Orders, OrderListHoldsEachOrderOnce) {
    Limit(501, 100, 10, 10);
    for (int i = 0; i < 5; ++i) Change(OrderGid, 501, TLimOrder::Type, {{"RestQuantity", 9 - i}});
    Create(OrderGid, 502, TTrdOrder::Type, {{"Number", 502}});
    Removed(503, 9);
    EXPECT_EQ(lists.Orders.Count(), 2u);
    Delete(OrderGid, 501);
    EXPECT_EQ(lists.Orders.Count(), 1u);
    EXPECT_EQ(lists.Orders.First()->ObjID, 503u);
}

TEST_F(Orders, BOrdersWithEqualTextsAreOrderedByNumber) {
    auto make = [&](std::uint32_t id) {
        return Create<TBLimOrder>(OrderGid, id, TBLimOrder::Type, {{"Number", 7}, {"Price", 100.0}});
    };
    TBLimOrder* high = make(902);
    TBLimOrder* low = make(901);
    EXPECT_EQ(low->Compare(*high, 5), -1);
    EXPECT_EQ(high->Compare(*low, 5), 1);
    EXPECT_EQ(low->Compare(*low, 5), 1);
    TBLimOrder* other = Create<TBLimOrder>(OrderGid, 900, TBLimOrder::Type, {{"Number", 8}});
    EXPECT_EQ(other->Compare(*low, 5), 1) << "the texts decide before the numbers";
}

}  // namespace
}  // namespace markettest
