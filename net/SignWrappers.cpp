/*
 * Fills in the signer's identity from the logged-in user, and checks received signatures with a
 * key requested for their signer. Both checks read the nick and sign time from the signature, swap
 * the exchange's nick for the server certificate's, fetch the key and only then verify. Signing
 * sets the identity first, since the footer is built from it. Names and firms are recoded from
 * UTF-8 to DOS-866 for the footer and back for the caller.
 */
#include "net/SignWrappers.h"

#include "core/CodePageTables.h"
#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Session.h"
#include "market/Users.h"
#include "platform/CodePage.h"

namespace {

std::string To866(const std::string& utf8) {
    return RecodeString(FromUtf8(CodePage::Win1251, utf8), RecodeHalf::Win1251To866);
}

// The exchange signs as "Zarq", exactly so spelt, with the server's
// certificate; any other nick is a user's.
std::string CertificateNick(const KeyState& keys, const std::string& nick, const char* logPrefix) {
    if (nick != ExchangeShortName) return nick;
    std::string server = ServerSignerNick(keys);
    WriteLog(std::string(logPrefix) + "Check server sign, server nick = " + server);
    return server;
}

// Forgets the verifier's key, asks, and loads only what answered.
void FetchPublicKey(Sign& verifier, ICertificateForm& certificates, const std::string& nick,
                    const std::string& signTime) {
    verifier.forgetPublicKey();
    const std::string certificate = certificates.Request(nick, signTime);
    // An empty answer leaves the verifier without a public key, so the check that follows raises
    // instead of returning false.
    if (!certificate.empty()) verifier.setupPublicKey(certificate);
}

const char* Verdict(bool valid) { return valid ? "TRUE." : "FALSE."; }

}  // namespace

bool InitSignUser(Sign& signer) {
    // Cleared before the tests, so an early return cannot leave the previous user's identity in
    // place.
    signer.clearUserInfo();
    TSession* session = CurrentSession();
    // The cast gives null both for no user and for an item of another type.
    const auto* user = dynamic_cast<const TUser*>(CurrentUser());
    if (!session || !user) {
        WriteLog("InitSignUser: the logged-in user is not known yet");
        return false;
    }
    const std::string& nick = session->State.LoginNick;
    switch (user->Kind()) {
    case utRoot:
        // Plain ASCII is the same in DOS-866, so these two need no recoding.
        signer.setUserInfo(nick, "root username", "root userfirm");
        return true;
    case utTrader:
    case utConfirming:
    case utBroker:
    case utItrader:
        signer.setUserInfo(nick, To866(user->PersonName()), To866(CurrentFirmCode()));
        return true;
    default:
        MsgBox("Wrong user type for signing document!");
        return false;
    }
}

std::string ServerSignerNick(const KeyState& keys) {
    // "abc.x.pem" gives "abc": the first dot cuts, not the last.
    const std::size_t dot = keys.ts_cert_filename.find('.');
    return dot == std::string::npos ? std::string() : keys.ts_cert_filename.substr(0, dot);
}

bool check_sign(KeyState& keys, ICertificateForm& certificates, const std::string& fileName, int n) {
    Sign& verifier = keys.SignVerifier;
    verifier.from_file(fileName);
    // Nick and time are copied out before the request, because the buffer may hold another
    // document afterwards.
    const std::string nick = CertificateNick(keys, verifier.getUserNick(n), "");
    const std::string signTime = verifier.getSignTime(n);
    FetchPublicKey(verifier, certificates, nick, signTime);
    // Other checks may have used the verifier while the form waited.
    verifier.from_file(fileName);
    const bool valid = verifier.do_veryfy(n);
    WriteLog("Check " + nick + " sign of document " + fileName + ": " + Verdict(valid));
    return valid;
}

bool check_sign_long(KeyState& keys, ICertificateForm& certificates, const std::string& fileName, int n,
                     Sign& verifier) {
    SetWaitCursor();
    try {
        verifier.from_file(Sign::getSignFileName(fileName, n));
        // The detached file holds a single footer whatever n is, so it is read as the first,
        // without matching its number.
        const std::string nick = CertificateNick(keys, verifier.getFirstUserNick(), "check_sign_long: ");
        const std::string signTime = verifier.getFirstSignTime();
        FetchPublicKey(verifier, certificates, nick, signTime);
        const bool valid = verifier.do_verify_file_long(fileName, n);
        WriteLog("check_sign_long: " + nick + " sign of document " + fileName + ": " + Verdict(valid));
        SetNormalCursor();
        return valid;
    } catch (const Exception& e) {
        SetNormalCursor();
        throw SignException(e.what());
    }
}

TSignatureParts SignUserText(KeyState& keys, const std::string& text) {
    Sign& signer = keys.UserSigner;
    if (!InitSignUser(signer)) throw SignException("The logged-in user cannot sign");
    signer.signText(text, 1);
    TSignatureParts parts;
    // The getters read the footer back from the buffer signText filled, so nothing may reload the
    // signer in between.
    parts.time = signer.getSignTime(1);
    parts.nick = signer.getUserNick(1);
    parts.name = ToUtf8(CodePage::Dos866, signer.getUserName(1));
    parts.firm = ToUtf8(CodePage::Dos866, signer.getUserFirm(1));
    // Four lines of 64 hex digits make up the 128-byte RSA value.
    parts.hex[0] = signer.getSign1(1);
    parts.hex[1] = signer.getSign2(1);
    parts.hex[2] = signer.getSign3(1);
    parts.hex[3] = signer.getSign4(1);
    return parts;
}

TFileSigner UserFileSigner(KeyState& keys) {
    // Keys are captured by reference and must outlive the returned signer.
    return {[&keys](const std::string& path) {
        InitSignUser(keys.UserSigner);
        keys.UserSigner.do_sign_file_long(path, 1);
        return Sign::getSignFileName(path, 1);
    }};
}
