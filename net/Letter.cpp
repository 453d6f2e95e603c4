/*
 * Builds the client's outgoing requests in a letter's block and hands them to the connection. A
 * builder passes its guards, writes tagged fields through the packet codec and ends in Send, which
 * marks the letter used, so one letter carries one request. Deletes, creates, changes and the
 * shutdown go through SendAction, which also puts an action on the protocol's pending list, where
 * ProcAskAnswer later finds the oldest. The requests that need a login return quietly without one;
 * the hello, the bare login answers and the file requests do not test for it.
 */
#include "net/Letter.h"

#include <cstring>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ProtocolServices.h"
#include "core/TradeLibraryKeys.h"
#include "net/Actions.h"
#include "net/IoFile.h"
#include "net/Protocol.h"

namespace {

// Decides the action class in SendCreate, ahead of the satisfy, order and repo flags.
constexpr uint16_t TransitObjType = 82;
// Creates and changes of this type go out with the action's Waiting flag off.
constexpr uint16_t PosAccObjType = 25;

// The key under which the trade library knows a deal, taken when its change
// is sent: the answer reaches the library even when the deal has gone.
int32_t DealTradeLibraryKey(const TItem& item) {
    // An item that is no ITradeLibraryKey gives a null pointer here, and so key 0.
    const auto* keyed = dynamic_cast<const ITradeLibraryKey*>(&item);
    return keyed ? keyed->TradeLibraryKey() : 0;
}

// A request that was not sent: whoever waits for its outcome hears that
// no answer will come, as for one dropped unanswered.
void Unsent(const TRequestOutcome& outcome) {
    // An empty outcome means nobody waits; calling it would throw.
    if (outcome) outcome(std::nullopt);
}

}  // namespace

TLetter::TLetter(TProtocol& protocol) : MaskedPacketFields(packet, mask), protocol_(&protocol) {
    // The protocol's spare block when it has one: a block of OutBlockSize
    // bytes made and freed for every request costs more than the request.
    own = protocol.TakeOutBlock();
    // A spare block may still carry the body length of the letter it served before, so the length
    // starts again at zero.
    own->SetBodyLength(0);
    block = own.get();
    packet.SetBody(block);
}

// With no protocol the builders that need a login return at once, and the others raise in Send
// after writing their fields.
TLetter::TLetter() : MaskedPacketFields(packet, mask) {
    own = std::make_unique<TData>(OutBlockSize);
    block = own.get();
    // The codec's limit is the block's room: a builder that would pass the
    // block raises before it writes.
    packet.SetBody(block);
}

// The block is not put into own, so the destructor leaves it to the caller. With a null block the
// packet gets no body.
TLetter::TLetter(TData* received) : MaskedPacketFields(packet, mask), incoming_(true) {
    block = received;
    if (received) packet.SetBody(received);
}

// The destructor calls this only for a letter that owns its block. Without a protocol nothing is
// returned, and own frees the block itself.
void TLetter::GiveBackBlock() {
    if (protocol_) protocol_->ReturnOutBlock(own);
}

// ---- guards
// Every request passes them: the raising is kept out of their way.

namespace {

// Kept out of line so that the guards inlined into the builders stay a test and a rarely taken
// call.
[[noreturn, gnu::cold, gnu::noinline]] void Raise(const char* text) { throw Exception(text); }

}  // namespace

inline void TLetter::Outgoing() {
    if (incoming_) Raise("Wrong LetDir in TLetter");
}

// used_ is set in Send, so a second builder called on a letter already sent raises before it
// writes a byte after the first request.
inline void TLetter::Checked() {
    Outgoing();
    if (used_) Raise("ReUse of Outgoing Letter");
}

// Also tests that there is a protocol at all: builders that pass this may use protocol_ without
// another check.
inline bool TLetter::LoggedInHere() const { return protocol_ && protocol_->LoggedIn(); }

void TLetter::Begin(uint8_t oper) { packet.PutChar(static_cast<char>(oper)); }

