// The handlers of incoming letters: the login exchange, item creation,
// change and deletion, the answers of the group refresh, the trade-account
// download, the super update, the server clock, the answers to pending
// requests and two notices.
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/UserKind.h"
#include "net/Actions.h"
#include "net/Letter.h"
#include "net/Protocol.h"

namespace {

// The server's letters that the terminal reads.
enum TInOper : uint8_t {
    inPasswordRequest = 1,
    inLogin = 2,
    inGroupRequest = 3,  // only as the error reply of a group request
    inUpdate = 4,
    inRefresh = 5,
    inDelete = 6,
    inRefreshEnd = 7,
    inRefreshRestart = 8,
    inNothing = 9,
    inAskAnswer = 12,
    inAnswers = 13,
    inTime = 15,
    inDebugQuestion = 16,
    inErrorNotice = 18,
    inVersion = 19,
    inSuperUpdate = 22,
    inFile = 23,
    inTradeAccounts = 34,
};

// The one version of the protocol the terminal speaks.
constexpr int VersionMajor = 2;
constexpr int VersionMinor = 53;

uint8_t Byte(TPacket& packet) { return static_cast<uint8_t>(packet.GetChar()); }
uint32_t Id(TPacket& packet) { return static_cast<uint32_t>(packet.GetLong()); }

// A refresh answer belongs to the request the group has out now; any other
// (an older one, or one when nothing is out) is left alone.
bool CurrentRequest(const TItemGroup& group, uint32_t number) {
    return group.Refresh.requestNumber != 0 && group.Refresh.requestNumber == number;
}

TItem* FindInGroup(const TItemGroup& group, uint32_t objId) {
    TItem* item = group.FindById(objId);
    if (!item && group.WndType() == wtOrders) item = group.FindBOrder(objId);
    return item;
}

[[noreturn, gnu::cold, gnu::noinline]] void Raise(const char* text) { throw Exception(text); }

}  // namespace

// ---- guards
// Every received letter passes them: the raising is kept out of their way.

inline bool TLetter::LoggedIn() const { return protocol_ && protocol_->LoggedIn(); }

inline void TLetter::NeedsIncoming(const char* text) const {
    if (!incoming_) Raise(text);
}

inline TItemGroup& TLetter::GroupOf(int32_t gid, const char* text) const {
    TItemGroup* group = FindGroup(static_cast<uint32_t>(gid));
    if (!group) Raise(text);
    return *group;
}

void TLetter::Dispatch() {
    NeedsIncoming();
    if (!protocol_) Raise("No connection for TLetter");
    const uint8_t code = Byte(packet);
    error_ = (code & ErrorOperBit) != 0;
    oper_ = code & ~ErrorOperBit;
    if (oper_ == 0 || oper_ > MaxInOper) throw EInLetterWrongOperCode();
    if (error_) return ProcInError();
    switch (oper_) {
    case inPasswordRequest: return ProcInPasswordRequest();
    case inLogin: return ProcInLogin();
    case inUpdate: return ProcInUpdate();
    case inRefresh: return ProcInRefresh();
    case inDelete: return ProcInDelete();
    case inRefreshEnd: return ProcInRefreshEnd();
    case inRefreshRestart: return ProcInRefreshRestart();
    case inNothing: return ProcInNothing();
    case inAskAnswer: return ProcInAskAnswer();
    case inAnswers: return ProcInAnswers();
    case inTime: return ProcInTime();
    case inDebugQuestion: return ProcInDebugQuestion();
    case inErrorNotice: return ProcInErrorNotice();
    case inVersion: return ProcInVersion();
    case inSuperUpdate: return ProcInSuperUpdate();
    case inFile: return ProcInFile();
    case inTradeAccounts: return Create_TRDACCOUNT();
    default: break;
    }
    // The letters of the certificates, keys and login-stage notices are
    // served by their own parts of the program.
    if (const TProtocol::LetterHandler* handler = protocol_->Handler(oper_)) return (*handler)(*this);
    throw EInLetterWrongOperCode();
}

void TLetter::ProcInFile() {
    NeedsIncoming();
    const uint8_t sub = Byte(packet);
    switch (sub) {
    case 5: case 8: case 10: case 13: case 15: case 16: case 18: case 19: case 21: case 23: break;
    default: throw Exception("Unknown incoming file operation.");
    }
    if (const TProtocol::LetterHandler* handler = protocol_->FileHandler(sub)) return (*handler)(*this);
    WriteLog("Incoming file operation " + std::to_string(sub) + " is not served");
}

// ---- the login exchange

