/*
 * Sorts the logged-in user into kinds and groups of kinds, reading the kind from the context in
 * force at every call.
 */
#include "core/UserKind.h"

// UserType() itself is defined with the session context (core/SessionContext.cpp).

bool IsRootUser() { return UserType() == utRoot; }
bool IsAdminUser() { return UserType() == utAdmin; }
bool IsRootOrOper() { return UserType() == utRoot || UserType() == utOperator; }
bool IsRootOrTrading() { return UserType() == utRoot || IsTradingUser(); }
// Without a session the kind is utNone, which no test here matches.
bool IsTradingUser() { return UserType() == utTrader || UserType() == utBroker || UserType() == utItrader; }
bool IsItradUser() { return UserType() == utItrader; }
bool IsBrokUser() { return UserType() == utBroker; }
bool IsConfUser() { return UserType() == utConfirming; }
bool IsRootOrConf() { return UserType() == utRoot || UserType() == utConfirming; }