// The letter counts as used before the transport sees it, so one that the connection dropped
// cannot be filled again; a retry needs a new letter.
bool TLetter::Send() {
    if (!protocol_) throw Exception("No connection for TLetter");
    used_ = true;
    return protocol_->Transport().Send(*block);
}

// Common path of the numbered requests. The write callback runs at once, before the action is
// moved into the list, so it may hold references to the caller's locals.
template <class Write>
void TLetter::SendAction(std::unique_ptr<TAction1> action, Write&& write) {
    // The action is made and written before anything is sent: a letter that
    // cannot be written sends nothing and leaves the pending list alone.
    action->SessionId = protocol_->State().SessionId;
    // The header goes first and the callback's fields follow it; SessionId is stamped beforehand,
    // so the header and a later ProcAskAnswer see the same value. The result of Send is not looked
    // at: an action whose letter the connection dropped still joins the pending list.
    action->WriteHeader(packet);
    write(*action);
    Send();
    protocol_->Actions().Add(std::move(action));
}

// ---- builders

void TLetter::ProcHello(const std::string& nick) {
    Checked();
    Begin(opHello);
    packet.PutText(nick);
    packet.PutChar(static_cast<char>(protocol_ ? protocol_->State().SessionKind : 0));
    Send();
    // Reached only with a protocol, since Send raises without one. That is why the session kind
    // above needs its null test and this line does not.
    protocol_->State().LoginNick = nick;
}

// No oper code is written: the body is the single tagged char. The same holds for the bare nick
// and the digest, so these three do not call Begin.
void TLetter::ProcSessionKind() {
    Checked();
    packet.PutChar(protocol_ && protocol_->Ui().SSLSession() ? 1 : 0);
    Send();
}

void TLetter::ProcBareNick(const std::string& nick) {
    Checked();
    packet.PutText(nick);
    Send();
}

// The casts only change the type for the codec; the 32 bits of each half travel unchanged.
void TLetter::ProcPasswordDigest(uint32_t first, uint32_t second) {
    Checked();
    packet.PutLong(static_cast<int32_t>(first));
    packet.PutLong(static_cast<int32_t>(second));
    Send();
}

// The fast path must stay in step with the codec's layout, a tag byte before each value: 2 bytes
// for the oper code and 3 times 5 for the longs make 17.
void TLetter::SendThreeLongs(uint8_t oper, int32_t first, int32_t second, int32_t third) {
    // A load sends a group and an item request for every item: the letter,
    // empty as a builder gets it, takes the fields in one step, byte for
    // byte as the codec writes them one by one.
    constexpr std::size_t Size = 2 + 3 * (1 + sizeof(int32_t));
    // A packet already written to, or a block smaller than 17 bytes, takes the codec's way, which
    // checks the room itself.
    if (packet.Position() == 0 && block->Capacity() >= Size) {
        // The packet keeps its place: the letter is sent and written no more.
        uint8_t* body = block->Body();
        // Tags stand at 0, 2, 7 and 12, the oper code at 1 and the longs at 3, 8 and 13, ending at
        // byte 16. The longs are not aligned there, hence memcpy, which copies them in the
        // machine's own byte order.
        body[0] = PacketChar;
        body[1] = oper;
        body[2] = PacketLong;
        std::memcpy(body + 3, &first, sizeof first);
        body[7] = PacketLong;
        std::memcpy(body + 8, &second, sizeof second);
        body[12] = PacketLong;
        std::memcpy(body + 13, &third, sizeof third);
        // The body length has to be set by hand, because the codec did not count these bytes.
        block->SetBodyLength(Size);
    } else {
        Begin(oper);
        packet.PutLong(first);
        packet.PutLong(second);
        packet.PutLong(third);
    }
    Send();
}

// The group's current request number travels along, so it must be set in group.Refresh before this
// call.
void TLetter::SendGroupRequest(uint8_t oper, const TItemGroup& group, int32_t stamp) {
    SendThreeLongs(oper, static_cast<int32_t>(group.GID), static_cast<int32_t>(group.Refresh.requestNumber), stamp);
}

