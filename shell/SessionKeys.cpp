/*
 * Ties the key state, key form and certificate form to the connection; the flags in the shared key
 * state are set before a key form opens.
 */
#include "shell/SessionKeys.h"

#include <QApplication>

#include "core/CurrentUser.h"
#include "net/ConnectionControl.h"
#include "net/Protocol.h"
#include "shell/FGCertificate.h"

namespace {

constexpr int WM_CONNCONTROL_REGISTERED = 3;

}  // namespace

TSessionKeys::TSessionKeys(ConnectionControl& control, TProtocol& protocol)
    : control_(control), protocol_(protocol) {
    InstallCertificateLetters(protocol_, keys_, *this);
}

// Defaulted here, where TFGCertificate is complete, as unique_ptr needs that to delete it.
TSessionKeys::~TSessionKeys() = default;

ICertificateForm& TSessionKeys::Certificates() {
    // Made once; its parent stays the window active at the first use.
    if (!certificate_) certificate_ = std::make_unique<TFGCertificate>(protocol_, keys_, QApplication::activeWindow());
    return *certificate_;
}

void TSessionKeys::CloseCertificateForm() {
    if (certificate_) certificate_->CloseIfShown();
}

void TSessionKeys::GenerateKeys(bool forAnotherUser) {
    LoadFirmFizikFlag();
    keys_.ForAnotherUser = forAnotherUser;
    // Only set here, so a later call for another user leaves an earlier true standing.
    if (!forAnotherUser) keys_.KeepRunningAfterPasswordChange = true;
    forms_.Open(forAnotherUser ? std::string() : protocol_.State().LoginNick);
}

void TSessionKeys::CreateGenerateKeysForm(const std::string& nick) {
    keys_.ForAnotherUser = false;
    forms_.Open(nick);
}

void TSessionKeys::CreateSSLSession() { CreateUserSSLSession(control_, keys_); }

void TSessionKeys::PostRegistered() { control_.PostConnControl(WM_CONNCONTROL_REGISTERED); }
