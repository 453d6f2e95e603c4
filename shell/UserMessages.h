#pragma once
// Text messages between users as the session serves them: the received
// messages of the message strip, and the notice to all users that the
// emergency stop sends. Not built yet: each work says so once in the system
// log and does nothing else, and the commands that lead here are disabled.
#include <string>
#include <vector>

#include "core/NotBuilt.h"
#include "market/MarketDialogs.h"
#include "shell/ShellEngine.h"

class TUserMessages {
public:
    //! The received messages for the strip (none yet).
    std::vector<StripEntry> StripMessages() const;
    //! A modal text message to all users.
    void SendToAll(const std::string& text);

private:
    TNotBuilt notBuilt_{"Messages"};
};

//! The message dialog that a user's command opens. Not built yet: opening it
//! says so once in the system log.
class TMessageDialogs final : public IMessageDialogs {
public:
    void ShowMsgDlg(const std::string& nick) override;

private:
    TNotBuilt notBuilt_{"Messages"};
};
