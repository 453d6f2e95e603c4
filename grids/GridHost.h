#pragma once
// What a grid window needs of the main window: the session's facts, the
// settings file (column layouts and the favourites' sheets), the current
// instrument and the trading commands of the keypad, context help, and the
// requests it hands on. The main window implements it; tests fake it, so
// grid windows are built and tested without the shell.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IGridFacts;
class ILayoutStore;
class QWidget;
class TItem;

//! The keypad's trading commands.
enum class TGridTradeKey { Buy, Sell, TwoSided };

//! What the messages window (type 17) is placed by: the main window's
//! client width and height, and the height of the MDI area above its
//! message panel.
struct TClientGeometry {
    int clientWidth = 0;
    int clientHeight = 0;
    int areaHeight = 0;
};

//! One deal of a signed deal report request: its group and number.
struct TDealReportEntry {
    uint32_t gid = 0;
    uint32_t number = 0;
};

//! The request of signed deal reports: the market, the repo flag and the deals.
struct TDealReportRequest {
    uint32_t marketId = 0;
    bool repo = false;
    std::vector<TDealReportEntry> deals;
};

class IGridHost {
public:
    virtual ~IGridHost() = default;

    // ---- the session
    //! The login nick (the column sections begin with it).
    virtual std::string User() const = 0;
    virtual bool LoggedIn() const = 0;
    virtual int SessionKind() const = 0;
    virtual bool FirstUpdatePending() const = 0;
    virtual bool IsOperMakler() const = 0;
    virtual bool IsBrokAdmin() const = 0;
    virtual uint32_t UserFirmId() const = 0;
    //! The server's time of day, packed.
    virtual int32_t ServerTime() const = 0;

    // ---- the main window's switches
    //! "Отключить градацию цвета" is on.
    virtual bool GradationOff() const = 0;
    virtual bool AllTradeAccountsShown() const = 0;
    //! What cells read of items of other parts of the program; may be none.
    virtual const IGridFacts* Facts() const = 0;

    // ---- the settings file
    virtual ILayoutStore& Layout() = 0;
    //! The user sheets in their stored order.
    virtual std::vector<std::string> LoadTabs() const = 0;
    //! False when the name cannot be stored.
    virtual bool SaveTab(const std::string& name, int position) = 0;
    virtual void CleanTabPos() = 0;
    virtual bool RenameTab(const std::string& oldName, const std::string& newName) = 0;
    virtual void RemoveTab(const std::string& name) = 0;
    //! The sheet that holds an instrument, "0" when none.
    virtual std::string FindTabOfInstr(uint32_t id) const = 0;
    //! The sheet of every instrument on one, read in one go.
    virtual std::map<uint32_t, std::string> InstrumentSheets() const = 0;
    virtual bool SaveIDInstrInTab(const std::string& sheet, uint32_t id) = 0;
    //! Saves the placement of a window that closes.
    virtual void SavePlacement(QWidget* window) = 0;

    // ---- the main window
    //! The window is the main window's active child.
    virtual bool IsActiveChild(const QWidget* window) const = 0;
    virtual void SetCurInstr(TItem* instrument) = 0;
    virtual bool TradeCommandEnabled(TGridTradeKey key) const = 0;
    virtual void RunTradeCommand(TGridTradeKey key) = 0;
    //! A full refresh may be running: ask for the please-wait dialog again
    //! (set the request and run the clock). Called from a posted event,
    //! never from inside a row notice.
    virtual void RequestPleaseWait() = 0;
    virtual void ContextHelp(int helpContext) = 0;
    virtual TClientGeometry ClientGeometry() const = 0;

    // ---- requests
    //! Asks the server for the account data of an item (its object number).
    virtual void SendPrivateData(uint32_t objId) = 0;
    virtual void SendDealReport(const TDealReportRequest& request) = 0;
};
