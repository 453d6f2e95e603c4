// The form laid out from a table of named controls: what the model gives
// each kind of control is what the form hands back, a change the user makes
// is told to the model and its answer shown at once (values and looks), a
// hidden control keeps its room, and the focus goes where the model asks.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/ValueForm.h"

namespace {

// What one kind of control takes from the model and hands back.
struct KindCase {
    const char* name;
    TCellDef cell;
    TFormLists lists;
    TFormValues given;
    TFormValues back;
};

class ValueFormKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ValueFormKinds, WhatTheModelGivesComesBack) {
    const KindCase& c = GetParam();
    TValueForm form("Kinds", {{c.cell}});
    form.Setup(TFormState{}, c.lists, c.given);
    EXPECT_EQ(form.Values().texts, c.back.texts);
    EXPECT_EQ(form.Values().checks, c.back.checks);
    EXPECT_EQ(form.Values().choices, c.back.choices);
}

TFormValues Texts(const char* name, const char* text) {
    TFormValues v;
    v.texts[name] = text;
    return v;
}
TFormValues Checks(const char* name, bool checked) {
    TFormValues v;
    v.checks[name] = checked;
    return v;
}
TFormValues Choices(const char* name, int choice) {
    TFormValues v;
    v.choices[name] = choice;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ValueFormKinds,
    ::testing::Values(
        KindCase{"Edit", {TCellDef::Edit, "Name"}, {}, Texts("Name", "Альфа Банк"), Texts("Name", "Альфа Банк")},
        // A text longer than the edit's limit is shown whole, never cut.
        KindCase{"EditOverItsLimit", {.kind = TCellDef::Edit, .name = "Nick", .maxLength = 3}, {},
                 Texts("Nick", "ALFA"), Texts("Nick", "ALFA")},
        KindCase{"Number", {TCellDef::Number, "Limit"}, {}, Texts("Limit", "-12.5"), Texts("Limit", "-12.5")},
        KindCase{"Code", {TCellDef::Code, "Code"}, {}, Texts("Code", "RU01"), Texts("Code", "RU01")},
        KindCase{"Check", {TCellDef::Check, "Blocked", "Blocked"}, {}, Checks("Blocked", true),
                 Checks("Blocked", true)},
        KindCase{"Choice", {TCellDef::Choice, "Firm"}, {{"Firm", {"ALFA", "BETA"}}}, Choices("Firm", 1),
                 Choices("Firm", 1)},
        KindCase{"ChoiceOfNone", {TCellDef::Choice, "Firm"}, {{"Firm", {"ALFA"}}}, {}, Choices("Firm", -1)},
        KindCase{"Radio", {TCellDef::Radio, "Kind", "Kind"}, {{"Kind", {"Trader", "Operator", "Root"}}},
                 Choices("Kind", 2), Choices("Kind", 2)},
        KindCase{"RadioOfNone", {TCellDef::Radio, "Kind", "Kind"}, {{"Kind", {"Trader", "Operator"}}},
                 Choices("Kind", -1), Choices("Kind", -1)},
        KindCase{"List", {TCellDef::List, "Objects"}, {{"Objects", {"Market", "Sector"}}}, Choices("Objects", 1),
                 Choices("Objects", 1)},
        KindCase{"Label", {TCellDef::Label, "L_Name", "Name:"}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// What an edit of a kind keeps of the keys typed into it.
struct KeysCase {
    const char* name;
    TCellDef::Kind kind;
    const char* typed;
    const char* kept;
};

class ValueFormKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ValueFormKeys, AnEditKeepsTheKeysOfItsKind) {
    TValueForm form("Keys", {{{GetParam().kind, "Value"}}});
    auto* edit = form.findChild<QLineEdit*>("Value");
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, GetParam().typed);
    EXPECT_EQ(edit->text().toStdString(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValueFormKeys,
                         ::testing::Values(KeysCase{"Edit", TCellDef::Edit, "-1,5 a", "-1,5 a"},
                                           KeysCase{"Number", TCellDef::Number, "-1,5 a", "-1.5 "},
                                           KeysCase{"Unsigned", TCellDef::Unsigned, "-1,5 a", "1.5 "},
                                           KeysCase{"Code", TCellDef::Code, "ru01-B", "01B"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full edit keeps what it holds and, when more is typed, says how much
// it holds, in the language set; what fits is taken without a word.
TEST(ValueFormTest, AFullEditSaysHowMuchItHolds) {
    TValueForm form("Account", {{{.kind = TCellDef::Edit, .name = "Name", .maxLength = 12}}});
    form.Setup(TFormState{}, {}, Texts("Name", "_RN-1001_"));
    form.show();
    auto* edit = form.findChild<QLineEdit*>("Name");
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->end(false);
    QToolTip::hideText();
    QTest::keyClicks(edit, "ALF");
    EXPECT_FALSE(QToolTip::isVisible());
    QTest::keyClicks(edit, "A02");
    EXPECT_EQ(edit->text(), "_RN-1001_ALF");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Не более 12 знаков");
    QToolTip::hideText();
}

// Answers a change of the nick: the name follows it, the limit is hidden
// and the form's title says what was typed.
class Follower final : public IFormHandler {
public:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override {
        heard.push_back(name);
        values.texts["Name"] = "Firm " + values.Text("Nick");
        state.Show("Limit", false);
        state.SetCaption("form", "Firm " + values.Text("Nick"));
    }
    std::vector<std::string> heard;
};

TEST(ValueFormTest, AChangeIsToldToTheModelAndItsAnswerShownWithNothingMoving) {
    TValueForm form("Firm", {{{TCellDef::Label, "L_Nick", "Nick:"}, {TCellDef::Edit, "Nick"}},
                             {{TCellDef::Label, "L_Name", "Name:"}, {TCellDef::Edit, "Name"}},
                             {{TCellDef::Number, "Limit"}}});
    form.Setup(TFormState{}, {}, Texts("Nick", "AL"));
    Follower model;
    QRect limitAt, nameAt;
    QTimer::singleShot(0, &form, [&] {
        auto* nick = form.findChild<QLineEdit*>("Nick");
        auto* limit = form.findChild<QLineEdit*>("Limit");
        auto* name = form.findChild<QLineEdit*>("Name");
        ASSERT_TRUE(nick && limit && name);
        limitAt = limit->geometry();
        nameAt = name->geometry();
        nick->setFocus();
        nick->end(false);
        QTest::keyClicks(nick, "F");
        EXPECT_EQ(name->text(), "Firm ALF");
        EXPECT_FALSE(limit->isVisible());
        EXPECT_EQ(form.windowTitle(), "Firm ALF");
        // The hidden limit keeps its room: the name stays where it was.
        EXPECT_EQ(name->geometry(), nameAt);
        form.accept();
    });
    EXPECT_EQ(form.Exec(model), 1);
    EXPECT_EQ(model.heard, std::vector<std::string>{"Nick"});
    EXPECT_EQ(form.Values().Text("Name"), "Firm ALF");
}

TEST(ValueFormTest, TheFocusGoesToTheNamedEditWithItsTextSelectedOrToTheChosenRadioButton) {
    TValueForm form("Focus", {{{TCellDef::Edit, "Nick"}}, {{TCellDef::Radio, "Kind", "Kind"}}});
    TFormValues values = Texts("Nick", "ALFA");
    values.choices["Kind"] = 1;
    form.Setup(TFormState{}, {{"Kind", {"Trader", "Operator"}}}, values);
    form.show();
    QApplication::setActiveWindow(&form);
    form.Focus("Nick");
    auto* nick = form.findChild<QLineEdit*>("Nick");
    EXPECT_EQ(QApplication::focusWidget(), nick);
    EXPECT_EQ(nick->selectedText(), "ALFA");
    form.Focus("Kind");
    EXPECT_EQ(QApplication::focusWidget(), form.findChild<QRadioButton*>("Kind1"));
    form.hide();
}

}  // namespace
