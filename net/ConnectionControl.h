#pragma once
// ConnectionControl: the engine's side of the one connection to the trading
// server. It owns the socket (TSock), keeps the connection state
// `ConnState`, takes the socket's events and the connection control requests
// (WM_SOCKEVENT, WM_CONNCONTROL), hands received frames to the protocol,
// logs the user in and out, reconnects while the connection is down and
// guards everything it runs with the exception policy of the main window.
// It is the protocol's transport (ITransport): the protocol's frames go out
// through it and its control requests come back to it. The engine owns it;
// the main window implements IConnectionUi and reaches its commands
// (MIConnectClick, MIDisconnectClick, UpdateTimerEvent, ...) through the engine.
//
// Everything runs on the UI thread. Control requests are posted tasks, never
// direct calls, so that a request made inside a handler runs after it, in
// order with the socket's events; each posted request remembers the
// connection it was made on, and a login or registration request that
// outlived its connection is dropped.
//
// Usage:
//
//   ConnectionControl control({sockServices, ui}, settings);
//   TProtocol protocol(context, control, protocolUi, waiting, library, clock);
//   control.SetProtocol(&protocol);     // letters in, hello out, groups
//   control.UpdateTimerEvent();         // UpdateTimer, every 300 ms
//   control.MIConnectClick();           // the "Установить" menu command
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/Packet.h"
#include "net/ConnectionProtocol.h"
#include "net/ConnectionUi.h"
#include "net/Sock.h"
#include "net/SslClient.h"
#include "net/Transport.h"
#include "platform/Clock.h"

//! The settings the connection reads and writes, as references into the
//! main window's settings (the settings store lives above net/).
struct ConnectionSettings {
    std::string& Host;
    std::string& Port;
    //! Up to four server addresses the automatic reconnection cycles over.
    std::vector<std::string>& HostList;
    bool& AutoReconnect;
    bool& AutoMode;
    bool& SSLSession;
    bool& UseProxy;
    std::string& SocksHost;
    std::string& SocksPort;
    bool& UseAuth;
    std::string& ProxyLogin;
    std::string& ProxyPass;
    //! The nick of the settings' user.
    std::string& User;
    bool& SaveOptions;
    //! The refresh interval in seconds.
    std::int32_t& UpdateTime;
    //! The interval the command line gave; 0 when it gave none.
    const std::int32_t& CmdInterval;
    //! The TLS session's cipher list and protocol range.
    const SslSettings& Ssl;
};

//! What the connection runs on.
struct ConnectionServices {
    SockServices sock;
    IConnectionUi& ui;
    //! Ends the process at once (TerminateProcessNow); tests record it. When
    //! it returns, the handler that called it stops.
    std::function<void(int code)> terminate;
    //! The socket log's file; empty for "socket.log" in the data folder.
    std::string socketLogPath;
};

class TUsbToken;

class ConnectionControl final : public ITransport, private ISockListener {
public:
    //! Connection control requests (wParam of WM_CONNCONTROL).
    enum Request : int { CcConnect = 0, CcDisconnect = 1, CcLogin = 2, CcRegistered = 3 };
    //! How long a connect may take before it counts as failed (10060).
    static constexpr int ConnectWaitMs = TSock::ConnectWaitMs;
    //! How long the whole login may take, from the confirmed login dialog to
    //! the registration (the certificate letters and the TLS handshake
    //! included); then it is given up and the connection is made again.
    static constexpr int LoginWaitMs = 60000;
    //! The waits between the attempts the program makes by itself: the
    //! first attempt after a registration is made at once, each further one
    //! waits twice as long as the one before, from the first wait up to the
    //! last; a registration starts over.
    static constexpr int FirstRetryWaitMs = 1000;
    static constexpr int LastRetryWaitMs = 30000;
    //! How long the server may leave a refresh request of a registered
    //! session without its time letter (after the first load) before the
    //! link counts as broken and is made again.
    static constexpr int AnswerWaitMs = 60000;
    //! From how long a refresh without its time letter the status bar says
    //! that the server is silent (two refresh intervals of the default).
    static constexpr int SilenceToldMs = 10000;

    ConnectionControl(const ConnectionServices& services, const ConnectionSettings& settings);
    ~ConnectionControl() override;
    ConnectionControl(const ConnectionControl&) = delete;
    ConnectionControl& operator=(const ConnectionControl&) = delete;

