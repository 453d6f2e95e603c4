// Deals: states, colours and the depository section; the commands by user
// kind, state and the market's settings, each asking for exactly its
// state; confirmation and rejection around their nested loops; the trade
// library's requests, every one of which learns its outcome; the
// counterpart; sounds; the direct and repo deals' own fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/Numbers.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "market/InstrOwner.h"
#include "tests/market/OrderModel.h"

namespace markettest {
namespace {

class Deals : public OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        Account(12, "ALFA-01", 7);
        Account(13, "ALFA-02", 7, true);
        Firm(7, "Alfa", "ALFA");
        Firm(8, "Beta Invest", "BETA");
        host.firmId = 7;
    }
    TDeal* Deal(std::uint32_t id, int state, int direction = 0, std::uint32_t serial = 9001, int type = TDeal::Type,
                std::uint32_t account = 12) {
        return Create<TDeal>(DealGid, id, type,
                             {{"Serial", serial}, {"State", state}, {"Direction", direction}, {"TrdAccId", account},
                              {"Price", 99.5}, {"Quantity", 10}, {"Comission", 12.3456}, {"Amount", 995.123456}});
    }
    TSector* Sector() { return bond->GetSector(); }
};

struct DealStateCase {
    int state;
    const char* text;
    std::uint32_t colour;
};

class DealStates : public Deals, public ::testing::WithParamInterface<DealStateCase> {};

TEST_P(DealStates, TextAndColour) {
    const DealStateCase& c = GetParam();
    TDeal* deal = Deal(801, c.state);
    EXPECT_EQ(deal->FindCol(57)->Text(), c.text);
    EXPECT_EQ(deal->RowColor(), c.colour);
    EXPECT_EQ(deal->IsActive(), c.state == 4);
}

INSTANTIATE_TEST_SUITE_P(
    Deals, DealStates,
    ::testing::Values(DealStateCase{0, "Done", 0}, DealStateCase{1, "Rejected by Investor", 0x0000FF},
                      DealStateCase{4, "Waits for Confirm", 0x008000}, DealStateCase{6, "Waits for CD", 0xFF0000},
                      DealStateCase{12, "Waits for change note", 0x800080},
                      DealStateCase{13, "Waits for agreement", 0x00FF00}, DealStateCase{14, "Illegal state", 0},
                      DealStateCase{22, "Deal is rejected (not confirmed in time)", 0x00FF00},
                      DealStateCase{25, "Rejected by sides", 0x0000FF}, DealStateCase{27, "Wait for Cancellation(T+2)", 0},
                      DealStateCase{29, "Wait for Clearing", 0xFF0000}, DealStateCase{30, "Illegal state", 0},
                      DealStateCase{200, "Illegal state", 0}),
    [](const auto& info) { return std::to_string(info.param.state); });

TEST_F(Deals, TheDepositorySectionBecomesZeroOrOne) {
    const std::pair<int, int> cases[] = {{1, 1}, {3, 1}, {-1, 1}, {0, 0}, {2, 0}};
    std::uint32_t id = 800;
    for (auto [read, kept] : cases) {
        ++id;
        auto* deal = Create<TDeal>(DealGid, id, TDeal::Type, {{"Serial", id}, {"Razdel", read}});
        EXPECT_EQ(deal->Razdel, kept) << read;
    }
}

struct CommandCase {
    std::uint8_t user;
    int state;
    int direction;
    bool marzh, delay, kred;
    int n;
    int requested;  // -1: not offered
};

class DealCommands : public Deals, public ::testing::WithParamInterface<CommandCase> {};

// The commands are offered as the table says, and each asks for its state
// alone: the commission's fifth decimal does not travel.
TEST_P(DealCommands, OfferedWhereTheyApplyAndAskForTheirStateAlone) {
    const CommandCase& c = GetParam();
    bond->Params.MarzhEnbd = c.marzh;
    Sector()->DelaySettl = c.delay;
    if (c.kred) Apply("object_market_change");
    TDeal* deal = Deal(801, c.state, c.direction);
    AsUser user(c.user);
    EXPECT_EQ(deal->ActName(c.n).has_value(), c.requested >= 0);
    deal->DoAction(c.n);
    if (c.requested < 0) {
        EXPECT_TRUE(protocol.changes.empty());
        return;
    }
    EXPECT_EQ(SentChar(TDeal::StateBit), c.requested);
}

