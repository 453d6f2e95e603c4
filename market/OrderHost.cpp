/*
 * Picks the order host of the context in force, or a do-nothing one instead.
 */
#include "market/OrderHost.h"

#include "core/SessionContext.h"

namespace {

constinit TNoSessionOrderHost noSession;

}  // namespace

IOrderHost& TSessionContext::OrderHost() const { return Parts.OrderHost ? *Parts.OrderHost : noSession; }

IOrderHost& OrderHost() { return SessionContext().OrderHost(); }