    //! The protocol the letters go to (nullptr: a quiet one that logs nobody in).
    void SetProtocol(IConnectionProtocol* protocol);
    //! The USB token that SSL sessions with keys on the token read their
    //! files from; none: such a session cannot be set up.
    void SetToken(TUsbToken* token) { token_ = token; }
    //! Called each time the session's password is dropped (a logout, a
    //! refused login, a key it did not open): what was opened with it (the
    //! user's private key in the signer) goes too.
    void SetCredentialsDropped(std::function<void()> dropped) { credentialsDropped_ = std::move(dropped); }

    // ---- the window's messages and commands
    //! WM_SOCKEVENT and WM_CONNCONTROL, inside the exception guard; other
    //! messages are not ours (false). `frame` is the block of event 3.
    bool WndProc(int message, int wParam, TData* frame = nullptr);
    //! Posts WM_CONNCONTROL `request`; it runs later, after what is queued.
    void PostConnControl(int request) override;
    //! Posts a connect request unless the socket is connected.
    void MIConnectClick();
    //! Posts a disconnect request when the socket is connected.
    void MIDisconnectClick();
    //! UpdateTimer's tick: the refresh while registered, the automatic
    //! reconnection (over HostList with AutoMode) while down.
    void UpdateTimerEvent();
    //! The login step (WM_CONNCONTROL 2).
    void Login();
    //! Ends the session: saves, closes the socket, the windows and the groups.
    void Logout();
    //! The connection settings were confirmed: when an address setting
    //! changed, the socket opens with the new values at once (no connect
    //! request: while connected it answers 1 and the values wait for the
    //! next connection); then the automatic reconnection may run again. A
    //! port text that is no number raises EConvertError, and the automatic
    //! reconnection is not armed then.
    void SettingsConfirmed(bool addressChanged);
    //! Closes the connection and connects again once it is closed, without
    //! asking: a refused login, an answer out of order.
    void Reconnect() override;
    //! The server refused the login: the session's credentials are dropped,
    //! the login dialog comes back with the refusal, and the connection is
    //! made again.
    void LoginRefused() override;
    void LoginCannotGoOn(const std::string& words) override;
    bool WelcomeBox() override;
    void LetterUnfinished() override;
    //! The server answered the login with a notice instead of a
    //! registration: the close that follows is the server's answer, not a
    //! failure to take up; what comes next is the notice's to say.
    void LoginAnsweredWithNotice() { connectionWanted_ = false; }
    //! The please-wait form's Cancel: the login and its first load are given
    //! up, the session logged out, and nothing reconnects until the user
    //! connects again.
    void CancelLogin();

    // ---- sending and receiving
    //! Sends a frame while the socket is connected, counting it; false (the
    //! frame dropped) otherwise. The caller keeps its block.
    bool Send(const TData& frame) override;
    //! A received frame: counted and handed to the protocol; empty bodies are dropped.
    void ReadMsg(TData* frame);

    // ---- the exception guard
    //! Runs `fn` inside the main window's exception guard: the program's own
    //! family is logged, shown to a registered user and drops the connection
    //! (connecting again with AutoReconnect); other `Exception`s are logged;
    //! anything else passes.
    //! A template, so that the handlers of every received frame run without a
    //! wrapper allocated for them.
    template <class Fn>
    void Guarded(Fn&& fn) {
        try {
            fn();
        } catch (...) {
            HandleException();
        }
    }
    //! The guard's policy for the exception being handled (call from a catch
    //! block); rethrows what is not of the `Exception` family.
    void HandleException();
    //! A box with the prefix and the exception's message, captioned with its class name.
    static void ShowExceptionBox(const std::string& prefix, const std::exception& e);