INSTANTIATE_TEST_SUITE_P(
    Deals, DealCommands,
    ::testing::Values(
        CommandCase{utRoot, 19, 0, false, false, false, 2, 6}, CommandCase{utRoot, 1, 0, false, false, false, 2, 6},
        CommandCase{utRoot, 1, 0, true, false, false, 2, -1}, CommandCase{utOperator, 15, 0, false, false, false, 2, 6},
        CommandCase{utOperator, 15, 0, false, true, false, 2, -1}, CommandCase{utTrader, 27, 0, false, false, false, 8, 28},
        CommandCase{utTrader, 27, 0, false, false, false, 9, 1}, CommandCase{utTrader, 26, 0, false, false, false, 8, -1},
        CommandCase{utRoot, 6, 0, true, false, false, 10, 0}, CommandCase{utRoot, 6, 0, false, false, false, 10, -1},
        CommandCase{utTrader, 13, 1, false, false, false, 12, 6}, CommandCase{utTrader, 13, 1, false, false, false, 13, 21},
        CommandCase{utTrader, 13, 0, false, false, false, 12, -1},
        CommandCase{utOperator, 22, 0, false, false, false, 14, 6},
        CommandCase{utOperator, 22, 0, false, false, false, 15, 25},
        CommandCase{utTrader, 15, 0, false, false, false, 14, 17}, CommandCase{utTrader, 16, 0, false, false, false, 14, -1},
        CommandCase{utTrader, 16, 1, false, false, false, 14, 18}, CommandCase{utTrader, 16, 1, false, false, true, 14, -1},
        CommandCase{utTrader, 18, 0, false, false, false, 14, 6}, CommandCase{utTrader, 18, 0, false, false, false, 15, 20},
        CommandCase{utTrader, 17, 1, false, false, false, 15, 19}, CommandCase{utTrader, 1, 0, true, false, false, 17, 27},
        CommandCase{utConfirming, 1, 0, true, false, false, 17, -1}, CommandCase{utRoot, 3, 0, false, true, false, 21, 26},
        CommandCase{utRoot, 4, 0, false, true, false, 21, -1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(Deals, CancellationIsNotOfferedToTheFirmThatAskedForIt) {
    TDeal* deal = Create<TDeal>(DealGid, 801, TDeal::Type, {{"Serial", 9001}, {"State", 27}, {"CancelFirm", 7}});
    AsUser trader(utTrader);
    EXPECT_EQ(deal->ActName(8), std::nullopt);
    EXPECT_EQ(deal->ActName(9), std::nullopt);
    host.firmId = 8;
    EXPECT_EQ(deal->ActName(8), std::string("Расторгнуть сделку"));
}

TEST_F(Deals, ReportsAreAlwaysOfferedAndTheAccountToRoot) {
    TDeal* deal = Deal(801, 0);
    AsUser trader(utTrader);
    EXPECT_EQ(deal->ActName(3), Str(171));
    EXPECT_EQ(deal->ActName(4), Str(172));
    EXPECT_EQ(deal->ActName(20), std::nullopt);
    AsUser root(utRoot);
    EXPECT_EQ(deal->ActName(20), std::string("Показать торговый счет"));
    for (int n : {0, 6, 7, 18, 19, 22, 40}) EXPECT_EQ(deal->ActName(n), std::nullopt) << n;
}

TEST_F(Deals, ADealOutsideASectorHasNoCommands) {
    TItemGroup loose(7777, wtDeals, nullptr);
    TDeal* deal = Create<TDeal>(7777, 801, TDeal::Type, {{"Serial", 1}});
    ASSERT_NE(deal, nullptr);
    try {
        (void)deal->ActName(1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "NULL pSector in TDeal::ActName()");
    }
}

// Confirmation runs its dialog: the deal is found again after it and its
// own values loaded then; a deal deleted meanwhile sends nothing.
TEST_F(Deals, ConfirmationLoadsTheDealAfterItsDialog) {
    TDeal* deal = Deal(801, 4);
    TDeal* other = Deal(802, 4, 1, 9002, TDeal::Type, 13);
    AsUser confirming(utConfirming);
    orderDialogs.answers["confirm"] = 2;
    deal->DoAction(1);
    EXPECT_TRUE(protocol.changes.empty());
    orderDialogs.answers["confirm"] = 1;
    orderDialogs.inModal = [&](const std::string&) { other->ItemToControls(); };
    deal->DoAction(1);
    EXPECT_EQ(SentChar(TDeal::StateBit), 0);
    EXPECT_EQ(protocol.changes[0].objId, 801u);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlConfirmTrdDeal);
    EXPECT_EQ(orderHost.log[0].serNum, "9001");
    EXPECT_EQ(orderHost.log[0].account, "ALFA-01");
    orderDialogs.inModal = [&](const std::string&) { Delete(DealGid, 802); };
    other->DoAction(1);
    EXPECT_EQ(protocol.changes.size(), 1u);
}

// Confirming and rejecting ask first, and the question runs a nested loop
// in which the server may delete the deal (its item is freed): a deal gone
// sends nothing and writes no trade-log record, and no box follows.
struct OutlivedCase {
    const char* name;
    int command;  // 1 confirm, 5 reject
};

class DealQuestionOutlived : public Deals, public ::testing::WithParamInterface<OutlivedCase> {};

TEST_P(DealQuestionOutlived, SendsNothing) {
    const OutlivedCase& c = GetParam();
    TDeal* deal = Deal(801, 4);
    AsUser confirming(utConfirming);
    const auto meanwhile = [&] { Delete(DealGid, 801); };
    orderDialogs.answers["confirm"] = 1;
    orderDialogs.inModal = [&](const std::string&) { meanwhile(); };
    boxes.answers = {IDOK};
    boxes.whileOpen = meanwhile;
    deal->DoAction(c.command);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(orderHost.log.empty());
    EXPECT_EQ(boxes.shown.size(), c.command == 5 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, DealQuestionOutlived,
                         ::testing::Values(OutlivedCase{"ConfirmedDealGone", 1}, OutlivedCase{"RejectedDealGone", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The command's condition is tested before its dialog or question only: a
// deal that left state 4 while it was up is still answered as the user
// chose (found again, and with its own values).
TEST_F(Deals, AnAnswerGoesOutWhateverStateTheDealReachedMeanwhile) {
    struct Case {
        int command;
        int sent;
        TTradeLogKind log;
    };
    AsUser root(utRoot);
    std::uint32_t id = 801;
    for (const Case& c : {Case{1, 0, tlConfirmTrdDeal}, Case{5, 1, tlRejectTrdDeal}}) {
        protocol.changes.clear();
        orderHost.log.clear();
        TDeal* deal = Deal(id, 4, 0, 9000 + id);
        const auto moved = [&, id] { Change(DealGid, id, TDeal::Type, {{"State", 6}}); };
        orderDialogs.answers["confirm"] = 1;
        orderDialogs.inModal = [&](const std::string&) { moved(); };
        boxes.answers = {IDOK};
        boxes.whileOpen = moved;
        deal->DoAction(c.command);
        ASSERT_EQ(protocol.changes.size(), 1u) << c.command;
        EXPECT_EQ(protocol.changes[0].objId, id);
        EXPECT_EQ(SentChar(TDeal::StateBit), c.sent);
        ASSERT_EQ(orderHost.log.size(), 1u);
        EXPECT_EQ(orderHost.log[0].kind, c.log);
        ++id;
    }
}

TEST_F(Deals, RejectionAsks) {
    TDeal* deal = Deal(801, 4);
    AsUser root(utRoot);
    boxes.answers = {IDCANCEL};
    deal->DoAction(5);
    EXPECT_TRUE(protocol.changes.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Вы уверены, что хотите отклонить сделку?");
    deal->DoAction(5);
    EXPECT_EQ(SentChar(TDeal::StateBit), 1);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlRejectTrdDeal);
}

struct CodeCase {
    int code;
    int state;
    int requested;  // -1 none
    std::int32_t status;  // the library's answer at once; -1 none (the server's answer will come)
};

class DealLibraryRequests : public Deals, public ::testing::WithParamInterface<CodeCase> {};

// Every request of the library's deal queue learns its outcome: a state
// change through the deal's change action (whose answer reaches it), or at
// once when there is nothing to ask for.
TEST_P(DealLibraryRequests, AskForTheirStateOrAreAnswered) {
    const CodeCase& c = GetParam();
    Deal(801, c.state, 0, 9001);
    ASSERT_TRUE(DealDllRequest(1005, 9001, c.code));
    if (c.requested >= 0) {
        EXPECT_EQ(SentChar(TDeal::StateBit), c.requested);
        EXPECT_TRUE(protocol.changes[0].request.deal);
    } else {
        EXPECT_TRUE(protocol.changes.empty());
    }
    if (c.status >= 0)
        EXPECT_EQ(tables.dealStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{9001, c.status}}));
    else
        EXPECT_TRUE(tables.dealStatuses.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Deals, DealLibraryRequests,
    ::testing::Values(CodeCase{1, 4, 0, -1}, CodeCase{2, 4, 6, -1}, CodeCase{5, 4, 1, -1}, CodeCase{6, 0, 8, -1},
                      CodeCase{7, 0, 9, -1}, CodeCase{8, 0, 10, -1}, CodeCase{9, 0, 11, -1}, CodeCase{10, 0, 7, -1},
                      CodeCase{12, 0, 6, -1}, CodeCase{13, 0, 14, -1}, CodeCase{1, 0, -1, 0},
                      CodeCase{0, 4, -1, NothingToDoStatus}, CodeCase{3, 4, -1, NothingToDoStatus},
                      CodeCase{4, 4, -1, NothingToDoStatus}, CodeCase{11, 4, -1, NothingToDoStatus},
                      CodeCase{14, 4, -1, NothingToDoStatus}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(Deals, TheLibraryFindsTheFirstDealOfItsInstrumentAndSerial) {
    EXPECT_FALSE(DealDllRequest(1005, 9001, 1));
    Deal(801, 4, 0, 9001);
    Deal(802, 4, 1, 9001);
    EXPECT_EQ(lists.FindDeal(1005, 9001)->ObjID, 801u);
    EXPECT_EQ(lists.FindDeal(1006, 9001), nullptr);
    Change(DealGid, 801, TDeal::Type, {{"Serial", 9005}});
    EXPECT_EQ(lists.FindDeal(1005, 9001)->ObjID, 802u);
    EXPECT_EQ(lists.FindDeal(1005, 9005)->ObjID, 801u);
    Delete(DealGid, 802);
    EXPECT_EQ(lists.FindDeal(1005, 9001), nullptr);
    EXPECT_EQ(lists.Deals.Count(), 1u);
}

TEST_F(Deals, TheCounterpartIsTheFirstOfTheOtherDirection) {
    TDeal* sell = Deal(801, 0, 1, 9001);
    Deal(802, 0, 1, 9001);
    Deal(803, 0, 1, 9001);
    Deal(804, 0, 0, 9001);
    Deal(805, 0, 0, 9001);
    EXPECT_EQ(sell->FindCounterpart()->ObjID, 804u);
    ASSERT_EQ(boxes.shown.size(), 2u) << "a box at every sell of the same serial met";
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.text, "Two deals of same direction have one serial number:9001");
        EXPECT_EQ(box.caption, "Server error!");
    }
    sell->FindCounterpart();
    EXPECT_EQ(boxes.shown.size(), 4u) << "and at every walk";
    EXPECT_EQ(Deal(806, 0, 1, 9009)->FindCounterpart(), nullptr);
}

// A box runs a nested loop in which deals may go, the one asked about too:
// the walk goes on over what is left.
TEST_F(Deals, TheCounterpartWalkSurvivesDealsGoingWhileItsBoxIsOpen) {
    TDeal* sell = Deal(801, 0, 1, 9001);
    Deal(802, 0, 1, 9001);
    Deal(803, 0, 1, 9001);
    Deal(804, 0, 0, 9001);
    boxes.whileOpen = [&] {
        if (FindItem(wtDeals, 801)) Delete(DealGid, 801);
        if (FindItem(wtDeals, 803)) Delete(DealGid, 803);
    };
    const TDeal* counterpart = sell->FindCounterpart();
    ASSERT_NE(counterpart, nullptr);
    EXPECT_EQ(counterpart->ObjID, 804u);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// The deals summary pairs each done sell deal with its buyer; the box of a
// doubled number opens a nested loop in the middle of the report, after
// which the report goes on over the deals that are left.
TEST_F(Deals, TheSummaryGoesOnOverTheDealsLeftAfterABox) {
    Deal(801, 0, 1, 9001);
    Deal(802, 0, 0, 9005);
    Deal(803, 0, 1, 9001);
    Deal(804, 0, 0, 9007);
    Deal(805, 0, 0, 9001);
    boxes.whileOpen = [&] {
        if (FindItem(wtDeals, 801)) Delete(DealGid, 801);
    };
    TDealInfo row;
    row.sector = Sector();
    std::vector<std::uint32_t> sellers;
    while (NextDealPair(row)) sellers.push_back(row.deal->ObjID);
    EXPECT_EQ(sellers, std::vector<std::uint32_t>{803});
    EXPECT_EQ(row.serial, 9001u);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// A new deal sounds by its direction; a rejected one (states 1, 2, 3, 15
// and 16) at its creation and at every read after it. The player keeps
// quiet during the first full update itself.
TEST_F(Deals, SoundsOfNewAndRejectedDeals) {
    Deal(801, 0, 0);
    Deal(802, 0, 1);
    EXPECT_EQ(desk.sounds, (std::vector<int>{1, 2}));
    desk.sounds.clear();
    Deal(803, 1, 0);
    EXPECT_EQ(desk.sounds, (std::vector<int>{4, 1})) << "a deal rejected from the start";
    desk.sounds.clear();
    Deal(804, 1, 1, 9002, TDirDeal::Type);
    Deal(805, 1, 1, 9003, TRepoDeal::Type);
    EXPECT_EQ(desk.sounds, (std::vector<int>{4, 2, 2})) << "a direct deal as an exchange deal; no rejection sound of repo deals";
    desk.sounds.clear();
    const struct {
        int state;
        bool sounds;
    } reads[] = {{3, true}, {3, true}, {16, true}, {2, true}, {15, true}, {4, false}, {0, false}, {14, false}, {17, false}};
    for (const auto& read : reads) {
        desk.sounds.clear();
        Change(DealGid, 801, TDeal::Type, {{"State", read.state}});
        EXPECT_EQ(desk.sounds, read.sounds ? std::vector<int>{4} : std::vector<int>{}) << read.state;
    }
    Change(DealGid, 801, TDeal::Type, {{"State", 1}});
    desk.sounds.clear();
    Change(DealGid, 801, TDeal::Type, {{"Comission", 1.0}});
    EXPECT_EQ(desk.sounds, (std::vector<int>{4})) << "a read that changes another field";
}

TEST_F(Deals, AnotherTradeAccountIsCarriedByTheRequest) {
    bond->Params.MarzhEnbd = 1;
    TDeal* deal = Deal(801, 1);
    AsUser trader(utTrader);
    ASSERT_EQ(deal->ActName(16), Str(163));
    // The dialog answers 1 for a choice; the account is in its variable.
    std::int32_t& account = *orderDialogs.order.TrdAccId;
    std::int32_t choice = 2;
    orderDialogs.inModal = [&](const std::string&) { account = choice; };
    orderDialogs.answers["order"] = 2;
    deal->DoAction(16);
    orderDialogs.answers["order"] = 1;
    choice = 12;
    deal->DoAction(16);
    EXPECT_TRUE(protocol.changes.empty()) << "cancelled, or the deal's own account";
    choice = 13;
    deal->DoAction(16);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{2}));
    Sent sent(protocol.changes[0]);
    EXPECT_EQ(sent.Long(), 13);
    EXPECT_EQ(orderDialogs.shows.back().show.mode, 2);
    EXPECT_EQ(orderDialogs.Edit(orderDialogs.order.OpeningYield).text, "0.0000");
}

// A repo deal's account is chosen in the repo order dialog, which answers 1
// for a choice and leaves the account in its variable, as the order dialog
// does: an account numbered 2 is a choice, not Cancel.
TEST_F(Deals, ARepoDealsAccountNumberedTwoIsAChoiceNotCancel) {
    bond->Params.MarzhEnbd = 1;
    TDeal* deal = Create<TRepoDeal>(DealGid, 811, TRepoDeal::Type,
                                    {{"Serial", 9001}, {"State", 1}, {"TrdAccId", 12}, {"OwnFirmId", 7}});
    AsUser trader(utTrader);
    ASSERT_EQ(deal->ActName(16), Str(163));
    std::int32_t& account = *orderDialogs.repo.TrdAccId;
    orderDialogs.inModal = [&](const std::string&) { account = 2; };
    orderDialogs.answers["repo"] = 2;
    deal->DoAction(16);
    EXPECT_TRUE(protocol.changes.empty()) << "cancelled";
    orderDialogs.answers["repo"] = 1;
    deal->DoAction(16);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{2}));
    Sent sent(protocol.changes[0]);
    EXPECT_EQ(sent.Long(), 2);
    EXPECT_EQ(orderDialogs.shows.back().dialog, "repo");
    EXPECT_TRUE(orderDialogs.shows.back().show.change);
}

// The dialog offers the account its variable holds: the deal's own, not
// one that another deal left there.
TEST_F(Deals, TheAccountChangeStartsFromTheDealsOwnAccount) {
    bond->Params.MarzhEnbd = 1;
    TDeal* deal = Deal(801, 1);
    Deal(802, 1, 0, 9002, TDeal::Type, 13)->ItemToControls();
    AsUser trader(utTrader);
    std::int32_t offered = 0;
    orderDialogs.inModal = [&](const std::string&) { offered = *orderDialogs.order.TrdAccId; };
    orderDialogs.answers["order"] = 1;
    deal->DoAction(16);
    EXPECT_EQ(offered, 12);
    EXPECT_TRUE(protocol.changes.empty()) << "OK with the account as offered";
}

TEST_F(Deals, AccountChangeByTheConfirmationFlagOfTheAccount) {
    TDeal* deal = Deal(801, 3, 0, 9001, TDeal::Type, 13);
    AsUser root(utRoot);
    EXPECT_EQ(deal->ActName(16), Str(163));
    EXPECT_EQ(Deal(802, 3, 0, 9002)->ActName(16), std::nullopt) << "an account without confirmation";
    EXPECT_EQ(Deal(803, 3, 0, 9003, TDirDeal::Type, 13)->ActName(16), std::nullopt) << "never for a direct deal";
}

TEST_F(Deals, AccountChangeByTheConfirmationFlagOfATradeAccountFromTheServer) {
    ASSERT_NE(TradeAccount(30, "GAMMA-01", 160, true), nullptr);
    ASSERT_NE(TradeAccount(31, "GAMMA-02", 161, false), nullptr);
    AsUser root(utRoot);
    EXPECT_EQ(Deal(801, 3, 0, 9001, TDeal::Type, 30)->ActName(16), Str(163));
    EXPECT_EQ(Deal(802, 3, 0, 9002, TDeal::Type, 31)->ActName(16), std::nullopt);
}

TEST_F(Deals, PropertiesCheckAMarginDealAndSendWhatChanged) {
    TDeal* deal = Deal(801, 0);
    AsUser trader(utTrader);
    deal->Properties();
    ASSERT_EQ(orderDialogs.shows.size(), 1u);
    EXPECT_EQ(orderDialogs.shows[0].show.mode, 2);
    EXPECT_EQ(orderDialogs.Edit(orderDialogs.order.ComissPrc).text, "0.0000");
    EXPECT_TRUE(protocol.changes.empty());
    bond->Params.MarzhEnbd = 1;
    orderDialogs.answers["order"] = 0;
    orderDialogs.inModal = [&](const std::string&) { orderDialogs.Edit(orderDialogs.order.Comission).text = "5"; };
    deal->Properties();
    EXPECT_EQ(orderDialogs.shows[1].show.mode, 3);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{12}));
}

// While the properties dialog is up the library's timer may ask for another
// deal's state: the change the dialog ends with carries what the user
// changed, never that other deal's requested state.
TEST_F(Deals, PropertiesSendNoStateAskedForAnotherDealMeanwhile) {
    bond->Params.MarzhEnbd = 1;
    Deal(802, 4, 0, 9002);
    AsUser trader(utTrader);
    orderDialogs.answers["order"] = 0;
    orderDialogs.answers["repo"] = 1;
    orderDialogs.answers["direct"] = 1;
    const int types[] = {TDeal::Type, TRepoDeal::Type, TDirDeal::Type};
    std::uint32_t id = 810;
    for (int type : types) {
        ++id;
        TDeal* deal = Deal(id, 1, 0, 9000 + id, type);
        protocol.changes.clear();
        orderDialogs.inModal = [&](const std::string& dialog) {
            ASSERT_TRUE(DealDllRequest(1005, 9002, 1));  // confirm: state 0
            ITextCtl* comission = dialog == "order"    ? orderDialogs.order.Comission
                                  : dialog == "repo"   ? orderDialogs.repo.Comission
                                                       : orderDialogs.direct.Comission;
            orderDialogs.Edit(comission).text = "5";
        };
        deal->Properties();
        ASSERT_EQ(protocol.changes.size(), 2u) << type;
        EXPECT_EQ(protocol.changes[1].bits, (std::vector<int>{12})) << type;
    }
}

// A library request for another deal while the properties dialog is up
// must leave what the user has entered: the change the dialog ends with
// carries the commission typed before the request, and never moves the deal
// to the other deal's trade account.
TEST_F(Deals, PropertiesKeepWhatWasEnteredBeforeALibraryRequest) {
    bond->Params.MarzhEnbd = 1;
    Create<TDeal>(DealGid, 802, TDeal::Type,
                  {{"Serial", 9002}, {"State", 4}, {"TrdAccId", 13}, {"Comission", 7.25}, {"Price", 98.0}});
    TDeal* deal = Deal(811, 1);
    AsUser trader(utTrader);
    orderDialogs.answers["order"] = 0;
    orderDialogs.inModal = [&](const std::string&) {
        orderDialogs.Edit(orderDialogs.order.Comission).text = "5";
        ASSERT_TRUE(DealDllRequest(1005, 9002, 1));  // confirm: state 0
    };
    deal->Properties();
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[1].bits, (std::vector<int>{12}));
    EXPECT_EQ(orderDialogs.Edit(orderDialogs.order.Comission).text, "5");
}

