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
    //! Repo orders, their satisfaction, prolongation and the obligations'
    //! changes.
    RepoEntry,
    //! Transit orders.
    TransitEntry,
    //! The staff's dialogs: the market tree, currencies, users, accounts,
    //! scheduled commands.
    Administration,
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
    //! The charts of instruments.
    Charts,
    //! The reports the server prepares (signed deal reports, transit order
    //! reports) and their windows.
    Reports,
};

//! Whether a part of the program is built.
constexpr bool Built(TFeature feature) {
    switch (feature) {
        case TFeature::OrderEntry:
        case TFeature::Passwords: return true;
        case TFeature::RepoEntry:
        case TFeature::TransitEntry:
        case TFeature::Administration:
        case TFeature::Rights:
        case TFeature::Security:
        case TFeature::Messages:
        case TFeature::DepositoryMessages:
        case TFeature::Charts:
        case TFeature::Reports: return false;
    }
    return false;
}
