#pragma once
// The word of a shared area that its waiters sleep on (see trade/Wake.h).
#include <cstdint>

namespace trade {

//! The word and how many wait on it; 8 bytes in an area's control block.
struct WakeWord {
    std::uint32_t seq;
    std::uint32_t waiters;
};
static_assert(sizeof(WakeWord) == 8);

}  // namespace trade
