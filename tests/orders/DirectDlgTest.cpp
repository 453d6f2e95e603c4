// The direct order dialog and the dialog that meets a direct order: the
// checks at OK with their texts, the requests they send read back field by
// field through the simulator's catalogue, the calculations and handlers of
// the direct form, the trade library's direct orders and acceptances with
// every status, and the items that go while a dialog is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <tuple>

#include "core/Numbers.h"
#include "core/Str.h"
#include "market/Deals.h"
#include "market/DirectOrders.h"
#include "market/Instrument.h"
#include "market/TradingSupport.h"
#include "sim/engine/Wire.h"
#include "tests/orders/DirectEntry.h"
#include "tests/support/MarketLetters.h"

namespace entrytest {
namespace {

using DirectDlg = DirectEntry;

// ---- the checks at OK

struct DirectCheckCase {
    // Becomes the last part of the generated test's name through the lambda at the end of the
    // table, so it must be unique among the cases and made of letters, digits or underscores:
    // gtest refuses any other name.
    const char* name;
    //! Changes of the market before the dialog opens.
    std::function<void()> market;
    //! Changes of the usual input (a sell of 1 000 at 150.50 to BETA).
    std::function<void(DirectFakes&, TDirectDlgModel&)> input;
    //! The text of the box: a message's number, or a text; 0 and none: sent.
    int message;
    // The default lets a case that expects a numbered message, or no box at all, leave the text
    // out.
    const char* text = nullptr;
    // The number wins over the text. 745 gives Str(745), 0 with a text gives that text, and 0
    // without one gives the empty string, which the test body takes to mean that the order is
    // sent.
    std::string Expected() const { return message ? Str(message) : (text ? text : ""); }
};

// Joins the dialog's fakes with one row of the table; each row gets a fresh fixture, so a sector
// or instrument changed for one case does not reach the next.
class DirectChecks : public DirectEntry, public ::testing::WithParamInterface<DirectCheckCase> {};

// Starts from an order that would go out as it is and spoils one thing, so the box shown belongs
// to that one change. The same body also runs the cases in which the changed order must still be
// sent.
TEST_P(DirectChecks, TheFirstFailingCheckShowsItsTextAndTheFormAgain) {
    const DirectCheckCase& c = GetParam();
    // Runs before Show, so the dialog opens on the changed sector or instrument. An empty function
    // means that the market stays as the fixture made it.
    if (c.market) c.market();
    FillDirect(1, "150.50", "1000");
    // Queues the change as a step of its own; the last argument is the result the form gives when
    // the step is done, 1 for OK. The references in the closure hold because Show runs inside this
    // body.
    if (c.input) TypeDirect([&] { c.input(d, direct); }, 1);
    // The input step ran inside the first Exec: the script's first step
    // fills, the second changes; OK comes with the second.
    if (c.input) {
        // Folds the two queued steps into one. FillDirect's step ends in OK itself, so left alone
        // it would send the unspoilt order before the change was ever typed.
        auto first = std::move(directView.steps.front().fill);
        directView.steps.pop_front();
        auto second = std::move(directView.steps.front().fill);
        // The two functions are captured by value: they are locals of this block, which has ended
        // by the time Show runs the step. The fill must come first, or it would write over the
        // change.
        directView.steps.front().fill = [first, second] {
            first();
            second();
        };
    }
    // Runs the whole script before it returns: the fill, the OK and, after a refusal, the second
    // showing.
    const int result = direct.Show(NewDirect());
    const auto texts = Boxes();
    if (c.Expected().empty()) {
        EXPECT_EQ(result, 1);
        // The message calls front() on a list that is empty when all is well. That holds because
        // gtest evaluates what is streamed only when the expectation fails.
        EXPECT_TRUE(texts.empty()) << texts.front();
        EXPECT_EQ(Creates().size(), 1u);
        return;
    }
    EXPECT_EQ(result, 2);  // the script's Cancel after the refusal
    // Stops here if no box came, since the next line reads the first text. Exactly one box also
    // shows that the checks end at the first failure instead of listing them all.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.Expected());
    EXPECT_TRUE(Creates().empty());
    // One showing for the OK that was refused and one for the form given back to the user, which
    // the script then cancels.
    EXPECT_EQ(directView.execs, 2);
}

// Takes the edit as a pointer to member, so one helper serves the price, the quantity and the
// bill's rate. The result is a step's input function, to be run once the form is up.
const auto Edit = [](fakes::Edit DirectFakes::*edit, const char* text) {
    return [edit, text](DirectFakes& f, TDirectDlgModel& m) {
        (f.*edit).SetText(text);
        // Called whichever edit was changed: the quantity's handler works out the contract volume
        // without needing the focus, while the price's does so only when its edit has the focus.
        m.QuantityChange();
    };
};
// Keeps the three pointers, not copies of the characters, so it is to be given string literals.
// The texts are written as they stand, without the day's and month's change handlers.
const auto PayDate = [](const char* day, const char* month, const char* year) {
    return [=](DirectFakes& f, TDirectDlgModel&) {
        f.Day.SetText(day);
        f.Month.SetText(month);
        f.Year.SetText(year);
    };
};
// Copies the fields into a vector because the array behind an initializer list is gone once the
// calling expression ends, long before the returned function runs in the test body.
const auto ChangeSector = [](std::initializer_list<catletters::Field> fields) {
    std::vector<catletters::Field> kept(fields);
    return [kept] {
        // Each field goes in a change of its own to sector 110, the one in which these tests
        // trade.
        for (const auto& f : kept) EntryMarket::Change(MarketGroup, 110, 15, {f});
    };
};
// Changes one number of SHARE1, the instrument the new orders name, for example its nominal to
// 100.
const auto Instr = [](const char* field, double value) {
    return [field, value] { EntryMarket::Change(InstrumentGroup, Share, 48, {{field, value}}); };
};
// Chains two market changes in the order given. It copies both functions, since those passed in
// are temporaries of the table's expression.
const auto Both = [](const std::function<void()>& a, const std::function<void()>& b) {
    return [a, b] {
        a();
        b();
    };
};

// A case with message 0 and no text must be sent. With Clearing 1 and a nominal of 100, a quantity
// of 150 leaves 50 over and is refused, while 200 goes out; "200.5" passes that check as 200 and
// then fails as a quantity with 774. With a nominal of 0.5 the same 150 is sent. In the Futures_PM
// sector 31 is refused and 32 is the smallest quantity shown to pass. A Tplus sector takes
// 14.03.2025, the trading date, and refuses the 17th.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectChecks,
    ::testing::Values(
        DirectCheckCase{"Sent", nullptr, nullptr, 0},
        DirectCheckCase{"NoDirection", nullptr, [](DirectFakes& f, TDirectDlgModel&) { f.Direction.SetItemIndex(-1); },
                        745},
        DirectCheckCase{"PriceWithComma", nullptr, Edit(&DirectFakes::Price, "150,5"), 768},
        DirectCheckCase{"PriceNegative", nullptr, Edit(&DirectFakes::Price, "-150"), 768},
        DirectCheckCase{"PriceMinusInside", nullptr, Edit(&DirectFakes::Price, "15-0"), 768},
        DirectCheckCase{"PriceExponent", nullptr, Edit(&DirectFakes::Price, "1e5"), 768},
        // A price with more decimals than the instrument shows is refused,
        // not rounded unseen: the trader sends the price the form shows.
        DirectCheckCase{"PriceMoreDecimalsThanShown", nullptr, Edit(&DirectFakes::Price, "150.505"), 768},
        DirectCheckCase{"PriceGrouped", nullptr, Edit(&DirectFakes::Price, "1 150.50"), 0},
        DirectCheckCase{"PriceSplitBlank", nullptr, Edit(&DirectFakes::Price, "1 50.50"), 0},
        DirectCheckCase{"PriceZero", nullptr, Edit(&DirectFakes::Price, "0"), 762},
        DirectCheckCase{"PriceEmpty", nullptr, Edit(&DirectFakes::Price, ""), 762},
        DirectCheckCase{"QuantityGrouped", nullptr, Edit(&DirectFakes::Quantity, "1 000"), 0},
        DirectCheckCase{"QuantitySplitBlank", nullptr, Edit(&DirectFakes::Quantity, "12 34"), 0},
        DirectCheckCase{"QuantityWithPoint", nullptr, Edit(&DirectFakes::Quantity, "10.5"), 774},
        DirectCheckCase{"QuantityExponent", nullptr, Edit(&DirectFakes::Quantity, "1e3"), 774},
        DirectCheckCase{"QuantityZero", nullptr, Edit(&DirectFakes::Quantity, "0"), 763},
        DirectCheckCase{"NoAccount", nullptr, [](DirectFakes&, TDirectDlgModel& m) { m.TrdAccChange(-1); }, 759},
        DirectCheckCase{"NoFirm", nullptr, [](DirectFakes&, TDirectDlgModel& m) { m.FirmChange(-1); }, 741},
        DirectCheckCase{"NotAMultipleOfTheNominal", Both(ChangeSector({{"Clearing", 1}}), Instr("Nominal", 100.0)),
                        Edit(&DirectFakes::Quantity, "150"), 0, "Количество не кратно номиналу"},
        DirectCheckCase{"AMultipleOfTheNominal", Both(ChangeSector({{"Clearing", 1}}), Instr("Nominal", 100.0)),
                        Edit(&DirectFakes::Quantity, "200"), 0},
        // The multiple is judged on the number the text starts with, before
        // the text itself is.
        DirectCheckCase{"NotAMultipleBeforeALetter", Both(ChangeSector({{"Clearing", 1}}), Instr("Nominal", 100.0)),
                        Edit(&DirectFakes::Quantity, "150x"), 0, "Количество не кратно номиналу"},
        DirectCheckCase{"NotAMultipleWithAMinus", Both(ChangeSector({{"Clearing", 1}}), Instr("Nominal", 100.0)),
                        Edit(&DirectFakes::Quantity, "-150"), 0, "Количество не кратно номиналу"},
        DirectCheckCase{"AMultipleBeforeAPointIsThenNoVolume",
                        Both(ChangeSector({{"Clearing", 1}}), Instr("Nominal", 100.0)),
                        Edit(&DirectFakes::Quantity, "200.5"), 774},
        DirectCheckCase{"NominalBelowOneChecksNothing", Both(ChangeSector({{"Clearing", 1}}), Instr("Nominal", 0.5)),
                        Edit(&DirectFakes::Quantity, "150"), 0},
        DirectCheckCase{"PreciousMetalBelow32", ChangeSector({{"Name", "Futures_PM"}}), Edit(&DirectFakes::Quantity, "31"),
                        0, "Неверное количество инструмента."},
        DirectCheckCase{"PreciousMetal32", ChangeSector({{"Name", "Futures_PM"}}), Edit(&DirectFakes::Quantity, "32"), 0},
        DirectCheckCase{"PayDateMissing", ChangeSector({{"Tplus", 1}}), nullptr, 0, "Введите дату расчетов"},
        DirectCheckCase{"PayDateTheTradingDate", ChangeSector({{"Tplus", 1}}), PayDate("14", "03", "2025"), 0},
        DirectCheckCase{"PayDateTwoDigitYear", ChangeSector({{"Tplus", 1}}), PayDate("14", "3", "25"), 0},
        // The year is read as its digits: "2 5" is 25, that is 2025.
        DirectCheckCase{"PayDateYearWithABlank", ChangeSector({{"Tplus", 1}}), PayDate("14", "3", "2 5"), 0},
        // The date's parts are digits and blanks: "1 4" is the 14th.
        DirectCheckCase{"PayDateDayWithABlank", ChangeSector({{"Tplus", 1}}), PayDate("1 4", "0 3", "2025"), 0},
        DirectCheckCase{"PayDateDayWithALetter", ChangeSector({{"Tplus", 1}}), PayDate("1a", "03", "2025"), 766},
        DirectCheckCase{"PayDateLater", ChangeSector({{"Tplus", 1}}), PayDate("17", "03", "2025"), 766},
        DirectCheckCase{"PayDateNoSuchDay", ChangeSector({{"Tplus", 1}}), PayDate("30", "02", "2025"), 766},
        // The rate is read from the text skipping what is no digit: "7,5"
        // would go out as 75. It is refused instead.
        DirectCheckCase{"BillRateWithComma", ChangeSector({{"Veksel", 1}}), Edit(&DirectFakes::v_proc, "7,5"),
                        0, "Wrong interest rate entered"},
        DirectCheckCase{"BillRate", ChangeSector({{"Veksel", 1}}), Edit(&DirectFakes::v_proc, "7.5"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what goes out

TEST_F(DirectDlg, BlanksAmongTheDigitsAreSkippedInWhatGoesOut) {
    // Blanks are put where no grouping would place them: "1 50.50" must go out as 150.5 and "12
    // 34" as 1234, not cut at the blank to 1 and 12.
    FillDirect(1, "1 50.50", "12 34");
    ASSERT_EQ(direct.Show(NewDirect()), 1) << ::testing::PrintToString(Boxes());
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.Real("Price"), 150.5);
    EXPECT_EQ(sent.Int("Quantity"), 1234);
}

// Checks one order in three ways: the raw bytes against the golden frame, the decoded fields by
// name, and the record handed to the trade log. The decoded fields say which value is off when the
// bytes differ.
TEST_F(DirectDlg, ANewOrderGoesOutWithTheFieldsTypedAndItsRecord) {
    FillDirect(1, "150.50", "1 000");
    ASSERT_EQ(direct.Show(NewDirect()), 1);
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    // Byte for byte the golden frame the simulator's tests read too.
    EXPECT_EQ(creates[0], marketletters::GoldenBody("client_create_direct_order"));
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.type, 55);
    EXPECT_EQ(sent.gid, OrderGroup);
    EXPECT_EQ(sent.Int("TrdAccId"), Acc01);
    EXPECT_EQ(sent.Int("Direction"), 1);
    EXPECT_EQ(sent.Real("Price"), 150.5);
    EXPECT_EQ(sent.Int("Quantity"), 1000);
    // The contract volume is price times quantity, 150.5 * 1000. It is not typed by the test but
    // worked out by the form.
    EXPECT_EQ(sent.Real("VolContr"), 150500.0);
    EXPECT_EQ(sent.Int("ToFirmId"), Beta);
    // An order made from nothing answers no other order, has no key from an outside program and,
    // in a sector without Tplus, no pay date; each of these goes out as 0.
    EXPECT_EQ(sent.Int("AnsweredId"), 0);
    EXPECT_EQ(sent.Int("MO"), 0);
    EXPECT_EQ(sent.Int("Ord"), 0);
    EXPECT_EQ(sent.Int("PayDate"), 0);
    ASSERT_EQ(orderHost.log.size(), 1u);
    const TTradeLogRecord& r = orderHost.log[0];
    EXPECT_EQ(r.kind, tlCreateDirOrder);
    EXPECT_EQ(r.direction, 1);
    EXPECT_EQ(r.instrument, "SHARE1");
    EXPECT_EQ(r.firmWith, "BETA");
    // The log takes the numbers in plain form: "150.50" was typed and is recorded as 150.5, "1
    // 000" as 1000, without the blank or the trailing zero.
    EXPECT_EQ(r.price, "150.5");
    EXPECT_EQ(r.quantity, "1000");
    EXPECT_EQ(r.account, "ACC-01");
}

// 3 000 000 000 is above the largest signed 32-bit number, 2 147 483 647, but fits in 32 unsigned
// bits. The order must neither be refused nor have its volume reckoned from a negative number.
TEST_F(DirectDlg, AQuantityBeyondTheIntRangeGoesOutAsTyped) {
    FillDirect(1, "150.50", "3 000 000 000");
    ASSERT_EQ(direct.Show(NewDirect()), 1);
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    // The cast compares the 32 bits of the field as an unsigned number, whatever sign the decoded
    // value has.
    EXPECT_EQ(static_cast<std::uint32_t>(sent.Int("Quantity")), 3000000000u);
    // 3 000 000 000 * 150.5, so the volume is reckoned from the full quantity and not from its
    // signed reading.
    EXPECT_EQ(sent.Real("VolContr"), 451500000000.0);
}

TEST_F(DirectDlg, AnOrderFromAFirmsQuotationTakesItsOtherSideAndFirm) {
    constexpr std::uint32_t quotes = 2013;
    // Ties SHARE1 to the group in which the quotation is then created, so that the quotation's
    // actions lead back to this instrument.
    Change(InstrumentGroup, Share, 48, {{"DirQuotGroup", static_cast<int>(quotes)}});
    Create(quotes, 8001, 73,
           {{"BuyPrice", 149.0}, {"SellPrice", 151.25}, {"BuyQty", 500}, {"SellQty", 300},
            {"FirmId", static_cast<int>(Beta)}, {"Active", 1}});
    TItem* quote = FindAgain(quotes, 8001);
    ASSERT_NE(quote, nullptr);
    // Action 1 buys, so it takes the quotation's selling side, 151.25 for 300; action 2 sells and
    // takes the buying side, 149.00 for 500.
    const struct {
        int action;
        int direction;
        const char *price, *quantity;
    } cases[] = {{1, 0, "151.25", "300"}, {2, 1, "149.00", "500"}};
    for (const auto& c : cases) {
        // The expectations run while the form is up, before anything is typed, so they see what
        // the quotation itself put there. The step then ends in OK.
        TypeDirect([&] {
            EXPECT_EQ(d.Direction.ItemIndex(), c.direction);
            EXPECT_EQ(d.Price.Text(), c.price);
            EXPECT_EQ(d.Quantity.Text(), c.quantity);
            EXPECT_EQ(direct.FirmIndex(), 1);  // BETA
            // The account is the one thing the quotation does not give; without it the order would
            // be refused with message 759.
            direct.TrdAccChange(0);
        });
        // The action runs the dialog to its end before it returns, so the request is already there
        // for the next line.
        quote->DoAction(c.action);
        // Creates() takes the requests out of the fake host, so the first one in each round
        // belongs to that round's action.
        const SentItem sent = Decode(Creates().at(0));
        EXPECT_EQ(sent.Int("ToFirmId"), Beta);
        EXPECT_EQ(sent.Int("Direction"), c.direction);
    }
    // The next plain order starts empty: the quotation is forgotten.
    TypeDirect([&] { EXPECT_EQ(d.Price.Text(), ""); }, 2);
    direct.Show(NewDirect());
}

TEST_F(DirectDlg, WhatTheLimitDialogLeftInItsHiddenEditsDoesNotGoOut) {
    // These edits belong to the limit dialog's controls, which the direct form does not show.
    // Values left there must not travel with a direct order, so all three fields are expected to
    // be 0 below.
    controls.Ord.SetText("999");
    controls.Fiz.SetText("55");
    controls.Tran.SetText("12");
    FillDirect(0, "150.50", "10");
    TypeDirect([this] { controls.Ord.SetText("999"); });
    directView.steps.front().result = 1;
    ASSERT_EQ(direct.Show(NewDirect()), 1);
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Int("Ord"), 0);
    EXPECT_EQ(sent.Int("Fiz"), 0);
    EXPECT_EQ(sent.Int("Tran"), 0);
}

// In a sector with Tplus the pay date is required and is sent. The fill of an ordinary order is
// kept and the three parts of the date are added to it.
TEST_F(DirectDlg, TheTradingPayDateOfATPlusSectorGoesOut) {
    Change(MarketGroup, 110, 15, {{"Tplus", 1}});
    FillDirect(1, "150.50", "1000");
    // The capture copies the step's present fill before the assignment replaces it, so the new
    // function can call the old one and then add to it.
    directView.steps.front().fill = [this, fill = directView.steps.front().fill] {
        fill();
        d.Day.SetText("014");
        d.Month.SetText("03");
        d.Year.SetText("25");
    };
    ASSERT_EQ(direct.Show(NewDirect()), 1);
    // The date travels as one number, year << 16 | month << 8 | day, so 14.03.2025 is 132711182.
    // "014" is read as 14 and "25" as 2025 on the way there.
    EXPECT_EQ(Decode(Creates().at(0)).Int("PayDate"), TradeDate);
    EXPECT_EQ(d.Year.Text(), "2025") << "a two-digit year is written out";
    EXPECT_EQ(d.Day.Text(), "014") << "the day and month stand as typed";
    EXPECT_EQ(d.Month.Text(), "03");
}

// With saving to a file switched on, the same OK writes a record to disk and sends nothing, but
// the trade log still gets its entry, as it does for an order that is sent.
TEST_F(DirectDlg, OrdersToFileSaveTheDirectRecordAndStillLogIt) {
    host.toFile = true;
    Change(MarketGroup, 110, 15, {{"Tplus", 1}});
    FillDirect(1, "150.50", "1000");
    directView.steps.front().fill = [this, fill = directView.steps.front().fill] {
        fill();
        d.Day.SetText("14");
        d.Month.SetText("3");
        d.Year.SetText("2025");
    };
    ASSERT_EQ(direct.Show(NewDirect()), 1);
    EXPECT_TRUE(Creates().empty());
    // The file is named after the trading date and the server's time, joined by an underscore, in
    // the host's folder. Both parts are fixed here, so the name can be foretold.
    const std::string path = files.path() + std::to_string(TradeDate) + "_" + std::to_string(host.serverTime);
    std::ifstream in(path, std::ios::binary);
    SavedOrderRecord r;
    // Reads the raw bytes over the struct, so a change in the record's layout shows up here. The
    // read succeeds only if the file holds at least a whole record.
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&r), sizeof r));
    EXPECT_EQ(r.instrumentId, Share);
    // Compares the first six characters and gives the length, so the check does not depend on a
    // terminating zero in the record's field.
    EXPECT_EQ(std::string(r.instrumentName, 6), "SHARE1");
    EXPECT_EQ(r.kind, 3);
    // The file counts the sides from 1: the sell that the form holds as index 1 is stored as 2.
    EXPECT_EQ(r.direction, 2);
    EXPECT_EQ(double(r.price), 150.5);  // a copy: the record is packed
    EXPECT_EQ(r.quantity, 1000u);
    EXPECT_EQ(double(r.volume), 150500.0);
    EXPECT_EQ(std::string(r.account, 6), "ACC-01");
    EXPECT_EQ(r.payDate, TradeDate);
    // Saving counts as making the order, so its log record is the same kind as for one that is
    // sent.
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlCreateDirOrder);
}

