// Cash, trade and position accounts: what arrives, what the grid shows,
// the collateral and margin behind the limit column, the settlement-status
// commands and the deal confirmation question.
#include <gtest/gtest.h>

#include "core/Column.h"
#include "core/Common.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/UserKind.h"
#include "market/Accounts.h"
#include "market/Instrument.h"
#include "tests/admin/AccountModel.h"

namespace accounttest {
namespace {

// A missing column gives "(none)" rather than a null dereference, which keeps it distinct from a
// column whose text is empty.
std::string Cell(const TItem& item, int code) {
    const TColumn1* column = item.FindCol(code);
    return column ? column->Text() : "(none)";
}

using Accounts = AccountModel;

// The expected market kind 1 and account type 2 are constants in the frame TradeAccount writes,
// not arguments of this call. The position group 150 is not among the fixture's root groups, so
// finding it shows that the account's arrival made it.
TEST_F(Accounts, ATradeAccountArrivesWithItsPositionsGroupAndColumns) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150, 1, 0);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->Name(), "ACC-01");
    EXPECT_TRUE(account->RequiresConfirmation());
    EXPECT_EQ(account->MarketKind(), 1);
    EXPECT_EQ(account->AccountType(), 2);
    ASSERT_NE(account->PosAccGroup(), nullptr);
    EXPECT_EQ(account->PosAccGroup()->GID, 150u);
    EXPECT_EQ(Cell(*account, 200), "X");
    EXPECT_EQ(Cell(*account, 201), " ");
    EXPECT_EQ(Cell(*account, 245), "Ожидает подтверждения");
    EXPECT_EQ(account->RowColor(), 0u);
    TTrdAcc* closed = TradeAccount(3002, "ACC-02", 151, 0, 1);
    // The only differences that matter here are the confirmation flag and the last argument, STAT,
    // which is 1. Colours are in Windows COLORREF order with red in the low byte, so this value is
    // red.
    EXPECT_EQ(closed->RowColor(), 0x0000FFu);
}

// Limit is collateral minus margin. FirstMargin is a percentage used both ways: 20 leaves a factor
// of 0.8 on the collateral and puts 0.2 on the margin. The first check covers an account with no
// positions, which gives zero and not an empty text.
TEST_F(Accounts, LimitIsCollateralLessMarginOverTradedPositions) {
    Instrument(2001, "KZTK", 100, 20, true);
    Instrument(2002, "REPO1", 50, 10, false);  // not T+2: adds nothing
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150);
    EXPECT_EQ(account->LimitText(), "0.00");
    Position(150, 4001, "KZTK", 10, 0, -2.7, 1, 0.5);   // gross: max(|trunc(-2.2)|, 1.5) = 2
    Position(150, 4002, "REPO1", 7);
    Position(150, 4003, "500", 1000, 1);                // money: its plan rest
    // Collateral 100 * 10 * 0.8 + 1000 = 1800; margin 2 * 100 * 0.2 = 40.
    EXPECT_DOUBLE_EQ(account->CalcCollateral(), 1800);
    EXPECT_DOUBLE_EQ(account->CalcMargin(), 40);
    EXPECT_EQ(account->LimitText(), "1 760.00");
}

// The instrument term and the money term are not exclusive. The position is flagged as money, so
// its plan rest of 100 counts as it stands, and its code also matches a T+2 instrument, which adds
// 2 * 100 * 0.5 = 100, making 200.
TEST_F(Accounts, AKztPositionWhoseCodeIsTradedAddsBothTerms) {
    Instrument(2001, "KZT", 2, 50, true);
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150);
    Position(150, 4001, "KZT", 100, 1);
    EXPECT_DOUBLE_EQ(account->CalcCollateral(), 2 * 100 * 0.5 + 100);
}

TEST_F(Accounts, ThePositionsInstrumentIsTheLastOfItsCodeAndFollowsArrivals) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150);
    TPosAcc* position = Position(150, 4001, "KZTK", 10);
    EXPECT_EQ(position->OwnerInstrument(), nullptr);
    EXPECT_EQ(position->FindTradedInstrument(), nullptr);
    TInstrument* first = Instrument(2001, "KZTK", 100, 0, true);
    EXPECT_EQ(position->OwnerInstrument(), first);  // the list grew: looked up again
    EXPECT_EQ(position->FindTradedInstrument(), first);
    TInstrument* second = Instrument(2002, "KZTK", 200, 0, true);
    // The position's own instrument stays the one it found; the traded one
    // is the last of its code whenever it is asked for.
    EXPECT_EQ(position->OwnerInstrument(), first);
    EXPECT_EQ(position->FindTradedInstrument(), second);
    // With a first margin of 0 nothing is cut off, so the sum shows which instrument was priced:
    // 200 * 10 for the second, and 100 * 10 once the second has lost the code.
    EXPECT_DOUBLE_EQ(account->CalcCollateral(), 2000);
    // An update that gives the last one another code leaves the first.
    Apply(ObjectFrame::Change(900, 2002, {11}).Text("OTHER"));
    EXPECT_EQ(position->FindTradedInstrument(), first);
    EXPECT_DOUBLE_EQ(account->CalcCollateral(), 1000);
    // The position's own instrument gone, none of its code is left.
    FindGroup(900)->DeleteById(2001, true);
    EXPECT_EQ(position->OwnerInstrument(), nullptr);
    EXPECT_EQ(position->FindTradedInstrument(), nullptr);
}

