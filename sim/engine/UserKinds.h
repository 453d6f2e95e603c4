#pragma once
// The user kinds of the login answer, as the server's rules read a
// requester's kind (0: the server itself, or a console command).
namespace sim::kinds {

inline constexpr int kNoUser = 0;
inline constexpr int kRoot = 1;
inline constexpr int kOperator = 2;
inline constexpr int kTrader = 3;
inline constexpr int kConfirming = 4;
inline constexpr int kBroker = 6;
inline constexpr int kItrader = 7;
inline constexpr int kAdministrator = 8;

//! Root or an operator of the exchange.
inline constexpr bool Staff(int kind) { return kind == kRoot || kind == kOperator; }
//! The staff or an administrator.
inline constexpr bool StaffOrAdministrator(int kind) { return Staff(kind) || kind == kAdministrator; }

}  // namespace sim::kinds
