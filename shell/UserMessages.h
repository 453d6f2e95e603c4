#pragma once
// Text messages between users as the session serves them: the received
// messages of the message strip, and the notice to all users that the
// emergency stop sends. The message dialog itself is not built yet: opening
// it says so once in the system log, and the commands that lead to it are
// disabled; its controls are there, so that a notice goes out whole.
#include <string>
#include <vector>

#include "admin/model/MessageControls.h"
#include "core/NotBuilt.h"
#include "market/MarketDialogs.h"
#include "shell/ShellEngine.h"

class TUserMessages {
public:
    //! Every received message: its number, whether it is available, critical,
    //! and its whole text on one line.
    std::vector<StripEntry> StripMessages() const;
    //! An urgent text message to all users.
    void SendToAll(const std::string& text);
};

//! The message dialog that a user's command opens. Not built yet: opening it
//! says so once in the system log.
class TMessageDialogs final : public IMessageDialogs {
public:
    const TMsgDlgBinding& MsgDlg() const override { return controls_.Binding(); }
    void ShowMsgDlg(const std::string& nick, int type) override;
    void ShowRcvdMsg(std::uint32_t id) override;
    void MessageArrived(std::uint32_t id) override;

private:
    TMessageControls controls_;
    TNotBuilt notBuilt_{"Messages"};
};
