#pragma once
// Keys, passwords and signatures as the user and signed-text classes see
// them: the controls of the set-password dialog and of the signature form
// that their field descriptors bind to, and the calls that generate keys and
// set passwords. The program installs the security feature as their provider
// before the field lists are built (TItemReg::DefineAllOptions); tests
// install fakes.
//
// A control left out (nullptr) makes its descriptor read the field from the
// server and never send it.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Controls.h"

class TItem;

//! The set-password dialog: the two digest words of the typed password and
//! the password store text.
struct TSetPwdDlgBinding {
    std::int32_t* DigestLo = nullptr;
    std::int32_t* DigestHi = nullptr;
    ITextCtl* passStore = nullptr;
};

//! How the set-password dialog runs.
struct TSetPwdCall {
    //! The user changes his own password: the old one is asked for and
    //! must be `current`, and the history grows.
    bool oldMode = false;
    std::string current;
    //! No form: `newPassword` is set at once.
    bool direct = false;
    //! Direct: the password to set; otherwise it receives the one typed.
    std::string newPassword;
    //! Told the server's answer to the change (true: accepted).
    std::function<void(bool accepted)> answered = nullptr;
};

//! The signature display form: one signature's parts.
struct TSignFormBinding {
    ITextCtl* EditSignTime = nullptr;
    ITextCtl* EditSignUsernick = nullptr;
    ITextCtl* EditSignUsername = nullptr;
    ITextCtl* EditSignUserfirm = nullptr;
    ITextCtl* EditSignHex1 = nullptr;
    ITextCtl* EditSignHex2 = nullptr;
    ITextCtl* EditSignHex3 = nullptr;
    ITextCtl* EditSignHex4 = nullptr;
    ITextCtl* EditSignRes = nullptr;
};

//! Keys, passwords and signatures as the users and signed texts need them.
class ISecurityDialogs {
public:
    virtual ~ISecurityDialogs() = default;

    //! The controls the field descriptors bind to; read once, when the field
    //! lists are built.
    virtual const TSetPwdDlgBinding& SetPwdDlg() const = 0;
    virtual const TSignFormBinding& SignForm() const = 0;

    //! Generates the keys of the user with that nick.
    virtual void GenerateKeys(const std::string& nick) = 0;
    //! The set-password dialog for a user, interactive, with empty texts.
    virtual void ShowSetPwdDlg(TItem& user) = 0;
    //! The set-password dialog for a user as the call says: 1 a change was
    //! sent, 2 cancelled or refused, 3 nothing done (no user, or one whose
    //! password is not set here).
    virtual int SetPassword(TItem* user, TSetPwdCall& call) = 0;
    //! True while the set-password dialog runs.
    virtual bool PasswordDialogOpen() const = 0;
};

// The provider of the context in force. While none is installed (in tests
// that do not ask for it), the bindings have no controls and opening a
// dialog raises an Exception naming the feature.
ISecurityDialogs& SecurityDialogs();
