#pragma once
// The context in force without the context's definition: what a header needs
// to name the context (a reference member, a default argument) or to declare
// a free accessor that is defined out of line. Units that reach into the
// context's parts include core/SessionContext.h.

class TSessionContext;

namespace sessioncontext {
//! The context in force; the idle one until an engine puts its own in force.
extern constinit TSessionContext* inForce;
}  // namespace sessioncontext

//! The context in force.
inline TSessionContext& SessionContext() { return *sessioncontext::inForce; }
