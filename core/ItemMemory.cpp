#include "core/ItemMemory.h"

#include <sys/mman.h>

#include <algorithm>

namespace {

constexpr std::uintptr_t kStepMask = ItemMemory::CommitStep - 1;

}  // namespace

ItemMemory::ItemMemory(std::size_t reserve) {
    reserve = (reserve + kStepMask) & ~kStepMask;
    if (reserve == 0) return;
    // One step more than asked, so that the range can start on a step
    // boundary: a huge page needs its 2 MB aligned.
    const std::size_t mapped = reserve + CommitStep;
    void* p = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kStepMask) & ~kStepMask;
    // The slack on both sides goes back at once.
    if (aligned > start) munmap(p, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + reserve) munmap(reinterpret_cast<void*>(aligned + reserve), end - (aligned + reserve));
    base_ = next_ = reinterpret_cast<char*>(aligned);
    reserved_ = reserve;
}

ItemMemory::~ItemMemory() {
    if (base_) munmap(base_, reserved_);
}

ItemMemory& ItemMemory::MakeShared() {
    static ItemMemory* const pool = new ItemMemory(SharedReserve);
    shared_.store(pool, std::memory_order_release);
    return *pool;
}

bool ItemMemory::Adopt(std::thread::id self) {
    std::thread::id none{};
    return owner_.compare_exchange_strong(none, self, std::memory_order_relaxed) || none == self;
}

void* ItemMemory::Carve(std::size_t c, std::size_t asked) {
    if (remotePending_.load(std::memory_order_acquire)) {
        TakeRemote();
        if (Block* block = free_[c]) {
            free_[c] = block->next;
            return block;
        }
    }
    const std::size_t size = c * 8;
    // A size that is a multiple of 16 may be a type aligned to 16.
    char* at = next_;
    if (size % 16 == 0) at = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(at) + 15) & ~std::uintptr_t{15});
    char* end = at + size;
    if (static_cast<std::size_t>(end - base_) > committed_) {
        const std::size_t need = static_cast<std::size_t>(end - base_);
        if (!base_ || need > reserved_) return ::operator new(asked);
        const std::size_t grown = (need + kStepMask) & ~kStepMask;
        char* from = base_ + committed_;
        if (mprotect(from, grown - committed_, PROT_READ | PROT_WRITE) != 0) return ::operator new(asked);
        // Best effort: without huge pages the range still works, page by page.
        madvise(from, grown - committed_, MADV_HUGEPAGE);
        committed_ = grown;
    }
    // The few bytes skipped for alignment hold a block of their own size.
    if (at != next_) Push(next_, static_cast<std::size_t>(at - next_) / 8);
    next_ = end;
    return at;
}

void ItemMemory::ReleaseRemote(void* p, std::size_t size) noexcept {
    try {
        const std::lock_guard<std::mutex> lock(remoteLock_);
        remote_.emplace_back(p, size);
        remotePending_.store(true, std::memory_order_release);
    } catch (...) {
        // Without room to note it the block is lost, never handed out twice.
    }
}

void ItemMemory::TakeRemote() {
    std::vector<std::pair<void*, std::size_t>> taken;
    {
        const std::lock_guard<std::mutex> lock(remoteLock_);
        taken.swap(remote_);
        remotePending_.store(false, std::memory_order_relaxed);
    }
    for (const auto& [p, size] : taken) Push(p, ClassOf(size));
}
