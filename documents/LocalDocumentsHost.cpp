#include "documents/LocalDocumentsHost.h"

#include <QDesktopServices>
#include <QUrl>

#include "net/Letter.h"
#include "net/Sign.h"
#include "net/SignWrappers.h"
#include "platform/CodePage.h"

localdocs::CheckResult CheckDocumentSignature(KeyState& keys, ICertificateForm& certificates, const std::string& path,
                                              int n) {
    Sign sign;
    const bool valid = check_sign_long(keys, certificates, path, n, sign);
    // The check leaves the signature without its value lines: the signer
    // is read from the file again.
    sign.from_file(Sign::getSignFileName(path, n));
    return {ToUtf8(CodePage::Win1251, sign.getFirstUserNick()), sign.getFirstSignTime(), valid};
}

localdocs::CheckResult TLocalDocumentsHost::CheckSignature(const std::string& path, int n) {
    return CheckDocumentSignature(keys_, certificates_(), path, n);
}

void TLocalDocumentsHost::OpenFile(const std::string& path) {
    // Whether a program opened it is not looked at.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void TLocalDocumentsHost::Countersign(const std::string& path) {
    // A user who may not sign signs nothing, not under an earlier identity.
    if (!InitSignUser(keys_.UserSigner)) return;
    keys_.UserSigner.do_sign_file_long(path, 2);
    TLetter(protocol_).SendDocSign(Sign::getSignFileName(path, 2));
}
