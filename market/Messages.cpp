/*
 * Carries text messages both ways between the program and the server. A message going out is
 * written into the dialog's controls, read back from them into a new item and handed to the
 * protocol services as a create request. A message coming in is filled from its letter, marked
 * read when the user sent it himself, and shown at once if it is an unread restart notice. Its
 * text travels in eight pieces: MessagePieces cuts it and GetText joins it again. The helpers at
 * the end turn a text into one line or into a log record.
 */
#include "market/Messages.h"

#include <memory>
#include <string>

#include "core/ColumnClasses.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/OptionText.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/ScalarOptions.h"
#include "core/Session.h"
#include "core/Str.h"
#include "market/FieldFlags.h"
#include "market/MessageDialogs.h"

using namespace fieldflags;

namespace {

// Empty without a session. ReadFrom tests for that, so a message with no sender is not taken for
// the user's own.
std::string LoginNickNow() {
    const TSession* session = CurrentSession();
    return session ? session->State.LoginNick : std::string();
}

}  // namespace

// ---- TMesg ----

void TMesg::DefineOptions() {
    TItem::DefineOptions();
    const TMsgDlgBinding& d = MessageDialogs().MsgDlg();
    TOpList& l = *Options();
    l.Emplace<TRadioOption>(&TMesg::MsgType, d.Type, f3);
    l.Emplace<TBoolOption>(&TMesg::Modal, d.Modal, f3);
    l.Emplace<TBoolOption>(&TMesg::Critical, d.Critical, f3);
    // The members stand in the order in which Piece() numbers them, so control i, field i and
    // piece i hold the same stretch of text.
    std::string TMesg::*const pieces[Pieces] = {&TMesg::Text,  &TMesg::Text1, &TMesg::Text2, &TMesg::Text3,
                                                 &TMesg::Text4, &TMesg::Text5, &TMesg::Text6, &TMesg::Text7};
    for (int i = 0; i < Pieces; ++i) l.Emplace<TMemoOption>(pieces[i], d.Text[i], f3);
    l.Emplace<TRadioOption>(&TMesg::Type1, d.Type1, f3);
}

// The higher number sorts first whatever the column: 12 against 9 gives -1, 9 against 12 gives 1.
int TMesg::Compare(const TItem& other, int) const { return ObjID > other.ObjID ? -1 : 1; }

const std::string& TMesg::Piece(int i) const {
    switch (i) {
    case 1: return Text1;
    case 2: return Text2;
    case 3: return Text3;
    case 4: return Text4;
    case 5: return Text5;
    case 6: return Text6;
    case 7: return Text7;
    // Piece 0, and also an index out of range.
    default: return Text;
    }
}

// Nothing is put between the pieces because MessagePieces drops nothing at a cut: 450 characters
// sent as 200, 200 and 50 come back as they were.
std::string TMesg::GetText() const {
    std::string text;
    for (int i = 0; i < Pieces; ++i) text += Piece(i);
    return text;
}

// ---- TSentMsg ----

void TSentMsg::DefineOptions() {
    TMesg::DefineOptions();
    const TMsgDlgBinding& d = MessageDialogs().MsgDlg();
    TOpList& l = *Options();
    l.Emplace<TStrOption>(&TSentMsg::NickName, 10, d.NickName, ofCreate);
    l.Emplace<TBoolOption>(&TSentMsg::Certain, d.Certain, ofCreate);
}

bool TSentMsg::Send(const TOutMessage& m) {
    // The cast gives null both when no class is registered under the code and when another class
    // is, so both end in the exception.
    auto* proto = dynamic_cast<TSentMsg*>(TItemReg::Prototype(Type));
    if (!proto) throw Exception("NULL pSentMsg in TSentMsg::Send()");
    // Whatever a user left in the dialog's controls, the message is the one given.
    proto->CopyFrom(nullptr);
    proto->ItemToControls();
    const TMsgDlgBinding& d = MessageDialogs().MsgDlg();
    if (d.Type) d.Type->SetItemIndex(m.type);
    // A message to everybody has no addressee, so a nick given with type 2 is dropped.
    if (d.NickName) d.NickName->SetText(m.type == 2 ? std::string() : m.nick);
    // There are eight entries however short the text is, so the index below is in range and unused
    // controls are set to empty.
    const std::vector<std::string> pieces = MessagePieces(m.text);
    for (int i = 0; i < Pieces; ++i)
        if (d.Text[i]) d.Text[i]->SetText(pieces[static_cast<std::size_t>(i)]);
    if (d.Modal) d.Modal->SetChecked(m.modal);
    if (d.Critical) d.Critical->SetChecked(m.critical);
    if (d.Certain) d.Certain->SetChecked(m.certain);
    if (d.Type1) d.Type1->SetItemIndex(0);
    IProtocolServices* protocol = ProtocolServices();
    TItemGroup* messages = FindGroup(gidMessages);
    // Tested only after the controls are filled: on this false return they still hold the message.
    if (!protocol || !messages) return false;
    TItemPtr message = TItemReg::NewItem(Type, 0, messages);
    if (!message) return false;
    // The item takes its values from the controls, so everything above must have been set by now.
    message->ControlsToItem();
    // The item is given away here and must not be used afterwards.
    return protocol->ProcCrtAction(std::move(message), {});
}

