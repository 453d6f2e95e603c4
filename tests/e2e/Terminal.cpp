#include "tests/e2e/Terminal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

#include "core/ItemGroup.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "net/Letter.h"
#include "net/LoginNotices.h"
#include "platform/Clock.h"

namespace e2e {

bool RunUntil(const std::function<bool()>& done, int ms) {
    // One turn of the loop at a time, sleeping until something happens (the
    // overload with a time in milliseconds never sleeps: it would spin); the
    // timer wakes the wait now and then to look at the deadline.
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(std::min(ms, 50));
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

void RunFor(int ms) {
    RunUntil([] { return false; }, ms);
}

std::size_t ItemCount() {
    std::size_t n = 0;
    for (const auto& [gid, group] : GroupMap()) n += static_cast<std::size_t>(group->GetCount());
    return n;
}

Terminal::Terminal(std::uint16_t serverPort)
    : port(std::to_string(serverPort)),
      control(ConnectionServices{SockServices{socket, hookup, poster, resolver, Clock()}, ui,
                                 [this](int code) { exits.push_back(code); }, {}},
              ConnectionSettings{host, port, hostList, autoReconnect, autoMode, ssl, useProxy, socksHost, socksPort,
                                 useAuth, proxyLogin, proxyPass, user, saveOptions, updateTime, cmdInterval,
                                 sslSettings}),
      protocol(SessionContext(), control, *this, *this, *this, Clock()) {
    control.SetProtocol(&protocol);
    InstallLoginNotices(protocol, control, ui);
    InstallCertificateLetters(protocol, keys, *this);
    poll.setInterval(500);
    QObject::connect(&poll, &QTimer::timeout, [this] {
        control.Guarded([this] {
            if (protocol.LoggedIn() && control.IsConnected() && !protocol.Actions().Empty()) TLetter(protocol).ProcAskAnswer();
        });
    });
    poll.start();
    ui.onRefresh = [this] {
        if (control.QueuedBytes() > 100000) return;
        TLetter(protocol).ProcRefresh();
        control.SetLastRefresh();
        protocol.Session().Refresh.RequestSuperUpdate();
    };
}

Terminal::~Terminal() {
    poll.stop();
    Close();
    control.SetConnState(5);  // nothing reconnects on the way out
    control.SetProtocol(nullptr);
}

void Terminal::Answer(const std::string& nick, const std::string& password) {
    ui.prompts.push_back({1, nick, password, false});
}

bool Terminal::Loaded() const { return control.ConnState() == 4 && !protocol.FirstUpdatePending(); }

bool Terminal::LogIn(const std::string& nick, const std::string& password) {
    Answer(nick, password);
    control.MIConnectClick();
    return RunUntil([this] { return Loaded(); });
}

void Terminal::ShowText(const std::string& text) {
    if (waitingUp) return;
    waitingTexts.push_back(text);
    waitingUp = true;
    QEventLoop loop;
    waiting_ = &loop;
    loop.exec();
    waiting_ = nullptr;
    waitingUp = false;
}

void Terminal::Close() {
    if (waiting_) waiting_->quit();
}

}  // namespace e2e