void TLetter::ProcInVersion() {
    NeedsIncoming();
    IProtocolUi& ui = protocol_->Ui();
    ITransport& transport = protocol_->Transport();
    TSessionState& state = protocol_->State();
    try {
        state.ServerVersionText = packet.GetText();
    } catch (const Exception&) {
        ui.ShowUpdateOpt();
        transport.PostConnControl(1);
        return;
    }
    const uint8_t major = Byte(packet);
    const uint8_t minor = Byte(packet);
    const uint8_t hint = Byte(packet);
    state.TestSystem = Byte(packet) != 0;
    if (major != VersionMajor || minor != VersionMinor) {
        ui.ShowUpdateOpt();
        transport.PostConnControl(1);
        return;
    }
    // A user who was logged in on this run hears of a newer terminal.
    if (hint > 1 && state.UserType != utNone) ui.ShowUpdateOpt();
    state.LoggedIn = false;
    state.UserType = utNone;
    protocol_->Session().User.Forget();
    TLetter(*protocol_).ProcSessionKind();
    transport.PostConnControl(2);
}

void TLetter::ProcInPasswordRequest() {
    NeedsIncoming();
    uint32_t first = 0, second = 0;
    std::string password(protocol_->Transport().Password().view());
    const bool digested = PasswordDigest(password, first, second);
    WipeString(password);
    if (!digested) throw Exception(PasswordCharsetError());
    TLetter(*protocol_).ProcPasswordDigest(first, second);
}

void TLetter::ProcInLogin() {
    NeedsIncoming();
    const uint8_t kind = Byte(packet);
    if (kind >= 9) throw Exception("Wrong User Type in TLetter::ProcInLogin()");
    TSessionState& state = protocol_->State();
    IProtocolUi& ui = protocol_->Ui();
    ITransport& transport = protocol_->Transport();
    // Everything is read before anything changes: a short answer leaves
    // the session as it was.
    int32_t stamp = 0, sessionId = 0, tradeDate = 0;
    bool passwordSet = false;
    uint32_t owner = 0;
    if (kind != utNone) {
        stamp = packet.GetLong();
        sessionId = packet.GetLong();
        tradeDate = packet.GetLong();
        passwordSet = Byte(packet) != 0;
        if (kind == utTrader || kind == utConfirming || kind == utBroker || kind == utItrader) owner = Id(packet);
    }
    state.UserType = kind;
    state.LoggedIn = kind != utNone;
    protocol_->Session().User.Forget();
    if (state.LoggedIn) {
        if (state.SuperUpdateStamp == 0) state.SuperUpdateStamp = stamp;
        state.SessionId = sessionId;
        // The objects reckon settlement dates, yields and days to maturity
        // from the trading date of the login.
        state.TradeDate = tradeDate;
        state.PasswordIsSet = passwordSet;
        protocol_->ForgetRefreshes();
        state.UserFirmId = kind == utConfirming ? 0 : owner;
        state.UserOrganId = kind == utConfirming ? owner : 0;
        TLetter(*protocol_).ProcLoginConfirm();
        switch (state.SessionKind) {
        case skTcp:
            WriteLog("Session TCP: need OpenSSL 0.9.8k, using: " + ui.CryptoVersionText());
            if (!state.PasswordIsSet) {
                ui.CloseAllWindows();
                // The registration waits for the user's answer; a connection
                // lost meanwhile has none to confirm.
                if (!transport.WelcomeBox()) break;
                SetWaitCursor();
            }
            transport.PostConnControl(3);
            break;
        case skSslNoKeys:
            ui.SetCaption();
            MsgBox("Добро пожаловать в программу Client!\n"
                   "Для успешного установления SSL-сессии и регистрации\n"
                   "в торговой системе Вам необходимо произвести следующие действия:\n\n"
                   "1. Сгенерировать собственные ключи, установить пароль, сформировать запрос на получение личного "
                   "сертификата\n"
                   "2. Отправить Ваш запрос на получение личного сертификата в центр сертификации.\n",
                   "");
            LoadFirmFizikFlag();
            ui.CreateGenerateKeysForm(state.LoginNick);
            break;
        default: transport.PostConnControl(3); break;
        }
    } else {
        // Refused: the server closes; the connection is closed here first
        // and made again once the close is seen, so the login dialog always
        // comes back whichever of the two arrives first, and says why.
        state.LoginNick.clear();
        transport.LoginRefused();
    }
    state.SuperUpdatePending = false;
}

// ---- objects

