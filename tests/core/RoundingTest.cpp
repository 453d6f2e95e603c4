/*
 * Checks RoundDigits and RoundPrice against tables of value, digits and expected result, one
 * fixture for each table. Halves go away from zero as judged on the decimal text, except in
 * RoundPrice with code 0, which has a table of its own. The last test passes NaN and the
 * infinities through both functions.
 */
#include "core/Rounding.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct RoundCase {
    double value;
    int digits;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundCase.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value << " / " << c.digits; }

}  // namespace

class RoundDigitsTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundDigitsTest, HalfAwayFromZeroOnTheDecimalText) {
    EXPECT_DOUBLE_EQ(RoundDigits(GetParam().value, GetParam().digits), GetParam().expected);
}

// 9.999 and 99.995 carry into a new leading digit. 0.125 is an exact half in binary and gives
// 0.13, where half to even would give 0.12.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundDigitsTest,
    ::testing::Values(RoundCase{2.675, 2, 2.68},  // the double lies below 2.675; its text does not
                      RoundCase{-1.5, 0, -2}, RoundCase{-2.5, 0, -3}, RoundCase{0.5, 0, 1},
                      RoundCase{0.4999, 0, 0}, RoundCase{9.999, 2, 10}, RoundCase{99.995, 2, 100},
                      RoundCase{1.2345, 3, 1.235}, RoundCase{1.2344, 3, 1.234}, RoundCase{123.456, 0, 123},
                      RoundCase{0, 2, 0}, RoundCase{-0.004, 2, 0}, RoundCase{0.125, 2, 0.13},
                      RoundCase{1e15 + 0.5, 0, 1e15 + 1},  // the half is exact at this size too
                      RoundCase{1.23456789012, 10, 1.23456789},  // more than 8 digits: 8
                      RoundCase{1.7, -1, 2},                     // fewer than 0: 0
                      RoundCase{1e300, 2, 1e300}, RoundCase{-1e300, 0, -1e300}));

class RoundPriceTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundPriceTest, HalfAwayFromZeroToTheCodesDecimals) {
    EXPECT_DOUBLE_EQ(RoundPrice(GetParam().value, GetParam().digits), GetParam().expected);
}

// The double nearest 1.005 lies just below it, so plain two-decimal printing gives 1.00; the
// expected 1.01 needs the decimal text to decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundPriceTest,
    ::testing::Values(RoundCase{0, 4, 0}, RoundCase{1.23456, 4, 1.2346}, RoundCase{-1.23456, 4, -1.2346},
                      RoundCase{1.2344, 4, 1.2344}, RoundCase{1.005, 2, 1.01}, RoundCase{-1.005, 2, -1.01},
                      RoundCase{2.675, 2, 2.68}, RoundCase{1.25, 1, 1.3}, RoundCase{1.24, 1, 1.2},
                      RoundCase{1.0000005, 6, 1.000001}, RoundCase{9.99995, 4, 10},
                      RoundCase{0.1235, 3, 0.124},  // codes without a row: the same rule
                      RoundCase{0.1234, 3, 0.123}, RoundCase{1e300, 2, 1e300}, RoundCase{-1e300, 4, -1e300}));

// Code 0 has no guard digits: the value is printed whole as the plain
// conversion prints it, which takes an exact half to the even neighbour.
class RoundPriceWholeTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundPriceWholeTest, PrintedWithoutDecimalsAndNeverAdjusted) {
    EXPECT_DOUBLE_EQ(RoundPrice(GetParam().value, GetParam().digits), GetParam().expected);
}

// 2.5 goes down to 2 and 3.5 up to 4, both even. 2.5000001 is already past the half and gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundPriceWholeTest,
    ::testing::Values(RoundCase{2.5, 0, 2}, RoundCase{-2.5, 0, -2}, RoundCase{3.5, 0, 4}, RoundCase{0.5, 0, 0},
                      RoundCase{2.4, 0, 2}, RoundCase{2.6, 0, 3}, RoundCase{2.5000001, 0, 3},
                      RoundCase{-3.5, 0, -4}, RoundCase{1e300, 0, 1e300},
                      RoundCase{4.5, -2, 4}));  // fewer than 0: as 0

TEST(RoundingTest, NonFiniteValuesComeBackUnchanged) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Digits 0 is included because RoundPrice follows a different rule there.
    for (int digits : {0, 2, 4}) {
        // NaN never compares equal, even to itself, hence isnan instead of EXPECT_EQ.
        EXPECT_TRUE(std::isnan(RoundDigits(nan, digits)));
        EXPECT_TRUE(std::isnan(RoundPrice(nan, digits)));
        EXPECT_EQ(RoundDigits(inf, digits), inf);
        EXPECT_EQ(RoundDigits(-inf, digits), -inf);
        EXPECT_EQ(RoundPrice(inf, digits), inf);
        EXPECT_EQ(RoundPrice(-inf, digits), -inf);
    }
}
