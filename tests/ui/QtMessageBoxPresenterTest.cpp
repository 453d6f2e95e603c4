/*
 * Each test runs a real QMessageBox through the presenter and compares what Show returns with the
 * expected Windows answer code, or inspects the box while it is open. Show blocks in a modal loop,
 * so a test first queues an action with WhenBoxShows and only then calls Show or MsgBox. The
 * queued action runs inside that loop and has to close the box, otherwise the call does not
 * return. For the same reason the values an action stores are read only after the blocking call.
 */
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "ui/QtMessageBoxPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

namespace {

// Acts on the box once its modal loop runs.
void WhenBoxShows(const std::function<void(QMessageBox*)>& act) {
    // A zero timer fires only when an event loop runs, here the one of the box opened next. The
    // lambda holds its own copy of `act`, because this function has returned by then.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The assertion leaves only this lambda, so `act` is not run on a null box.
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

// The key goes straight to the box, whichever widget has the focus. sendEvent delivers before it
// returns, so an event on the stack is enough.
void PressEscape(QMessageBox* box) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &esc);
}

// `click` must be one of the buttons that `flags` brings up, since button() gives null for a
// button the box lacks.
struct ButtonCase {
    unsigned flags;
    QMessageBox::StandardButton click;
    int expected;
};

class QtPresenterButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(QtPresenterButtons, ClickAnswersTheWindowsCode) {
    const auto c = GetParam();
    QtMessageBoxPresenter presenter;
    WhenBoxShows([c](QMessageBox* box) { box->button(c.click)->click(); });
    EXPECT_EQ(presenter.Show("text", "caption", c.flags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, QtPresenterButtons,
    ::testing::Values(ButtonCase{MB_OK, QMessageBox::Ok, IDOK},
                      ButtonCase{MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
                      ButtonCase{MB_ABORTRETRYIGNORE, QMessageBox::Ignore, IDIGNORE},
                      ButtonCase{MB_YESNOCANCEL, QMessageBox::No, IDNO},
                      ButtonCase{MB_YESNO, QMessageBox::Yes, IDYES},
                      ButtonCase{MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY}));

// With two buttons Escape means Cancel; with OK alone there is nothing to cancel, and Escape gives
// the code of that one button.
TEST(QtPresenter, EscapeAnswersCancelOrTheLoneOk) {
    QtMessageBoxPresenter presenter;
    WhenBoxShows(PressEscape);
    EXPECT_EQ(presenter.Show("t", "c", MB_OKCANCEL), IDCANCEL);
    WhenBoxShows(PressEscape);
    EXPECT_EQ(presenter.Show("t", "c", MB_OK), IDOK);
}

TEST(QtPresenter, CaptionTextIconAndDefaultButton) {
    QtMessageBoxPresenter presenter;
    WhenBoxShows([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Системное сообщение"));
        EXPECT_EQ(box->text(), QStringLiteral("Close the window?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // MB_DEFBUTTON2 counts from one in the order Yes, No, so the default is No, and clicking
        // it below must answer IDNO.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->defaultButton()->click();
    });
    EXPECT_EQ(presenter.Show("Close the window?", "Системное сообщение", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDNO);
}

// A text that looks like markup (a server's or another user's) is shown as
// it is: no bold, no live link.
TEST(QtPresenter, ShowsTheTextAsPlainText) {
    QtMessageBoxPresenter presenter;
    const std::string text = "<b>Внимание</b> <a href=\"http://example.org\">ссылка</a>";
    WhenBoxShows([&text](QMessageBox* box) {
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), QString::fromStdString(text));
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(presenter.Show(text, "", MB_OK), IDOK);
}

TEST(QtPresenter, SecondBoxOpensOnTopOfTheFirstWithoutBlocking) {
    QtMessageBoxPresenter presenter;
    testenv::FakeSystemLog log;
    // MsgBox takes no presenter, so the test's own one is installed for it, and removed at the end
    // before the local object is destroyed.
    InstallPart(&TProgramParts::MessageBoxes, &presenter);
    int inner = 0;
    // Runs in the loop of the first box. The inner action is queued before the second MsgBox
    // blocks; that box is the active modal widget when the timer fires, so No goes to it. Only
    // then does the outer box get its Yes.
    WhenBoxShows([&](QMessageBox* outer) {
        WhenBoxShows([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
        inner = MsgBox("second", "c", MB_YESNO);
        outer->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(MsgBox("first", "c", MB_YESNO), IDYES);
    EXPECT_EQ(inner, IDNO);
    InstallPart(&TProgramParts::MessageBoxes, nullptr);
}

// A box asked for while a modal window holds the user (the screen lock is
// one that stays on top) belongs to that window and shares its layer, so
// that it is not stacked behind it; without one it belongs to the main window.
TEST(QtPresenter, TheBoxBelongsToTheModalWindowThatHoldsTheUser) {
    QWidget main;
    QtMessageBoxPresenter presenter(&main);
    for (const bool onTop : {false, true}) {
        QDialog lock(&main, onTop ? Qt::Dialog | Qt::WindowStaysOnTopHint : Qt::Dialog);
        lock.setWindowModality(Qt::ApplicationModal);
        QWidget* owner = nullptr;
        bool boxOnTop = false;
        // Fires inside lock.exec(), so the dialog is already the active modal window when Show is
        // called.
        QTimer::singleShot(0, [&] {
            WhenBoxShows([&](QMessageBox* box) {
                owner = box->parentWidget();
                boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                box->button(QMessageBox::Ok)->click();
            });
            presenter.Show("Неверный пароль!", "Ошибка", MB_OK);
            // Ends lock.exec(), and can come only after Show has returned from its nested loop.
            lock.accept();
        });
        lock.exec();
        EXPECT_EQ(owner, &lock) << onTop;
        EXPECT_EQ(boxOnTop, onTop);
    }
    // The dialogs of the loop are gone, so the box falls back to the parent given to the
    // constructor.
    QWidget* owner = nullptr;
    WhenBoxShows([&](QMessageBox* box) {
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    presenter.Show("text", "caption", MB_OK);
    EXPECT_EQ(owner, &main);
}

}  // namespace
