#include "net/ConnectionControl.h"

#include "core/FlagScope.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/OptionText.h"
#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/Str.h"
#include "net/IoFile.h"
#include "net/KeyFiles.h"
#include "net/SocketError.h"
#include "net/SessionKeyFiles.h"
#include "net/TokenKeys.h"
#include "platform/Paths.h"
#include "platform/CodePage.h"
#include "platform/EventHookup.h"
#include "platform/Terminate.h"

namespace {

// The protocol in force before one is set: nobody is ever logged in.
class QuietProtocol final : public IConnectionProtocol {
public:
    void Dispatch(TData&) override {}
    bool LoggedIn() const override { return false; }
    void ClearLoggedIn() override {}
    std::string LoginNick() const override { return nick_; }
    void ClearLoginNick() override { nick_.clear(); }
    bool FirstUpdatePending() const override { return false; }
    int SessionKind() const override { return kind_; }
    void SetSessionKind(int kind) override { kind_ = kind; }
    void ResetGroupRefresh() override {}
    void ProcHello(const std::string& nick) override { nick_ = nick; }
    void ProcBareNick(const std::string&) override {}
    void CreateStandard() override {}
    void ClearRootGroups() override {}
    std::int64_t UnansweredRefreshSinceMs() const override { return -1; }
    bool ContinueLetter() override { return false; }

private:
    std::string nick_;
    int kind_ = 0;
};


constexpr unsigned MB_ICONHAND = MB_ICONERROR;


}  // namespace

ConnectionControl::ConnectionControl(const ConnectionServices& services, const ConnectionSettings& settings)
    : ui_(services.ui),
      clock_(services.sock.clock),
      terminate_(services.terminate ? services.terminate : [](int code) { TerminateProcessNow(code); }),
      settings_(settings),
      quiet_(std::make_unique<QuietProtocol>()),
      poster_(services.sock.poster),
      self_(std::make_shared<ConnectionControl*>(this)) {
    protocol_ = quiet_.get();
    ISockListener& listener = *this;
    sock_ = std::make_unique<TSock>(services.sock, listener, services.socketLogPath);
}

ConnectionControl::~ConnectionControl() = default;

void ConnectionControl::SetProtocol(IConnectionProtocol* protocol) { protocol_ = protocol ? protocol : quiet_.get(); }

// ---- messages

bool ConnectionControl::WndProc(int message, int wParam, TData* frame) {
    if (message == WM_SOCKEVENT) {
        Guarded([&] { HandleSockEvent(wParam, frame); });
        return true;
    }
    if (message == WM_CONNCONTROL) {
        Guarded([&] { HandleConnControl(wParam, sock_->ConnectionSerial()); });
        return true;
    }
    return false;
}

void ConnectionControl::PostConnControl(int request) {
    // The connection the request was made on: a login or registration
    // request must not reach a connection that came after it.
    const std::uint32_t serial = sock_->IsConnected() ? sock_->ConnectionSerial() : 0;
    poster_.Post([self = std::weak_ptr<ConnectionControl*>(self_), request, serial] {
        if (const auto alive = self.lock()) {
            ConnectionControl& c = **alive;
            c.Guarded([&] { c.HandleConnControl(request, serial); });
        }
    });
}

void ConnectionControl::SockEvent(int code, TData* frame) {
    // Frames by the hundred thousand: straight to their reading.
    if (code == SeFrame) return Guarded([&] { ReadMsg(frame); });
    Guarded([&] { HandleSockEvent(code, frame); });
}

void ConnectionControl::LetterUnfinished() { sock_->Unfinished(); }

bool ConnectionControl::SockContinue() {
    bool more = false;
    Guarded([&] { more = protocol_->ContinueLetter(); });
    return more;
}

void ConnectionControl::HandleSockEvent(int code, TData* frame) {
    switch (code) {
    case SeConnected: Connected(); break;
    case SeFrame: ReadMsg(frame); break;
    case SeClosed: Closed(); break;
    case SeNotEstablished: NotEstablished(); break;
    case SeError: SocketError(); break;
    default: break;
    }
}

void ConnectionControl::Connected() {
    // Bookkeeping of the new connection: nothing in it may stop the state change.
    try {
        WriteLog("Connection established");
        lostReason_.clear();
        connState_ = 2;
        ui_.UpdateMenuItems(false);
        ui_.OnConnected();
        reconnectPending_ = false;
        connectTime_ = clock_.Now();
        connectedAtMs_ = clock_.MonotonicMs();
    } catch (...) {
        connState_ = 2;
        reconnectPending_ = false;
    }
}