void TLetter::ProcInUpdate() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    TItemGroup& group = GroupOf(packet.GetLong(), "Wrong GrpID in ProcInUpdate()");
    const uint32_t objId = Id(packet);
    const int32_t version = packet.GetLong();
    updateCode_ = Byte(packet);
    switch (updateCode_) {
    case 1: {
        const uint16_t type = packet.GetWord();
        mask.SetPos(0);
        protocol_->Session().Refresh.ObjectArrived();
        ReceiveNewItem(type, objId, version, group, mask, *this);
        return;
    }
    case 0:
    case 2: {
        TItem* item = FindInGroup(group, objId);
        if (!item) throw Exception("Wrong ObjID in ProcInUpdate()");
        protocol_->Session().Refresh.ObjectArrived();
        if (updateCode_ == 0) return item->SetVersion(version);
        packet.GetMask(mask);
        mask.SetPos(0);
        return ReceiveChange(*item, version, *this);
    }
    case 3:
        // A B-order leaves an order group the same way.
        if (group.FindById(objId))
            group.DeleteById(objId, true);
        else if (group.WndType() == wtOrders)
            group.DeleteBOrderById(objId, true);
        return;
    default: throw Exception("Wrong UpdateCode in ProcInUpdate()");
    }
}

void TLetter::ProcInRefresh() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    TItemGroup& group = GroupOf(packet.GetLong(), "Wrong GrpID in ProcInRefresh()");
    if (!CurrentRequest(group, Id(packet))) return;
    const uint32_t objId = Id(packet);
    const int32_t version = packet.GetLong();
    protocol_->Session().Refresh.SetStamp(group, version);
    if (TItem* item = FindInGroup(group, objId)) {
        if (item->Version() != version) TLetter(*protocol_).ProcGetItem(group.GID, objId, item->Version());
        item->Stale = false;
    } else {
        TLetter(*protocol_).ProcGetItem(group.GID, objId, 0);
    }
    // Every answer asks for the next item from the stamp just received.
    TLetter(*protocol_).ProcGetGroup(group, version);
}

void TLetter::ProcInDelete() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    TItemGroup& group = GroupOf(packet.GetLong(), "Wrong GrpID in ProcInDelete()");
    if (!CurrentRequest(group, Id(packet))) return;
    const uint32_t objId = Id(packet);
    const int32_t version = packet.GetLong();
    TLetter(*protocol_).ProcGetGroup(group, version);
    // The request above leaves the group in flight, and the deletions' notices
    // may run windows' code: the group is looked up again afterwards.
    const uint32_t gid = group.GID;
    group.DeleteById(objId, true);
    if (TItemGroup* same = FindGroup(gid); same == &group) {
        if (group.WndType() == wtOrders) group.DeleteBOrderById(objId, true);
        protocol_->Session().Refresh.SetStamp(group, version);
    }
}

void TLetter::ProcInRefreshEnd() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    TItemGroup& group = GroupOf(packet.GetLong(), "Wrong GrpID in ProcInRefresh()");
    if (CurrentRequest(group, Id(packet))) protocol_->Session().Refresh.FinishRefresh(group);
}

void TLetter::ProcInRefreshRestart() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    TItemGroup& group = GroupOf(packet.GetLong(), "Wrong GrpID in ProcInRefresh()");
    if (!CurrentRequest(group, Id(packet))) return;
    packet.GetLong();
    protocol_->Session().Refresh.RestartRefresh(group);
}

void TLetter::ProcInError() {
    NeedsIncoming();
    if (oper_ != inGroupRequest) throw Exception("Wrong OperCode in TLetter::ProcInError()");
    const uint32_t gid = Id(packet);
    const uint32_t number = Id(packet);
    packet.GetWord();
    if (TItemGroup* group = FindGroup(gid); group && CurrentRequest(*group, number))
        protocol_->Session().Refresh.FinishRefresh(*group);
}

void TLetter::ProcInNothing() { NeedsIncoming(); }

bool TLetter::TradeAccountRecord() {
    TGroupRefresh& refresh = protocol_->Session().Refresh;
    TItemGroup& group = GroupOf(packet.GetLong(), "Wrong GrpID in ProcInRefresh()");
    EnterOwnPath(group);
    // Every record of a letter answers the same request: an old one makes
    // the whole letter old.
    if (!CurrentRequest(group, Id(packet))) return false;
    const uint32_t objId = Id(packet);
    const int32_t version = packet.GetLong();
    refresh.SetStamp(group, version);
    // A type without a class leaves its fields unread: nothing after them
    // can be read in step.
    TItemPtr account = TItemReg::NewItem(packet.GetWord(), objId, &group);
    if (!account) return false;
    refresh.ObjectArrived();
    account->SetVersion(version);
    account->FlagMask(mask, ReadFull);
    mask.SetPos(0);
    account->SetGroup(&group);
    account->ReadFrom(*this, ReadFull);
    account->NoteLinkNumbers();
    mask.Clear();
    mask.SetPos(0);
    // A refused account still reads its positions into its own group, so
    // that the letter stays in step; they go when the account goes. An
    // accepted one belongs to its list from here on.
    TItem* raw = account.get();
    group.Adopt(account);
    TItemGroup* positions = raw->PosAccGroup();
    const int32_t count = packet.GetLong();
    for (int32_t i = 0; i < count; ++i) {
        packet.GetLong();
        if (!positions) throw Exception("Wrong GrpID in ProcInRefresh()");
        const uint32_t posId = Id(packet);
        const int32_t posVersion = packet.GetLong();
        refresh.SetStamp(*positions, posVersion);
        TItemPtr position = TItemReg::NewItem(packet.GetWord(), posId, positions);
        if (!position) return false;
        refresh.ObjectArrived();
        position->SetVersion(posVersion);
        position->FlagMask(mask, ReadFull);
        mask.SetPos(0);
        position->SetGroup(positions);
        EnterOwnPath(*positions);
        position->ReadFrom(*this, ReadFull);
        position->NoteLinkNumbers();
        mask.Clear();
        mask.SetPos(0);
        positions->Adopt(position);
    }
    return true;
}