// ---- TRcvdMsg ----

void TRcvdMsg::DefineOptions() {
    TMesg::DefineOptions();
    TOpList& l = *Options();
    l.Emplace<TStrOption>(&TRcvdMsg::NickName, 10, nullptr, f2);
    l.Emplace<TIntOption>(&TRcvdMsg::RcvdLong, nullptr, f2);
    l.Emplace<TStatusOption>(&TRcvdMsg::Status, 0, f14);
    l.Emplace<TIntOption>(&TRcvdMsg::RcvdTime, nullptr, f2);
}

void TRcvdMsg::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TTimeColumn>(71, ColShowAlways, &RcvdTime));
    AddCol(std::make_unique<TStrColumn>(22, ColShowAlways, &NickName, 10));
    // The letters follow the values of MsgType: U for 0 (a user), F for 1 (a firm), A for 2
    // (everybody).
    AddCol(std::make_unique<TCharColumn>(69, ColShowAlways, "UFA", TByteField(&MsgType)));
    AddCol(std::make_unique<TStrColumn>(21, ColShowAlways, &Text, 40));
}

void TRcvdMsg::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // The base call must come first, since it fills NickName. Status changes only in this item and
    // no request goes out. It is set before the restart test, so a message of the user's own never
    // passes as an unread notice.
    if (const std::string me = LoginNickNow(); !me.empty() && NickName == me) Status = 1;
    // Shown once the letter is done, never from inside it.
    if (RestartNotice()) MessageDialogs().ShowRcvdMsg(ObjID);
}

// Only the first piece is searched; a marker in a later piece does not count.
bool TRcvdMsg::RestartNotice() const {
    return Status == 0 && NickName == System && Text.find(RestartMarker) != std::string::npos;
}

void TRcvdMsg::Arrived() { MessageDialogs().MessageArrived(ObjID); }

std::optional<std::string> TRcvdMsg::DefaultActionCaption() const { return Str(183); }

// DoAction repeats these conditions, so a change to one needs the same change in the other. With
// nullopt the action has no caption.
std::optional<std::string> TRcvdMsg::ActName(int n) const {
    if (n == 1 && MsgType != 2) return Str(184);
    if (n == 2 && Status != 0) return std::string("Refresh");
    return std::nullopt;
}

void TRcvdMsg::DoAction(int n) {
    // A reply goes to the sender alone, whoever the message was addressed to.
    if (n == 1 && MsgType != 2) MessageDialogs().ShowMsgDlg(NickName, 0);
    if (n == 2 && Status != 0) SendStatus(0);
}

void TRcvdMsg::Properties() { MessageDialogs().ShowRcvdMsg(ObjID); }

bool TRcvdMsg::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::DefaultAction || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

void TRcvdMsg::SendStatus(int status) {
    // The slot is set right before the request is built.
    StatusByte[0] = static_cast<char>(status);
    // Only a real change is sent: asking for 1 on a message already read does nothing. Status
    // itself is not touched here.
    if (Status != StatusByte[0]) SendChange(*this);
}

// ---- texts ----

std::string OneLine(const std::string& text) {
    // The lines run on into one another; every other character stays as it
    // came. CR and LF are single bytes in UTF-8, never inside a character.
    std::string out = text;
    // For example "ab", CR, LF, "cd" becomes "abcd".
    std::erase_if(out, [](char c) { return c == '\r' || c == '\n'; });
    return out;
}

std::string ServerNoticeRecord(const TRcvdMsg& message) {
    std::string record = "Msg from the server (" + TTime1(message.RcvdTime).Text() + "):";
    // The lines as the message dialog shows them: CR LF, LF and a lone CR
    // each end one, and a break at the very end starts no further line.
    const std::string& text = message.Text;
    std::size_t start = 0;
    // "A", CR, LF, "B", LF gives " A B". An empty line between two others adds just its blank, and
    // an empty text leaves the heading alone.
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        record += " " + text.substr(start, end - start);
        start = end;
        // CR followed by LF is skipped as one break. LF followed by CR counts as two, because the
        // CR is met only on the next pass.
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return record;
}

std::vector<std::string> MessagePieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    // The limit counts characters while pos counts bytes: 450 two-byte letters give pieces of 400,
    // 400 and 100 bytes. After eight pieces the rest is left out, so 1700 characters lose their
    // last 100.
    while (pos < text.size() && pieces.size() < static_cast<std::size_t>(TMesg::Pieces)) {
        const std::string piece = FirstChars(std::string_view(text).substr(pos), TMesg::PieceChars);
        // An empty piece would leave pos where it is and the loop would not end.
        if (piece.empty()) break;
        pieces.push_back(piece);
        pos += piece.size();
    }
    // Pads with empty strings, so callers may index all eight.
    pieces.resize(TMesg::Pieces);
    return pieces;
}

// TSentMsg::Send needs the prototype registered here and throws without it.
void RegisterMessageClasses() {
    TItemReg::Register(std::make_unique<TReg<TSentMsg>>());
    TItemReg::Register(std::make_unique<TReg<TRcvdMsg>>());
}
