#include "market/PriceIndex.h"

#include <cmath>

#include "core/Numbers.h"

namespace {

// A price that is no number (a damaged letter) has no place among the
// levels: it would stand equal to every price of the ordered map.
bool Indexed(const TPricedOrder& e) { return e.kind != TPricedOrder::None && !std::isnan(e.price); }

}  // namespace

void TPriceIndex::Level::Count(const TPricedOrder& e, std::uint32_t sign) {
    // Unsigned sums: taking out adds the two's complement, which wraps back.
    if (e.kind == TPricedOrder::Repo) {
        repoQuantity += sign * e.quantity;
        repoRest += sign * e.rest;
    } else {
        limitQuantity += sign * e.quantity;
        limitRest += sign * e.rest;
    }
}

void TPriceIndex::Add(const TPricedOrder& e) {
    if (!Indexed(e)) return;
    Level& level = levels_[e.price];
    ++level.orders;
    level.Count(e, 1);
}

void TPriceIndex::Remove(const TPricedOrder& e) {
    if (!Indexed(e)) return;
    const auto it = levels_.find(e.price);
    if (it == levels_.end()) return;
    Level& level = it->second;
    level.Count(e, static_cast<std::uint32_t>(-1));
    if (--level.orders == 0) levels_.erase(it);
}

bool TPriceIndex::Move(const TPricedOrder& before, const TPricedOrder& now) {
    if (!Indexed(before) || !Indexed(now) || before.price != now.price) return false;
    const auto it = levels_.find(before.price);
    if (it == levels_.end()) return false;
    it->second.Count(before, static_cast<std::uint32_t>(-1));
    it->second.Count(now, 1);
    return true;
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
