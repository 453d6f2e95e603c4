#include "shell/SessionKeys.h"

#include <cstdio>

#include <QApplication>

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/PasswordRules.h"
#include "core/Str.h"
#include "net/ConnectionControl.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "shell/FGCertificate.h"

namespace {

constexpr int WM_CONNCONTROL_REGISTERED = 3;
constexpr std::uint8_t CertificateRequestFile = 6;

std::string T(const char* ru, const char* en) { return TGenerateKeysModel::Text(ru, en); }

}  // namespace

TSessionKeys::TSessionKeys(ConnectionControl& control, TProtocol& protocol)
    : control_(control), protocol_(protocol) {
    InstallCertificateLetters(protocol_, keys_, *this);
}

TSessionKeys::~TSessionKeys() = default;

ICertificateForm& TSessionKeys::Certificates() {
    if (!certificate_) certificate_ = std::make_unique<TFGCertificate>(protocol_, keys_, QApplication::activeWindow());
    return *certificate_;
}

void TSessionKeys::CloseCertificateForm() {
    if (certificate_) certificate_->CloseIfShown();
}

void TSessionKeys::GenerateKeys(bool forAnotherUser) {
    LoadFirmFizikFlag();
    keys_.ForAnotherUser = forAnotherUser;
    if (!forAnotherUser) keys_.KeepRunningAfterPasswordChange = true;
    forms_.Open(forAnotherUser ? std::string() : protocol_.State().LoginNick);
}

void TSessionKeys::CreateGenerateKeysForm(const std::string& nick) {
    keys_.ForAnotherUser = false;
    forms_.Open(nick);
}

bool TSessionKeys::IsLoginPassword(const std::string& password) const { return password == control_.Password(); }

bool TSessionKeys::CheckPasswordRules(const std::string& password) {
    return !::CheckPasswordRules(password, protocol_.State().TestSystem);
}

std::string TSessionKeys::LoginNick() const { return protocol_.State().LoginNick; }

bool TSessionKeys::SslSession() const {
    const int kind = protocol_.State().SessionKind;
    return kind == 1 || kind == 2;
}

// New keys go to key files (DISK_DIR) whatever the key store: Protocol/ssl/,
// the token's local folder, is emptied at every exit.
std::string TSessionKeys::KeyFolder() const { return DISK_DIR; }
std::string TSessionKeys::TmpFolder() const { return DataFolderPath(DF_ProtocolTmp); }
std::string TSessionKeys::ProtocolFolder() const { return DataFolderPath(DF_Protocol); }

void TSessionKeys::GetCertificate(const std::string& requestFile, const std::string& password) {
    std::string bytes;
    if (!ReadWholeFile(requestFile, bytes)) throw IOFileException("outgoingfile: File not found: " + requestFile);
    const std::size_t slash = requestFile.rfind('/');
    const std::string folder = requestFile.substr(0, slash + 1);
    const std::string name = requestFile.substr(slash + 1);
    // The folder travels as a text field: a long data folder or a character
    // Windows-1251 lacks would break the letter half way.
    bool lossless = true;
    if (FromUtf8(CodePage::Win1251, folder, &lossless).size() > 250 || !lossless)
        throw IOFileException(T("Путь к запросу на сертификат не может быть передан на сервер: ",
                                "The certificate request's folder cannot be sent to the server: ") +
                              folder);
    keys_.PendingPassword = SecretBytes(password);
    keys_.KeyChangePending = !keys_.ForAnotherUser;
    SetWaitCursor();
    TLetter(protocol_).SendFile(CertificateRequestFile, folder, name, bytes);
    std::remove(requestFile.c_str());
}

void TSessionKeys::CreateSSLSession() { CreateUserSSLSession(control_, keys_); }

void TSessionKeys::PostRegistered() { control_.PostConnControl(WM_CONNCONTROL_REGISTERED); }
