/*
 * Asks the session context anew on every call, caching nothing.
 */
#include "core/ProtocolServices.h"

#include "core/SessionContext.h"

IProtocolServices* ProtocolServices() { return SessionContext().ProtocolServices(); }
