// What the connection asks of the main window: the login dialog, the menus,
// caption and timers it updates.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include "core/Str.h"
#include "shell/AboutForms.h"
#include "shell/MainForm.h"
#include "shell/PasswordDlg.h"

LoginPrompt TMainForm::ShowPasswordDlg(const std::string& nick, const std::string& notice) {
    TPasswordDlg dlg(this);
    dlg.UserName->setText(QString::fromStdString(nick));
    dlg.SetNotice(QString::fromStdString(notice));
    dlg.TokenLogin = [this](const QString& password) {
        if (tokenLogin_) tokenLogin_(password.toStdString());
    };
    LoginPrompt prompt;
    prompt.result = dlg.ShowModal(false, options_.USBPasswdTheSame);
    prompt.nick = dlg.UserName->text().toStdString();
    prompt.password = dlg.Password->text().toStdString();
    prompt.offInstrum = dlg.OffInstrum->isChecked();
    if (prompt.result == 1) password_ = prompt.password;
    EnableDocumentCommands(engine_.facts.Session().sessionKind != 0);
    return prompt;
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