// An event of a connection or attempt that a newer attempt has replaced
// since: it must not touch the state of the attempt under way, nor start
// it over.
bool ConnectionControl::Superseded() const {
    const std::uint8_t state = sock_->SocketState();
    return state == 1 || state == 2;
}

void ConnectionControl::Closed() {
    WriteLog("Connection is broken");
    if (connState_ == 5) return;
    // After a registration the automatic reconnection runs whatever closed
    // the connection, and with AutoReconnect so it does for any connection
    // the user still wants: one that closed before its login ended too.
    const bool takeUp = wasRegistered_ || (settings_.AutoReconnect && connectionWanted_);
    if (Superseded()) {
        if (takeUp) reconnectPending_ = true;
        reconnectAfterClose_ = false;
        return;
    }
    connState_ = 0;
    // A login the user typed and waits for, cut with nothing told yet (no
    // refusal, no failed handshake): the login dialog that comes back says
    // why it did not end, as after its time-out.
    const bool loginCut = loginDeadlineMs_ >= 0 && !silentLogin_ && lostReason_.empty() && loginNotice_.empty();
    loginDeadlineMs_ = -1;
    // The status bar says so at once, not at the clock's next tick, and
    // goes on saying so while the attempts run.
    if (lostReason_.empty()) lostReason_ = Lang("Соединение с сервером разорвано", "The connection to the server is closed");
    if (loginCut) loginNotice_ = lostReason_;
    ui_.ConnectionLost(lostReason_);
    if (takeUp) reconnectPending_ = true;
    if (reconnectAfterClose_) {
        reconnectAfterClose_ = false;
        PostConnControl(CcConnect);
    } else if (reconnectPending_ && !retryHeld_) {
        // Why it broke is on the status bar and in the log; the question is the same in both languages.
        if (settings_.AutoReconnect) {
            AutoConnect();
        } else if (Tell("Connection is broken. Connect again?", {}, MB_YESNO | MB_ICONHAND) == IDYES) {
            PostConnControl(CcConnect);
        }
    }
    ui_.UpdateMenuItems(true);
    ui_.SetCaption();
}

void ConnectionControl::NotEstablished() {
    if (reconnectPending_ || Superseded()) return;  // the automatic reconnection goes on
    WriteLog("Connection didn't establish");
    Tell(Str(738) + sock_->HostText());
    Logout();
    reconnectPending_ = false;
}

void ConnectionControl::SocketError() {
    if (Superseded()) return;  // logged already; the attempt under way is not concerned
    if (sock_->IsConnected()) {
        protocol_->ClearLoggedIn();
        ui_.UpdateMenuItems(true);
    }
    connState_ = 0;
    sock_->Close();
}

void ConnectionControl::SockLookupFailed() {
    Guarded([&] {
        Tell(SockLookupFailedText, SockLookupFailedCaption);
        // The name may resolve at the next attempt: the cycle goes on.
        if (reconnectPending_ && connState_ == 1) connState_ = 0;
    });
}

void ConnectionControl::SockProxyFailed(int) {
    Guarded([&] {
        Tell(SockProxyFailedText);
        if (!inSettings_) {
            TFlagScope hold(inSettings_);
            ui_.MIConnOptClick();
        }
        if (reconnectPending_ && connState_ == 1) connState_ = 0;
    });
}

// ---- control requests

bool ConnectionControl::Current(std::uint32_t serial) const {
    return sock_->IsConnected() && serial == sock_->ConnectionSerial();
}

void ConnectionControl::HandleConnControl(int request, std::uint32_t serial) {
    switch (request) {
    case CcConnect:
        Connect();
        break;
    case CcDisconnect:
        WriteLog("Disconnection request");
        Logout();
        break;
    case CcLogin:
        if (!Current(serial)) return;  // the version letter of a connection gone by
        if (loginBusy_) {
            // A login is busy with its dialog or the settings it opened:
            // what it confirms serves this connection, whose version is in;
            // if it ends without a login, this connection is asked again.
            loginSerial_ = serial;
            heldLoginSerial_ = serial;
            return;
        }
        loginSerial_ = serial;
        ui_.EnableSpeedButton2(false);
        WriteLog("Registration request");
        Login();
        TakeUpHeldLogin();
        break;
    case CcRegistered:
        if (!Current(serial)) return;  // the login answer of a connection gone by
        Registered();
        break;
    default: break;
    }
}

