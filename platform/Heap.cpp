#include "platform/Heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uintptr_t kPage = 4096;
// glibc's own pad for the heap's later growth.
constexpr int kDefaultTopPad = 128 * 1024;

bool Prepare() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    // Set, they stay: left to glibc, a large array freed at a logout would
    // be unmapped, and the next login would fault all of it again.
    if (mallopt(M_MMAP_THRESHOLD, LargeBlock) != 1 || mallopt(M_TRIM_THRESHOLD, -1) != 1) return false;
    mallopt(M_TOP_PAD, static_cast<int>(HeapRoom));
    auto* const before = static_cast<char*>(sbrk(0));
    // A block larger than the free top of the heap makes the heap grow now,
    // by the block and the pad. Volatile: a block that is never used would
    // be no call at all for the compiler.
    void* volatile block = std::malloc(mallinfo2().keepcost + 64 * 1024);
    auto* const after = static_cast<char*>(sbrk(0));
    std::free(block);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (before == reinterpret_cast<char*>(-1) || after <= before) return false;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(kPage - 1);
    // Best effort: without huge pages the room still serves, page by page.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    return true;
#endif
}

}  // namespace

bool PrepareHeap() {
    static const bool prepared = Prepare();
    return prepared;
}
