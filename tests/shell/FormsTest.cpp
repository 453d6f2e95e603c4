// The small forms: the waiting form's loop, the screen lock, the about box's
// language, the depository view, the sound options, the login dialog and the
// firm-and-sector picker.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/ItemGroup.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/Currency.h"
#include "platform/Paths.h"
#include "security/SetPwdDlg.h"
#include "shell/AboutForms.h"
#include "shell/ConnDlg.h"
#include "shell/DepoMsgView.h"
#include "shell/FirmSecDlg.h"
#include "shell/PasswordDlg.h"
#include "shell/ScreenLock.h"
#include "shell/SndBox.h"
#include "shell/Waiting.h"
#include "tests/support/TestEnv.h"

namespace {

// Runs `step` inside the modal loop that the next call starts.
void InLoop(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

// ---------------------------------------------------------------- results

// The small forms end with the program's numbers, whichever way they end.
struct FormCase {
    const char* name;
    // Makes a new dialog for each case, so nothing carries over from one ending to the next.
    std::function<std::unique_ptr<TDlg>()> make;
    // Object name by which the button is looked up, not its caption.
    const char* ok;
    const char* cancel;  // none: the form has no Cancel button, its close box stands in
};

// The values index the name table in CaseName, so the order in both has to match.
enum class Ending { Ok, Cancel, Escape };

// Joins form and ending into the test's name, for instance "LoginEscape".
std::string CaseName(const ::testing::TestParamInfo<std::tuple<FormCase, Ending>>& info) {
    static const char* const endings[] = {"Ok", "Cancel", "Escape"};
    return std::string(std::get<0>(info.param).name) + endings[int(std::get<1>(info.param))];
}

class SmallFormResults : public ::testing::TestWithParam<std::tuple<FormCase, Ending>> {};

TEST_P(SmallFormResults, AreTheProgramsNumbers) {
    const auto& [form, ending] = GetParam();
    std::unique_ptr<TDlg> dlg = form.make();
    // Queued before exec, which blocks until the dialog ends. The init-captures are needed because
    // C++17 does not let a lambda capture structured bindings directly. Holding references is
    // fine, as the step runs while this function waits in exec.
    InLoop([&dlg, &form = form, ending = ending] {
        switch (ending) {
            case Ending::Ok: dlg->findChild<QPushButton*>(form.ok)->click(); break;
            case Ending::Cancel:
                if (form.cancel) dlg->findChild<QPushButton*>(form.cancel)->click();
                else dlg->close();
                break;
            case Ending::Escape: QTest::keyClick(dlg.get(), Qt::Key_Escape); break;
        }
    });
    // Cancel, Escape and the close box must all give 2, where a plain QDialog would return 0 when
    // rejected.
    EXPECT_EQ(dlg->exec(), ending == Ending::Ok ? 1 : 2);
}

// Six forms times three endings make 18 tests.
INSTANTIATE_TEST_SUITE_P(
    Forms, SmallFormResults,
    ::testing::Combine(
        ::testing::Values(
            FormCase{"Connection",
                     [] {
                         // OK takes only a port that is one.
                         auto dlg = std::make_unique<TConnDlg>();
                         dlg->Port->setText("1530");
                         return dlg;
                     },
                     "OKBtn", "CancelBtn"},
            FormCase{"Login", [] { return std::make_unique<TPasswordDlg>(); }, "OKBtn", "CancelBtn"},
            FormCase{"SetPassword", [] { return std::make_unique<TSetPwdForm>(); }, "OKBtn", "CancelBtn"},
            FormCase{"Sounds", [] { return std::make_unique<TSndBox>(nullptr); }, "Button1", "Button2"},
            FormCase{"Depository", [] { return std::make_unique<TDepoMsgDlg>(); }, "Button1", "Button2"},
            FormCase{"About", [] { return std::make_unique<TAboutBox>(); }, "OKButton", nullptr}),
        ::testing::Values(Ending::Ok, Ending::Cancel, Ending::Escape)),
    CaseName);

// ---------------------------------------------------------------- waiting form

TEST(WaitingForm, RunsItsLoopUntilClosedAndRefusesEscAndTheCloseBox) {
    TWaitingForm form;
    // Set only after the outer ShowText has come back, which lets the step check that the loop is
    // still running.
    bool returned = false;
    InLoop([&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.lblText->text(), "Обработка операции. Пожалуйста, подождите...");
        QTest::keyClick(&form, Qt::Key_Escape);
        // This is QWidget's close, the same as the close box, and the form refuses it. The
        // program's own Close with a capital C is what ends the loop.
        form.close();
        EXPECT_TRUE(form.isVisible());
        // A second request while the form is up returns at once, first text kept.
        form.ShowText("second");
        EXPECT_EQ(form.lblText->text(), "Обработка операции. Пожалуйста, подождите...");
        // The inner ShowText has returned by now but the outer one has not, so the second request
        // neither started a loop of its own nor ended the first.
        EXPECT_FALSE(returned);
        form.Close();
    });
    // Blocks until the queued step calls Close.
    form.ShowText("Обработка операции. Пожалуйста, подождите...");
    returned = true;
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    // The text beside the busy sign, 299 wide, is shown whole in this
    // platform's font, which is wider than one line of that width holds.
    EXPECT_EQ(form.lblText->x(), 88);
    // From x 88 a width of 299 puts the label's right edge at 386 (QRect counts the last pixel),
    // and the form must be at least that wide.
    EXPECT_EQ(form.lblText->width(), 299);
    EXPECT_LE(form.lblText->geometry().right(), form.width());
    // The height the text needs when wrapped at 299 must fit the label, or its last line would be
    // cut off.
    EXPECT_LE(form.lblText->heightForWidth(299), form.lblText->height());
}

// ---------------------------------------------------------------- the lock

// The please-wait dialog takes the keyboard while it is up and gives it
// back to the window and control that had it: a keyboard user who
// connected an instrument goes on in its grid.
TEST(PleaseWait, GivesTheKeyboardBackWhenItGoes) {
    // Two sub-windows with an edit each, so that both the active sub-window and the control with
    // the focus can be checked afterwards.
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto* first = new QLineEdit;
    first->setObjectName("first");
    auto* second = new QLineEdit;
    second->setObjectName("second");
    area->addSubWindow(first)->show();
    QMdiSubWindow* sub = area->addSubWindow(second);
    sub->show();
    main.show();
    main.activateWindow();
    // The window system activates windows in its own time, hence the wait. Without an active
    // window no control gets the focus and the rest would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 30000));
    area->setActiveSubWindow(sub);
    second->setFocus();
    // The second edit must really have the focus before the dialog shows, as this is the state to
    // be restored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }, 30000));
    TPleaseWait wait(&main);
    wait.show();
    // Meanwhile another window became the active one.
    area->setActiveSubWindow(area->subWindowList().first());
    // Moves the focus away as well. If it stayed on the second edit, the test would pass even if
    // Finish restored nothing.
    first->setFocus();
    wait.Finish();
    EXPECT_FALSE(wait.isVisible());
    // Waits again, because the focus may come back only after some events have been handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }, 30000));
    EXPECT_EQ(area->activeSubWindow(), sub);
}

// The please-wait form is made once for the run: its cancel button speaks
// the language of the moment it comes, and follows a switch while it is up.
TEST(PleaseWait, TheCancelButtonSpeaksTheLanguageSetSinceItWasMade) {
    struct Case {
        int madeIn;
        int shownIn;
    };
    // Made Russian and shown English, the reverse, and one pair without a change between the two.
    const Case cases[] = {{1, 0}, {0, 1}, {1, 1}};
    const auto caption = [](int russian) { return std::string(russian == 1 ? "Отменить вход" : "Cancel the login"); };
    for (const Case& c : cases) {
        LangRus = c.madeIn;
        TPleaseWait wait;
        wait.show();
        // This first showing in the language it was made in gives the form a caption that the next
        // showing has to replace.
        wait.Finish();
        LangRus = c.shownIn;
        wait.show();
        EXPECT_EQ(wait.CancelBtn->text().toStdString(), caption(c.shownIn)) << c.madeIn << " then " << c.shownIn;
        // Switched while it is up.
        LangRus = 1 - c.shownIn;
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once, so the caption can be checked on the next line without
        // running an event loop.
        QApplication::sendEvent(&wait, &change);
        EXPECT_EQ(wait.CancelBtn->text().toStdString(), caption(LangRus)) << "switched while up from " << c.shownIn;
        wait.Finish();
    }
    // The language is global, and the loop leaves it at whatever the last case switched to.
    LangRus = 1;
}

class ScreenLockTest : public ::testing::Test {
protected:
    testenv::FakeMessageBoxes boxes;
    QString password = "Secret1";
    // The check reads the password member through the captured this at each attempt, so a test can
    // change the password while the lock is up.
    TFSSaver lock{[this](const QString& typed) { return typed == password; }};
};

TEST_F(ScreenLockTest, OnlyTheExactPasswordUnlocks) {
    InLoop([this] {
        EXPECT_FALSE(lock.ScreenUnlocked());
        // Wrong case, one letter short, and empty: the comparison has to be exact, and each
        // attempt brings up one message box.
        for (const char* wrong : {"secret1", "Secret", ""}) {
            lock.Password->setText(wrong);
            lock.BitBtn1Click();
            EXPECT_TRUE(lock.isVisible()) << wrong;
        }
        // Neither Escape nor closing the window may open the lock. They add no message box either,
        // since the count after the run is still the three wrong attempts.
        QTest::keyClick(&lock, Qt::Key_Escape);
        lock.close();
        EXPECT_TRUE(lock.isVisible());
        lock.Password->setText("Secret1");
        // Return in the edit has to do the same as the button.
        QTest::keyClick(lock.Password, Qt::Key_Return);
    });
    EXPECT_EQ(lock.exec(), 1);
    EXPECT_TRUE(lock.ScreenUnlocked());
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].text, "Неверный пароль!");
    EXPECT_EQ(boxes.shown[0].caption, "Ошибка");
}