// An order whose record cannot be written is not reported saved: the box
// says so, the form comes back with the input, and no record of a made
// order is logged.
TEST_F(DirectDlg, AnOrderThatCannotBeSavedSaysSoAndKeepsTheInput) {
    host.toFile = true;
    // A folder that does not exist makes the file impossible to open, while the order itself
    // passes every check at OK.
    host.folder = files.path() + "missing/";
    FillDirect(1, "150.50", "1000");
    // The result is the script's Cancel on the form shown again, not the OK that was pressed
    // first.
    EXPECT_EQ(direct.Show(NewDirect()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The order could not be saved to a file"});
    EXPECT_TRUE(orderHost.log.empty());
    EXPECT_EQ(directView.execs, 2);
    EXPECT_EQ(d.Quantity.Text(), "1000");
}

// The order typed is complete, so the missing login is the one reason for the box. Neither a
// request nor a log record may be left behind, and the quantity must still stand in its edit.
TEST_F(DirectDlg, NotConnectedSaysSoAndKeepsTheInput) {
    host.loggedIn = false;
    FillDirect(1, "150.50", "1000");
    EXPECT_EQ(direct.Show(NewDirect()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{TOrderDlgModel::NotConnectedText()});
    EXPECT_TRUE(Creates().empty());
    EXPECT_TRUE(orderHost.log.empty());
    EXPECT_EQ(d.Quantity.Text(), "1000");
}

TEST_F(DirectDlg, AnInstrumentGoneWhileTheFormIsUpSendsNothing) {
    // The instrument goes after the form has opened and before OK is pressed. Nothing is typed,
    // yet the one box is about the missing item: that check comes before those of the fields.
    TypeDirect([] { Delete(InstrumentGroup, Share); });
    EXPECT_EQ(direct.Show(NewDirect()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{WrongIdText()});
    EXPECT_TRUE(Creates().empty());
}

// A second Show from inside the first must return Cancel at once, without a box and without
// disturbing the form that is up. The busy mark is seen set inside the step and must be clear
// again at the end.
TEST_F(DirectDlg, ANestedCallAnswersCancelAndTheFeedWaitsMeanwhile) {
    // Starts at a value that Show does not give in these tests, so a step that never ran cannot
    // pass for a nested Cancel.
    int nested = -1;
    bool busyInside = false;
    TypeDirect(
        [&] {
            busyInside = busy.Busy();
            nested = direct.Show(NewDirect());
        },
        2);
    EXPECT_EQ(direct.Show(NewDirect()), 2);
    EXPECT_EQ(nested, 2);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(busy.Busy());
}

TEST_F(DirectDlg, ADealsViewSendsTheCommissionChangeAlone) {
    // Makes a deal with a commission of 1.5 and a partner known by name only, the name the form's
    // list of firms must then consist of.
    Create(2004, 6001, 41,
           {{"TrdAccId", static_cast<int>(Acc01)},
            {"Serial", 9},
            {"Direction", 0},
            {"Price", 100.0},
            {"Quantity", 10},
            {"Comission", 1.5},
            {"Amount", 1000.0},
            {"PartnerFirmName", "BETA"}});
    auto* deal = dynamic_cast<TDeal*>(FindItem(wtDeals, 6001));
    ASSERT_NE(deal, nullptr);
    TypeDirect([this] {
        EXPECT_EQ(direct.Firms().size(), 1u);
        EXPECT_EQ(direct.Firms()[0].name, "BETA");
        EXPECT_EQ(direct.State().Caption("form"), Str(513));
        // The change handlers act for the edit that has the focus, so the test says which one is
        // being typed in and clears it again afterwards.
        direct.SetFocused("Comission");
        d.Comission.SetText("2.5");
        direct.ComissionChange();
        direct.SetFocused("");
    });
    deal->Properties();
    EXPECT_TRUE(Boxes().empty());
    const auto frames = protocolHost().Take();
    // One request in all. The view must change the deal and must not also create an order from the
    // fields it shows.
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0][1], 11);  // a change
    // The changed fields start at byte 23, behind the request's header. They are read by hand here
    // so that the mask itself can be checked and not just the values.
    sim::Reader r(std::string_view(reinterpret_cast<const char*>(frames[0].data()) + 23, frames[0].size() - 23));
    const sim::TypeDef& t = *sim::Catalogue::Builtin().Find(41);
    // The mask names the fields that follow. Exactly one bit, the commission's, shows that price,
    // quantity and the rest are not sent back unchanged.
    EXPECT_EQ(r.MaskField().Bits(), std::vector<int>{t.Find("Comission")});
    EXPECT_EQ(r.Double(), 2.5);
    EXPECT_TRUE(Creates().empty());
}

// The two texts of the commission pair, with either the box that refuses them or the amount that
// goes out. Just one of the two outcomes is looked at, so the amount is 0 where a box is expected.
struct DealCommissionCase {
    const char* name;
    const char* percent;
    const char* money;
    //! The box shown, nullptr none: the money goes out.
    const char* refused;
    double sent;
};

// gtest finds this by the type's namespace and prints the case's name in a failure, where it would
// otherwise dump the struct's bytes.
void PrintTo(const DealCommissionCase& c, std::ostream* os) { *os << c.name; }

class DealCommission : public DirectEntry, public ::testing::WithParamInterface<DealCommissionCase> {};

// The deal's caller sends the commission in money, read from the text
// skipping what is no digit: a pasted "1,5" would go out as 15, so it is
// refused. The percentage beside it is not sent and is not looked at.
TEST_P(DealCommission, OnlyTheMoneyIsReadAndSent) {
    const DealCommissionCase& c = GetParam();
    Create(2004, 6001, 41,
           {{"TrdAccId", static_cast<int>(Acc01)}, {"Serial", 9}, {"Price", 100.0}, {"Quantity", 10}, {"Comission", 1.5}});
    // Writes both edits without calling their change handlers, so neither is recomputed from the
    // other and OK meets exactly these two texts.
    TypeDirect([this, &c] {
        d.ComissPrc.SetText(c.percent);
        d.Comission.SetText(c.money);
    });
    dynamic_cast<TDeal*>(FindItem(wtDeals, 6001))->Properties();
    const auto frames = protocolHost().Take();
    // A refused amount must leave nothing on the wire, not even a change with an empty mask.
    if (c.refused) {
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.refused});
        EXPECT_TRUE(frames.empty());
        return;
    }
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(frames.size(), 1u);
    // Decodes the change against type 41, the deal's, so the amount can be asked for by name; the
    // object's id shows that the change is for the deal that was opened.
    const SentChange change = DecodeChange(frames[0], 41);
    EXPECT_EQ(change.objId, 6001u);
    EXPECT_EQ(change.item.Real("Comission"), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, DealCommission,
                         ::testing::Values(DealCommissionCase{"MoneyWithAComma", "0.15", "1,5", "Wrong commission entered", 0},
                                           DealCommissionCase{"PercentWithAComma", "0,15", "2.5", nullptr, 2.5},
                                           DealCommissionCase{"PercentEmpty", "", "2.5", nullptr, 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- calculations and handlers

// After every showing the form takes a new order's looks, whatever its mode:
// an order's view shown again after a failed check is shown so.
TEST_F(DirectDlg, EveryShowingEndsInANewOrdersLooks) {
    // Puts a direct order on the market under id 5001; opening it shows the form as a view, with
    // its own colour and a disabled panel.
    MetOrder();
    auto* order = dynamic_cast<TDirOrder*>(FindItem(wtOrders, 5001));
    ASSERT_NE(order, nullptr);
    TypeDirect([this] {
        EXPECT_EQ(direct.Mode(), 1);
        EXPECT_EQ(direct.State().Get("form").background, std::optional<std::uint32_t>(entrycolors::Blue));
        EXPECT_FALSE(direct.State().Enabled("Panel1"));
        // Taking the side away makes the OK fail with 745. This is how the form is brought to a
        // second showing, where the looks are compared.
        d.Direction.SetItemIndex(-1);
    });
    TypeDirect(
        [this] {
            EXPECT_EQ(direct.State().Get("form").background, std::optional<std::uint32_t>(entrycolors::ButtonFace));
            EXPECT_TRUE(direct.State().Enabled("Panel1"));
            EXPECT_TRUE(direct.State().Visible("Button1"));
        },
        2);
    order->Properties();
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(745)});
    EXPECT_EQ(directView.execs, 2);
}

// The heading's letters are white: on the button face of a new order
// without a side, and on a side's colour.
TEST_F(DirectDlg, TheHeadingsLettersAreWhiteWithOrWithoutASide) {
    // Checks both colours at once, so the background can change with the side while the white
    // letters are asserted each time.
    const auto heading = [this](std::uint32_t background) {
        EXPECT_EQ(direct.State().Get("Instrument").background, std::optional<std::uint32_t>(background));
        EXPECT_EQ(direct.State().Get("Instrument").color, std::optional<std::uint32_t>(entrycolors::White));
    };
    TypeDirect([this, &heading] {
        heading(entrycolors::ButtonFace);
        d.Direction.SetItemIndex(0);
        // Setting the index in code does not call the handler, so the test calls it, as a click by
        // the user would. Index 0, a buy, turns the heading green.
        direct.DirectionClick();
        heading(entrycolors::Green);
    }, 2);
    direct.Show(NewDirect());
}

// Two characters of the pay date's day or month take the focus on to the
// next edit in a new order, typed or written; a view's focus stays.
TEST_F(DirectDlg, TwoCharactersOfADayOrMonthMoveTheFocusOn) {
    // Does the same writing in both modes: "1" must not move the focus, "14" moves it to the month
    // and "03" to the year. It captures just the fixture, so each step can keep its own copy.
    const auto write = [this] {
        // Drops any focus moves made while the form was opening, so what is compared comes from
        // the writing alone.
        directView.focus.clear();
        d.Day.SetText("1");
        direct.DayChange();
        d.Day.SetText("14");
        direct.DayChange();
        d.Month.SetText("03");
        direct.MonthChange();
    };
    TypeDirect([this, write] {
        write();
        EXPECT_EQ(directView.focus, (std::vector<std::string>{"Month", "Year"}));
    }, 2);
    direct.Show(NewDirect());
    MetOrder();
    TypeDirect([this, write] {
        write();
        EXPECT_TRUE(directView.focus.empty());
    }, 2);
    FindItem(wtOrders, 5001)->Properties();
    // Both forms really opened. Expectations inside a step would pass unnoticed if the step were
    // never run, so the showings are counted.
    EXPECT_EQ(directView.execs, 2);
}

// The limits are the quantity times a lower and an upper weight in grams. For 32 the lower limit
// is 990.335 and not 32 * 30.948 = 990.336, so the weight has more decimals than are shown and the
// rounding comes after the multiplication. An empty quantity gives 0.000 in both edits.
TEST_F(DirectDlg, PreciousMetalQuantityRangeInGrams) {
    Change(MarketGroup, 110, 15, {{"Name", "Futures_PM"}});
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"10", "309.480", "312.590"}, {"1", "30.948", "31.259"}, {"32", "990.335", "1 000.288"}, {"", "0.000", "0.000"}};
    TypeDirect([&] {
        EXPECT_TRUE(direct.FuturesPM());
        EXPECT_FALSE(direct.State().Visible("Settlement"));
        EXPECT_TRUE(direct.State().Visible("MinQty"));
        for (const auto& [q, min, max] : cases) {
            d.Quantity.SetText(q);
            direct.QuantityChange();
            EXPECT_EQ(d.MinQty.Text(), min) << q;
            EXPECT_EQ(d.MaxQty.Text(), max) << q;
        }
    }, 2);
    direct.Show(NewDirect());
}

