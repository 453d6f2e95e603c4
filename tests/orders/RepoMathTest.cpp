// The repo arithmetic against figures computed independently: the price
// chain of an ordinary repo order, the automatic repo's unit close price, the
// pledge count and the dates.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/Numbers.h"
#include "core/Rounding.h"
#include "orders/model/RepoMath.h"
#include "tests/support/PackedDateTime.h"

namespace {

using testenv::D;

// One row of the price chain: the inputs of an order, then the expected figures as text, so that
// the comparison also fixes how many decimals each figure is rounded to.
struct ChainCase {
    const char* name;
    double marketPrice, support, rate;
    std::int32_t trade, close;
    // Decimals of the close price and of the rounded open price; the open price as sent is not cut
    // to them.
    int decimals;
    // The open price is sent as computed; the close price grows from it
    // rounded, and the rate and yield are those of the prices sent.
    const char* sent;
    const char* closeP;
    const char* real;   // 6 decimals
    const char* yield;  // 4 decimals, "" when none
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChainCase; without it a failing case is printed as raw bytes.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class PriceChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(PriceChain, GivesTheFiguresOfTheOrder) {
    const ChainCase& c = GetParam();
    // Kept unrounded, because the rate and the yield below are measured from it: 99.99 raised by 3
    // % is 102.9897, not 102.99.
    const double open = repomath::RaisedPrice(c.marketPrice, c.support);
    int days = repomath::DaysBetween(c.trade, c.close).value();
    if (days == 0) days = 1;  // a new order's term is one day at least
    const int basis = repomath::Basis(c.trade);
    // For BinaryTie the open price 100.125 is first rounded to 100.13, and 30 days at 10 % make
    // that 100.95; starting from 100.12 would give 100.94.
    const double close = repomath::ClosePrice(open, c.rate, days, basis, c.decimals);
    EXPECT_EQ(FloatToTrimText(open, false), c.sent);
    EXPECT_EQ(FixedText(close, c.decimals), c.closeP);
    // Worked back from the rounded close price, so it seldom equals the rate typed: 0.85 on 100
    // over 31 days of 365 is 10.008065, not 10.
    EXPECT_EQ(FixedText(repomath::RealRate(open, close, days, basis).value(), 6), c.real);
    // The condition takes the true distance of the dates, not the term raised to 1 above, so a
    // close on the trading date has no yield. The yield takes no basis and counts 365 days even in
    // a leap year: LeapYearBasis gives 0.0273 x 365 = 9.9645, against a real rate of 0.0273 x 366
    // = 9.9918.
    const std::optional<double> yield = repomath::DaysBetween(c.trade, c.close).value() > 0
                                            ? repomath::Yield(open, close, days)
                                            : std::nullopt;
    EXPECT_EQ(yield ? FixedText(*yield, 4) : std::string(), c.yield);
    // An answer compares the open price rounded to the instrument's decimals.
    EXPECT_EQ(repomath::OpenPrice(c.marketPrice, c.support, c.decimals), RoundPrice(open, c.decimals));
}

INSTANTIATE_TEST_SUITE_P(
    Repo, PriceChain,
    ::testing::Values(
        ChainCase{"ThirtyOneDays", 100, 0, 10, D(2025, 3, 14), D(2025, 4, 14), 2, "100", "100.85", "10.008065",
                  "10.0081"},
        ChainCase{"LeapYearBasis", 100, 0, 10, D(2024, 3, 14), D(2024, 3, 15), 4, "100", "100.0273", "9.991800",
                  "9.9645"},
        ChainCase{"OpenSentAsComputed", 100.1256, 0, 10, D(2025, 3, 14), D(2025, 4, 14), 2, "100.1256", "100.98",
                  "10.047252", "10.0473"},
        ChainCase{"SupportCoefficient", 99.99, 3, 10, D(2025, 3, 14), D(2025, 4, 14), 2, "102.9897", "103.86",
                  "9.949617", "9.9496"},
        // 100.125 lies exactly between two hundredths: the close price
        // grows from it rounded half away from zero.
        ChainCase{"BinaryTie", 100.125, 0, 10, D(2025, 3, 14), D(2025, 4, 13), 2, "100.125", "100.95", "10.024969",
                  "10.0250"},
        ChainCase{"CloseOnTheTradingDate", 100, 0, 10, D(2025, 3, 14), D(2025, 3, 14), 2, "100", "100.03",
                  "10.950000", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both functions divide by the open price and the term, so a zero there, or a negative term for
// the yield, gives an empty result instead of a number.
TEST(RepoMath, NoRateWithoutAnOpenPriceOrATerm) {
    EXPECT_FALSE(repomath::RealRate(0, 100, 30, 365));
    EXPECT_FALSE(repomath::RealRate(100, 101, 0, 365));
    EXPECT_FALSE(repomath::Yield(0, 101, 30));
    EXPECT_FALSE(repomath::Yield(100, 101, -1));
    EXPECT_EQ(FixedText(repomath::Yield(100, 101, 30).value(), 4), "12.1667");
}

// No date is passed, and the year counts 365 days: 1000 + 1000 x 10 x 30 / 36500 = 1008.2192.
TEST(RepoMath, AutomaticRepoUnitClosePrice) {
    EXPECT_EQ(FixedText(repomath::PledgeUnitClose(1000, 10, 30), 4), "1008.2192");
    EXPECT_EQ(FloatToSpacedText(repomath::PledgeUnitClose(1000, 10, 30) * 5, 2), "5 041.10");
    EXPECT_EQ(FixedText(repomath::PledgeUnitClose(100, 10, 7), 4), "100.1918");
}

struct PledgeCase {
    double amount, price;
    std::int64_t count;
};

class PledgeCount : public ::testing::TestWithParam<PledgeCase> {};

// A part of a pledge counts as a whole one (1000 / 99.5 = 10.05 gives 11), but an exact multiple
// must not gain one from floating-point error: 22000 x 311.542 is 6853924, where a bare ceiling
// would give 22001.
TEST_P(PledgeCount, IsRoundedUpAndExactOnMultiples) {
    EXPECT_EQ(repomath::PledgeCount(GetParam().amount, GetParam().price), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Repo, PledgeCount,
                         ::testing::Values(PledgeCase{10000, 3000, 4}, PledgeCase{9000, 3000, 3},
                                           PledgeCase{1000, 300, 4}, PledgeCase{1000, 99.5, 11},
                                           PledgeCase{995, 99.5, 10},
                                           // Exact multiples whose float quotient lies a hair above.
                                           PledgeCase{6853924, 311.542, 22000}, PledgeCase{163446088, 4335.44, 37700},
                                           PledgeCase{15622382, 4245.2125, 3680}, PledgeCase{0, 100, 0}));

// An empty result keeps "cannot be valued" apart from a count of 0, which an amount of 0 gives.
TEST(RepoMath, APledgeWithoutAValueCountsNothing) {
    EXPECT_FALSE(repomath::PledgeCount(1000, 0));
    EXPECT_FALSE(repomath::PledgeCount(1000, -5));
}

TEST(RepoMath, TheAmountIsCutAndDoesNotWrap) {
    EXPECT_EQ(repomath::PledgeAmount(0.5, 3, 1), 1);
    EXPECT_EQ(repomath::ContractAmount(0.5, 3, 1), 1.5);
    // The cut decides the count: 1000.7 at 100 a piece needs 11 pledges, the same amount cut to
    // 1000 only 10.
    EXPECT_EQ(repomath::PledgeCount(repomath::ContractAmount(1.0007, 1000, 1), 100), 11);
    EXPECT_EQ(repomath::PledgeCount(repomath::PledgeAmount(1.0007, 1000, 1), 100), 10);
    // The amount here is 5 000 000 000, beyond 32 bits.
    EXPECT_EQ(repomath::PledgeCount(repomath::PledgeAmount(1, 5000000, 1000), 100), 50000000);
    // The divisor is cut toward zero first, and one that becomes 0 counts as 1: 2.7 divides by 2,
    // while 0.5 and -0.5 leave the factor at 1. The close volume in the answer dialog's tests
    // differs: there such a divisor leaves the field empty.
    EXPECT_EQ(repomath::ContractFactor(1, 0), 1);
    EXPECT_EQ(repomath::ContractFactor(1, 2.7), 0.5);
    EXPECT_EQ(repomath::ContractFactor(1, 0.5), 1);
    EXPECT_EQ(repomath::ContractFactor(1, -0.5), 1);
    EXPECT_EQ(repomath::ContractFactor(1, -2.7), -0.5);
}

TEST(RepoMath, Dates) {
    EXPECT_EQ(repomath::AddDays(D(2025, 2, 28), 7), D(2025, 3, 7));
    EXPECT_EQ(repomath::AddDays(D(2024, 2, 28), 7), D(2024, 3, 6));
    EXPECT_EQ(repomath::AddDays(D(2025, 3, 14), -7), D(2025, 3, 7));
    EXPECT_EQ(repomath::AddDays(D(9999, 12, 30), 1), D(9999, 12, 31));
    EXPECT_FALSE(repomath::AddDays(D(9999, 12, 31), 1)) << "off the calendar";
    // About 8 200 years, which passes the year 9999; the two calls after it try the ends of the
    // int range, where a plain 32-bit sum could overflow.
    EXPECT_FALSE(repomath::AddDays(D(2025, 3, 14), 3000000));
    EXPECT_FALSE(repomath::AddDays(D(2025, 3, 14), 2147483647));
    EXPECT_FALSE(repomath::AddDays(D(2025, 3, 14), -2147483647 - 1));
    EXPECT_EQ(repomath::DaysBetween(D(2025, 3, 14), D(2025, 4, 14)), 31);
    // The distance is signed, so a close before the trade is told by a negative number; only a
    // date that does not exist gives no value.
    EXPECT_EQ(repomath::DaysBetween(D(2025, 3, 14), D(2025, 3, 10)), -4);
    EXPECT_FALSE(repomath::DaysBetween(D(2025, 2, 31), D(2025, 3, 10)));
    EXPECT_EQ(repomath::Basis(D(2024, 3, 14)), 366);
    EXPECT_EQ(repomath::Basis(D(2025, 3, 14)), 365);
}

}  // namespace
