// The instrument's commands: which are offered to whom in which state, the
// state codes they send, the permission tests of the trading operations, the
// dialogs order entry opens, and the walks over orders that wait for answers
// while orders and the instrument itself may go.
#include <cmath>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Common.h"
#include "market/Instrument.h"
#include "tests/market/InstrumentModel.h"

namespace markettest {
namespace {

// Drives one loaded instrument through its commands and checks what comes out at the edges:
// captions offered, state requests sent, dialogs opened, orders asked and answers given to an
// outside program. A test sets state, selection, block flag and user, calls the instrument, then
// reads what the fakes recorded. Parameterised suites cover the tables of users and states, and
// single tests cover order entry and the walks over orders. Several walks delete orders or the
// instrument from inside a callback, so those tests take the group pointers they need beforehand
// and do not use the instrument afterwards.
class Actions : public InstrumentModel {
protected:
    void SetUp() override {
        InstrumentModel::SetUp();
        Load();
    }
    //! The commands offered now, as "n:caption" joined by blanks.
    std::string Offered() const {
        // Asks for the numbers 1 to 19 and skips those without a caption, so the text shows both
        // which commands exist and in what order. Captions of "-" are listed like any others.
        std::string out;
        for (int n = 1; n <= 19; ++n)
            if (auto caption = bond->ActName(n)) out += (out.empty() ? "" : " ") + std::to_string(n) + ":" + *caption;
        return out;
    }
    //! The state codes the requests sent carried.
    std::vector<int> SentStates() const {
        // Counts only requests that change the state bit and nothing else; the code is the last
        // byte of the body. Requests touching other fields are passed over, so they cannot disturb
        // the expected list.
        std::vector<int> states;
        for (const auto& c : protocol.changes)
            if (c.bits == std::vector<int>{TInstrument::StateBit}) states.push_back(c.body.back());
        return states;
    }
};

// One situation and the exact text Offered should return. Active means the instrument is selected,
// and blocked goes into the first flag.
struct Offer {
    std::uint8_t user;
    int state;
    bool active;
    bool blocked;
    const char* offered;
};

class Offers : public Actions, public ::testing::WithParamInterface<Offer> {};

TEST_P(Offers, FollowTheUserTheStateAndTheSelection) {
    const Offer& o = GetParam();
    // The loaded instrument is already trading, so a state change is made only for other states.
    if (o.state != isTrading) ChangeState(o.state);
    bond->SetActive(o.active);
    bond->Flags[0] = o.blocked;
    AsUser user(o.user);
    EXPECT_EQ(Offered(), o.offered);
}

// Read the rows in pairs to see what each condition adds. Losing the selection leaves a trader
// only 16 and 18; a block takes just 4 from an internet trader. Command 10 changes its caption
// with the state: open when closed, pause when trading, continue when paused. A new state or user
// kind needs its own row, since the whole text is compared.
INSTANTIATE_TEST_SUITE_P(
    Instruments, Offers,
    ::testing::Values(
        Offer{utTrader, isTrading, true, false,
              "1:Подать заявку 2:Прямая заявка 3:Репо заявка 5:- 6:Отключить 15:Двойная заявка 16:График "
              "18:Добавить в Избранные инструменты"},
        Offer{utTrader, isTrading, false, false, "16:График 18:Добавить в Избранные инструменты"},
        Offer{utItrader, isTrading, true, false,
              "4:Транзитный приказ 5:- 6:Отключить 16:График 18:Добавить в Избранные инструменты"},
        Offer{utItrader, isTrading, true, true, "5:- 6:Отключить 16:График 18:Добавить в Избранные инструменты"},
        Offer{utTrader, isOrdersOnly, true, false,
              "1:Подать заявку 6:Отключить 15:Двойная заявка 16:График 18:Добавить в Избранные инструменты"},
        Offer{utOperator, isClosed, true, false,
              "6:Отключить 7:- 8:Дать права... 9:Закрытое размещение 10:Открыть торги (вторичное разм.) "
              "11:Снять заявки 12:Открыть предв. фиксинг 14:Открытое размещение 16:График "
              "18:Добавить в Избранные инструменты 19:Снять лимит"},
        Offer{utOperator, isTrading, false, false,
              "8:Дать права... 9:Закрыть торги 10:Приостановить 16:График 18:Добавить в Избранные инструменты "
              "19:Снять лимит"},
        Offer{utRoot, isSpecialPaused, false, false,
              "8:Дать права... 9:Закрыть торги 10:Продолжить 16:График 18:Добавить в Избранные инструменты "
              "19:Снять лимит"},
        Offer{utOperator, isPreFixing, false, false,
              "8:Дать права... 9:Закрыть торги 13:Открыть фиксинг 16:График 18:Добавить в Избранные инструменты "
              "19:Снять лимит"},
        Offer{utOperator, isAuctionPaused, false, true,
              "8:Дать права... 16:График 18:Добавить в Избранные инструменты"},
        Offer{utConfirming, isTrading, true, false,
              "6:Отключить 16:График 18:Добавить в Избранные инструменты"}));

// Of what is offered, what the instrument carries out: the staff give
// rights and make new instruments; a trader's new item is an order of a
// selected instrument.
struct Carried {
    std::uint8_t user;
    int state;
    bool active;
    const char* carried;
    bool add;
    bool blocked = false;
};

class CarriedOut : public Actions, public ::testing::WithParamInterface<Carried> {};

// A number is counted only if it has both a caption and an offer, so a caption whose command is
// not carried out would be missing from the list. Adding an item is checked separately, because a
// blocked instrument refuses it while command 1 stays offered.
TEST_P(CarriedOut, LeavesOutWhatWaitsForAPartNotBuilt) {
    const Carried& c = GetParam();
    if (c.state != isTrading) ChangeState(c.state);
    bond->SetActive(c.active);
    bond->Flags[0] = c.blocked;
    AsUser user(c.user);
    std::string carried;
    for (int n = 1; n <= 19; ++n)
        if (bond->ActName(n) && bond->Offers(TItemEntry::Command, n))
            carried += (carried.empty() ? "" : " ") + std::to_string(n);
    EXPECT_EQ(carried, c.carried);
    EXPECT_EQ(bond->Offers(TItemEntry::AddItem), c.add);
    // The parameter dialog opens for everyone, read-only outside the staff.
    EXPECT_TRUE(bond->Offers(TItemEntry::Properties));
    // Ties two answers together: the default action is offered exactly when it has a caption, so
    // neither may change alone.
    EXPECT_EQ(bond->Offers(TItemEntry::DefaultAction), bond->DefaultActionCaption().has_value());
}

INSTANTIATE_TEST_SUITE_P(Instruments, CarriedOut,
                         ::testing::Values(Carried{utTrader, isTrading, true, "1 2 3 5 6 15 16 18", true},
                                           Carried{utTrader, isTrading, false, "16 18", false},
                                           Carried{utItrader, isTrading, true, "4 5 6 16 18", true},
                                           Carried{utOperator, isClosed, true, "6 7 8 9 10 11 12 14 16 18 19", true},
                                           Carried{utRoot, isTrading, false, "8 9 10 16 18 19", true},
                                           // A blocked instrument's order entry does nothing, yet its
                                           // command is offered as its caption is.
                                           Carried{utTrader, isTrading, true, "1 5 6 15 16 18", false, true}));

// The size of the deviation counts, not its sign: 0.5 is less than one percent and hides command
// 19, while -1.5 shows it.
TEST_F(Actions, RemoveLimitNeedsAWholePercent) {
    AsUser staff(utOperator);
    bond->Params.LastDealPriceDispPerc = 0.5;
    EXPECT_FALSE(bond->ActName(19));
    bond->Params.LastDealPriceDispPerc = -1.5;
    EXPECT_TRUE(bond->ActName(19));
}

// A command run in a state and the code it should send. A code of 0 means that no request may go
// out, not that a request carries 0.
struct Sent {
    int state;
    int n;
    int code;  // 0: nothing
};

class Commands : public Actions, public ::testing::WithParamInterface<Sent> {};

TEST_P(Commands, SendTheirStateCodes) {
    const Sent& c = GetParam();
    if (c.state != isTrading) ChangeState(c.state);
    AsUser staff(utOperator);
    // Calls the command directly without asking whether it is offered, and the instrument is not
    // selected, so the state alone decides the code.
    bond->DoAction(c.n);
    EXPECT_EQ(SentStates(), c.code ? std::vector<int>{c.code} : std::vector<int>{});
}

// Command 10 is the one to watch, as its code depends on where the session stands: trading sends 5
// and a paused session 3, while the paused auctions send 18, 19 and 20, each its own. Command 9
// sends 18 for a closed instrument but 1 for a trading one. In the pre-fixing state 10 sends
// nothing, and neither do 17 and 20.
INSTANTIATE_TEST_SUITE_P(Instruments, Commands,
                         ::testing::Values(Sent{isClosed, 9, 18}, Sent{isTrading, 9, 1}, Sent{isClosed, 10, 3},
                                           Sent{isOrdersOnly, 10, 3}, Sent{isTrading, 10, 5}, Sent{isPaused, 10, 3},
                                           Sent{isAuction26, 10, 21}, Sent{isAuction25, 10, 21},
                                           Sent{isClosedPlacement, 10, 21}, Sent{isAuction19, 10, 22},
                                           Sent{isAuction20, 10, 23}, Sent{isAuctionPaused, 10, 18},
                                           Sent{isAuction19Paused, 10, 19}, Sent{isAuction20Paused, 10, 20},
                                           Sent{isSpecialTrading, 10, 28}, Sent{isSpecialPaused, 10, 27},
                                           Sent{isPreFixing, 10, 0}, Sent{isClosed, 11, 7}, Sent{isClosed, 12, 11},
                                           Sent{isPreFixing, 13, 12}, Sent{isClosed, 14, 13}, Sent{isTrading, 19, 44},
                                           Sent{isTrading, 17, 0}, Sent{isTrading, 20, 0}));

// The permission tests: CanBuy, CanSell, CanDirOrder, CanRepoOrder as four letters b s d r.
struct Permission {
    std::uint8_t user;
    int state;
    bool active, blocked;
    int orderDeny;
    const char* can;
};

class Permissions : public Actions, public ::testing::WithParamInterface<Permission> {};

// The letters are added in a fixed order, so one string comparison checks four answers and shows
// at once which of them differs.
TEST_P(Permissions, FollowTheUserStateBlockAndOrderBan) {
    const Permission& p = GetParam();
    if (p.state != isTrading) ChangeState(p.state);
    bond->SetActive(p.active);
    bond->Flags[0] = p.blocked;
    bond->Flags[1] = static_cast<char>(p.orderDeny);
    AsUser user(p.user);
    std::string can;
    if (bond->CanBuy()) can += 'b';
    if (bond->CanSell()) can += 's';
    if (bond->CanDirOrder()) can += 'd';
    if (bond->CanRepoOrder()) can += 'r';
    EXPECT_EQ(can, p.can);
}

// A trader needs a selected, unblocked instrument, and outside normal trading only buying and
// selling remain in the fixing and orders-only states. Root is not held by the order ban: with ban
// 3 it still has all four rights. In a paused auction root keeps buying and selling even when
// unselected, blocked and banned.
INSTANTIATE_TEST_SUITE_P(
    Instruments, Permissions,
    ::testing::Values(Permission{utTrader, isTrading, true, false, 0, "bsdr"},
                      Permission{utTrader, isTrading, true, false, 1, "bdr"},
                      Permission{utTrader, isTrading, true, false, 2, "sdr"},
                      Permission{utTrader, isTrading, true, false, 3, "dr"},
                      Permission{utRoot, isTrading, true, false, 3, "bsdr"},
                      Permission{utTrader, isTrading, false, false, 0, ""},
                      Permission{utTrader, isTrading, true, true, 0, ""},
                      Permission{utItrader, isTrading, true, false, 0, "bs"},
                      Permission{utConfirming, isTrading, true, false, 0, ""},
                      Permission{utTrader, isPreFixing, true, false, 0, "bs"},
                      Permission{utTrader, isFixing, true, false, 0, "bs"},
                      Permission{utTrader, isOrdersOnly, true, false, 0, "bs"},
                      Permission{utTrader, isPaused, true, false, 0, ""},
                      // Root in a paused auction, whatever else holds.
                      Permission{utRoot, isAuctionPaused, false, true, 3, "bs"},
                      Permission{utRoot, isAuction20Paused, false, false, 0, "bs"},
                      Permission{utTrader, isAuctionPaused, true, false, 0, ""}));

// Either of the two order kinds is enough: with both at 0 buying is refused, and with only
// okTrdOrder set selling is allowed again.
TEST_F(Actions, NoOrderKindNoBuyingOrSelling) {
    AsUser trader(utTrader);
    bond->SetActive(true);
    bond->Params.OrderKinds[okLimOrder] = bond->Params.OrderKinds[okTrdOrder] = 0;
    EXPECT_FALSE(bond->CanBuy());
    bond->Params.OrderKinds[okTrdOrder] = 1;
    EXPECT_TRUE(bond->CanSell());
}

// First compares the permission answers in four states, then calls the session methods and reads
// the codes in the order they were sent. Sending a request does not move the instrument by itself;
// each ChangeState call plays the server's part.
TEST_F(Actions, SessionCommandsOfStaff) {
    AsUser staff(utRoot);
    struct Case {
        int state;
        bool auction, trade, pause, resume, close;
    };
    for (Case c : {Case{isClosed, true, true, false, false, false}, Case{isTrading, false, false, true, false, true},
                   Case{isSpecialPaused, false, false, false, true, true},
                   Case{isAuction25, false, false, true, false, true}}) {
        // The loop starts from the loaded trading state and changes it only where needed. It ends
        // in isAuction25, which the first pause below relies on.
        if (bond->StateCode() != c.state) ChangeState(c.state);
        EXPECT_EQ(bond->CanOpenAuction(), c.auction) << c.state;
        EXPECT_EQ(bond->CanOpenTrade(), c.trade) << c.state;
        EXPECT_EQ(bond->CanPauseSession(), c.pause) << c.state;
        EXPECT_EQ(bond->CanContinueSession(), c.resume) << c.state;
        EXPECT_EQ(bond->CanCloseSession(), c.close) << c.state;
    }
    // In 25: pausing sends 21; resuming 21 gives 18, not 25.
    bond->PauseSession();
    ChangeState(isAuctionPaused);
    bond->ContinueSession();
    ChangeState(isSpecialPaused);
    bond->ContinueSession();
    ChangeState(isClosed);
    bond->OpenAuction();
    bond->OpenTrade();
    bond->OpenSpecTrade();
    ChangeState(isTrading);
    bond->CloseSession();
    // In order: pause 21, resume from the paused auction 18, resume from the special pause 27,
    // then auction 18, trade 3 and special trade 27 from closed, and close 1.
    EXPECT_EQ(SentStates(), (std::vector<int>{21, 18, 27, 18, 3, 27, 1}));
    AsUser trader(utTrader);
    bond->CloseSession();
    // The list still holds the seven staff requests: the trader's attempt to close the session
    // sends nothing.
    EXPECT_EQ(SentStates().size(), 7u);
}

// The same Buy and Sell calls lead to different dialogs as the market and the options change.
// Direction is 0 for buying and 1 for selling, and a buyer is given the ask while a seller is
// given the bid.
TEST_F(Actions, BuyAndSellOpenTheDialogOfTheMarketAndUser) {
    AsUser trader(utTrader);
    bond->SetActive(true);
    FakeQuot* ask = AddQuot(1, 100.3);
    FakeQuot* bid = AddQuot(2, 100.2);
    bond->Buy();
    // Only now does the desk ask for best prices, so the first entry has no quotation and the next
    // two carry one.
    desk.showBest = true;
    bond->Buy();
    bond->Sell();
    ASSERT_EQ(dialogs.entries.size(), 3u);
    EXPECT_EQ(dialogs.entries[0].first, "order");
    EXPECT_EQ(dialogs.entries[0].second.quoteId, 0u) << "no best price without the option";
    EXPECT_EQ(dialogs.entries[0].second.direction, 0);
    EXPECT_EQ(dialogs.entries[0].second.objType, 53);
    EXPECT_EQ(dialogs.entries[1].second.quoteId, ask->ObjID);
    EXPECT_EQ(dialogs.entries[2].second.quoteId, bid->ObjID);
    EXPECT_EQ(dialogs.entries[2].second.direction, 1);

    // On a market with Kred set, buying and selling become repo orders, and a direct order becomes
    // a repo order marked as negotiated. Set back to 0, the direct order opens its own dialog
    // again.
    bond->GetMarket()->Kred = 1;
    bond->Sell();
    EXPECT_EQ(dialogs.entries.back().first, "repo");
    bond->DirOrder();
    EXPECT_EQ(dialogs.entries.back().first, "repo");
    EXPECT_TRUE(dialogs.entries.back().second.negotiated);
    bond->GetMarket()->Kred = 0;
    bond->DirOrder();
    EXPECT_EQ(dialogs.opened.back().dialog, "direct");
    bond->RepoOrder();
    EXPECT_TRUE(dialogs.entries.back().second.keepDirection);
    bond->BOrder();
    EXPECT_EQ(dialogs.opened.back().dialog, "border");
}

// Both ways in open the transit dialog, but only Buy fixes a direction. Command 4 leaves it at -1,
// so the choice stays open.
TEST_F(Actions, AnInternetTraderBuysThroughATransitOrder) {
    AsUser itrader(utItrader);
    bond->SetActive(true);
    bond->Buy();
    bond->DoAction(4);
    ASSERT_EQ(dialogs.entries.size(), 2u);
    EXPECT_EQ(dialogs.entries[0].first, "transit");
    EXPECT_EQ(dialogs.entries[0].second.direction, 0);
    EXPECT_EQ(dialogs.entries[1].second.direction, -1);
}

// With a firm quotation active, Buy and Sell are passed on to it as its commands 1 and 2, and the
// instrument opens no dialog of its own.
TEST_F(Actions, AFirmQuotationInTheActiveWindowTakesBuyAndSell) {
    AsUser trader(utTrader);
    bond->SetActive(true);
    struct Quote final : public TItem {
        using TItem::TItem;
        TWndType WndType() const override { return wtDirQuots; }
        void DoAction(int n) override { commands.push_back(n); }
        std::vector<int> commands;
    } quote(7, bond->DirQuotGroup);
    desk.activeDirQuot = &quote;
    bond->Buy();
    bond->Sell();
    EXPECT_EQ(quote.commands, (std::vector<int>{1, 2}));
    EXPECT_TRUE(dialogs.entries.empty());
}

// Repo netting sends the entry to the repo dialog even though the market itself is not a repo
// market. The block is tested last, on top of netting, and stops the entry before any dialog.
TEST_F(Actions, OrderEntryRoutesByRepoNettingMarketAndUser) {
    AsUser trader(utTrader);
    bond->EnterOrder(nullptr);
    EXPECT_EQ(dialogs.entries.back().first, "order");
    bond->Params.RepoNetting = 1;
    bond->EnterOrder(nullptr);
    EXPECT_EQ(dialogs.entries.back().first, "repo");
    bond->Flags[0] = 1;
    bond->EnterOrder(nullptr);
    EXPECT_EQ(dialogs.entries.size(), 2u) << "a blocked instrument opens nothing";
}

TEST_F(Actions, ASubmittedTransitOrderCarriesItsCollateralQuantity) {
    AsUser trader(utTrader);
    EXPECT_TRUE(bond->OpenOrderDialogFor(1, 10, 4, 99.5, 77, 12, 1006, false, 0x07E9040F));
    // This refers into the recorded entries, so it is read only before the next dialog is
    // recorded, which may move them.
    const TOrderEntry& e = dialogs.entries.back().second;
    EXPECT_EQ(dialogs.entries.back().first, "order");
    EXPECT_EQ(e.direction, 1);
    EXPECT_EQ(e.quantity, 10u);
    EXPECT_EQ(e.repoQuantity, 4u);
    EXPECT_EQ(e.transitId, 77u);
    EXPECT_EQ(e.trdAccId, 12u);
    EXPECT_FALSE(e.shown);
    bond->GetMarket()->Kred = 1;
    // Any result other than a completed order must come back as false. The dialog still opens here
    // and carries the collateral quantity, unlike the paused instrument below, where false is all
    // that is checked.
    dialogs.orderAnswer = 2;
    EXPECT_FALSE(bond->OpenOrderDialogFor(0, 10, 4, 99.5, 77, 12, 1006, true, 0));
    EXPECT_EQ(dialogs.entries.back().first, "repo");
    EXPECT_EQ(dialogs.entries.back().second.repoQuantity, 4u);
    ChangeState(isPaused);
    EXPECT_FALSE(bond->OpenOrderDialogFor(0, 10, 4, 99.5, 77, 12, 1006, true, 0));
}

TEST_F(Actions, RemoveAllSurvivesOrdersAndTheInstrumentGoingWhileItWaits) {
    AsUser trader(utTrader);
    bond->SetActive(true);
    for (std::uint32_t id = 1; id <= 4; ++id) AddOrder(id, 100);
    EXPECT_TRUE(bond->CanRemoveAll());
    // A refusal at the question must leave every order untouched, and the same orders then serve
    // the second run.
    boxes.answers = {IDNO};
    bond->RemoveAll();
    EXPECT_TRUE(orders.withdrawn.empty());

    // Withdrawing order 1 takes order 2 away; withdrawing order 3 takes the
    // whole instrument away.
    TItemGroup* group = bond->GetGroup()->ChildGroup;
    // Both groups are fetched before the walk because the callback removes the instrument, after
    // which they can no longer be reached through it.
    TItemGroup* ordersGroup = bond->OrderGroup;
    orders.whileAnswered = [&](std::uint32_t id) {
        if (id == 1) ordersGroup->DeleteById(2, true);
        if (id == 3) group->DeleteById(1005, true);
    };
    boxes.answers = {IDYES};
    bond->RemoveAll();
    // Order 2 is gone before its turn and order 4 goes with the instrument, so neither may be
    // asked. This holds only if the walk looks up the order and the instrument again after each
    // answer instead of keeping pointers or positions.
    EXPECT_EQ(orders.withdrawn, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(FindItem(wtInstruments, 1005), nullptr);
}

TEST_F(Actions, AnInstrumentDeletedWhileRemoveAllAsksWithdrawsNothing) {
    AsUser trader(utTrader);
    bond->SetActive(true);
    AddOrder(1, 100);
    boxes.answers = {IDYES};
    TItemGroup* group = bond->GetGroup()->ChildGroup;
    // The instrument goes while the question is still open, and the answer is yes. RemoveAll must
    // therefore check that it still exists before it touches any order.
    boxes.whileOpen = [&] { group->DeleteById(1005, true); };
    bond->RemoveAll();
    EXPECT_TRUE(orders.withdrawn.empty());
}

// Prices are equal within a small tolerance: 100.000004 is taken for 100, while 100.00001 is not.
// The first argument chooses the kind, true for orders of type 54 and false for the limit orders,
// so order 2 is left out of the first run despite its exact price.
TEST_F(Actions, WithdrawingAtAPriceTakesTheRightKindOfOrder) {
    AddOrder(1, 100.00001);
    AddOrder(2, 100, 54);
    AddOrder(3, 100.5);
    AddOrder(4, 100.000004);
    bond->WithdrawOrdersAtPrice(false, 100);
    EXPECT_EQ(orders.withdrawn, (std::vector<std::uint32_t>{4}));
    orders.withdrawn.clear();
    bond->WithdrawOrdersAtPrice(true, 100);
    EXPECT_EQ(orders.withdrawn, (std::vector<std::uint32_t>{2}));
}

// An order that matches by number and by key is confirmed twice; the
// program's answer comes from the first, the second is the grid's own.
TEST_F(Actions, ADllOrderMatchingBothKeysIsConfirmedTwice) {
    FakeOrder* both = AddOrder(1, 100);
    both->number = 501;
    both->ord = 9;
    FakeOrder* byOrd = AddOrder(2, 100);
    byOrd->ord = 9;
    FakeOrder* byNumberAfter = AddOrder(3, 100);
    byNumberAfter->number = 501;
    bond->ConfirmDllOrder(9, 501);
    EXPECT_EQ(orders.confirmed, (std::vector<std::uint32_t>{1, 1, 2, 3}));
    EXPECT_EQ(orders.confirmKeys, (std::vector<std::int32_t>{9, 0, 9, 9}));
    EXPECT_TRUE(library.confStatuses.empty());
    bond->ConfirmDllOrder(77, 777);
    // With no matching order the program is answered at once with its own key and the code 1720.
    EXPECT_EQ(library.confStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{77, 1720}}));
}

// Orders that match but send no confirmation (none waits for one, or the
// user may not confirm): the outside program hears "not carried out" at
// once instead of waiting for an answer that never comes.
TEST_F(Actions, ADllConfirmationThatSendsNothingIsAnsweredAtOnce) {
    FakeOrder* first = AddOrder(1, 100);
    first->ord = 9;
    first->confirmable = false;
    FakeOrder* second = AddOrder(2, 100);
    second->number = 501;
    second->confirmable = false;
    bond->ConfirmDllOrder(9, 501);
    EXPECT_EQ(orders.confirmed, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(library.confStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 2001}}));
    // One that sends is answered by the server's answer alone.
    library.confStatuses.clear();
    // One order that sends is enough to hold back the immediate answer, even though the other
    // match still declines. Otherwise the program would hear two answers to one request.
    second->confirmable = true;
    bond->ConfirmDllOrder(9, 501);
    EXPECT_TRUE(library.confStatuses.empty());
}

