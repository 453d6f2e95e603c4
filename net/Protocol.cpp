/*
 * Turns received frames and calls from the rest of the program into work on one login session.
 * Incoming frames and the requests sent from here each go through a short-lived TLetter built on
 * this object, which gives it the session, the pending requests and the transport. Two pieces of
 * state outlive a letter: the ticks of refreshes not yet echoed, and the rest of a long group list
 * that is scheduled in slices. Code that changes the login flag or the root groups finishes that
 * list first, so its ids are worked in the state they arrived in.
 */
#include "net/Protocol.h"

#include <algorithm>

#include "core/CurrentUser.h"
#include "core/ItemGroup.h"
#include "core/Packet.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "net/Letter.h"
#include "platform/Clock.h"

TProtocol::TProtocol(TSessionContext& context, ITransport& transport, IProtocolUi& ui, IWaitingForm& waiting,
                     ITradeLibraryStatus& tradeLibrary, const IClock& clock)
    : context_(context), transport_(transport), ui_(ui), tradeLibrary_(tradeLibrary), clock_(clock),
      session_(*this, clock), actions_(transport, ui, waiting, tradeLibrary) {
    actions_.SetDllUserTest(&IsDllUser);
    // The earlier parts are kept as plain pointers for the destructor to put back, so protocols
    // that share one context have to be destroyed in the reverse order of their creation.
    previousServices_ = InstallPart(&TSessionParts::ProtocolServices, this, context_);
    previousSession_ = InstallPart(&TSessionParts::Session, &session_, context_);
}

TProtocol::~TProtocol() {
    // The groups go while the session still answers for their refresh.
    session_.RootGroups.Clear();
    InstallPart(&TSessionParts::Session, previousSession_, context_);
    InstallPart(&TSessionParts::ProtocolServices, previousServices_, context_);
}

void TProtocol::Dispatch(TData& frame) {
    // The rest of a letter worked in steps goes before the next letter.
    FinishLetter();
    TLetter letter(*this, &frame);
    letter.Dispatch();
}

void TProtocol::SetLetterHandler(int oper, LetterHandler handler) {
    // at() raises std::out_of_range for a code outside 0..34; a negative one is caught too, as the
    // cast turns it into a huge index. A second call for the same code replaces the handler.
    handlers_.at(static_cast<size_t>(oper)) = std::move(handler);
}

void TProtocol::SetFileHandler(int subCode, LetterHandler handler) {
    fileHandlers_.at(static_cast<size_t>(subCode)) = std::move(handler);
}

const TProtocol::LetterHandler* TProtocol::Handler(int oper) const {
    // A code out of range and a slot that was never filled both give nullptr, so a caller has one
    // test to make. The pointer leads into the table itself, so a later SetLetterHandler for that
    // code changes what it points to.
    if (oper < 0 || oper >= static_cast<int>(handlers_.size()) || !handlers_[static_cast<size_t>(oper)]) return nullptr;
    return &handlers_[static_cast<size_t>(oper)];
}

const TProtocol::LetterHandler* TProtocol::FileHandler(int subCode) const {
    if (subCode < 0 || subCode >= static_cast<int>(fileHandlers_.size()) || !fileHandlers_[static_cast<size_t>(subCode)])
        return nullptr;
    return &fileHandlers_[static_cast<size_t>(subCode)];
}

std::unique_ptr<TData> TProtocol::NewOutBlock() { return std::make_unique<TData>(TLetter::OutBlockSize); }

double TProtocol::TickCount() const { return static_cast<double>(clock_.MonotonicMs()); }

void TProtocol::PollAnswers() {
    if (session_.State.LoggedIn && !actions_.Empty()) TLetter(*this).ProcAskAnswer();
}

namespace {

// More refreshes than a silence of any length needs to be judged by its oldest.
constexpr std::size_t RefreshesKept = 64;

}  // namespace

void TProtocol::RefreshSent(double tickMs) {
    if (refreshesOut_.size() < RefreshesKept) refreshesOut_.push_back(tickMs);
}

// With 100, 200 and 300 waiting, an echo of 200 removes the first two and leaves 300 as the
// oldest. Stopping at the first larger tick is enough because ticks are queued in the order of
// sending; an echo older than the front removes nothing.
void TProtocol::RefreshAnswered(double tickMs) {
    while (!refreshesOut_.empty() && refreshesOut_.front() <= tickMs) refreshesOut_.pop_front();
}

std::int64_t TProtocol::UnansweredRefreshSinceMs() const {
    return refreshesOut_.empty() ? -1 : static_cast<std::int64_t>(refreshesOut_.front());
}

