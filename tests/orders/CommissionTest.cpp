// A deal's commission typed in money or in per cent of a base volume: the
// keys the edits take, each side following the one the user works in (and
// never the other way round), the steppers, and the rewriting on entering
// and leaving an edit.
#include "orders/model/Commission.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/OptionFakes.h"

namespace {

TEST(Commission, TheEditsTakeDigitsOnePointAndTheirDecimals) {
    struct Case {
        char key;
        const char* text;
        int caret, decimals;
        bool allowed;
    } cases[] = {{'5', "1.234", 5, 4, true},  {'5', "1.2345", 6, 4, false}, {'5', "1.23", 4, 2, false},
                 {'5', "1.23", 1, 2, true},   {'.', "1.2", 3, 4, false},    {'.', "12", 2, 2, true},
                 {'\b', "1.23", 4, 2, true},  {'a', "", 0, 2, false},       {',', "1", 1, 2, false},
                 {'-', "", 0, 2, false},      {'5', "1.23", 2, 2, true},    {'5', "1.23", 3, 2, true},
                 {'5', "1.2345", 5, 4, true}};
    for (const Case& c : cases)
        EXPECT_EQ(commission::KeyAllowed(c.key, c.text, c.caret, c.decimals), c.allowed) << c.key << " in " << c.text;
}

struct PairCase {
    const char* name;
    const char* money;
    const char* percent;
    double base;
    //! What the user does: the edit typed into ("Comission", "ComissPrc")
    //! or a stepper clicked ("UpDownKzt+", "UpDownPrc-").
    const char* action;
    const char* focused;
    const char* moneyAfter;
    const char* percentAfter;
    //! The steppers read the edits as shown (the repo deal's), not as typed.
    bool rounded = false;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class CommissionPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(CommissionPair, FollowsTheSideTheUserWorksIn) {
    const PairCase& c = GetParam();
    fakes::Edit money, percent;
    money.text = c.money;
    percent.text = c.percent;
    const commission::TEdits edits{&money, &percent};
    const std::string action = c.action;
    if (action == "Comission") commission::MoneyChanged(edits, c.base, c.focused);
    else if (action == "ComissPrc") commission::PercentChanged(edits, c.base, c.focused);
    else if (action.rfind("UpDownKzt", 0) == 0)
        EXPECT_EQ(commission::StepMoney(edits, c.base, action.back() == '+', c.rounded), "UpDownKzt");
    else EXPECT_EQ(commission::StepPercent(edits, c.base, action.back() == '+', false, c.rounded), "UpDownPrc");
    EXPECT_EQ(money.text, c.moneyAfter);
    EXPECT_EQ(percent.text, c.percentAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommissionPair,
    ::testing::Values(
        PairCase{"PerCentTyped", "", "0.5", 1000, "ComissPrc", "ComissPrc", "5.00", "0.5"},
        PairCase{"MoneyTyped", "7.50", "", 1000, "Comission", "Comission", "7.50", "0.7500"},
        PairCase{"MoneyOfTooManyDecimals", "7.506", "", 1000, "Comission", "Comission", "7.51", "0.7510"},
        PairCase{"PerCentOfTooManyDecimals", "", "0.12346", 2000, "ComissPrc", "ComissPrc", "2.47", "0.1235"},
        PairCase{"PerCentWrittenByTheProgram", "3.00", "0.5", 1000, "ComissPrc", "", "3.00", "0.5"},
        PairCase{"MoneyWrittenWhileInThePerCent", "3.00", "0.5", 1000, "Comission", "ComissPrc", "3.00", "0.5"},
        PairCase{"BaseUnderAKopeck", "7.50", "1.0000", 0.001, "Comission", "Comission", "7.50", "1.0000"},
        PairCase{"PerCentUpFromBelowATenth", "", "0.05", 1000, "UpDownPrc+", "", "1.00", "0.1000"},
        PairCase{"PerCentDownFromBelowATenth", "", "0.05", 1000, "UpDownPrc-", "", "", "0.05"},
        PairCase{"MoneyDownToZero", "0.01", "", 1000, "UpDownKzt-", "", "0.00", "0.0000"},
        PairCase{"MoneyDownNeverBelowZero", "0.005", "", 1000, "UpDownKzt-", "", "0.005", ""},
        // Read as shown, half a kopeck is a kopeck, which steps down to
        // none; a per cent a hair under a tenth is a tenth, which steps down
        // to none, never below.
        PairCase{"ShownMoneyDownFromHalfAKopeck", "0.005", "", 1000, "UpDownKzt-", "", "0.00", "0.0000", true},
        PairCase{"ShownMoneyDownFromUnderHalfAKopeck", "0.004", "", 1000, "UpDownKzt-", "", "0.004", "", true},
        PairCase{"ShownPerCentDownFromJustUnderATenth", "", "0.09996", 1000, "UpDownPrc-", "", "0.00", "0.0000", true},
        PairCase{"MoneyUpWithoutABase", "1.00", "1.0000", 0, "UpDownKzt+", "", "1.01", "1.0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Entering an edit shows the plain number (a zero as nothing) of a text of
// digits and one point; one with digit groups or any other character is
// left as it is. Leaving it shows its decimals, with digit groups where
// asked; a text that is no number is left as it is and said.
TEST(Commission, EnteringAndLeavingRewriteTheNumber) {
    fakes::Edit edit;
    for (const char* kept : {"1 250.50", "1,5", ""}) {
        edit.text = kept;
        commission::Enter(&edit);
        EXPECT_EQ(edit.text, kept);
    }
    edit.text = "1250.50";
    commission::Enter(&edit);
    EXPECT_EQ(edit.text, "1250.5");
    edit.text = "0.00";
    commission::Enter(&edit);
    EXPECT_EQ(edit.text, "");
    edit.text = "1250.5";
    EXPECT_TRUE(commission::Exit(&edit, 2, true));
    EXPECT_EQ(edit.text, "1 250.50");
    edit.text = "0.25";
    EXPECT_TRUE(commission::Exit(&edit, 4, false));
    EXPECT_EQ(edit.text, "0.2500");
    edit.text = "1,5";
    EXPECT_FALSE(commission::Exit(&edit, 2, true));
    EXPECT_EQ(edit.text, "1,5");
}

}  // namespace