TEST_F(DirectDlg, APriceWrittenByCodeRecomputesNothingAQuantityDoes) {
    TypeDirect([this] {
        d.Quantity.SetText("10");
        direct.QuantityChange();
        // With no price yet the product is 0, shown with two decimals rather than left empty.
        EXPECT_EQ(d.VolContr.Text(), "0.00");
        d.Price.SetText("150");
        direct.PriceChange();  // not focused
        EXPECT_EQ(d.VolContr.Text(), "0.00");
        // The focus tells typing by the user from text written by the program. With it, the same
        // handler that did nothing a moment ago gives 150 * 10 = 1 500.00.
        direct.SetFocused("Price");
        direct.PriceChange();
        EXPECT_EQ(d.VolContr.Text(), "1 500.00");
        direct.SetFocused("");
        d.Quantity.SetText("20");
        // The quantity's handler has no such condition: without the focus it still gives 150 * 20
        // = 3 000.00.
        direct.QuantityChange();
        EXPECT_EQ(d.VolContr.Text(), "3 000.00");
    }, 2);
    direct.Show(NewDirect());
}

// The money volume divides by the whole part of the instrument's divisor;
// a divisor below 1 (whose whole part is 0) divides by 1, as none does.
TEST_F(DirectDlg, TheMoneyVolumeDividesByTheWholeDivisor) {
    // Pairs a divisor with the money volume expected for 150 * 10 = 1500. The divisor 2.7 counts
    // as 2 and gives 750.00; 0.5 counts as 0, which is replaced by 1, and leaves 1 500.00.
    struct Case {
        double divisor;
        const char* volume;
    };
    for (const Case c : {Case{0, "1 500.00"}, Case{0.5, "1 500.00"}, Case{2.7, "750.00"}}) {
        // The other two values stay at 1 in every round, so a difference in the volume can come
        // from the divisor alone.
        Change(InstrumentGroup, Share, 48, {{"SwiftDiv", c.divisor}, {"KorrSwiftCnt", 1.0}, {"KorrSwiftPrc", 1.0}});
        TypeDirect([this, c] {
            d.Price.SetText("150");
            d.Quantity.SetText("10");
            direct.QuantityChange();
            EXPECT_EQ(d.Volume.Text(), c.volume) << c.divisor;
        }, 2);
        direct.Show(NewDirect());
    }
    // One showing for each divisor, which proves that the expectations inside the steps were
    // reached.
    EXPECT_EQ(directView.execs, 3);
}

