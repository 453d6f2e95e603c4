#pragma once
// The price-band warning of the order dialogs: a price compared with the
// instrument's reference prices and the percentage limits of its trading
// parameters. Pure: the dialogs show what it answers.
//
// A band around a reference r with percentage p is r -/+ r * 0.01 * p; a
// price outside it by more than the values' tolerance (0.00001) fails, so a
// price on a bound is inside whatever binary floating point makes of the
// bound. A band is checked only when its percentage and its reference are
// not 0 (the average-price band's own rule aside); the last failing band
// wins.
#include <cstdint>
#include <string>

struct TPriceBandInput {
    double price = 0;
    //! 0 buy, 1 sell, -1 none.
    int direction = -1;
    double bestBuy = 0, bestSell = 0;
    double lastDeal = 0;
    //! The day's weighted average, the previous one, the previous day's last.
    double average = 0, previousAverage = 0, previousLast = 0;
    double percent = 0;
    double buyLim = 0, sellLim = 0;
    double calcPriceDispPerc = 0, lastDealPriceDispPerc = 0;
    //! The sector's waiting-mode percentage.
    std::uint32_t auctPers = 0;
    int visualPrecision = 2;
};

struct TPriceBand {
    //! 0 inside every band, else 1001..1005.
    int code = 0;
    //! Codes 1004 and 1005 may not be crossed.
    bool blocks = false;
    std::string headline, shortText, longText, bounds, waiting;
    //! The colour of the three labels (0x00BBGGRR).
    std::uint32_t color = 0;
};

//! Nothing to say for a price of 0 (the caller empties its labels).
TPriceBand CheckPriceBand(const TPriceBandInput& in);
//! The text with its first "%s" replaced (a bare "%" after it stays as it is).
std::string FillPercent(const std::string& text, const std::string& value);
