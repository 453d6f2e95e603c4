#pragma once
// What the trading objects need of the session and of the main window that
// the item framework does not give: the logged-in user's facts, the
// valuation table, the current instrument, sounds and alerts. The session
// object of the desktop program implements it; tests install fakes. The
// bodies answer as a session with nothing loaded would and do nothing.
#include <cstdint>
#include <string>

class IMarketHost {
public:
    virtual ~IMarketHost() = default;

    // The logged-in user.
    //! The firm of a trader, broker or internet trader from the login
    //! answer; 0 for the other kinds and before login.
    virtual std::uint32_t UserFirmId() const;
    //! Copies the Fizik flag of the user's firm, before keys are generated.
    virtual void LoadFirmFizikFlag();
    //! A user item arrived, changed or is about to leave: what was found of
    //! the logged-in user is to be looked up again.
    virtual void UsersChanged();

    // Root groups.
    //! The inputs of the valuation table changed: rebuild it (at most once
    //! per clock tick).
    virtual void RebuildValuationTable();
};

//! The host in force: the stand-in until the session or a test installs its own.
IMarketHost& MarketHost();
//! Installs the host (nullptr: the stand-in); returns the previous.
IMarketHost* SetMarketHost(IMarketHost* host);
