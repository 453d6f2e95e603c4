// The connection control over fake sockets: connecting and the automatic
// reconnection, login and logout, the socket's events, sending and the
// exception guard.
#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "core/Exceptions.h"
#include "core/OptionText.h"
#include "core/Str.h"
#include "tests/net/ConnectionFixture.h"
#include "tests/net/SockFixture.h"

namespace nettest {
namespace {

using Cc = ConnectionControl;

// ---------------------------------------------------------------- connecting

TEST_F(ConnectionTest, FirstTickConnectsWithoutAnyUserAction) {
    control.UpdateTimerEvent();
    EXPECT_EQ(control.ConnState(), 0) << "the request is posted, not run";
    Run();
    EXPECT_TRUE(Logged("Connection request to 127.0.0.1 1530"));
    EXPECT_EQ(control.ConnState(), 1);
    ASSERT_EQ(api.connects.size(), 1u);
    EXPECT_EQ(api.connects[0].address, 0x7F000001u);
    EXPECT_EQ(api.connects[0].port, 1530);
    hookup.Writable();
    Run();
    EXPECT_EQ(control.ConnState(), 2);
    EXPECT_TRUE(Logged("Connection established"));
    EXPECT_FALSE(control.ReconnectPending());
    EXPECT_TRUE(ui.Called("OnConnected"));
    EXPECT_EQ(control.ConnectedAtMs(), clock.MonotonicMs());
}

TEST_F(ConnectionTest, NoTickConnectsWhileNotPendingOrNotAutomatic) {
    autoReconnect = false;
    control.UpdateTimerEvent();
    Run();
    EXPECT_TRUE(api.connects.empty());
    autoReconnect = true;
    control.SetReconnectPending(false);
    control.UpdateTimerEvent();
    Run();
    EXPECT_TRUE(api.connects.empty());
}

TEST_F(ConnectionTest, RefusedConnectLogsAndATickAfterItsWaitTriesAgain) {
    control.UpdateTimerEvent();
    Run();
    Refused();
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_TRUE(Logged("Winsock internal error in WSAAsyncSelect()"));
    EXPECT_TRUE(Logged("- Undefined error 10061"));
    EXPECT_TRUE(boxes.shown.empty()) << "the automatic reconnection goes on without a word";
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), 1u) << "the next attempt waits";
    clock.Advance(Cc::FirstRetryWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), 2u);
}

// The attempts the program makes by itself wait longer and longer, up to
// the last wait, and every failure writes its two lines; a registration
// starts the waits over.
TEST_F(ConnectionTest, AutomaticAttemptsBackOffAndLogEveryFailure) {
    std::vector<std::int64_t> attempts;
    const std::int64_t start = clock.MonotonicMs();
    for (int second = 0; second <= 100; ++second) {
        control.UpdateTimerEvent();
        Run();
        if (control.ConnState() == 1) {
            attempts.push_back((clock.MonotonicMs() - start) / 1000);
            Refused();
        }
        clock.Advance(1000);
    }
    EXPECT_EQ(attempts, (std::vector<std::int64_t>{0, 1, 3, 7, 15, 31, 61, 91}));
    const auto failures = [&] {
        return std::count(syslog.lines.begin(), syslog.lines.end(), "Winsock internal error in WSAAsyncSelect()");
    };
    EXPECT_EQ(failures(), 8);
    EXPECT_EQ(std::count(syslog.lines.begin(), syslog.lines.end(), "- Undefined error 10061"), 8);
    EXPECT_EQ(std::count(syslog.lines.begin(), syslog.lines.end(), "Connection request to 127.0.0.1 1530"), 8);

    // A registered session's break reconnects at once, then waits a second.
    api.pendingError = 0;
    Register();
    const std::size_t before = api.connects.size();
    PeerCloses();
    EXPECT_EQ(api.connects.size(), before + 1) << "at once after the registration";
    Refused();
    EXPECT_EQ(failures(), 9);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), before + 1);
    clock.Advance(Cc::FirstRetryWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), before + 2);
}

// A listener that accepts and closes at once, after a registration: each
// close reconnects only after the growing wait, never in a loop.
TEST_F(ConnectionTest, AServerThatClosesAtOnceIsReconnectedAfterGrowingWaits) {
    Register();
    std::vector<std::int64_t> attempts;
    const std::int64_t start = clock.MonotonicMs();
    for (int step = 0; step <= 40 * 10; ++step) {
        if (control.IsConnected()) PeerCloses();
        control.UpdateTimerEvent();
        Run();
        if (control.ConnState() == 1) {
            attempts.push_back((clock.MonotonicMs() - start) / 1000);
            hookup.Writable();
            Run();
        }
        clock.Advance(100);
    }
    EXPECT_EQ(attempts, (std::vector<std::int64_t>{0, 1, 3, 7, 15, 31}));
}

TEST_F(ConnectionTest, ManualConnectThatFailsSaysSoAndLogsOut) {
    control.SetReconnectPending(false);
    control.MIConnectClick();
    Run();
    Refused();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(738) + "127.0.0.1"});
    EXPECT_TRUE(Logged("Connection didn't establish"));
    EXPECT_TRUE(protocol.Called("ClearRootGroups")) << "a failed manual connect logs out";
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_FALSE(control.ReconnectPending());
}

// Whatever the socket refuses to open counts as a failed attempt: the state
// goes back to 0 so that the automatic reconnection moves on, and a manual
// request hears of it.
struct RefusedOpen {
    const char* name;
    const char* host;
    const char* port;
    int lookupStartError;
};
class RefusedOpenTest : public ConnectionTest, public ::testing::WithParamInterface<RefusedOpen> {};

