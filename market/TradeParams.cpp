#include "market/TradeParams.h"

void TTradeParams::Clear() {
    PriceStep = CalcPriceDispPerc = LastDealPriceDispPerc = 0;
    SpreadAll = SpreadOne = 0;
    SwiftDiv = BuyLim = SellLim = CmsnAddFixed = CmsnAddBrPerc = 0;
}

double TTradeParams::PriceVolume(double price, std::int32_t quantity) const {
    const double atom = Atom ? Atom : 1;
    const double zoom = PriceZoom ? PriceZoom : 1;
    return static_cast<double>(quantity) * price * atom / zoom;
}