bool ConnectionControl::WelcomeBox() {
    const std::uint32_t serial = sock_->ConnectionSerial();
    {
        // The forced password change waits while the box is up, also when
        // the box ends by an exception.
        const TFlagScope open(welcomeBoxOpen_);
        MsgBox("Добро пожаловать в программу Client!\n"
               "Вам был установлен первоначальный пароль.\n"
               "В целях безопасности Вы должны изменить первоначальный пароль на свой",
               "");
    }
    return Current(serial);
}

void ConnectionControl::Connect() {
    if (reconnectSuspended_) return;
    connectionWanted_ = true;
    reconnectAfterClose_ = false;
    retryOwed_ = false;
    WriteLog("Connection request to " + settings_.Host + " " + settings_.Port);
    const std::uint8_t before = connState_;
    connState_ = 1;
    // Only the first load of a registration that was confirmed cannot be
    // taken up again; a login refused or broken before its registration
    // has loaded nothing.
    if (protocol_->FirstUpdatePending() && wasRegistered_ && registeredSinceLogin_) {
        Tell(Lang("Необходимо перезапустить client.exe", "Necessary to restart client.exe"));
        Terminate(-1);
        return;
    }
    if (settings_.UseAuth && settings_.ProxyLogin.empty()) {
        Tell(Lang("Необходима авторизация для прокси-сервера", "Authorization is required for the proxy server"));
        if (!inSettings_) {
            TFlagScope hold(inSettings_);
            ui_.MIConnOptClick();
        }
        return;
    }
    int result = 0;
    try {
        result = sock_->Open(settings_.Port, settings_.Host, true, Proxy());
    } catch (const EConvertError& e) {
        return FailedAttempt(e.Message());
    }
    switch (result) {
    case 0: break;
    case 1: connState_ = before; break;  // connected already: nothing changed
    case 2: FailedAttempt("the port is not in 1..65535"); break;
    case 3: FailedAttempt("the host is empty"); break;
    case 4: FailedAttempt("the host is longer than 80 characters"); break;
    default: FailedAttempt("the host lookup could not be started"); break;
    }
}

SockProxy ConnectionControl::Proxy() const {
    SockProxy proxy;
    proxy.use = settings_.UseProxy;
    proxy.host = settings_.SocksHost;
    proxy.port = settings_.SocksPort;
    proxy.auth = settings_.UseAuth;
    proxy.user = settings_.ProxyLogin;
    proxy.password = settings_.ProxyPass;
    return proxy;
}

// A connect request the socket refused counts as an attempt that failed, so
// that the automatic reconnection moves on (or the user hears of it).
void ConnectionControl::FailedAttempt(const std::string& why) {
    WriteLog("Connection request refused: " + why);
    connState_ = 0;
    NotEstablished();
}

void ConnectionControl::Registered() {
    wasRegistered_ = true;
    registeredSinceLogin_ = true;
    loginDeadlineMs_ = -1;
    loginNotice_.clear();
    // A registration starts the back-off over.
    retryWaitMs_ = 0;
    nextRetryMs_ = 0;
    retryHeld_ = false;
    ui_.EnableSpeedButton2(true);
    connState_ = 4;
    WriteLog("Registration Ok. Refresh interval " + std::to_string(settings_.UpdateTime) + " sec.");
    ui_.SetUser(protocol_->LoginNick());
    ui_.SaveSystem();
    protocol_->CreateStandard();
    ui_.SetCaption();
    ui_.UpdateMenuItems(false);
    if (offInstrum_) ui_.EraseSelected();
    if (protocol_->FirstUpdatePending() && !ui_.DesktopRestored()) ui_.Progress();
    if (!relogin_) {
        ui_.SetInterval(settings_.CmdInterval != 0 ? settings_.CmdInterval : settings_.UpdateTime);
        ui_.SetText();
    }
    // Only now is the login password known to be the right one.
    OfferToStoreKey();
}

void ConnectionControl::MIConnectClick() {
    // The user connects: whatever held the automatic reconnection is dealt with.
    retryHeld_ = false;
    if (!sock_->IsConnected()) PostConnControl(CcConnect);
}

bool ConnectionControl::RetryAllowed() const { return clock_.MonotonicMs() >= nextRetryMs_; }

void ConnectionControl::RetryMade() {
    retryWaitMs_ = retryWaitMs_ == 0 ? FirstRetryWaitMs : std::min(retryWaitMs_ * 2, LastRetryWaitMs);
    nextRetryMs_ = clock_.MonotonicMs() + retryWaitMs_;
}

void ConnectionControl::AutoConnect() {
    if (retryHeld_ || sock_->IsConnected()) return;
    if (!RetryAllowed() || ReconnectionHeld()) {
        retryOwed_ = true;
        return;
    }
    RetryMade();
    PostConnControl(CcConnect);
}

