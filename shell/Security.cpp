#include "shell/Security.h"

#include "core/Exceptions.h"

bool TSessionSecurity::AskNewPassword(const std::string&) {
    notBuilt_.Asked("the change of an initial password");
    return false;
}

void TSessionSecurity::FinishKeyChange() { notBuilt_.Asked("the password after a key change"); }

void TSessionSecurity::CreateGenerateKeysForm(const std::string& nick) {
    notBuilt_.Asked("the key generation form for " + nick);
}

void TSessionSecurity::CloseGenerateKeysForm() { notBuilt_.Asked("closing the key generation form"); }

std::string TSessionSecurity::CryptoVersionText() const {
    notBuilt_.Asked("the crypto library's version");
    return {};
}

TSignatureParts TSessionSecurity::SignText(const std::string&) {
    notBuilt_.Asked("a signature");
    // An unsigned text never goes out as a signed one.
    throw Exception("TSessionSecurity::SignText(): signatures are not built yet");
}

void TSecurityDialogs::GenerateKeys(const std::string& nick) { notBuilt_.Asked("the keys of " + nick); }

void TSecurityDialogs::ShowSetPwdDlg(TItem&) { notBuilt_.Asked("the set-password dialog"); }

TFileSigner TSessionSecurity::FileSigner() {
    return {[this] {
                notBuilt_.Asked("sign a file");
                return false;
            },
            [](const std::string&) -> std::string {
                throw Exception("TSessionSecurity::FileSigner(): signatures are not built yet");
            }};
}
