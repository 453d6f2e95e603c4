#pragma once
// Who may grant rights (type 36): root any owner's; the operators and the
// administrators those of traders, confirming users, internet traders,
// brokers and firms; a broker those of the users and firms of its own
// organisation; nobody else (1000). Nobody creates, changes or deletes his
// own rights (1300), and an owner holds one right per object (1303). The
// simulator's own callers (no user kind) are not checked.
#include <cstdint>

#include "sim/core/Catalogue.h"
#include "sim/core/Store.h"

namespace sim {

struct Requester;

//! The requester's own rights.
inline constexpr std::uint16_t kErrOwnRights = 1300;
//! The owner has a right on that object already.
inline constexpr std::uint16_t kErrRightsExist = 1303;

//! 0, or the refusal of a request on an object of a type in a group; a
//! create carries its values.
std::uint16_t RightsRefusal(const Store& store, const Requester& who, int type, std::uint32_t gid,
                            const Values* created);

}  // namespace sim
