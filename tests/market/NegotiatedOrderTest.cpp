// Direct and repo orders: another firm's trade account is dropped (once
// the first full update is over), declines and their records, the commands by the
// order's addressee and the instrument's state, meeting an order in its
// dialog (which may delete it), the answer an order to meet prepares, and
// the opening yield of repo orders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "tests/market/OrderModel.h"
#include "tests/support/PackedDateTime.h"

namespace markettest {
namespace {

// Puts the tests in the place of firm 7: account 12 belongs to it, firms 7 and 8 have names, and
// firm 9, used below, is registered nowhere. An order from 8 to 7 is therefore addressed to us,
// one from 7 to 8 is our own, and one from 8 to 9 is a stranger's.
class Negotiated : public OrderModel {
protected:
    void SetUp() override {
        // The base has to run first, since Account() and Firm() add their items to the root groups
        // 19 and 4.
        OrderModel::SetUp();
        Account(12, "ALFA-01", 7);
        Firm(7, "Alfa", "ALFA");
        Firm(8, "Beta Invest", "BETA");
        host.firmId = 7;
    }
    TDirOrder* Direct(std::uint32_t id, std::uint32_t from, std::uint32_t to, int state = osLimit) {
        return Create<TDirOrder>(OrderGid, id, TDirOrder::Type,
                                 {{"Number", id}, {"FromFirmId", from}, {"ToFirmId", to}, {"TrdAccId", 12},
                                  {"State", state}, {"Price", 99.5}, {"Quantity", 10}, {"UserId", 0}});
    }
    // The default closing date 0 does not convert to a date, so a test that needs the yield
    // computed from prices has to pass a real one.
    TRepoOrder* Repo(std::uint32_t id, std::uint32_t from, std::uint32_t to, double price = 100,
                     double close = 101, std::int32_t closeDate = 0) {
        return Create<TRepoOrder>(OrderGid, id, TRepoOrder::Type,
                                  {{"Number", id}, {"FromFirmId", from}, {"ToFirmId", to}, {"TrdAccId", 12},
                                   {"State", osLimit}, {"Price", price}, {"ClosePrice", close}, {"CloseDate", closeDate}});
    }
};

// Another firm's trade account is dropped once the first full update after
// the login is over; during it the account stays as sent.
TEST_F(Negotiated, AnotherFirmsTradeAccountIsDroppedAfterTheFirstFullUpdate) {
    // A test begins with the first full update still running, so these two checks must come before
    // EndFirstUpdate().
    EXPECT_EQ(Direct(301, 8, 7)->TrdAccId, 12u) << "during the first full update";
    EXPECT_EQ(Repo(701, 8, 7)->TrdAccId, 12u);
    EndFirstUpdate();
    EXPECT_EQ(Direct(302, 8, 7)->TrdAccId, 0u);
    EXPECT_EQ(Direct(302, 8, 7)->FindCol(11)->Text(), "");
    EXPECT_EQ(Direct(303, 7, 8)->TrdAccId, 12u) << "the own firm's";
    EXPECT_EQ(Repo(702, 8, 7)->TrdAccId, 0u);
    {
        AsUser oper(utOperator);
        EXPECT_EQ(Repo(703, 8, 7)->TrdAccId, 12u) << "exchange staff see every repo order's account";
        // With firm 0 the host is neither side of the order, so the direct order still counts as
        // another firm's, even for an operator.
        host.firmId = 0;
        EXPECT_EQ(Direct(304, 8, 7)->TrdAccId, 0u) << "but not a direct order's";
        host.firmId = 7;
    }
    // The reset makes the first full update pending again, and the rule of the first two checks
    // returns with it.
    NewLogin();
    EXPECT_EQ(Direct(305, 8, 7)->TrdAccId, 12u) << "during a later login's first full update too";
    EXPECT_EQ(Repo(704, 8, 7)->TrdAccId, 12u);
}

// One decline: who declines, the state the direct order is in, and the whole value the request
// must carry. A trader asks for 8, an operator or root for 16.
struct DeclineCase {
    std::uint8_t user;
    std::int32_t state;
    // The bit alone and not the bit added to the state: an operator declining state 257 sends 16,
    // not 273, and a trader declining 256 sends 8, not 264.
    std::int32_t sent;
};

class Declines : public Negotiated, public ::testing::WithParamInterface<DeclineCase> {};

// A decline asks for the removal bit alone, whatever the state was.
TEST_P(Declines, AskForTheRemovalBitAlone) {
    const DeclineCase& c = GetParam();
    TDirOrder* order = Direct(301, 8, 7, c.state);
    // The kind of user must be set before Decline() runs, because the bit it sends depends on it.
    AsUser user(c.user);
    order->Decline();
    EXPECT_EQ(SentLong(TOrder::StateBit), c.sent);
    // SentLong() reads request 0 unless told otherwise, so the direct order's request has to go
    // before the repo order's is looked at.
    protocol.changes.clear();
    Repo(701, 8, 7)->Decline();
    EXPECT_EQ(SentLong(TOrder::StateBit), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Negotiated, Declines,
                         ::testing::Values(DeclineCase{utTrader, 256, 8}, DeclineCase{utTrader, 1, 8},
                                           DeclineCase{utOperator, 257, 16}, DeclineCase{utRoot, 1, 16}),
                         [](const auto& info) {
                             // The kind is a small unsigned integer that to_string() prints as a
                             // number. Test names must be unique and may hold only letters, digits
                             // and underscores, so two cases may not share both kind and state.
                             return std::to_string(info.param.user) + "_" + std::to_string(info.param.state);
                         });

TEST_F(Negotiated, DeclineAndRemovalRecordsNameTheirFirms) {
    AsUser trader(utTrader);
    TDirOrder* order = Direct(301, 8, 7);
    order->Decline();
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlDeclineDirOrder);
    EXPECT_EQ(orderHost.log[0].firmWith, "Beta Invest");
    // The record leaves the account out although the order still has 12, as the first full update
    // is not over. The removal record of our own order below does name it.
    EXPECT_EQ(orderHost.log[0].account, "");
    EXPECT_EQ(orderHost.log[0].userFrom, "???");
    // RemovalRecord() only returns the record and logs nothing: the log holds one entry before it
    // and exactly two after the repo order's decline.
    const auto removal = Direct(302, 7, 8)->RemovalRecord();
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->kind, tlRemoveDirOrder);
    EXPECT_EQ(removal->firmWith, "Beta Invest");
    EXPECT_EQ(removal->account, "ALFA-01");
    TRepoOrder* repo = Repo(701, 8, 7, 100, 101.5, 132711199);
    repo->Decline();
    ASSERT_EQ(orderHost.log.size(), 2u);
    EXPECT_EQ(orderHost.log[1].kind, tlDeclineRepoOrder);
    EXPECT_EQ(orderHost.log[1].closeDate, 132711199);
    // The record keeps the closing price as text in the instrument's own format, so the expected
    // text comes from the same function.
    EXPECT_EQ(orderHost.log[1].closePrice, bond->FormatPrice(101.5));
}

// Command 1 depends on the addressee: Str(160) declines an order sent to us, Str(181) takes one
// back. The default action is meeting the order, offered to its addressee and to root. An empty
// result means that the command is not offered.
TEST_F(Negotiated, CommandsFollowTheAddresseeAndTheInstrument) {
    AsUser trader(utTrader);
    TDirOrder* toUs = Direct(301, 8, 7);
    TDirOrder* ours = Direct(302, 7, 8);
    EXPECT_TRUE(toUs->IsActive());
    EXPECT_EQ(toUs->ActName(1), Str(160));
    EXPECT_EQ(ours->ActName(1), Str(181));
    EXPECT_EQ(ours->ActName(2), std::nullopt);
    // An order between two other firms is neither ours to take back nor
    // to decline; exchange staff may.
    TDirOrder* theirs = Direct(304, 8, 9);
    EXPECT_EQ(theirs->ActName(1), std::nullopt);
    EXPECT_FALSE(theirs->MayDelete());
    {
        AsUser oper(utOperator);
        EXPECT_EQ(theirs->ActName(1), Str(181));
    }
    EXPECT_EQ(toUs->DefaultActionCaption(), Str(156));
    EXPECT_EQ(ours->DefaultActionCaption(), std::nullopt);
    ChangeState(isPaused);
    EXPECT_EQ(toUs->ActName(1), std::nullopt) << "not while the instrument does not trade";
    EXPECT_EQ(toUs->DefaultActionCaption(), std::nullopt);
    // Trading has to resume before the flag is set, or the pause alone would explain the missing
    // command.
    ChangeState(isTrading);
    bond->Flags[0] = 1;
    EXPECT_EQ(toUs->ActName(1), std::nullopt) << "nor while it is blocked";
    bond->Flags[0] = 0;
    // This guard lives beside `trader` to the end of the test. They are destroyed in reverse
    // order, so the trader's kind returns first and then the one before it.
    AsUser root(utRoot);
    EXPECT_EQ(ours->DefaultActionCaption(), Str(156)) << "root meets any order";
    // A removed order is a class of its own in the group of inactive items. State 9 is
    // osUserRemoved, 8, together with 1, and column 57 writes the two as "Lu".
    auto* removed = Create<TDelDirOrder>(InactiveGid, 303, TDelDirOrder::Type, {{"Number", 303}, {"State", 9}, {"ToFirmId", 0}});
    EXPECT_EQ(removed->ActName(1), std::nullopt);
    EXPECT_EQ(removed->DefaultActionCaption(), std::nullopt);
    EXPECT_EQ(removed->FindCol(57)->Text(), "Lu");
    EXPECT_FALSE(removed->IsActive());
}

// The command runs as it was chosen, though the instrument stopped trading
// while its menu was open; taking back another firm's order stays with
// those who may withdraw it.
TEST_F(Negotiated, TheCommandChosenIsSentAlthoughTheInstrumentStoppedMeanwhile) {
    AsUser trader(utTrader);
    TDirOrder* toUs = Direct(301, 8, 7);
    TRepoOrder* repoToUs = Repo(701, 8, 7);
    TDirOrder* theirs = Direct(304, 8, 9);
    // The pause comes after the orders are created, as it would with a menu already open.
    // ActName() then offers nothing, but DoAction() does not ask it again.
    ChangeState(isPaused);
    ASSERT_EQ(toUs->ActName(1), std::nullopt);
    toUs->DoAction(1);
    repoToUs->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(SentLong(TOrder::StateBit), osUserRemoved);
    // A trader may neither decline nor withdraw an order between firms 8 and 9, and number 2
    // stands for no command, so the count stays at 2.
    theirs->DoAction(1);
    toUs->DoAction(2);
    EXPECT_EQ(protocol.changes.size(), 2u) << "neither another firm's order nor a number that is no command";
}

// Meeting runs the satisfaction dialog; its "Reject" declines the order,
// found again after the dialog's loop, in which it may have gone.
TEST_F(Negotiated, MeetingDeclinesWhenTheDialogSaysReject) {
    AsUser trader(utTrader);
    // The fake dialog has no answer set yet, so the order is shown once and no request goes out.
    Direct(301, 8, 7)->DefaultAction();
    ASSERT_EQ(orderDialogs.shows.size(), 1u);
    EXPECT_EQ(orderDialogs.shows[0].dialog, "dirsat");
    EXPECT_TRUE(protocol.changes.empty());
    // 5 is the result by which a satisfaction dialog reports "Reject". Answers are kept by dialog
    // name, so "reposat" needs its own below.
    orderDialogs.answers["dirsat"] = 5;
    Direct(301, 8, 7)->DefaultAction();
    EXPECT_EQ(SentLong(TOrder::StateBit), osUserRemoved);
    protocol.changes.clear();
    // The delete frame arrives while the dialog is open and frees the order whose DefaultAction()
    // is still running. After the dialog the order must be looked up by its ids, not reached
    // through `this`; here the lookup finds nothing, so even "Reject" sends no request.
    orderDialogs.inModal = [&](const std::string&) { Delete(OrderGid, 301); };
    Direct(301, 8, 7)->DefaultAction();
    EXPECT_TRUE(protocol.changes.empty());
    // Without this the hook would run inside the repo order's dialog too and apply another delete
    // of order 301.
    orderDialogs.inModal = nullptr;
    orderDialogs.answers["reposat"] = 5;
    Repo(701, 8, 7)->DefaultAction();
    EXPECT_EQ(SentLong(TOrder::StateBit), osUserRemoved);
}

TEST_F(Negotiated, TheAnswerToADirectOrderIsPrepared) {
    TDirOrder* met = Create<TDirOrder>(OrderGid, 301, TDirOrder::Type,
                                       {{"Number", 301}, {"FromFirmId", 8}, {"ToFirmId", 7}, {"Direction", 0},
                                        {"Price", 99.5}, {"Quantity", 10}, {"v_date", "30 дней"}, {"v_proc", 12.5},
                                        {"v_dop", "строка 1\r\nстрока 2"}, {"PayDate", 132711199}, {"Settlement", 1}});
    // The answer is a plain local object in no group, made with the options registered for its
    // type. Satisfy() then fills it from the order being met.
    TDirOrder answer(TItemReg::Find(TDirOrder::Type)->Options());
    answer.Satisfy(met);
    // The answer takes the other side: direction 0 becomes 1, the sender, firm 8, becomes the
    // addressee, and AnsweredId ties it to order 301. Price, quantity and the v_ fields are copied
    // unchanged.
    EXPECT_EQ(answer.Direction, 1);
    EXPECT_EQ(answer.ToFirmId, 8u);
    EXPECT_EQ(answer.AnsweredId, 301u);
    EXPECT_EQ(answer.GID, OrderGid);
    EXPECT_DOUBLE_EQ(answer.Price, 99.5);
    EXPECT_EQ(answer.Quantity, 10u);
    EXPECT_EQ(answer.v_date, "30 дней");
    EXPECT_EQ(answer.v_dop, "строка 1\r\nстрока 2");
    EXPECT_DOUBLE_EQ(answer.v_proc, 12.5);
    EXPECT_EQ(answer.PayDate, 0) << "the dialog fills the terms";
    EXPECT_EQ(answer.Settlement, 0);
    // The text of the exception matters here, which EXPECT_THROW cannot check. FAIL() catches the
    // case where nothing is thrown.
    try {
        answer.Satisfy(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "NULL AOrder in TDirOrder::Satisfy()");
    }
    TRepoOrder* repo = Create<TRepoOrder>(OrderGid, 701, TRepoOrder::Type,
                                          {{"Number", 701}, {"FromFirmId", 8}, {"Direction", 1}, {"Price", 7.25},
                                           {"ClosePrice", 7.5}, {"CloseDate", 132711199}, {"RepoTax", 7.25},
                                           {"CurrGrp", 1}, {"SupportKoeff", 1.1}, {"RiskLevel", 2.0}, {"CloseVolume", 750.0}});
    TRepoOrder repoAnswer(TItemReg::Find(TRepoOrder::Type)->Options());
    // A repo answer is turned round in the same way, from direction 1 to 0, but it keeps its
    // closing date, rate and closing volume, whereas a direct answer leaves its payment date and
    // settlement at 0.
    repoAnswer.Satisfy(repo);
    EXPECT_EQ(repoAnswer.Direction, 0);
    EXPECT_EQ(repoAnswer.ToFirmId, 8u);
    EXPECT_EQ(repoAnswer.AnsweredId, 701u);
    EXPECT_EQ(repoAnswer.CloseDate, 132711199);
    EXPECT_DOUBLE_EQ(repoAnswer.RepoTax, 7.25);
    EXPECT_EQ(repoAnswer.CurrGrp, 1);
    EXPECT_DOUBLE_EQ(repoAnswer.CloseVolume, 750.0);
    EXPECT_THROW(repoAnswer.Satisfy(nullptr), Exception);
}

TEST_F(Negotiated, SettlementColumn) {
    // Only 0 and 1 have texts in the string table. 2 shows a dash, and 5 stands for a value
    // outside the known ones, which must give a text and not an error.
    const std::pair<int, std::string> cases[] = {{0, Str(657)}, {1, Str(658)}, {2, "-"}, {5, "Illegal"}};
    std::uint32_t id = 300;
    for (const auto& [settlement, text] : cases) {
        // Each case gets an id of its own, 301 to 304, so it is read from a new order and not from
        // one changed by the case before.
        ++id;
        auto* order = Create<TDirOrder>(OrderGid, id, TDirOrder::Type, {{"Number", id}, {"Settlement", settlement}});
        EXPECT_EQ(order->FindCol(84)->Text(), text) << settlement;
    }
}

// The prices and dates of one repo order and the yield text they must give. The term runs from the
// trading date to the closing date.
struct YieldCase {
    double price, close;
    std::int32_t trading, closeDate;
    const char* text;  // none where the conversion of a date raises
};

class RepoYields : public Negotiated, public ::testing::WithParamInterface<YieldCase> {
protected:
    //! The session whose login gave the trading date.
    testenv::ContextSession login;
};

TEST_P(RepoYields, FromTheOpeningAndClosingPrices) {
    const YieldCase& c = GetParam();
    // The trading date has to be in the session before YieldText() is called, as the term is
    // counted from it.
    login.session.State.TradeDate = c.trading;
    TRepoOrder* order = Repo(701, 7, 0, c.price, c.close, c.closeDate);
    if (c.text) {
        EXPECT_EQ(order->YieldText(), c.text);
    } else {
        EXPECT_THROW(order->YieldText(), Exception);  // the date conversion's error
    }
}

using testenv::D;

// The yield is (close - price) / price * 365 / days. From 100 to 101 in 30 days that is 0.01 * 365
// / 30, or 12.1667 %. From 28 February to 1 March 2024 there are two days, as the year is a leap
// year, hence 91.7085 %. An earlier closing date turns the sign. A term of no days or a price not
// above zero gives 0, while a zero date or month 13 raises.
INSTANTIATE_TEST_SUITE_P(
    Negotiated, RepoYields,
    ::testing::Values(YieldCase{100, 101, D(2025, 3, 14), D(2025, 4, 13), "12.1667 %"},
                      YieldCase{100, 101, D(2025, 3, 14), D(2025, 3, 14), "0.0000 %"},
                      YieldCase{100, 101, D(2025, 3, 14), D(2025, 3, 4), "-36.5000 %"},
                      YieldCase{0, 101, D(2025, 3, 14), D(2025, 4, 13), "0.0000 %"},
                      YieldCase{-5, 101, D(2025, 3, 14), D(2025, 4, 13), "0.0000 %"},
                      YieldCase{1000, 1500, D(2025, 3, 14), D(2025, 3, 15), "18 250.0000 %"},
                      YieldCase{99.5, 100, D(2024, 2, 28), D(2024, 3, 1), "91.7085 %"},
                      YieldCase{100, 99, D(2025, 3, 14), D(2025, 6, 12), "-4.0556 %"},
                      YieldCase{100, 101, D(2025, 3, 14), 0, nullptr},
                      YieldCase{100, 101, D(2025, 3, 14), D(2025, 13, 1), nullptr},
                      YieldCase{100, 101, 0, D(2025, 4, 13), nullptr}),
    [](const auto& info) { return std::to_string(info.index); });

// On such a market the price field holds the rate itself, so 7.25 is shown as it stands and the
// closing price of 101 plays no part.
TEST_F(Negotiated, OnAnAutomaticRepoMarketTheRateIsTheYield) {
    Apply("object_market_change");
    TRepoOrder* order = Repo(701, 7, 8, 7.25, 101, D(2025, 4, 13));
    EXPECT_EQ(order->YieldText(), "7.2500 %");
    AsUser trader(utTrader);
    // Order 701 goes from firm 7 to firm 8, so the host must be firm 8 for a trader to be offered
    // the meeting.
    host.firmId = 8;
    EXPECT_EQ(order->DefaultActionCaption(), Str(156));
    EXPECT_EQ(Repo(702, 7, 0)->DefaultActionCaption(), std::nullopt) << "an order to nobody is not met here";
    host.firmId = 7;
    AsUser root(utRoot);
    EXPECT_EQ(Repo(702, 7, 0)->DefaultActionCaption(), std::nullopt);
    // Netting on the instrument withdraws the caption from root as well, for an order that had it
    // until now.
    bond->Params.RepoNetting = 1;
    EXPECT_EQ(order->DefaultActionCaption(), std::nullopt);
}

// An order whose instrument has no sector: the caption goes by the other
// tests, the action opens no dialog. Where the caption's other tests fail,
// the action still opens the dialog for an order it may meet.
TEST_F(Negotiated, MeetingWithoutASectorOrWithoutTheCaption) {
    // The test owns this group of instruments. It hangs under no sector, so GetSector() of its
    // instrument is null, which the assertion below makes sure of before the order arrives.
    auto bare = std::make_unique<TItemGroup>(3900, wtInstruments, nullptr);
    ASSERT_NE(ApplyObject(InstrumentBody(3900, 1099, 3901)), nullptr);
    auto* instrument = dynamic_cast<TInstrument*>(bare->FindById(1099));
    ASSERT_NE(instrument, nullptr);
    ASSERT_EQ(instrument->GetSector(), nullptr);
    auto* loose = Create<TRepoOrder>(3902, 801, TRepoOrder::Type,
                                     {{"Number", 801}, {"FromFirmId", 8}, {"ToFirmId", 0}, {"TrdAccId", 12},
                                      {"State", osLimit}, {"Price", 100}, {"ClosePrice", 101}});
    ASSERT_NE(loose, nullptr);
    AsUser root(utRoot);
    EXPECT_EQ(loose->DefaultActionCaption(), Str(156));
    // The caption is offered, yet the action opens nothing without a sector, so the two must be
    // checked apart.
    loose->DefaultAction();
    EXPECT_TRUE(orderDialogs.shows.empty());

    // Now the reverse: netting hides the caption, and the action still opens the dialog. A missing
    // caption therefore does not stop DefaultAction().
    bond->Params.RepoNetting = 1;
    TRepoOrder* order = Repo(701, 8, 7);
    EXPECT_EQ(order->DefaultActionCaption(), std::nullopt);
    order->DefaultAction();
    ASSERT_EQ(orderDialogs.shows.size(), 1u);
    EXPECT_EQ(orderDialogs.shows[0].dialog, "reposat");
    bond->Params.RepoNetting = 0;
}

// The fields every order has are bound to the order's own dialog, but for
// the rest, the average price and the transit number, which only the order
// dialog shows (a repo order's depository section and a direct order's
// client and order codes are the order dialog's too).
TEST_F(Negotiated, SharedFieldsShowInTheirDialogsControls) {
    // Nearly all the numbers differ, so a field bound to the wrong control shows up: rest 4, fiz
    // 5, ord 6, quantity 10.
    const std::initializer_list<Field> values = {
        {"Number", 801}, {"FromFirmId", 7},   {"ToFirmId", 8},       {"TrdAccId", 12},   {"Direction", 1},
        {"Price", 99.5}, {"Quantity", 10},    {"RestQuantity", 4},   {"Fiz", 5},         {"Ord", 6},
        {"Tran", 77},    {"Razdel", 1},       {"MO", 1},             {"AverPrice", 98.25}, {"VolContr", 995.0}};
    const TOrderDlgBinding& o = orderDialogs.order;
    // Edits are compared as numbers, so the decimals they show do not matter.
    auto number = [](const ITextCtl* edit) { return TextToFloat(edit->Text()); };
    // The parameters are the controls that differ between the two kinds of order. The rest, the
    // average price and the transit number are read from the order dialog `o` in both calls.
    auto shared = [&](const char* kind, std::int32_t account, const IRadioCtl* direction, const ITextCtl* price,
                      const ITextCtl* quantity, const ITextCtl* fiz, const ITextCtl* ord, const ITextCtl* volContr,
                      const IRadioCtl* razdel, const IRadioCtl* mo) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(account, 12);
        EXPECT_EQ(direction->ItemIndex(), 1);
        EXPECT_EQ(number(price), 99.5);
        EXPECT_EQ(number(quantity), 10);
        EXPECT_EQ(number(o.TQuantity), 4);
        EXPECT_EQ(number(fiz), 5);
        EXPECT_EQ(number(ord), 6);
        EXPECT_EQ(number(o.AverPrice), 98.25);
        EXPECT_EQ(number(volContr), 995);
        EXPECT_EQ(number(o.Tran), 77);
        EXPECT_EQ(razdel->ItemIndex(), 1);
        EXPECT_EQ(mo->ItemIndex(), 1);
    };
    Create<TDirOrder>(OrderGid, 801, TDirOrder::Type, values)->ItemToControls();
    const TDirectDlgBinding& d = orderDialogs.direct;
    shared("direct", *d.TrdAccId, d.Direction, d.Price, d.Quantity, o.Fiz, o.Ord, d.VolContr, d.Razdel, d.MO);
    Create<TRepoOrder>(OrderGid, 802, TRepoOrder::Type, values)->ItemToControls();
    const TRepoDlgBinding& r = orderDialogs.repo;
    // Fiz and Ord now come from the repo dialog and the section from the order dialog, the reverse
    // of the direct order's call.
    shared("repo", *r.TrdAccId, r.Direction, r.OpenPrice, r.Quantity, r.Fiz, r.Ord, r.VolContr, o.Razdel, r.MO);
}

// The colour tells an order addressed to a firm from one addressed to nobody. Properties() opens
// the dialog in mode 1, and a failed action opens it in mode 0 marked as a re-entry.
TEST_F(Negotiated, RepoOrderColoursAndDialogs) {
    TRepoOrder* addressed = Repo(701, 7, 8);
    TRepoOrder* open = Repo(702, 7, 0);
    EXPECT_EQ(addressed->RowColor(), 0x800080u);
    EXPECT_EQ(open->RowColor(), 0x000080u);
    EXPECT_EQ(addressed->ClassName(), "TRepoOrder");
    open->Properties();
    open->OnActionFailed();
    ASSERT_EQ(orderDialogs.shows.size(), 2u);
    EXPECT_EQ(orderDialogs.shows[0].dialog, "repo");
    EXPECT_EQ(orderDialogs.shows[0].show.mode, 1);
    EXPECT_FALSE(orderDialogs.shows[0].show.reentry);
    EXPECT_EQ(orderDialogs.shows[1].show.mode, 0);
    EXPECT_TRUE(orderDialogs.shows[1].show.reentry);
}

}  // namespace
}  // namespace markettest