// A quantity typed with a minus gives a volume with a minus, not the
// volume of the four thousand million pieces its bits would make.
TEST_F(DirectDlg, ANegativeQuantityGivesANegativeContractVolume) {
    TypeDirect([this] {
        d.Price.SetText("150.50");
        // Read as unsigned 32 bits, -5 would be 4 294 967 291. The volume must be -5 * 150.50 =
        // -752.50, and typing 5 afterwards must bring it back to the positive amount.
        d.Quantity.SetText("-5");
        direct.QuantityChange();
        EXPECT_EQ(d.VolContr.Text(), "-752.50");
        d.Quantity.SetText("5");
        direct.QuantityChange();
        EXPECT_EQ(d.VolContr.Text(), "752.50");
    }, 2);
    direct.Show(NewDirect());
}

// Leaving a commission edit judges its text as a float text only: digits,
// minuses and one point pass and are shown as the number they start with.
TEST_F(DirectDlg, LeavingACommissionEditJudgesItsTextAsAFloatText) {
    // One text typed in one of the two commission edits, with the handler's verdict and what the
    // edit holds afterwards.
    struct Case {
        bool percent;
        const char* typed;
        bool good;
        const char* after;
    };
    // An accepted percentage is shown with four decimals and an accepted amount with two. A
    // refused percentage stays as typed, while a refused amount is replaced by "0". An empty text
    // is refused in both.
    const Case cases[] = {
        {true, "1-5", true, "1.0000"},   {true, "0.25", true, "0.2500"}, {true, "", false, ""},
        {true, "1.5.1", false, "1.5.1"}, {true, "1,5", false, "1,5"},    {false, "1-5", true, "1.00"},
        {false, "12.5", true, "12.50"},  {false, "1,5", false, "0"},     {false, "", false, "0"},
    };
    TypeDirect([&] {
        for (const Case& c : cases) {
            // A reference, so that the text compared at the end is the one the handler itself has
            // rewritten.
            fakes::Edit& edit = c.percent ? d.ComissPrc : d.Comission;
            edit.SetText(c.typed);
            EXPECT_EQ(c.percent ? direct.ComissPrcExit() : direct.ComissionExit(), c.good) << c.typed;
            EXPECT_EQ(edit.Text(), c.after) << c.typed;
        }
    }, 2);
    direct.Show(NewDirect());
}

