#pragma once
// Who may open accounts: cash and trade accounts are opened by root, the
// operators and the brokers alone (anyone else is refused with 1000), and a
// trade account's name is taken once (1004) unless root opens it. The
// simulator's own callers (no user kind) are not checked.
#include <cstdint>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Store.h"

namespace sim {

struct Requester;

//! A trade account's name is taken.
inline constexpr std::uint16_t kErrDuplicateName = 1004;

//! 0, or the refusal of a new object of a type with these values.
std::uint16_t AccountRefusal(const Store& store, const Requester& who, const TypeDef& t, const Values& v);

}  // namespace sim
