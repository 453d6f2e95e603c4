#pragma once
// Keys, certificates, passwords and signatures as the session serves them:
// the forced change of an initial password, the password after a key change,
// the key generation form the server asks for, the crypto library's version
// and the signature of a text. Not built yet: each work says so once in the
// system log and does nothing else, and the commands that lead here are
// disabled.
#include <string>

#include "net/FileSend.h"

#include "market/MarketDialogs.h"
#include "market/MarketHost.h"
#include "core/NotBuilt.h"

class TSessionSecurity {
public:
    //! The password dialog for a new password; false: it did not end OK.
    bool AskNewPassword(const std::string& oldPassword);
    void FinishKeyChange();
    void CreateGenerateKeysForm(const std::string& nick);
    void CloseGenerateKeysForm();
    //! The crypto library's version text (none).
    std::string CryptoVersionText() const;
    //! Raises: no text can be signed.
    TSignatureParts SignText(const std::string& text);
    //! Who signs uploaded files: not ready while signatures are not built.
    TFileSigner FileSigner();

private:
    TNotBuilt notBuilt_{"Keys and signatures"};
};

//! The user forms of keys and passwords and the signature display, as the
//! users and signed texts reach them. Not built yet: their fields bind no
//! control, and opening one says so once in the system log.
class TSecurityDialogs final : public ISecurityDialogs {
public:
    const TSetPwdDlgBinding& SetPwdDlg() const override { return setPwd_; }
    const TSignFormBinding& SignForm() const override { return signForm_; }
    void GenerateKeys(const std::string& nick) override;
    void ShowSetPwdDlg(TItem& user) override;

private:
    TSetPwdDlgBinding setPwd_;
    TSignFormBinding signForm_;
    TNotBuilt notBuilt_{"Keys and signatures"};
};
