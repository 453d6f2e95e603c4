#pragma once
// What the main window asks of the session: the requests of its commands
// and the duties of its clock. The engine of the program implements it;
// tests fake it. Plain C++: no Qt.
#include <cstdint>
#include <string>

class TItem;
class TItemGroup;

//! The instrument commands of the Actions menu and its buttons.
enum class InstrumentCommand {
    Buy, Sell, TwoSided, Direct, Repo, RemoveAll, OpenAuction, OpenTrade, PauseSession, ContinueSession,
    CloseSession, FixingStep
};

//! What the main window's commands and clock ask of the session: requests to
//! the server (each sends nothing while nobody is logged in) and the clock's
//! duties over the session's objects.
class ISessionActions {
public:
    virtual ~ISessionActions() = default;

    // Requests to the server.
    //! The full refresh, and the super update of the groups.
    virtual void SendRefresh() = 0;
    virtual void SendShutdown() = 0;
    virtual void SendUpdCalendar() = 0;
    virtual void SendClearAccounts() = 0;
    virtual void SendPrivateData(int32_t tradeAccount) = 0;
    //! Sends an instrument's new trading state and waits for the answer.
    virtual void SendItemState(uint32_t instrumentId, int state) = 0;
    //! A modal text message to all users.
    virtual void SendMessageToAll(const std::string&) = 0;
    //! Asks the server for a fresh copy of a group (when it is next due).
    virtual void ScheduleRefresh(TItemGroup&) = 0;
    //! Carries out a command of the Actions menu on an instrument.
    virtual void Command(TItem&, InstrumentCommand) = 0;

    // The clock's duties.
    //! The first full update of the run is over (once a run): the groups
    //! schedule every refresh from now on, the objects alert and sound.
    virtual void ClearFirstLoad() = 0;
    virtual void RebuildValuationTable() = 0;
    //! Clears the account details of other firms' repo and negotiated
    //! orders and obligations; false when the lists are not there yet.
    virtual bool HideOtherFirmsDetails() = 0;
    //! Recolours an instrument's row after its time-dependent state.
    virtual void UpdateRowColor(TItem&) = 0;
};
