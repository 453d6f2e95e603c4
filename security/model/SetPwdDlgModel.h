#pragma once
// The set-password dialog without its widgets: a user changing his own
// password (the old one asked for, the history kept), staff setting another
// user's password, and a password set at once with no form (after a key
// change, or for a new client). The dialog never changes the user item: it
// sends the change, and the server's update brings the new digest.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Controls.h"
#include "market/SecurityDialogs.h"

class TItem;
class TUser;

//! The form of the set-password dialog.
class ISetPwdDlgView {
public:
    virtual ~ISetPwdDlgView() = default;
    //! The caption, and whether the old password can be typed (white) or not (silver).
    virtual void Prepare(const std::string& caption, bool oldEnabled) = 0;
    //! Empties the new-password edits (and the old one when it can be typed),
    //! focuses the first of them and shows the form modally: 1 OK, else cancelled.
    virtual int Exec() = 0;
    virtual std::string Entered() const = 0;
    virtual std::string Confirmed() const = 0;
    virtual std::string Old() const = 0;
};

class TSetPwdDlgModel {
public:
    enum Result { Sent = 1, Cancelled = 2, NothingDone = 3 };

    //! testSystem: whether the server is a test system (every password passes the rules).
    TSetPwdDlgModel(ISetPwdDlgView& view, std::function<bool()> testSystem);
    //! The same over the digest words and history of a binding made elsewhere
    //! (every pointer set); it must outlive the model.
    TSetPwdDlgModel(ISetPwdDlgView& view, std::function<bool()> testSystem, const TSetPwdDlgBinding& binding);

    //! What the user items' digest and history fields bind to.
    const TSetPwdDlgBinding& Binding() const { return binding_; }
    //! The user whose password is set; kept for the calls that follow.
    void SetUser(TItem* user) { pwdUser_ = user; }
    TItem* User() const { return pwdUser_; }

    //! Runs the dialog for the user set: Sent when a change request went
    //! out, Cancelled when the user cancelled or the old password was wrong
    //! or equal to the new one, NothingDone without a user of a kind whose
    //! password can be set.
    int ShowModal(TSetPwdCall& call);
    //! True while ShowModal runs.
    bool Open() const { return open_; }

private:
    class StoreCtl final : public ITextCtl {
    public:
        std::string Text() const override { return text; }
        void SetText(const std::string& t) override { text = t; }
        std::string text;
    };

    int Run(TUser& proto, TSetPwdCall& call);
    bool Digest(const std::string& password);
    //! A password set without the form (the one chosen before).
    int RunDirect(TUser& proto, TSetPwdCall& call);
    //! Whether the password typed may be sent; a refusal says why.
    bool Acceptable(const std::string& entered);
    //! A change of one's own password: Cancelled when the old one is wrong or
    //! equal to the new, none to type again (used within a year), else 1.
    std::optional<int> TakeChange(const std::string& entered, TSetPwdCall& call);
    int Send(TUser& proto, TSetPwdCall& call);

    ISetPwdDlgView& view_;
    std::function<bool()> testSystem_;
    TItem* pwdUser_ = nullptr;
    bool open_ = false;
    std::int32_t digestWord1_ = 0;
    std::int32_t digestWord2_ = 0;
    StoreCtl passStore_;
    TSetPwdDlgBinding binding_;
};

//! The dialog's caption for a user's nick, in the language set.
std::string SetPwdCaption(const std::string& nick);
