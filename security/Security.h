#pragma once
// Keys, certificates, passwords and signatures as the session serves them:
// the crypto library's version and the user forms of keys and passwords.
#include <functional>
#include <string>

#include "security/SetPwdDlg.h"

#include "market/MarketHost.h"
#include "market/SecurityDialogs.h"
#include "security/SignOptionsForm.h"

class TSessionSecurity {
public:
    //! The crypto library's version text.
    std::string CryptoVersionText() const;
};

//! The user forms of keys and passwords and the signature fields, as the
//! users and signed texts reach them. A signed transit order's signature
//! fields are the edits of the never-shown signature fields form.
class TSecurityDialogs final : public ISecurityDialogs {
public:
    //! testSystem: whether the server is a test system (any password passes);
    //! generateKeys: makes another user's keys and first password (the
    //! session's key form).
    TSecurityDialogs(std::function<bool()> testSystem, std::function<void(const std::string&)> generateKeys);
    const TSetPwdDlgBinding& SetPwdDlg() const override { return setPwd_.Model().Binding(); }
    const TSignFormBinding& SignForm() const override { return signForm_.Binding(); }
    void GenerateKeys(const std::string& nick) override;
    void ShowSetPwdDlg(TItem& user) override;
    int SetPassword(TItem* user, TSetPwdCall& call) override;
    bool PasswordDialogOpen() const override { return setPwd_.Model().Open(); }

private:
    TSetPwdDlg setPwd_;
    TFormSignOptions signForm_;
    std::function<void(const std::string&)> generateKeys_;
};
