#include "shell/UserMessages.h"

std::vector<StripEntry> TUserMessages::StripMessages() const {
    notBuilt_.Asked("the received messages of the strip");
    return {};
}

void TUserMessages::SendToAll(const std::string&) { notBuilt_.Asked("a message to all users"); }

void TMessageDialogs::ShowMsgDlg(const std::string& nick) { notBuilt_.Asked("the message dialog to " + nick); }