void TLetter::ProcGetGroup(const TItemGroup& group, int32_t stamp) {
    if (!LoggedInHere()) return;
    Checked();
    SendGroupRequest(opGetGroup, group, stamp);
}

void TLetter::ProcGetTrdAccGroup(const TItemGroup& group, int32_t stamp) {
    if (!LoggedInHere()) return;
    Checked();
    SendGroupRequest(opGetTrdAccGroup, group, stamp);
}

void TLetter::ProcGetItem(uint32_t gid, uint32_t objId, int32_t version) {
    if (!LoggedInHere()) return;
    Checked();
    SendThreeLongs(opGetItem, static_cast<int32_t>(gid), static_cast<int32_t>(objId), version);
}

// The login test comes before the action is made, so a logged-out call touches neither the letter
// nor the pending list.
void TLetter::ProcDelAction(TItem& item) {
    if (!LoggedInHere()) return;
    Checked();
    SendAction(std::make_unique<TDelAction>(protocol_->Actions(), item),
               [&](TAction1&) { packet.PutLong(static_cast<int32_t>(item.ObjID)); });
}

void TLetter::ProcCrtAction(TItem& item, bool order, bool repo, int32_t key) { SendCreate(item, order, repo, key, nullptr); }

void TLetter::ProcCrtAction(TItemPtr item, bool order, bool repo, int32_t key, bool satisfy,
                            TRequestOutcome outcome) {
    // Taken before SendCreate moves the pointer into the action; the reference is to the item, not
    // to the pointer that is emptied.
    TItem& sent = *item;
    SendCreate(sent, order, repo, key, &item, satisfy, std::move(outcome));
}

void TLetter::SendCreate(TItem& item, bool order, bool repo, int32_t key, TItemPtr* owned, bool satisfy,
                         TRequestOutcome outcome) {
    // The waiter is told at once, since no action will exist to carry the outcome.
    if (!LoggedInHere()) return Unsent(outcome);
    Checked();
    TActList& list = protocol_->Actions();
    std::unique_ptr<TAction1> action;
    // The first match wins: transit type, satisfy, order, repo, plain. An item of type 82 with
    // order set therefore makes a TTransitCrtAction, and satisfy with order makes a TSatCrtAction.
    // The plain action takes no key, so a key given without a flag goes no further.
    if (item.ObjType() == TransitObjType)
        action = std::make_unique<TTransitCrtAction>(list, item, key);
    else if (satisfy)
        action = std::make_unique<TSatCrtAction>(list, item, key);
    else if (order)
        action = std::make_unique<TOrdCrtAction>(list, item, key);
    else if (repo)
        action = std::make_unique<TRepoOrdCrtAction>(list, item, key);
    else
        action = std::make_unique<TCrtAction>(list, item);
    if (item.ObjType() == PosAccObjType) action->Waiting = false;
    // The cast is unchecked: a class added to the choice above must derive from TCrtAction. The
    // same rule binds the change actions to TChgAction.
    static_cast<TCrtAction&>(*action).SetOutcome(std::move(outcome));
    if (owned) static_cast<TCrtAction&>(*action).Adopt(std::move(*owned));
    SendAction(std::move(action), [&](TAction1&) {
        packet.PutWord(item.ObjType());
        // The fields that create requests carry; no mask travels.
        const int cursor = mask.Pos();
        // Flagging may move the mask's cursor, while WriteTo takes its bits from the cursor on.
        // Putting it back makes the item write exactly the fields just flagged.
        item.FlagMask(mask, 1);
        mask.SetPos(cursor);
        item.WriteTo(*this);
    });
}

