#include "market/MarketHost.h"

#include <chrono>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "market/Valuation.h"

std::int32_t TNoSessionHost::WorkingDayAfter(std::int32_t date, int n) const {
    using namespace std::chrono;
    if (n <= 0) return date;
    try {
        sys_days day{Date1ToCalendar(date)};
        while (n > 0) {
            day += days{1};
            const weekday w{day};
            if (w != Saturday && w != Sunday) --n;
        }
        return TDate1(year_month_day{day}).Packed();
    } catch (const std::exception&) {
        return date;
    }
}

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

IMarketHost& TSessionContext::MarketHost() const { return Parts.MarketHost ? *Parts.MarketHost : noSession; }
IMarketDesk& TSessionContext::MarketDesk() const { return Parts.MarketDesk ? *Parts.MarketDesk : noWindow; }
