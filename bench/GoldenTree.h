#pragma once
// The golden market, sector and group of the tests' letters with the root
// groups they need, for benchmarks that hang instruments under them.
#include <memory>
#include <utility>
#include <vector>

#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "tests/support/MarketLetters.h"

namespace benchtree {

//! The root groups made; free them in reverse order, then ClearGroupPaths.
inline std::vector<std::unique_ptr<TItemGroup>> GoldenTree() {
    std::vector<std::unique_ptr<TItemGroup>> roots;
    for (auto [gid, type] : {std::pair<std::uint32_t, int>{2, wtMarkets}, {8, wtCurrencies}, {22, wtValuation}})
        roots.push_back(std::make_unique<TItemGroup>(gid, type, nullptr));
    marketletters::ApplyObject(marketletters::GoldenBody("object_market_full"));
    marketletters::ApplyObject(marketletters::GoldenBody("object_sector_full"));
    marketletters::ApplyObject(marketletters::GoldenBody("object_group_full"));
    return roots;
}

}  // namespace benchtree
