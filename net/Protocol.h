#pragma once
// TProtocol: the terminal's side of the trading protocol for one connection,
// for the whole run. It owns the session (login state, group refresh, root
// groups, the current user), the list of pending requests and the handlers
// of incoming letters; it is fed received frames (Dispatch) and writes only
// through its transport (ITransport, the connection control); what it needs
// of the windows it asks of its IProtocolUi. It is the connection control's
// protocol (IConnectionProtocol), and while it lives the protocol services
// and the session of its session context.
//
// Usage (the connection control owns the socket, the shell the forms):
//
//   TProtocol protocol(context, control, ui, waitingForm, tradeLibrary, Clock());
//   control.SetProtocol(&protocol);
//   protocol.Dispatch(*frame);              // each received frame (body not empty)
//   TLetter letter(protocol);               // an outgoing request:
//   letter.ProcHello(nick);                 //   one builder, which sends
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Packet.h"
#include "core/ProtocolServices.h"
#include "core/Session.h"
#include "core/SessionContextFwd.h"
#include "net/Actions.h"
#include "net/ConnectionProtocol.h"
#include "net/ProtocolUi.h"
#include "net/Transport.h"

class IClock;
class TLetter;

class TProtocol final : public IProtocolServices, public IConnectionProtocol, private IRefreshLink {
public:
    //! Installs itself as the protocol services and its session as the
    //! session of the context.
    TProtocol(TSessionContext& context, ITransport& transport, IProtocolUi& ui, IWaitingForm& waiting,
              ITradeLibraryStatus& tradeLibrary, const IClock& clock);
    //! Puts back the services and the session that the context held before.
    ~TProtocol() override;
    TProtocol(const TProtocol&) = delete;
    TProtocol& operator=(const TProtocol&) = delete;

    //! A received frame (its body not empty): an incoming letter over the
    //! block, dispatched to the handler of its oper code. The handlers'
    //! exceptions pass on to the caller's guard.
    void Dispatch(TData& frame) override;
    //! Runs at each registration (the standard groups about to be made),
    //! before anything of the new login is asked for.
    void SetRegistrationHook(std::function<void()> hook) { registered_ = std::move(hook); }

    //! A handler for an incoming oper code that later parts of the program
    //! serve (23 file operations, 24 login-stage notices, 30 key
    //! information); an oper code of 1..34 without a handler raises
    //! EInLetterWrongOperCode.
    using LetterHandler = std::function<void(TLetter&)>;
    void SetLetterHandler(int oper, LetterHandler handler);
    //! A handler for a file operation's sub-code (oper 23).
    void SetFileHandler(int subCode, LetterHandler handler);
    const LetterHandler* Handler(int oper) const;
    const LetterHandler* FileHandler(int subCode) const;

    TSession& Session() { return session_; }
    TSessionState& State() { return session_.State; }
    const TSessionState& State() const { return session_.State; }
    TActList& Actions() { return actions_; }
    ITransport& Transport() { return transport_; }
    IProtocolUi& Ui() { return ui_; }
    ITradeLibraryStatus& TradeLibrary() { return tradeLibrary_; }
    const IClock& Clock() const { return clock_; }

    //! The block of an outgoing letter (TLetter::OutBlockSize bytes): the
    //! one the last letter gave back, or a new one.
    std::unique_ptr<TData> TakeOutBlock() {
        if (spareOutBlock_) return std::move(spareOutBlock_);
        return NewOutBlock();
    }
    //! An outgoing letter is done with its block (one of TakeOutBlock's): it
    //! is kept for the next (and taken from `block`) unless one is kept already.
    void ReturnOutBlock(std::unique_ptr<TData>& block) {
        if (!spareOutBlock_) spareOutBlock_ = std::move(block);
    }

    //! The milliseconds the refresh letter (15) carries and the time letter
    //! echoes: the monotonic clock.
    double TickCount() const;
    //! The error-answer timer's step: asks the server for its answers while
    //! any request is unanswered, across the numbers' wrap too; nothing else.
    void PollAnswers();
    //! A refresh request went out carrying `tickMs`.
    void RefreshSent(double tickMs);
    //! The server's time letter echoed `tickMs`: that refresh and every one
    //! sent before it have been answered (the server answers in order).
    void RefreshAnswered(double tickMs);
    //! A new login: the refreshes of the one before are nobody's to answer.
    void ForgetRefreshes() { refreshesOut_.clear(); }