TEST_P(RefusedOpenTest, CountsAsAFailedAttempt) {
    host = GetParam().host;
    port = GetParam().port;
    resolver.startError = GetParam().lookupStartError;
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    clock.Advance(Cc::FirstRetryWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(std::count_if(syslog.lines.begin(), syslog.lines.end(),
                            [](const std::string& l) { return l.starts_with("Connection request to "); }),
              2)
        << "each tick after its wait makes an attempt";

    control.SetReconnectPending(false);
    boxes.shown.clear();
    control.MIConnectClick();
    Run();
    // The box names the server and nothing else; why is in the log.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(738) + host});
}

INSTANTIATE_TEST_SUITE_P(
    Open, RefusedOpenTest,
    ::testing::Values(RefusedOpen{"PortZero", "127.0.0.1", "0", 0}, RefusedOpen{"PortTooLarge", "127.0.0.1", "70000", 0},
                      RefusedOpen{"PortNoNumber", "127.0.0.1", "abc99999", 0}, RefusedOpen{"EmptyHost", "", "1530", 0},
                      RefusedOpen{"HostTooLong",
                                  "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh", "1530", 0},
                      RefusedOpen{"LookupNotStarted", "trade.example", "1530", 10035}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, ConnectThatHangsFailsAsTimedOutAfterItsWait) {
    control.UpdateTimerEvent();
    Run();
    ASSERT_EQ(hookup.timerMs, Cc::ConnectWaitMs);
    hookup.Timeout();
    Run();
    EXPECT_EQ(control.ConnState(), 0);
    // The time-out ends the connect as its notification's error does.
    EXPECT_TRUE(Logged("Winsock internal error in WSAAsyncSelect()"));
    EXPECT_TRUE(Logged("- Undefined error 10060"));
    EXPECT_EQ(api.open.size(), 0u) << "the attempt's socket is closed";
    clock.Advance(Cc::FirstRetryWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), 2u);
}

TEST_F(ConnectionTest, SecondRequestDuringAnAttemptClosesTheOldSocket) {
    control.MIConnectClick();
    Run();
    const int first = Fd();
    control.MIConnectClick();
    Run();
    EXPECT_NE(Fd(), first);
    EXPECT_EQ(api.open, std::set<int>{Fd()});
    hookup.Writable();
    Run();
    EXPECT_EQ(control.ConnState(), 2);
}

TEST_F(ConnectionTest, ConnectRequestWhileConnectedChangesNothing) {
    Connect();
    control.PostConnControl(Cc::CcConnect);
    Run();
    EXPECT_EQ(control.ConnState(), 2);
    EXPECT_EQ(api.created.size(), 1u);
}

// A confirmed dialog whose address changed opens the socket with the new
// values at once: no connect request, so neither its log line nor ConnState
// 1 nor the proxy-user check; the automatic reconnection is armed.
TEST_F(ConnectionTest, SettingsConfirmedOpensTheSocketAtOnce) {
    control.SetReconnectPending(false);
    useAuth = true;  // no proxy user: only a connect request would ask for one
    control.SettingsConfirmed(true);
    ASSERT_EQ(api.connects.size(), 1u) << "opened before anything runs";
    EXPECT_EQ(api.connects[0].address, 0x7F000001u);
    EXPECT_TRUE(control.ReconnectPending());
    Run();
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_FALSE(Logged("Connection request to 127.0.0.1 1530"));
    EXPECT_TRUE(boxes.shown.empty());
    // OK again while that attempt runs: one socket, the newest attempt.
    control.SettingsConfirmed(true);
    Run();
    EXPECT_EQ(api.open.size(), 1u);
    EXPECT_EQ(api.connects.size(), 2u);
    hookup.Writable();
    Run();
    EXPECT_EQ(control.ConnState(), 2);
    // While connected the socket answers 1: the connection stays as it is.
    control.SettingsConfirmed(true);
    Run();
    EXPECT_TRUE(control.IsConnected());
    EXPECT_EQ(api.connects.size(), 2u);
    // Only the interval changed: nothing is opened or posted.
    control.SettingsConfirmed(false);
    EXPECT_TRUE(poster.tasks.empty());
}

// A port text that is no number raises out of the open: the automatic
// reconnection is not armed by that confirmation.
TEST_F(ConnectionTest, SettingsConfirmedWithAPortThatIsNoNumberRaises) {
    control.SetReconnectPending(false);
    port = "15x";
    EXPECT_THROW(control.SettingsConfirmed(true), EConvertError);
    EXPECT_FALSE(control.ReconnectPending());
    EXPECT_TRUE(api.created.empty());
}

TEST_F(ConnectionTest, ProxyWithoutItsUserAsksForItAndOpensTheSettings) {
    useAuth = true;
    LangRus = 1;
    control.MIConnectClick();
    Run();
    LangRus = 0;
    control.MIConnectClick();
    Run();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Необходима авторизация для прокси-сервера",
                                                     "Authorization is required for the proxy server"}));
    EXPECT_TRUE(ui.Called("MIConnOptClick"));
    EXPECT_TRUE(api.connects.empty());
    EXPECT_EQ(control.ConnState(), 1);
}

TEST_F(ConnectionTest, SuspendedReconnectionTakesNoConnectRequest) {
    control.SetReconnectSuspended(true);
    control.MIConnectClick();
    Run();
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_TRUE(api.connects.empty());
    EXPECT_TRUE(syslog.lines.empty());
}

TEST_F(ConnectionTest, FailedLookupShowsItsBoxAndTheCycleGoesOn) {
    host = "trade.example";
    control.UpdateTimerEvent();
    Run();
    ASSERT_EQ(resolver.requests.size(), 1u);
    resolver.Answer(0, {11001, 0});
    Run();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{SockLookupFailedText});
    EXPECT_EQ(boxes.shown[0].caption, SockLookupFailedCaption);
    EXPECT_EQ(control.ConnState(), 0);
}

// The proxy refuses the connection, or never answers the connect: either
// way its box, then the settings, and the cycle goes on.
class FailedProxy : public ConnectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedProxy, ShowsItsBoxAndTheSettings) {
    useProxy = true;
    socksHost = "127.0.0.1";
    socksPort = "1080";
    control.UpdateTimerEvent();
    Run();
    if (GetParam()) {
        ASSERT_EQ(hookup.timerMs, Cc::ConnectWaitMs);
        hookup.Timeout();
        Run();
    } else {
        Refused();
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{SockProxyFailedText});
    EXPECT_TRUE(ui.Called("MIConnOptClick"));
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_TRUE(api.open.empty());
}

INSTANTIATE_TEST_SUITE_P(Proxy, FailedProxy, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NeverAnswers" : "Refuses"; });

// With AutoMode each address is tried on three ticks in a row: the
// configured host, then entries 1, 2 and 3, then the question, then entry 0.
TEST_F(ConnectionTest, AutoModeCyclesOverTheAddressesAndAsksAfterTwelveAttempts) {
    autoMode = true;
    boxes.answers = {IDOK};
    std::vector<std::uint32_t> tried;
    for (int i = 0; i < 15; ++i) {
        clock.Advance(Cc::LastRetryWaitMs);
        control.UpdateTimerEvent();
        Run();
        ASSERT_EQ(control.ConnState(), 1) << i;
        tried.push_back(api.connects.back().address);
        Refused();
    }
    const std::vector<std::uint32_t> expected = {
        0x7F000001, 0x7F000001, 0x7F000001, 0x0A000001, 0x0A000001, 0x0A000001, 0x0A000002, 0x0A000002,
        0x0A000002, 0x0A000003, 0x0A000003, 0x0A000003, 0x0A000000, 0x0A000000, 0x0A000000};
    EXPECT_EQ(tried, expected);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Неудалось подключиться к серверу. Попытаться еще раз?");
    EXPECT_EQ(boxes.shown[0].caption, "Внимание");
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_OKCANCEL));
    EXPECT_TRUE(ui.Called("UpdateTimer off"));
    EXPECT_TRUE(ui.Called("UpdateTimer on"));
    EXPECT_TRUE(exits.empty());
}

