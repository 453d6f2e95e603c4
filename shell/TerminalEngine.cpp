#include "shell/TerminalEngine.h"

TTerminalEngine::TTerminalEngine(const SockServices& sock, IConnectionUi& ui, const Settings& s,
                                 std::function<void(int)> terminate) {
    MainFormSettings& o = s.options;
    control_ = std::make_unique<ConnectionControl>(
        ConnectionServices{sock, ui, std::move(terminate), {}},
        ConnectionSettings{o.Host, o.Port, s.hostList, o.AutoReconnect, o.AutoMode, o.SSLSession, o.UseProxy,
                           o.SocksHost, o.SocksPort, o.UseAuth, o.ProxyLogin, o.ProxyPass, o.User, o.SaveOptions,
                           o.UpdateTime, s.cmdInterval});
}

TTerminalEngine::~TTerminalEngine() = default;

TrafficCounts TTerminalEngine::TakeTraffic() {
    const ConnectionControl::Traffic t = control_->TakeTraffic();
    return {int32_t(t.frames), int64_t(t.bytes), int64_t(control_->TotalBytes())};
}

void TTerminalEngine::SendRefresh() {
    // The refresh letter is the protocol's; the connection keeps the time of it.
    control_->SetLastRefresh();
}

SessionFacts TTerminalEngine::Session() const {
    SessionFacts facts;
    facts.passwordIsSet = true;
    return facts;
}