// The same for repo deals, whatever the request for the other repo deal
// asks: a state (1), a state that ends with the substitution taken back
// (2), or the substitution alone (11). The repo dialog keeps the shown
// deal's firm, collateral and quantity, and its change carries the typed
// commission alone: never the other deal's collateral or permission.
TEST_F(Deals, RepoPropertiesKeepWhatWasEnteredBeforeALibraryRequest) {
    bond->Params.MarzhEnbd = 1;
    Create<TRepoDeal>(DealGid, 802, TRepoDeal::Type,
                      {{"Serial", 9002}, {"State", 4}, {"OwnFirmId", 8}, {"CollInstrId", 1006}, {"KCnt", 50},
                       {"CanChange", 1}, {"Comission", 7.25}});
    auto* deal = Create<TRepoDeal>(DealGid, 811, TRepoDeal::Type,
                                   {{"Serial", 9001}, {"State", 1}, {"OwnFirmId", 7}, {"CollInstrId", 1005},
                                    {"KCnt", 10}, {"Comission", 12.5}});
    AsUser trader(utTrader);
    orderDialogs.answers["repo"] = 1;
    const TRepoDlgBinding& r = orderDialogs.repo;
    for (int code : {1, 2, 11}) {
        protocol.changes.clear();
        orderDialogs.inModal = [&](const std::string&) {
            orderDialogs.Edit(r.Comission).text = "5";
            ASSERT_TRUE(DealDllRequest(1005, 9002, code));
        };
        deal->Properties();
        ASSERT_FALSE(protocol.changes.empty()) << code;
        EXPECT_EQ(protocol.changes.back().objId, 811u) << code;
        EXPECT_EQ(protocol.changes.back().bits, (std::vector<int>{12})) << code;
        EXPECT_EQ(orderDialogs.Edit(r.Comission).text, "5") << code;
        EXPECT_EQ(orderDialogs.Edit(r.KCnt).text, "10") << code;
        EXPECT_EQ(*r.FirmId, 7) << code;
        EXPECT_EQ(*r.CollInstrId, 1005) << code;
        EXPECT_EQ(*r.CollInstrId2, 0) << code;
        EXPECT_FALSE(orderDialogs.Check(r.CanChange).checked) << code;
    }
}