TEST_F(ConnectionTest, AutoModeEndsTheProgramWhenTheUserGivesUp) {
    autoMode = true;
    hostList = {"10.0.0.0", ""};  // an empty entry is a failed attempt too
    boxes.answers = {IDCANCEL};
    for (int i = 0; i < 13 && exits.empty(); ++i) {
        clock.Advance(Cc::LastRetryWaitMs);
        control.UpdateTimerEvent();
        Run();
        if (control.ConnState() == 1) Refused();
    }
    EXPECT_EQ(exits, std::vector<int>{0});
}

// ---------------------------------------------------------------- breaks

TEST_F(ConnectionTest, BreakOfARegisteredSessionReconnectsAtOnce) {
    Register();
    PeerCloses();
    EXPECT_TRUE(Logged("Connection is broken"));
    EXPECT_EQ(control.ConnState(), 1) << "the reconnect request was posted and taken";
    EXPECT_TRUE(control.ReconnectPending());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(ui.Called("UpdateMenuItems keep"));
}

// The question is asked in these words whatever the language and whatever
// broke the connection.
TEST_F(ConnectionTest, BreakWithoutAutoReconnectAsks) {
    autoReconnect = false;
    for (const int lang : {1, 0}) {
        LangRus = lang;
        Register();
        boxes.shown.clear();
        boxes.answers = {IDNO};
        PeerCloses();
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Connection is broken. Connect again?"}) << lang;
        EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_YESNO | MB_ICONERROR));
        EXPECT_EQ(control.ConnState(), 0);
    }
    // A new login given up after its wait: its reason has a box of its own
    // and the status bar, and stays out of the question.
    Register();
    boxes.answers = {IDYES};
    PeerCloses();
    hookup.Writable();
    Run();
    ui.prompts.push_back({1, "trader", "tr", false});
    AcceptVersion();
    ASSERT_EQ(control.ConnState(), 3);
    boxes.shown.clear();
    boxes.answers = {IDOK, IDNO};
    clock.Advance(Cc::LoginWaitMs);
    control.UpdateTimerEvent();
    Run();
    const std::string why = "The server did not complete the login within 60 s (Waiting for the server to accept the login)";
    EXPECT_EQ(control.LostReason(), why);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{why, "Connection is broken. Connect again?"}));
    boxes.answers = {IDYES};
    Register();
    PeerCloses();
    EXPECT_EQ(control.ConnState(), 1);
}