    // ---- state
    TSock& Sock() { return *sock_; }
    const TSock& Sock() const { return *sock_; }
    bool IsConnected() const override { return sock_->IsConnected(); }
    std::size_t QueuedBytes() const { return sock_->QueuedBytes(); }
    std::uint8_t ConnState() const { return connState_; }
    //! The exit check sets 5: nothing reconnects any more.
    void SetConnState(std::uint8_t state) { connState_ = state; }
    bool ReconnectPending() const { return reconnectPending_; }
    void SetReconnectPending(bool on) { reconnectPending_ = on; }
    bool WasRegistered() const { return wasRegistered_; }
    //! Held while the notice that the user is already logged in is shown:
    //! no connect requests, no login dialog.
    bool ReconnectSuspended() const { return reconnectSuspended_; }
    void SetReconnectSuspended(bool on) { reconnectSuspended_ = on; }
    int ReconnectTries() const { return reconnectTries_; }
    int ReconnectHostIndex() const { return reconnectHostIndex_; }
    bool LoginBusy() const { return loginBusy_; }
    //! The first login's welcome box is up: the forced password change
    //! waits until it is answered.
    bool WelcomeBoxOpen() const { return welcomeBoxOpen_; }
    bool Relogin() const { return relogin_; }
    //! The password of the session's login (the password request digests
    //! it); kept, wiped, while the session lasts, for the automatic
    //! reconnection's login, and dropped at a logout or when the server
    //! refuses it.
    const SecretBytes& Password() const override { return password_; }
    //! The session's login password becomes `password` (own keys renewed:
    //! their certificate request goes with the new password).
    void SetPassword(SecretBytes password) { password_ = std::move(password); }
    //! What the connection is doing while the user is not registered, in
    //! the interface's language: connecting, the wait for the next
    //! automatic attempt, the stage of the login; empty when registered, or
    //! when down with nothing coming by itself.
    std::string StageText() const;
    //! Why the connection was lost last, in words; empty while it stands.
    const std::string& LostReason() const { return lostReason_; }
    //! Prepares the key files (from DISK_DIR with keys on disk), switches
    //! the socket over to TLS and sends the hello. On a failure: the
    //! system log, the socket's error report, the socket closed, the
    //! normal cursor, and the exception raised again.
    //! `userKey` receives the user's private key as the session loaded it
    //! (the user's signer takes it); the session kind is 1 with
    //! `beginKeysInfo`, else 2.
    //! `serverCertificate`: the trading server's certificate (PEM) the
    //! terminal holds; empty: the server's certificate must name the server
    //! (the SSLServerName setting, else the host connected to).
    void CreateSSLSession(const std::string& caCertFilename, bool beginKeysInfo,
                          const std::function<void(EVP_PKEY*)>& userKey, const std::string& serverCertificate = {});
    bool OffInstrum() const { return offInstrum_; }
    //! The refresh command sent its request now.
    void SetLastRefresh();
    //! The local time at which the connection was made.
    const LocalTime& ConnectTime() const { return connectTime_; }
    //! Monotonic milliseconds at which the connection was made; -1 before any.
    std::int64_t ConnectedAtMs() const { return connectedAtMs_; }

    //! Frames and bytes both ways since the last TakeTraffic.
    struct Traffic {
        std::uint32_t frames = 0;
        std::uint32_t bytes = 0;
    };
    //! Returns and resets the counts since the last call.
    Traffic TakeTraffic();
    //! Bytes both ways since start.
    std::uint64_t TotalBytes() const { return totalBytes_; }

private:
    // ISockListener: the socket's events, from its queue's drain.
    void SockEvent(int code, TData* frame) override;
    void SockLookupFailed() override;
    void SockProxyFailed(int code) override;
    void SockSslFailed(const std::string& message) override;
    bool SockContinue() override;
    //! The key copy does not open with `passphrase`: asks for the key's own
    //! password once; true, with `passphrase` replaced, when that opens it.
    bool KeyOpensOnlyOtherwise(const std::string& keyCopy, const std::string& nick, SecretBytes& passphrase);
    //! After a registration whose key opened only with its own password:
    //! offers to store the key under the login password.
    void OfferToStoreKey();
    //! The common end of a failed TLS set-up; raises `e` again.
    void CreateSSLSessionError(const Qov_Exception& e);
    //! The TLS handshake failed: the user hears why, and a failure the next
    //! attempt would meet again stops the automatic reconnection.
    void HandshakeFailed(const std::string& message, const SslFailure& failure);
    //! The TLS session of a standing connection broke: a lost connection.
    void SessionBroke(const std::string& message, const SslFailure& failure);
    //! An attempt the program makes by itself: at once when the back-off
    //! allows, else owed to the update timer.
    void AutoConnect();
    bool RetryAllowed() const;
    //! An automatic attempt is made: the next one waits longer.
    void RetryMade();
    //! The login did not end within LoginWaitMs.
    //! Automatic attempts wait while the user answers a box of the
    //! connection or edits the settings opened from the login.
    bool ReconnectionHeld() const { return telling_ || inSettings_; }
    //! A box of the connection; nothing reconnects while it is up.
    int Tell(const std::string& text, const std::string& caption = {}, unsigned flags = 0);
    //! The automatic mode's next host and try; false when the user gave up.
    bool NextAutoModeAttempt();
    void LoginTimedOut();
    //! The server has left a refresh request unanswered for AnswerWaitMs.
    bool ServerSilent();
    //! Treats the silent server as the broken link it is.
    void ServerStoppedAnswering();
    //! The key and CA files of keys on disk, copied where the session reads them.

