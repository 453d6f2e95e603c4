#pragma once
// Who may make, change and remove users, and the nicks they may take.
// Root, the operators and the administrators make users of every kind but
// root (root alone makes root users) and change and remove any user but
// root; a broker makes, changes and removes internet traders and brokers of
// the firms of its own organisation and of its clients' organisations (those
// naming its firm as their broker), never its own item nor their broker
// administrator mark. A password (digest and history) is changed by its
// owner, by root and administrators for anyone, by operators for users of
// a higher kind and by a broker for the internet traders of its
// organisation; the server notes the day it was set. A nick is taken once
// among users (1004), and the server's own sender name is no user's nick
// (1103) nor a firm's (1201). Everyone else is refused with 1000. The
// simulator's own callers (no user kind) are not checked.
#include <cstdint>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Store.h"
#include "sim/engine/Wire.h"

namespace sim {

struct Requester;

//! The sender name of the server's notices: no user or firm may take it.
inline constexpr const char* kReservedNick = "system";
//! A user nick that may not be taken.
inline constexpr std::uint16_t kErrReservedUserNick = 1103;
//! A firm nick that may not be taken.
inline constexpr std::uint16_t kErrReservedFirmNick = 1201;

//! 0, or the refusal of a new object of a type with these values (users
//! and firms; other types pass).
std::uint16_t NewUserRefusal(const Store& store, const Requester& who, const TypeDef& t, const Values& v);
//! 0, or the refusal of a change of a user carrying these fields.
std::uint16_t UserChangeRefusal(const Store& store, const Requester& who, const Object& user, const Mask& mask);
//! 0, or the refusal to remove a user.
std::uint16_t UserDeleteRefusal(const Store& store, const Requester& who, const Object& user);
//! A change that sets a user's password also sets the day it was set.
void StampPasswordDate(const TypeDef& t, Values& v, Mask& mask, std::int32_t date);
//! A new user's registration stamp, when the request gives none.
void StampRegistration(const TypeDef& t, Values& v, std::int32_t time, std::int32_t date);

}  // namespace sim
