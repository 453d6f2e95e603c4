#pragma once
// Who belongs to what, as a member's trading server keeps it apart: the
// trade accounts each user is shown, and the orders each user may change
// or withdraw. Exchange staff (root, operators, administrators) see every
// account; a confirming user those of its organisation; a member's user
// those of its firm's organisation and, for a broker, besides those of the
// organisations that are its firm's clients. Only root and operators touch
// any order, administrators none; everyone else the orders of the accounts
// shown to them, those
// entered by a user of their firm, and a direct or repo order addressed to
// their firm (which they decline). A requester of no user kind (the
// simulator's own callers: scenarios, the control channel, tests of its
// flows) is not checked.
#include <cstdint>

#include "sim/engine/Store.h"

namespace sim {

//! A user as membership sees it: the firm (0 for staff and confirming
//! users), the confirming user's organisation and the user kind.
struct Member {
    std::uint32_t firmId = 0;
    std::uint32_t organId = 0;
    int kind = 0;
};

//! The trade account is shown to the member.
bool SeesAccount(const Store& store, const Object& account, const Member& who);
//! The member may change or withdraw the order.
bool MayTouchOrder(const Store& store, const Object& order, const Member& who);

}  // namespace sim