// A repo deal's properties in mode 2 send what the dialog changed; an OK
// that changed nothing sends nothing and raises nothing.
// The dialog shows the deal's amount and close volume as the deal's values
// fill their edits.
TEST_F(Deals, RepoPropertiesSendNothingWhenNothingChanged) {
    auto* deal = Create<TRepoDeal>(DealGid, 811, TRepoDeal::Type,
                                   {{"Serial", 9001}, {"State", 1}, {"OwnFirmId", 7}, {"Amount", 995.5},
                                    {"CloseVolume2", 1000.25}});
    AsUser trader(utTrader);
    orderDialogs.answers["repo"] = 1;
    std::string volume, closeVolume;
    orderDialogs.inModal = [&](const std::string&) {
        volume = orderDialogs.Edit(orderDialogs.repo.VolContr).text;
        closeVolume = orderDialogs.Edit(orderDialogs.repo.CloseVolume).text;
    };
    EXPECT_NO_THROW(deal->Properties());
    EXPECT_EQ(orderDialogs.shows.back().show.mode, 2);
    EXPECT_EQ(volume, "995.5000");
    EXPECT_EQ(closeVolume, "1000.2500");
    EXPECT_TRUE(protocol.changes.empty());
    orderDialogs.inModal = [&](const std::string&) { orderDialogs.Edit(orderDialogs.repo.Comission).text = "5"; };
    deal->Properties();
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{12}));
}

