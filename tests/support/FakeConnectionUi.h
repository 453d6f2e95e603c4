#pragma once
// A recording fake of the main window as the connection control sees it
// (IConnectionUi): every call is kept as one line in `calls`, the login
// dialog answers from a script, and the dialogs may run work "inside" their
// nested loop (whileLogin, whileSettings) as the real ones would.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "net/ConnectionUi.h"

namespace testenv {

class FakeConnectionUi : public IConnectionUi {
public:
    LoginPrompt ShowPasswordDlg(const std::string& nick, const std::string& notice) override {
        Record("ShowPasswordDlg " + nick);
        notices.push_back(notice);
        ++logins;
        if (whileLogin) whileLogin();
        if (prompts.empty()) return {};
        LoginPrompt p = prompts.front();
        prompts.pop_front();
        return p;
    }
    void MIConnOptClick() override {
        Record("MIConnOptClick");
        if (whileSettings) whileSettings();
    }
    bool AskKeyPassword(const std::string& nick, std::string& password) override {
        Record("AskKeyPassword " + nick);
        if (keyPasswords.empty()) return false;
        password = keyPasswords.front();
        keyPasswords.pop_front();
        return true;
    }
    void ShowUpdateOpt() override { Record("ShowUpdateOpt"); }
    void UpdateMenuItems(bool keepExportItem) override {
        Record(keepExportItem ? "UpdateMenuItems keep" : "UpdateMenuItems");
    }
    void SetCaption() override { Record("SetCaption"); }
    void ConnectionLost(const std::string& why) override { Record("ConnectionLost " + why); }
    void SetText() override { Record("SetText"); }
    void SetInterval(int seconds) override {
        Record("SetInterval " + std::to_string(seconds));
        interval = seconds;
    }
    void OnConnected() override { Record("OnConnected"); }
    void EnableUpdateTimer(bool on) override { Record(on ? "UpdateTimer on" : "UpdateTimer off"); }
    void EnableSpeedButton2(bool on) override { Record(on ? "SpeedButton2 on" : "SpeedButton2 off"); }
    void MIRefreshClick() override {
        Record("MIRefreshClick");
        if (onRefresh) onRefresh();
    }
    void CloseAllWindows() override { Record("CloseAllWindows"); }
    void Progress() override { Record("Progress"); }
    bool DesktopRestored() const override { return desktopRestored; }
    void SetTime(std::int32_t packedDate, std::int32_t packedTime) override {
        Record("SetTime " + std::to_string(packedDate) + " " + std::to_string(packedTime));
    }
    void SaveUser() override { Record("SaveUser"); }
    void SetUser(const std::string& nick) override { Record("SetUser " + nick); }
    void SaveSystem() override { Record("SaveSystem"); }
    void EraseSelected() override { Record("EraseSelected"); }

    //! Writes the call down and tells onCall.
    void Record(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
    //! True when `call` was made.
    bool Called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }

    std::vector<std::string> calls;
    //! The login dialog's answers, front first; none left: Cancel.
    std::deque<LoginPrompt> prompts;
    //! The key password box's answers, front first; none left: given up.
    std::deque<std::string> keyPasswords;
    //! What each showing of the login dialog was told.
    std::vector<std::string> notices;
    int logins = 0;
    int interval = 0;
    bool desktopRestored = false;
    std::function<void()> whileLogin, whileSettings, onRefresh;
    //! Runs after each call is written down (to look at state at that moment).
    std::function<void(const std::string&)> onCall;
};

}  // namespace testenv
