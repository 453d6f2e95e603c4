#pragma once
// The connection's UI as the program gives it to the engine: what the
// connection control asks of the windows (IConnectionUi) and the waiting
// form of pending requests (IWaitingForm). The user's settings it switches
// and saves are the settings store's; the dialogs, menus, caption, timers
// and forms are the main window's.
//
// The program makes it before the engine and the main window (the engine
// needs it, the window needs the engine), attaches the window once the
// window is built and lets it go before the window goes. The connection
// starts from the window's timers, so nothing asks while no window is
// attached; what would ask then meets no window (the login is cancelled).
#include <string>

#include "net/ConnectionUi.h"
#include "net/ProtocolUi.h"

class TMainForm;
class TSettings;

class TConnectionUiAdapter final : public IConnectionUi, public IWaitingForm {
public:
    explicit TConnectionUiAdapter(TSettings& settings) : settings_(settings) {}

    //! The window that answers from now on (none: no window any more).
    void Attach(TMainForm* main) { main_ = main; }

    // ---- IConnectionUi
    LoginPrompt ShowPasswordDlg(const std::string& nick, const std::string& notice) override;
    void MIConnOptClick() override;
    bool AskKeyPassword(const std::string& nick, std::string& password) override;
    void ShowUpdateOpt() override;
    void UpdateMenuItems(bool keepExportItem) override;
    void SetCaption() override;
    void ConnectionLost(const std::string& why) override;
    void SetText() override;
    void SetInterval(int seconds) override;
    void OnConnected() override;
    void EnableUpdateTimer(bool on) override;
    void EnableSpeedButton2(bool on) override;
    void MIRefreshClick() override;
    void CloseAllWindows() override;
    void Progress() override;
    bool DesktopRestored() const override;
    void SetTime(std::int32_t packedDate, std::int32_t packedTime) override;
    void SaveUser() override;
    void SetUser(const std::string& nick) override;
    void SaveSystem() override;
    void EraseSelected() override;

    // ---- IWaitingForm
    void ShowText(const std::string& text) override;
    void Close() override;

private:
    TSettings& settings_;
    TMainForm* main_ = nullptr;
};
