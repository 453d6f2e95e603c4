#pragma once
// Who may grant rights (type 36): root any owner's; the operators and the
// administrators those of traders, confirming users, internet traders,
// brokers and firms; a broker those of the users and firms of its own
// organisation; nobody else (1000). Nobody creates, changes or deletes his
// own rights (1300), and an owner holds one right per object (1303).
// A rights byte holds what its owner's kind may hold on its object's kind
// (1302): operators and administrators hold view and modify levels on the
// system areas (1 the main board, 3 organisations, 4 firms, 5 users; on 3-5
// also "add only" 0x20 and transit orders 0x40), markets, instruments, cash
// and trade accounts, operators on sectors too; traders, confirming users,
// internet traders and brokers on markets (with "managing" 0x20 and transit
// orders 0x40), sectors, instruments, cash and trade accounts and firms;
// firms on markets, sectors, instruments (with "close position" 0x20 and
// "market maker" 0x40), cash and trade accounts. The third levels (2, not
// visible and disabled) are for sectors, instruments, the trading users'
// markets and firms and the firms' markets, administrators excepted; level
// 3 and bit 0x80 are nobody's. Bit 0x10 is carried unjudged. A change is
// judged on the parts of the byte it changes, so what a right already held
// stays; the long's bytes of the other owner kinds are not looked at. The
// simulator's own callers (no user kind) are not checked.
#include <cstdint>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Store.h"
#include "sim/engine/Wire.h"

namespace sim {

struct Requester;

//! The requester's own rights.
inline constexpr std::uint16_t kErrOwnRights = 1300;
//! The rights byte holds what its owner may not hold on its object.
inline constexpr std::uint16_t kErrRightsSet = 1302;
//! The owner has a right on that object already.
inline constexpr std::uint16_t kErrRightsExist = 1303;

//! 0, or the refusal of a request on an object of a type in a group; a
//! create carries its values.
std::uint16_t RightsRefusal(const Store& store, const Requester& who, int type, std::uint32_t gid,
                            const Values* created);
//! 0, or the refusal of a change of an object's values (the fields of the
//! mask); for a right the same as any request on it, then its rights byte.
std::uint16_t RightsChangeRefusal(const Store& store, const Requester& who, const Object& changed,
                                  const Values& values, const Mask& mask);

}  // namespace sim