void ConnectionControl::MIDisconnectClick() {
    if (sock_->IsConnected()) PostConnControl(CcDisconnect);
}

void ConnectionControl::SettingsConfirmed(bool addressChanged) {
    if (addressChanged) {
        // The user acted on the connection: whatever held the automatic
        // reconnection is dealt with.
        retryHeld_ = false;
        sock_->Open(settings_.Port, settings_.Host, true, Proxy());
    }
    reconnectPending_ = true;
}

void ConnectionControl::LoginRefused() {
    WriteLog("The server refused the login of " + settings_.User);
    loginNotice_ = Lang("Сервер отказал во входе: неверный ID или пароль.", "The server refused the login: wrong ID or password.");
    DropCredentials();
    Reconnect();
}

void ConnectionControl::LoginCannotGoOn(const std::string& words) {
    WriteLog(words);
    lostReason_ = words;
    // The next attempt would meet the same: the user acts first, and
    // "Установить" tries again.
    retryHeld_ = true;
    retryOwed_ = false;
    reconnectAfterClose_ = false;
    loginDeadlineMs_ = -1;
    sock_->Close();
    SetNormalCursor();
    Tell(words + Lang("\nТерминал не подключается снова сам; команда \"Установить\" пробует еще раз.",
                      "\nThe terminal does not connect again by itself; \"Connect\" tries again."));
}

void ConnectionControl::CancelLogin() {
    WriteLog("The user cancelled the login");
    // Nothing comes back by itself; the user connects when he wants to.
    retryHeld_ = true;
    retryOwed_ = false;
    reconnectPending_ = false;
    // The load given up goes with its groups: the next login loads afresh.
    registeredSinceLogin_ = false;
    lostReason_ = Lang("Вход отменен пользователем", "The login was cancelled by the user");
    Logout();
}

void ConnectionControl::Reconnect() {
    reconnectAfterClose_ = true;
    if (sock_->IsConnected()) {
        sock_->Close();
    } else if (connState_ == 0) {
        // The close has been seen already.
        reconnectAfterClose_ = false;
        PostConnControl(CcConnect);
    }
}

void ConnectionControl::SetLastRefresh() { lastRefreshMs_ = clock_.MonotonicMs(); }

void ConnectionControl::UpdateTimerEvent() {
    if (inUpdateTimer_) return;
    TFlagScope hold(inUpdateTimer_);
    Guarded([&] {
        if (connState_ == 3 && !inSslSetup_ && loginDeadlineMs_ >= 0 && clock_.MonotonicMs() >= loginDeadlineMs_ &&
            sock_->IsConnected())
            return LoginTimedOut();
        if (ServerSilent()) return ServerStoppedAnswering();
        if (lastRefreshMs_ >= 0 && (clock_.MonotonicMs() - lastRefreshMs_) / 1000 < settings_.UpdateTime) return;
        if (connState_ == 4) {
            ui_.MIRefreshClick();
            return;
        }
        if (connState_ != 0 || retryHeld_ || sock_->IsConnected() || ReconnectionHeld()) return;
        if (retryOwed_) {
            if (!RetryAllowed()) return;
            retryOwed_ = false;
            RetryMade();
            PostConnControl(CcConnect);
            return;
        }
        if (!settings_.AutoReconnect || !reconnectPending_ || !RetryAllowed()) return;
        RetryMade();
        if (settings_.AutoMode && !NextAutoModeAttempt()) return;
        PostConnControl(CcConnect);
    });
}

bool ConnectionControl::NextAutoModeAttempt() {
    // Three tries a host, then the next of the list; after a round of the
    // list the user decides whether to go on.
    if (reconnectTries_ == 3) {
        reconnectTries_ = 0;
        if (reconnectHostIndex_ == 0) {
            ui_.EnableUpdateTimer(false);
            const int answer = Tell("Неудалось подключиться к серверу. Попытаться еще раз?", "Внимание", MB_OKCANCEL);
            if (answer == IDCANCEL) {
                Terminate(0);
                return false;
            }
            ui_.EnableUpdateTimer(true);
        }
        const std::size_t i = static_cast<std::size_t>(reconnectHostIndex_);
        settings_.Host = i < settings_.HostList.size() ? settings_.HostList[i] : std::string();
        reconnectHostIndex_ = (reconnectHostIndex_ + 1) % 4;
    }
    ++reconnectTries_;
    return true;
}

