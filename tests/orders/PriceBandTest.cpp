// The price-band warning: which band a price fails, its texts and bounds,
// the bands that block, prices on a bound, and references of 0.
#include <gtest/gtest.h>

#include "core/Str.h"
#include "orders/model/OrderEntry.h"
#include "orders/model/OrderPriceBand.h"

namespace {

// One row of the table. The name becomes part of the generated test name, so it must be unique and
// hold only letters, digits or underscores. A code of 0 means no band fails, and the rows then
// expect empty bounds.
struct BandCase {
    const char* name;
    TPriceBandInput in;
    int code;
    const char* bounds;
};

// Direction 0 is the buying side in the rows below and 1 the selling side. Fields not set here
// keep the defaults of TPriceBandInput.
TPriceBandInput Input(double price, int direction) {
    TPriceBandInput in;
    in.price = price;
    in.direction = direction;
    in.bestSell = 1;  // a best sell price keeps the average band quiet unless set
    return in;
}

// Takes the input by value and returns the changed copy, so calls can nest. The inner change is
// applied first and the outer one last.
template <class F>
TPriceBandInput With(TPriceBandInput in, F f) {
    f(in);
    return in;
}

class Band : public ::testing::TestWithParam<BandCase> {
protected:
    // The expected bounds are English text, so the language switch goes to 0 for each row and back
    // to 1 afterwards, since it is a global shared with other tests.
    void SetUp() override { LangRus = 0; }
    void TearDown() override { LangRus = 1; }
};

TEST_P(Band, TheLastFailingBandWinsWithItsBounds) {
    const BandCase& c = GetParam();
    const TPriceBand band = CheckPriceBand(c.in);
    EXPECT_EQ(band.code, c.code);
    EXPECT_EQ(band.bounds, c.bounds);
    EXPECT_EQ(band.blocks, c.code == 1004 || c.code == 1005);
    // The colour is compared only when a band fails; a row with code 0 says nothing about it.
    if (c.code) {
        EXPECT_EQ(band.color, c.code >= 1004 ? entrycolors::Red : entrycolors::Green);
    }
}

// Captures by value because the returned lambda outlives the arguments. With best 100 and limit 5
// the band is 95 to 105, so 105 passes and 105.01 fails.
const auto BuyLim = [](double best, double lim) { return [=](TPriceBandInput& in) { in.bestBuy = best, in.buyLim = lim; }; };
const auto LastDeal = [](double last, double perc) {
    return [=](TPriceBandInput& in) { in.lastDeal = last, in.lastDealPriceDispPerc = perc; };
};
// Puts bestSell back to 0, undoing the 1 from Input, because this band speaks up only without a
// best sell price. A percent of 0 shrinks the band to the average itself, so 100.5 against 100
// fails.
const auto Average = [](double avg, double perc) {
    return [=](TPriceBandInput& in) { in.bestSell = 0, in.average = avg, in.percent = perc; };
};

INSTANTIATE_TEST_SUITE_P(
    Cases, Band,
    ::testing::Values(
        BandCase{"BuyInside", With(Input(105, 0), BuyLim(100, 5)), 0, ""},
        BandCase{"BuyOutside", With(Input(105.01, 0), BuyLim(100, 5)), 1001, " min (95.00) max (105.00)"},
        BandCase{"SellNotCheckedAgainstBuyLim", With(Input(105.01, 1), BuyLim(100, 5)), 0, ""},
        BandCase{"LastDealBlocks", With(Input(56, 0), LastDeal(50, 10)), 1004, " min (45.00) max (55.00)"},
        BandCase{"LaterBandWins", With(With(Input(105.01, 0), BuyLim(100, 5)), LastDeal(50, 10)), 1004,
                 " min (45.00) max (55.00)"},
        BandCase{"AverageWithNoBestSell", With(Input(100.5, 0), Average(100, 0)), 1003, " min (100.00) max (100.00)"},
        BandCase{"AverageItself", With(Input(100, 0), Average(100, 0)), 0, ""},
        // Bounds that binary floating point puts beside the price: on a bound is inside.
        BandCase{"OnTheUpperBound", With(Input(0.77, 0), LastDeal(0.7, 10)), 0, ""},
        BandCase{"OnTheLowerBound", With(Input(0.99, 0), LastDeal(1.1, 10)), 0, ""},
        BandCase{"OnTheLowerBoundToo", With(Input(1.98, 0), LastDeal(2.2, 10)), 0, ""},
        // A new instrument without averages blocks nothing.
        BandCase{"ZeroReference", With(Input(100, 0), [](TPriceBandInput& in) { in.calcPriceDispPerc = 10; }), 0, ""},
        BandCase{"ZeroPrice", With(Input(0, 0), LastDeal(50, 10)), 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST has no fixture, so it switches the language itself and restores it at the end. The
// band here is 97.5 to 102.5, which 105.01 exceeds.
TEST(BandTexts, ThePercentageIsWrittenPlainIntoTheTextsFirstPlaceholder) {
    LangRus = 0;
    TPriceBandInput in = Input(105.01, 0);
    in.bestBuy = 100;
    in.buyLim = 2.5;
    const TPriceBand band = CheckPriceBand(in);
    EXPECT_EQ(band.shortText, "from the best buy price, exceeds 2.5% (code 1001)");
    EXPECT_EQ(band.headline, Str(713));
    // Only the first placeholder is filled; the second %s must survive.
    EXPECT_EQ(FillPercent("a %s% b %s", "5"), "a 5% b %s");
    LangRus = 1;
}

// Expects Russian text without setting the language, so LangRus must be 1 on entry. For a buy the
// opposite price is the best sell: at 0 the text is empty, at 101 it gives 100 plus 10%, or
// 110.00.
TEST(BandTexts, TheWaitingModeTextNeedsTheOppositeBestPrice) {
    TPriceBandInput in = Input(120, 0);
    in.auctPers = 10;
    in.lastDeal = 100;
    in.bestSell = 0;
    EXPECT_EQ(CheckPriceBand(in).waiting, "");
    in.bestSell = 101;
    EXPECT_EQ(CheckPriceBand(in).waiting, "Режим ожидания (франк.аукцион): max (110.00)");
}

}  // namespace
