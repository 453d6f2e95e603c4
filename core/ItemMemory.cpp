#include "core/ItemMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::uintptr_t kStepMask = ItemMemory::CommitStep - 1;

}  // namespace

// The thread that faults in the steps committed ahead. It is told each new
// stretch (they follow one another) and works through them in order; a
// kernel that does not know how to fault a range in without touching it
// ends the work for good. Only the kernel writes to those pages, so a block
// carved there meanwhile is never raced with.
class ItemMemory::Prefault {
public:
    Prefault() : thread_([this] { Run(); }) {}
    ~Prefault() {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Prefault(const Prefault&) = delete;
    Prefault& operator=(const Prefault&) = delete;

    //! Asks for [from, to) to be faulted in after what was asked before.
    void Ask(char* from, char* to) {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            if (refused_) return;
            if (from_ == to_) from_ = from;
            to_ = to;
        }
        wake_.notify_one();
    }
    //! True when everything asked for is faulted in.
    bool Wait() {
        std::unique_lock<std::mutex> lock(lock_);
        done_.wait(lock, [&] { return (from_ == to_ && !busy_) || refused_; });
        return !refused_;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || from_ != to_; });
            if (stop_) return;
            char* const from = from_;
            char* const to = to_;
            from_ = to_;
            busy_ = true;
            lock.unlock();
            const bool refused = madvise(from, static_cast<std::size_t>(to - from), MADV_POPULATE_WRITE) != 0 &&
                                 (errno == EINVAL || errno == EPERM);
            lock.lock();
            busy_ = false;
            if (refused) refused_ = true;
            done_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, done_;
    char* from_ = nullptr;
    char* to_ = nullptr;
    bool busy_ = false;
    bool refused_ = false;
    bool stop_ = false;
    std::thread thread_;
};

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
    prefault_.reset();
    if (base_) munmap(base_, reserved_);
}

bool ItemMemory::WaitForPrefault() { return prefault_ && prefault_->Wait(); }

bool ItemMemory::Commit(std::size_t need) {
    const std::size_t grown = (need + kStepMask) & ~kStepMask;
    char* const from = base_ + committed_;
    // The steps ahead are a wish: a system that refuses them gets the range
    // committed as far as needed, and from then on no further.
    std::size_t to = std::min(grown + ahead_, reserved_);
    if (to > committed_ && mprotect(from, to - committed_, PROT_READ | PROT_WRITE) != 0) {
        ahead_ = 0;
        to = std::max(grown, committed_);
        if (to > committed_ && mprotect(from, to - committed_, PROT_READ | PROT_WRITE) != 0) return false;
    }
    if (to <= committed_) return true;
    // Best effort: without huge pages the range still works, page by page.
    madvise(from, to - committed_, MADV_HUGEPAGE);
    // The step being carved faults in here as it is touched; the others
    // over there, long before they are reached.
    const std::size_t firstAhead = std::max(committed_, grown);
    committed_ = to;
    if (firstAhead < to) {
        try {
            if (!prefault_) prefault_ = std::make_unique<Prefault>();
            prefault_->Ask(base_ + firstAhead, base_ + to);
        } catch (...) {
            // Without the thread the pages fault in as they are touched.
        }
    }
    return true;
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
    // The committed range is kept some steps ahead of the carving.
    const std::size_t need = static_cast<std::size_t>(end - base_);
    if (need > committed_ || (need + ahead_ > committed_ && committed_ < reserved_)) {
        if (!base_ || need > reserved_ || !Commit(need) || need > committed_) return ::operator new(asked);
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
