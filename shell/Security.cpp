#include "shell/Security.h"

#include "core/Exceptions.h"

void TSessionSecurity::FinishKeyChange() { notBuilt_.Asked("the password after a key change"); }

std::string TSessionSecurity::CryptoVersionText() const {
    notBuilt_.Asked("the crypto library's version");
    return {};
}

void TSecurityDialogs::GenerateKeys(const std::string& nick) { notBuilt_.Asked("the keys of " + nick); }

TSecurityDialogs::TSecurityDialogs(std::function<bool()> testSystem) : setPwd_(std::move(testSystem)) {}

void TSecurityDialogs::ShowSetPwdDlg(TItem& user) {
    // Staff set another user's password: no old password, no history.
    TSetPwdCall call;
    SetPassword(&user, call);
}

int TSecurityDialogs::SetPassword(TItem* user, TSetPwdCall& call) {
    TSetPwdDlgModel& model = setPwd_.Model();
    model.SetUser(user);
    return model.ShowModal(call);
}

TFileSigner TSessionSecurity::FileSigner() {
    return {[this] {
                notBuilt_.Asked("sign a file");
                return false;
            },
            [](const std::string&) -> std::string {
                throw Exception("TSessionSecurity::FileSigner(): signatures are not built yet");
            }};
}
