// The small forms: the dialog base's results, the waiting form's loop, the
// screen lock, the about box's language, the depository view, the sound
// options and the login dialog.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Common.h"
#include "platform/Paths.h"
#include "core/Str.h"
#include "shell/AboutForms.h"
#include "shell/Dlg.h"
#include "shell/PasswordDlg.h"
#include "shell/ScreenLock.h"
#include "shell/SndBox.h"
#include "shell/Waiting.h"
#include "tests/support/TestEnv.h"

namespace {

// Runs `step` inside the modal loop that the next call starts.
void InLoop(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

enum class Ending { Enter, Escape, CloseBox };

class DlgResults : public ::testing::TestWithParam<std::pair<Ending, int>> {};

TEST_P(DlgResults, AreTheProgramsNumbers) {
    TDlg dlg;
    InLoop([&dlg] {
        switch (GetParam().first) {
            case Ending::Enter: QTest::keyClick(&dlg, Qt::Key_Return); break;
            case Ending::Escape: QTest::keyClick(&dlg, Qt::Key_Escape); break;
            case Ending::CloseBox: dlg.close(); break;
        }
    });
    EXPECT_EQ(dlg.exec(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Endings, DlgResults,
                         ::testing::Values(std::pair{Ending::Enter, 1}, std::pair{Ending::Escape, 2},
                                           std::pair{Ending::CloseBox, 2}));

TEST(DlgLayout, HelpClosesNothingAndIsNotTheDefault) {
    TDlg dlg;
    EXPECT_TRUE(dlg.Button1->isDefault());
    EXPECT_FALSE(dlg.Button3->autoDefault());
    InLoop([&dlg] {
        dlg.Button3->click();
        EXPECT_TRUE(dlg.isVisible());
        dlg.Button2->click();
    });
    EXPECT_EQ(dlg.exec(), 2);
    EXPECT_GE(dlg.width(), 425);
}

// ---------------------------------------------------------------- waiting form

TEST(WaitingForm, RunsItsLoopUntilClosedAndRefusesEscAndTheCloseBox) {
    TWaitingForm form;
    bool returned = false;
    InLoop([&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.lblText->text(), "Обработка операции. Пожалуйста, подождите...");
        QTest::keyClick(&form, Qt::Key_Escape);
        form.close();
        EXPECT_TRUE(form.isVisible());
        // A second request while the form is up returns at once, first text kept.
        form.ShowText("second");
        EXPECT_EQ(form.lblText->text(), "Обработка операции. Пожалуйста, подождите...");
        EXPECT_FALSE(returned);
        form.Close();
    });
    form.ShowText("Обработка операции. Пожалуйста, подождите...");
    returned = true;
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

// ---------------------------------------------------------------- the lock

class ScreenLockTest : public ::testing::Test {
protected:
    testenv::FakeMessageBoxes boxes;
    QString password = "Secret1";
    TFSSaver lock{[this] { return password; }};
};

TEST_F(ScreenLockTest, OnlyTheExactPasswordUnlocks) {
    InLoop([this] {
        EXPECT_FALSE(lock.ScreenUnlocked());
        for (const char* wrong : {"secret1", "Secret", ""}) {
            lock.Password->setText(wrong);
            lock.BitBtn1Click();
            EXPECT_TRUE(lock.isVisible()) << wrong;
        }
        QTest::keyClick(&lock, Qt::Key_Escape);
        lock.close();
        EXPECT_TRUE(lock.isVisible());
        lock.Password->setText("Secret1");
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
        lock.Password->setText("wrong");
        lock.BitBtn1Click();
        lock.Password->setText("Secret1");
        lock.BitBtn1Click();
    });
    lock.exec();
    InLoop([this] {
        EXPECT_EQ(lock.Password->text(), "");
        EXPECT_FALSE(lock.ScreenUnlocked());
        EXPECT_EQ(lock.Panel1->x(), lock.width() / 2 - lock.Panel1->width() / 2);
        EXPECT_EQ(lock.Panel1->y(), lock.height() / 2 - lock.Panel1->height() / 2);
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
    LangRus = 0;
    InLoop([&about] {
        EXPECT_EQ(about.Version->text(), "Version 2.53, build 1");
        EXPECT_EQ(about.ProductName->text().toStdString(), "Trade System Client's Workplace");
        about.OKButton->click();
    });
    EXPECT_EQ(about.exec(), 1);
    LangRus = 1;
}

TEST(UpdateOpt, SaysTheClientIsOutOfDateAndLinksToTheDownloadPage) {
    LangRus = 0;
    TUpdateOpt notice;
    EXPECT_EQ(notice.windowTitle().toStdString(), "System message");
    EXPECT_EQ(notice.l_message->text().toStdString(), Str(749));
    EXPECT_EQ(notice.l_link->text().toStdString(), "Click to update");
    LangRus = 1;
}

struct DepoCase {
    const char* name;
    DepoMessage message;
    std::vector<DepoMessage> all;
    uint32_t counterpart;  // 0: none
};

class DepoCounterparts : public ::testing::TestWithParam<DepoCase> {};

TEST_P(DepoCounterparts, AreFoundByEitherCrossedReference) {
    const DepoMessage* found = FindDepoCounterpart(GetParam().message, GetParam().all);
    EXPECT_EQ(found ? found->id : 0u, GetParam().counterpart);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DepoCounterparts,
    ::testing::Values(DepoCase{"None", {1, false, "a", "R1", "R2"}, {{2, true, "b", "X", "Y"}}, 0},
                      DepoCase{"FirstRefersToSecond", {1, false, "a", "R1", "R2"}, {{2, true, "b", "R2", "Z"}}, 2},
                      DepoCase{"SecondRefersToFirst", {1, false, "a", "R1", "R2"}, {{3, true, "c", "Q", "R1"}}, 3},
                      DepoCase{"TheFirstMatchWins",
                               {1, false, "a", "R1", "R2"},
                               {{4, true, "d", "Q", "R1"}, {5, true, "e", "R2", "Q"}},
                               4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DepoMsgDlg, ShowsTheMessageLeftItsCounterpartRightAndTheJoinedComment) {
    TDepoMsgDlg dlg;
    dlg.commentText->setPlainText("first half, ");
    dlg.commentText2->setPlainText("second half");
    const DepoMessage outgoing{7, true, "the whole text", "A", "B"};
    dlg.Prepare(outgoing, {outgoing, {8, false, "the answer", "B", "C"}});
    EXPECT_EQ(dlg.inLabel->text(), "Исходящее");
    EXPECT_EQ(dlg.outLabel->text(), "Входящее");
    EXPECT_EQ(dlg.inText->toPlainText(), "the whole text");
    EXPECT_EQ(dlg.outText->toPlainText(), "the answer");
    EXPECT_EQ(dlg.commentText->toPlainText(), "first half, second half");
    EXPECT_EQ(dlg.MessageId(), 7u);
    EXPECT_FALSE(dlg.commentText2->isVisible());
    dlg.Prepare({9, false, "alone", "X", "Y"}, {});
    EXPECT_EQ(dlg.inLabel->text(), "Входящее");
    EXPECT_EQ(dlg.outText->toPlainText(), "");
}

// ---------------------------------------------------------------- the sound options

class SndBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string present = dir.path() + "present.wav";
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
    table.SndFile6 = dir.path() + "six.wav";
    table.SndFile8 = dir.path() + "eight.wav";
    box.Fill(table);
    // Row 8 stands above row 6, but row 6 is checked first.
    EXPECT_LT(box.CheckBox[7]->y(), box.CheckBox[5]->y());
    EXPECT_FALSE(box.RowsPass());
    EXPECT_EQ(boxes.shown.back().text, Str(876) + dir.path() + "six.wav");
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
    EXPECT_EQ(table.SndFile1, dir.path() + "present.wav");
    InLoop([this] {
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
    box.Edit[6]->setText("train.wav");
    box.PlayButton[6]->click();
    EXPECT_EQ(played, std::vector<std::string>{"train.wav"});
    EXPECT_EQ(box.PlayButton[6]->objectName(), "SpeedButton13");
    EXPECT_EQ(box.Browse[5]->objectName(), "SpeedButton11");
}

// ---------------------------------------------------------------- the login dialog

TEST(PasswordDlg, NothingIsShownWhileReconnectionIsSuspended) {
    TPasswordDlg dlg;
    EXPECT_EQ(dlg.ShowModal(true, true), 2);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(PasswordDlg, BothPasswordsAreEmptiedAndTheTokensOnlyAsked) {
    TPasswordDlg dlg;
    dlg.Password->setText("left over");
    dlg.UserName->setText("trader");
    InLoop([&dlg] {
        EXPECT_EQ(dlg.Password->text(), "");
        EXPECT_TRUE(dlg.EditPasswordIKey->isVisible());
        EXPECT_EQ(dlg.windowTitle().toStdString(), Str(510));
        dlg.Password->setText("trader");
        QTest::keyClick(dlg.Password, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.ShowModal(false, false), 1);
    EXPECT_EQ(dlg.Password->text(), "trader");
    InLoop([&dlg] {
        EXPECT_FALSE(dlg.EditPasswordIKey->isVisible());
        dlg.ButtonSettings->click();
    });
    EXPECT_EQ(dlg.ShowModal(false, true), TPasswordDlg::mrSettings);
}

}  // namespace
