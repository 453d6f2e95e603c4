#pragma once
// The session context: what the items, groups, letters and dialog models of
// one connection reach besides themselves, gathered in one object. The engine
// owns one and puts it in force while it lives; before it (and in tests) an
// idle context is in force, into which tests install their fakes the way the
// engine installs its parts.
//
// Its shape keeps the folders' directions. core/ includes nothing above it,
// so the context holds each part as a pointer to a forward-declared
// interface or list (TSessionParts), and the folder that declares a part
// defines its typed accessor: MarketHost() is declared here and defined in
// market/MarketHost.cpp. Only code that can see market/ calls it, so core
// links without it. An empty slot of the main window's or the session's
// parts answers as no window and no session would (TNoMainWindow,
// TNoSessionHost, ...: the program has neither before start-up is over and
// while they go), or none where the part is optional (ProtocolServices,
// Session, the lists).
//
// The context holds the session's market: its groups by id and by path and
// the window-type lists that own every item (MarketTables, core/
// MarketTables.h), made at the first use, so that the idle context is still
// initialised as a constant. Items and groups reach it through their owner:
// a group is bound to the context in force when it is built
// (TItemGroup::Context), and so is a window-type list; an item reaches it
// through its group. FindGroup, FindItem, GroupMap, TableWndInfo and the
// like ask the context in force. A context that ends frees what its lists
// still own, the items first, then the lists. The free accessors (MainServices(), MarketHost(), ...)
// are one-line wrappers over the context in force; new code takes the
// context by reference.
//
// The clock, the system log, the message boxes and the protocol log belong
// to the process rather than to one session: they are the program's parts
// (core/ProgramParts.h), the same whichever context is in force.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/SessionContextFwd.h"

class IAccountDialogs;
class IAdminDialogs;
class IMainServices;
class IMarketDesk;
class IMarketHost;
class IMessageDialogs;
class IOrderDialogs;
class IOrderEntryDialogs;
class IOrderHost;
class IPositionWatch;
class IProtocolServices;
class IReportDialogs;
class ISecurityDialogs;
class TChartLists;
class TCommandList;
class TMarketTables;
class TMpriceList;
class TNtradeList;
class TSession;
class TTradingLists;

//! The parts a context holds; null is none (see above for what answers).
struct TSessionParts {
    // ---- the session's own
    //! The main window as items and groups see it (core/MainServices.h).
    IMainServices* MainServices = nullptr;
    //! The protocol of the connection (core/ProtocolServices.h).
    IProtocolServices* ProtocolServices = nullptr;
    //! The connection's session: login state, group refresh, root groups.
    TSession* Session = nullptr;

    // ---- the market's (market/)
    IMarketHost* MarketHost = nullptr;
    IMarketDesk* MarketDesk = nullptr;
    IOrderHost* OrderHost = nullptr;
    //! The dialogs, one provider per feature (market/OrderDialogs.h,
    //! OrderEntryDialogs.h, AdminDialogs.h, AccountDialogs.h,
    //! SecurityDialogs.h, MessageDialogs.h, ReportDescs.h).
    IOrderDialogs* OrderDialogs = nullptr;
    IOrderEntryDialogs* OrderEntryDialogs = nullptr;
    IAdminDialogs* AdminDialogs = nullptr;
    IAccountDialogs* AccountDialogs = nullptr;
    ISecurityDialogs* SecurityDialogs = nullptr;
    IMessageDialogs* MessageDialogs = nullptr;
    IReportDialogs* ReportDialogs = nullptr;
    //! The lists that outlive every item of the session (orders, deals and
    //! obligations; valuation groups; market-maker obligations; commands).
    TTradingLists* TradingLists = nullptr;
    TMpriceList* MpriceList = nullptr;
    TNtradeList* NtradeList = nullptr;
    TCommandList* CommandList = nullptr;
    //! The chart points and days in the order they arrived (market/ChartItems.h).
    TChartLists* ChartLists = nullptr;
    //! The positions window while it is up (market/Accounts.h).
    IPositionWatch* PositionWatch = nullptr;
};

class TSessionContext {
public:
    constexpr TSessionContext() = default;
    //! Frees what the market tables' lists still own.
    ~TSessionContext();
    TSessionContext(const TSessionContext&) = delete;
    TSessionContext& operator=(const TSessionContext&) = delete;

    TSessionParts Parts;

    // ---- core's parts
    //! The main window's services; no window's (not started, hidden, no
    //! active window) while none is installed.
    IMainServices& MainServices() const { return Parts.MainServices ? *Parts.MainServices : NoMainWindow(); }
    //! The protocol; none: requests go nowhere, nothing is pending.
    IProtocolServices* ProtocolServices() const { return Parts.ProtocolServices; }
    TSession* Session() const { return Parts.Session; }
    //! The logged-in user's kind (TUserType); utNone without a session.
    std::uint8_t UserType() const;
    //! The trading date of the session's login answer, packed; 0 without a session.
    std::int32_t TradeDate() const;
    //! The server's date and time of day, packed; 0 without a session.
    std::int32_t ServerDate() const;
    std::int32_t ServerTime() const;
    //! A full update of the session's groups is running (none without a session).
    bool FullUpdateRunning() const;

    // ---- market's parts (defined in market/)
    IMarketHost& MarketHost() const;
    IMarketDesk& MarketDesk() const;
    IOrderHost& OrderHost() const;
    IOrderDialogs& OrderDialogs() const;
    IOrderEntryDialogs& OrderEntryDialogs() const;
    IAdminDialogs& AdminDialogs() const;
    IAccountDialogs& AccountDialogs() const;
    ISecurityDialogs& SecurityDialogs() const;
    IMessageDialogs& MessageDialogs() const;
    IReportDialogs& ReportDialogs() const;
    TTradingLists* TradingLists() const { return Parts.TradingLists; }
    TMpriceList* MpriceList() const { return Parts.MpriceList; }
    TNtradeList* NtradeList() const { return Parts.NtradeList; }
    TCommandList* CommandList() const { return Parts.CommandList; }
    TChartLists* ChartLists() const { return Parts.ChartLists; }

    // ---- the session's market
    //! Its groups and window-type lists; made at the first use.
    TMarketTables& MarketTables() { return tables_ ? *tables_ : MakeMarketTables(); }

private:
    static IMainServices& NoMainWindow();
    TMarketTables& MakeMarketTables();
    //! Deletes the tables where their type is known (core/SessionContext.cpp).
    struct TablesDeleter {
        void operator()(TMarketTables* tables) const noexcept;
    };
    std::unique_ptr<TMarketTables, TablesDeleter> tables_;
};

//! Puts a part into a context (the one in force unless named); answers the
//! part it replaced, which the installer puts back when it is done.
template <class Part>
Part* InstallPart(Part* TSessionParts::*slot, std::type_identity_t<Part>* part,
                  TSessionContext& context = SessionContext()) {
    return std::exchange(context.Parts.*slot, part);
}

//! Puts a context in force for as long as it lives, and at the end puts
//! the one before it in force again. Scopes nest.
class TContextInForce {
public:
    explicit TContextInForce(TSessionContext& context);
    ~TContextInForce();
    TContextInForce(const TContextInForce&) = delete;
    TContextInForce& operator=(const TContextInForce&) = delete;

private:
    TSessionContext& context_;
    TSessionContext* previous_;
};