    //! The group ids a super-update letter schedules in one step; a longer
    //! list is worked in steps (ScheduleInSteps).
    static constexpr std::size_t SuperUpdateStep = 1024;
    //! Schedules the refresh of every listed group that exists, in order.
    void ScheduleGroups(std::span<const uint32_t> gids);
    //! The group ids of a long super-update letter, read whole: the first
    //! step is scheduled now, the rest in the steps of ContinueLetter, and
    //! after the last one the server is asked again. Whatever comes next to
    //! the protocol (a letter, a login's or logout's change) finds the whole
    //! list scheduled first.
    void ScheduleInSteps(std::vector<uint32_t> gids);

    // ---- IConnectionProtocol: the login session, for the connection control
    bool LoggedIn() const override { return session_.State.LoggedIn; }
    //! Clears LoggedIn and the user kind (a socket error while connected).
    void ClearLoggedIn() override;
    std::string LoginNick() const override { return session_.State.LoginNick; }
    void ClearLoginNick() override;
    bool FirstUpdatePending() const override { return session_.Refresh.FirstUpdatePending(); }
    int SessionKind() const override { return session_.State.SessionKind; }
    void SetSessionKind(int kind) override { session_.State.SessionKind = static_cast<uint8_t>(kind); }
    //! The group refresh back at its start for a new login.
    void ResetGroupRefresh() override {
        FinishLetter();
        session_.Refresh.ResetGroupRefresh();
    }
    //! The hello letter (outgoing 1) and, with SSL, the bare nick.
    void ProcHello(const std::string& nick) override;
    void ProcBareNick(const std::string& nick) override;
    //! The registration hook, then the standard root groups (registration
    //! confirmed); the passes a broken session cut off start again, and when
    //! nothing is left to refresh the first full update ends at once.
    void CreateStandard() override;
    //! Every root group destroyed (logout).
    void ClearRootGroups() override;
    std::int64_t UnansweredRefreshSinceMs() const override;
    bool ContinueLetter() override;

    // ---- IProtocolServices
    void ProcGetItem(uint32_t gid, uint32_t objId, int32_t version) override;
    void ProcDelAction(TItem& item) override;
    void ItemDeleted(TItem& item) override;
    void GroupDeleted(TItemGroup& group) override;
    void ProcChgAction(TItem& item, const TMask& mask, const TChangeRequest& request) override;
    bool ProcCrtAction(TItemPtr item, const TCreateRequest& request) override;
    void ScheduleRefresh(TItemGroup& group) override { session_.Refresh.ScheduleRefresh(group); }
    void ProcGraf(bool start, uint32_t instrumentId) override;
    void ProcDisconnectUser(uint32_t userId) override;
    void GetTransitReport(int32_t number) override;

private:
    // IRefreshLink
    bool Registered() const override { return session_.State.LoggedIn; }
    bool Connected() const override;
    int UpdateTime() const override;
    void SendGroupRequest(TItemGroup& group, bool tradeAccounts) override;
    void SendSuperUpdate() override;

    static std::unique_ptr<TData> NewOutBlock();
    //! One step of a super update's list; false once the list is done.
    bool ScheduleStep();
    //! What is left of a super update's list, scheduled now.
    void FinishLetter() {
        while (!stepGids_.empty() && ScheduleStep()) {
        }
    }

    TSessionContext& context_;
    ITransport& transport_;
    IProtocolUi& ui_;
    ITradeLibraryStatus& tradeLibrary_;
    const IClock& clock_;
    TSession session_;
    TActList actions_;
    std::array<LetterHandler, 35> handlers_;
    std::array<LetterHandler, 256> fileHandlers_;
    IProtocolServices* previousServices_;
    TSession* previousSession_;
    std::unique_ptr<TData> spareOutBlock_;
    std::function<void()> registered_;
    // The ticks of the refresh requests of this login the server has not
    // echoed yet, oldest first; only the oldest is ever judged, so a long
    // silence keeps the first few and drops the rest.
    std::deque<double> refreshesOut_;
    // A long super update's group ids, while they are worked in steps; the
    // next to schedule.
    std::vector<uint32_t> stepGids_;
    std::size_t stepNext_ = 0;
};
