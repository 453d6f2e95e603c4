#pragma once
// A protocol letter: the body of one frame, built for sending or read after
// receiving. An outgoing letter is made on the stack of the code that sends,
// filled by exactly one builder (which sends it) and destroyed; an incoming
// letter is made over a received block and dispatched to the handler of its
// oper code. Item classes reach the wire only through the masked field
// operations (Fields()): each takes the next bit of the letter's field mask
// and moves its field(s) only when that bit is set, so one walk over a
// class's field descriptors serves full objects, partial updates, creates and
// changes.
//
// An outgoing letter owns a block of OutBlockSize bytes (the length word and
// the body); a builder that would write past it raises EPacketOutOfSpace and
// sends nothing. Builders that need a logged-in user raise when there is
// none: a request is never dropped silently.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Item.h"
#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/ProtocolServices.h"

class TItem;
class TItemGroup;
class TProtocol;

//! Oper codes of outgoing letters.
enum TOutOper : uint8_t {
    opHello = 1,
    opGetGroup = 3,
    opGetItem = 4,
    opDelete = 6,
    opCreate = 10,
    opChange = 11,
    opAskAnswer = 13,
    opLoginConfirm = 14,
    opRefresh = 15,
    opShutDown = 17,
    opUpdCalendar = 20,
    opDisconnectUser = 21,
    opSuperUpdate = 22,
    opFile = 23,
    opGraf = 26,
    opGrafHist = 27,
    opTraffic = 28,
    opRoundTrip = 29,
    opClearAccounts = 31,
    opPrivateData = 32,
    opGetTrdAccGroup = 33,
};

//! The highest oper code of an incoming letter; bit 0x80 marks an error reply.
inline constexpr int MaxInOper = 34;
inline constexpr uint8_t ErrorOperBit = 0x80;

namespace letter_detail {

//! What a letter owns, made before the field operations that work on it.
struct Parts {
    std::unique_ptr<TData> own;  // outgoing letters only
    TData* block = nullptr;
    TPacket packet;
    TMask mask;
};

}  // namespace letter_detail

//! The letter is its own field operations (ILetterFields, over its codec and
//! mask), so an item reads from it and writes into it directly.
class TLetter final : private letter_detail::Parts, public MaskedPacketFields {
public:
    //! The block of an outgoing letter: the length word and at most 31996
    //! bytes of body, as the server takes them.
    static constexpr std::size_t OutBlockSize = 32000;

    //! Outgoing, for a protocol: a block of OutBlockSize bytes, mask clear.
    explicit TLetter(TProtocol& protocol);
    //! Incoming over a received block, which stays with the caller. Every
    //! received frame makes one: made and unmade inline.
    TLetter(TProtocol& protocol, TData* received)
        : MaskedPacketFields(packet, mask), protocol_(&protocol), incoming_(true) {
        block = received;
        if (received) packet.SetBody(received);
    }
    //! Without a protocol, for the field operations alone (tests, fuzzers).
    TLetter();
    explicit TLetter(TData* received);
    ~TLetter() override {
        if (own) GiveBackBlock();
    }
    TLetter(const TLetter&) = delete;
    TLetter& operator=(const TLetter&) = delete;

    TPacket& Packet() { return packet; }
    TMask& Mask() { return mask; }
    //! The block the codec writes to or reads from.
    TData* Block() { return block; }
    //! The field operations, for a caller that wants them named.
    ILetterFields& Fields() { return *this; }

    bool Incoming() const { return incoming_; }
    //! Incoming: the oper code without its error bit; 0 before Dispatch.
    uint8_t OperCode() const { return oper_; }
    //! Incoming: bit 0x80 of the oper code was set.
    bool ErrorFlag() const { return error_; }
    //! Incoming item update: its update code.
    uint8_t UpdateCode() const { return updateCode_; }
    //! Outgoing: a builder has sent it.
    bool Used() const { return used_; }

    //! Incoming: reads the oper code and runs its handler. Oper codes 0 and
    //! above 34, and those without a handler, raise EInLetterWrongOperCode.
    void Dispatch();

