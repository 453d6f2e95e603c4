#pragma once
// Who may change the exchange's members. Organisations are created, changed
// and deleted by the staff (root, operators and administrators); anyone
// who sees one may send the central depository's query, a change of its
// query code alone. Firms are created by the staff and by a broker for the
// organisations that are its clients, changed by the staff and by a broker
// for its clients' firms, and deleted by root, operators and a broker for
// its clients' firms. Anyone else is refused with 1000. A new firm's nick
// is taken once (1004), the reserved nick never (1201), and its
// organisation must exist (1102). The simulator's own callers (no user
// kind) are not checked. A firm deleted takes its users and its cash
// accounts with it.
#include <cstdint>
#include <vector>

#include "sim/engine/AccountRules.h"
#include "sim/engine/Catalogue.h"
#include "sim/engine/Store.h"
#include "sim/engine/Wire.h"

namespace sim {

struct Requester;

//! A new firm's organisation is not held.
inline constexpr std::uint16_t kErrWrongOrganisation = 1102;

//! 0, or the refusal of a new firm or organisation with these values.
std::uint16_t MemberCreateRefusal(const Store& store, const Requester& who, const TypeDef& t, const Values& v);
//! 0, or the refusal of a change (the fields of the mask) of a firm or an
//! organisation.
std::uint16_t MemberChangeRefusal(const Store& store, const Requester& who, const Object& o, const Mask& mask);
//! 0, or the refusal of deleting a firm or an organisation.
std::uint16_t MemberDeleteRefusal(const Store& store, const Requester& who, const Object& o);
//! What goes with an object deleted: a firm's users and cash accounts.
std::vector<std::uint32_t> GoesWith(const Store& store, const Object& o);

}  // namespace sim