void ConnectionControl::LoginTimedOut() {
    const std::string stage = StageText();
    WriteLog("The login did not end within " + std::to_string(LoginWaitMs / 1000) + " s: " + stage);
    lostReason_ = Lang("Сервер не завершил вход за ", "The server did not complete the login within ") +
                  std::to_string(LoginWaitMs / 1000) + Lang(" с (", " s (") + stage + ")";
    if (!silentLogin_) loginNotice_ = lostReason_;
    loginDeadlineMs_ = -1;
    reconnectAfterClose_ = false;
    sock_->Close();
    // The user waits for the login he asked for: he hears of it, and the
    // next attempt is his or the automatic reconnection's.
    if (!silentLogin_ && !settings_.AutoReconnect) Tell(lostReason_);
}

bool ConnectionControl::ServerSilent() {
    const std::int64_t now = clock_.MonotonicMs();
    // The first load fills the server's way to us with the whole market, and
    // the echo waits behind it: the wait counts from its end.
    if (connState_ != 4 || !sock_->IsConnected() || protocol_->FirstUpdatePending()) {
        answersWatchedFromMs_ = now;
        return false;
    }
    const std::int64_t since = protocol_->UnansweredRefreshSinceMs();
    return since >= 0 && now - std::max(since, answersWatchedFromMs_) >= AnswerWaitMs;
}

void ConnectionControl::ServerStoppedAnswering() {
    const std::string seconds = std::to_string(AnswerWaitMs / 1000);
    WriteLog("The server has not answered the refresh request within " + seconds +
             " s: what the terminal sends does not reach it, and the connection is made again");
    lostReason_ = Lang("Сервер не отвечает на запросы терминала ", "The server has not answered the terminal's requests for ") +
                  seconds + Lang(" с", " s");
    // A link that lost only its way to the server is a broken link: the
    // reconnection takes it up as any other, with the session's credentials.
    if (wasRegistered_) reconnectPending_ = true;
    sock_->Close();
}

std::string ConnectionControl::StageText() const {
    if (connState_ == 5) return {};
    if (!sock_->IsConnected()) {
        // Down: whether an attempt runs, or when the next one comes.
        std::string connecting =
            Lang("Соединение с сервером ", "Connecting to the server ") + settings_.Host + ":" + settings_.Port;
        if (connState_ == 1) return connecting;
        const bool automatic = settings_.AutoReconnect && (reconnectPending_ || retryOwed_);
        if (connState_ != 0 || retryHeld_ || !automatic) return {};
        const std::int64_t leftMs = std::max<std::int64_t>(nextRetryMs_ - clock_.MonotonicMs(), 0);
        if (leftMs == 0) return connecting;
        return Lang("Новая попытка соединения через ", "Next attempt to connect in ") + std::to_string((leftMs + 999) / 1000) +
               Lang(" с", " s");
    }
    if (connState_ == 4) {
        // A server that stops answering while nothing else happens is said
        // long before its wait runs out.
        const std::int64_t since = protocol_->UnansweredRefreshSinceMs();
        if (since < 0 || protocol_->FirstUpdatePending()) return {};
        const std::int64_t silentMs = clock_.MonotonicMs() - std::max(since, answersWatchedFromMs_);
        if (silentMs < SilenceToldMs) return {};
        return Lang("Сервер не отвечает ", "The server has not answered for ") + std::to_string(silentMs / 1000) +
               Lang(" с", " s");
    }
    if (connState_ != 3) return Lang("Соединение установлено, вход не выполнен", "Connected, not logged in");
    const Tssl_client* ssl = sock_->SslSession();
    if (protocol_->SessionKind() == 10 && !ssl)
        return Lang("Ожидание сертификата пользователя от сервера", "Waiting for the user's certificate from the server");
    if (ssl && !ssl->HandshakeDone()) return Lang("Установление SSL-соединения", "Setting up the SSL session");
    return Lang("Ожидание ответа сервера на вход", "Waiting for the server to accept the login");
}

// ---- login and logout

bool ConnectionControl::GetLoginInfo(std::string& nick, std::string& password) {
    LoginPrompt p;
    // The dialog's copy of the password goes as soon as it is taken.
    struct WipePrompt {
        std::string& password;
        ~WipePrompt() { WipeString(password); }
    } wipe{p.password};
    if (!reconnectSuspended_) {
        p = ui_.ShowPasswordDlg(nick, loginNotice_);
        loginNotice_.clear();
    }
    offInstrum_ = p.offInstrum;
    if (p.result == 6) {
        Logout();
        ui_.SetUser(p.nick);
        if (!inSettings_) {
            TFlagScope hold(inSettings_);
            ui_.MIConnOptClick();
        }
        MIConnectClick();
        nick = p.nick;
        return false;
    }
    if (p.result != 1) {
        // Cancelled: the connection is not wanted any more (after the
        // settings the next one is).
        connectionWanted_ = false;
        return false;
    }
    nick = p.nick;
    password = p.password;
    return true;
}