// A logged-out caller gets its unanswered outcome even with an empty mask; the empty mask raises
// only once the login and the letter have been checked.
void TLetter::ProcChgAction(TItem& item, const TMask& changed, const TChangeRequest& request) {
    if (!LoggedInHere()) return Unsent(request.outcome);
    Checked();
    if (changed.IsEmpty()) throw Exception("Empty mask in TLetter::ProcChgAction()");
    TActList& list = protocol_->Actions();
    std::unique_ptr<TAction1> action;
    // setPassword comes first, then a nonzero value, then deal. Value 7 with deal set makes a
    // TOrdChgAction, as deal counts only when value is 0; likewise repoInfo and the two
    // confirmation flags have no effect with value 0.
    if (request.setPassword)
        action = std::make_unique<TSetPwdAction>(list, item, request.answered);
    else if (request.value != 0 && request.repoInfo)
        action = std::make_unique<TRepoInfoChgAction>(list, item, request.value);
    else if (request.value != 0 && request.orderConfirmation)
        action = std::make_unique<TKeyedChgAction>(list, item, request.value, &ITradeLibraryStatus::putConfOrderStatus);
    else if (request.value != 0 && request.transitConfirmation)
        action = std::make_unique<TKeyedChgAction>(list, item, request.value,
                                                   &ITradeLibraryStatus::putTransitConfirmStatus);
    else if (request.value != 0)
        action = std::make_unique<TOrdChgAction>(list, item, request.value);
    else if (request.deal)
        action = std::make_unique<TDealChgAction>(list, item, DealTradeLibraryKey(item));
    else
        action = std::make_unique<TChgAction>(list, item);
    if (item.ObjType() == PosAccObjType) action->Waiting = false;
    static_cast<TChgAction&>(*action).SetOutcome(request.outcome);
    SendAction(std::move(action), [&](TAction1&) {
        packet.PutLong(static_cast<int32_t>(item.ObjID));
        // The copy can bring along the cursor of changed, so it is set to the first bit: the mask
        // sent and the fields after it must start from the same place.
        mask = changed;
        mask.SetPos(0);
        packet.PutMask(mask);
        item.WriteTo(*this);
    });
}

void TLetter::ProcAskAnswer() {
    if (!LoggedInHere()) return;
    Checked();
    TActList& list = protocol_->Actions();
    // Needs a pending action. The session id sent is the one stamped on that action when it was
    // made, not the one State holds now, because its number belongs to that session.
    const TAction1& first = list.Action(0);
    Begin(opAskAnswer);
    packet.PutLong(first.SessionId);
    packet.PutWord(list.FirstIndex());
    Send();
}

void TLetter::ProcLoginConfirm() {
    if (!LoggedInHere()) return;
    Checked();
    // After the guards, so a reused letter raises with the pending list still whole.
    protocol_->Actions().Clear();
    Begin(opLoginConfirm);
    Send();
}

void TLetter::ProcRefresh() {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opRefresh);
    const double tick = protocol_->TickCount();
    packet.PutDouble(tick);
    // The server echoes the tick in its time letter: a refresh it never
    // echoes tells a link whose way to the server is lost.
    if (Send()) protocol_->RefreshSent(tick);
}

void TLetter::ProcShutDown() {
    if (!LoggedInHere()) return;
    Checked();
    // The header alone is the request, so the callback writes nothing.
    SendAction(std::make_unique<TAction1>(protocol_->Actions(), opShutDown), [](TAction1&) {});
}

void TLetter::ProcUpdCalendar() {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opUpdCalendar);
    Send();
}

void TLetter::ProcDisconnectUser(uint32_t userId) {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opDisconnectUser);
    packet.PutLong(static_cast<int32_t>(userId));
    Send();
}

void TLetter::ProcSuperUpdate() {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opSuperUpdate);
    packet.PutLong(protocol_->State().SuperUpdateStamp);
    Send();
    // Set after Send, so a letter that raises leaves the flag as it was.
    protocol_->State().SuperUpdatePending = true;
}

// Folder, name and bytes share one block, so the data must leave room for the rest; larger files
// go in parts through SendFilePart.
void TLetter::SendFile(uint8_t subCode, const std::string& folder, const std::string& name, std::string_view data) {
    Checked();
    Begin(opFile);
    packet.PutChar(static_cast<char>(subCode));
    packet.PutText(folder);
    packet.PutText(name);
    packet.PutBlob(data.data(), data.size());
    Send();
}