// Unlike confirming, withdrawing ends at the order named by number. Order 1 goes by its key and
// order 2 by its number, and order 3 stays although its key matches too.
TEST_F(Actions, ADllWithdrawalStopsAtTheNumberAndAnswersWhenNothingMatches) {
    FakeOrder* first = AddOrder(1, 100);
    first->ord = 9;
    FakeOrder* numbered = AddOrder(2, 100);
    numbered->number = 501;
    FakeOrder* after = AddOrder(3, 100);
    after->ord = 9;
    bond->RemoveDllOrder(9, 501);
    EXPECT_EQ(orders.withdrawn, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(library.delStatuses.empty());
    bond->RemoveDllOrder(8, 800);
    EXPECT_EQ(library.delStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{8, 1720}}));
}

// Orders the user may not withdraw (another firm's) are passed over: the
// one the request names by number still ends the walk, and a request that
// withdraws nothing is answered "no such order".
TEST_F(Actions, ADllWithdrawalPassesOverOrdersTheUserMayNotWithdraw) {
    FakeOrder* foreign = AddOrder(1, 100);
    foreign->ord = 9;
    foreign->withdrawable = false;
    FakeOrder* numbered = AddOrder(2, 100);
    numbered->number = 501;
    numbered->withdrawable = false;
    FakeOrder* own = AddOrder(3, 100);
    own->ord = 9;
    bond->RemoveDllOrder(9, 501);
    EXPECT_TRUE(orders.withdrawn.empty());
    EXPECT_EQ(library.delStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 1720}}));
    library.delStatuses.clear();
    bond->RemoveDllOrder(9, 800);
    EXPECT_EQ(orders.withdrawn, std::vector<std::uint32_t>{3});
    EXPECT_TRUE(library.delStatuses.empty());
}

