/*
 * Passes the session's dialog calls on: key making to a callback given at construction, passwords
 * to the model of one set-password dialog.
 */
#include "security/Security.h"

#include "net/CryptoStartup.h"

// The leading :: picks the global function; without it the method would call itself.
std::string TSessionSecurity::CryptoVersionText() const { return ::CryptoVersionText(); }

TSecurityDialogs::TSecurityDialogs(std::function<bool()> testSystem,
                                   std::function<void(const std::string&)> generateKeys)
    : setPwd_(std::move(testSystem)), generateKeys_(std::move(generateKeys)) {}

void TSecurityDialogs::GenerateKeys(const std::string& nick) { generateKeys_(nick); }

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
