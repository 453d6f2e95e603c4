#include "market/PriceIndex.h"

#include "core/Numbers.h"

void TPriceIndex::Add(const TPricedOrder& e) {
    if (e.kind == TPricedOrder::None) return;
    Level& level = levels_[e.price];
    ++level.orders;
    if (e.kind == TPricedOrder::Repo) {
        level.repoQuantity += e.quantity;
        level.repoRest += e.rest;
    } else {
        level.limitQuantity += e.quantity;
        level.limitRest += e.rest;
    }
}

void TPriceIndex::Remove(const TPricedOrder& e) {
    if (e.kind == TPricedOrder::None) return;
    const auto it = levels_.find(e.price);
    if (it == levels_.end()) return;
    Level& level = it->second;
    if (e.kind == TPricedOrder::Repo) {
        level.repoQuantity -= e.quantity;
        level.repoRest -= e.rest;
    } else {
        level.limitQuantity -= e.quantity;
        level.limitRest -= e.rest;
    }
    if (--level.orders == 0) levels_.erase(it);
}

void TPriceIndex::Sum(double price, bool repo, std::uint32_t& quantity, std::uint32_t& rest) const {
    quantity = rest = 0;
    // Prices within the tolerance of four-decimal values are one price.
    for (auto it = levels_.lower_bound(price - 0.00001); it != levels_.end() && it->first < price + 0.00001; ++it) {
        if (!Fix4Equal(it->first, price)) continue;
        quantity += repo ? it->second.repoQuantity : it->second.limitQuantity;
        rest += repo ? it->second.repoRest : it->second.limitRest;
    }
}