    // ---- builders: each writes one letter and sends it. Those that need a
    // login return without sending anything, and without an error, while
    // nobody is logged in; a request that was to tell its outcome is told
    // that it went unanswered.
    //! 1: nick, session kind; then the login nick is the nick. Sent in any state.
    void ProcHello(const std::string& nick);
    //! The bare session kind answered to the version letter: 1 with SSL, else 0.
    void ProcSessionKind();
    //! The bare nick of the certificate request.
    void ProcBareNick(const std::string& nick);
    //! The bare password digest answered to the password request.
    void ProcPasswordDigest(uint32_t first, uint32_t second);
    //! 3: group id, the group's request number, stamp.
    void ProcGetGroup(const TItemGroup& group, int32_t stamp);
    //! 33: as 3, for the trade accounts during the first load.
    void ProcGetTrdAccGroup(const TItemGroup& group, int32_t stamp);
    //! 4: group id, object id, the version held (0 when none).
    void ProcGetItem(uint32_t gid, uint32_t objId, int32_t version);
    //! 6: the delete request of an item (a numbered action).
    void ProcDelAction(TItem& item);
    //! 10: the create request of an item: its type and its create fields. A
    //! transit order (type 82) is a transit action, else the order flag makes
    //! an order action and the repo flag a repo-order action; the key is the
    //! trade library's request key (0 for the terminal's own).
    void ProcCrtAction(TItem& item, bool order = false, bool repo = false, int32_t key = 0);
    //! 10 for an item the pending request keeps until it is done with it.
    void ProcCrtAction(TItemPtr item, bool order, bool repo, int32_t key, bool satisfy = false,
                       TRequestOutcome outcome = nullptr);
    //! 11: the change request of an item under a mask that is not empty.
    void ProcChgAction(TItem& item, const TMask& changed, const TChangeRequest& request);
    //! 13: asks for the answers from the oldest pending action on.
    void ProcAskAnswer();
    //! 14: drops the pending actions unanswered and confirms the login.
    void ProcLoginConfirm();
    //! 15: the clock tick the server echoes.
    void ProcRefresh();
    //! 17: shuts the server down (a numbered action without a waiting form).
    void ProcShutDown();
    //! 20: the trading calendar is updated.
    void ProcUpdCalendar();
    //! 21: disconnects a user.
    void ProcDisconnectUser(uint32_t userId);
    //! 22: the super-update request with the session's stamp.
    void ProcSuperUpdate();
    //! 23: sends a file: sub-code, folder, name and the file's bytes.
    void SendFile(uint8_t subCode, const std::string& folder, const std::string& name, std::string_view data);
    //! 23/17: the user's countersignature of a received document (a
    //! signature file); the folder it names is the file's folder under the
    //! data folder, with "\\" between the parts, never the user's own path.
    void SendDocSign(const std::string& path);
    //! 23/13: lists a server folder.
    void GetFileList(const std::string& path);
    //! 23/14: asks for a section of a server file.
    void GetFileSection(const std::string& name, uint8_t type, int32_t sections, int32_t section);
    //! 23/16: the server's file `name` has been received whole.
    void ConfirmFileReceived(const std::string& name);
    //! 23/20: one part of an uploaded file: its name, whole size, part number, bytes.
    void SendFilePart(const std::string& name, int32_t size, int32_t part, std::string_view bytes);
    //! 23/5: asks for the signed report of deals of one market: the repo
    //! flag, then (group, deal number) per deal, at most 200; the
    //! hourglass shows until the report arrives.
    void GetDealReport(int32_t marketId, bool repo, const std::vector<std::pair<int32_t, int32_t>>& deals);
    //! 23/10: asks for the certificate of a nick valid at a sign time (as
    //! it travels: its first blank already "-").
    void GetCertificate(const std::string& nick, const std::string& signTime);
    //! 23/19: asks for the report of a transit order; the hourglass shows
    //! until the report arrives.
    void GetTransitReport(int32_t number);
    //! 26: starts (true) or stops the chart data of an instrument.
    void ProcGraf(bool start, uint32_t instrumentId);
    //! 27: the chart history of an instrument over a period.
    void ProcGrafHist(uint32_t instrumentId, int32_t a, int32_t b);
    //! 28: the average traffic in kilobits per second.
    void ProcTraffic(double kbits);
    //! 29: the round-trip time in seconds.
    void ProcRoundTrip(double seconds);
    //! 31: clears the accounts.
    void ProcClearAccounts();
    //! 32: the private data of a trade account (0: all of them).
    void ProcPrivateData(uint32_t accountId);

private:
    //! An outgoing letter's block goes back to the protocol for the next.
    void GiveBackBlock();

    // Guards of the builders.
    void Outgoing();
    void Checked();
    //! True while a user is logged in: the builders that need a login
    //! send nothing otherwise.
    bool LoggedInHere() const;
    void Begin(uint8_t oper);
    //! Hands the block to the connection and marks the letter used; false
    //! when the connection dropped it (the socket is not connected).
    bool Send();
    void SendGroupRequest(uint8_t oper, const TItemGroup& group, int32_t stamp);
    //! Writes the oper code and three longs, and sends.
    void SendThreeLongs(uint8_t oper, int32_t first, int32_t second, int32_t third);
    //! Writes and sends a numbered action's letter, then adds the action.
    template <class Write>
    void SendAction(std::unique_ptr<class TAction1> action, Write&& write);
    //! The create request; the action keeps the item when owned is given.
    void SendCreate(TItem& item, bool order, bool repo, int32_t key, TItemPtr* owned, bool satisfy = false,
                    TRequestOutcome outcome = nullptr);

    // Handlers of incoming letters.
    void ProcInError();
    void ProcInPasswordRequest();
    void ProcInLogin();
    void ProcInUpdate();
    void ProcInRefresh();
    void ProcInDelete();
    void ProcInRefreshEnd();
    void ProcInRefreshRestart();
    void ProcInNothing();
    void ProcInAskAnswer();
    void ProcInAnswers();
    void ProcInTime();
    void ProcInDebugQuestion();
    void ProcInErrorNotice();
    void ProcInVersion();
    void ProcInSuperUpdate();
    void ProcInFile();
    void Create_TRDACCOUNT();
    //! One trade account and its position accounts; false when the rest of
    //! the letter cannot be read in step.
    bool TradeAccountRecord();
    //! Handlers other than the login exchange's do nothing while logged out.
    bool LoggedIn() const;
    void NeedsIncoming(const char* text = "Wrong LetDir in TLetter") const;
    TItemGroup& GroupOf(int32_t gid, const char* text) const;

    TProtocol* protocol_ = nullptr;
    bool incoming_ = false;
    uint8_t oper_ = 0;
    uint8_t updateCode_ = 0;
    bool used_ = false;
    bool error_ = false;
};
