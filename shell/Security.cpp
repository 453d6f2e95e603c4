/*
 * Passes security requests on to the crypto library, the password dialog's model or the not-built
 * notice.
 */
#include "shell/Security.h"

#include "net/CryptoStartup.h"

// The leading :: picks the free function; without it the method would call itself endlessly.
std::string TSessionSecurity::CryptoVersionText() const { return ::CryptoVersionText(); }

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