// Walks one pair of edits through typing in either and through a change of volume. The steps build
// on each other, so their order matters: each uses the amount or percentage left by the one
// before.
TEST_F(DirectDlg, TheCommissionPairFollowsWhicheverIsTyped) {
    TypeDirect([this] {
        d.VolContr.SetText("100 000.00");
        // With the focus on the percentage, the amount follows: 0.15 percent of 100 000.00 is
        // 150.00.
        direct.SetFocused("ComissPrc");
        d.ComissPrc.SetText("0.15");
        direct.ComissPrcChange();
        EXPECT_EQ(d.Comission.Text(), "150.00");
        // More than four decimals are cut back in the edit being typed in: 0.123456 becomes
        // 0.1235, rounded.
        d.ComissPrc.SetText("0.123456");
        direct.ComissPrcChange();
        EXPECT_EQ(d.ComissPrc.Text(), "0.1235");
        direct.SetFocused("Comission");
        // Now the percentage follows: 250 out of 100 000.00 is 0.2500 percent.
        d.Comission.SetText("250");
        direct.ComissionChange();
        EXPECT_EQ(d.ComissPrc.Text(), "0.2500");
        // Below a volume of 0.01 the percentage stays.
        d.VolContr.SetText("0");
        // A percentage of a zero volume would mean a division by zero, so the earlier 0.2500 is
        // left standing although the amount is now 300.
        d.Comission.SetText("300");
        direct.ComissionChange();
        EXPECT_EQ(d.ComissPrc.Text(), "0.2500");
        // A volume change recomputes the percentage from the amount.
        direct.SetFocused("");
        d.VolContr.SetText("150 000.00");
        // The amount of 300 is kept and the percentage gives way: 300 out of 150 000.00 is 0.2000.
        direct.VolContrChange();
        EXPECT_EQ(d.ComissPrc.Text(), "0.2000");
    }, 2);
    direct.Show(NewDirect());
}

TEST_F(DirectDlg, EnterAndExitRewriteThePriceAndQuantity) {
    TypeDirect([this] {
        d.Price.SetText("1 150.50");
        // Entering an edit turns the grouped number into one that is easy to type over, without
        // blanks or trailing zeros; leaving it brings the grouping and the instrument's decimals
        // back.
        direct.PriceEnter();
        EXPECT_EQ(d.Price.Text(), "1150.5");
        // The exit handler answers with nothing when the text is good. Otherwise it gives the
        // message and the name of the edit to return to, as the next case shows.
        EXPECT_FALSE(direct.PriceExit());
        EXPECT_EQ(d.Price.Text(), "1 150.50");
        d.Price.SetText("1,5");
        const auto bad = direct.PriceExit();
        // Ends the step if there is no message, since the two lines below read through the
        // optional.
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->text, Str(768));
        EXPECT_EQ(bad->focus, "Price");
        // A direct order's price has no minus.
        d.Price.SetText("-5");
        EXPECT_TRUE(direct.PriceExit());
        // Blanks anywhere among the digits are skipped.
        const std::function<void()> priceEnter = [this] { direct.PriceEnter(); };
        const std::function<void()> priceExit = [this] { EXPECT_FALSE(direct.PriceExit()); };
        const std::function<void()> quantityEnter = [this] { direct.QuantityEnter(); };
        const std::function<void()> quantityExit = [this] { EXPECT_FALSE(direct.QuantityExit()); };
        // Each lambda has a type of its own; held as one function type and passed by pointer, the
        // four handlers give tuples of a single type, which a braced list needs. "1 2.5" becomes
        // 12.5 on entering and 12.50 on leaving, "12 34" becomes 1234 and 1 234.
        for (const auto& [edit, handler, shown] :
             {std::tuple{&d.Price, &priceEnter, "12.5"}, std::tuple{&d.Price, &priceExit, "12.50"},
              std::tuple{&d.Quantity, &quantityEnter, "1234"}, std::tuple{&d.Quantity, &quantityExit, "1 234"}}) {
            edit->SetText(edit == &d.Price ? "1 2.5" : "12 34");
            (*handler)();
            EXPECT_EQ(edit->Text(), shown);
        }
        // The yield is not sent: a point and a minus may stand anywhere.
        d.OpeningYield.SetText("5-");
        EXPECT_FALSE(direct.OpeningYieldExit());
        d.OpeningYield.SetText("5,5");
        ASSERT_TRUE(direct.OpeningYieldExit());
        // Calls the handler a second time and relies on its giving the same answer for the same
        // text: a refusal leaves the edit as it was.
        EXPECT_EQ(direct.OpeningYieldExit()->text, Str(773));
        d.Quantity.SetText("0");
        // A zero quantity is emptied on entering, so the user does not have to delete it before
        // typing.
        direct.QuantityEnter();
        EXPECT_EQ(d.Quantity.Text(), "");
        d.Quantity.SetText("1234567");
        EXPECT_FALSE(direct.QuantityExit());
        EXPECT_EQ(d.Quantity.Text(), "1 234 567");
        d.Quantity.SetText("12-3");
        ASSERT_TRUE(direct.QuantityExit());
    }, 2);
    direct.Show(NewDirect());
}

// ---- the trade library's direct orders

TExternDirect Extern() {
    // A sell of SHARE1 that is accepted as it stands. Each case changes one field of it; what is
    // not set here, such as the pay date, the section and the settlement, keeps the struct's own
    // default.
    TExternDirect r;
    r.key = 4343;
    r.instrumentId = Share;
    r.direction = 1;
    r.quantity = 1234567;
    r.price = 150.5;
    r.firm = "BETA";
    r.account = "ACC-01";
    return r;
}

// One change to an acceptable request and the answer it must get. An empty edit leaves the request
// as Extern() made it.
struct ExternDirectCase {
    const char* name;
    std::function<void(TExternDirect&)> edit;
    int status;  // -1: sent
};

class ExternDirect : public DirectEntry, public ::testing::WithParamInterface<ExternDirectCase> {};

// A request either goes out and yields no status yet, because the server will answer it, or is
// refused at once with a status and sends nothing. Getting both or neither would leave the calling
// program with two answers or none.
TEST_P(ExternDirect, EachRequestGetsOneAnswer) {
    const ExternDirectCase& c = GetParam();
    TExternDirect r = Extern();
    if (c.edit) c.edit(r);
    const std::optional<std::int32_t> status = direct.PutExternOrder(r);
    // The entry must let go of the busy mark on every way out, refusals included, or the next
    // order would find it still taken.
    EXPECT_FALSE(busy.Busy());
    // The caller is a program, so a refusal is told by its status alone and no box may stop the
    // terminal.
    EXPECT_TRUE(boxes.shown.empty());
    if (c.status < 0) {
        EXPECT_FALSE(status.has_value());
        EXPECT_EQ(Creates().size(), 1u);
        return;
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
    EXPECT_TRUE(Creates().empty());
}

template <class M, class V>
std::function<void(TExternDirect&)> With(M member, V value) {
    // The member pointer and the value are copied into the closure, so it can run long after the
    // table was built. Both types are deduced, which lets one helper set numbers, dates and texts.
    return [member, value](TExternDirect& r) { r.*member = value; };
}

// A single status covers each price or quantity that cannot be traded: 0, a negative number, one
// that is not finite, and 0.000001, which is 0 at four decimals. 4294967296 is one more than 32
// unsigned bits hold. Account names are compared with their case, and the account must belong to
// the instrument's market.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExternDirect,
    ::testing::Values(
        ExternDirectCase{"Sent", nullptr, -1},
        ExternDirectCase{"ZeroQuantity", With(&TExternDirect::quantity, std::int64_t{0}), esZeroQuantity},
        ExternDirectCase{"ZeroPrice", With(&TExternDirect::price, 0.0), esZeroQuantity},
        ExternDirectCase{"PriceBelowTheFourthDecimal", With(&TExternDirect::price, 0.000001), esZeroQuantity},
        ExternDirectCase{"DirectionTwo", With(&TExternDirect::direction, 2), -1},
        ExternDirectCase{"DirectionNone", With(&TExternDirect::direction, -1), -1},
        ExternDirectCase{"AccountInOtherCase", With(&TExternDirect::account, std::string("acc-01")), esNoAccount},
        ExternDirectCase{"AccountOfAnotherMarket", With(&TExternDirect::account, std::string("FX-01")), esNoAccount},
        ExternDirectCase{"UnknownFirm", With(&TExternDirect::firm, std::string("GAMMA")), esNoFirm},
        ExternDirectCase{"PayDateBeforeTheTradingDate", With(&TExternDirect::payDate, TradeDate - 1), esBadDate},
        ExternDirectCase{"PayDateNoSuchDay", With(&TExternDirect::payDate, 2025 << 16 | 2 << 8 | 30), esBadDate},
        ExternDirectCase{"PayDateLeapDayBeyondTheTradingYear", With(&TExternDirect::payDate, 2028 << 16 | 2 << 8 | 29),
                         esBadDate},
        ExternDirectCase{"PayDateLater", With(&TExternDirect::payDate, TradeDate + 3), -1},
        ExternDirectCase{"DepoOneOnASell", With(&TExternDirect::depoSection, 1), -1},
        ExternDirectCase{"DepoTwo", With(&TExternDirect::depoSection, 2), -1},
        ExternDirectCase{"SettlementTwo", With(&TExternDirect::settlement, 2), -1},
        // No order can carry a quantity of the request's that its field
        // does not hold, nor a price that is no number.
        ExternDirectCase{"NegativeQuantity", With(&TExternDirect::quantity, std::int64_t{-5}), esZeroQuantity},
        ExternDirectCase{"QuantityBeyond32Bits", With(&TExternDirect::quantity, std::int64_t{4294967296}), esZeroQuantity},
        ExternDirectCase{"PriceNotANumber", With(&TExternDirect::price, std::nan("")), esZeroQuantity},
        ExternDirectCase{"PriceInfinite", With(&TExternDirect::price, HUGE_VAL), esZeroQuantity}),
    [](const auto& info) { return std::string(info.param.name); });