// The library's requests for orders load the order into the order dialog's
// controls, which a deal's properties show: made while those are up, they
// leave the dialog as it was, and its change carries the commission typed,
// never the order's trade account.
struct OrderRequestCase {
    const char* name;
    void (*request)(TInstrument& instrument);
};

class DealPropertiesUnderOrderRequests : public Deals, public ::testing::WithParamInterface<OrderRequestCase> {};

TEST_P(DealPropertiesUnderOrderRequests, KeepWhatWasEntered) {
    bond->Params.MarzhEnbd = 1;
    Create<TLimOrder>(OrderGid, 501, TLimOrder::Type,
                      {{"Number", 501}, {"State", osLimit | osWaitsConf}, {"TrdAccId", 13}, {"Price", 98.0},
                       {"Quantity", 5}, {"Direction", 1}});
    TDeal* deal = Deal(811, 1);
    AsUser root(utRoot);
    orderDialogs.answers["order"] = 0;
    orderDialogs.inModal = [&](const std::string&) {
        orderDialogs.Edit(orderDialogs.order.Comission).text = "5";
        GetParam().request(*bond);
    };
    deal->Properties();
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[0].objId, 501u);
    EXPECT_EQ(protocol.changes[1].objId, 811u);
    EXPECT_EQ(protocol.changes[1].bits, (std::vector<int>{12}));
    EXPECT_EQ(orderDialogs.Edit(orderDialogs.order.Comission).text, "5");
    EXPECT_EQ(*orderDialogs.order.TrdAccId, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Deals, DealPropertiesUnderOrderRequests,
    ::testing::Values(OrderRequestCase{"confirmation", [](TInstrument& i) { i.ConfirmDllOrder(9, 501); }},
                      OrderRequestCase{"withdrawal", [](TInstrument& i) { i.RemoveDllOrder(9, 501); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A repo deal's properties show its commission, and a dialog closed with
// OK and nothing edited asks the server to change nothing, on a margin
// instrument (checked) and on another one alike.
TEST_F(Deals, RepoDealPropertiesKeepTheCommission) {
    auto* deal = Create<TRepoDeal>(DealGid, 801, TRepoDeal::Type,
                                   {{"Serial", 9001}, {"State", 1}, {"TrdAccId", 12}, {"Comission", 12.5}});
    ASSERT_NE(deal, nullptr);
    AsUser trader(utTrader);
    orderDialogs.answers["repo"] = 1;
    std::string shown;
    orderDialogs.inModal = [&](const std::string&) { shown = orderDialogs.Edit(orderDialogs.repo.Comission).text; };
    for (int marzh : {1, 0}) {
        bond->Params.MarzhEnbd = static_cast<char>(marzh);
        shown.clear();
        deal->Properties();
        EXPECT_EQ(TextToFloat(shown), 12.5) << marzh;
        EXPECT_TRUE(protocol.changes.empty()) << marzh;
    }
}

// A repo leg: its kind by the closing-leg byte, the close price of the
// second field when a letter carries both, its colours, and its command of
// the closing leg's non-execution.
TEST_F(Deals, RepoDeals) {
    auto* deal = Create<TRepoDeal>(DealGid, 801, TRepoDeal::Type,
                                   {{"Serial", 9001}, {"IsClose", 1}, {"ClosePrice", 100.0}, {"ClosePrice2", 101.5},
                                    {"Price", 99.0}, {"Direction", 1}, {"State", 3}});
    ASSERT_NE(deal, nullptr);
    EXPECT_EQ(deal->Kind, "RC");
    EXPECT_DOUBLE_EQ(deal->RepoClosePrice, 101.5);
    EXPECT_DOUBLE_EQ(deal->ClosePrice, 0);
    EXPECT_DOUBLE_EQ(deal->GetDouble1(), 101.5);
    EXPECT_DOUBLE_EQ(deal->GetDouble2(), 99.0);
    EXPECT_EQ(deal->GetByte1(), 1);
    EXPECT_EQ(deal->FindCol(69)->Text(), "RC");
    Change(DealGid, 801, TRepoDeal::Type, {{"IsClose", 0}, {"State", 0}});
    EXPECT_EQ(deal->Kind, "RO");
    EXPECT_EQ(deal->RowColor(), 0x800080u);
    Change(DealGid, 801, TRepoDeal::Type, {{"CollInstrId", 1005}});
    EXPECT_EQ(deal->RowColor(), 0x000080u);
    EXPECT_EQ(deal->FindCol(184)->Text(), "MOF5Y");
    const std::pair<int, std::uint32_t> colours[] = {{1, 0xFF00FF}, {5, 0x808000}, {29, 0x800000}, {24, 0x0000FF}, {27, 0}};
    for (auto [state, colour] : colours) {
        deal->State = static_cast<char>(state);
        EXPECT_EQ(deal->RowColor(), colour) << state;
    }
    Change(DealGid, 801, TRepoDeal::Type, {{"IsClose", 1}, {"State", 15}});
    Apply("object_market_change");
    AsUser oper(utOperator);
    EXPECT_EQ(deal->ActName(13), std::string("Неисполнение сделки закрытия"));
    EXPECT_EQ(deal->ActName(11), std::string("Разрешить замену бумаг"));
    deal->DoAction(13);
    EXPECT_EQ(SentChar(TDeal::StateBit), 14);
}

TEST_F(Deals, SubstitutionIsARepoDealsOwnRequest) {
    Apply("object_market_change");
    auto* deal = Create<TRepoDeal>(DealGid, 801, TRepoDeal::Type, {{"Serial", 9001}, {"State", 3}, {"CanChange", 0}});
    AsUser oper(utOperator);
    deal->DoAction(11);
    ASSERT_EQ(protocol.changes.size(), 1u);
    const int canChangeBit = 46;
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{canChangeBit}));
    protocol.changes.clear();
    // To "waits for system" and then no substitution: the second request
    // carries the state the command asked for again, and the box when it
    // differs from the deal.
    deal->DoAction(2);
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{TDeal::StateBit}));
    EXPECT_EQ(SentChar(TDeal::StateBit), 6);
    EXPECT_EQ(SentChar(TDeal::StateBit, 1), 6);
    Change(DealGid, 801, TRepoDeal::Type, {{"CanChange", 1}});
    protocol.changes.clear();
    deal->DoAction(2);
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[1].bits, (std::vector<int>{TDeal::StateBit, canChangeBit}));
    EXPECT_EQ(SentChar(TDeal::StateBit), 6);
    Change(DealGid, 801, TRepoDeal::Type, {{"CanChange", 0}});
    ASSERT_TRUE(DealDllRequest(1005, 9001, 11));
    EXPECT_EQ(protocol.changes.back().bits, (std::vector<int>{canChangeBit}));
    EXPECT_TRUE(protocol.changes.back().request.deal);
    Change(DealGid, 801, TRepoDeal::Type, {{"CanChange", 1}});
    ASSERT_TRUE(DealDllRequest(1005, 9001, 11));
    EXPECT_EQ(tables.dealStatuses.back(), (std::pair<std::int32_t, std::int32_t>{9001, 0})) << "allowed already";
}

