#include "shell/UserMessages.h"

#include <QTimer>

#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/WndInfo.h"
#include "market/Messages.h"
#include "platform/Terminate.h"
#include "shell/LogMsg.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"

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

uint64_t TUserMessages::Version() const {
    const TItemGroup* group = FindGroup(gidMessages);
    const uint64_t changes = group ? group->Changes() : 0;
    if (group != group_ || changes != changes_) {
        group_ = group;
        changes_ = changes;
        ++version_;
    }
    return version_;
}

void TUserMessages::SendToAll(const std::string& text) {
    TOutMessage message;
    message.type = 2;
    message.modal = true;
    message.text = text;
    TSentMsg::Send(message);
}

TMessageDialogs::TMessageDialogs(const MainFormSettings& options) : options_(options) {}

void TMessageDialogs::ShowMsgDlg(const std::string& nick, int type) { dialog_.Model().Compose(nick, type); }
void TMessageDialogs::ShowRcvdMsg(std::uint32_t id) { dialog_.Model().Open(id); }
void TMessageDialogs::MessageArrived(std::uint32_t id) { dialog_.Model().Arrived(id); }

void TMessageDialogs::Post(std::function<void()> work) { QTimer::singleShot(0, &context_, std::move(work)); }
bool TMessageDialogs::ShowMsgs() const { return options_.ShowMsgs; }
bool TMessageDialogs::Depozit() const { return options_.Depozit; }
std::string TMessageDialogs::TradingPhones() const { return options_.TradingPhones; }

void TMessageDialogs::SystemRecord(const std::string& text) {
    TSysLogMsg record;
    record.Set(text);
    record.Write();
}

void TMessageDialogs::EndProgram() { TerminateProcessNow(0); }

void RegisterMessageCommands(TMainForm& main) {
    for (const char* name : {"MISend", "SendBtn"})
        main.RegisterCommand(name, [&main] {
            if (!main.FirstUpdateGuard()) MessageDialogs().ShowMsgDlg(std::string(), 0);
        });
}