void TLetter::Create_TRDACCOUNT() {
    NeedsIncoming();
    const int32_t count = packet.GetLong();
    for (int32_t i = 0; i < count; ++i)
        if (!TradeAccountRecord()) return;
    const uint8_t code = Byte(packet) & ~ErrorOperBit;
    if (code == 0 || code > MaxInOper) throw EInLetterWrongOperCode();
    TItemGroup& group = GroupOf(packet.GetLong(), "Wrong GrpID in Create_TRDACCOUNT()");
    if (code != inRefreshRestart) packet.GetLong();
    if (!LoggedIn()) return;
    if (code == inRefreshRestart)
        TLetter(*protocol_).ProcGetTrdAccGroup(group, group.Refresh.stamp);
    else
        TLetter(*protocol_).ProcGetGroup(group, group.Refresh.stamp);
}

void TLetter::ProcInSuperUpdate() {
    NeedsIncoming("Wrong LetDir in TLetter::ProcInSuperUpdate()");
    if (!LoggedIn()) return;
    TSessionState& state = protocol_->State();
    state.SuperUpdateStamp = packet.GetLong();
    const uint16_t count = packet.GetWord();
    if (count > TProtocol::SuperUpdateStep) {
        // A long list (the server sends up to tens of thousands of ids) is
        // read whole and scheduled in steps, the event loop running between
        // them. A malformed one has the ids before its fault scheduled, as
        // one by one, before the fault is raised.
        std::vector<uint32_t> gids;
        gids.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            const char* fault = packet.Left() == 0                  ? "Not enough GIDs in TLetter::ProcInSuperUpdate()"
                                : packet.NextTag() != PacketLong ? "Bad UInt (GID) in TLetter::ProcInSuperUpdate()"
                                                                 : nullptr;
            if (fault) {
                protocol_->ScheduleGroups(gids);
                throw Exception(fault);
            }
            gids.push_back(Id(packet));
        }
        return protocol_->ScheduleInSteps(std::move(gids));
    }
    for (uint16_t i = 0; i < count; ++i) {
        if (packet.Left() == 0) throw Exception("Not enough GIDs in TLetter::ProcInSuperUpdate()");
        if (packet.NextTag() != PacketLong) throw Exception("Bad UInt (GID) in TLetter::ProcInSuperUpdate()");
        if (TItemGroup* group = FindGroup(Id(packet))) protocol_->Session().Refresh.ScheduleRefresh(*group);
    }
    if (count > 0)
        TLetter(*protocol_).ProcSuperUpdate();
    else
        state.SuperUpdatePending = false;
}

// ---- pending requests

void TLetter::ProcInAskAnswer() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    // With nothing pending the builder raises: the server asked about a
    // request this terminal does not hold.
    TLetter(*protocol_).ProcAskAnswer();
}

void TLetter::ProcInAnswers() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    packet.GetLong();
    TActList& list = protocol_->Actions();
    for (;;) {
        const uint16_t number = packet.GetWord();
        if (number == 0) break;
        const uint16_t code = packet.GetWord();
        list.Answer(number, code);
        list.CompleteFirst();
    }
}

// ---- clock and notices

void TLetter::ProcInTime() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    const int32_t time = packet.GetLong();
    const int32_t date = packet.GetLong();
    const double tick = packet.GetDouble();
    protocol_->RefreshAnswered(tick);
    protocol_->Ui().SetTime(date, time);
    TLetter(*protocol_).ProcRoundTrip((protocol_->TickCount() - tick) * 0.001);
}

void TLetter::ProcInDebugQuestion() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    MsgBox("Reply on the debug Question: " + std::to_string(packet.GetWord()), "New Debug Feature!", 0);
}

void TLetter::ProcInErrorNotice() {
    NeedsIncoming();
    if (!LoggedIn()) return;
    ShowServerError(protocol_->Ui(), inErrorNotice, packet.GetWord(), false);
}
