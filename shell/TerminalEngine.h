#pragma once
// The engine of the running program: the connection to the trading server
// (ConnectionControl over the socket) and, once it is there, the protocol
// with its login session. The main window owns it and is its window
// (IConnectionUi).
#include <memory>
#include <string>
#include <vector>

#include "net/ConnectionControl.h"
#include "shell/Settings.h"
#include "shell/ShellEngine.h"

class TTerminalEngine final : public IShellEngine {
public:
    //! The values of the settings the connection reads and writes.
    struct Settings {
        MainFormSettings& options;
        std::vector<std::string>& hostList;
        const int32_t& cmdInterval;
    };
    TTerminalEngine(const SockServices& sock, IConnectionUi& ui, const Settings& settings,
                    std::function<void(int)> terminate);
    ~TTerminalEngine() override;

    ConnectionControl& Control() { return *control_; }

    bool IsConnected() const override { return control_->IsConnected(); }
    int ConnState() const override { return control_->ConnState(); }
    void SetConnState(int state) override { control_->SetConnState(static_cast<uint8_t>(state)); }
    std::size_t QueuedBytes() const override { return control_->QueuedBytes(); }
    void MIConnectClick() override { control_->MIConnectClick(); }
    void MIDisconnectClick() override { control_->MIDisconnectClick(); }
    void UpdateTimerEvent() override { control_->UpdateTimerEvent(); }
    void Logout() override { control_->Logout(); }
    void SettingsConfirmed(bool addressChanged) override { control_->SettingsConfirmed(addressChanged); }
    void SetSocketLog(bool on) override { control_->Sock().SetLog(on); }
    TrafficCounts TakeTraffic() override;
    int64_t ConnectedAtMs() const override { return control_->ConnectedAtMs(); }
    void SendRefresh() override;
    SessionFacts Session() const override;

private:
    std::unique_ptr<ConnectionControl> control_;
};
