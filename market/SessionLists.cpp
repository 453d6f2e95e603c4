/*
 * Publishes four market lists in the session context and restores the earlier pointers in the
 * destructor body, before the lists themselves are destroyed. Charts receives the context before
 * previous_ is copied.
 */
#include "market/SessionLists.h"

TSessionLists::TSessionLists(TSessionContext& context) : Charts(context), context_(context), previous_(context.Parts) {
    TSessionParts& parts = context_.Parts;
    parts.TradingLists = &Trading;
    parts.MpriceList = &Mprices;
    parts.NtradeList = &Ntrades;
    parts.CommandList = &Commands;
}

TSessionLists::~TSessionLists() {
    TSessionParts& parts = context_.Parts;
    parts.TradingLists = previous_.TradingLists;
    parts.MpriceList = previous_.MpriceList;
    parts.NtradeList = previous_.NtradeList;
    parts.CommandList = previous_.CommandList;
}
