/*
 * Supplies the host and desk that callers get while the context in force has none installed, and
 * chooses between them and the installed ones on each call.
 */
#include "market/MarketHost.h"

#include "core/Exceptions.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "market/Valuation.h"

std::int32_t TNoSessionHost::WorkingDayAfter(std::int32_t date, int n) const {
    // No session holds no calendar: the lookup answers as for a date the
    // calendar does not hold.
    return CalendarWorkingDayAfter({}, date, n);
}

// With no list the span is empty, so callers can loop over it without a null check.
std::span<const TValuationRow> TNoSessionHost::ValuationRows() const {
    const TMpriceList* list = MpriceList();
    return list ? list->Rows() : std::span<const TValuationRow>();
}

TSignatureParts TNoSessionHost::SignText(const std::string&) {
    throw Exception("IMarketHost::SignText(): no session to sign in");
}

namespace {

constinit TNoSessionHost noSession;
constinit TNoWindowDesk noWindow;

}  // namespace

// Chosen anew per call: a reference kept from before an install still points at the fallback.
IMarketHost& TSessionContext::MarketHost() const { return Parts.MarketHost ? *Parts.MarketHost : noSession; }
IMarketDesk& TSessionContext::MarketDesk() const { return Parts.MarketDesk ? *Parts.MarketDesk : noWindow; }

IMarketHost& MarketHost() { return SessionContext().MarketHost(); }
IMarketDesk& MarketDesk() { return SessionContext().MarketDesk(); }
