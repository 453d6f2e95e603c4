#pragma once
// What the main window needs of the connection, the session and the market:
// the connection's state and requests, the facts of the login session, the
// user and calendar lookups and the current instrument's permissions. The
// protocol client implements it; until a piece is there its quiet default
// stands (no connection, nobody logged in), and tests override what they
// drive. Plain C++: no Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    //! Keys were changed and the new password still has to be set.
    bool keyChangePending = false;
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
    //! The dialogs that buying and selling, a direct order and a repo order
    //! open are built: the commands are offered but disabled until they are.
    bool buySellBuilt = true, directBuilt = true, repoBuilt = true;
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
    virtual bool IsConnected() const { return false; }
    virtual int ConnState() const { return 0; }
    virtual void SetConnState(int) {}
    //! Bytes of frames not yet sent.
    virtual std::size_t QueuedBytes() const { return 0; }
    //! Asks for a connection unless connected (posted, handled later).
    virtual void MIConnectClick() {}
    //! Asks to disconnect when connected (posted).
    virtual void MIDisconnectClick() {}
    //! The update timer's tick: refresh while registered, reconnect while down.
    virtual void UpdateTimerEvent() {}
    virtual void Logout() {}
    //! The connection settings were confirmed: connect with the new address
    //! when an address setting changed (nothing changes while connected),
    //! and let the automatic reconnection run again.
    virtual void SettingsConfirmed(bool /*addressChanged*/) {}
    virtual void SetSocketLog(bool) {}
    //! Takes the counters of the traffic since the last call.
    virtual TrafficCounts TakeTraffic() { return {}; }
    //! Monotonic milliseconds at which the connection was made; -1 when none.
    virtual int64_t ConnectedAtMs() const { return -1; }

    // Requests to the server (each sends nothing while nobody is logged in).
    //! The full refresh, and the super update of the groups.
    virtual void SendRefresh() {}
    virtual void SendShutdown() {}
    virtual void SendUpdCalendar() {}
    virtual void SendClearAccounts() {}
    virtual void SendPrivateData(int32_t /*tradeAccount*/) {}
    virtual void SendTraffic(double /*kbitPerSecond*/) {}
    //! Asks for the answer of the first pending request, when one is pending.
    virtual void AskFirstPending() {}

    // The session and its objects.
    virtual SessionFacts Session() const { return {}; }
    virtual std::optional<UserFacts> FindUserByNick(const std::string&) const { return std::nullopt; }
    //! The latest day of the trading calendar (packed), none for an empty one.
    virtual std::optional<int32_t> LastCalendarDay() const { return std::nullopt; }
    //! The first full update of the run is over (once a run): the groups
    //! schedule every refresh from now on, the objects alert and sound.
    virtual void ClearFirstLoad() {}
    virtual void RebuildValuationTable() {}
    //! The received messages for the strip (sent ones left out).
    virtual std::vector<StripEntry> StripMessages() const { return {}; }
    //! Clears the account details of other firms' repo and negotiated
    //! orders and obligations; false when the lists are not there yet.
    virtual bool HideOtherFirmsDetails() = 0;
    //! Recolours an instrument's row after its time-dependent state.
    virtual void UpdateRowColor(TItem&) {}
    //! The instrument of a market-maker quote (the key of filtered windows);
    //! 0 for any other item.
    virtual int32_t QuoteInstrumentId(const TItem&) const = 0;
    //! The forced change of an initial password: the password dialog asks
    //! with the session's password as the old one; true when it ended OK.
    virtual bool AskNewPassword(const std::string& /*oldPassword*/) { return false; }
    //! Sets the password after a key change without asking, then finishes it.
    virtual void FinishKeyChange() {}
    //! The right of an operator to stop all sessions (a right of rights byte 1).
    virtual bool OperatorMayStopAll() const { return false; }
    //! The numbers of the instruments, in list order.
    virtual std::vector<uint32_t> InstrumentIds() const { return {}; }
    //! The trading state of an instrument and whether it is blocked; none
    //! when it no longer exists.
    virtual std::optional<std::pair<int, bool>> InstrumentState(uint32_t) const { return std::nullopt; }
    //! Sends an instrument's new trading state and waits for the answer.
    virtual void SendItemState(uint32_t /*instrumentId*/, int /*state*/) {}
    //! A modal text message to all users.
    virtual void SendMessageToAll(const std::string&) {}
    //! Asks the server for a fresh copy of a group (when it is next due).
    virtual void ScheduleRefresh(TItemGroup&) {}
    //! The main window's exception guard for the exception being handled
    //! (call inside its catch block; it rethrows what is not of the
    //! program's `Exception` family): false when there is no guard.
    virtual bool HandleException() { return false; }

    // The current instrument.
    virtual InstrumentFacts Facts(const TItem&) const { return {}; }
    virtual void Command(TItem&, InstrumentCommand) {}
};
