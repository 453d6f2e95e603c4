#pragma once
// What the connection control needs of the main window: the login and
// connection-settings dialogs, the menus, caption and timers it updates, the
// user's settings it switches and saves, and the forms the login letters
// open. The main window implements it; tests record the calls
// (tests/support/FakeConnectionUi.h). Every call runs on the UI thread; the
// dialogs and forms run nested loops, so socket events and posted requests
// can be handled before they return.
#include <cstdint>
#include <string>

//! What the login dialog ended with.
struct LoginPrompt {
    //! The modal result: 1 OK, 2 Cancel, 6 Settings.
    int result = 2;
    std::string nick;      //!< UserName as it was left
    std::string password;  //!< Password as it was left
    bool offInstrum = false;  //!< "Не подключать инструменты" ticked
};

class IConnectionUi {
public:
    virtual ~IConnectionUi() = default;

    // ---- dialogs
    //! Runs the login dialog `TPasswordDlg` with the nick filled in (the
    //! connection control keeps it away while reconnection is suspended);
    //! `notice`, when not empty, says why the dialog is back (the server
    //! refused the last login, or it did not end).
    virtual LoginPrompt ShowPasswordDlg(const std::string& nick, const std::string& notice) = 0;
    //! The connection settings dialog (`TMainForm::MIConnOptClick`). Its OK
    //! goes back through ConnectionControl::SettingsConfirmed.
    virtual void MIConnOptClick() = 0;
    //! The key of `nick` did not open with the login password: asks once
    //! for the key's own password (the one it was made with), modal; false
    //! when the user gave up. `password` receives what was typed.
    virtual bool AskKeyPassword(const std::string& nick, std::string& password) = 0;
    //! The update notice `TUpdateOpt`, modal (a version the terminal cannot speak).
    virtual void ShowUpdateOpt() = 0;

    // ---- the window
    //! Menu items and buttons after the connection's state; with
    //! `keepExportItem` the visibility of "Экспорт в БД" (N15) stays as it is.
    virtual void UpdateMenuItems(bool keepExportItem) = 0;
    virtual void SetCaption() = 0;
    //! The texts of the menus and panels after a first registration.
    virtual void SetText() = 0;
    //! The connection was lost: the status bar says so at once, and why.
    virtual void ConnectionLost(const std::string& why) = 0;
    //! The refresh interval in seconds (kept within 1..600 by the window).
    virtual void SetInterval(int seconds) = 0;
    //! The connection stands: ClockTimer on, and the order dialog's Timer1
    //! at its interval.
    virtual void OnConnected() = 0;
    //! Stops or restarts UpdateTimer (around the question after a whole
    //! cycle over the server addresses).
    virtual void EnableUpdateTimer(bool on) = 0;
    //! The screen-lock button SpeedButton2 ("Заблокировать доступ").
    virtual void EnableSpeedButton2(bool on) = 0;
    //! The refresh command: sends the refresh request when the socket's queue
    //! allows and then calls ConnectionControl::SetLastRefresh.
    virtual void MIRefreshClick() = 0;
    //! Closes every grid window (`TMainForm::CloseAllWindows`).
    virtual void CloseAllWindows() = 0;
    //! Starts the please-wait dialog of the first full update (`TMainForm::Progress`).
    virtual void Progress() = 0;
    //! The user's windows have been restored after the first full update.
    virtual bool DesktopRestored() const = 0;
    //! The server's date and time for the main window's clock (packed `TDate1`, `TTime1`).
    virtual void SetTime(std::int32_t packedDate, std::int32_t packedTime) = 0;

    // ---- the user's settings
    //! Saves the user's settings and windows (`TSettings::SaveUser`).
    virtual void SaveUser() = 0;
    //! Switches the settings to a user (`TSettings::SetUser`).
    virtual void SetUser(const std::string& nick) = 0;
    //! Saves the system settings (`TSettings::SaveSystem`).
    virtual void SaveSystem() = 0;
    //! Forgets the user's selected instruments (`TSettings::EraseSelected`).
    virtual void EraseSelected() = 0;
};