// A server (or a proxy in front of it) that accepts and closes before any
// login: with AutoReconnect the terminal tries again after the growing
// waits, as after a registration; without it, it stays down and asks nothing.
TEST_F(ConnectionTest, AServerThatClosesAtOnceAtStartIsReconnectedAfterGrowingWaits) {
    std::vector<std::int64_t> attempts;
    const std::int64_t start = clock.MonotonicMs();
    for (int step = 0; step <= 40 * 10; ++step) {
        if (control.IsConnected()) PeerCloses();
        control.UpdateTimerEvent();
        Run();
        if (control.ConnState() == 1) {
            attempts.push_back((clock.MonotonicMs() - start) / 1000);
            hookup.Writable();
            Run();
        }
        clock.Advance(100);
    }
    EXPECT_EQ(attempts, (std::vector<std::int64_t>{0, 1, 3, 7, 15, 31}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConnectionTest, BreakBeforeAnyRegistrationWithoutAutoReconnectLeavesTheConnectionDown) {
    autoReconnect = false;
    Connect();
    PeerCloses();
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    clock.Advance(Cc::LastRetryWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), 1u);
}

// What the user gave up stays given up: a cancelled login dialog, and the
// logout of the login dialog's settings (its own connect follows them).
TEST_F(ConnectionTest, ACloseAfterACancelledLoginIsNotTakenUp) {
    Connect();
    AcceptVersion();  // no answer scripted: Cancel
    PeerCloses();
    for (int i = 0; i < 3; ++i) {
        clock.Advance(Cc::LastRetryWaitMs);
        control.UpdateTimerEvent();
        Run();
    }
    EXPECT_EQ(api.connects.size(), 1u);
}

// The whole login's time-out is a failure like any other: with
// AutoReconnect the terminal connects again by itself, and the login
// dialog that comes back says why.
TEST_F(ConnectionTest, ALoginThatTimesOutWithAutoReconnectConnectsAgain) {
    LogIn();
    clock.Advance(Cc::LoginWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_FALSE(control.IsConnected());
    EXPECT_TRUE(boxes.shown.empty());
    for (int i = 0; i < 10 && api.connects.size() < 2; ++i) {
        clock.Advance(Cc::FirstRetryWaitMs);
        control.UpdateTimerEvent();
        Run();
    }
    ASSERT_EQ(api.connects.size(), 2u);
    hookup.Writable();
    Run();
    ui.prompts.push_back({1, "trader", "tr", false});
    AcceptVersion();
    EXPECT_EQ(ui.notices.back(),
              "The server did not complete the login within 60 s (Waiting for the server to accept the login)");
}

// While a box of the connection waits for the user nothing reconnects, so
// that the next login dialog never covers the box; the attempt is made
// once the box is answered.
TEST_F(ConnectionTest, NothingReconnectsBehindABoxOfTheConnection) {
    autoReconnect = false;
    Register();
    std::size_t connectsWhileOpen = 0;
    boxes.answers = {IDYES};
    boxes.whileOpen = [&] {
        for (int i = 0; i < 3; ++i) {
            clock.Advance(Cc::LastRetryWaitMs);
            control.UpdateTimerEvent();
            Run();
        }
        connectsWhileOpen = api.connects.size();
    };
    PeerCloses();  // "Connection is broken. Connect again?"
    EXPECT_EQ(connectsWhileOpen, 1u);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Connection is broken. Connect again?"});
    Run();
    EXPECT_EQ(api.connects.size(), 2u) << "the Yes connects once the box is gone";
}

// The login dialog's settings: nothing connects with the settings being
// edited, and the connection made after them gets its login dialog.
TEST_F(ConnectionTest, TheLoginDialogComesBackAfterItsSettings) {
    // A registered user disconnects: the reconnection asks for the login.
    Register();
    control.MIDisconnectClick();
    Run();
    hookup.Writable();
    Run();
    ui.prompts.push_back({6, "trader", "", false});
    std::size_t connectsInSettings = 0;
    ui.whileSettings = [&] {
        for (int i = 0; i < 3; ++i) {
            clock.Advance(Cc::LastRetryWaitMs);
            control.UpdateTimerEvent();
            Run();
        }
        connectsInSettings = api.connects.size();
    };
    AcceptVersion();
    EXPECT_EQ(connectsInSettings, 2u) << "no attempt while the settings are open";
    ASSERT_EQ(api.connects.size(), 3u);
    hookup.Writable();
    Run();
    ui.prompts.push_back({1, "trader", "tr", false});
    AcceptVersion();
    EXPECT_EQ(ui.logins, 3) << "the registration's, the one that chose the settings, and this";
    EXPECT_EQ(control.ConnState(), 3);
}

// A newer connection's login request that came while a login was busy
// (here: inside the settings it opened) is taken up once that login ends.
TEST_F(ConnectionTest, ALoginRequestHeldWhileALoginWasBusyIsTakenUp) {
    Connect();
    ui.prompts.push_back({6, "trader", "", false});
    ui.whileSettings = [&] {
        control.MIConnectClick();
        Run();
        hookup.Writable();
        Run();
        control.PostConnControl(Cc::CcLogin);  // the new connection's: the first login is busy
        Run();
    };
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_EQ(ui.logins, 2) << "the new connection asks for its login";
}

// A letter's handler asks to connect again and shows a box; meanwhile the
// server closes. The new attempt starts inside the box, and the close of the
// old connection, handled after it, must leave that attempt alone.
TEST_F(ConnectionTest, CloseOfAReplacedConnectionLeavesTheNewAttemptAlone) {
    Register();
    boxes.whileOpen = [&] { Run(); };
    protocol.onLetter = [&](const std::string&) {
        control.PostConnControl(Cc::CcConnect);
        api.ReceiveClose();
        hookup.Readable();
        MsgBox("notice");
    };
    api.Receive(Frame("\x18\x01\x05"));
    hookup.Readable();
    Run();
    EXPECT_TRUE(Logged("Connection is broken"));
    EXPECT_EQ(api.connects.size(), 2u) << "one new attempt, not started over";
    EXPECT_EQ(control.ConnState(), 1);
    hookup.Writable();
    Run();
    EXPECT_EQ(control.ConnState(), 2);
}

TEST_F(ConnectionTest, CloseWhileExitingOnlyLogs) {
    Register();
    control.SetConnState(5);
    control.Logout();
    Run();
    EXPECT_TRUE(Logged("Connection is broken"));
    EXPECT_EQ(control.ConnState(), 5);
    EXPECT_FALSE(protocol.Called("ClearRootGroups")) << "nothing is torn down on the way out";
    EXPECT_EQ(api.connects.size(), 1u);
}

TEST_F(ConnectionTest, SocketErrorClearsTheLoginAndClosesTheSocket) {
    Register();
    const int reset = Fd();
    api.ReceiveError(ECONNRESET);
    hookup.Readable();
    Run();
    EXPECT_TRUE(Logged("- WSAECONNRESET: The connection is reset by the remote side"));
    EXPECT_TRUE(protocol.Called("ClearLoggedIn"));
    EXPECT_EQ(api.open.count(reset), 0u);
    EXPECT_EQ(control.ConnState(), 1) << "closed, then connected again";
}

TEST_F(ConnectionTest, BreakDuringTheFirstFullUpdateEndsTheProgram) {
    for (const int lang : {0, 1}) {
        LangRus = lang;
        Register();
        protocol.firstUpdatePending = true;
        PeerCloses();
        EXPECT_EQ(exits, std::vector<int>{-1});
        EXPECT_EQ(control.ConnState(), 1);
        EXPECT_TRUE(control.IsConnected() == false);
        exits.clear();
        protocol.firstUpdatePending = false;
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Necessary to restart client.exe", "Необходимо перезапустить client.exe"}));
    EXPECT_EQ(api.connects.size(), 2u) << "no connection after the end";
}

TEST_F(ConnectionTest, DisconnectRequestWhileRegisteredReconnectsWithAutoReconnect) {
    Register();
    control.MIDisconnectClick();
    Run();
    EXPECT_TRUE(Logged("Disconnection request"));
    EXPECT_TRUE(protocol.Called("ClearRootGroups"));
    EXPECT_EQ(control.ConnState(), 1);
    EXPECT_EQ(api.connects.size(), 2u);
}

TEST_F(ConnectionTest, DisconnectAndConnectMenuPostOnlyWhenTheyApply) {
    control.MIDisconnectClick();
    EXPECT_TRUE(poster.tasks.empty());
    Connect();
    control.MIConnectClick();
    EXPECT_TRUE(poster.tasks.empty());
}

// ---------------------------------------------------------------- login

TEST_F(ConnectionTest, LoginSendsTheHelloAfterTheDialog) {
    LogIn("trader", "tr");
    EXPECT_EQ(ui.calls.front(), "UpdateMenuItems");
    EXPECT_TRUE(ui.Called("ShowPasswordDlg trader"));
    EXPECT_TRUE(ui.Called("SpeedButton2 off"));
    EXPECT_TRUE(Logged("Registration request"));
    EXPECT_TRUE(Logged("Login user trader"));
    EXPECT_EQ(protocol.calls, (std::vector<std::string>{"ResetGroupRefresh", "ProcHello trader"}));
    EXPECT_EQ(control.Password().view(), "tr");
    EXPECT_FALSE(control.Relogin());
    EXPECT_FALSE(control.LoginBusy());
}

TEST_F(ConnectionTest, SslLoginAsksForTheCertificateInsteadOfTheHello) {
    ssl = true;
    LogIn();
    EXPECT_EQ(protocol.kind, 10);
    EXPECT_TRUE(protocol.Called("ProcBareNick trader"));
    EXPECT_FALSE(protocol.Called("ProcHello trader"));
}

TEST_F(ConnectionTest, CancelSendsNothingAndKeepsTheConnection) {
    Connect();
    control.SetReconnectPending(true);
    ui.prompts.push_back({2, "trader", "tr", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_TRUE(protocol.calls.empty());
    EXPECT_FALSE(control.ReconnectPending());
    EXPECT_EQ(control.ConnState(), 2);
    EXPECT_TRUE(control.IsConnected());
}

TEST_F(ConnectionTest, SettingsButtonLogsOutShowsTheSettingsAndConnects) {
    Connect();
    ui.prompts.push_back({6, "other", "", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_TRUE(ui.Called("SetUser other"));
    EXPECT_TRUE(ui.Called("MIConnOptClick"));
    EXPECT_EQ(user, "other");
    EXPECT_FALSE(protocol.Called("ProcHello other"));
    EXPECT_EQ(api.connects.size(), 2u) << "a new connection after the settings";
}

TEST_F(ConnectionTest, SuspendedReconnectionLoginIsACancel) {
    Connect();
    control.SetReconnectSuspended(true);
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_EQ(ui.logins, 0);
    EXPECT_TRUE(protocol.calls.empty());
}

TEST_F(ConnectionTest, SecondLoginRequestWhileTheDialogIsOpenDoesNothing) {
    Connect();
    ui.whileLogin = [&] {
        control.PostConnControl(Cc::CcLogin);
        Run();
    };
    ui.prompts.push_back({1, "trader", "tr", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_EQ(ui.logins, 1);
    EXPECT_EQ(std::count(protocol.calls.begin(), protocol.calls.end(), "ProcHello trader"), 1);
}

TEST_F(ConnectionTest, LoginRequestWhileLoggedInLogsOut) {
    Register();
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_TRUE(protocol.Called("ClearRootGroups"));
    EXPECT_EQ(ui.logins, 1);
}

TEST_F(ConnectionTest, PasswordTheServerCannotDigestIsAskedAgain) {
    Connect();
    ui.prompts.push_back({1, "trader", "пароль日", false});
    ui.prompts.push_back({1, "trader", "tr", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{PasswordCharsetError()});
    EXPECT_EQ(ui.logins, 2);
    EXPECT_EQ(control.Password().view(), "tr");
    EXPECT_TRUE(protocol.Called("ProcHello trader"));
}

// The dialog's nested loop: what happens to the connection meanwhile
// decides whether the hello may go out, and on which connection.
TEST_F(ConnectionTest, ConnectionBrokenDuringTheDialogGetsNoHello) {
    Connect();
    ui.whileLogin = [&] { PeerCloses(); };
    ui.prompts.push_back({1, "trader", "tr", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_TRUE(protocol.calls.empty());
    EXPECT_NE(control.ConnState(), 3);
}

TEST_F(ConnectionTest, ConnectionReplacedDuringTheDialogGetsTheHelloOnceItsVersionIsIn) {
    autoReconnect = false;  // the user connects again himself
    Connect();
    ui.whileLogin = [&] {
        ui.whileLogin = nullptr;
        ReplaceConnection();
        control.PostConnControl(Cc::CcLogin);  // the new connection's: swallowed while the dialog is open
        Run();
    };
    ui.prompts.push_back({1, "trader", "tr", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_EQ(api.created.size(), 2u);
    EXPECT_EQ(ui.logins, 1) << "the typed nick and password serve the new connection";
    EXPECT_EQ(protocol.calls, (std::vector<std::string>{"ResetGroupRefresh", "ProcHello trader"}));
    EXPECT_EQ(control.ConnState(), 3);
}

TEST_F(ConnectionTest, ConnectionReplacedBeforeItsVersionWaitsForIt) {
    Connect();
    ui.whileLogin = [&] {
        ui.whileLogin = nullptr;
        ReplaceConnection();
    };
    ui.prompts.push_back({1, "trader", "tr", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_FALSE(protocol.Called("ProcHello trader")) << "the server has not asked yet";
    ui.prompts.push_back({1, "trader", "tr", false});
    control.PostConnControl(Cc::CcLogin);
    Run();
    EXPECT_TRUE(protocol.Called("ProcHello trader"));
}

TEST_F(ConnectionTest, LoginRequestOfAConnectionGoneByIsDropped) {
    Connect();
    control.PostConnControl(Cc::CcLogin);
    PeerCloses();
    EXPECT_EQ(ui.logins, 0);
}

// ---------------------------------------------------------------- registration

TEST_F(ConnectionTest, RegistrationPreparesTheSession) {
    updateTime = 7;
    LogIn();
    protocol.loggedIn = true;
    protocol.firstUpdatePending = true;
    control.PostConnControl(Cc::CcRegistered);
    Run();
    EXPECT_EQ(control.ConnState(), 4);
    EXPECT_TRUE(control.WasRegistered());
    EXPECT_TRUE(Logged("Registration Ok. Refresh interval 7 sec."));
    const std::vector<std::string> tail(ui.calls.end() - 8, ui.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SpeedButton2 on", "SetUser trader", "SaveSystem", "SetCaption",
                                              "UpdateMenuItems", "Progress", "SetInterval 7", "SetText"}));
    EXPECT_TRUE(protocol.Called("CreateStandard"));
}

// The welcome box of a user with the initial password, shown while the
// login answer is handled: the forced password change sees it up, also when
// it ends by an exception, and it tells whether the connection it was shown
// on still stands when it is answered.
TEST_F(ConnectionTest, TheWelcomeBoxTellsWhetherItsConnectionStillStands) {
    LogIn();
    bool markedOpen = false;
    boxes.whileOpen = [&] { markedOpen = control.WelcomeBoxOpen(); };
    EXPECT_TRUE(control.WelcomeBox());
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Добро пожаловать в программу Client!\n"
                                                    "Вам был установлен первоначальный пароль.\n"
                                                    "В целях безопасности Вы должны изменить первоначальный "
                                                    "пароль на свой"});
    EXPECT_TRUE(markedOpen) << "the forced password change must see the box";
    EXPECT_FALSE(control.WelcomeBoxOpen());

    boxes.whileOpen = [&] { ReplaceConnection(); };
    EXPECT_FALSE(control.WelcomeBox()) << "another connection stands now";
    ASSERT_TRUE(control.IsConnected());
    boxes.whileOpen = [&] { PeerCloses(); };
    EXPECT_FALSE(control.WelcomeBox());

    LogIn();
    boxes.whileOpen = [&] {
        markedOpen = control.WelcomeBoxOpen();
        throw std::runtime_error("the box failed");
    };
    markedOpen = false;
    EXPECT_THROW(control.WelcomeBox(), std::runtime_error);
    EXPECT_TRUE(markedOpen);
    EXPECT_FALSE(control.WelcomeBoxOpen());
    boxes.whileOpen = {};
}

TEST_F(ConnectionTest, RegistrationAppliesTheDialogsChoicesAndTheCommandLine) {
    cmdInterval = 30;
    ui.desktopRestored = true;
    Connect();
    ui.prompts.push_back({1, "trader", "tr", true});
    control.PostConnControl(Cc::CcLogin);
    Run();
    protocol.firstUpdatePending = true;
    control.PostConnControl(Cc::CcRegistered);
    Run();
    EXPECT_TRUE(ui.Called("EraseSelected"));
    EXPECT_FALSE(ui.Called("Progress")) << "the desktop is there already";
    EXPECT_EQ(ui.interval, 30);
}

TEST_F(ConnectionTest, ReloginKeepsTheIntervalAndTheTexts) {
    Register();
    PeerCloses();
    hookup.Writable();
    Run();
    ui.calls.clear();
    ui.interval = 0;
    ui.prompts.push_back({1, "trader", "tr", false});
    AcceptVersion();
    EXPECT_TRUE(control.Relogin());
    control.PostConnControl(Cc::CcRegistered);
    Run();
    EXPECT_EQ(control.ConnState(), 4);
    EXPECT_FALSE(ui.Called("SetText"));
    EXPECT_EQ(ui.interval, 0);
}

TEST_F(ConnectionTest, ManualDisconnectForgetsTheUserSoTheNextLoginIsNoRelogin) {
    Register();
    control.MIDisconnectClick();
    Run();
    hookup.Writable();
    Run();
    ui.prompts.push_back({1, "trader", "tr", false});
    AcceptVersion();
    EXPECT_FALSE(control.Relogin());
}

TEST_F(ConnectionTest, RegistrationOfAConnectionGoneByIsDropped) {
    LogIn();
    protocol.loggedIn = true;
    control.PostConnControl(Cc::CcRegistered);
    PeerCloses();
    EXPECT_NE(control.ConnState(), 4);
    EXPECT_FALSE(control.WasRegistered());
    EXPECT_FALSE(protocol.Called("CreateStandard"));
}

// ---------------------------------------------------------------- a refused login

// The server refuses the login and closes, in either order of the close and
// the letter: the socket is closed first, one new connection follows and
// the dialog comes back; nobody is asked whether to connect again.
TEST_F(ConnectionTest, RefusedLoginClosesThenConnectsAgain) {
    for (const bool serverClosesFirst : {false, true}) {
        SCOPED_TRACE(serverClosesFirst);
        autoReconnect = false;
        const std::size_t before = api.connects.size();
        LogIn();
        protocol.onLetter = [&](const std::string&) { control.Reconnect(); };
        api.Receive(Frame("\x02\x01"));
        if (serverClosesFirst) api.ReceiveClose();
        hookup.Readable();
        if (serverClosesFirst) hookup.Readable();
        Run();
        protocol.onLetter = nullptr;
        EXPECT_EQ(api.connects.size(), before + 2) << "exactly one new connection";
        EXPECT_TRUE(api.open.size() == 1u);
        EXPECT_TRUE(boxes.shown.empty());
        hookup.Writable();
        Run();
        ui.prompts.push_back({1, "trader", "tr", false});
        control.PostConnControl(Cc::CcLogin);
        Run();
        EXPECT_EQ(control.ConnState(), 3);
        control.Logout();
        Run();
    }
}

TEST_F(ConnectionTest, RefusedLoginOfARegisteredUserReconnectsOnce) {
    // The close of a registered session would ask to connect too: one
    // connect request only, or the second would start over the first.
    RefusedRelogin();
    EXPECT_EQ(api.connects.size(), 3u);
    EXPECT_EQ(api.open.size(), 1u);
    EXPECT_EQ(control.ConnState(), 1);
}

// The server refuses the relogin of a registered user and is then out of
// reach: the automatic reconnection goes on as after any break of a
// registered session; the replica is not logged out and nobody is asked.
TEST_F(ConnectionTest, RefusedReloginThenAnUnreachableServerKeepsReconnecting) {
    RefusedRelogin();
    EXPECT_TRUE(exits.empty()) << "no first full update of a registration was cut";
    ASSERT_EQ(control.ConnState(), 1);
    Refused();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(protocol.Called("ClearRootGroups")) << "the groups stay until a logout";
    EXPECT_TRUE(control.ReconnectPending());
    const std::size_t before = api.connects.size();
    clock.Advance(Cc::FirstRetryWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), before + 1);
}

// ---------------------------------------------------------------- the session's credentials

// A broken session logs in again with its own credentials, without the
// dialog; a refusal of them brings the dialog back, saying why, and the
// credentials are not used again.
TEST_F(ConnectionTest, ABrokenSessionLogsInAgainWithoutAskingUntilTheServerRefuses) {
    Register("trader");
    const int dialogs = ui.logins;
    PeerCloses();
    hookup.Writable();
    Run();
    AcceptVersion();
    EXPECT_EQ(ui.logins, dialogs) << "no dialog";
    EXPECT_EQ(control.ConnState(), 3);
    EXPECT_TRUE(control.Relogin());
    EXPECT_EQ(control.Password().view(), "tr");
    EXPECT_TRUE(Logged("Login user trader again with the session's credentials"));
    EXPECT_EQ(std::count(protocol.calls.begin(), protocol.calls.end(), "ProcHello trader"), 2);

    control.LoginRefused();
    Run();
    EXPECT_TRUE(control.Password().empty()) << "refused credentials are not kept";
    hookup.Writable();
    Run();
    ui.prompts.push_back({1, "trader", "tr2", false});
    AcceptVersion();
    ASSERT_EQ(ui.logins, dialogs + 1);
    EXPECT_EQ(ui.notices.back(), "The server refused the login: wrong ID or password.");
    EXPECT_EQ(control.Password().view(), "tr2");
    EXPECT_TRUE(boxes.shown.empty());
}

// Without the automatic reconnection, or after a logout, the dialog asks.
TEST_F(ConnectionTest, TheDialogAsksWithoutAutoReconnectAndAfterALogout) {
    autoReconnect = false;
    boxes.answers = {IDYES};
    Register();
    PeerCloses();
    hookup.Writable();
    Run();
    ui.prompts.push_back({1, "trader", "tr", false});
    const int dialogs = ui.logins;
    AcceptVersion();
    EXPECT_EQ(ui.logins, dialogs + 1);
    EXPECT_EQ(ui.notices.back(), "");

    autoReconnect = true;
    control.Logout();
    Run();
    EXPECT_TRUE(control.Password().empty()) << "the session's credentials go with it";
}

// Whatever was opened with the session's password (the user's private key
// in the signer) is told to go each time the password goes: at a logout
// and when the server refuses it. While the session lasts nothing is told.
TEST_F(ConnectionTest, WhatThePasswordOpenedGoesWithIt) {
    int dropped = 0;
    control.SetCredentialsDropped([&] {
        EXPECT_TRUE(control.Password().empty());
        ++dropped;
    });
    Register("trader");
    PeerCloses();
    hookup.Writable();
    Run();
    AcceptVersion();
    EXPECT_EQ(dropped, 0) << "a broken session keeps its credentials for its login";
    control.LoginRefused();
    Run();
    EXPECT_EQ(dropped, 1);
    hookup.Writable();
    Run();
    ui.prompts.push_back({1, "trader", "tr", false});
    AcceptVersion();
    protocol.loggedIn = true;
    control.PostConnControl(ConnectionControl::CcRegistered);
    Run();
    control.Logout();
    Run();
    EXPECT_EQ(dropped, 2);
}

// The whole login has a time-out: a server that never sends what the
// login waits for loses the connection, and the user hears what it was.
TEST_F(ConnectionTest, ALoginThatDoesNotEndIsGivenUpAfterItsWait) {
    autoReconnect = false;
    LogIn();
    EXPECT_EQ(control.StageText(), "Waiting for the server to accept the login");
    clock.Advance(Cc::LoginWaitMs - 1);
    control.UpdateTimerEvent();
    Run();
    EXPECT_TRUE(control.IsConnected());
    clock.Advance(1);
    control.UpdateTimerEvent();
    Run();
    EXPECT_FALSE(control.IsConnected());
    EXPECT_TRUE(Logged("The login did not end within 60 s: Waiting for the server to accept the login"));
    const std::string why = "The server did not complete the login within 60 s (Waiting for the server to accept the login)";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{why});
    EXPECT_TRUE(ui.Called("ConnectionLost " + why));
    LogIn();
    EXPECT_EQ(ui.notices.back(), why);
}

// What the status bar says of a login under way.
TEST_F(ConnectionTest, TheStageOfTheLoginIsSaid) {
    const std::string connecting = "Connecting to the server 127.0.0.1:1530";
    EXPECT_EQ(control.StageText(), connecting) << "at start the first attempt is due";
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(control.StageText(), connecting);
    Refused();
    api.pendingError = 0;
    EXPECT_EQ(control.StageText(), "Next attempt to connect in 1 s");
    clock.Advance(Cc::FirstRetryWaitMs);
    control.UpdateTimerEvent();
    Run();
    hookup.Writable();
    Run();
    EXPECT_EQ(control.StageText(), "Connected, not logged in");
    ssl = true;
    ui.prompts.push_back({1, "trader", "tr", false});
    AcceptVersion();
    EXPECT_EQ(control.StageText(), "Waiting for the user's certificate from the server");
    protocol.loggedIn = true;
    control.PostConnControl(Cc::CcRegistered);
    Run();
    EXPECT_EQ(control.StageText(), "");
    autoReconnect = false;
    PeerCloses();
    EXPECT_EQ(control.StageText(), "") << "down, and nothing comes by itself";
}

// A lost connection is on the status bar at once.
TEST_F(ConnectionTest, ALostConnectionIsShownAtOnce) {
    Register();
    ui.calls.clear();
    PeerCloses();
    EXPECT_TRUE(ui.Called("ConnectionLost The connection to the server is closed"));
}

// The please-wait form's Cancel gives the login up: logged out, nothing
// reconnects by itself, and a later login of the user loads afresh
// instead of ending the program.
TEST_F(ConnectionTest, CancelledLoginStaysDownUntilTheUserConnects) {
    Register();
    protocol.firstUpdatePending = true;
    control.CancelLogin();
    Run();
    EXPECT_FALSE(control.IsConnected());
    EXPECT_TRUE(protocol.Called("ClearRootGroups"));
    EXPECT_TRUE(Logged("The user cancelled the login"));
    for (int i = 0; i < 5; ++i) {
        clock.Advance(Cc::LastRetryWaitMs);
        control.UpdateTimerEvent();
        Run();
    }
    EXPECT_EQ(api.connects.size(), 1u) << "nothing reconnects";
    control.MIConnectClick();
    Run();
    EXPECT_EQ(api.connects.size(), 2u);
    EXPECT_TRUE(exits.empty());
}

// ---------------------------------------------------------------- logout

TEST_F(ConnectionTest, LogoutSavesClosesAndForgetsTheUser) {
    Register();
    protocol.loggedIn = true;
    ui.calls.clear();
    // The windows were saved first: closing them must not save them again.
    bool savingWhileClosing = true;
    ui.onCall = [&](const std::string& call) {
        if (call == "CloseAllWindows") savingWhileClosing = saveOptions;
    };
    control.Logout();
    EXPECT_FALSE(savingWhileClosing);
    EXPECT_TRUE(saveOptions) << "the setting comes back";
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"SaveUser", "CloseAllWindows", "SetCaption"}));
    EXPECT_TRUE(protocol.Called("ClearRootGroups"));
    EXPECT_FALSE(protocol.loggedIn);
    EXPECT_TRUE(protocol.nick.empty());
    EXPECT_EQ(control.ConnState(), 0);
    EXPECT_FALSE(control.IsConnected());
}

TEST_F(ConnectionTest, SaveOptionsOffSavesNothing) {
    Register();
    saveOptions = false;
    ui.calls.clear();
    control.Logout();
    EXPECT_FALSE(ui.Called("SaveUser"));
    EXPECT_FALSE(saveOptions);
}

// ---------------------------------------------------------------- frames

TEST_F(ConnectionTest, SendWhileNotConnectedIsRefusedAndNotCounted) {
    const TData frame = Block("\x0f");
    EXPECT_FALSE(control.Send(frame));
    EXPECT_EQ(control.TakeTraffic().frames, 0u);
    Connect();
    EXPECT_TRUE(control.Send(frame));
    Run();
    EXPECT_EQ(api.sent, Frame("\x0f"));
    const auto t = control.TakeTraffic();
    EXPECT_EQ(t.frames, 1u);
    EXPECT_EQ(t.bytes, 1u);
    EXPECT_EQ(control.TakeTraffic().frames, 0u) << "taken";
    EXPECT_EQ(control.TotalBytes(), 1u);
}

TEST_F(ConnectionTest, ReceivedFramesReachTheProtocolInOrderAndEmptyOnesAreDropped) {
    Connect();
    api.Receive(Frame("\x13" "a") + Frame("\x05" "b"));
    hookup.Readable();
    Run();
    TData empty = Block("");
    control.ReadMsg(&empty);
    EXPECT_EQ(protocol.letters, (std::vector<std::string>{"\x13" "a", "\x05" "b"}));
    const auto t = control.TakeTraffic();
    EXPECT_EQ(t.bytes, 4u);
    EXPECT_EQ(t.frames, 2u);
}

TEST_F(ConnectionTest, RefreshTickWhileRegisteredWaitsForTheInterval) {
    Register();
    ui.onRefresh = [&] { control.SetLastRefresh(); };
    control.UpdateTimerEvent();
    EXPECT_TRUE(ui.Called("MIRefreshClick"));
    ui.calls.clear();
    clock.Advance(4999);
    control.UpdateTimerEvent();
    EXPECT_FALSE(ui.Called("MIRefreshClick"));
    clock.Advance(1);
    control.UpdateTimerEvent();
    EXPECT_TRUE(ui.Called("MIRefreshClick"));
}

// A registered session whose server leaves a refresh request without its
// time letter for the whole wait has lost its way to the server, whatever
// still comes from it: the connection is closed and made again as after
// any break, and the status bar says why. The first load holds the echo
// back behind the market, so the wait counts from its end.
struct SilenceCase {
    const char* name;
    std::int64_t sentAgoMs;  // the oldest unanswered refresh, before the tick that judges; -1: none
    bool firstLoad;          // the first load runs until the judging tick's wait
    bool broken;
};
class ServerSilence : public ConnectionTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(ServerSilence, IsABrokenLinkAfterItsWait) {
    const SilenceCase& c = GetParam();
    clock.Advance(10 * Cc::AnswerWaitMs);
    Register();
    protocol.firstUpdatePending = c.firstLoad;
    control.UpdateTimerEvent();
    protocol.firstUpdatePending = false;
    if (c.sentAgoMs >= 0) protocol.unansweredRefreshSince = clock.MonotonicMs() - c.sentAgoMs;
    clock.Advance(Cc::AnswerWaitMs - 1);
    control.UpdateTimerEvent();
    Run();
    ASSERT_TRUE(control.IsConnected()) << "not before its wait";
    clock.Advance(1);
    ui.calls.clear();
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(!control.IsConnected() || control.ConnState() == 1, c.broken);
    if (!c.broken) {
        EXPECT_EQ(control.ConnState(), 4);
        return;
    }
    const std::string why = "The server has not answered the terminal's requests for 60 s";
    EXPECT_EQ(control.LostReason(), why);
    EXPECT_TRUE(ui.Called("ConnectionLost " + why));
    EXPECT_TRUE(Logged("The server has not answered the refresh request within 60 s: what the terminal sends does "
                       "not reach it, and the connection is made again"));
    EXPECT_TRUE(Logged("Connection is broken"));
    EXPECT_EQ(control.ConnState(), 1) << "the reconnection was asked for at once";
    EXPECT_TRUE(boxes.shown.empty());
    // The new connection logs in again with the session's credentials.
    hookup.Writable();
    Run();
    AcceptVersion();
    EXPECT_EQ(control.ConnState(), 3);
    EXPECT_TRUE(ui.prompts.empty());
    EXPECT_TRUE(control.Relogin());
}

INSTANTIATE_TEST_SUITE_P(Refresh, ServerSilence,
                         ::testing::Values(SilenceCase{"everyRefreshAnswered", -1, false, false},
                                           SilenceCase{"refreshUnanswered", 0, false, true},
                                           SilenceCase{"sentDuringTheFirstLoad", 30000, true, true},
                                           SilenceCase{"sentLongBeforeTheLoadEnded", 600000, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Long before the wait runs out, the status bar says that the server is
// silent, and stops saying it once the time letter comes.
TEST_F(ConnectionTest, AServerSilentForTenSecondsIsSaidOnTheStatusBar) {
    clock.Advance(10 * Cc::AnswerWaitMs);
    Register();
    control.UpdateTimerEvent();
    protocol.unansweredRefreshSince = clock.MonotonicMs();
    clock.Advance(Cc::SilenceToldMs - 1);
    control.UpdateTimerEvent();
    EXPECT_EQ(control.StageText(), "");
    clock.Advance(1);
    EXPECT_EQ(control.StageText(), "The server has not answered for 10 s");
    clock.Advance(12500);
    EXPECT_EQ(control.StageText(), "The server has not answered for 22 s");
    protocol.unansweredRefreshSince = -1;
    EXPECT_EQ(control.StageText(), "");
}

// A login that cannot go on for a reason every attempt would meet again
// (the files of the login cannot be stored) says why and closes; nothing
// reconnects by itself, also after a registration, until the user connects.
TEST_F(ConnectionTest, ALoginThatCannotGoOnSaysWhyAndWaitsForTheUser) {
    Register();
    PeerCloses();
    hookup.Writable();
    Run();
    AcceptVersion();
    ASSERT_EQ(control.ConnState(), 3) << "the login again after the break";
    const std::string why = "The user's certificate cannot be stored: Read-only file system";
    control.LoginCannotGoOn(why);
    Run();
    EXPECT_FALSE(control.IsConnected());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{why + "\nThe terminal does not connect again by itself; \"Connect\" "
                                                         "tries again."});
    EXPECT_EQ(control.LostReason(), why);
    EXPECT_TRUE(Logged(why));
    for (int tick = 0; tick < 3; ++tick) {
        clock.Advance(Cc::LastRetryWaitMs);
        control.UpdateTimerEvent();
        Run();
    }
    EXPECT_EQ(control.ConnState(), 0) << "nothing reconnects by itself";
    control.MIConnectClick();
    Run();
    EXPECT_EQ(control.ConnState(), 1);
}

// While the first load runs, nothing of the server's silence is judged.
TEST_F(ConnectionTest, TheFirstLoadIsNotJudgedBySilence) {
    Register();
    protocol.firstUpdatePending = true;
    protocol.unansweredRefreshSince = clock.MonotonicMs();
    clock.Advance(10 * Cc::AnswerWaitMs);
    control.UpdateTimerEvent();
    Run();
    EXPECT_TRUE(control.IsConnected());
    EXPECT_EQ(control.ConnState(), 4);
}

// ---------------------------------------------------------------- the guard

class OwnException : public Qov_Exception {
public:
    OwnException() : Qov_Exception("own failure") {}
    [[noreturn]] void Throw() const override { throw OwnException(); }
    const char* Name() const override { return "OwnException"; }
};

TEST_F(ConnectionTest, OwnExceptionIsShownAndDropsTheConnectionWhichComesBack) {
    Register();
    protocol.loggedIn = true;
    protocol.onLetter = [](const std::string&) { throw OwnException(); };
    api.Receive(Frame("\x04"));
    hookup.Readable();
    Run();
    EXPECT_TRUE(Logged("own failure"));
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"own failure"});
    EXPECT_EQ(boxes.shown[0].caption, "OwnException");
    EXPECT_TRUE(Logged("Disconnection request"));
    EXPECT_EQ(api.connects.size(), 2u) << "connected again";
}

TEST_F(ConnectionTest, OwnExceptionOfAnUnregisteredSessionStillReconnects) {
    LogIn();
    protocol.kind = 2;
    protocol.loggedIn = true;
    protocol.onLetter = [](const std::string&) { throw OwnException(); };
    api.Receive(Frame("\x04"));
    hookup.Readable();
    Run();
    EXPECT_TRUE(boxes.shown.empty()) << "not shown in session kind 2";
    EXPECT_EQ(api.connects.size(), 2u);
}

// The box of an exception of the program's own family: the attempt owed
// meanwhile is made once it is answered.
TEST_F(ConnectionTest, AnOwedAttemptWaitsForTheBoxAndIsMadeAfterIt) {
    Register();
    protocol.loggedIn = true;
    std::size_t connectsWhileOpen = 0;
    boxes.whileOpen = [&] {
        PeerCloses();
        for (int i = 0; i < 3; ++i) {
            clock.Advance(Cc::LastRetryWaitMs);
            control.UpdateTimerEvent();
            Run();
        }
        connectsWhileOpen = api.connects.size();
    };
    control.Guarded([] { throw OwnException(); });
    Run();
    boxes.whileOpen = {};
    EXPECT_EQ(connectsWhileOpen, 1u);
    control.UpdateTimerEvent();
    Run();
    EXPECT_EQ(api.connects.size(), 2u);
}

TEST_F(ConnectionTest, OtherExceptionsAreLoggedAndTheConnectionStays) {
    Register();
    protocol.onLetter = [](const std::string&) { throw Exception("Wrong GrpID in ProcInUpdate()"); };
    api.Receive(Frame("\x04") + Frame("\x05"));
    hookup.Readable();
    Run();
    EXPECT_TRUE(Logged("Wrong GrpID in ProcInUpdate()"));
    EXPECT_EQ(protocol.letters.size(), 2u) << "the next letter is handled all the same";
    EXPECT_EQ(control.ConnState(), 4);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_THROW(control.Guarded([] { throw std::logic_error("not ours"); }), std::logic_error);
}

TEST_F(ConnectionTest, RequestsOutliveNoControl) {
    auto c = std::make_unique<ConnectionControl>(
        ConnectionServices{SockServices{api, hookup, poster, resolver, clock}, ui, nullptr, logDir.path() + "s.log"},
        ConnectionSettings{host, port, hostList, autoReconnect, autoMode, ssl, useProxy, socksHost, socksPort, useAuth,
                           proxyLogin, proxyPass, user, saveOptions, updateTime, cmdInterval, sslSettings});
    c->PostConnControl(Cc::CcConnect);
    c.reset();
    Run();
    EXPECT_TRUE(api.connects.empty());
}

}  // namespace
}  // namespace nettest
