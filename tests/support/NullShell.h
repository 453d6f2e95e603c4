/*
 * Answers questions with fixed values and drops commands, so code that needs a shell engine or a
 * market can run in a test without either. The classes hold no fields: nothing a caller sends
 * changes a later answer, and calls may come in any order. A test takes one interface, or
 * NullShellEngine, which inherits the five and hands itself out as a whole ShellEngine. The market
 * class stands apart from these and serves the trade feed.
 */
#pragma once
// Null objects of the shell's interfaces for tests: the engine's five (no
// connection, nobody logged in, no documents, no password changes) and a
// trade-library market with no objects (every request names something
// unknown, nothing carries out an order or a transit order). A fake derives from one and overrides what it
// drives or records.
#include "net/FileSend.h"
#include "shell/ConnectionEngine.h"
#include "documents/DocumentsEngine.h"
#include "shell/PasswordEngine.h"
#include "shell/SessionActions.h"
#include "shell/SessionFacts.h"
#include "shell/ShellEngine.h"
#include "shell/TradeFeed.h"

namespace testenv {

// Commands leave no trace: after SetConnState(3), ConnState() is still 0. A fake that overrides
// one of these has to override the others that should agree with it.
class NullConnectionEngine : public IConnectionEngine {
public:
    bool IsConnected() const override { return false; }
    int ConnState() const override { return 0; }
    void SetConnState(int) override {}
    std::size_t QueuedBytes() const override { return 0; }
    bool IsSessionPassword(const std::string&) const override { return false; }
    // No sender is made, so code that goes on to send a file needs a fake that returns one.
    std::unique_ptr<TFileSend> NewFileSend() override { return nullptr; }
    void MIConnectClick() override {}
    void MIDisconnectClick() override {}
    void UpdateTimerEvent() override {}
    void Logout() override {}
    void CancelLogin() override {}
    void SettingsConfirmed(bool) override {}
    void SetSocketLog(bool) override {}
    TrafficCounts TakeTraffic() override { return {}; }
    int64_t ConnectedAtMs() const override { return -1; }
    void SendTraffic(double) override {}
    void AskFirstPending() override {}
    // The function is dropped, neither kept nor run; a test that waits for it needs an override.
    void SetBetweenLetters(std::function<void()>) override {}
    bool HandleException() override { return false; }
};

class NullSessionFacts : public ISessionFacts {
public:
    SessionFacts Session() const override { return {}; }
    void SetLoadFinished(std::function<void()>) override {}
    std::optional<UserFacts> FindUserByNick(const std::string&) const override { return std::nullopt; }
    std::optional<int32_t> LastCalendarDay() const override { return std::nullopt; }
    std::vector<StripEntry> StripMessages() const override { return {}; }
    // Stays 0 because the list above stays empty. A fake that changes StripMessages() should
    // change this too, or a caller that compares versions sees nothing new.
    uint64_t StripMessagesVersion() const override { return 0; }
    int32_t QuoteFirmId(const TItem&) const override { return 0; }
    bool OperatorMayStopAll() const override { return false; }
    // nullopt differs from a list with no ids, and a caller can tell the two apart.
    std::optional<std::vector<uint32_t>> InstrumentIds() const override { return std::nullopt; }
    std::optional<std::pair<int, bool>> InstrumentState(uint32_t) const override { return std::nullopt; }
    InstrumentFacts Facts(const TItem&) const override { return {}; }
};

class NullSessionActions : public ISessionActions {
public:
    void SendRefresh() override {}
    void SendShutdown() override {}
    void SendUpdCalendar() override {}
    void SendClearAccounts() override {}
    void SendPrivateData(int32_t) override {}
    void ClearFirstLoad() override {}
    void RebuildValuationTable() override {}
    bool HideOtherFirmsDetails() override { return false; }
    void UpdateRowColor(TItem&) override {}
    void SendItemState(uint32_t, int) override {}
    void SendMessageToAll(const std::string&) override {}
    void ScheduleRefresh(TItemGroup&) override {}
    void Command(TItem&, InstrumentCommand) override {}
};

class NullDocumentsEngine : public IDocumentsEngine {
public:
    void SendDealReport(const TDealReportRequest&) override {}
    void ShowServerFiles() override {}
    void ShowLocalDocuments() override {}
    void RequestDocList(int32_t) override {}
    bool IsDocListPending() const override { return false; }
};

class NullPasswordEngine : public IPasswordEngine {
public:
    bool AskNewPassword() override { return false; }
    void ChangeOwnPassword() override {}
    void FinishKeyChange() override {}
};

//! All five, for a main window over nothing.
class NullShellEngine : public NullConnectionEngine,
                        public NullSessionFacts,
                        public NullSessionActions,
                        public NullDocumentsEngine,
                        public NullPasswordEngine {
public:
    // Each *this converts to a different base, in the order in which ShellEngine takes them. The
    // result refers to this object and must not outlive it.
    ShellEngine Interfaces() { return {*this, *this, *this, *this, *this}; }
};

// The first two answers let a caller through (a library user, no first update pending), so a
// request fails later, at the object it names.
class NullTradeFeedMarket : public ITradeFeedMarket {
public:
    bool IsDllUser() const override { return true; }
    bool FirstUpdatePending() const override { return false; }
    bool InstrumentExists(int32_t) const override { return false; }
    std::optional<int32_t> FindOrderInstrument(const std::string&, int32_t) const override { return std::nullopt; }
    bool IsRepoMarket(int32_t) const override { return false; }
    void PutShortQuots(int32_t) override {}
    void RemoveDllOrder(int32_t, int32_t, int32_t) override {}
    // -1.0, here and in the two conversions below, sets a missing result apart from a computed 0.
    double CalcVolume(int32_t, double, int32_t) override { return -1.0; }
    bool HasYieldData(int32_t) const override { return false; }
    double DohodFromPrice(int32_t, double) override { return -1.0; }
    double PriceFromDohod(int32_t, double) override { return -1.0; }
    bool DoRepoDllRequest(int32_t, int32_t, int32_t) override { return false; }
    void ConfirmDllOrder(int32_t, int32_t, int32_t) override {}
    bool DoDealConfirm(int32_t, int32_t, int32_t) override { return false; }
    // The optional is filled: the caller gets the code for an unknown object, which is not the
    // same answer as nullopt.
    std::optional<int32_t> DoTransitConfirm(int32_t, int32_t, int32_t) override { return tfUnknownObject; }
    void RequestDocList(int32_t) override {}
    bool IsDocListPending() const override { return false; }
};

}  // namespace testenv