void ConnectionControl::DropCredentials() {
    password_.clear();
    keyToStore_.clear();
    if (credentialsDropped_) credentialsDropped_();
}

void ConnectionControl::Login() {
    if (!sock_->IsConnected() || loginBusy_) return;
    TFlagScope busy(loginBusy_);
    loginSerial_ = sock_->ConnectionSerial();
    if (protocol_->LoggedIn()) {
        Logout();
        return;
    }
    relogin_ = !protocol_->LoginNick().empty();
    protocol_->SetSessionKind(settings_.SSLSession ? 10 : 0);
    // A session that broke logs in again with its own credentials, without
    // asking, while the server has not refused them.
    silentLogin_ = relogin_ && settings_.AutoReconnect && !password_.empty() && loginNotice_.empty() &&
                   !reconnectSuspended_;
    if (silentLogin_) {
        WriteLog("Login user " + settings_.User + " again with the session's credentials");
    } else {
        for (;;) {
            std::string typed;
            const bool confirmed = GetLoginInfo(settings_.User, typed);
            password_ = SecretBytes(typed);
            WipeString(typed);
            if (!confirmed) {
                reconnectPending_ = false;
                return;
            }
            // The server digests the password's Windows-1251 bytes: one it
            // could never match would leave it waiting for a digest that
            // never comes. Only the conversion is tried here; the digest
            // itself (millions of steps) is made once, when the server asks.
            bool lossless = false;
            std::string bytes = FromUtf8(CodePage::Win1251, password_.view(), &lossless);
            WipeString(bytes);
            if (lossless) break;
            Tell(PasswordCharsetError());
            if (!sock_->IsConnected()) return;
        }
    }
    // The dialog ran a nested loop: the connection may have broken, or been
    // replaced by one whose version letter has (or has not yet) been taken.
    if (!sock_->IsConnected() || loginSerial_ != sock_->ConnectionSerial()) return;
    if (protocol_->SessionKind() == 10) {
        SetWaitCursor();
        protocol_->ProcBareNick(settings_.User);
    }
    connState_ = 3;
    loginDeadlineMs_ = clock_.MonotonicMs() + LoginWaitMs;
    registeredSinceLogin_ = false;
    protocol_->ResetGroupRefresh();
    WriteLog("Login user " + settings_.User);
    if (protocol_->SessionKind() != 10) protocol_->ProcHello(settings_.User);
}

