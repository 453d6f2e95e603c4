/*
 * Hands out the current library through an atomic pointer that does not own it.
 */
#include "trade/TradeLibrary.h"

#include <atomic>

namespace trade {

namespace {
std::atomic<Library*> gCurrent{nullptr};
}  // namespace

Library& Current() {
    // Pairs with SetCurrent's release, so setup done before it is visible here.
    if (Library* lib = gCurrent.load(std::memory_order_acquire)) return *lib;
    static Library unattached;
    return unattached;
}

void SetCurrent(Library* library) { gCurrent.store(library, std::memory_order_release); }

}  // namespace trade
