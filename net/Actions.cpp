#include "net/Actions.h"

#include <utility>

#include <algorithm>
#include <string>

#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/Packet.h"
#include "core/Str.h"
#include "core/TradeLibraryKeys.h"
#include "market/ExternStatus.h"
#include "net/ProtocolUi.h"
#include "net/ServerError.h"

namespace {

constexpr uint8_t OperShutDown = 17;

std::string Num(unsigned n) { return std::to_string(n); }

// The next number after n: 16-bit, never 0, since a word 0 ends the
// server's list of answers.
uint16_t After(uint16_t n) { return n == 0xFFFF ? 1 : static_cast<uint16_t>(n + 1); }

// The group an item action writes into its header: the item's own, else the
// one its group number names. An item in neither cannot carry the header.
TItemGroup* GroupOf(TItem& item) {
    TItemGroup* group = item.Group() ? item.Group() : FindGroup(item.GID);
    if (!group) throw Exception("Wrong GrpID in TCMDAction::TCMDAction()");
    return group;
}

// Create and change actions put the item into the group they found.
TItem& Placed(TItem& item) {
    if (!item.Group()) item.SetGroup(GroupOf(item));
    return item;
}

int32_t KeyOf(const TItem* item) {
    const auto* keyed = dynamic_cast<const ITradeLibraryKey*>(item);
    return keyed ? keyed->TradeLibraryKey() : 0;
}

}  // namespace

// ---- TAction1

TAction1::TAction1(TActList& list, uint8_t oper) : list_(list), number_(list.NextNumber()), oper_(oper) {}

TAction1::~TAction1() = default;

void TAction1::WriteHeader(TPacket& packet) const {
    packet.PutChar(static_cast<char>(oper_));
    packet.PutLong(SessionId);
    packet.PutWord(list_.FirstIndex());
    packet.PutWord(number_);
}

void TAction1::Answer(TActionContext& context) {
    if (number_ != list_.FirstIndex()) {
        // The server and the terminal no longer agree on what is pending: a
        // new connection starts both over.
        const uint16_t first = list_.FirstIndex();
        context.transport.Reconnect();
        throw Exception("Non-first Action in TAction1::Answer() " + Num(first) + ", " + Num(number_));
    }
    list_.Advance();
    // A trade-library user sees refusals only with the MO setting on, his
    // own requests' as the outside programs'; the library hears of the
    // outside ones through their status.
    if ((!context.dllUser || context.ui.MO()) && error_ != 0) {
        if (error_ == 2501) return;
        ShowServerError(context.ui, oper_, error_, LogsError());
        if (error_ != 1550 && error_ != 1501) OnError();
        return;
    }
    if (oper_ == OperShutDown) MsgBox(Str(737), "");
}

std::string TAction1::ErrMsg(int oper) {
    switch (oper) {
    case 6: return Str(815);
    case 10: return Str(813);
    case 11: return Str(814);
    case 17: return Str(816);
    case 18: return Str(817);
    default: throw Exception("Wrong OperCode in TAction1::ErrMsg()");
    }
}

// ---- item actions

TCMDAction::TCMDAction(TActList& list, uint8_t oper, TItem* item, TItemGroup* group)
    : TAction1(list, oper), item_(item), group_(group), gid_(group ? group->GID : 0),
      wndType_(item ? static_cast<int>(item->WndType()) : 0) {
    if (!group) throw Exception("Wrong GrpID in TCMDAction::TCMDAction()");
}

void TCMDAction::WriteHeader(TPacket& packet) const {
    TAction1::WriteHeader(packet);
    packet.PutLong(static_cast<int32_t>(gid_));
}

bool TCMDAction::LogsError() const { return wndType_ == wtDeals || wndType_ == wtOrders || wndType_ == wtRepoInfo; }

void TCMDAction::Answer(TActionContext& context) {
    TAction1::Answer(context);
    if (group_) {
        // An order changes what its market shows: the market's groups are
        // refreshed (an inactive market's child group only).
        if (wndType_ == wtOrders)
            if (TItem* instrument = group_->Owner())
                if (TItem* market = instrument->OwnerOfType(wtMarkets)) market->RefreshSubGroups();
        context.ui.MIRefreshClick();
    }
    Tell(Error());
}

void TCMDAction::Tell(std::optional<uint16_t> code) {
    if (TRequestOutcome told = std::exchange(outcome_, nullptr)) told(code);
}

void TCMDAction::ItemDeleted(TItem& item) {
    if (&item == item_) item_ = nullptr;
}

void TCMDAction::GroupDeleted(TItemGroup& group) {
    if (&group == group_) group_ = nullptr;
}

TCrtAction::TCrtAction(TActList& list, TItem& item) : TCMDAction(list, 10, &Placed(item), GroupOf(item)) {}

TCrtAction::~TCrtAction() {
    // The item tells the pending requests that it goes; this one is no
    // longer among them, but must not hear of it either.
    item_ = nullptr;
    owned_.reset();
}

void TCrtAction::OnError() {
    if (item_) item_->OnActionFailed();
}

