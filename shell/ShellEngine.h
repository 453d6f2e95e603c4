#pragma once
// What the main window needs of the connection, the session and the market:
// the connection's state and requests, the facts of the login session, the
// user and calendar lookups and the current instrument's permissions. The
// engine of the program implements it; tests fake it. Plain C++: no Qt.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TDealReportRequest;
class TFileSend;
class TItem;
class TItemGroup;

//! The facts of the login session that the shell reads.
struct SessionFacts {
    bool loggedIn = false;
    uint32_t sessionId = 0;
    //! 0 plain TCP, 1 SSL, 2 SSL for a new client, 10 SSL being set up.
    int sessionKind = 0;
    bool passwordIsSet = true;
    bool testSystem = false;
    std::string serverName;
    //! The trading date of the login answer (packed), 0 before it.
    int32_t tradeDate = 0;
    std::string loginNick;
    bool firstUpdatePending = false;
    //! A full update of the groups is running (a refresh is out).
    bool fullUpdateRunning = false;
    //! The groups the running (or last) full update asked for.
    int groupsAsked = 0;
    //! The objects the running (or last) full update has brought.
    int objectsReceived = 0;
    //! The key-information flag of the login notice (1: keys known).
    int keyInfoFlag = 0;
    //! The logged-in user may use the trade library (true while none is known).
    bool isDllUser = true;
    bool isBrokAdmin = false;
    bool isOperMakler = false;
    //! The logged-in user's own item has arrived.
    bool currentUserKnown = false;
    //! The password dialog is up (the clock leaves it alone then).
    bool passwordDialogRunning = false;
    //! The first login's welcome box is up: the password dialog comes after.
    bool welcomeBoxOpen = false;
    //! Keys were changed and the new password still has to be set.
    bool keyChangePending = false;
    //! What the connection waits for while the user is not registered;
    //! empty otherwise.
    std::string connectionStage;
    //! Why the connection was lost last; empty while it stands.
    std::string lostReason;
};

//! One user as the clock's right check sees it.
struct UserFacts {
    //! Bit 0 of the user's status: the right to use the terminal.
    bool terminalRight = true;
};

//! What the current instrument allows, for the Actions menu.
struct InstrumentFacts {
    bool canBuy = false, canSell = false, canDirectOrder = false, canRepoOrder = false, repoMarket = false,
         canRemoveAll = false, canOpenAuction = false, canOpenTrade = false, canPause = false, canContinue = false,
         canClose = false, sectorTwoSided = false;
    int tradingState = 0;
    //! The number of the instrument's sector, 0 none.
    uint32_t sectorId = 0;
};

//! The instrument commands of the Actions menu and its buttons.
enum class InstrumentCommand {
    Buy, Sell, TwoSided, Direct, Repo, RemoveAll, OpenAuction, OpenTrade, PauseSession, ContinueSession,
    CloseSession, FixingStep
};

//! One received message of the message strip; a copy, never the item.
struct StripEntry {
    uint32_t id = 0;
    bool available = true;
    bool critical = false;
    std::string text;  //!< the whole text, lines joined
};

//! Frames and bytes both ways since the last call, and bytes since start.
struct TrafficCounts {
    int32_t frames = 0;
    int64_t bytes = 0;
    int64_t totalBytes = 0;
};

class IShellEngine {
public:
    virtual ~IShellEngine() = default;

    // The connection.
    //! The socket itself is connected (not what the connection state says).
    virtual bool IsConnected() const = 0;
    virtual int ConnState() const = 0;
    virtual void SetConnState(int) = 0;
    //! Bytes of frames not yet sent.
    virtual std::size_t QueuedBytes() const = 0;
    //! An upload of a file over the connection, with the user's signer;
    //! null without a connection.
    virtual std::unique_ptr<TFileSend> NewFileSend() = 0;
    //! Asks for a connection unless connected (posted, handled later).
    virtual void MIConnectClick() = 0;
    //! Asks to disconnect when connected (posted).
    virtual void MIDisconnectClick() = 0;
    //! The update timer's tick: refresh while registered, reconnect while down.
    virtual void UpdateTimerEvent() = 0;
    virtual void Logout() = 0;
    //! The please-wait form's "cancel the login": the login and its load
    //! are given up and the terminal stays disconnected until the user
    //! connects.
    virtual void CancelLogin() = 0;
    //! The connection settings were confirmed: connect with the new address
    //! when an address setting changed (nothing changes while connected),
    //! and let the automatic reconnection run again.
    virtual void SettingsConfirmed(bool addressChanged) = 0;
    virtual void SetSocketLog(bool) = 0;
    //! Takes the counters of the traffic since the last call.
    virtual TrafficCounts TakeTraffic() = 0;
    //! Monotonic milliseconds at which the connection was made; -1 when none.
    virtual int64_t ConnectedAtMs() const = 0;

