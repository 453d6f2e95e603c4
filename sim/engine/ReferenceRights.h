#pragma once
// Who may change the exchange's reference data: currencies, valuation
// groups, the market tree (markets, sectors, groups, instruments), the
// scheduled commands and the calendar's days are created, changed and
// deleted by the exchange staff (root, operators and administrators) alone;
// anyone else is refused with the code of the
// request (7003 create, 7004 change, 7005 delete). The simulator's own
// callers (no user kind) are not checked.
#include <cstdint>

namespace sim {

struct Requester;

//! 0, or the refusal of a request (its oper code) on an object type.
std::uint16_t ReferenceRefusal(const Requester& who, int type, int oper);

}  // namespace sim