TEST_F(Actions, DllRequestsOnAnInstrumentWithoutOrdersAreAnswered) {
    // Both requests must handle a missing group like an empty one: no exception, and an answer of
    // 1720 so that the program does not keep waiting.
    bond->OrderGroup = nullptr;  // as an instrument whose orders group never came
    EXPECT_NO_THROW(bond->RemoveDllOrder(5, 50));
    EXPECT_NO_THROW(bond->ConfirmDllOrder(6, 60));
    EXPECT_EQ(library.delStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 1720}}));
    EXPECT_EQ(library.confStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{6, 1720}}));
    bond->OrderGroup = FindGroup(2002);
}

// The walks that answer the quotation window and the outside programs: each
// order waits for its answer, while orders and the instrument itself may
// go. Every order still held is asked once, and nothing after it went.
struct Walk {
    const char* name;
    bool confirms;  // the orders' confirmation, else their withdrawal
    void (*run)(TInstrument&);
};

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

class Walks : public Actions, public ::testing::WithParamInterface<Walk> {};

// All four orders share the price 100 and the key 9, so each of the walks would reach every one of
// them if nothing were deleted. The empty status lists show that a walk cut short by the
// instrument's going reports nothing once an order has been asked.
TEST_P(Walks, FindTheOrdersAndTheInstrumentAgainAfterEveryAnswer) {
    for (std::uint32_t id = 1; id <= 4; ++id) AddOrder(id, 100)->ord = 9;
    // Order 1's answer takes order 2 away; order 3's the whole instrument.
    TItemGroup* group = bond->GetGroup()->ChildGroup;
    TItemGroup* ordersGroup = bond->OrderGroup;
    orders.whileAnswered = [&](std::uint32_t id) {
        if (id == 1) ordersGroup->DeleteById(2, true);
        if (id == 3) group->DeleteById(1005, true);
    };
    GetParam().run(*bond);
    EXPECT_EQ(GetParam().confirms ? orders.confirmed : orders.withdrawn, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(FindItem(wtInstruments, 1005), nullptr);
    EXPECT_TRUE(library.delStatuses.empty());
    EXPECT_TRUE(library.confStatuses.empty());
}

// The number 999 belongs to no order, so both outside-program walks match by key alone and are not
// ended early by a number.
INSTANTIATE_TEST_SUITE_P(
    Instruments, Walks,
    ::testing::Values(Walk{"withdraw_at_a_price", false, [](TInstrument& i) { i.WithdrawOrdersAtPrice(false, 100); }},
                      Walk{"withdraw_for_an_outside_program", false, [](TInstrument& i) { i.RemoveDllOrder(9, 999); }},
                      Walk{"confirm_for_an_outside_program", true, [](TInstrument& i) { i.ConfirmDllOrder(9, 999); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Outside the repo market the sum takes an order's quotQuantity, not its quantity, so order 1
// counts as 10 and not 99. On a market with Kred set only the type 77 order counts, with its
// quantity of 7 and rest of 2.
TEST_F(Actions, SumsAtAPriceSkipPendingConfirmationsBOrdersAndOtherPrices) {
    FakeOrder* limit = AddOrder(1, 100);
    limit->quotQuantity = 10;
    limit->quantity = 99;
    limit->rest = 6;
    FakeOrder* pending = AddOrder(2, 100);
    pending->quotQuantity = 1000;
    pending->pending = true;
    FakeOrder* market = AddOrder(3, 100, 54);
    market->quotQuantity = 1000;
    FakeOrder* off = AddOrder(4, 100.0001);
    off->quotQuantity = 1000;
    FakeOrder* repo = AddOrder(5, 100, 77);
    repo->quantity = 7;
    repo->rest = 2;
    // Started at 1 to show that the method overwrites both sums rather than adding to what the
    // caller passes in.
    std::uint32_t quantity = 1, rest = 1;
    bond->SumOrdersAtPrice(quantity, rest, 100);
    EXPECT_EQ(quantity, 10u);
    EXPECT_EQ(rest, 6u);
    // The sums are kept until an order tells of its change.
    limit->quotQuantity = 20;
    // The field was changed directly, without telling the instrument, so the kept sum of 10 comes
    // back. Code that alters an order must call OrdersChanged or the sums stay stale.
    bond->SumOrdersAtPrice(quantity, rest, 100);
    EXPECT_EQ(quantity, 10u);
    bond->OrdersChanged();
    bond->SumOrdersAtPrice(quantity, rest, 100);
    EXPECT_EQ(quantity, 20u);
    AddOrder(6, 100.000001)->quotQuantity = 5;  // an order that arrives is counted at once
    bond->SumOrdersAtPrice(quantity, rest, 100);
    EXPECT_EQ(quantity, 25u);
    // The change of market takes effect without OrdersChanged, so the kept sums may not be reused
    // across the two kinds of market.
    bond->GetMarket()->Kred = 1;
    bond->SumOrdersAtPrice(quantity, rest, 100);
    EXPECT_EQ(quantity, 7u);
    EXPECT_EQ(rest, 2u);
}

TEST_F(Actions, SumsAtAPriceLeaveOutPricesThatAreNoNumber) {
    // A damaged letter's price stands neither above nor below any other:
    // sorted among the rest it would break the order the search relies on.
    std::uint32_t id = 1;
    // Mixes three prices in each round so that the bad ones lie all through the list. The third
    // price runs from 99.5 to 99.89 and stays below 100, so only the forty orders at 100 may
    // count, each for 1.
    for (int round = 0; round < 40; ++round) {
        AddOrder(id++, std::nan(""))->quotQuantity = 1000;
        FakeOrder* at = AddOrder(id++, 100);
        at->quotQuantity = 1;
        at->rest = 1;
        AddOrder(id++, 99.5 + round * 0.01)->quotQuantity = 1000;
    }
    std::uint32_t quantity = 0, rest = 0;
    bond->SumOrdersAtPrice(quantity, rest, 100);
    EXPECT_EQ(quantity, 40u);
    EXPECT_EQ(rest, 40u);
    // Asking for a price that is not a number must find nothing, even though orders with just such
    // a price exist.
    bond->SumOrdersAtPrice(quantity, rest, std::nan(""));
    EXPECT_EQ(quantity, 0u);
}

// One command has two meanings. For staff it opens the parameter dialog for a new instrument
// without a selection; for a trader it enters an order and does nothing until the instrument is
// selected.
TEST_F(Actions, StaffAddInstrumentsOthersEnterOrders) {
    {
        AsUser staff(utOperator);
        bond->AddItem();
        EXPECT_EQ(dialogs.opened.back().dialog, "instr");
        EXPECT_EQ(dialogs.opened.back().type, TCurInstr::Type);
    }
    AsUser trader(utTrader);
    bond->AddItem();
    EXPECT_TRUE(dialogs.entries.empty()) << "not selected";
    bond->SetActive(true);
    bond->AddItem();
    EXPECT_EQ(dialogs.entries.back().first, "order");
}

}  // namespace
}  // namespace markettest
