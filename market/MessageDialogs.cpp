/*
 * Picks the installed message dialogs or, without any, a fallback whose binding can still be read,
 * so field lists can be built, while its other calls throw.
 */
#include "market/MessageDialogs.h"

#include "core/Exceptions.h"
#include "core/SessionContext.h"

namespace {

// No provider: the fields bind no control, and no dialog can open.
class NoMessageDialogs final : public IMessageDialogs {
public:
    const TMsgDlgBinding& MsgDlg() const override { return msg_; }
    void ShowMsgDlg(const std::string&, int) override { Refuse(); }
    void ShowRcvdMsg(std::uint32_t) override { Refuse(); }
    void MessageArrived(std::uint32_t) override { Refuse(); }

private:
    [[noreturn]] static void Refuse() { throw Exception("No MessageDialogs installed"); }

    TMsgDlgBinding msg_;
};

// constinit stops the build if a binding member ever needs run-time initialisation.
constinit NoMessageDialogs none;

}  // namespace

IMessageDialogs& TSessionContext::MessageDialogs() const {
    return Parts.MessageDialogs ? *Parts.MessageDialogs : none;
}

IMessageDialogs& MessageDialogs() { return SessionContext().MessageDialogs(); }