void TCrtAction::Adopt(TItemPtr item) { owned_ = std::move(item); }

void TCrtAction::GroupDeleted(TItemGroup& group) {
    const bool ours = &group == group_;
    TCMDAction::GroupDeleted(group);
    if (ours && owned_) {
        item_ = nullptr;
        owned_.reset();
    }
}

namespace {

// The status a request's answer gives the trade library: codes 1 and 2
// would read as "posted" and "taken" for ever, so they say "not carried
// out" instead (no server code is either).
uint16_t LibraryStatus(uint16_t code) {
    if (code != 1 && code != 2) return code;
    WriteLog("Server code " + Num(code) + " answered to the trade library as " + Num(esNotCarriedOut));
    return esNotCarriedOut;
}

}  // namespace

namespace {

// The transit orders an order was entered for learn its outcome too.
void AnswerLinkedTransit(const TItem* item, TActionContext& context, int32_t status) {
    const auto* linked = dynamic_cast<const ILinkedTransit*>(item);
    if (const uint32_t transit = linked ? linked->LinkedTransitId() : 0)
        if (TItemGroup* transits = FindGroup(10))
            for (TItem* entry : transits->Items())
                if (entry->ObjID == transit) context.tradeLibrary.putTransitConfirmStatus(KeyOf(entry), status);
}

}  // namespace

void TOrdCrtAction::Answer(TActionContext& context) {
    if (context.dllUser) {
        context.tradeLibrary.putOrderStatus(key_, LibraryStatus(Error()));
        AnswerLinkedTransit(item_, context, LibraryStatus(Error()));
    }
    TCrtAction::Answer(context);
}

void TCrtAction::AnswerUnknown(ITradeLibraryStatus& library) const { library.putOrderStatus(Key(), esNotCarriedOut); }

void TSatCrtAction::Answer(TActionContext& context) {
    if (context.dllUser) context.tradeLibrary.putSatisfyOrderStatus(key_, LibraryStatus(Error()));
    TCrtAction::Answer(context);
}

void TSatCrtAction::AnswerUnknown(ITradeLibraryStatus& library) const {
    library.putSatisfyOrderStatus(key_, esNotCarriedOut);
}

void TRepoOrdCrtAction::Answer(TActionContext& context) {
    if (context.dllUser) {
        context.tradeLibrary.putOrderStatus(key_, LibraryStatus(Error()));
        // A repo order submitted for a transit order on an automatic-repo
        // market answers that transit's confirmation as a limit order does.
        AnswerLinkedTransit(item_, context, LibraryStatus(Error()));
    }
    TCrtAction::Answer(context);
}

void TTransitCrtAction::Answer(TActionContext& context) {
    if (context.dllUser) context.tradeLibrary.putTransitStatus(key_, LibraryStatus(Error()));
    TCrtAction::Answer(context);
}

void TTransitCrtAction::AnswerUnknown(ITradeLibraryStatus& library) const {
    library.putTransitStatus(key_, esNotCarriedOut);
}

TChgAction::TChgAction(TActList& list, TItem& item)
    : TCMDAction(list, 11, &Placed(item), GroupOf(item)), objId_(item.ObjID) {}

void TSetPwdAction::Answer(TActionContext& context) {
    const bool accepted = Error() == 0;
    TChgAction::Answer(context);
    if (answered_) answered_(accepted);
}

void TKeyedChgAction::Answer(TActionContext& context) {
    if (context.dllUser) (context.tradeLibrary.*answer_)(key_, LibraryStatus(Error()));
    TChgAction::Answer(context);
}

void TKeyedChgAction::AnswerUnknown(ITradeLibraryStatus& library) const { (library.*answer_)(key_, esNotCarriedOut); }

TDelAction::TDelAction(TActList& list, TItem& item) : TCMDAction(list, 6, &item, GroupOf(item)) {}

// ---- TActList

TActList::TActList(ITransport& transport, IProtocolUi& ui, IWaitingForm& waiting, ITradeLibraryStatus& tradeLibrary)
    : transport_(transport), ui_(ui), waiting_(waiting), tradeLibrary_(tradeLibrary) {}

TActList::~TActList() = default;

uint16_t TActList::NextNumber() const { return After(lastIndex_); }

bool TActList::Before(uint16_t a, uint16_t b) {
    const uint16_t d = static_cast<uint16_t>(b - a);
    return d != 0 && d < 0x8000;
}

void TActList::Advance() { firstIndex_ = After(firstIndex_); }

bool TActList::ShowsForm(const TAction1& action) { return action.Waiting && action.Oper() != OperShutDown; }

void TActList::Add(std::unique_ptr<TAction1> action) {
    WriteLog("Action " + Num(action->Number()) + " sent");
    TAction1& added = *action;
    list_.push_back(std::move(action));
    lastIndex_ = added.Number();
    if (!ShowsForm(added)) return;
    ++waitingCount_;
    if (!formUp_) RunWaitingForm();
}