// An outside order is answered exactly once: "not carried out" while the
// dialog is open (the user's input stays his and goes out as typed), and
// while nobody is logged in.
TEST_F(DirectDlg, AnOutsideOrderIsNotCarriedOutWhileTheDialogRunsOrNobodyIsLoggedIn) {
    std::optional<std::int32_t> inside;
    FillDirect(1, "150.50", "1000");
    // Wraps the fill that is already queued, so the outside order arrives when the user's input is
    // complete but OK has not been pressed yet.
    directView.steps.back().fill = [&, fill = directView.steps.back().fill] {
        fill();
        inside = direct.PutExternOrder(Extern());
    };
    ASSERT_EQ(direct.Show(NewDirect()), 1);
    // The user's own 1000 pieces must be what went out, not the 1234567 of the outside order,
    // which got its answer while the form was still up.
    ExpectTheUsersOrderAlone(inside, Creates(), 1000);
    // The second half has no dialog open, so the same answer now comes from the missing login.
    host.loggedIn = false;
    EXPECT_EQ(direct.PutExternOrder(Extern()), std::optional<std::int32_t>(esNotCarriedOut));
    EXPECT_TRUE(Creates().empty());
}

TEST_F(DirectDlg, ALibraryOrderGoesOutWithItsPlainQuantityKeyAndMark) {
    // Sets the two optional terms as well, so that their way into the request is seen too. The pay
    // date lies three days past the trading date, which the form would refuse but the library
    // entry takes.
    TExternDirect r = Extern();
    r.settlement = 1;
    r.payDate = TradeDate + 3;
    EXPECT_FALSE(direct.PutExternOrder(r).has_value());
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Int("Quantity"), 1234567);
    EXPECT_EQ(sent.Real("Price"), 150.5);
    // Ord carries the program's own key and MO is 1, which sets the order apart from one typed by
    // hand, where both are 0.
    EXPECT_EQ(sent.Int("Ord"), 4343);
    EXPECT_EQ(sent.Int("MO"), 1);
    EXPECT_EQ(sent.Int("ToFirmId"), Beta);
    EXPECT_EQ(sent.Int("TrdAccId"), Acc01);
    EXPECT_EQ(sent.Int("Settlement"), 1);
    EXPECT_EQ(sent.Int("PayDate"), TradeDate + 3);
    // 1234567 * 150.5 is 185802333.5, reckoned from the plain quantity without going through a
    // rounded or grouped text.
    EXPECT_EQ(sent.Real("VolContr"), 1234567 * 150.5);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Extern direct order (Sell SHARE1, 150.5, 1234567)"),
              log.lines.end());
}

// The side, the depository section and the settlement go out as the
// program gives them, each a box of two choices (any other value than 0 is
// the second): the server judges them, the entry refuses none.
TEST_F(DirectDlg, ALibraryOrderGoesOutWithTheSideSectionAndSettlementItGives) {
    // The first three numbers are what the program gives, the last three what the request must
    // carry in the same order.
    struct Case {
        int direction, section, settlement;
        int sentDirection, sentSection, sentSettlement;
    };
    // 0 stays 0 and anything else becomes 1, be it 2 or -1. Giving the three fields different
    // values within a case shows up one that is taken from its neighbour.
    for (const Case c : {Case{0, 1, 0, 0, 1, 0}, Case{1, 2, 2, 1, 1, 1}, Case{2, 0, 1, 1, 0, 1}, Case{-1, -1, 0, 1, 1, 0}}) {
        TExternDirect r = Extern();
        r.direction = c.direction;
        r.depoSection = c.section;
        r.settlement = c.settlement;
        ASSERT_FALSE(direct.PutExternOrder(r).has_value()) << c.direction << " " << c.section;
        const SentItem sent = Decode(Creates().at(0));
        EXPECT_EQ(sent.Int("Direction"), c.sentDirection) << c.direction;
        EXPECT_EQ(sent.Int("Razdel"), c.sentSection) << c.section;
        EXPECT_EQ(sent.Int("Settlement"), c.sentSettlement) << c.settlement;
    }
}

TEST_F(DirectDlg, ASellOfAnInstrumentThatDeniesSellsGoesOutAsABuy) {
    Change(InstrumentGroup, Share, 48, {{"Flags", 1, 1}});
    EXPECT_FALSE(direct.PutExternOrder(Extern()).has_value());
    EXPECT_EQ(Decode(Creates().at(0)).Int("Direction"), 0);
}

TEST_F(DirectDlg, NothingOfAViewedOrderGoesOutWithALibraryOrder) {
    // The viewed order has a pay date and a bill's place, two things the library order does not
    // set and would therefore show if they were left over.
    MetOrder(1, 100.5, TradeDate + 2);
    auto* order = dynamic_cast<TDirOrder*>(FindItem(wtOrders, 5001));
    ASSERT_NE(order, nullptr);
    // Makes sure that the view did fill the bill's place, so the empty one expected later proves
    // that it was cleared. The step ends in Cancel.
    TypeDirect([this] { EXPECT_EQ(d.v_place.Text(), "Almaty"); }, 2);
    order->Properties();
    EXPECT_FALSE(direct.PutExternOrder(Extern()).has_value());
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Int("PayDate"), 0);
    EXPECT_EQ(sent.Str("v_place"), "");
    EXPECT_EQ(sent.Int("AnsweredId"), 0);
    EXPECT_EQ(sent.Int("Settlement"), 0);
}

TEST_F(DirectDlg, TheServersAnswerToALibraryOrderIsItsStatus) {
    EXPECT_FALSE(direct.PutExternOrder(Extern()).has_value());
    // Confirms that the order has gone out before the answer to it is made up; the status below
    // can be matched to the key only through a request already sent.
    ASSERT_EQ(Creates().size(), 1u);
    sim::Writer answers;
    // Builds the server's reply by hand and feeds it through the protocol as if it had come from
    // the wire. 7008 is the code that must reach the library.
    answers.Char(13).Long(0x53000001).Word(1).Word(7008).Word(0);
    const auto body = catletters::Bytes(answers);
    TData frame = TData::FromBody(body.data(), body.size());
    protocol().Dispatch(frame);
    // Exactly one call, with the key of the request and the server's code. PutExternOrder gave no
    // status itself, so this is the one answer the program gets.
    EXPECT_EQ(library().calls, (std::vector<protofakes::FakeTradeLibraryStatus::Call>{{"Order", 4343, 7008}}));
}

// ---- meeting a direct order

struct SatCheckCase {
    const char* name;
    int direction;
    const char* price;
    const char* quantity;
    int account;
    int message;  // 0: sent
};

class SatChecks : public DirectEntry, public ::testing::WithParamInterface<SatCheckCase> {};

// Changes one part of a good answer at a time. A refusal shows one box, gives the form back and,
// with the script at its end, comes out as Cancel.
TEST_P(SatChecks, TheFirstFailingCheckShowsItsText) {
    const SatCheckCase& c = GetParam();
    MetOrder();
    satView.steps.push_back({[&] {
                                 s.MyDirection.SetItemIndex(c.direction);
                                 s.MyPrice.SetText(c.price);
                                 s.MyQuantity.SetText(c.quantity);
                                 sat.TrdAccChange(c.account);
                             },
                             1});
    const int result = sat.ShowModal(MetItem());
    const auto texts = Boxes();
    if (c.message == 0) {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(texts.empty()) << texts.front();
        EXPECT_EQ(Creates().size(), 1u);
        return;
    }
    EXPECT_EQ(result, 2);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Str(c.message));
    EXPECT_TRUE(Creates().empty());
}