TEST_F(ScreenLockTest, ShowingItAgainClearsTheEditAndCentresThePanel) {
    InLoop([this] {
        // A wrong attempt followed by the right one leaves "Secret1" in the edit when the lock
        // closes. The second showing must not offer it again.
        lock.Password->setText("wrong");
        lock.BitBtn1Click();
        lock.Password->setText("Secret1");
        lock.BitBtn1Click();
    });
    lock.exec();
    InLoop([this] {
        EXPECT_EQ(lock.Password->text(), "");
        // The flag from the first run must be cleared as well, or the lock would count as open
        // while it is up.
        EXPECT_FALSE(lock.ScreenUnlocked());
        // Both halves are integer divisions, so with odd sizes the panel may sit one pixel off the
        // true centre.
        EXPECT_EQ(lock.Panel1->x(), lock.width() / 2 - lock.Panel1->width() / 2);
        EXPECT_EQ(lock.Panel1->y(), lock.height() / 2 - lock.Panel1->height() / 2);
        // Changes what the check compares with while the lock is showing. The edit is empty
        // already, so the next click matches.
        password.clear();
        lock.BitBtn1Click();  // an empty edit unlocks an empty password
    });
    EXPECT_EQ(lock.exec(), 1);
}

// ---------------------------------------------------------------- about, update, depository

