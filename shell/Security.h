#pragma once
// Keys, certificates, passwords and signatures as the session serves them:
// the crypto library's version and the user forms of keys and passwords.
#include <string>

#include "admin/SetPwdDlg.h"
#include "admin/model/ValueControls.h"

#include "market/MarketDialogs.h"
#include "market/MarketHost.h"
#include "core/NotBuilt.h"

class TSessionSecurity {
public:
    //! The crypto library's version text.
    std::string CryptoVersionText() const;
};

//! The user forms of keys and passwords and the signature display, as the
//! users and signed texts reach them. The set-password dialog is built; the
//! key forms and the signature display are not yet: opening one says so
//! once in the system log. The signature's parts are plain values, so that
//! a signed transit order carries the signature it was given.
class TSecurityDialogs final : public ISecurityDialogs {
public:
    //! testSystem: whether the server is a test system (any password passes).
    explicit TSecurityDialogs(std::function<bool()> testSystem);
    const TSetPwdDlgBinding& SetPwdDlg() const override { return setPwd_.Model().Binding(); }
    const TSignFormBinding& SignForm() const override { return signForm_; }
    void GenerateKeys(const std::string& nick) override;
    void ShowSetPwdDlg(TItem& user) override;
    int SetPassword(TItem* user, TSetPwdCall& call) override;
    bool PasswordDialogOpen() const override { return setPwd_.Model().Open(); }

private:
    TSetPwdDlg setPwd_;
    TTextValue signTime_, signNick_, signName_, signFirm_, signHex_[4], signResult_;
    TSignFormBinding signForm_{&signTime_,   &signNick_,   &signName_,   &signFirm_, &signHex_[0],
                               &signHex_[1], &signHex_[2], &signHex_[3], &signResult_};
    TNotBuilt notBuilt_{"Keys and signatures"};
};
