#include "market/TradeParams.h"

void TTradeParams::Clear() {
    PriceStep = CalcPriceDispPerc = LastDealPriceDispPerc = 0;
    SpreadAll = SpreadOne = 0;
    SwiftDiv = BuyLim = SellLim = CmsnAddFixed = CmsnAddBrPerc = 0;
}

double TTradeParams::PriceVolume(double price, std::int32_t quantity) const {
    // In extended precision, handed out as a double: worked in doubles the
    // steps round one by one, and a volume can come out a cent higher
    // (20793 x 4.4265 x 40 / 52 is 70800.16499999..., not 70800.165000...).
    const long double atom = Atom ? Atom : 1;
    const long double zoom = PriceZoom ? PriceZoom : 1;
    return static_cast<double>(static_cast<long double>(quantity) * price * atom / zoom);
}
