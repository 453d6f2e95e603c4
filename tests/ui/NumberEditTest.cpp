// The number edit: what its filter sees of typed keys, what it lets through
// or types instead, and the focus calls.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/NumberEdit.h"

namespace {

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* seen;   // what the filter got ("": not asked)
    const char* after;  // the edit's text after the key, from "12"
};

class NumberEditKeys : public ::testing::TestWithParam<KeyCase> {};

// The filter drops letters, types a comma as a point and lets the rest pass.
TEST_P(NumberEditKeys, TheFilterSeesOnlyKeysThatType) {
    const KeyCase& c = GetParam();
    TNumberEdit edit;
    edit.setText("12");
    std::string seen;
    edit.filter = [&seen](char& key) {
        seen += key;
        if (key == ',') key = '.';
        return !(key >= 'a' && key <= 'z');
    };
    QTest::keyClick(&edit, c.key, c.modifiers);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(edit.text().toStdString(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NumberEditKeys,
    ::testing::Values(KeyCase{"Digit", Qt::Key_3, Qt::NoModifier, "3", "123"},
                      KeyCase{"Letter", Qt::Key_A, Qt::NoModifier, "a", "12"},
                      KeyCase{"CommaTypedAsPoint", Qt::Key_Comma, Qt::NoModifier, ",", "12."},
                      KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", "1"},
                      KeyCase{"ArrowPasses", Qt::Key_Left, Qt::NoModifier, "", "12"},
                      KeyCase{"ShortcutPasses", Qt::Key_A, Qt::ControlModifier, "", "12"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberEdit, ANonAsciiCharacterReachesTheFilterAsAQuestionMark) {
    TNumberEdit edit;
    std::string seen;
    edit.filter = [&seen](char& key) {
        seen += key;
        return false;
    };
    QKeyEvent zhe(QEvent::KeyPress, 0x0416, Qt::NoModifier, QString::fromUtf8("ж"));
    QApplication::sendEvent(&edit, &zhe);
    EXPECT_EQ(seen, "?");
    EXPECT_EQ(edit.text(), "");
}

TEST(NumberEdit, WithoutAFilterEveryKeyTypes) {
    TNumberEdit edit;
    QTest::keyClicks(&edit, "1a,");
    EXPECT_EQ(edit.text(), "1a,");
}

TEST(NumberEdit, TellsWhenItGetsAndLosesTheFocus) {
    TNumberEdit edit;
    std::string calls;
    edit.focusIn = [&calls] { calls += "in "; };
    edit.focusOut = [&calls] { calls += "out"; };
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(calls, "in out");
}

}  // namespace
