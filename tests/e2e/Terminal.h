#pragma once
// A headless terminal: the real connection control, protocol and item
// classes over the real socket calls and QtCore's event loop; the main
// window is the recording fake, the waiting form a nested event loop that
// runs until the protocol closes it, as the real form's modal loop does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QTimer>

#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "market/MarketHost.h"
#include "net/CertificateLetters.h"
#include "net/ConnectionControl.h"
#include "net/KeyState.h"
#include "net/PosixSocket.h"
#include "net/Protocol.h"
#include "net/ProtocolUi.h"
#include "net/Resolver.h"
#include "platform/qt/QtPoster.h"
#include "platform/qt/QtSocketHookup.h"
#include "tests/support/FakeConnectionUi.h"
#include "tests/support/TestEnv.h"

namespace e2e {

//! How long a test waits for anything before it gives up (never a measure).
inline constexpr int kWaitMs = 30000;

//! Runs the event loop until `done` holds or kWaitMs pass; answers `done`.
bool RunUntil(const std::function<bool()>& done, int ms = kWaitMs);
//! Runs the event loop for a while (to see that nothing more happens).
void RunFor(int ms);
//! The count of items the terminal holds in all its groups.
std::size_t ItemCount();

//! The logged-in user's firm as the session answers it to the trading
//! objects; nothing else of a session host.
class SessionFirmHost final : public TNoSessionHost {
public:
    SessionFirmHost() { previous_ = InstallPart(&TSessionParts::MarketHost, static_cast<IMarketHost*>(this)); }
    ~SessionFirmHost() override { InstallPart(&TSessionParts::MarketHost, previous_); }
    SessionFirmHost(const SessionFirmHost&) = delete;
    SessionFirmHost& operator=(const SessionFirmHost&) = delete;
    std::uint32_t UserFirmId() const override { return GetUserFirmId(); }

private:
    IMarketHost* previous_ = nullptr;
};

class Terminal final : public IProtocolUi, public IWaitingForm, public ITradeLibraryStatus, public ICertificateLettersUi {
public:
    //! A terminal set to connect to 127.0.0.1:port with the SSL session off.
    explicit Terminal(std::uint16_t port);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    //! Connects and answers the login dialog with nick and password; true
    //! once registered and the first full update has ended.
    bool LogIn(const std::string& nick, const std::string& password);
    //! The login dialog's next answers (OK with nick and password).
    void Answer(const std::string& nick, const std::string& password);
    //! Registered and the first full update over.
    bool Loaded() const;

    // ---- IProtocolUi (the transport is the connection control itself)
    bool SSLSession() const override { return ssl; }
    bool MO() const override { return mo; }
    int UpdateTime() const override { return updateTime; }
    void ShowUpdateOpt() override { ui.ShowUpdateOpt(); }
    void CloseAllWindows() override { ui.CloseAllWindows(); }
    void SetCaption() override { ui.SetCaption(); }
    void SetTime(std::int32_t packedDate, std::int32_t packedTime) override { ui.SetTime(packedDate, packedTime); }
    void MIRefreshClick() override { ui.MIRefreshClick(); }
    void CreateGenerateKeysForm(const std::string& nick) override { forms.push_back("TGenerateKeys " + nick); }
    void CloseGenerateKeysForm() override { forms.push_back("TGenerateKeys closed"); }
    std::string CryptoVersionText() const override { return "OpenSSL"; }
    double ErrorValue(std::uint16_t) const override { return 0; }
    void LogServerError(std::uint16_t code, const std::string& text) override {
        serverErrors.push_back(std::to_string(code) + " " + text);
    }
    void OrdersDropped(int count) override { droppedOrders.push_back(count); }

    // ---- IWaitingForm
    void ShowText(const std::string& text) override;
    void Close() override;

    // ---- ITradeLibraryStatus
    void putOrderStatus(std::int32_t key, std::uint16_t status) override { Status("order", key, status); }
    void putDelOrderStatus(std::int32_t key, std::uint16_t status) override { Status("delorder", key, status); }
    void putTransitStatus(std::int32_t key, std::uint16_t status) override { Status("transit", key, status); }
    void putRepoConfirmStatus(std::int32_t key, std::uint16_t status) override { Status("repo", key, status); }
    void putDealConfirmStatus(std::int32_t key, std::uint16_t status) override { Status("deal", key, status); }
    void putTransitConfirmStatus(std::int32_t key, std::uint16_t status) override { Status("transitconf", key, status); }
    void putSatisfyOrderStatus(std::int32_t key, std::uint16_t status) override { Status("satisfy", key, status); }
    void putConfOrderStatus(std::int32_t key, std::uint16_t status) override { Status("confirm", key, status); }

    // ---- ICertificateLettersUi (the key form is open while a test says so;
    // no certificate form)
    bool KeyFormLine(const std::string& line) override {
        keyFormLines.push_back(line);
        return keyFormOpen;
    }
    void CloseCertificateForm() override {}
    void CreateSSLSession() override { CreateUserSSLSession(control, keys); }
    void PostRegistered() override { control.PostConnControl(3); }
    TUsbToken* Token() override { return token; }
    std::string SessionServerCertificate() const override {
        const Tssl_client* ssl = control.Sock().SslSession();
        return ssl ? ssl->PeerCertificate() : std::string();
    }

    // ---- the settings the connection reads
    std::string host = "127.0.0.1", port;
    std::vector<std::string> hostList;
    bool autoReconnect = true, autoMode = false, ssl = false, useProxy = false, useAuth = false;
    //! The setting that shows a trade-library user the server's refusals.
    bool mo = false;
    std::string socksHost, socksPort, proxyLogin, proxyPass, user;
    bool saveOptions = false;
    std::int32_t updateTime = 5, cmdInterval = 0;
    SslSettings sslSettings;

    // ---- what happened
    testenv::FakeConnectionUi ui;
    std::vector<std::string> waitingTexts;  //!< each showing of the waiting form
    bool waitingUp = false;
    std::vector<std::string> forms, serverErrors, statuses;
    std::vector<int> exits;  //!< the codes the program would have ended with
    std::vector<int> droppedOrders;  //!< the user's own order requests dropped, per relogin
    std::vector<std::string> keyFormLines;
    bool keyFormOpen = false;
    //! The USB token the certificate letters store on (none unless a test gives one).
    TUsbToken* token = nullptr;

    // ---- the parts (in order of construction)
    SessionFirmHost firmHost;
    QtPoster poster;
    QtSocketHookup hookup;
    PosixSocket socket;
    PosixResolver resolver{poster};
    ConnectionControl control;
    TProtocol protocol;
    //! The keys of the session, as the engine keeps them beside its protocol.
    KeyState keys;
    //! The main window's 500-ms poll: while a request waits, ask for the answers.
    QTimer poll;

private:
    void Status(const char* kind, std::int32_t key, std::uint16_t status) {
        statuses.push_back(std::string(kind) + " " + std::to_string(key) + " " + std::to_string(status));
    }
    QEventLoop* waiting_ = nullptr;
};

}  // namespace e2e