void TLetter::SendDocSign(const std::string& path) {
    const outgoingfile image(path);
    const std::string root = DataDir();
    // Only a prefix at position 0 counts. With root "/d/" the folder "/d/a/b/" becomes "a/b/",
    // then "a\b\" below; a folder outside the root is sent as an empty text.
    std::string folder = image.Folder().rfind(root, 0) == 0 ? image.Folder().substr(root.size()) : std::string();
    for (char& c : folder)
        if (c == '/') c = '\\';
    SendFile(17, folder, image.Name(), image.Data());
}

void TLetter::GetDealReport(int32_t marketId, bool repo, const std::vector<std::pair<int32_t, int32_t>>& deals) {
    // The server reports 200 deals at most: a longer list is not asked for.
    if (deals.size() > 200) return;
    Checked();
    Begin(opFile);
    packet.PutChar(5);
    packet.PutLong(marketId);
    // The count tells the server how many pairs follow; an empty list is still sent, with 0. At 10
    // bytes a pair, 200 deals take 2000 bytes after a 19-byte head, well inside the block.
    packet.PutLong(static_cast<int32_t>(deals.size()));
    packet.PutLong(repo ? 1 : 0);
    for (const auto& [group, number] : deals) {
        packet.PutLong(group);
        packet.PutLong(number);
    }
    Send();
    // Set after Send, so a request that raised does not leave the cursor waiting for a report.
    SetWaitCursor();
}

void TLetter::GetCertificate(const std::string& nick, const std::string& signTime) {
    Checked();
    Begin(opFile);
    packet.PutChar(10);
    packet.PutText(nick);
    packet.PutText(signTime);
    Send();
}

void TLetter::GetFileList(const std::string& path) {
    Checked();
    Begin(opFile);
    packet.PutChar(13);
    packet.PutText(path);
    Send();
}

void TLetter::GetFileSection(const std::string& name, uint8_t type, int32_t sections, int32_t section) {
    Checked();
    Begin(opFile);
    packet.PutChar(14);
    packet.PutText(name);
    packet.PutChar(static_cast<char>(type));
    packet.PutLong(sections);
    packet.PutLong(section);
    Send();
}

void TLetter::ConfirmFileReceived(const std::string& name) {
    Checked();
    Begin(opFile);
    packet.PutChar(16);
    packet.PutText(name);
    Send();
}

// size is the length of the whole file, not of this part, whose own length travels with the blob.
void TLetter::SendFilePart(const std::string& name, int32_t size, int32_t part, std::string_view bytes) {
    Checked();
    Begin(opFile);
    packet.PutChar(20);
    packet.PutText(name);
    packet.PutLong(size);
    packet.PutLong(part);
    packet.PutBlob(bytes.data(), bytes.size());
    Send();
}

void TLetter::GetTransitReport(int32_t number) {
    Checked();
    Begin(opFile);
    packet.PutChar(19);
    packet.PutLong(number);
    Send();
    SetWaitCursor();
}

// Start and stop share one oper code and differ only in the flag char.
void TLetter::ProcGraf(bool start, uint32_t instrumentId) {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opGraf);
    packet.PutChar(start ? 1 : 0);
    packet.PutLong(static_cast<int32_t>(instrumentId));
    Send();
}

void TLetter::ProcGrafHist(uint32_t instrumentId, int32_t a, int32_t b) {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opGrafHist);
    packet.PutLong(static_cast<int32_t>(instrumentId));
    packet.PutLong(a);
    packet.PutLong(b);
    Send();
}

void TLetter::ProcTraffic(double kbits) {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opTraffic);
    packet.PutDouble(kbits);
    Send();
}

void TLetter::ProcRoundTrip(double seconds) {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opRoundTrip);
    packet.PutDouble(seconds);
    Send();
}

// The oper code is the whole body.
void TLetter::ProcClearAccounts() {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opClearAccounts);
    Send();
}

void TLetter::ProcPrivateData(uint32_t accountId) {
    if (!LoggedInHere()) return;
    Checked();
    Begin(opPrivateData);
    packet.PutLong(static_cast<int32_t>(accountId));
    Send();
}
