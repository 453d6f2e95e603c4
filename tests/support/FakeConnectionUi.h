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
    LoginPrompt ShowPasswordDlg(const std::string& nick) override {
        calls.push_back("ShowPasswordDlg " + nick);
        ++logins;
        if (whileLogin) whileLogin();
        if (prompts.empty()) return {};
        LoginPrompt p = prompts.front();
        prompts.pop_front();
        return p;
    }
    void MIConnOptClick() override {
        calls.push_back("MIConnOptClick");
        if (whileSettings) whileSettings();
    }
    void ShowUpdateOpt() override { calls.push_back("ShowUpdateOpt"); }
    void UpdateMenuItems(bool keepExportItem) override {
        calls.push_back(keepExportItem ? "UpdateMenuItems keep" : "UpdateMenuItems");
    }
    void SetCaption() override { calls.push_back("SetCaption"); }
    void SetText() override { calls.push_back("SetText"); }
    void SetInterval(int seconds) override {
        calls.push_back("SetInterval " + std::to_string(seconds));
        interval = seconds;
    }
    void OnConnected() override { calls.push_back("OnConnected"); }
    void EnableUpdateTimer(bool on) override { calls.push_back(on ? "UpdateTimer on" : "UpdateTimer off"); }
    void EnableSpeedButton2(bool on) override { calls.push_back(on ? "SpeedButton2 on" : "SpeedButton2 off"); }
    void MIRefreshClick() override {
        calls.push_back("MIRefreshClick");
        if (onRefresh) onRefresh();
    }
    void CloseAllWindows() override { calls.push_back("CloseAllWindows"); }
    void Progress() override { calls.push_back("Progress"); }
    bool DesktopRestored() const override { return desktopRestored; }
    void SetTime(std::int32_t packedDate, std::int32_t packedTime) override {
        calls.push_back("SetTime " + std::to_string(packedDate) + " " + std::to_string(packedTime));
    }
    void SaveUser() override { calls.push_back("SaveUser"); }
    void SetUser(const std::string& nick) override { calls.push_back("SetUser " + nick); }
    void SaveSystem() override { calls.push_back("SaveSystem"); }
    void EraseSelected() override { calls.push_back("EraseSelected"); }

    //! True when `call` was made.
    bool Called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }

    std::vector<std::string> calls;
    //! The login dialog's answers, front first; none left: Cancel.
    std::deque<LoginPrompt> prompts;
    int logins = 0;
    int interval = 0;
    bool desktopRestored = false;
    std::function<void()> whileLogin, whileSettings, onRefresh;
};

}  // namespace testenv
