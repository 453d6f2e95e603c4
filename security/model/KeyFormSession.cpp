#include "security/model/KeyFormSession.h"

#include <cstdio>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/PasswordRules.h"
#include "core/Str.h"
#include "net/CertificateLetters.h"
#include "net/ConnectionControl.h"
#include "net/Protocol.h"
#include "platform/Paths.h"

bool TKeyFormSession::IsLoginPassword(const std::string& password) const {
    return password == control_.Password().view();
}

std::string TKeyFormSession::SessionPassword() const { return std::string(control_.Password().view()); }

bool TKeyFormSession::CheckPasswordRules(const std::string& password) {
    return !::CheckPasswordRules(password, protocol_.State().TestSystem);
}

std::string TKeyFormSession::LoginNick() const { return protocol_.State().LoginNick; }

bool TKeyFormSession::SslSession() const {
    const int kind = protocol_.State().SessionKind;
    return kind == 1 || kind == 2;
}

// Keys for the token are made in Protocol/ssl/ and moved onto the token.
std::string TKeyFormSession::KeyFolder() const { return ::KeyFolder(); }
std::string TKeyFormSession::TmpFolder() const { return DataFolderPath(DF_ProtocolTmp); }
std::string TKeyFormSession::ProtocolFolder() const { return DataFolderPath(DF_Protocol); }

void TKeyFormSession::GetCertificate(const std::string& requestFile, const std::string& password) {
    std::string bytes;
    if (!ReadWholeFile(requestFile, bytes)) throw IOFileException("outgoingfile: File not found: " + requestFile);
    const std::size_t slash = requestFile.rfind('/');
    const std::string folder = requestFile.substr(0, slash + 1);
    const std::string name = requestFile.substr(slash + 1);
    SetWaitCursor();
    // The new password is recorded only once the request has gone: a
    // request that could not be read or sent must leave the session's
    // password as the server still knows it.
    SendCertificateRequest(protocol_, keys_, folder, name, bytes);
    keys_.PendingPassword = SecretBytes(password);
    keys_.KeyChangePending = !keys_.ForAnotherUser;
    if (!keys_.ForAnotherUser) control_.SetPassword(SecretBytes(password));
    std::remove(requestFile.c_str());
}
