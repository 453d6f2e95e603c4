#pragma once
// Keys, certificates, passwords and signatures as the session serves them:
// the crypto library's version and the user forms of keys and passwords.
#include <string>

#include "admin/SetPwdDlg.h"

#include "docs/SignOptionsForm.h"
#include "market/MarketDialogs.h"
#include "market/MarketHost.h"
#include "core/NotBuilt.h"

class TSessionSecurity {
public:
    //! The crypto library's version text.
    std::string CryptoVersionText() const;
};

//! The user forms of keys and passwords and the signature fields, as the
//! users and signed texts reach them. The set-password dialog is built; the
//! key forms are not yet: opening one says so once in the system log. A
//! signed transit order's signature fields are the edits of the never-shown
//! signature fields form.
class TSecurityDialogs final : public ISecurityDialogs {
public:
    //! testSystem: whether the server is a test system (any password passes).
    explicit TSecurityDialogs(std::function<bool()> testSystem);
    const TSetPwdDlgBinding& SetPwdDlg() const override { return setPwd_.Model().Binding(); }
    const TSignFormBinding& SignForm() const override { return signForm_.Binding(); }
    void GenerateKeys(const std::string& nick) override;
    void ShowSetPwdDlg(TItem& user) override;
    int SetPassword(TItem* user, TSetPwdCall& call) override;
    bool PasswordDialogOpen() const override { return setPwd_.Model().Open(); }

private:
    TSetPwdDlg setPwd_;
    TFormSignOptions signForm_;
    TNotBuilt notBuilt_{"Keys and signatures"};
};
