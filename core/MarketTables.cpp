/*
 * Hashes path texts and keeps the id map in step with the one-entry memory of the group found
 * last.
 */
#include "core/MarketTables.h"

#include <cstring>

std::size_t TPathHash::operator()(std::string_view text) const {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    auto mix = [](std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * K;
        return h ^ (h >> 29);
    };
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = 0xCBF29CE484222325ull ^ (n * K);
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix(h, w);
    }
    if (n > 0) {
        // A 20-byte text gives two full words and this one, its last 4 bytes padded with zeros.
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = mix(h, w);
    }
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

TItemGroup* TMarketTables::LookUp(uint32_t gid) {
    const auto it = groups_.find(gid);
    if (it == groups_.end()) return nullptr;
    lastFound_ = {gid, it->second};
    return it->second;
}

void TMarketTables::Forget(TGroupMap::iterator entry) {
    if (entry == groups_.end()) return;
    // Must come before the erase: FindGroup would otherwise keep answering with the removed group.
    if (lastFound_.group == entry->second) lastFound_ = {};
    groups_.erase(entry);
}