void ConnectionControl::Logout() {
    if (settings_.SaveOptions) ui_.SaveUser();
    sock_->Close();
    if (connState_ == 5) return;
    {
        // The windows were saved above; closing them must not save them again.
        struct Restore {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{settings_.SaveOptions, settings_.SaveOptions};
        settings_.SaveOptions = false;
        ui_.CloseAllWindows();
        protocol_->ClearRootGroups();
    }
    protocol_->ClearLoggedIn();
    protocol_->ClearLoginNick();
    // The session ends: its credentials go with it.
    DropCredentials();
    connectionWanted_ = false;
    loginDeadlineMs_ = -1;
    connState_ = 0;
    ui_.SetCaption();
}

// ---- the TLS session

void ConnectionControl::CreateSSLSession(const std::string& caCertFilename, bool beginKeysInfo,
                                         const std::function<void(EVP_PKEY*)>& userKey,
                                         const std::string& serverCertificate) {
    // The login's time limit is the server's part: a box of the set-up (a
    // key that does not open) waits for the user, and that wait is added on.
    inSslSetup_ = true;
    struct SetupScope {
        bool& busy;
        std::int64_t& deadline;
        const IClock& clock;
        const std::int64_t start = clock.MonotonicMs();
        ~SetupScope() {
            busy = false;
            if (deadline >= 0) deadline += clock.MonotonicMs() - start;
        }
    } setup{inSslSetup_, loginDeadlineMs_, clock_};
    try {
        // The copy of the key lives only until the session has loaded it.
        const SessionKeyPlaces places = CurrentKeyPlaces(token_);
        // A renewal cut short between the new key and its certificate leaves
        // the new key in place and the certified one aside: the user may
        // take that one back before anything is asked of the key.
        OfferKeptKeyForLogin(places, settings_.User, KeyPassphrase(password_.view()));
        // Its box ran a nested loop: the connection may have gone meanwhile.
        if (!sock_->IsConnected()) throw SSLException("The connection was lost while the kept key was offered");
        const TSessionKeyFiles keys(places, settings_.User, caCertFilename);
        const std::string& nick = keys.Nick();
        const SslServer server{settings_.Ssl.serverName.empty() ? sock_->HostText() : settings_.Ssl.serverName,
                               serverCertificate};
        keyToStore_.clear();
        SecretBytes passphrase = KeyPassphrase(password_.view());
        if (KeyOpensOnlyOtherwise(keys.Files().key, nick, passphrase) && !places.onToken)
            keyToStore_ = DiskKeyFile(places, nick);
        sock_->create_ssl_session(nick, passphrase, keys.Files(), settings_.Ssl, server);
        if (userKey) userKey(sock_->SslSession()->PrivateKey());
        protocol_->SetSessionKind(beginKeysInfo ? 1 : 2);
        protocol_->ProcHello(nick);
        SetNormalCursor();
    } catch (const Qov_Exception& e) {
        // A handshake that failed at its first step fails as any handshake.
        if (const SslFailure& failure = sock_->SslFailureReason(); failure.kind != SslFailure::None)
            return HandshakeFailed(e.Message(), failure);
        // Whatever else failed (the signer may refuse the key), the
        // connection must not stay half switched over; the next login asks
        // for the password, which may be what did not open the key.
        DropCredentials();
        // The token's refusal is handed to the failure path from inside the
        // set-up's guard, so that the exception it raises afresh goes
        // through the path once more: logged and reported twice.
        if (dynamic_cast<const TokenLoginRefused*>(&e)) {
            try {
                CreateSSLSessionError(e);
            } catch (const Qov_Exception& again) {
                CreateSSLSessionError(again);
            }
        }
        CreateSSLSessionError(e);
    }
}

bool ConnectionControl::KeyOpensOnlyOtherwise(const std::string& keyCopy, const std::string& nick, SecretBytes& passphrase) {
    // A missing copy or one the login password opens: the session says so itself.
    std::string why;
    KeyFault fault = KeyFault::None;
    if (!fileExists(keyCopy) || ReadPrivateKeyFile(keyCopy, passphrase, &why, &fault)) return false;
    // A file that holds no key opens with no password: the session tells
    // the user it is damaged.
    if (fault != KeyFault::WrongPassword) {
        WriteLog("The key file of " + nick + " holds no key that can be read: " + why);
        return false;
    }
    // A key keeps the password it was made with, whatever the login
    // password became since: its own password is asked for once.
    WriteLog("The key of " + nick + " does not open with the login password; its own password is asked for");
    std::string typed;
    const bool given = ui_.AskKeyPassword(nick, typed);
    SecretBytes own = KeyPassphrase(typed);
    WipeString(typed);
    // The box ran a nested loop: the connection may have gone meanwhile.
    if (!sock_->IsConnected()) throw SSLException("The connection was lost while the key's password was asked for");
    if (!given || !ReadPrivateKeyFile(keyCopy, own)) return false;
    WriteLog("The key of " + nick + " opened with its own password");
    passphrase = std::move(own);
    return true;
}

void ConnectionControl::OfferToStoreKey() {
    const std::string keyFile = std::exchange(keyToStore_, {});
    const Tssl_client* ssl = sock_->SslSession();
    if (keyFile.empty() || !ssl || !ssl->PrivateKey() || password_.empty()) return;
    const std::string name = BareFileName(keyFile), backup = name + ".bak";
    const bool rus = LangRus == 1;
    const std::string question =
        rus ? "Ключ " + name + " открыт своим прежним паролем, а не паролем входа. Сохранить ключ под паролем входа, "
                  "чтобы впредь он открывался им? Прежний файл ключа хранится как " + backup +
                  ", пока новый не записан и не проверен."
            : "The key " + name + " opened with its former password, not with the login password. Store the key "
                  "under the login password, so that it opens with it from now on? The former key file is kept as " +
                  backup + " until the new one is written and checked.";
    if (Tell(question, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    std::string why;
    if (StoreKeyUnderPassphrase(keyFile, ssl->PrivateKey(), KeyPassphrase(password_.view()), &why)) {
        WriteLog("The key file " + keyFile + " is stored under the login password");
        Tell(rus ? "Ключ " + name + " сохранен под паролем входа." : "The key " + name + " is stored under the login password.");
        return;
    }
    WriteLog("The key file " + keyFile + " is not stored under the login password: " + why);
    Tell(rus ? "Ключ " + name + " не сохранен под паролем входа (" + why + "); прежний ключ остался как был."
             : "The key " + name + " is not stored under the login password (" + why + "); the former key is as it was.");
}

void ConnectionControl::CreateSSLSessionError(const Qov_Exception& e) {
    WriteLog(e.Message());
    sock_->ReportFailure(SfConnect, WsaErrorFromErrno(ECONNABORTED));
    sock_->Close();
    SetNormalCursor();
    e.Throw();
}

void ConnectionControl::SockSslFailed(const std::string& message) {
    Guarded([&] {
        const SslFailure failure = sock_->SslFailureReason();
        // Under TLS 1.3 the server judges the user's certificate after our
        // side of the handshake is done: a session that fails before the
        // registration, or for a lasting reason, failed to be set up.
        const Tssl_client* ssl = sock_->SslSession();
        if ((ssl && !ssl->HandshakeDone()) || failure.Lasting() || connState_ != 4)
            return HandshakeFailed(message, failure);
        SessionBroke(message, failure);
    });
}

void ConnectionControl::HandshakeFailed(const std::string& message, const SslFailure& failure) {
    // The session's exception has logged itself already.
    WriteLog(message);
    if (!failure.words.empty()) WriteLog(failure.words);
    sock_->ReportFailure(SfConnect, WsaErrorFromErrno(ECONNABORTED));
    lostReason_ = failure.words;
    // A server that is not the trading server, or that refuses the user's
    // certificate or every protocol allowed, would be met again at once:
    // the user decides what next.
    if (failure.Lasting()) retryHeld_ = true;
    sock_->Close();
    SetNormalCursor();
    if (failure.Lasting() || !settings_.AutoReconnect || !silentLogin_) {
        std::string text = Lang("Не удалось установить SSL-соединение с сервером.", "The SSL session with the server could not be set up.");
        if (!failure.words.empty()) text += "\n" + failure.words + ".";
        if (failure.Lasting()) text += Lang("\nТерминал не подключается снова сам; команда \"Установить\" пробует еще раз.",
                                            "\nThe terminal does not connect again by itself; \"Connect\" tries again.");
        Tell(text, Lang("Сообщение", "Message"));
    }
    if (!failure.Lasting() && settings_.AutoReconnect) AutoConnect();
}

void ConnectionControl::SessionBroke(const std::string& message, const SslFailure& failure) {
    // The session's own words go to the log as they always did; the user
    // meets a lost connection, which the reconnection takes up with the
    // session's windows and credentials.
    WriteLog(message);
    lostReason_ = failure.words.empty() ? Lang("Соединение с сервером прервано", "The connection to the server was broken")
                                        : failure.words;
    WriteLog(lostReason_);
    if (sock_->IsConnected() && wasRegistered_) reconnectPending_ = true;
    sock_->Close();
}

// ---- frames

bool ConnectionControl::Send(const TData& frame) {
    if (!sock_->IsConnected()) return false;
    Count(frame.BodyLength());
    sock_->Send(frame);
    return true;
}

void ConnectionControl::ReadMsg(TData* frame) {
    if (!frame || frame->BodyLength() == 0) return;
    Count(frame->BodyLength());
    protocol_->Dispatch(*frame);
}

ConnectionControl::Traffic ConnectionControl::TakeTraffic() {
    const Traffic t = traffic_;
    traffic_ = {};
    return t;
}

// ---- the exception guard

void ConnectionControl::HandleException() {
    try {
        throw;
    } catch (const Qov_Exception& e) {
        WriteLog(e.Message());
        if (protocol_->LoggedIn() && protocol_->SessionKind() != 2) {
            const TFlagScope hold(telling_);
            ShowExceptionBox({}, e);
        }
        // The close that follows the disconnect connects again by itself.
        if (settings_.AutoReconnect && sock_->IsConnected()) reconnectPending_ = true;
        MIDisconnectClick();
        if (settings_.AutoReconnect) AutoConnect();
    } catch (const Exception& e) {
        WriteLog(e.Message());
    }
}

void ConnectionControl::ShowExceptionBox(const std::string& prefix, const std::exception& e) {
    const auto* own = dynamic_cast<const Qov_Exception*>(&e);
    MsgBox(prefix + e.what(), own ? own->Name() : "Exception", 0);
}

void ConnectionControl::Terminate(int code) { terminate_(code); }

int ConnectionControl::Tell(const std::string& text, const std::string& caption, unsigned flags) {
    const TFlagScope hold(telling_);
    return MsgBox(text, caption, flags);
}

void ConnectionControl::TakeUpHeldLogin() {
    const std::uint32_t held = std::exchange(heldLoginSerial_, 0);
    // Not served and not given up: the connection is still waiting for its login.
    if (held != 0 && Current(held) && connState_ == 2 && connectionWanted_) PostConnControl(CcLogin);
}
