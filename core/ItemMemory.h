#pragma once
// The memory of items, their display columns and their groups. A full
// market is some 200 000 items with twenty-odd columns each, made in one
// burst at the first load and freed in another at logout: glibc's heap
// spends a header and a lock-free but branchy path on each of those small
// blocks, hands its pages back at the logout and faults every page in again
// at the next login (a fault costs more than the object it brings in).
//
// This pool carves blocks of the sizes asked for out of one address range
// reserved at the first use and committed 2 MB at a time, each step advised
// as a huge page; a freed block goes on the free list of its size and is the
// next one handed out of that size. Nothing goes back to the system: a
// relogin reuses the blocks of the session before it.
//
// The range is committed a few steps ahead of the carving, and a thread of
// the pool's own faults those steps in meanwhile: the kernel clears the
// pages there, not on the thread that makes the items (the user interface's,
// in the middle of a load). Where the kernel cannot do that, the pages fault
// in as they are first touched, as without the thread.
//
// Blocks are handed out by size alone (the caller gives the size back when
// it frees, as sized delete does), aligned to 16 when the size is a multiple
// of 16 and to 8 otherwise: what any type of that size needs. Sizes above
// MaxPooled, a thread other than the one that used the pool first, and a
// range that cannot be committed go to the global operator new; a block
// freed on another thread waits on a locked list until its owner next
// carves. Under AddressSanitizer the shared pool is bypassed altogether, so
// that every item and column stays a heap block the sanitizer watches.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZARQ_ITEM_MEMORY_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARQ_ITEM_MEMORY_BYPASS 1
#endif
#endif
#ifndef ZARQ_ITEM_MEMORY_BYPASS
#define ZARQ_ITEM_MEMORY_BYPASS 0
#endif

class ItemMemory {
public:
    //! The largest block the pool hands out; larger ones are heap blocks.
    static constexpr std::size_t MaxPooled = 4096;
    //! The step in which the range is committed, one huge page.
    static constexpr std::size_t CommitStep = std::size_t{2} << 20;
    //! The address range the shared pool reserves.
    static constexpr std::size_t SharedReserve = std::size_t{8} << 30;
    //! How far the committed range runs ahead of the carving, in steps.
    static constexpr std::size_t AheadSteps = 4;

    //! Reserves (but does not commit) `reserve` bytes, rounded up to whole
    //! steps; a failed reservation leaves every request to the heap.
    explicit ItemMemory(std::size_t reserve);
    //! Returns the range to the system: every block must be gone by then.
    ~ItemMemory();
    ItemMemory(const ItemMemory&) = delete;
    ItemMemory& operator=(const ItemMemory&) = delete;

    //! The pool of the item framework, made at its first use and never
    //! destroyed (items may outlive any static object).
    static ItemMemory& Shared() {
        // Asked at every allocation: a plain load once the pool exists.
        ItemMemory* pool = shared_.load(std::memory_order_acquire);
        return pool ? *pool : MakeShared();
    }

    void* Allocate(std::size_t size) {
        const std::size_t c = ClassOf(size);
        if (c < kClasses && OnOwnerThread()) {
            if (Block* block = free_[c]) {
                free_[c] = block->next;
                return block;
            }
            return Carve(c, size);
        }
        return ::operator new(size);
    }
    //! Frees a block of Allocate with the size it was asked for.
    void Release(void* p, std::size_t size) noexcept {
        if (!Holds(p)) {
            ::operator delete(p, size);
        } else if (!OnOwnerThread()) {
            ReleaseRemote(p, size);
        } else {
            Push(p, ClassOf(size));
        }
    }
    //! True when the block lies in this pool's range.
    bool Holds(const void* p) const {
        return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(base_) < reserved_;
    }

    //! Bytes committed so far.
    std::size_t Committed() const { return committed_; }
    //! Bytes carved out of the committed range so far (free blocks included).
    std::size_t Carved() const { return static_cast<std::size_t>(next_ - base_); }
    //! Waits until the steps committed ahead so far are faulted in; false
    //! when the kernel refused to, or none were. For tests and benchmarks.
    bool WaitForPrefault();

private:
    struct Block {
        Block* next;
    };
    static constexpr std::size_t kClasses = MaxPooled / 8 + 1;
    static constexpr std::size_t ClassOf(std::size_t size) { return size == 0 ? 1 : (size + 7) / 8; }

    static ItemMemory& MakeShared();
    static inline std::atomic<ItemMemory*> shared_{nullptr};

    bool OnOwnerThread() {
        const std::thread::id self = std::this_thread::get_id();
        const std::thread::id owner = owner_.load(std::memory_order_relaxed);
        return owner == self || (owner == std::thread::id() && Adopt(self));
    }
    bool Adopt(std::thread::id self);
    void Push(void* p, std::size_t c) noexcept {
        Block* block = static_cast<Block*>(p);
        block->next = free_[c];
        free_[c] = block;
    }
    //! A new block of class c from the range; when that is used up, a heap
    //! block of the size asked for (the size it is freed with).
    void* Carve(std::size_t c, std::size_t asked);
    //! Commits the range up to `need` bytes and the steps ahead of it; false
    //! when the system refuses.
    bool Commit(std::size_t need);
    void ReleaseRemote(void* p, std::size_t size) noexcept;
    //! Puts the blocks freed on other threads on their free lists.
    void TakeRemote();

    Block* free_[kClasses] = {};
    char* base_ = nullptr;
    std::size_t reserved_ = 0;
    char* next_ = nullptr;
    std::size_t committed_ = 0;
    std::size_t ahead_ = AheadSteps * CommitStep;
    std::atomic<std::thread::id> owner_{};
    std::atomic<bool> remotePending_{false};
    std::mutex remoteLock_;
    std::vector<std::pair<void*, std::size_t>> remote_;
    class Prefault;
    std::unique_ptr<Prefault> prefault_;
};

//! What the item framework's classes allocate through: the shared pool, or
//! the heap when the pool is bypassed.
inline void* ItemMemoryAllocate(std::size_t size) {
    if constexpr (ZARQ_ITEM_MEMORY_BYPASS) return ::operator new(size);
    else return ItemMemory::Shared().Allocate(size);
}
inline void ItemMemoryRelease(void* p, std::size_t size) noexcept {
    if constexpr (ZARQ_ITEM_MEMORY_BYPASS) ::operator delete(p, size);
    else ItemMemory::Shared().Release(p, size);
}

//! The base of the classes whose objects live in the shared pool: items,
//! columns, groups. Over-aligned classes (none so far) get heap blocks.
struct ItemMemoryObject {
    static void* operator new(std::size_t size) { return ItemMemoryAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { ItemMemoryRelease(p, size); }
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
        ::operator delete(p, size, align);
    }
};

//! A standard allocator over the shared pool, for the small arrays an item
//! keeps for itself.
// Its arrays are often of pointers; sizeof(T) is then meant.
// NOLINTBEGIN(bugprone-sizeof-expression)
template <class T>
struct ItemAllocator {
    using value_type = T;
    ItemAllocator() = default;
    template <class U>
    ItemAllocator(const ItemAllocator<U>&) noexcept {}  // NOLINT: rebinding converts implicitly
    T* allocate(std::size_t n) {
        if (n > MaxElements()) throw std::bad_array_new_length();
        return static_cast<T*>(ItemMemoryAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { ItemMemoryRelease(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const ItemAllocator<U>&) const noexcept {
        return true;
    }

private:
    static constexpr std::size_t MaxElements() { return static_cast<std::size_t>(-1) / sizeof(T); }
};
// NOLINTEND(bugprone-sizeof-expression)
