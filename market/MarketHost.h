#pragma once
// What the trading objects need of the session and of the main window that
// the item framework does not give. The desktop program implements both;
// tests install fakes. While none is installed (before the session and the
// window, and as they go) the context answers as no session and no window
// would: nothing known, nothing shown.
//
//   IMarketHost  the session: the logged-in user's facts, the trading
//                calendar, the valuation rows, the trade library.
//   IMarketDesk  the main window: the user's selected and favourite
//                instruments, the current instrument and the menus, sounds,
//                the best-price option, the quotation window's caption, the
//                active grid row, the transit alert.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "market/InstrMath.h"

class TItem;
class TTradeWriter;

//! The parts of one signature of a signed text.
struct TSignatureParts {
    std::string time, nick, name, firm;
    std::array<std::string, 4> hex;
};

class IMarketHost {
public:
    virtual ~IMarketHost() = default;

    // The logged-in user.
    //! The firm of a trader, broker or internet trader from the login
    //! answer; 0 for the other kinds and before login.
    virtual std::uint32_t UserFirmId() const = 0;
    //! Copies the Fizik flag of the user's firm, before keys are generated.
    virtual void LoadFirmFizikFlag() = 0;
    //! A user item arrived, changed or is about to leave: what was found of
    //! the logged-in user is to be looked up again.
    virtual void UsersChanged() = 0;
    //! The trade library is served for the logged-in user.
    virtual bool IsDllUser() const = 0;
    //! The trade library's writer of the session; none while no library is
    //! bound.
    virtual TTradeWriter* TradeWriter() = 0;
    //! Set from the start until the first full update of the run is over.
    virtual bool FirstLoad() const = 0;

    // Root groups and the calendar.
    //! The inputs of the valuation table changed: rebuild it (the session
    //! rebuilds once after the batch of letters that asked).
    virtual void RebuildValuationTable() = 0;
    //! The n-th working day after a packed date (n = 0: the date itself):
    //! by the trading calendar; the date itself where the calendar ends first.
    virtual std::int32_t WorkingDayAfter(std::int32_t date, int n) const = 0;
    //! The rows of the valuation groups, in the order they arrived.
    virtual std::span<const TValuationRow> ValuationRows() const = 0;
    //! Empties the chart data group before a chart starts.
    virtual void ResetGrafGroup() = 0;

    //! Signs a text as the logged-in user (signature number 1, the user's
    //! identity in its footer) and answers the signature's parts; raises
    //! the signing exception when the user's key cannot sign.
    virtual TSignatureParts SignText(const std::string& text) = 0;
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
    virtual bool InstrSelected(std::uint32_t instrumentId) const = 0;
    //! Marked favourite and on one of the user's sheets.
    virtual bool IsFavouriteInstr(std::uint32_t instrumentId) const = 0;
    virtual void SaveFavouriteInstr(std::uint32_t instrumentId, bool favourite) = 0;
    virtual void RemoveIDInstrInTab(std::uint32_t instrumentId) = 0;

    // The current instrument (the target of the instrument commands).
    virtual TItem* CurInstr() const = 0;
    virtual void SetCurInstr(TItem* instrument) = 0;
    //! The menus follow the session, the user and the current instrument.
    virtual void UpdateMenuItems() = 0;

    //! Plays sound n (1..8) when it is switched on, unforced.
    virtual void PlaySound(int n) = 0;
    //! The best-price option: order dialogs keep a given quotation line.
    virtual bool ShowBest() const = 0;
    //! The quotation window of a group, when it is open, shows the caption
    //! of the fixing (under the fixing heading) or of the auction (under the
    //! auction heading); an empty text: its own title again.
    virtual void SetQuotCaption(std::uint32_t quotGid, const std::string& text, bool fixing) = 0;
    //! The current row of the active grid window when that window shows
    //! direct quotations and the row is a firm's direct quotation; none
    //! otherwise.
    virtual TItem* ActiveFirmDirQuot() const = 0;
    //! Opens the chart window of an instrument; none when charts cannot be shown.
    virtual IChartWindow* OpenChart(TItem& instrument, const std::string& title) = 0;

    // The transit alert.
    //! Panel 4 " NEW TRANSIT ORDER !!!", the transit highlight colour and its timers.
    virtual void TransitAlert() = 0;
    //! The transit message option of the menu.
    virtual bool TransitMsg() const = 0;
};

//! No session: what the context answers before the engine installs its host
//! and after it took it back while the session's objects go. Nobody is
//! logged in, there is no calendar (no date moves to a working day) and no trade
//! library; nothing can be signed.
class TNoSessionHost : public IMarketHost {
public:
    std::uint32_t UserFirmId() const override { return 0; }
    void LoadFirmFizikFlag() override {}
    void UsersChanged() override {}
    //! True while no user is known.
    bool IsDllUser() const override { return true; }
    TTradeWriter* TradeWriter() override { return nullptr; }
    bool FirstLoad() const override { return false; }
    void RebuildValuationTable() override {}
    std::int32_t WorkingDayAfter(std::int32_t date, int n) const override;
    //! Those of the context's valuation group list.
    std::span<const TValuationRow> ValuationRows() const override;
    void ResetGrafGroup() override {}
    //! Raises: there is no key to sign with.
    TSignatureParts SignText(const std::string& text) override;
};

//! No main window: what the context answers before the window installs its
//! desk and after it took it back. Nothing is selected or current, nothing
//! is shown or played.
class TNoWindowDesk : public IMarketDesk {
public:
    bool InstrSelected(std::uint32_t) const override { return false; }
    bool IsFavouriteInstr(std::uint32_t) const override { return false; }
    void SaveFavouriteInstr(std::uint32_t, bool) override {}
    void RemoveIDInstrInTab(std::uint32_t) override {}
    TItem* CurInstr() const override { return nullptr; }
    void SetCurInstr(TItem*) override {}
    void UpdateMenuItems() override {}
    void PlaySound(int) override {}
    bool ShowBest() const override { return false; }
    void SetQuotCaption(std::uint32_t, const std::string&, bool) override {}
    TItem* ActiveFirmDirQuot() const override { return nullptr; }
    IChartWindow* OpenChart(TItem&, const std::string&) override { return nullptr; }
    void TransitAlert() override {}
    bool TransitMsg() const override { return false; }
};

//! The host of the context in force: no session's until the session or a
//! test installs its own.
IMarketHost& MarketHost();
//! The desk of the context in force: no window's until the main window or a
//! test installs its own.
IMarketDesk& MarketDesk();
