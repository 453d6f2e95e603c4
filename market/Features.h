#pragma once
// The parts of the program that the trading objects' commands and the main
// window's menus lead to, and which of them are built. A command that leads
// to a part not built yet is disabled, so that nothing a user can click does
// nothing; a part leaves the list of unbuilt parts here when it is built,
// and its own rules decide from then on. Plain C++.

enum class TFeature {
    //! Limit, market, direct and two-sided orders, direct quotes, deals'
    //! confirmations and the market maker's obligations.
    OrderEntry,
    //! Repo orders: new ones, an order's and a repo deal's properties, a
    //! repo deal's trade account.
    RepoEntry,
    //! Meeting a repo order addressed to the user's firm.
    RepoSatisfaction,
    //! Repo obligations: their properties, prolongation and the new closing
    //! date of an automatic repo executed.
    RepoObligations,
    //! Transit orders.
    TransitEntry,
    //! The user dialog and the extension of a user's password.
    Users,
    //! The currency dialog.
    Currencies,
    //! The valuation group dialog.
    ValuationGroups,
    //! The cash, trade and position account dialogs.
    Accounts,
    //! The parameter dialog of markets, sectors, groups and instruments.
    MarketTree,
    //! The calendar day dialog.
    Calendar,
    //! The scheduled command editor.
    ScheduledCommands,
    //! The organisation dialog and the central depository's query.
    Organisations,
    //! The firm dialog.
    Firms,
    //! The users' rights on instruments and markets.
    Rights,
    //! Keys and certificates.
    Security,
    //! Setting and changing users' passwords.
    Passwords,
    //! Text messages between users.
    Messages,
    //! The view of a depository message.
    DepositoryMessages,
    //! The reports the server prepares (signed deal reports, transit order
    //! reports) and their windows.
    Reports,
    //! The signed reports of repo deals and of the automatic repo market.
    RepoReports,
};

//! Whether a part of the program is built. (Out of line: a part that
//! starts working recompiles one file, not every includer.)
bool Built(TFeature feature);