// Price and quantity must equal the order's as numbers, not as texts: "100.50" and "1 000" match,
// and so does "1 00.5". "1000.0" is refused although its value is right, since a quantity may hold
// no point.
INSTANTIATE_TEST_SUITE_P(Cases, SatChecks,
                         ::testing::Values(SatCheckCase{"Sent", 0, "100.5", "1000", 0, 0},
                                           SatCheckCase{"SamePriceOtherDigits", 0, "100.50", "1 000", 0, 0},
                                           SatCheckCase{"SplitBlanks", 0, "1 00.5", "10 00", 0, 0},
                                           SatCheckCase{"NoDirection", -1, "100.5", "1000", 0, 745},
                                           SatCheckCase{"SameDirection", 1, "100.5", "1000", 0, 765},
                                           SatCheckCase{"OtherPrice", 0, "100.51", "1000", 0, 768},
                                           SatCheckCase{"PriceWithComma", 0, "100,5", "1000", 0, 768},
                                           SatCheckCase{"OtherQuantity", 0, "100.5", "999", 0, 774},
                                           SatCheckCase{"QuantityWithPoint", 0, "100.5", "1000.0", 0, 774},
                                           SatCheckCase{"NoAccount", 0, "100.5", "1000", -1, 759}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectDlg, TheAnswerNamesTheOrderAndItsFirmAndCarriesNothingOfEarlierUses) {
    // The met order carries a pay date and a bill. The answer must take over the bill but not the
    // date, which the last field checks separate.
    MetOrder(1, 100.5, TradeDate + 2);
    // An earlier library order left its key, mark and pay date in the controls.
    TExternDirect earlier = Extern();
    earlier.payDate = TradeDate + 3;
    EXPECT_FALSE(direct.PutExternOrder(earlier).has_value());
    // Throws away the request of the earlier library order, so that the first one taken below is
    // the answer.
    Creates();
    satView.steps.push_back({[this] {
                                 EXPECT_EQ(s.Price.Text(), "100.50");
                                 EXPECT_EQ(s.Quantity.Text(), "1 000");
                                 EXPECT_EQ(s.Firm.Text(), "BETA");
                                 EXPECT_EQ(s.v_place.Text(), "Almaty");
                                 EXPECT_EQ(s.Direction.ItemIndex(), 1);
                                 s.MyDirection.SetItemIndex(0);
                                 s.MyPrice.SetText("100.5");
                                 s.MyQuantity.SetText("1000");
                                 // Picks the second account, so the answer cannot pass by falling
                                 // back on the first, which the earlier library order used.
                                 sat.TrdAccChange(1);
                             },
                             1});
    ASSERT_EQ(sat.ShowModal(MetItem()), 1);
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.gid, OrderGroup);
    // The opposite side of the met order: it sells, the answer buys.
    EXPECT_EQ(sent.Int("Direction"), 0);
    EXPECT_EQ(sent.Real("Price"), 100.5);
    EXPECT_EQ(sent.Int("Quantity"), 1000);
    EXPECT_EQ(sent.Int("ToFirmId"), Beta);
    // The answer names the order by its id, 5001, while the trade log below uses its serial
    // number, 77.
    EXPECT_EQ(sent.Int("AnsweredId"), 5001);
    // The contract volume the direct dialog reckons for the answer, as the
    // meeting dialog shows it.
    EXPECT_EQ(s.Volume.Text(), "100 500.00");
    EXPECT_EQ(sent.Real("VolContr"), 100500.0);
    EXPECT_EQ(sent.Int("TrdAccId"), Acc02);
    EXPECT_EQ(sent.Str("v_place"), "Almaty");
    EXPECT_EQ(sent.Int("Ord"), 0);
    EXPECT_EQ(sent.Int("MO"), 0);
    EXPECT_EQ(sent.Int("PayDate"), 0);
    ASSERT_FALSE(orderHost.log.empty());
    // The earlier library order may have a record of its own in the log, so the answer's is taken
    // from the end.
    const TTradeLogRecord& r = orderHost.log.back();
    EXPECT_EQ(r.kind, tlAcceptDirOrder);
    EXPECT_EQ(r.serNum, "77");
    EXPECT_EQ(r.firmWith, "BETA");
    EXPECT_EQ(r.price, "100.5");
    EXPECT_EQ(r.quantity, "1000");
    EXPECT_EQ(r.account, "ACC-02");
}

// The dialog hands the result 5 or 2 back to its caller and sends nothing for either. Declining
// the order on the server is left to the caller, as the default action's test shows.
TEST_F(DirectDlg, RejectAndCancelSendNothing) {
    MetOrder();
    satView.steps.push_back({nullptr, 5});
    EXPECT_EQ(sat.ShowModal(MetItem()), 5);
    satView.steps.push_back({nullptr, 2});
    EXPECT_EQ(sat.ShowModal(MetItem()), 2);
    EXPECT_TRUE(Creates().empty());
    EXPECT_TRUE(Boxes().empty());
}

// An answer that cannot go out for want of a connection is not reported
// sent: the box says so and the form comes back with the answer typed.
TEST_F(DirectDlg, AnAnswerNotConnectedSaysSoAndKeepsTheInput) {
    // The answer typed is a good one, so the lost login alone stops it. The form returns with the
    // text still in it and no acceptance is logged.
    MetOrder();
    host.loggedIn = false;
    TypeAnswer();
    EXPECT_EQ(sat.ShowModal(MetItem()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{TOrderDlgModel::NotConnectedText()});
    EXPECT_TRUE(Creates().empty());
    EXPECT_TRUE(orderHost.log.empty());
    EXPECT_EQ(s.MyQuantity.Text(), "1000");
    EXPECT_EQ(satView.execs, 2);
}

TEST_F(DirectDlg, RejectFromTheOrdersDefaultActionDeclinesIt) {
    MetOrder();
    satView.steps.push_back({nullptr, 5});
    // The default action opens the meeting dialog and, on its result 5, sends a change of the met
    // order instead of a new one.
    FindItem(wtOrders, 5001)->DefaultAction();
    const auto frames = protocolHost().Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][1], 11);
    // The change request of the order met: after its header, byte for byte
    // the golden body the simulator's tests read too.
    const std::vector<std::uint8_t>& frame = frames[0];
    // Reads the header value by value, in the order in which it was written; the reader's position
    // after the sixth value then marks where the body begins.
    sim::Reader r(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    r.Char();  // the operation
    r.Long();  // the session
    r.Word();
    r.Word();  // the request's number
    EXPECT_EQ(static_cast<std::uint32_t>(r.Long()), OrderGroup);
    EXPECT_EQ(static_cast<std::uint32_t>(r.Long()), MetItem().objId);
    // Cuts the header off, since it holds the session and the request's number and the golden body
    // does not.
    const std::vector<std::uint8_t> body(frame.begin() + static_cast<std::ptrdiff_t>(r.Pos()), frame.end());
    EXPECT_EQ(body, marketletters::GoldenBody("request_direct_order_decline"));
}

TEST_F(DirectDlg, AnOrderMetOrGoneWhileTheFormIsUpSendsNothing) {
    MetOrder();
    // The order goes after the answer is typed and before OK takes effect, so the dialog must look
    // it up again by its group and id rather than rely on what it found when it opened.
    TypeAnswer([] { Delete(OrderGroup, 5001); });
    EXPECT_EQ(sat.ShowModal(MetItem()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{WrongIdText()});
    EXPECT_TRUE(Creates().empty());
}

TEST_F(DirectDlg, AnUnknownFirmShowsQuestionMarks) {
    // 4444 belongs to no firm on the market, so the name cannot be found; the form must open all
    // the same.
    EntryMarket::Create(OrderGroup, 5002, 55,
                        {{"Number", 78}, {"Direction", 0}, {"Price", 10.0}, {"Quantity", 5}, {"FromFirmId", 4444},
                         {"ToFirmId", static_cast<int>(Alfa)}});
    satView.steps.push_back({[this] { EXPECT_EQ(s.Firm.Text(), "???"); }, 2});
    sat.ShowModal({OrderGroup, 5002});
    // Shows that the step with the expectation was run.
    EXPECT_EQ(satView.execs, 1);
}

TEST_F(DirectDlg, AQuantityBeyondTheIntRangeIsShownAndAnsweredAsItIs) {
    EntryMarket::Create(OrderGroup, 5003, 55,
                        {{"Number", 79}, {"Direction", 1}, {"Price", 100.5}, {"Quantity", 3000000000u},
                         {"FromFirmId", static_cast<int>(Beta)}, {"ToFirmId", static_cast<int>(Alfa)}});
    // The quantity must be shown unsigned and, typed back in the same form, be found equal to the
    // order's. A signed reading on either side would break the comparison.
    satView.steps.push_back({[this] {
                                 EXPECT_EQ(s.Quantity.Text(), "3 000 000 000");
                                 s.MyDirection.SetItemIndex(0);
                                 s.MyPrice.SetText("100.5");
                                 s.MyQuantity.SetText("3 000 000 000");
                                 sat.TrdAccChange(0);
                             },
                             1});
    ASSERT_EQ(sat.ShowModal({OrderGroup, 5003}), 1);
    EXPECT_TRUE(Boxes().empty());
    auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(Decode(creates[0]).Int("Quantity")), 3000000000u);
    // The same answer for an outside program.
    TExternSatisfy r;
    // The program names the order by its serial number, 79, and not by its id, 5003.
    r.orderNo = 79;
    r.quantity = 3000000000;
    r.account = "ACC-01";
    r.price = 100.5;
    EXPECT_FALSE(sat.PutExternSatisfy(r).has_value());
    creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(Decode(creates[0]).Int("Quantity")), 3000000000u);
}

// ---- the trade library's acceptances

TExternSatisfy Acceptance() {
    // Fits the order MetOrder() makes: serial number 77, the buying side against its sell, and the
    // same quantity and price. Each case departs from it in one field.
    TExternSatisfy r;
    r.orderNo = 77;
    r.direction = 0;
    r.quantity = 1000;
    r.account = "ACC-01";
    r.price = 100.5;
    return r;
}

struct AcceptCase {
    const char* name;
    // The met order's own price, given by the case so that one with more than two decimals can be
    // tried.
    double orderPrice;
    std::function<void(TExternSatisfy&)> edit;
    int status;  // 0: sent, the server answers
};

class ExternAccept : public DirectEntry, public ::testing::WithParamInterface<AcceptCase> {};