    // Requests to the server (each sends nothing while nobody is logged in).
    //! The full refresh, and the super update of the groups.
    virtual void SendRefresh() = 0;
    virtual void SendShutdown() = 0;
    virtual void SendUpdCalendar() = 0;
    virtual void SendClearAccounts() = 0;
    virtual void SendPrivateData(int32_t tradeAccount) = 0;
    //! Asks for the signed report of deals of a deals window.
    virtual void SendDealReport(const TDealReportRequest& request) = 0;
    //! Shows the server's documents for downloading.
    virtual void ShowServerFiles() = 0;
    //! Shows the documents received on this computer, today's first.
    virtual void ShowLocalDocuments() = 0;
    //! The trade library asks for the firm's documents of a date: they are
    //! listed and fetched one by one (only for a user who feeds the library).
    virtual void RequestDocList(int32_t packedDate) = 0;
    //! That fetch is under way.
    virtual bool IsDocListPending() const = 0;
    virtual void SendTraffic(double kbitPerSecond) = 0;
    //! Asks for the answer of the first pending request, when one is pending.
    virtual void AskFirstPending() = 0;

    // The session and its objects.
    virtual SessionFacts Session() const = 0;
    virtual std::optional<UserFacts> FindUserByNick(const std::string&) const = 0;
    //! The latest day of the trading calendar (packed), none for an empty one.
    virtual std::optional<int32_t> LastCalendarDay() const = 0;
    //! The first full update of the run is over (once a run): the groups
    //! schedule every refresh from now on, the objects alert and sound.
    virtual void ClearFirstLoad() = 0;
    virtual void RebuildValuationTable() = 0;
    //! The received messages for the strip (sent ones left out).
    virtual std::vector<StripEntry> StripMessages() const = 0;
    //! Moves whenever a received message came, went or changed (read or
    //! unread): the strip collects again only then.
    virtual uint64_t StripMessagesVersion() const = 0;
    //! Clears the account details of other firms' repo and negotiated
    //! orders and obligations; false when the lists are not there yet.
    virtual bool HideOtherFirmsDetails() = 0;
    //! Recolours an instrument's row after its time-dependent state.
    virtual void UpdateRowColor(TItem&) = 0;
    //! The firm of a market-maker quote (the key of filtered windows); 0
    //! for any other item.
    virtual int32_t QuoteFirmId(const TItem&) const = 0;
    //! The forced change of an initial password: the password dialog asks
    //! with the session's password as the old one; true when it ended OK.
    virtual bool AskNewPassword(const std::string& oldPassword) = 0;
    //! The user changes his own password: the password dialog asks for the
    //! old one, which must be currentPassword. Raises when the logged-in
    //! user is not among the users.
    virtual void ChangeOwnPassword(const std::string& currentPassword) = 0;
    //! Sets the password after a key change without asking, then finishes it.
    virtual void FinishKeyChange() = 0;
    //! The right of an operator to stop all sessions (a right of rights byte 1).
    virtual bool OperatorMayStopAll() const = 0;
    //! The numbers of the instruments, in list order.
    virtual std::vector<uint32_t> InstrumentIds() const = 0;
    //! The trading state of an instrument and whether it is blocked; none
    //! when it no longer exists.
    virtual std::optional<std::pair<int, bool>> InstrumentState(uint32_t) const = 0;
    //! Sends an instrument's new trading state and waits for the answer.
    virtual void SendItemState(uint32_t instrumentId, int state) = 0;
    //! A modal text message to all users.
    virtual void SendMessageToAll(const std::string&) = 0;
    //! Asks the server for a fresh copy of a group (when it is next due).
    virtual void ScheduleRefresh(TItemGroup&) = 0;
    //! The main window's exception guard for the exception being handled
    //! (call inside its catch block; it rethrows what is not of the
    //! program's `Exception` family): false when there is no guard.
    virtual bool HandleException() = 0;

    // The current instrument.
    virtual InstrumentFacts Facts(const TItem&) const = 0;
    virtual void Command(TItem&, InstrumentCommand) = 0;
};
