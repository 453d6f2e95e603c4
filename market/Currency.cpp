/*
 * Describes currencies and depository messages: their server fields, grid columns, dialogs and,
 * for messages, colours, sending and pairing. The status steers a message: it helps set the row
 * colour and decides whether sending or resending is offered. Both actions end in Send, which
 * issues a change request. Pair finds a message's counterpart by comparing reference texts in the
 * depository window.
 */
#include "market/Currency.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ColumnStates.h"
#include "core/Common.h"
#include "core/CompoundOptions.h"
#include "core/Option.h"
#include "core/ProtocolServices.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"

using namespace fieldflags;

// ---- TCurr ----

void TCurr::DefineOptions() {
    TItem::DefineOptions();
    const TCurrDlgBinding& d = AdminDialogs().CurrDlg();
    TOpList& list = *Options();
    list.Emplace<TStrOption>(&TCurr::ShortName, 10, d.Name, f3);
    list.Emplace<TStrOption>(&TCurr::FullNameRus, 60, d.FullNameRus, f15);
    list.Emplace<TStrOption>(&TCurr::FullNameEng, 60, d.FullNameEng, f15);
    list.Emplace<TFix4Option>(&TCurr::UstKurs, d.UstKurs, f15);
}

void TCurr::DefineColumns() {
    AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &ShortName, 10));
    AddCol(std::make_unique<TRusEngColumn>(13, ColShowAlways, &FullNameRus, &FullNameEng, 30));
    AddCol(std::make_unique<TFix4Column>(173, false, ColShowAlways, this, &UstKurs));
}

void TCurr::AddItem() { AdminDialogs().ShowCurrDlg(nullptr); }

void TCurr::Properties() { AdminDialogs().ShowCurrDlg(this); }

bool TCurr::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

// ---- TDepoMsg ----

void TDepoMsg::DefineOptions() {
    TItem::DefineOptions();
    const TDepoMsgDlgBinding& d = AdminDialogs().DepoMsgDlg();
    TOpList& list = *Options();
    list.Emplace<TIDOption>(&TDepoMsg::InstrumentId, nullptr, f2);
    list.Emplace<TUINTOption>(&TDepoMsg::Number, nullptr, f2);
    list.Emplace<TIntOption>(&TDepoMsg::SentDate, nullptr, f10);
    list.Emplace<TIntOption>(&TDepoMsg::SentTime, nullptr, f10);
    list.Emplace<TIntOption>(&TDepoMsg::RcvdDate, nullptr, f10);
    list.Emplace<TIntOption>(&TDepoMsg::RcvdTime, nullptr, f10);
    list.Emplace<TIntOption>(&TDepoMsg::ServerValue, nullptr, f10);
    // Built on the prototype: its own field is the variable.
    list.Emplace<TShortOption>(&TDepoMsg::Status, &StatusToSend, f14);
    list.Emplace<TStrOption>(&TDepoMsg::Reference, 30, nullptr, f10);
    list.Emplace<TLongStatusOption>(&TDepoMsg::MsgType, 0, f10);
    list.Emplace<TMemoOption>(&TDepoMsg::Comment1, d.commentText, f10);
    list.Emplace<TMemoOption>(&TDepoMsg::Comment2, d.commentText2, f10);
    list.Emplace<TMemoOption>(&TDepoMsg::Text1, d.inText, f10);
    list.Emplace<TMemoOption>(&TDepoMsg::Text2, d.inText2, f10);
    list.Emplace<TRadioOption>(&TDepoMsg::Outgoing, nullptr, f10);
    list.Emplace<TStrOption>(&TDepoMsg::PairReference, 30, nullptr, f10);
}

