/*
 * Keeps one bit per stretch of a mapped view and asks the kernel to populate a stretch the first
 * time a write range touches it. Reset must come first, as it sizes the bitmap; Prepare turns a
 * byte range into stretch numbers. An EINVAL answer turns the advice off for every AreaPages
 * object in the process.
 */
#include "trade/AreaPages.h"

#include <algorithm>
#include <cerrno>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace trade {

namespace {

// Cleared when the kernel does not know the advice: no later call asks.
std::atomic<bool> gPopulates{true};

}  // namespace

void AreaPages::Reset(std::uint8_t* base, std::size_t size) {
    base_ = base;
    size_ = base ? size : 0;
    // Rounds up to whole 64-bit words, each covering 16 MiB: a 20 MiB view has 80 stretches and
    // gets 2 words.
    const std::size_t words = (size_ + kStretch * 64 - 1) / (kStretch * 64);
    done_ = words ? std::make_unique<std::atomic<std::uint64_t>[]>(words) : nullptr;
}

void AreaPages::Prepare(std::size_t offset, std::size_t size) {
    if (!base_ || size == 0 || offset >= size_) return;
    // The last byte decides, so offset 300000 with size 300000 covers stretches 1 to 2.
    const std::size_t last = (std::min(offset + size, size_) - 1) / kStretch;
    for (std::size_t s = offset / kStretch; s <= last; ++s) PrepareStretch(s);
}

bool AreaPages::Prepared(std::size_t offset) const {
    if (!base_ || offset >= size_) return false;
    const std::size_t s = offset / kStretch;
    return (done_[s / 64].load(std::memory_order_relaxed) >> (s % 64)) & 1;
}

void AreaPages::PrepareStretch(std::size_t s) {
    std::atomic<std::uint64_t>& word = done_[s / 64];
    const std::uint64_t bit = std::uint64_t{1} << (s % 64);
    if (word.load(std::memory_order_relaxed) & bit) return;
    // Set before the kernel is asked, so a refused stretch is not tried again.
    word.fetch_or(bit, std::memory_order_relaxed);
    if (!gPopulates.load(std::memory_order_relaxed)) return;
    // The view's start is page-aligned, and so is every stretch.
    const std::size_t from = s * kStretch;
    const std::size_t length = std::min(kStretch, size_ - from);
    if (::madvise(base_ + from, length, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
        gPopulates.store(false, std::memory_order_relaxed);
}

}  // namespace trade
