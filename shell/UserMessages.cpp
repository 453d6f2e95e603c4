#include "shell/UserMessages.h"

#include "core/WndInfo.h"
#include "market/Messages.h"

std::vector<StripEntry> TUserMessages::StripMessages() const {
    std::vector<StripEntry> entries;
    const TWndInfo* messages = GetWndInfo(wtMessages, false);
    if (!messages) return entries;
    entries.reserve(static_cast<std::size_t>(messages->Count()));
    for (int i = 0; i < messages->Count(); ++i) {
        const auto* message = dynamic_cast<const TRcvdMsg*>(messages->Item(i));
        if (!message) continue;
        // The strip is one line: a line break would split the text inside it.
        entries.push_back({message->ObjID, message->IsAvailable(), message->Critical != 0, OneLine(message->GetText())});
    }
    return entries;
}

void TUserMessages::SendToAll(const std::string& text) { TSentMsg::Send(2, true, false, std::string(), text); }

void TMessageDialogs::ShowMsgDlg(const std::string& nick, int) { notBuilt_.Asked("the message dialog to " + nick); }
void TMessageDialogs::ShowRcvdMsg(std::uint32_t) { notBuilt_.Asked("the view of a received message"); }
void TMessageDialogs::MessageArrived(std::uint32_t) { notBuilt_.Asked("the notice of a new message"); }