void TActList::RunWaitingForm() {
    const std::string text = Lang("Обработка операции. Пожалуйста, подождите...", "Processing. Please wait...");
    formUp_ = true;
    try {
        // The form stays up while any waiting action is pending: one added
        // while it was closing shows it again. A form closed by someone
        // else is not forced back.
        do {
            closeAsked_ = false;
            waiting_.ShowText(text);
        } while (closeAsked_ && waitingCount_ > 0);
    } catch (...) {
        formUp_ = false;
        throw;
    }
    formUp_ = false;
}

void TActList::CloseWaitingIfIdle() {
    if (!formUp_ || closeAsked_ || waitingCount_ > 0) return;
    closeAsked_ = true;
    waiting_.Close();
}

TAction1& TActList::Action(int i) const {
    if (i < 0 || i >= Count())
        throw Exception("Wrong Index in TActList::Action() " + std::to_string(i) + "," + std::to_string(Count()));
    return *list_[static_cast<size_t>(i)];
}

void TActList::Answer(uint16_t number, uint16_t code) {
    WriteLog("Action " + Num(number) + " has returned with error code " + Num(code));
    if (Before(number, firstIndex_)) {
        WriteLog("Action Index (" + Num(number) + ") < TAction1::FirstIndex (" + Num(firstIndex_) + ")");
        return;
    }
    for (const auto& action : list_)
        if (action->Number() == number) {
            action->SetError(code);
            return;
        }
    if (lastIndex_ == 0 || Before(lastIndex_, number))
        throw Exception("Wrong Action Index (" + Num(number) + ") in TActList::Answer()");
}

std::unique_ptr<TAction1> TActList::Take(TAction1* action) {
    const auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& a) { return a.get() == action; });
    if (it == list_.end()) return nullptr;
    std::unique_ptr<TAction1> taken = std::move(*it);
    list_.erase(it);
    if (ShowsForm(*taken)) --waitingCount_;
    return taken;
}

void TActList::CompleteFirst() {
    if (completing_ || list_.empty() || !list_.front()->Answered()) return;
    completing_ = true;
    TAction1* action = list_.front().get();
    completion_ = action;
    const uint16_t first = firstIndex_;
    // Whatever the completion does, it ends with the guard released and,
    // once the action has counted as completed (the first index moved on,
    // or a relogin dropped everything), without the action.
    struct Finish {
        TActList& list;
        TAction1* action;
        uint16_t first;
        ~Finish() {
            std::unique_ptr<TAction1> gone = std::move(list.detached_);
            if (!gone && list.firstIndex_ != first) gone = list.Take(action);
            list.completion_ = nullptr;
            list.completing_ = false;
            gone.reset();
            list.CloseWaitingIfIdle();
        }
    } finish{*this, action, first};
    TActionContext context{*this, transport_, ui_, tradeLibrary_, dllUser_ ? dllUser_() : true};
    action->Answer(context);
}

void TActList::Clear() {
    std::vector<std::unique_ptr<TAction1>> dropped = std::move(list_);
    list_.clear();
    firstIndex_ = 1;
    lastIndex_ = 0;
    waitingCount_ = 0;
    int ownOrders = 0;
    for (auto& action : dropped) {
        if (action.get() == completion_) {
            // Its completion is still running (a relogin inside its error
            // box): the completion frees it when it is done.
            detached_ = std::move(action);
            continue;
        }
        WriteLog("Action " + Num(action->Number()) + " dropped unanswered");
        // A request may or may not have reached the server: its outcome is
        // unknown, which is said, never left unsaid: to the outside program
        // that asked, and to the user for the terminal's own orders.
        const auto* create = dynamic_cast<const TCrtAction*>(action.get());
        if (create && create->WndType() == wtOrders && create->Key() == 0)
            ++ownOrders;
        else if (action->Outside() && (!dllUser_ || dllUser_()))
            action->AnswerUnknown(tradeLibrary_);
        action->Dropped();
    }
    if (ownOrders > 0) ui_.OrdersDropped(ownOrders);
    dropped.clear();
    CloseWaitingIfIdle();
}

void TActList::ItemDeleted(TItem& item) {
    for (const auto& action : list_) action->ItemDeleted(item);
    if (detached_) detached_->ItemDeleted(item);
}

void TActList::GroupDeleted(TItemGroup& group) {
    for (const auto& action : list_) action->GroupDeleted(group);
    if (detached_) detached_->GroupDeleted(group);
}

// ---- errors

void ShowServerError(IProtocolUi& ui, int oper, uint16_t code, bool logIt) {
    const std::string title = TAction1::ErrMsg(oper);
    const bool valued = code == 1405 || code == 1406 || code == 1419;
    std::string text = ServerErrorText(code, valued ? ui.ErrorValue(code) : 0.0);
    if (code >= 8000) text += Str(903);
    WriteLog(title);
    WriteLog("- " + text);
    if (code == 1004) ui.CloseGenerateKeysForm();
    MsgBox(text, title, MB_ICONERROR);
    if (logIt) ui.LogServerError(code, text);
}
