#pragma once
// The facts of the login session, its users, calendar, messages and
// instruments as the main window reads them. The engine of the program
// implements it; tests fake it. Plain C++: no Qt.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TItem;

//! The facts of the login session that the shell reads.
struct SessionFacts {
    bool loggedIn = false;
    //! The session id of the login answer of the login that stands; 0
    //! before one arrived on this connection and after the login ended.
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

//! One received message of the message strip; a copy, never the item.
struct StripEntry {
    uint32_t id = 0;
    bool available = true;
    bool critical = false;
    std::string text;  //!< the whole text, lines joined
};

//! The facts of the session and its objects that the main window reads.
class ISessionFacts {
public:
    virtual ~ISessionFacts() = default;

    virtual SessionFacts Session() const = 0;
    //! What runs each time a login's first full update has ended, right
    //! after the letter that ended it (empty: nothing).
    virtual void SetLoadFinished(std::function<void()> done) = 0;
    virtual std::optional<UserFacts> FindUserByNick(const std::string&) const = 0;
    //! The latest day of the trading calendar (packed), none for an empty one.
    virtual std::optional<int32_t> LastCalendarDay() const = 0;
    //! The right of an operator to stop all sessions (a right of rights byte
    //! 1); raises when the operator's user item has no group of rights.
    virtual bool OperatorMayStopAll() const = 0;
    //! The firm of a market-maker quote (the key of filtered windows); 0
    //! for any other item.
    virtual int32_t QuoteFirmId(const TItem&) const = 0;
    //! The received messages for the strip (sent ones left out).
    virtual std::vector<StripEntry> StripMessages() const = 0;
    //! Moves whenever a received message came, went or changed (read or
    //! unread): the strip collects again only then.
    virtual uint64_t StripMessagesVersion() const = 0;

    // The instruments.
    //! The numbers of the instruments, in list order; none when there is
    //! no list of instruments.
    virtual std::optional<std::vector<uint32_t>> InstrumentIds() const = 0;
    //! The trading state of an instrument and whether it is blocked; none
    //! when it no longer exists.
    virtual std::optional<std::pair<int, bool>> InstrumentState(uint32_t) const = 0;
    //! What an instrument allows, for the Actions menu.
    virtual InstrumentFacts Facts(const TItem&) const = 0;
};
