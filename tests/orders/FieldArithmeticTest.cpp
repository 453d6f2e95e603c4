// The order dialog's fields while the user types: the strict number reader,
// the price edit's focus in and out, the steppers, the money volume, the
// commission and the auction calculator.
#include <gtest/gtest.h>

#include "core/Numbers.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Commands.h"
#include "orders/model/OrderEntry.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/SessionState.h"

namespace entrytest {
namespace {

struct ReadCase {
    const char* text;
    bool point, minus;
    std::optional<double> value;
};
class StrictReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StrictReader, RefusesWhatItCannotReadExactly) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(ParseEditNumber(c.text, c.point, c.minus), c.value) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictReader,
    ::testing::Values(ReadCase{"1,5", true, true, std::nullopt}, ReadCase{"12,5", true, true, std::nullopt},
                      ReadCase{"12-3", true, true, std::nullopt}, ReadCase{"1e5", true, true, std::nullopt},
                      ReadCase{"1.2.3", true, true, std::nullopt}, ReadCase{" 7", false, false, 7.0},
                      ReadCase{"1 000", false, false, 1000.0}, ReadCase{"1 234 567.25", true, false, 1234567.25},
                      ReadCase{"10 00", false, false, std::nullopt}, ReadCase{"1  000", false, false, std::nullopt},
                      ReadCase{"-5", true, true, -5.0}, ReadCase{"-5", false, false, std::nullopt},
                      ReadCase{"1.5", false, false, std::nullopt}, ReadCase{"", false, false, 0.0},
                      ReadCase{"-", true, true, std::nullopt}, ReadCase{".5", true, false, 0.5},
                      ReadCase{"1 000.5 0", true, false, std::nullopt}));

struct PriceKeyCase {
    char key;
    const char* text;
    int caret;
    bool allowed;
    bool selection = false;
};
class PriceKeys : public EntryModel, public ::testing::WithParamInterface<PriceKeyCase> {};

// SHARE1 shows two decimals; a buy is chosen.
TEST_P(PriceKeys, TakeDigitsOnePointAndTheShownDecimals) {
    const PriceKeyCase& c = GetParam();
    model.ShowModal(NewOrder(0));
    controls.Direction.SetItemIndex(0);
    EXPECT_EQ(model.PriceKeyAllowed(c.key, c.text, c.caret, c.selection), c.allowed) << c.key << " in " << c.text;
}

// A decimal comma is the point: dropping it would turn 12,5 into 125.
// With a minus in the text no key goes in at the very start, a backspace
// with a selection included; elsewhere keys go in.
INSTANTIATE_TEST_SUITE_P(Cases, PriceKeys,
                         ::testing::Values(PriceKeyCase{',', "12", 2, true}, PriceKeyCase{',', "12.5", 4, false},
                                           PriceKeyCase{'.', "12.5", 4, false}, PriceKeyCase{'5', "12.5", 4, true},
                                           PriceKeyCase{'5', "12.55", 5, false}, PriceKeyCase{'a', "12", 2, false},
                                           PriceKeyCase{'5', "-12", 0, false}, PriceKeyCase{'5', "-12", 0, false, true},
                                           PriceKeyCase{'\b', "-12", 0, false, true}, PriceKeyCase{'\b', "12", 0, true, true},
                                           PriceKeyCase{'5', "-12", 1, true}, PriceKeyCase{'5', "-12", 1, true, true},
                                           PriceKeyCase{'5', "12-", 1, true}, PriceKeyCase{'5', "12-", 0, false}));

struct PriceEditCase {
    const char* typed;
    //! The text once the edit has the focus, and once it has lost it.
    const char* entered;
    const char* left;
    bool refused;
};
class PriceEdit : public EntryModel, public ::testing::WithParamInterface<PriceEditCase> {};