void TDepoMsg::DefineColumns() {
    // The kind is a 32-bit field: read whole, an unknown kind shows as one.
    AddCol(std::make_unique<TCodeColumn<std::int32_t>>(242, ColShowAlways, 20, ColAlignLeft, &MsgType,
                                                       DepoMsgTypeText));
    AddCol(std::make_unique<TStrColumn>(232, ColShowAlways, &Reference, 15));
    AddCol(std::make_unique<TStrColumn>(233, ColShowAlways, &PairReference, 15));
    AddCol(std::make_unique<TDateTimeColumn>(77, ColShowAlways, &SentDate, &SentTime));
    AddCol(std::make_unique<TDateTimeColumn>(78, ColShowAlways, &RcvdDate, &RcvdTime));
    AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, this, 2, &InstrumentId, wtInstruments, 30));
    AddCol(std::make_unique<TUINTColumn>(5, ColShowAlways, false, &Number, 8));
    AddCol(std::make_unique<TDepoErrorColumn>(&Status, ColShowAlways));
    AddCol(std::make_unique<TStrColumn>(243, ColShowAlways, &Comment1, 15));
}

// Colours are written 0xBBGGRR, so 0x0000FF is red and 0x800000 dark blue. Statuses 1 to 3, 6 to
// 15 and 999 are red in both directions, while 0 and the unlisted numbers depend on Outgoing. For
// example, status 4 is green when outgoing and dark blue when incoming.
std::uint32_t TDepoMsg::RowColor() const {
    switch (Status) {
    case -2: return 0x800080;
    case -1: return 0;
    case 0: return Outgoing ? 0x008000 : 0x808000;
    case 1:
    case 2:
    case 3:
    case 999: return 0x0000FF;
    default:
        if (Status >= 6 && Status <= 15) return 0x0000FF;
        return Outgoing ? 0x008000 : 0x800000;
    }
}

// The two actions exclude each other: the first needs the Waiting status, the second any other
// status on an outgoing message. An incoming message that is not waiting has neither.
std::optional<std::string> TDepoMsg::ActName(int n) const {
    if (n == 1 && Status == Waiting) return Str(191);
    if (n == 2 && Status != Waiting && Outgoing) return Str(192);
    return std::nullopt;
}

void TDepoMsg::DoAction(int n) {
    if (n == 1) return Send();
    if (n != 2) return;
    // Copied before the box opens, since this object may no longer exist when it closes and must
    // not be touched after that.
    const std::uint32_t id = ObjID;
    // The second button, Cancel, is the default, so pressing Enter does not resend.
    if (AppMsgBox("Вы уверены, что хотите переотправить сообщение в ЦД", "Внимание!", MB_OKCANCEL | MB_DEFBUTTON2) ==
        IDCANCEL)
        return;
    // The box ran a nested loop: the message may be gone.
    if (auto* message = dynamic_cast<TDepoMsg*>(FindItem(wtDepository, id))) message->Send();
}

void TDepoMsg::Send() {
    StatusShort = SendRequested;
    // The status is the only descriptor a change request carries; whatever
    // other descriptors hold never turns a message already asked for into a
    // request without fields.
    if (Status != SendRequested) SendChange(*this);
}

void TDepoMsg::Properties() {
    // Has to run before the dialog opens, because that call is modal and returns only after it
    // closes.
    ItemToControls();
    AdminDialogs().ShowDepoMsgDlg(*this);
}

bool TDepoMsg::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

// Counts up from 1 for the whole program run, so a later call gets a larger number and 0 is not
// given out.
std::uint64_t TDepoMsg::NextMade() {
    static std::uint64_t made = 0;
    return ++made;
}

// Two messages pair when either one's PairReference equals the other's Reference. Of several
// matches the lowest made_ wins, whatever the order in the window: if matches numbered 7 and 4
// come in that order, 4 replaces 7. Without the window's table or a match the result is null.
const TDepoMsg* TDepoMsg::Pair() const {
    const TWndInfo* messages = TableWndInfo(wtDepository, false);
    if (!messages) return nullptr;
    const TDepoMsg* first = nullptr;
    for (int i = 0; i < messages->Count(); ++i) {
        const auto* other = dynamic_cast<const TDepoMsg*>(messages->Item(i));
        // Skips items of another class, and the message itself, which would match if its two
        // references were equal.
        if (!other || other == this) continue;
        // The empty checks keep messages without references from pairing with each other, as two
        // empty texts compare equal.
        if (((!PairReference.empty() && other->Reference == PairReference) ||
             (!Reference.empty() && other->PairReference == Reference)) &&
            (!first || other->made_ < first->made_))
            first = other;
    }
    return first;
}
