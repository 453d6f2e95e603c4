#pragma once
// What the trading objects need of the session and of the main window that
// the item framework does not give. The desktop program implements both;
// tests install fakes. The bodies answer as a session with nothing loaded
// and a main window without windows would, and do nothing.
//
//   IMarketHost  the session: the logged-in user's facts, the trading
//                calendar, the valuation rows, the trade library.
//   IMarketDesk  the main window: the user's selected and favourite
//                instruments, the current instrument and the menus, sounds,
//                the best-price option, the quotation window's caption, the
//                active grid row, the transit alert.
#include <cstdint>
#include <span>
#include <string>

#include "core/SessionContext.h"
#include "market/InstrMath.h"

class TItem;
class TTradeWriter;

//! The parts of one signature of a signed text.
struct TSignatureParts {
    std::string time, nick, name, firm;
    std::string hex[4];
};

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
    //! The trade library is served for the logged-in user.
    virtual bool IsDllUser() const;
    //! The trade library's writer of the session; none while no library is
    //! bound.
    virtual TTradeWriter* TradeWriter();
    //! Set from the start until the first full update of the run is over.
    virtual bool FirstLoad() const;

    // Root groups and the calendar.
    //! The inputs of the valuation table changed: rebuild it (the session
    //! rebuilds once after the batch of letters that asked).
    virtual void RebuildValuationTable();
    //! The n-th working day after a packed date (n = 0: the date itself).
    //! The body counts Monday to Friday.
    virtual std::int32_t WorkingDayAfter(std::int32_t date, int n) const;
    //! The rows of the valuation groups, in the order they arrived. The
    //! body answers those of the installed valuation group list.
    virtual std::span<const TValuationRow> ValuationRows() const;
    //! Empties the chart data group before a chart starts.
    virtual void ResetGrafGroup();

    //! Signs a text as the logged-in user (signature number 1, the user's
    //! identity in its footer) and answers the signature's parts; raises
    //! the signing exception when the user's key cannot sign. The body
    //! answers empty parts.
    virtual TSignatureParts SignText(const std::string& text);
};

//! A chart window of one instrument, owned by the user interface. It keeps
//! the instrument's number, never the item.
class IChartWindow {
public:
    virtual ~IChartWindow() = default;
    //! Brings the window up.
    virtual void Show() = 0;
    virtual void AddDealPoint(double price, std::uint32_t quantity, std::int32_t time) = 0;
    virtual void AddDayCandle(double max, double min, double open, double close, double average,
                              std::uint32_t quantity, std::int32_t date) = 0;
    //! The instrument is being freed: the window lets go of it.
    virtual void InstrumentGone() = 0;
};

class IMarketDesk {
public:
    virtual ~IMarketDesk() = default;

    // The user's settings.
    virtual bool InstrSelected(std::uint32_t instrumentId) const;
    //! Marked favourite and on one of the user's sheets.
    virtual bool IsFavouriteInstr(std::uint32_t instrumentId) const;
    virtual void SaveFavouriteInstr(std::uint32_t instrumentId, bool favourite);
    virtual void RemoveIDInstrInTab(std::uint32_t instrumentId);

    // The current instrument (the target of the instrument commands).
    virtual TItem* CurInstr() const;
    virtual void SetCurInstr(TItem* instrument);
    //! The menus follow the session, the user and the current instrument.
    virtual void UpdateMenuItems();

    //! Plays sound n (1..8) when it is switched on, unforced.
    virtual void PlaySound(int n);
    //! The best-price option: order dialogs keep a given quotation line.
    virtual bool ShowBest() const;
    //! The quotation window of a group, when it is open, shows the caption
    //! of the fixing (under the fixing heading) or of the auction (under the
    //! auction heading); an empty text: its own title again.
    virtual void SetQuotCaption(std::uint32_t quotGid, const std::string& text, bool fixing) = 0;
    //! The current row of the active grid window when that window shows
    //! direct quotations and the row is a firm's direct quotation; none
    //! otherwise.
    virtual TItem* ActiveFirmDirQuot() const = 0;
    //! Opens the chart window of an instrument; none when charts cannot be shown.
    virtual IChartWindow* OpenChart(TItem& instrument, const std::string& title);

    // The transit alert.
    //! Panel 4 " NEW TRANSIT ORDER !!!", the transit highlight colour and its timers.
    virtual void TransitAlert();
    //! The transit message option of the menu.
    virtual bool TransitMsg() const;
};

//! The host of the context in force: the stand-in until the session or a
//! test installs its own.
inline IMarketHost& MarketHost() { return SessionContext().MarketHost(); }
//! The desk of the context in force: the stand-in until the main window or
//! a test installs its own.
inline IMarketDesk& MarketDesk() { return SessionContext().MarketDesk(); }