void TProtocol::ScheduleGroups(std::span<const uint32_t> gids) {
    for (const uint32_t gid : gids)
        if (TItemGroup* group = FindGroup(gid)) session_.Refresh.ScheduleRefresh(*group);
}

void TProtocol::ScheduleInSteps(std::vector<uint32_t> gids) {
    // A list still being worked is run to its end here, since the assignment below would lose its
    // remaining ids.
    FinishLetter();
    stepGids_ = std::move(gids);
    stepNext_ = 0;
    // The transport hears of it only when ids are left after the first slice; a list that fits in
    // one slice is already done.
    if (ScheduleStep()) transport_.LetterUnfinished();
}

// A list of 2500 ids takes three steps, 0..1023, 1024..2047 and 2048..2499: the first two return
// true, the third asks the server again and returns false.
bool TProtocol::ScheduleStep() {
    const std::size_t from = stepNext_;
    stepNext_ = std::min(from + SuperUpdateStep, stepGids_.size());
    ScheduleGroups(std::span<const uint32_t>(stepGids_).subspan(from, stepNext_ - from));
    if (stepNext_ < stepGids_.size()) return true;
    // The list is emptied before the request goes out, so a FinishLetter reached from there finds
    // nothing left to do.
    stepGids_.clear();
    stepNext_ = 0;
    // The list was not empty: the server is asked for the next one.
    TLetter(*this).ProcSuperUpdate();
    return false;
}

bool TProtocol::ContinueLetter() { return !stepGids_.empty() && ScheduleStep(); }

void TProtocol::ClearLoggedIn() {
    // This runs while LoggedIn is still true, because Registered() reports that flag to the group
    // refresh.
    FinishLetter();
    session_.State.LoggedIn = false;
    session_.State.UserType = utNone;
    session_.User.Forget();
}

void TProtocol::ClearLoginNick() {
    session_.State.LoginNick.clear();
    session_.User.Forget();
}

void TProtocol::ProcHello(const std::string& nick) { TLetter(*this).ProcHello(nick); }
void TProtocol::ProcBareNick(const std::string& nick) { TLetter(*this).ProcBareNick(nick); }

void TProtocol::CreateStandard() {
    FinishLetter();
    // The hook is optional and runs before the groups exist; Resume comes last, when the standard
    // groups are there to be refreshed.
    if (registered_) registered_();
    session_.RootGroups.CreateStandard();
    session_.Refresh.Resume();
}

void TProtocol::ClearRootGroups() {
    // The remaining ids are looked up with FindGroup, so they have to be scheduled before the
    // groups are destroyed.
    FinishLetter();
    session_.RootGroups.Clear();
    session_.User.Forget();
}

void TProtocol::ProcGetItem(uint32_t gid, uint32_t objId, int32_t version) {
    TLetter(*this).ProcGetItem(gid, objId, version);
}

void TProtocol::ProcDelAction(TItem& item) { TLetter(*this).ProcDelAction(item); }

void TProtocol::ItemDeleted(TItem& item) { actions_.ItemDeleted(item); }

void TProtocol::GroupDeleted(TItemGroup& group) { actions_.GroupDeleted(group); }

void TProtocol::ProcChgAction(TItem& item, const TMask& mask, const TChangeRequest& request) {
    TLetter(*this).ProcChgAction(item, mask, request);
}

bool TProtocol::ProcCrtAction(TItemPtr item, const TCreateRequest& request) {
    // A frame for a connection that is down would be dropped while the
    // request waited for an answer that never comes.
    if (!LoggedIn() || !transport_.IsConnected()) return false;
    // True tells the caller only that the request was handed to a letter, not that the server
    // accepted it.
    TLetter(*this).ProcCrtAction(std::move(item), request.order, request.repo, request.key, request.satisfy,
                                 request.outcome);
    return true;
}

void TProtocol::ProcGraf(bool start, uint32_t instrumentId) { TLetter(*this).ProcGraf(start, instrumentId); }
void TProtocol::ProcDisconnectUser(uint32_t userId) { TLetter(*this).ProcDisconnectUser(userId); }
void TProtocol::GetTransitReport(int32_t number) { TLetter(*this).GetTransitReport(number); }

bool TProtocol::Connected() const { return transport_.IsConnected(); }
int TProtocol::UpdateTime() const { return ui_.UpdateTime(); }

void TProtocol::SendGroupRequest(TItemGroup& group, bool tradeAccounts) {
    TLetter letter(*this);
    if (tradeAccounts)
        letter.ProcGetTrdAccGroup(group, group.Refresh.stamp);
    else
        letter.ProcGetGroup(group, group.Refresh.stamp);
}

void TProtocol::SendSuperUpdate() { TLetter(*this).ProcSuperUpdate(); }
