// The dialog base: the program's modal results however a dialog ends, the
// option dialogs' frame, the buttons a form makes for itself, and the held
// forms the user cannot dismiss.
#include <functional>
#include <string>
#include <tuple>

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/Dlg.h"

namespace {

// Runs `step` inside the modal loop that the next call starts.
void InLoop(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

// The ways a user can end a dialog by himself. DlgResults expects each of them to end the modal
// loop, HeldDlgEndings expects none of them to.
enum class Ending { Enter, Escape, CloseBox };

// The parameter is the frame, the way the dialog ends and the number exec() must return for that
// pair.
class DlgResults : public ::testing::TestWithParam<std::tuple<TDlg::Frame, Ending, int>> {};

TEST_P(DlgResults, AreTheProgramsNumbers) {
    const auto [frame, ending, result] = GetParam();
    TDlg dlg(nullptr, frame);
    // The init-capture copies `ending`, because a lambda cannot capture a structured binding by
    // name before C++20. `dlg` may go by reference, since exec() below does not return before the
    // step has run.
    InLoop([&dlg, ending = ending] {
        switch (ending) {
            case Ending::Enter: QTest::keyClick(&dlg, Qt::Key_Return); break;
            case Ending::Escape: QTest::keyClick(&dlg, Qt::Key_Escape); break;
            case Ending::CloseBox: dlg.close(); break;
        }
    });
    // exec() starts the loop that runs the queued step. An ending that left the dialog up would
    // show as a test that hangs, not as a failed comparison.
    EXPECT_EQ(dlg.exec(), result);
}

// Enter gives 1, Escape and the close box give 2. Qt's own QDialog::Rejected is 0, so a dialog
// that fell back to Qt's reject() result would fail here.
INSTANTIATE_TEST_SUITE_P(
    Endings, DlgResults,
    ::testing::Values(std::tuple{TDlg::Frame::Option, Ending::Enter, 1}, std::tuple{TDlg::Frame::Option, Ending::Escape, 2},
                      std::tuple{TDlg::Frame::Option, Ending::CloseBox, 2},
                      std::tuple{TDlg::Frame::Resizable, Ending::Enter, 1},
                      std::tuple{TDlg::Frame::Resizable, Ending::Escape, 2},
                      std::tuple{TDlg::Frame::Resizable, Ending::CloseBox, 2},
                      // A form of its own has no default button for Enter.
                      std::tuple{TDlg::Frame::None, Ending::Escape, 2}, std::tuple{TDlg::Frame::None, Ending::CloseBox, 2}));

TEST(DlgLayout, HelpClosesNothingAndIsNotTheDefault) {
    TDlg dlg;
    EXPECT_TRUE(dlg.Button1->isDefault());
    // An autoDefault button takes Enter over from the default one while it has the focus, and Qt
    // turns autoDefault on for push buttons in a dialog. It has to be off here for Enter to stay
    // with Button1.
    EXPECT_FALSE(dlg.Button2->autoDefault());
    EXPECT_FALSE(dlg.Button3->autoDefault());
    InLoop([&dlg] {
        // Help goes first, while the loop runs and the dialog is up; Button2 then ends the loop
        // with the 2 expected below.
        dlg.Button3->click();
        EXPECT_TRUE(dlg.isVisible());
        dlg.Button2->click();
    });
    EXPECT_EQ(dlg.exec(), 2);
    EXPECT_GE(dlg.width(), 425);
}

TEST(DlgLayout, TheButtonsLieInOneRowBelowTheInnerPanel) {
    TDlg dlg;
    EXPECT_EQ(dlg.Panel2->parentWidget(), dlg.Panel1);
    // The dialog is not shown here, so its layout must already have placed the widgets. bottom()
    // is the last row inside the panel: with a top of 0 and a height of 100 it is 99, and a button
    // at 100 passes.
    const int below = dlg.Panel1->geometry().bottom();
    for (QPushButton* b : {dlg.Button1, dlg.Button2, dlg.Button3}) {
        EXPECT_GT(b->y(), below) << b->objectName().toStdString();
        EXPECT_EQ(b->y(), dlg.Button1->y()) << b->objectName().toStdString();
    }
    EXPECT_LT(dlg.Button1->x(), dlg.Button2->x());
    EXPECT_LT(dlg.Button2->x(), dlg.Button3->x());
}

TEST(DlgLayout, AFormOfItsOwnGetsNoFrame) {
    TDlg dlg(nullptr, TDlg::Frame::None);
    // Without a frame the button and panel pointers are null, so code working on such a form must
    // not use them unchecked.
    EXPECT_EQ(dlg.Button1, nullptr);
    EXPECT_EQ(dlg.Panel2, nullptr);
    EXPECT_TRUE(dlg.findChildren<QPushButton*>().isEmpty());
}

// ---------------------------------------------------------------- button rows

struct RowCase {
    // The object name of the button to click, not its caption.
    const char* press;
    int result;
};

class ButtonRowResults : public ::testing::TestWithParam<RowCase> {};

TEST_P(ButtonRowResults, EachButtonClosesWithItsOwnResult) {
    TDlg dlg(nullptr, TDlg::Frame::None);
    auto* layout = new QVBoxLayout(&dlg);
    // Adding the row to the dialog's layout makes the buttons children of the dialog, which the
    // findChild() below needs.
    layout->addLayout(dlg.ButtonRow({{"Button4", "+ Подать", 6}, {"Button1", "OK", 1}, {"Button2", "Cancel", 2}}));
    InLoop([&dlg] { dlg.findChild<QPushButton*>(GetParam().press)->click(); });
    EXPECT_EQ(dlg.exec(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonRowResults,
                         ::testing::Values(RowCase{"Button4", 6}, RowCase{"Button1", 1}, RowCase{"Button2", 2}));

TEST(ButtonRow, OkIsTheDefaultAndAFocusedButtonTakesNoEnter) {
    TDlg dlg(nullptr, TDlg::Frame::None);
    auto* layout = new QVBoxLayout(&dlg);
    // The result 0 marks a button that closes nothing. OK stands second in the row, so the default
    // does not follow from the position.
    layout->addLayout(dlg.ButtonRow({{"Button4", "+ Подать", 6}, {"Button1", "OK", 1}, {"Button3", "Help", 0}}));
    auto* place = dlg.findChild<QPushButton*>("Button4");
    auto* ok = dlg.findChild<QPushButton*>("Button1");
    auto* help = dlg.findChild<QPushButton*>("Button3");
    EXPECT_EQ(place->text(), "+ Подать");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(place->isDefault());
    for (QPushButton* b : {place, ok, help}) EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    InLoop([&] {
        help->click();
        EXPECT_TRUE(dlg.isVisible()) << "Help closes nothing";
        // Return goes to the button with the result 6. Not being autoDefault, it passes the key up
        // to the dialog, which clicks its default button, hence 1 and not 6.
        QTest::keyClick(place, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.exec(), 1) << "Enter on another button is OK";
}

// ---------------------------------------------------------------- held forms

std::string EndingName(Ending ending) {
    switch (ending) {
        case Ending::Enter: return "Enter";
        case Ending::Escape: return "Escape";
        case Ending::CloseBox: return "CloseBox";
    }
    // Reached only by a value outside the enum. It could not serve as a test name, which takes
    // letters, digits and underscores.
    return "?";
}

class HeldDlgEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(HeldDlgEndings, LeaveItUpAndOnlyTheProgramEndsIt) {
    THeldDlg dlg;
    InLoop([&dlg, ending = GetParam()] {
        switch (ending) {
            case Ending::Enter: QTest::keyClick(&dlg, Qt::Key_Return); break;
            case Ending::Escape: QTest::keyClick(&dlg, Qt::Key_Escape); break;
            case Ending::CloseBox: dlg.close(); break;
        }
        EXPECT_TRUE(dlg.isVisible());
        dlg.done(TDlg::mrCancel);
        // Hiding a modal dialog also ends its loop, so a done() that failed is reported and exec()
        // still returns.
        if (dlg.isVisible()) {
            ADD_FAILURE() << "done() left the form up";
            dlg.hide();
        }
    });
    EXPECT_EQ(dlg.exec(), 2);
    EXPECT_EQ(dlg.Button1, nullptr) << "a held form has no frame";
}

// The generator puts the ending's name in the test's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Endings, HeldDlgEndings, ::testing::Values(Ending::Enter, Ending::Escape, Ending::CloseBox),
                         [](const auto& info) { return EndingName(info.param); });

}  // namespace