TEST_F(Accounts, LimitIsHiddenFromOtherUsersOfAConfirmationAccountThatHidesPositions) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150, 1, 0, 0);
    {
        // The braces end the trader's scope before the confirming user's begins. Both users look
        // at the same unchanged account, so the user's kind alone turns the dash into a number.
        AsUser trader(utTrader);
        EXPECT_EQ(account->LimitText(), "-");
    }
    AsUser conf(utConfirming);
    EXPECT_EQ(account->LimitText(), "0.00");
}

TEST_F(Accounts, AMissingPositionGroupRaisesInTheSumsButNeverInTheColumnText) {
    // An account whose group link was never read has no position group.
    TItemPtr made = TItemReg::NewItem(TTrdAcc::Type, 3001, FindGroup(19));
    // The item is never added to group 19, so the smart pointer keeps ownership and destroys it at
    // the end of the test, before TearDown deletes the group.
    auto* account = dynamic_cast<TTrdAcc*>(made.get());
    ASSERT_NE(account, nullptr);
    EXPECT_THROW(account->CalcCollateral(), Exception);
    EXPECT_EQ(account->LimitText(), "");
    EXPECT_EQ(account->LimitText(), "");
    int told = 0;
    // Each comparison adds 0 or 1. LimitText fails twice on this account, yet the log holds a
    // single line about it, so the second failure is not reported again.
    for (const std::string& line : log.lines) told += line.find("Wrong this in TItemGroup::GetCount()") != std::string::npos;
    EXPECT_EQ(told, 1);
}

// One divisor and the answer expected for it. 999999.995 lies within a hundredth of a million but
// truncates to 999999, so it is refused, while 1000000.7 truncates to exactly 1000000 and passes.
// This pins truncation as the step before the comparison.
struct DivisorCase {
    double swiftDiv;
    bool million;
};
class Divisor : public AccountModel, public ::testing::WithParamInterface<DivisorCase> {};

TEST_P(Divisor, AMillionIsTheTruncatedDivisorWithinAHundredth) {
    Instrument(2001, "BIG", 1, 0, true, GetParam().swiftDiv);
    // The account must arrive before the position below, since it brings group 150. The position
    // then reaches the instrument through the shared code "BIG".
    TradeAccount(3001, "ACC-01", 150);
    EXPECT_EQ(Position(150, 4001, "BIG", 1)->InstrDivIsMillion(), GetParam().million);
}

INSTANTIATE_TEST_SUITE_P(Cases, Divisor,
                         ::testing::Values(DivisorCase{999999.995, false}, DivisorCase{1000000.7, true},
                                           DivisorCase{1000000, true}, DivisorCase{0, false}));

TEST_F(Accounts, MoneyPositionsAreTealAndFoundByTheirFlag) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150);
    Position(150, 4001, "KZTK", 1);
    TPosAcc* money = Position(150, 4002, "500", 1, 1);
    // In COLORREF order this is blue 80, green 80 and no red, hence teal.
    EXPECT_EQ(money->RowColor(), 0x808000u);
    EXPECT_EQ(account->GetKztPos(), money);
    EXPECT_EQ(account->GetKztClntPos(), nullptr);
    EXPECT_EQ(money->TradeAccount(), account);
    EXPECT_EQ(Cell(*money, 108), "6.00");   // bought 10 - sold 4
    EXPECT_EQ(Cell(*money, 109), "-500.00"); // sell volume 500 - buy volume 1000
}

// The plan rest of 1 passed here is not what the text shows. The three rests come from the
// constants 1, 2 and 3 in Position, and each position ends with a line feed, which the
// confirmation question below also relies on.
TEST_F(Accounts, PositionsTextNamesEachPositionWithItsThreeRests) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150);
    Position(150, 4001, "XYZ", 1);
    EXPECT_EQ(account->PositionsText(), "XYZ: T0=1  T1=2  T2=3\n");
}

