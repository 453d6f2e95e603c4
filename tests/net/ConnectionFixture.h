#pragma once
// ConnectionControl over the fakes: the socket calls, the hookup and the
// poster the test steps, a clock it moves, a recording main window and a
// recording protocol whose login state the test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "net/ConnectionControl.h"
#include "core/Str.h"
#include "platform/Clock.h"
#include "tests/support/FakeConnectionUi.h"
#include "tests/support/FakeHookup.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/FakeSocket.h"
#include "tests/support/TestEnv.h"

namespace nettest {

//! The protocol as the connection control sees it: calls written down,
//! the login state set by the test.
class RecordingProtocol : public IConnectionProtocol {
public:
    void Dispatch(TData& frame) override {
        letters.emplace_back(reinterpret_cast<const char*>(frame.Body()), frame.BodyLength());
        if (onLetter) onLetter(letters.back());
    }
    bool LoggedIn() const override { return loggedIn; }
    void ClearLoggedIn() override {
        calls.push_back("ClearLoggedIn");
        loggedIn = false;
    }
    std::string LoginNick() const override { return nick; }
    void ClearLoginNick() override {
        calls.push_back("ClearLoginNick");
        nick.clear();
    }
    bool FirstUpdatePending() const override { return firstUpdatePending; }
    int SessionKind() const override { return kind; }
    void SetSessionKind(int k) override { kind = k; }
    void ResetGroupRefresh() override { calls.push_back("ResetGroupRefresh"); }
    void ProcHello(const std::string& n) override {
        calls.push_back("ProcHello " + n);
        nick = n;
    }
    void ProcBareNick(const std::string& n) override { calls.push_back("ProcBareNick " + n); }
    void CreateStandard() override { calls.push_back("CreateStandard"); }
    void ClearRootGroups() override { calls.push_back("ClearRootGroups"); }
    std::int64_t UnansweredRefreshSinceMs() const override { return unansweredRefreshSince; }
    bool ContinueLetter() override {
        calls.push_back("ContinueLetter");
        return onContinue && onContinue();
    }

    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    std::vector<std::string> calls;
    std::vector<std::string> letters;
    std::function<void(const std::string&)> onLetter;
    //! A step of an unfinished letter's rest: true while more is left.
    std::function<bool()> onContinue;
    bool loggedIn = false;
    bool firstUpdatePending = false;
    //! What UnansweredRefreshSinceMs answers.
    std::int64_t unansweredRefreshSince = -1;
    std::string nick;
    int kind = 0;
};

class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        previousClock_ = InstallPart(&TProgramParts::Clock, &clock);
        control.SetProtocol(&protocol);
        LangRus = 0;
    }
    ~ConnectionTest() override {
        InstallPart(&TProgramParts::Clock, previousClock_);
        LangRus = previousLang_;
    }

    //! Runs every posted task (requests, queue drains, flushes).
    void Run() { poster.RunAll(); }

    //! The descriptor of the attempt under way.
    int Fd() const { return api.created.empty() ? -1 : api.created.back(); }

    //! A connect request taken and the connect completed.
    void Connect() {
        control.PostConnControl(ConnectionControl::CcConnect);
        Run();
        ASSERT_EQ(control.ConnState(), 1);
        hookup.Writable();
        Run();
        ASSERT_TRUE(control.IsConnected());
        ASSERT_EQ(control.ConnState(), 2);
    }
    //! Connected, the version accepted, the login dialog confirmed as `nick`.
    void LogIn(const std::string& nick = "trader", const std::string& password = "tr") {
        Connect();
        ui.prompts.push_back({1, nick, password, false});
        AcceptVersion();
        ASSERT_EQ(control.ConnState(), 3);
    }
    //! The server's version letter accepted: the login is asked for.
    void AcceptVersion() {
        protocol.loggedIn = false;  // as the version letter leaves it
        control.PostConnControl(ConnectionControl::CcLogin);
        Run();
    }
    //! Logged in and the registration confirmed.
    void Register(const std::string& nick = "trader") {
        LogIn(nick);
        protocol.loggedIn = true;
        control.PostConnControl(ConnectionControl::CcRegistered);
        Run();
        ASSERT_EQ(control.ConnState(), 4);
    }
    //! A registered session breaks, the user logs in again on the new
    //! connection and the server refuses the login (the close is asked for).
    void RefusedRelogin() {
        Register();
        PeerCloses();
        hookup.Writable();
        Run();
        ui.prompts.push_back({1, "trader", "tr", false});
        AcceptVersion();
        ASSERT_EQ(control.ConnState(), 3);
        protocol.firstUpdatePending = true;  // as the login's refresh reset leaves it
        control.Reconnect();
        Run();
    }
    //! The peer closes the connection.
    void PeerCloses() {
        api.ReceiveClose();
        hookup.Readable();
        Run();
    }
    //! The peer closes, and the user connects again at once.
    void ReplaceConnection() {
        PeerCloses();
        control.MIConnectClick();
        Run();
        hookup.Writable();
        Run();
    }
    //! The connect under way is refused.
    void Refused() {
        api.pendingError = ECONNREFUSED;
        hookup.Writable();
        Run();
    }
    bool Logged(const std::string& line) const {
        return std::find(syslog.lines.begin(), syslog.lines.end(), line) != syslog.lines.end();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes.shown) out.push_back(b.text);
        return out;
    }

    testenv::FakeSocket api;
    testenv::FakeHookup hookup;
    testenv::FakePoster poster;
    testenv::FakeResolver resolver{poster};
    FakeClock clock;
    testenv::FakeSystemLog syslog;
    testenv::FakeMessageBoxes boxes;
    testenv::FakeConnectionUi ui;
    RecordingProtocol protocol;
    testenv::TempDir logDir{"connlog"};
    std::vector<int> exits;

    std::string host = "127.0.0.1", port = "1530";
    std::vector<std::string> hostList = {"10.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3"};
    bool autoReconnect = true, autoMode = false, ssl = false, useProxy = false, useAuth = false;
    std::string socksHost, socksPort, proxyLogin, proxyPass;
    std::string user = "trader";
    bool saveOptions = true;
    std::int32_t updateTime = 5;
    std::int32_t cmdInterval = 0;
    SslSettings sslSettings;

    ConnectionControl control{
        ConnectionServices{SockServices{api, hookup, poster, resolver, clock}, ui,
                           [this](int code) { exits.push_back(code); }, logDir.path() + "socket.log"},
        ConnectionSettings{host, port, hostList, autoReconnect, autoMode, ssl, useProxy, socksHost, socksPort, useAuth,
                           proxyLogin, proxyPass, user, saveOptions, updateTime, cmdInterval, sslSettings}};

private:
    IClock* previousClock_;
    int previousLang_ = LangRus;
};

}  // namespace nettest