// As with orders, an acceptance either goes out without a status or is refused with one, and never
// shows a box.
TEST_P(ExternAccept, EachAcceptanceGetsOneAnswer) {
    const AcceptCase& c = GetParam();
    MetOrder(1, c.orderPrice);
    TExternSatisfy r = Acceptance();
    if (c.edit) c.edit(r);
    // A price of 0 in a case stands for the order's own price, so the table need not repeat it; 0
    // itself is not sent.
    if (r.price == 0) r.price = c.orderPrice;
    const std::optional<std::int32_t> status = sat.PutExternSatisfy(r);
    if (c.status == 0) {
        // The status is read for the message only when the expectation fails, and then there is
        // one to read.
        EXPECT_FALSE(status.has_value()) << *status;
    } else {
        EXPECT_EQ(status, std::optional<std::int32_t>(c.status));
    }
    EXPECT_FALSE(busy.Busy());
    EXPECT_TRUE(boxes.shown.empty());
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), c.status == 0 ? 1u : 0u);
    if (c.status == 0) {
        // The program gave the serial number 77; the request must carry the id of the order found
        // by it.
        EXPECT_EQ(Decode(creates[0]).Int("AnsweredId"), 5001);
    }
}

template <class M, class V>
std::function<void(TExternSatisfy&)> Acc(M member, V value) {
    // The same helper as With, for acceptances: it copies the member pointer and the value and
    // sets that one field when the case runs.
    return [member, value](TExternSatisfy& r) { r.*member = value; };
}

// Prices are compared to the fourth decimal: 100.500001 still meets 100.5, 100.51 does not. For an
// order at 100.125 the exact price is needed, and 100.12, as a program might copy it from the
// screen, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExternAccept,
    ::testing::Values(
        AcceptCase{"Sent", 100.5, nullptr, 0},
        AcceptCase{"UnknownSerial", 100.5, Acc(&TExternSatisfy::orderNo, 78u), esNoDirectOrder},
        AcceptCase{"AccountInOtherCase", 100.5, Acc(&TExternSatisfy::account, std::string("acc-01")), esNoAccount},
        AcceptCase{"SameDirection", 100.5, Acc(&TExternSatisfy::direction, 1), esBadDirection},
        // Any other value than 0 is a sale: the same side as the order's.
        AcceptCase{"DirectionTwo", 100.5, Acc(&TExternSatisfy::direction, 2), esBadDirection},
        AcceptCase{"OtherPrice", 100.5, Acc(&TExternSatisfy::price, 100.51), esSatisfyPrice},
        AcceptCase{"PriceWithinTheFourthDecimal", 100.5, Acc(&TExternSatisfy::price, 100.500001), 0},
        // The order's own price, not the two decimals it is shown with.
        AcceptCase{"PriceBeyondTheShownDecimals", 100.125, Acc(&TExternSatisfy::price, 0.0), 0},
        AcceptCase{"ThePriceAsShown", 100.125, Acc(&TExternSatisfy::price, 100.12), esSatisfyPrice},
        AcceptCase{"OtherQuantity", 100.5, Acc(&TExternSatisfy::quantity, std::int64_t{999}), esSatisfyQuantity},
        AcceptCase{"DepoOneOnABuy", 100.5, Acc(&TExternSatisfy::depoSection, 1), 0},
        AcceptCase{"DepoTwo", 100.5, Acc(&TExternSatisfy::depoSection, 2), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer takes the side and the depository section the program gives,
// each a box of two choices (any other value than 0 is the second): a buy
// order is met by a sale of any such value, and the section goes as given.
TEST_F(DirectDlg, AnAcceptanceGoesOutWithTheSideAndSectionItGives) {
    // Turns the met order into a buy, so that direction 2, read as a sale, is the opposite side
    // and is accepted. Against the usual sell it is refused.
    MetOrder(0);
    TExternSatisfy r = Acceptance();
    r.direction = 2;
    r.depoSection = 1;
    ASSERT_FALSE(sat.PutExternSatisfy(r).has_value());
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Int("Direction"), 1);
    EXPECT_EQ(sent.Int("Razdel"), 1);
}

// The trade library's direct orders and acceptances start from a cleared
// order, whatever the user looked at or the library sent before: an order
// with a pay date, the registrar, every term of a bill and the limit
// dialog's hidden values (its remaining and hidden quantities, expiry, the
// swap legs), or an earlier acceptance of such an order. The acceptance
// carries the bill of the order it meets and nothing else.
struct ClearedCase {
    const char* name;
    bool earlierAcceptance;  // else the user viewed the order
    bool acceptance;         // else a library direct order
};

// Adds a second order, rich in optional fields, to the usual fixture. Its values differ from those
// of order 5001, so anything left over can be traced to it.
class LibraryEntries : public DirectEntry, public ::testing::WithParamInterface<ClearedCase> {
protected:
    //! A direct order to ALFA with every field a later entry could take up.
    void FullOrder() {
        EntryMarket::Create(OrderGroup, 5003, 55,
                            {{"Number", 79},
                             {"Direction", 1},
                             {"Price", 99.0},
                             {"Quantity", 500},
                             {"RestQuantity", 300},
                             {"FromFirmId", static_cast<int>(Beta)},
                             {"ToFirmId", static_cast<int>(Alfa)},
                             {"PayDate", TradeDate + 2},
                             {"Settlement", 1},
                             {"Razdel", 1},
                             {"Fiz", 7},
                             {"Ord", 31},
                             {"AverPrice", 98.5},
                             {"Tran", 3},
                             {"v_date", "31.12.2025"},
                             {"v_place", "Astana"},
                             {"v_proc", 12.5},
                             {"v_dop", "extra terms"},
                             {"v_aval", "Avalist Bank"},
                             {"v_nom", "1000 KZT"}});
    }
};

// First dirties the controls in one of two ways, then sends the library's entry and checks that
// nothing of the first use is in it.
TEST_P(LibraryEntries, StartFromAClearedOrder) {
    const ClearedCase& c = GetParam();
    MetOrder();
    FullOrder();
    if (c.earlierAcceptance) {
        // Quantity and price are set to those of order 79; otherwise the earlier acceptance would
        // be refused and leave nothing behind to test.
        TExternSatisfy earlier = Acceptance();
        earlier.orderNo = 79;
        earlier.quantity = 500;
        earlier.price = 99.0;
        ASSERT_FALSE(sat.PutExternSatisfy(earlier).has_value());
        // Does two jobs: it takes the earlier request away and proves that the full bill had
        // really been in the controls.
        ASSERT_EQ(Decode(Creates().at(0)).Str("v_nom"), "1000 KZT") << "the earlier answer took its order's bill";
    } else {
        auto* viewed = dynamic_cast<TDirOrder*>(FindItem(wtOrders, 5003));
        ASSERT_NE(viewed, nullptr);
        // Checks during the view that the bill was loaded, for otherwise the empty fields at the
        // end would prove nothing.
        TypeDirect([this] { EXPECT_EQ(d.v_aval.Text(), "Avalist Bank"); }, 2);
        viewed->Properties();
        // A limit order looked at: its hidden values stay in the order dialog.
        const std::pair<fakes::Edit*, const char*> limit[] = {
            {&controls.TQuantity, "300"}, {&controls.Fiz, "7"},        {&controls.Ord, "31"},
            {&controls.AverPrice, "98.5"}, {&controls.Tran, "3"},      {&controls.Hidden, "40"},
            {&controls.Hours, "18"},       {&controls.Day, "20"},      {&controls.TOD_Price, "101"},
            {&controls.TOD_Volume, "9"},   {&controls.TOM_SPT_Price, "102"}};
        // Written straight into the shared controls, as a limit order looked at would leave them.
        for (auto [edit, text] : limit) edit->SetText(text);
    }
    if (c.acceptance) {
        ASSERT_FALSE(sat.PutExternSatisfy(Acceptance()).has_value());
    } else {
        ASSERT_FALSE(direct.PutExternOrder(Extern()).has_value());
    }
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.Int("AnsweredId"), c.acceptance ? 5001 : 0);
    EXPECT_EQ(sent.Int("Ord"), c.acceptance ? 0 : 4343) << "the request's own key, or none";
    EXPECT_EQ(sent.Int("MO"), c.acceptance ? 0 : 1);
    for (const char* field : {"RestQuantity", "Fiz", "Tran", "PayDate", "Settlement", "Razdel"})
        EXPECT_EQ(sent.Int(field), 0) << field;
    EXPECT_EQ(sent.Real("AverPrice"), 0);
    EXPECT_EQ(sent.Real("v_proc"), 0);
    // "Almaty" is the place in order 5001's bill; "Astana" here would mean that order 5003's had
    // stayed.
    EXPECT_EQ(sent.Str("v_place"), c.acceptance ? "Almaty" : "") << "only the met order's bill";
    for (const char* field : {"v_date", "v_dop", "v_aval", "v_nom"}) EXPECT_EQ(sent.Str(field), "") << field;
}

// Every pairing of the two flags: each kind of earlier use followed by each kind of library entry.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryEntries,
                         ::testing::Values(ClearedCase{"OrderAfterAViewedOrder", false, false},
                                           ClearedCase{"AcceptanceAfterAViewedOrder", false, true},
                                           ClearedCase{"OrderAfterAnAcceptance", true, false},
                                           ClearedCase{"AcceptanceAfterAnAcceptance", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectDlg, TheServersAnswerToALibraryAcceptanceIsItsStatus) {
    MetOrder();
    EXPECT_FALSE(sat.PutExternSatisfy(Acceptance()).has_value());
    // The acceptance must be out before the reply is made up, as with a library order.
    ASSERT_EQ(Creates().size(), 1u);
    sim::Writer answers;
    answers.Char(13).Long(0x53000001).Word(1).Word(7008).Word(0);
    const auto body = catletters::Bytes(answers);
    TData frame = TData::FromBody(body.data(), body.size());
    protocol().Dispatch(frame);
    // The status goes back as "Satisfy" with the serial number of the order met, 77, because an
    // acceptance brings no key of its own.
    EXPECT_EQ(library().calls, (std::vector<protofakes::FakeTradeLibraryStatus::Call>{{"Satisfy", 77, 7008}}));
}

}  // namespace
}  // namespace entrytest