// One row of the settlement command table: who asks for action n, in which status, whether the
// action has a name for that user, and which status value goes out.
struct StatusCase {
    int n;
    std::uint8_t kind;
    int status;  // the account's settlement status
    bool offered;
    int sent;  // -1: nothing sent
};
class StatusCommands : public AccountModel, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusCommands, AreOfferedToRootAndConfirmingUsersWhileWaitingAndSendTheStatusAlone) {
    const StatusCase& c = GetParam();
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150);
    // The frame always arrives with status 1, so the field is overwritten directly to reach the
    // other statuses.
    account->Status = static_cast<std::uint8_t>(c.status);
    AsUser user(c.kind);
    EXPECT_EQ(account->ActName(c.n).has_value(), c.offered);
    // DoAction is called even when the action is not offered, because it has to refuse by itself
    // and not rely on the menu having hidden the entry.
    account->DoAction(c.n);
    if (c.sent < 0) {
        EXPECT_TRUE(protocol.changes.empty());
        return;
    }
    ASSERT_EQ(protocol.changes.size(), 1u);
    // The change carries one field, the status, so the last byte of the body is the new value.
    EXPECT_EQ(protocol.changes[0].bits, std::vector<int>{TTrdAcc::StatusBit});
    EXPECT_EQ(protocol.changes[0].body.back(), static_cast<std::uint8_t>(c.sent));
}

// Two rows send: action 3 gives status 2 and action 4 gives status 3. Each of the others breaks
// one condition: the account is no longer waiting, the user is a trader, or the action number is
// 6, which is not offered even to root.
INSTANTIATE_TEST_SUITE_P(Cases, StatusCommands,
                         ::testing::Values(StatusCase{3, utRoot, 1, true, 2}, StatusCase{4, utConfirming, 1, true, 3},
                                           StatusCase{3, utConfirming, 2, false, -1},
                                           StatusCase{3, utTrader, 1, false, -1},
                                           StatusCase{6, utRoot, 1, false, -1}));

TEST_F(Accounts, ConfirmingTheDealsAsksFirstAndSendsNothingOnCancel) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150, 1);
    Position(150, 4001, "XYZ", 1);
    AsUser conf(utConfirming);
    // The scripted answer is used up by the first question, so the same action can be run twice in
    // one test, once cancelled and once accepted.
    boxes.answers.push_back(IDCANCEL);
    account->DoAction(5);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Вы уверены, что хотите подтвердить все 0 сделки, создавшие данные позиции? \nXYZ: T0=1  T1=2  T2=3\n");
    EXPECT_EQ(boxes.shown[0].caption, "Внимание!");
    // The second button, Cancel, is the default, so pressing Enter by habit confirms nothing.
    EXPECT_EQ(boxes.shown[0].flags, static_cast<unsigned>(MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_TRUE(protocol.changes.empty());
    account->DoAction(5);  // the script is empty: OK
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].body.back(), 4);
}

TEST_F(Accounts, AnAccountDeletedWhileTheQuestionIsOpenIsNotSentFor) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150, 1);
    AsUser conf(utConfirming);
    // The account is deleted from inside its own DoAction while the box is up. The local pointer
    // dangles afterwards, so only the protocol recorder is read.
    boxes.whileOpen = [] { FindGroup(19)->DeleteById(3001, true); };
    account->DoAction(5);
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(Accounts, CashAccountsShowTheirLimitOnlyWhenSwitchedOn) {
    // The fixture has no builder for cash accounts, so the frame is written out here in field
    // order. Column 63 shows the first number after the name, and column 35 the first of the two
    // integers 7 and 8.
    ObjectFrame f = ObjectFrame::Create(21, 5001, TCashAcc::Type);
    f.Long(0).Text("CASH-1").Double(100).Double(50).Double(60).Double(1234.5).Char(0).Long(7).Long(8).Char(1);
    f.Double(0).Double(0).Double(0).Char(0).Char(0).Long(1);
    TItem* cash = Apply(f);
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(Cell(*cash, 29), "XXX");
    EXPECT_EQ(Cell(*cash, 63), "100.00");
    EXPECT_EQ(Cell(*cash, 35), "7");
}

TEST_F(Accounts, AddAndPropertiesOpenTheDialogsOfTheirRights) {
    TTrdAcc* account = TradeAccount(3001, "ACC-01", 150);
    {
        AsUser trader(utTrader);
        account->AddItem();
    }
    {
        AsUser broker(utBroker);
        account->AddItem();
    }
    // Both scopes have ended, so the user is again the utNone kind from SetUp. Together with the
    // broker's add this makes two dialogs, and the trader's add opened none.
    account->Properties();
    ASSERT_EQ(accountDialogs.opened.size(), 2u);
    EXPECT_EQ(accountDialogs.opened[0].dialog, "trade");
    // An id of 0 marks a dialog for a new account; Properties passes the id of the existing one.
    EXPECT_EQ(accountDialogs.opened[0].objId, 0u);
    EXPECT_EQ(accountDialogs.opened[1].objId, 3001u);
}

}  // namespace
}  // namespace accounttest
