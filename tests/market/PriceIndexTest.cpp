// The own orders of an instrument by price: what an order puts in comes out
// again whether it leaves, changes its price or moves in place at its
// price, limit and repo orders are summed apart, and a level goes with its
// last order.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "market/PriceIndex.h"

namespace {

struct Sums {
    std::uint32_t quantity = 0, rest = 0;
    bool operator==(const Sums&) const = default;
};

Sums At(const TPriceIndex& index, double price, bool repo) {
    Sums s;
    index.Sum(price, repo, s.quantity, s.rest);
    return s;
}

constexpr TPricedOrder Limit(double price, std::uint32_t quantity, std::uint32_t rest) {
    return {TPricedOrder::Limit, price, quantity, rest};
}
constexpr TPricedOrder Repo(double price, std::uint32_t quantity, std::uint32_t rest) {
    return {TPricedOrder::Repo, price, quantity, rest};
}

struct MoveCase {
    const char* name;
    TPricedOrder before, now;
    bool moved;  // in place; otherwise nothing changed
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

// Beside another order of 7 (rest 3) at 100, the order moves in place only
// at its own price; the sums are then those of a removal and an addition,
// and both orders leave the index empty.
TEST_P(Moves, InPlaceOnlyAtTheSamePrice) {
    const MoveCase& c = GetParam();
    TPriceIndex index;
    const TPricedOrder other = Limit(100, 7, 3);
    index.Add(other);
    index.Add(c.before);
    TPriceIndex expected;
    expected.Add(other);
    expected.Add(c.moved ? c.now : c.before);

    EXPECT_EQ(index.Move(c.before, c.now), c.moved);
    for (double price : {100.0, 101.0})
        for (bool repo : {false, true}) EXPECT_EQ(At(index, price, repo), At(expected, price, repo)) << price << repo;

    index.Remove(c.moved ? c.now : c.before);
    index.Remove(other);
    EXPECT_TRUE(index.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    PriceIndex, Moves,
    ::testing::Values(MoveCase{"RestDown", Limit(100, 10, 8), Limit(100, 10, 2), true},
                      MoveCase{"RestToZero", Limit(100, 10, 8), Limit(100, 10, 0), true},
                      MoveCase{"LimitToRepo", Limit(100, 10, 8), Repo(100, 10, 8), true},
                      MoveCase{"OtherPrice", Limit(100, 10, 8), Limit(101, 10, 8), false},
                      MoveCase{"ToNone", Limit(100, 10, 8), TPricedOrder{}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PriceIndex, NothingMovesAtALevelNotHeld) {
    TPriceIndex index;
    index.Add(Limit(100, 5, 5));
    EXPECT_FALSE(index.Move(Limit(99, 5, 5), Limit(99, 5, 1)));
    EXPECT_EQ(At(index, 99, false), Sums{});
    EXPECT_EQ(At(index, 100, false), (Sums{5, 5}));
}

TEST(PriceIndex, LimitAndRepoOrdersAreSummedApartWithinTheTolerance) {
    TPriceIndex index;
    index.Add(Limit(100.0, 1, 1));
    index.Add(Limit(99.999995, 2, 2));
    index.Add(Repo(100.000004, 4, 3));
    index.Add(Limit(100.00002, 8, 8));
    EXPECT_EQ(At(index, 100, false), (Sums{3, 3}));
    EXPECT_EQ(At(index, 100, true), (Sums{4, 3}));
}

// A price that is no number (a damaged letter) counts nowhere: it neither
// takes the orders of another price nor hides them, and it leaves as it came.
TEST(PriceIndex, APriceThatIsNoNumberCountsNowhere) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TPriceIndex index;
    index.Add(Limit(nan, 9, 9));
    index.Add(Limit(100, 5, 4));
    index.Add(Limit(101, 2, 2));
    EXPECT_EQ(At(index, 100, false), (Sums{5, 4}));
    EXPECT_EQ(At(index, 101, false), (Sums{2, 2}));
    EXPECT_FALSE(index.Move(Limit(nan, 9, 9), Limit(nan, 9, 1)));
    index.Remove(Limit(nan, 9, 9));
    EXPECT_EQ(At(index, 100, false), (Sums{5, 4}));
    index.Remove(Limit(100, 5, 4));
    index.Remove(Limit(101, 2, 2));
    EXPECT_TRUE(index.Empty());
}

}  // namespace
