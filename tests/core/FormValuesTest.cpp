// A dialog model's form values and the loop that keeps a form up until
// what was typed passes: what an unset control holds, and for each run of
// showings whether the values come back, which refusals were shown in a
// box and where the focus was put.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/FormValues.h"
#include "tests/support/TestEnv.h"

namespace {

TEST(FormValuesTest, WhatIsNotSetIsEmptyUncheckedAndUnchosen) {
    TFormValues values;
    values.texts["Nick"] = "ALFA";
    values.checks["Blocked"] = true;
    values.choices["Kind"] = 2;
    EXPECT_EQ(values.Text("Nick"), "ALFA");
    EXPECT_TRUE(values.Checked("Blocked"));
    EXPECT_EQ(values.Choice("Kind"), 2);
    EXPECT_EQ(values.Text("Name"), "");
    EXPECT_FALSE(values.Checked("Limit"));
    EXPECT_EQ(values.Choice("Firm"), -1);
}

// One showing: the button pressed and what the user left in the Nick edit.
struct Showing {
    int result;
    const char* nick;
};

class ScriptedView final : public IFormView {
public:
    explicit ScriptedView(std::vector<Showing> script) : script_(script.begin(), script.end()) {}
    void Setup(const TFormState&, const TFormLists&, const TFormValues& v) override { values_ = v; }
    int Exec(IFormHandler& handler) override {
        ++showings;
        if (script_.empty()) return 2;
        const Showing step = script_.front();
        script_.pop_front();
        values_.texts["Nick"] = step.nick;
        handler.Changed("Nick", values_, state_);
        return step.result;
    }
    TFormValues Values() const override { return values_; }
    void Focus(const std::string& name) override { focused.push_back(name); }

    int showings = 0;
    std::vector<std::string> focused;

private:
    std::deque<Showing> script_;
    TFormValues values_;
    TFormState state_;
};

class CountingHandler final : public IFormHandler {
public:
    void Changed(const std::string&, TFormValues&, TFormState&) override { ++changes; }
    int changes = 0;
};

// A nick passes when it is not empty; "X" is refused without a text.
std::optional<TCheckFailure> NickCheck(const TFormValues& values) {
    const std::string nick = values.Text("Nick");
    if (nick.empty()) return TCheckFailure{"Nick?", "Nick", true};
    if (nick == "X") return TCheckFailure{"", "Other", false};
    return std::nullopt;
}

struct RunUntilValidCase {
    const char* name;
    std::vector<Showing> script;
    std::optional<std::string> nick;  //!< what comes back; none: cancelled
    int showings;
    std::vector<std::string> boxes;
    std::vector<std::string> focused;
};

class RunUntilValidTest : public ::testing::TestWithParam<RunUntilValidCase> {};

TEST_P(RunUntilValidTest, KeepsTheFormUpUntilWhatWasTypedPasses) {
    const RunUntilValidCase& c = GetParam();
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    ScriptedView view(c.script);
    CountingHandler handler;
    const std::optional<TFormValues> typed = RunUntilValid(view, handler, NickCheck);
    ASSERT_EQ(typed.has_value(), c.nick.has_value());
    if (typed) {
        EXPECT_EQ(typed->Text("Nick"), *c.nick);
    }
    EXPECT_EQ(view.showings, c.showings);
    EXPECT_EQ(handler.changes, c.showings) << "the handler hears of every change";
    std::vector<std::string> shown;
    for (const auto& box : boxes.shown) shown.push_back(box.text);
    EXPECT_EQ(shown, c.boxes);
    EXPECT_EQ(view.focused, c.focused);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunUntilValidTest,
    ::testing::Values(RunUntilValidCase{"PassesAtOnce", {{1, "ALFA"}}, "ALFA", 1, {}, {}},
                      RunUntilValidCase{"CancelledAtOnce", {{2, "ALFA"}}, std::nullopt, 1, {}, {}},
                      RunUntilValidCase{"RefusedThenPasses", {{1, ""}, {1, "BETA"}}, "BETA", 2, {"Nick?"}, {"Nick"}},
                      RunUntilValidCase{"RefusedWithoutTextShowsNoBox", {{1, "X"}, {1, "GAMMA"}}, "GAMMA", 2, {}, {"Other"}},
                      RunUntilValidCase{"RefusedThenCancelled", {{1, ""}, {2, "BETA"}}, std::nullopt, 2, {"Nick?"}, {"Nick"}},
                      RunUntilValidCase{"CancelNeverChecks", {{2, ""}}, std::nullopt, 1, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