// Entering drops the digit groups; leaving shows the price as SHARE1 shows
// prices, or refuses a text that is no price and gives the focus back.
TEST_P(PriceEdit, EnteringPlainsTheNumberAndLeavingShowsOrRefusesIt) {
    const PriceEditCase& c = GetParam();
    model.ShowModal(NewOrder(0));  // the script cancels at once: the form is set up
    controls.Price.SetText(c.typed);
    model.PriceEnter();
    EXPECT_EQ(controls.Price.Text(), c.entered);
    const std::optional<TCheckFailure> failure = model.PriceExit();
    EXPECT_EQ(controls.Price.Text(), c.left);
    ASSERT_EQ(failure.has_value(), c.refused) << c.typed;
    if (failure) {
        EXPECT_EQ(failure->text, Str(768));
        EXPECT_EQ(failure->focus, "Price");
        EXPECT_TRUE(failure->select);
    }
}

// The order dialog takes a minus in a price (the direct dialog does not). A
// number the price cannot carry as typed stays as typed and is refused: shown
// as the number it is carried as, it would pass as that one.
INSTANTIATE_TEST_SUITE_P(Cases, PriceEdit,
                         ::testing::Values(PriceEditCase{"1 150.50", "1150.5", "1 150.50", false},
                                           // Eight whole digits keep the two decimals typed, so that
                                           // OK does not take them for more than the shown ones.
                                           PriceEditCase{"12 345 678.12", "12345678.12", "12 345 678.12", false},
                                           PriceEditCase{"-5", "-5", "-5.00", false},
                                           PriceEditCase{"1,5", "1,5", "1,5", true},
                                           PriceEditCase{"1.2.3", "1.2.3", "1.2.3", true},
                                           PriceEditCase{"99999999999999999999", "99999999999999999999",
                                                         "99999999999999999999", true},
                                           PriceEditCase{FourHundredNines.c_str(), FourHundredNines.c_str(),
                                                         FourHundredNines.c_str(), true}));

struct QuantityEditCase {
    const char* name;
    bool hidden;  // the hidden quantity's edit, else the order's
    const char* typed;
    //! The text once the edit has the focus (selected or not), and once it
    //! has lost it.
    const char* entered;
    bool selected;
    const char* left;
    bool refused;
};
class QuantityEdit : public EntryModel, public ::testing::WithParamInterface<QuantityEditCase> {};

