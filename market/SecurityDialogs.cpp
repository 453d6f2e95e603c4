/*
 * Finds the security dialogs of the current session context and falls back to a built-in object
 * when none are installed. The fallback hands out bindings full of null controls and reports no
 * open dialog, while key generation and both password calls raise an exception.
 */
#include "market/SecurityDialogs.h"

#include "core/Exceptions.h"
#include "core/SessionContext.h"

namespace {

// No provider: the fields bind no control, and no dialog can open.
class NoSecurityDialogs final : public ISecurityDialogs {
public:
    const TSetPwdDlgBinding& SetPwdDlg() const override { return pwd_; }
    const TSignFormBinding& SignForm() const override { return sign_; }
    void GenerateKeys(const std::string&) override { Refuse(); }
    void ShowSetPwdDlg(TItem&) override { Refuse(); }
    int SetPassword(TItem*, TSetPwdCall&) override { Refuse(); }
    bool PasswordDialogOpen() const override { return false; }

private:
    // Being noreturn lets SetPassword, which returns int, end in this call without a return value.
    [[noreturn]] static void Refuse() { throw Exception("No SecurityDialogs installed"); }

    TSetPwdDlgBinding pwd_;
    TSignFormBinding sign_;
};

constinit NoSecurityDialogs none;

}  // namespace

ISecurityDialogs& TSessionContext::SecurityDialogs() const {
    return Parts.SecurityDialogs ? *Parts.SecurityDialogs : none;
}

ISecurityDialogs& SecurityDialogs() { return SessionContext().SecurityDialogs(); }
