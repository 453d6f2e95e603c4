// What the connection asks of the main window: the login dialog, the menus,
// caption and timers it updates.
#include <QAction>
#include <QByteArray>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <openssl/crypto.h>

#include "core/Str.h"
#include "net/KeyFiles.h"
#include "shell/AboutForms.h"
#include "shell/MainForm.h"
#include "shell/KeyPasswordDlg.h"
#include "shell/PasswordDlg.h"

std::string TMainForm::SecretUtf8(const QString& text) {
    // Through a buffer of our own that is wiped: the conversion's own copy
    // would stay in freed memory.
    QByteArray utf8 = text.toUtf8();
    std::string bytes(utf8.constData(), std::size_t(utf8.size()));
    OPENSSL_cleanse(utf8.data(), std::size_t(utf8.size()));
    return bytes;
}

LoginPrompt TMainForm::ShowPasswordDlg(const std::string& nick, const std::string& notice) {
    TPasswordDlg dlg(this);
    dlg.UserName->setText(QString::fromStdString(nick));
    dlg.SetNotice(QString::fromStdString(notice));
    dlg.TokenLogin = [this](const QString& password) {
        std::string typed = SecretUtf8(password);
        if (tokenLogin_) tokenLogin_(typed);
        WipeString(typed);
    };
    LoginPrompt prompt;
    prompt.result = dlg.ShowModal(false, options_.USBPasswdTheSame);
    prompt.nick = dlg.UserName->text().toStdString();
    prompt.password = SecretUtf8(dlg.Password->text());
    prompt.offInstrum = dlg.OffInstrum->isChecked();
    // The connection holds the password for the session; the window keeps none.
    dlg.WipePasswords();
    EnableDocumentCommands(engine_.facts.Session().sessionKind != 0);
    return prompt;
}

bool TMainForm::AskKeyPassword(const std::string& nick, std::string& password) {
    TKeyPasswordDlg dlg(QString::fromStdString(nick), this);
    const bool given = dlg.exec() == TDlg::mrOk;
    password = SecretUtf8(dlg.Password->text());
    WipeField(*dlg.Password);
    return given;
}

void TMainForm::EnableDocumentCommands(bool on) {
    // The document commands need an SSL session.
    for (const char* name : {"N16", "N17", "SpeedButtonGetDocsFromServer", "SpeedButtonViewDocsLocal"})
        SetEnabled(name, on);
}

void TMainForm::ShowUpdateOpt() { UpdateOpt()->exec(); }

void TMainForm::UpdateMenuItems(bool keepExportItem) {
    const bool exportShown = Action("N15")->isVisible();
    UpdateMenuItems();
    if (keepExportItem) Action("N15")->setVisible(exportShown);
}

void TMainForm::OnConnected() {
    ClockTimer.start();
    Q_EMIT OrderTimerInterval(options_.UpdateTime * 1000);
}

void TMainForm::EnableUpdateTimer(bool on) {
    if (on)
        UpdateTimer.start();
    else
        UpdateTimer.stop();
}

void TMainForm::EnableSpeedButton2(bool on) {
    SetEnabled("SpeedButton2", on);
}
