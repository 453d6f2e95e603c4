#pragma once
// Text messages as the server delivers them: a message a user sends
// becomes one received message for each of its addressees (the user named,
// the users of the firm named, or every user), so that each reads and
// marks his own. A received message names its addressee's user object in
// RcvdLong, a field the terminal keeps and never reads; 0 (the scenarios'
// and the console's messages) is everyone's. Only the exchange staff send
// urgent messages and messages to all.
#include <cstdint>
#include <functional>

#include "sim/engine/Store.h"

namespace sim {

struct Requester;

//! Refusals of a message.
enum : std::uint16_t {
    kErrUserName = 1600,
    kErrFirmName = 1602,
    kErrModalMessage = 7006,
    kErrBroadcast = 7007,
};

//! Makes the received messages of a sent one (`sent` the message class,
//! `v` its values as the terminal sent them): `put` stores each and answers
//! its id; `newId` gets the sender's own copy, else the first. Answers 0
//! or the refusal.
std::uint16_t DeliverMessage(const Store& store, const Requester& who, const TypeDef& sent, const Values& v,
                             std::int32_t time, const std::function<std::uint32_t(Values)>& put,
                             std::uint32_t* newId);

//! The received message is the user's (by its user object).
bool MessageFor(const Object& received, std::uint32_t userId);

}  // namespace sim
