#pragma once
// The kind of the logged-in user, as the login answer gives it, and the
// tests of it that menus, grids and dialogs ask. The kind is the session's
// (TSessionState::UserType); these read it from the context in force.
#include <cstdint>

//! User kinds (5 is not used).
enum TUserType : uint8_t {
    utNone = 0,  //!< not logged in
    utRoot = 1,
    utOperator = 2,
    utTrader = 3,
    utConfirming = 4,
    utBroker = 6,
    utItrader = 7,
    utAdmin = 8,
};

//! The logged-in user's kind of the session in force: the login answer's,
//! utNone before it, after logout and without a session.
uint8_t UserType();

bool IsRootUser();
bool IsAdminUser();
bool IsRootOrOper();
//! Root, trader, broker or internet trader.
bool IsRootOrTrading();
//! Trader, broker or internet trader.
bool IsTradingUser();
bool IsItradUser();
bool IsBrokUser();
bool IsConfUser();
bool IsRootOrConf();