// Entering plains a quantity (0 as none) and selects a text that is none;
// leaving groups its digits, an empty one read as 0, or refuses a text
// that is no quantity and gives the focus back.
TEST_P(QuantityEdit, EnteringSelectsWhatIsNoQuantityAndLeavingGroupsItsDigits) {
    const QuantityEditCase& c = GetParam();
    model.ShowModal(NewOrder(0));  // the script cancels at once: the form is set up
    fakes::Edit& edit = c.hidden ? controls.Hidden : controls.Volume;
    const std::string name = c.hidden ? "Hidden" : "Volume";
    edit.SetText(c.typed);
    view.focus.clear();
    model.VolumeEnter(&edit);
    EXPECT_EQ(edit.Text(), c.entered);
    EXPECT_EQ(view.focus, c.selected ? std::vector<std::string>{name + " selected"} : std::vector<std::string>{});
    const int message = c.hidden ? 775 : 774;
    const std::optional<TCheckFailure> failure = model.VolumeExit(&edit, message);
    EXPECT_EQ(edit.Text(), c.left);
    ASSERT_EQ(failure.has_value(), c.refused);
    if (failure) {
        EXPECT_EQ(failure->text, Str(message));
        EXPECT_EQ(failure->focus, name);
        EXPECT_TRUE(failure->select);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QuantityEdit,
                         ::testing::Values(QuantityEditCase{"Grouped", false, "1 000", "1000", false, "1 000", false},
                                           QuantityEditCase{"Nought", false, "0", "", false, "0", false},
                                           QuantityEditCase{"Empty", false, "", "", false, "0", false},
                                           QuantityEditCase{"Letters", false, "1x", "1x", true, "1x", true},
                                           QuantityEditCase{"HiddenEmpty", true, "", "", false, "0", false},
                                           QuantityEditCase{"HiddenWithAComma", true, "5,5", "5,5", true, "5,5", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
    double start;
    bool up;
    int lot, min;
    double expected;
};
class VolumeStepper : public EntryModel, public ::testing::WithParamInterface<StepCase> {};

// The floor of the quantity stepper is one lot above the minimum's whole
// lots (the lot itself without a minimum). Below the minimum, either way
// lands on the floor; down from the floor or below it gives the floor; a
// step from above it moves by whole lots. A lot of 0 counts as 1.

TEST_P(VolumeStepper, StepsByLotsDownToTheFloor) {
    const StepCase& c = GetParam();
    Instrument({{"Lot", c.lot}, {"Min", c.min}});
    model.ShowModal(NewOrder(0));  // the script cancels at once: the form is set up
    controls.Volume.SetText(FloatToTrimText(c.start, true));
    model.StepVolume(c.up);
    EXPECT_EQ(TextToFloat(controls.Volume.Text()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeStepper,
                         ::testing::Values(StepCase{25, true, 10, 0, 30}, StepCase{25, false, 10, 0, 10},
                                           StepCase{30, false, 10, 0, 20}, StepCase{10, false, 10, 0, 10},
                                           StepCase{50, true, 10, 100, 110}, StepCase{50, false, 10, 100, 110},
                                           StepCase{105, false, 10, 100, 110}, StepCase{130, false, 10, 100, 120},
                                           StepCase{115, false, 10, 100, 100}, StepCase{105, true, 10, 100, 110},
                                           StepCase{95, true, 10, 95, 100}, StepCase{10, false, 10, 10, 20},
                                           StepCase{0, true, 1, 1, 2}, StepCase{5, true, 0, 0, 6}));

struct PriceStepCase {
    double start;
    bool up;
    double step;
    int precision;
    const char* expected;
};
class PriceStepper : public EntryModel, public ::testing::WithParamInterface<PriceStepCase> {};

// A price step finer than the decimals the instrument shows would write the
// same text again and the stepper would never move: the price moves by one
// shown decimal at least.

TEST_P(PriceStepper, StepsByThePriceStepOrOneShownDecimal) {
    const PriceStepCase& c = GetParam();
    Instrument({{"PriceStep", c.step}, {"VisualPrecision", c.precision}});
    model.ShowModal(NewOrder(0));
    controls.Price.SetText(FloatToTrimText(c.start, true));
    model.StepPrice(c.up);
    EXPECT_EQ(controls.Price.Text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriceStepper,
    ::testing::Values(PriceStepCase{265.5, true, 0.05, 2, "265.55"}, PriceStepCase{265.5, false, 0.05, 2, "265.45"},
                      PriceStepCase{0.05, false, 0.05, 2, "0.05"}, PriceStepCase{0.10, false, 0.05, 2, "0.05"},
                      PriceStepCase{98.25, true, 0, 4, "98.2501"}, PriceStepCase{100, true, 0, 0, "101"},
                      PriceStepCase{1851, true, 0.5, 2, "1 851.50"}, PriceStepCase{265.5, true, 0.005, 2, "265.51"}));

struct VolumeCase {
    const char* quantity;
    const char* price;
    const char* volContr;
};
class MoneyVolume : public EntryModel, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(MoneyVolume, FollowsPriceAndQuantity) {
    const VolumeCase& c = GetParam();
    model.ShowModal(NewOrder(0));  // the script cancels at once: the form is set up
    controls.VolContr.SetText("keep");
    controls.Price.SetText(c.price);
    controls.Volume.SetText(c.quantity);
    model.VolumeChange();
    EXPECT_EQ(controls.VolContr.Text(), c.volContr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyVolume,
                         ::testing::Values(VolumeCase{"20", "1851", "37 020.00"}, VolumeCase{"1", "0.125", "0.13"},
                                           VolumeCase{"3", "0.3335", "1.00"}, VolumeCase{"0", "100", "keep"}));

// Root's auction calculator while the auction waits: a limit order the
// price reaches counts with its own money volume, whatever of it is left.
// A volume typed below the limit orders' leaves no market part: it is
// none, never a negative quantity of it, which would write a quantity
// below the limit orders' and average over a count that may be 0.
TEST_F(EntryModel, TheAuctionCalculatorCountsAReachedLimitOrderByItsMoneyVolume) {
    TCommandList commands;
    struct Installed {
        TCommandList* previous;
        ~Installed() { InstallPart(&TSessionParts::CommandList, previous); }
    } installed{InstallPart(&TSessionParts::CommandList, &commands)};
    testenv::SetUserType(utRoot);
    Instrument({{"State", 23}});
    Create(7, 6001, 63, {{"TargetId", static_cast<int>(Share)}, {"Time", 10 << 16}, {"AuctionType", 20}, {"Percent", 0}});
    // A buy of 100 at 110 with 40 left: its money volume is 11 000.
    Create(OrderGroup, 7001, 53,
           {{"Price", 110.0}, {"Quantity", 100}, {"RestQuantity", 40}, {"VolContr", 11000.0}, {"Direction", 0}});
    struct Case {
        const char* typed;
        const char* volume;
        const char* average;  // nullptr: not looked at
        const char* limitVolume;
        // The unit volume takes the instrument's rate over its divisor, at
        // least 1 where the group says so; without a divisor the rate as it is.
        double kurs = 1.0;
        double divisor = 0;
        int floor = 0;
    };
    const Case cases[] = {
        {"11000", "40", "275.00", "11 000.00"},  // all of it the limit order's
        {"12000", "50", "240.00", "12 000.00"},  // ten more at 100
        {"5000", "40", "275.00", "11 000.00"},   // below the limit order's: no market part
        {"12000", "60", nullptr, nullptr, 0.5, 0, 1},  // no divisor: 0.5 as it is, 20 more
        {"12000", "50", nullptr, nullptr, 1.0, 2, 1},  // 0.5 over the divisor, raised to 1
        {"12000", "60", nullptr, nullptr, 1.0, 2, 0},  // 0.5 over the divisor, as it is
    };
    for (const Case& c : cases) {
        Change(InstrumentGroup, Share, 48, {{"Kurs", c.kurs}, {"koeff0", c.divisor}});
        Change(SectorGroup, 120, 46, {{"IndexLess1", c.floor}});
        Type([&] {
            controls.Direction.SetItemIndex(0);
            model.DirectionClick();
            controls.Price.SetText("100");
            model.SetFocused("VolContr");
            controls.VolContr.SetText(c.typed);
            model.VolContrChange();
            EXPECT_EQ(controls.Volume.Text(), c.volume) << c.typed << " " << c.kurs << " " << c.divisor;
            if (c.average) {
                EXPECT_EQ(controls.AverPrice.Text(), c.average) << c.typed;
                EXPECT_EQ(controls.LRealVol.Text(), c.limitVolume) << c.typed;
            }
        }, 2);
        EXPECT_EQ(model.ShowModal(NewOrder(0)), 2);
        EXPECT_TRUE(view.steps.empty()) << "the form was shown and the calculator ran";
    }
}

TEST_F(EntryModel, CommissionMoneyAndPerCentFollowEachOther) {
    model.ShowModal(NewOrder(0));
    controls.VolContr.SetText("1 000.00");
    controls.ComissPrc.SetText("0.5");
    model.SetFocused("ComissPrc");
    model.ComissPrcChange();
    EXPECT_EQ(controls.Comission.Text(), "5.00");
    controls.Comission.SetText("7.50");
    model.SetFocused("Comission");
    model.ComissionChange();
    EXPECT_EQ(controls.ComissPrc.Text(), "0.7500");
    // Steps: a per cent below 0.1 counts as 0 going up, a money amount
    // never goes below 0: nothing changes then.
    controls.ComissPrc.SetText("0.05");
    model.StepComissPrc(true);
    EXPECT_EQ(controls.ComissPrc.Text(), "0.1000");
    controls.Comission.SetText("0.005");
    model.StepComissKzt(false);
    EXPECT_EQ(controls.Comission.Text(), "0.005");
    // No volume: the money step leaves the per cent alone.
    controls.VolContr.SetText("");
    controls.ComissPrc.SetText("1.0000");
    model.StepComissKzt(true);
    EXPECT_EQ(controls.ComissPrc.Text(), "1.0000");
}

}  // namespace
}  // namespace entrytest
