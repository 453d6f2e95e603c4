/*
 * Turns the received messages into one-line strip entries, with a version number that tells the
 * holder of an earlier list when to build it again. Entries are built anew on each call. It also
 * sends an urgent text to all users and gives the message dialog its options, log record, event
 * loop and program end.
 */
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
        // Items of another type are skipped, so the list can be shorter than Count().
        if (!message) continue;
        // The strip is one line: a line break would split the text inside it.
        entries.push_back({message->ObjID, message->IsAvailable(), message->Critical != 0, OneLine(message->GetText())});
    }
    return entries;
}

uint64_t TUserMessages::Version() const {
    const TItemGroup* group = FindGroup(gidMessages);
    const uint64_t changes = group ? group->Changes() : 0;
    // Both are compared because a new group may show the same count: group A at 5 replaced by
    // group B at 5 still raises the version. Several changes between two calls raise it by one.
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

// The zero timer runs the work from the event loop, after the current handler has returned;
// destroying context_ drops work not yet run.
void TMsgDlgHost::Post(std::function<void()> work) { QTimer::singleShot(0, &context_, std::move(work)); }
bool TMsgDlgHost::ShowMsgs() const { return options_.ShowMsgs; }
bool TMsgDlgHost::Depozit() const { return options_.Depozit; }
std::string TMsgDlgHost::TradingPhones() const { return options_.TradingPhones; }

void TMsgDlgHost::SystemRecord(const std::string& text) {
    TSysLogMsg record;
    record.Set(text);
    record.Write();
}

void TMsgDlgHost::EndProgram() { TerminateProcessNow(0); }
