/*
 * Passes what the connection asks on to the main window, and the four calls about stored users and
 * settings to the settings store. The window calls test main_ first: while it is null, those
 * without a result do nothing and those with one return false or an empty LoginPrompt. The
 * settings calls need no window, as settings_ is a reference bound at construction, so the store
 * has to outlive this object.
 */
#include "shell/ConnectionUiAdapter.h"

#include <QString>

#include "shell/MainForm.h"
#include "shell/Settings.h"
#include "shell/Waiting.h"

LoginPrompt TConnectionUiAdapter::ShowPasswordDlg(const std::string& nick, const std::string& notice) {
    return main_ ? main_->ShowPasswordDlg(nick, notice) : LoginPrompt{};
}

void TConnectionUiAdapter::MIConnOptClick() {
    if (main_) main_->MIConnOptClick();
}

// The window writes into the caller's string through the reference. With no window the result is
// false and the string stays as the caller had it.
bool TConnectionUiAdapter::AskKeyPassword(const std::string& nick, std::string& password) {
    return main_ && main_->AskKeyPassword(nick, password);
}

void TConnectionUiAdapter::ShowUpdateOpt() {
    if (main_) main_->ShowUpdateOpt();
}

void TConnectionUiAdapter::UpdateMenuItems(bool keepExportItem) {
    if (main_) main_->UpdateMenuItems(keepExportItem);
}

void TConnectionUiAdapter::SetCaption() {
    if (main_) main_->SetCaption();
}

void TConnectionUiAdapter::ConnectionLost(const std::string& why) {
    if (main_) main_->ShowDisconnected(why);
}

void TConnectionUiAdapter::SetText() {
    if (main_) main_->SetText();
}

void TConnectionUiAdapter::SetInterval(int seconds) {
    if (main_) main_->SetInterval(seconds);
}

void TConnectionUiAdapter::OnConnected() {
    if (main_) main_->OnConnected();
}

void TConnectionUiAdapter::EnableUpdateTimer(bool on) {
    if (main_) main_->EnableUpdateTimer(on);
}

void TConnectionUiAdapter::EnableSpeedButton2(bool on) {
    if (main_) main_->EnableSpeedButton2(on);
}

void TConnectionUiAdapter::MIRefreshClick() {
    if (main_) main_->MIRefreshClick();
}

void TConnectionUiAdapter::CloseAllWindows() {
    // Only a logout closes every window of the connection's.
    if (main_) main_->SessionWindowsClosed();
}

void TConnectionUiAdapter::Progress() {
    if (main_) main_->Progress();
}

// False also stands for "no window attached", so a caller cannot tell the two apart.
bool TConnectionUiAdapter::DesktopRestored() const { return main_ && main_->DesktopRestored(); }

void TConnectionUiAdapter::SetTime(std::int32_t packedDate, std::int32_t packedTime) {
    if (main_) main_->SetTime(packedDate, packedTime);
}

void TConnectionUiAdapter::SaveUser() { settings_.SaveUser(); }
void TConnectionUiAdapter::SetUser(const std::string& nick) { settings_.SetUser(nick); }
void TConnectionUiAdapter::SaveSystem() { settings_.SaveSystem(); }
void TConnectionUiAdapter::EraseSelected() { settings_.EraseSelected(); }

// The waiting form is reached through the window. QString::fromStdString reads the bytes as UTF-8,
// so the text must come in that encoding.
void TConnectionUiAdapter::ShowText(const std::string& text) {
    if (main_) main_->WaitingForm()->ShowText(QString::fromStdString(text));
}

void TConnectionUiAdapter::Close() {
    if (main_) main_->WaitingForm()->Close();
}
