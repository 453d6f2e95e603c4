#include "market/OrderHost.h"

namespace {

constinit TNoSessionOrderHost noSession;

}  // namespace

IOrderHost& TSessionContext::OrderHost() const { return Parts.OrderHost ? *Parts.OrderHost : noSession; }