TEST(AboutBox, TakesTheLanguageOfTheMomentWhenShown) {
    LangRus = 1;
    TAboutBox about;
    EXPECT_EQ(about.windowTitle().toStdString(), Str(614));
    EXPECT_EQ(about.Version->text(), "Версия 2.53, сборка 1");
    // Switched after the box was made, so the texts have to be set anew when it is shown and not
    // just in the constructor.
    LangRus = 0;
    InLoop([&about] {
        EXPECT_EQ(about.Version->text(), "Version 2.53, build 1");
        EXPECT_EQ(about.ProductName->text().toStdString(), "Trade System Client's Workplace");
        about.OKButton->click();
    });
    EXPECT_EQ(about.exec(), 1);
    // Sets the global language back to Russian for the tests that follow.
    LangRus = 1;
}

TEST(UpdateOpt, SaysTheClientIsOutOfDateAndLinksToTheDownloadPage) {
    // Set before the notice is made, because its texts are read without showing it.
    LangRus = 0;
    TUpdateOpt notice;
    EXPECT_EQ(notice.windowTitle().toStdString(), "System message");
    EXPECT_EQ(notice.l_message->text().toStdString(), Str(749));
    EXPECT_EQ(notice.l_link->text().toStdString(), "Click to update");
    LangRus = 1;
}