    void HandleSockEvent(int code, TData* frame);
    void HandleConnControl(int request, std::uint32_t serial);
    void Connected();
    void Closed();
    void NotEstablished();
    void SocketError();
    void Connect();
    //! The proxy settings as the socket takes them.
    SockProxy Proxy() const;
    //! `why` goes to the log; the user hears that the server is out of reach.
    void FailedAttempt(const std::string& why);
    void Registered();
    bool GetLoginInfo(std::string& nick, std::string& password);
    //! A login request held while a login was busy is asked again once
    //! that login has ended without serving it nor being given up.
    void TakeUpHeldLogin();
    //! The session's password is wiped, and what was opened with it told to go.
    void DropCredentials();
    //! The request of `serial` was made on the connection that stands now.
    bool Current(std::uint32_t serial) const;
    bool Superseded() const;
    void Terminate(int code);
    //! Every frame both ways passes here.
    void Count(std::uint32_t bodyLength) {
        traffic_.bytes += bodyLength;
        traffic_.frames += 1;
        totalBytes_ += bodyLength;
    }

    IConnectionUi& ui_;
    const IClock& clock_;
    std::function<void(int)> terminate_;
    ConnectionSettings settings_;
    IConnectionProtocol* protocol_;
    std::unique_ptr<IConnectionProtocol> quiet_;
    IPoster& poster_;
    std::unique_ptr<TSock> sock_;
    TUsbToken* token_ = nullptr;

    std::uint8_t connState_ = 0;
    bool reconnectPending_ = true;
    bool wasRegistered_ = false;
    // The last login's registration was confirmed: its first full update
    // is the one a break cuts off.
    bool registeredSinceLogin_ = false;
    bool reconnectSuspended_ = false;
    int reconnectTries_ = 0;
    int reconnectHostIndex_ = 1;
    bool loginBusy_ = false;
    bool welcomeBoxOpen_ = false;
    bool relogin_ = false;
    // The connection whose version letter was accepted last (WM_CONNCONTROL 2).
    std::uint32_t loginSerial_ = 0;
    SecretBytes password_;
    std::function<void()> credentialsDropped_;
    // The server refused the credentials of the last login (or the key did
    // not open with them): the next login asks, saying so.
    std::string loginNotice_;
    // The connection broke; the status bar says why.
    std::string lostReason_;
    // The last login was made with the session's credentials, without the dialog.
    bool silentLogin_ = false;
    std::int64_t loginDeadlineMs_ = -1;
    // The back-off of the automatic attempts.
    std::int64_t nextRetryMs_ = 0;
    int retryWaitMs_ = 0;
    // An automatic attempt waits for its back-off to pass.
    bool retryOwed_ = false;
    // A failure the next attempt would meet again: nothing reconnects by
    // itself until the user connects.
    bool retryHeld_ = false;
    bool offInstrum_ = false;
    // A login or refused answer asked to connect again once the socket's
    // close has been seen; the close then neither asks nor waits.
    bool reconnectAfterClose_ = false;
    bool inUpdateTimer_ = false;
    bool inSettings_ = false;
    // A connection was asked for and not given up since (a logout or a
    // cancelled login gives it up): with AutoReconnect a failure before any
    // registration is taken up again too, so that a server that closes at
    // once never leaves the terminal waiting with nothing to press.
    bool connectionWanted_ = false;
    // A box of the connection waits for the user: nothing reconnects
    // behind it, so that the next login dialog never covers it.
    bool telling_ = false;
    // The login request that came while a login was busy (its dialog or
    // the settings it opened); taken up when that login ends unserved.
    std::uint32_t heldLoginSerial_ = 0;
    // The key file on disk that opened only with its own password this
    // login: offered to be stored under the login password once registered.
    std::string keyToStore_;
    // The TLS session is being set up (its boxes may wait for the user).
    bool inSslSetup_ = false;
    std::int64_t lastRefreshMs_ = -1;
    // The last moment the server's answers were not watched (not registered,
    // or the first load running): the wait for an answer counts from there.
    std::int64_t answersWatchedFromMs_ = 0;
    LocalTime connectTime_{};
    std::int64_t connectedAtMs_ = -1;
    Traffic traffic_;
    std::uint64_t totalBytes_ = 0;

    // Posted requests hold it weakly: a request that outlives the control does nothing.
    std::shared_ptr<ConnectionControl*> self_;
};