// Without the repo order dialog there is no box to carry the permission.
class DealsWithoutRepoDialog : public WithPlainDialogs<Deals> {};

TEST_F(DealsWithoutRepoDialog, ASubstitutionRequestIsNotReportedDone) {
    Apply("object_market_change");
    Create<TRepoDeal>(DealGid, 801, TRepoDeal::Type, {{"Serial", 9001}, {"State", 3}, {"CanChange", 0}});
    ASSERT_TRUE(DealDllRequest(1005, 9001, 11));
    EXPECT_TRUE(protocol.changes.empty());
    ASSERT_FALSE(tables.dealStatuses.empty());
    EXPECT_EQ(tables.dealStatuses.back(), (std::pair<std::int32_t, std::int32_t>{9001, NothingToDoStatus}));
}

TEST_F(Deals, DirectDeals) {
    EXPECT_EQ(static_cast<TDeal*>(TItemReg::Prototype(TDirDeal::Type))->Kind, "Dir");
    EXPECT_EQ(static_cast<TDeal*>(TItemReg::Prototype(TDeal::Type))->Kind, "Trd");
    auto* deal = Create<TDirDeal>(DealGid, 801, TDirDeal::Type,
                                  {{"Serial", 9001}, {"Settlement", 2}, {"PartnerName", "ivanov"}, {"PartnerFirmName", "0"}});
    ASSERT_NE(deal, nullptr);
    EXPECT_EQ(deal->Kind, "");
    EXPECT_EQ(deal->SettlementText(), "-");
    EXPECT_EQ(deal->FindCol(132)->Text(), "ivanov");
    EXPECT_EQ(deal->IsNegotiated(), 1);
    deal->Properties();
    EXPECT_EQ(orderDialogs.Edit(orderDialogs.direct.FirmBox).text, "") << "a partner firm \"0\" is no firm";
    EXPECT_EQ(orderDialogs.shows.back().dialog, "direct");
    EXPECT_EQ(deal->ConfirmRecord(false).kind, tlConfirmDirDeal);
    EXPECT_EQ(deal->ConfirmRecord(true).userFrom, "ivanov");
}

}  // namespace
}  // namespace markettest