struct DepoCase {
    const char* name;
    // The braces give id, whether it is outgoing, text, the message's own reference and the
    // reference it points to.
    DepoMessage message;
    std::vector<DepoMessage> all;
    // Compared with the id found, where no result counts as 0, so no message in the cases may have
    // id 0.
    uint32_t counterpart;  // 0: none
};

class DepoCounterparts : public ::testing::TestWithParam<DepoCase> {};

TEST_P(DepoCounterparts, AreFoundByEitherCrossedReference) {
    // The list may hold the message itself, which must be passed over.
    const DepoMessage* found = FindDepoCounterpart(GetParam().message, GetParam().all);
    EXPECT_EQ(found ? found->id : 0u, GetParam().counterpart);
}

// A match needs one message's second reference to equal the other's first. With R1 and R2 asked
// for, an entry with R2 and Z matches one way and an entry with Q and R1 the other. If several
// match, the list order decides: 4 comes before 5.
INSTANTIATE_TEST_SUITE_P(
    Lists, DepoCounterparts,
    ::testing::Values(DepoCase{"None", {1, false, "a", "R1", "R2"}, {{2, true, "b", "X", "Y"}}, 0},
                      DepoCase{"FirstRefersToSecond", {1, false, "a", "R1", "R2"}, {{2, true, "b", "R2", "Z"}}, 2},
                      DepoCase{"SecondRefersToFirst", {1, false, "a", "R1", "R2"}, {{3, true, "c", "Q", "R1"}}, 3},
                      DepoCase{"TheFirstMatchWins",
                               {1, false, "a", "R1", "R2"},
                               {{4, true, "d", "Q", "R1"}, {5, true, "e", "R2", "Q"}},
                               4},
                      // Its two references equal, a message would answer itself.
                      DepoCase{"NeverItself", {1, false, "a", "R", "R"}, {{1, false, "a", "R", "R"}, {2, true, "b", "R", "Z"}}, 2},
                      DepoCase{"AloneWithEqualReferences", {1, false, "a", "R", "R"}, {{1, false, "a", "R", "R"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DepoMsgDlg, ShowsTheMessageLeftItsCounterpartRightAndTheJoinedComment) {
    TDepoMsgDlg dlg;
    // The comment comes in two memos. Prepare puts the second behind the first, so the first then
    // holds the whole text.
    dlg.commentText->setPlainText("first half, ");
    dlg.commentText2->setPlainText("second half");
    const DepoMessage outgoing{7, true, "the whole text", "A", "B"};
    // The message itself is in the list too. Its second reference B equals the first reference of
    // message 8, which makes that one the counterpart.
    dlg.Prepare(outgoing, {outgoing, {8, false, "the answer", "B", "C"}});
    EXPECT_EQ(dlg.inLabel->text(), "Исходящее");
    EXPECT_EQ(dlg.outLabel->text(), "Входящее");
    EXPECT_EQ(dlg.inText->toPlainText(), "the whole text");
    EXPECT_EQ(dlg.outText->toPlainText(), "the answer");
    EXPECT_EQ(dlg.commentText->toPlainText(), "first half, second half");
    EXPECT_EQ(dlg.MessageId(), 7u);
    EXPECT_FALSE(dlg.commentText2->isVisible());
    // Prepares the same dialog again with an empty list: the answer from the first time must not
    // stay on the right.
    dlg.Prepare({9, false, "alone", "X", "Y"}, {});
    EXPECT_EQ(dlg.inLabel->text(), "Входящее");
    EXPECT_EQ(dlg.outText->toPlainText(), "");
}

// A depository message's Properties: the view shows its text, its direction
// and the comment the item put into the bound memos, and OK closes it.
TEST(DepoMsgView, ShowsTheMessageThatAsksForItAndClosesOnOK) {
    TDepoMsgView view;
    TDepoMsg message(nullptr);
    message.ObjID = 12;
    message.Outgoing = 1;
    message.Text1 = "MT540 ";
    message.Text2 = "continued";
    message.Reference = "REF-12";
    // Written through the binding before the form is shown, the way an item fills in its comment;
    // the form then joins the two parts.
    view.Binding().commentText->SetText("принято, ");
    view.Binding().commentText2->SetText("исполнено");
    TDepoMsgDlg& form = view.Form();
    // Records that the step ran. Without it the checks inside could be skipped unnoticed if Show
    // returned early.
    bool shown = false;
    // Giving the form as context ties the timer to it: were the form gone, the step would not run
    // on a dead object.
    QTimer::singleShot(0, &form, [&] {
        shown = form.isVisible();
        EXPECT_EQ(form.MessageId(), 12u);
        EXPECT_EQ(form.inLabel->text(), "Исходящее");
        EXPECT_EQ(form.inText->toPlainText(), "MT540 continued");
        EXPECT_EQ(form.outText->toPlainText(), "") << "no counterpart";
        EXPECT_EQ(form.commentText->toPlainText(), "принято, исполнено");
        form.Button1->click();
    });
    // Comes back only when the form is closed, which the queued click on Button1 does.
    view.Show(message);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form.isVisible());
}

// ---------------------------------------------------------------- the sound options

class SndBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string present = dir.path() + "present.wav";
        // The rows are checked for a file on disk, so it must really be there. The content does
        // not matter, since nothing here decodes it.
        ASSERT_TRUE(WriteFileAtomically(present, "RIFF"));
        for (std::string* f : {&table.SndFile1, &table.SndFile2, &table.SndFile3, &table.SndFile4, &table.SndFile5,
                               &table.SndFile6, &table.SndFile7, &table.SndFile8})
            *f = present;
    }
    testenv::TempDir dir;
    testenv::FakeMessageBoxes boxes;
    MainFormSettings table;
    std::vector<std::string> played;
    TSndBox box{[this](const std::string& f) { played.push_back(f); }};
};

TEST_F(SndBoxTest, RowsStandInTheirOrderAndTheFirstMissingSwitchedOnFileIsNamed) {
    // Only the names are put into the table. The files are never created, and that is what makes
    // rows 6 and 8 fail.
    table.SndFile6 = dir.path() + "six.wav";
    table.SndFile8 = dir.path() + "eight.wav";
    box.Fill(table);
    // Row 8 stands above row 6, but row 6 is checked first.
    EXPECT_LT(box.CheckBox[7]->y(), box.CheckBox[5]->y());
    EXPECT_FALSE(box.RowsPass());
    EXPECT_EQ(boxes.shown.back().text, Str(876) + dir.path() + "six.wav");
    // A row that is switched off is not checked. With row 6 out of the way the next missing file,
    // that of row 8, gets named.
    box.CheckBox[5]->setChecked(false);
    EXPECT_FALSE(box.RowsPass());
    EXPECT_EQ(boxes.shown.back().text, Str(876) + dir.path() + "eight.wav");
    box.CheckBox[7]->setChecked(false);
    EXPECT_TRUE(box.RowsPass());
}

TEST_F(SndBoxTest, CancelKeepsTheTableAndOkStoresTheRows) {
    InLoop([this] {
        box.Edit[0]->setText("changed.wav");
        box.Button2->click();
    });
    EXPECT_EQ(box.ShowModal(table), 2);
    // The edit was changed before Cancel, so the rows must reach the table on OK alone.
    EXPECT_EQ(table.SndFile1, dir.path() + "present.wav");
    InLoop([this] {
        // Switching the row off lets OK pass although "nowhere.mp3" does not exist; the name is
        // stored all the same.
        box.CheckBox[2]->setChecked(false);
        box.Edit[2]->setText("nowhere.mp3");
        box.Button1->click();
    });
    EXPECT_EQ(box.ShowModal(table), 1);
    EXPECT_FALSE(table.Snd3);
    EXPECT_EQ(table.SndFile3, "nowhere.mp3");
}

TEST_F(SndBoxTest, ThePlayButtonTriesTheRowsFile) {
    box.Fill(table);
    // Changed after the fill, so the button has to take the text in the edit and not the name in
    // the table.
    box.Edit[6]->setText("train.wav");
    box.PlayButton[6]->click();
    EXPECT_EQ(played, std::vector<std::string>{"train.wav"});
    EXPECT_EQ(box.PlayButton[6]->objectName(), "SpeedButton13");
    EXPECT_EQ(box.Browse[5]->objectName(), "SpeedButton11");
}

// ---------------------------------------------------------------- the login dialog

TEST(PasswordDlg, NothingIsShownWhileReconnectionIsSuspended) {
    TPasswordDlg dlg;
    // No step is queued to close the dialog: if it did open, this call would not return.
    EXPECT_EQ(dlg.ShowModal(true, true), 2);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(PasswordDlg, BothPasswordsAreEmptiedAndTheTokensOnlyAsked) {
    TPasswordDlg dlg;
    // Text from an earlier use, which the next showing must not offer again.
    dlg.Password->setText("left over");
    dlg.UserName->setText("trader");
    InLoop([&dlg] {
        EXPECT_EQ(dlg.Password->text(), "");
        // The second argument of ShowModal is false here, and this shows the token's field; with
        // true, in the second run below, it is hidden.
        EXPECT_TRUE(dlg.EditPasswordIKey->isVisible());
        EXPECT_EQ(dlg.windowTitle().toStdString(), Str(510));
        dlg.Password->setText("trader");
        QTest::keyClick(dlg.Password, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.ShowModal(false, false), 1);
    // The password stays in the field after OK, because the caller reads it from there once
    // ShowModal has returned.
    EXPECT_EQ(dlg.Password->text(), "trader");
    InLoop([&dlg] {
        EXPECT_FALSE(dlg.EditPasswordIKey->isVisible());
        dlg.ButtonSettings->click();
    });
    // The settings button ends the dialog with a number of its own, which the caller can tell from
    // OK and Cancel.
    EXPECT_EQ(dlg.ShowModal(false, true), TPasswordDlg::mrSettings);
}

// The passwords are overwritten where the fields hold them before the
// fields free them, as the dialog prepares and as it goes: a copy of a
// field's text (which shares its buffer) then reads zeros.
TEST(PasswordDlg, ThePasswordsAreWipedWhereTheFieldsHoldThem) {
    auto dlg = std::make_unique<TPasswordDlg>();
    QTest::keyClicks(dlg->Password, "Qx9-Secret");
    dlg->EditPasswordIKey->setText("token-secret");
    // QString copies share one buffer until one of them is written to. These copies keep the
    // buffers alive after the fields are gone, so what was left in them can be read.
    const QString typed = dlg->Password->text(), token = dlg->EditPasswordIKey->text();
    ASSERT_EQ(typed, "Qx9-Secret");
    dlg.reset();
    // The length stays 10, one zero for each letter of "Qx9-Secret"; the token's 12 letters become
    // 12 zeros. If the fields had only been emptied, the copies would still hold the words.
    EXPECT_EQ(typed, QString(10, QChar(0)));
    EXPECT_EQ(token, QString(12, QChar(0)));

    TPasswordDlg again;
    again.Password->setText("left over");
    const QString left = again.Password->text();
    // Preparing the dialog wipes as well: the nine characters of "left over" become zeros before
    // the field is emptied.
    again.Prepare(true);
    EXPECT_EQ(left, QString(9, QChar(0)));
    EXPECT_EQ(again.Password->text(), "");
}

// ---------------------------------------------------------------- the set-password form

// The form as the dialog runs it: the new-password edits emptied every
// time, the old one only typed into (white) when it is asked for, and
// what was typed read back.
TEST(SetPwdForm, EmptiesTheNewPasswordsAndAsksTheOldOneOnlyWhenTold) {
    TSetPwdDlg dlg([] { return false; });
    TSetPwdForm& form = dlg.Form();
    // Left from an earlier use, to show that Prepare empties both edits.
    form.Enter->setText("left over");
    form.Confirm->setText("left over");
    // The second argument asks for the old password as well, which opens its edit and puts the
    // focus there.
    dlg.Prepare("New password for User trader", true);
    InLoop([&form] {
        EXPECT_EQ(form.windowTitle(), "New password for User trader");
        EXPECT_EQ(form.Enter->text(), "");
        EXPECT_EQ(form.Confirm->text(), "");
        EXPECT_TRUE(form.Old->isEnabled());
        EXPECT_EQ(form.Old->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(form.focusWidget(), form.Old);
        EXPECT_EQ(form.Enter->echoMode(), QLineEdit::Password);
        EXPECT_EQ(form.Old->echoMode(), QLineEdit::Password);
        QTest::keyClicks(form.Old, "OldPass11");
        form.Enter->setText("NewPass22");
        // Differs from the first entry on purpose. The form does not compare the two: it ends with
        // OK and hands both on, so the comparison is left to the caller.
        form.Confirm->setText("NewPass23");
        form.OKBtn->click();
    });
    EXPECT_EQ(dlg.Exec(), 1);
    EXPECT_EQ(dlg.Old(), "OldPass11");
    EXPECT_EQ(dlg.Entered(), "NewPass22");
    EXPECT_EQ(dlg.Confirmed(), "NewPass23");

    // The same form is used again without the old password: "OldPass11" must be gone, the edit
    // grey and closed, and the focus on the first new password.
    dlg.Prepare("New password for User broker", false);
    InLoop([&form] {
        EXPECT_FALSE(form.Old->isEnabled());
        EXPECT_EQ(form.Old->text(), "");
        EXPECT_EQ(form.Old->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(form.focusWidget(), form.Enter);
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.Exec(), 2);
}

// ---------------------------------------------------------------- the firm-and-sector picker

template <TWndType W>
class NamedItem final : public TItem {
public:
    // Hands the group to the base; the item still has to be put in with Add.
    NamedItem(uint32_t id, TItemGroup* g, std::string n) : TItem(id, g), name_(std::move(n)) {}
    TWndType WndType() const override { return W; }
    std::string Name() const override { return name_; }

private:
    std::string name_;
};

// Firms ALFA (11) and BETA (12), sectors MAIN (21) and DEBT (22).
class FirmSecDlgTest : public ::testing::Test {
protected:
    // The rows appear in the dialog by name, while ShowModal and the model use the ids given here.
    FirmSecDlgTest() {
        Add<wtFirms>(*firms, 11, "ALFA");
        Add<wtFirms>(*firms, 12, "BETA");
        Add<wtSectors>(*sectors, 21, "MAIN");
        Add<wtSectors>(*sectors, 22, "DEBT");
    }
    ~FirmSecDlgTest() override {
        // The groups free their items, then the lists go.
        firms.reset();
        sectors.reset();
        FreeWndInfoTable();
    }
    template <TWndType W>
    static void Add(TItemGroup& group, uint32_t id, const char* name) {
        auto* item = new NamedItem<W>(id, &group, name);
        // A group that accepts the item frees it later. On any result but 0 it has not taken the
        // item, which must then be deleted here.
        if (group.Add(item) != 0) delete item;
    }
    static QStringList Rows(const QListWidget* box) {
        QStringList rows;
        for (int i = 0; i < box->count(); ++i) rows << box->item(i)->text();
        return rows;
    }
    // A null string stands for no selection, and it compares equal to "".
    static QString Selected(const QListWidget* box) {
        const auto rows = box->selectedItems();
        return rows.isEmpty() ? QString() : rows.front()->text();
    }
    static void Click(QListWidget* box, const QString& row) {
        const auto found = box->findItems(row, Qt::MatchExactly);
        // Names must be unique in the list. On a failure ASSERT leaves this helper only, and the
        // calling test goes on.
        ASSERT_EQ(found.size(), 1) << row.toStdString();
        // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and
        // not to the list widget. The list has to be laid out by then, which is why this is called
        // while the dialog is up.
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(found.front()).center());
    }

    testenv::FakeMessageBoxes boxes;
    std::unique_ptr<TItemGroup> firms = std::make_unique<TItemGroup>(4, wtFirms, nullptr);
    std::unique_ptr<TItemGroup> sectors = std::make_unique<TItemGroup>(70, wtSectors, nullptr);
    TFirmSecDlg dlg;
};

TEST_F(FirmSecDlgTest, ShowsBothListsSideBySideWithTheGivenRowsSelected) {
    InLoop([this] {
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Выбор фирмы и сектора"));
        EXPECT_EQ(dlg.Label1->text(), QString::fromUtf8("Фирма:"));
        EXPECT_EQ(dlg.Label2->text(), QString::fromUtf8("Сектор:"));
        EXPECT_LT(dlg.FListBox->geometry().right(), dlg.SListBox->geometry().left());
        EXPECT_EQ(Rows(dlg.FListBox), (QStringList{"ALFA", "BETA"}));
        EXPECT_EQ(Rows(dlg.SListBox).size(), 2);
        EXPECT_EQ(Selected(dlg.FListBox), "BETA");
        // Sector 0 was passed in, which names none, so the list opens with nothing selected.
        EXPECT_EQ(Selected(dlg.SListBox), "");
        EXPECT_EQ(dlg.FListBox->selectionMode(), QAbstractItemView::SingleSelection);
        Click(dlg.SListBox, "DEBT");
        // The firm passed in was 12, BETA. The click moves the single selection to ALFA, and the
        // model ends with 11 and not with the value it was given.
        Click(dlg.FListBox, "ALFA");
        EXPECT_EQ(Selected(dlg.FListBox), "ALFA");
        QTest::keyClick(&dlg, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.ShowModal(12, 0), 1);
    EXPECT_EQ(dlg.Model().Firm(), 11u);
    EXPECT_EQ(dlg.Model().Sector(), 22u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FirmSecDlgTest, OkWithoutASectorAsksAndEscapeThenCancels) {
    // The question comes between two showings: the second is left by Escape.
    boxes.whileOpen = [this] {
        InLoop([this] {
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(Selected(dlg.FListBox), "ALFA");
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
    };
    // Return answers OK in the first showing, where no sector is selected.
    InLoop([this] { QTest::keyClick(&dlg, Qt::Key_Return); });
    // Sector 99 is not in the list, so it counts as none chosen, while firm 11 selects ALFA. The
    // call spans both showings and returns the result of the second.
    EXPECT_EQ(dlg.ShowModal(11, 99), 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Select a sector, please!");
    // The low four bits of the flags hold the set of buttons: a single OK here, with no way to
    // answer no.
    EXPECT_EQ(boxes.shown[0].flags & 0xFu, unsigned(MB_OK));
    // ALFA was selected, but a cancelled dialog must not pass the choice to the model.
    EXPECT_EQ(dlg.Model().Firm(), 0u);
}

}  // namespace
