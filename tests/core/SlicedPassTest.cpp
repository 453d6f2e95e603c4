// A pass over a long list made in slices: every member is visited once a
// pass, in the list's order, never more than a slice at a time, whatever
// the list does meanwhile.
#include "core/SlicedPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

struct PassCase {
    const char* name;
    std::size_t members;
    std::size_t slice;
    std::size_t slices;  // the slices the pass takes
};

class SlicedPassCases : public ::testing::TestWithParam<PassCase> {};

TEST_P(SlicedPassCases, VisitsEveryMemberOnceInOrderASliceATime) {
    const PassCase& c = GetParam();
    TSlicedPass pass(c.slice);
    std::vector<std::size_t> visited;
    EXPECT_TRUE(pass.Slice(c.members, [&](std::size_t i) { visited.push_back(i); }));  // none under way
    EXPECT_TRUE(visited.empty());
    ASSERT_TRUE(pass.Start());
    std::size_t slices = 0;
    for (bool over = false; !over;) {
        ASSERT_LT(slices, c.members + 2);
        const std::size_t before = visited.size();
        over = pass.Slice(c.members, [&](std::size_t i) { visited.push_back(i); });
        EXPECT_LE(visited.size() - before, std::max<std::size_t>(c.slice, 1));
        ++slices;
        // A tick that comes during the pass leaves it to go on.
        if (!over) {
            EXPECT_FALSE(pass.Start());
        }
    }
    EXPECT_EQ(slices, c.slices);
    EXPECT_FALSE(pass.Running());
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < c.members; ++i) expected.push_back(i);
    EXPECT_EQ(visited, expected);
    // The next tick begins a new pass from the first member.
    ASSERT_TRUE(pass.Start());
    visited.clear();
    pass.Slice(c.members, [&](std::size_t i) { visited.push_back(i); });
    if (c.members > 0) {
        EXPECT_EQ(visited.front(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SlicedPassCases,
                         ::testing::Values(PassCase{"empty", 0, 500, 1}, PassCase{"within_one_slice", 499, 500, 1},
                                           PassCase{"exactly_one_slice", 500, 500, 1},
                                           PassCase{"a_slice_and_one", 501, 500, 2},
                                           PassCase{"market", 10000, 500, 20}, PassCase{"slice_of_one", 5, 1, 5},
                                           PassCase{"slice_of_none_is_one", 3, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list grows or shrinks between slices: the pass goes to its end as it
// is at each slice, and never visits a place past it.
TEST(SlicedPass, FollowsTheListsLengthAtEachSlice) {
    TSlicedPass pass(4);
    std::size_t members = 10;
    std::vector<std::size_t> visited;
    ASSERT_TRUE(pass.Start());
    auto visit = [&](std::size_t i) {
        EXPECT_LT(i, members);
        visited.push_back(i);
    };
    EXPECT_FALSE(pass.Slice(members, visit));  // 0..3
    members = 14;
    EXPECT_FALSE(pass.Slice(members, visit));  // 4..7
    members = 6;
    EXPECT_TRUE(pass.Slice(members, visit));  // nothing left below 6
    EXPECT_EQ(visited, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(pass.Start());
    pass.Stop();
    EXPECT_FALSE(pass.Running());
    EXPECT_TRUE(pass.Slice(members, visit));
    EXPECT_EQ(visited.size(), 8u);
}

}  // namespace
