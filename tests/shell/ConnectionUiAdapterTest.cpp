// The connection's UI as the program gives it to the engine: with the main
// window attached, the login dialog, the caption and the waiting form are
// the window's and the user's settings the store's; before the window is
// attached (and after it is let go) the login is cancelled and nothing waits.
#include <memory>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "shell/ConnectionUiAdapter.h"
#include "shell/PasswordDlg.h"
#include "shell/Waiting.h"
#include "tests/shell/ShellFixture.h"

namespace {

class ConnectionUi : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ui = std::make_unique<TConnectionUiAdapter>(*settings);
        ui->Attach(main.get());
    }
    std::unique_ptr<TConnectionUiAdapter> ui;
};

TEST_F(ConnectionUi, TheLoginDialogIsTheWindowsAndItsPasswordStaysForTheLock) {
    QTimer::singleShot(0, [this] {
        auto* dlg = main->findChild<TPasswordDlg*>();
        ASSERT_NE(dlg, nullptr);
        dlg->UserName->setText("broker");
        QTest::keyClicks(dlg->Password, "Secret1");
        QTest::keyClick(dlg->Password, Qt::Key_Return);
    });
    const LoginPrompt prompt = ui->ShowPasswordDlg("trader", {});
    EXPECT_EQ(prompt.result, 1);
    EXPECT_EQ(prompt.nick, "broker");
    EXPECT_EQ(prompt.password, "Secret1");
}

TEST_F(ConnectionUi, TheWaitingFormShowsUntilTheRequestIsAnswered) {
    QTimer::singleShot(0, [this] {
        EXPECT_TRUE(main->WaitingForm()->isVisible());
        ui->ShowText("second");  // returns at once
        ui->Close();
    });
    ui->ShowText("Обработка операции. Пожалуйста, подождите...");
    EXPECT_FALSE(main->WaitingForm()->isVisible());
    ui->Close();  // nothing to close
}

TEST_F(ConnectionUi, TheUsersSettingsAreTheStores) {
    LogIn(utBroker, "broker");
    ui->SetUser("broker");
    EXPECT_EQ(settings->CurrentUser(), "broker");
}

TEST_F(ConnectionUi, WithoutAWindowTheLoginIsCancelledAndNothingWaits) {
    main->SetDesktopRestored(true);
    EXPECT_TRUE(ui->DesktopRestored());
    ui->Attach(nullptr);
    EXPECT_EQ(ui->ShowPasswordDlg("trader", {}).result, 2);
    EXPECT_FALSE(ui->DesktopRestored());
    ui->ShowText("nobody waits");
    ui->SetCaption();
    EXPECT_FALSE(main->WaitingForm()->isVisible());
}

}  // namespace
