#include "orders/model/OrderPriceBand.h"

#include <array>

#include "core/Numbers.h"
#include "core/Str.h"
#include "orders/model/OrderEntry.h"

namespace {

constexpr double Tolerance = 0.00001;

struct Band {
    double lower, upper;
    bool Outside(double x) const { return x > upper + Tolerance || x < lower - Tolerance; }
};

Band Around(double r, double p) { return {r - r * 0.01 * p, r + r * 0.01 * p}; }

}  // namespace

std::string FillPercent(const std::string& text, const std::string& value) {
    const std::size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + 2);
}

namespace {

//! A rule of the band: where it applies, the price it is around and how far
//! (per cent) a price may be from it.
struct Check {
    int code;
    bool applies;
    double reference, percent;
};

// The waiting mode of a French auction: a price outside the band around the
// last deal while the other side has orders.
std::string AuctionWaiting(const TPriceBandInput& in) {
    const bool buy = in.direction == 0, sell = in.direction == 1;
    const double r = in.lastDeal != 0 ? in.lastDeal : in.previousLast;
    const bool opposite = (sell && in.bestBuy != 0) || (buy && in.bestSell != 0);
    if (in.auctPers == 0 || r == 0 || !opposite) return {};
    const Band b = Around(r, in.auctPers);
    const int vp = in.visualPrecision;
    if (in.price > b.upper + Tolerance)
        return FillPercent("Режим ожидания (франк.аукцион): max (%s)", FloatToSpacedText(b.upper, vp));
    if (in.price < b.lower - Tolerance)
        return FillPercent("Режим ожидания (франк.аукцион): min (%s)", FloatToSpacedText(b.lower, vp));
    return {};
}

// The rules in the order they are tried: the last one a price breaks is the
// one told.
std::array<Check, 5> ChecksOf(const TPriceBandInput& in) {
    const bool buy = in.direction == 0, sell = in.direction == 1;
    const double average = in.average != 0 ? in.average : in.previousAverage;
    return {{
        {1003, average != 0 && (in.bestSell == 0 || (in.bestBuy == 0 && in.percent != 0)), average, in.percent},
        {1001, buy && in.bestBuy != 0 && in.buyLim != 0, in.bestBuy, in.buyLim},
        {1002, sell && in.bestSell != 0 && in.sellLim != 0, in.bestSell, in.sellLim},
        {1005, in.calcPriceDispPerc != 0 && average != 0, average, in.calcPriceDispPerc},
        {1004, in.lastDealPriceDispPerc != 0 && in.lastDeal != 0, in.lastDeal, in.lastDealPriceDispPerc},
    }};
}

//! The short text of a rule's code; the long one follows it.
int ShortTextId(int code) {
    switch (code) {
    case 1001: return 715;
    case 1002: return 717;
    case 1003: return 719;
    case 1005: return 721;
    default: return 723;
    }
}

}  // namespace

TPriceBand CheckPriceBand(const TPriceBandInput& in) {
    TPriceBand out;
    const double x = in.price;
    if (x == 0) return out;
    const int vp = in.visualPrecision;
    out.waiting = AuctionWaiting(in);
    double percent = 0;
    for (const Check& c : ChecksOf(in)) {
        if (!c.applies) continue;
        const Band b = Around(c.reference, c.percent);
        if (!b.Outside(x)) continue;
        out.code = c.code;
        percent = c.percent;
        out.bounds = " min (" + FloatToSpacedText(b.lower, vp) + ") max (" + FloatToSpacedText(b.upper, vp) + ")";
    }
    if (out.code == 0) return out;
    const int shortId = ShortTextId(out.code);
    const std::string value = FloatToTrimText(percent, true);
    out.shortText = FillPercent(Str(shortId), value);
    out.longText = FillPercent(Str(shortId + 1), value);
    out.headline = Str(out.code == 1005 ? 714 : 713);
    out.blocks = out.code == 1004 || out.code == 1005;
    out.color = out.blocks ? entrycolors::Red : entrycolors::Green;
    return out;
}
