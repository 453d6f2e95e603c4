/*
 * Holds the session's key state and lends it to the key form, the certificate window and the SSL
 * session's set-up. The ways to open the key form differ in what they write to that state first;
 * each of them prepares the token before the form opens. The certificate letters reach the windows
 * and the connection through this object.
 */
#include "security/SessionKeys.h"

#include <QApplication>

#include "core/CurrentUser.h"
#include "net/ConnectionControl.h"
#include "net/Protocol.h"
#include "net/UsbToken.h"
#include "security/FGCertificate.h"

namespace {

constexpr int WM_CONNCONTROL_REGISTERED = 3;

}  // namespace

TSessionKeys::TSessionKeys(ConnectionControl& control, TProtocol& protocol, TUsbToken* token,
                           TTokenSettings tokenSettings)
    : control_(control),
      tokenSettings_(tokenSettings),
      protocol_(protocol),
      token_(token),
      formSession_(control_, protocol_, keys_, token_, tokenSettings.userPasswordTheSame) {
    InstallCertificateLetters(protocol_, keys_, *this);
}

TSessionKeys::~TSessionKeys() {
    // The connection may outlive the keys: it drops nothing of theirs then.
    control_.SetCredentialsDropped({});
}

ICertificateForm& TSessionKeys::Certificates() {
    if (!certificate_) certificate_ = std::make_unique<TFGCertificate>(protocol_, keys_, QApplication::activeWindow());
    return *certificate_;
}

void TSessionKeys::CloseCertificateForm() {
    if (certificate_) certificate_->CloseIfShown();
}

void TSessionKeys::TokenModule() {
    if (token_) UseTokenSettings(*token_, tokenSettings_);
}

void TSessionKeys::GenerateKeys(bool forAnotherUser) {
    TokenModule();
    // The form's model reads this flag when it decides whether a broker is held to the token
    // store, so it is loaded before the form opens.
    LoadFirmFizikFlag();
    keys_.ForAnotherUser = forAnotherUser;
    if (!forAnotherUser) keys_.KeepRunningAfterPasswordChange = true;
    // Open returns only once the modal form is closed, so the pending password cleared below is
    // the one this run may have left.
    forms_.Open(forAnotherUser ? std::string() : protocol_.State().LoginNick);
    // A new client's password is his to keep, not the program's.
    if (forAnotherUser) keys_.PendingPassword.clear();
}

// ForAnotherUser stays as the caller set it, unlike in the other two ways to open the form.
void TSessionKeys::RunKeyFormFor(const std::string& nick) {
    TokenModule();
    forms_.Open(nick);
}

void TSessionKeys::CreateGenerateKeysForm(const std::string& nick) {
    TokenModule();
    // A flag left from a new client's run would make the model skip its checks of the old
    // password.
    keys_.ForAnotherUser = false;
    forms_.Open(nick);
}

void TSessionKeys::CreateSSLSession() { CreateUserSSLSession(control_, keys_); }

std::string TSessionKeys::SessionServerCertificate() const {
    const Tssl_client* ssl = control_.Sock().SslSession();
    return ssl ? ssl->PeerCertificate() : std::string();
}

void TSessionKeys::PostRegistered() { control_.PostConnControl(WM_CONNCONTROL_REGISTERED); }
