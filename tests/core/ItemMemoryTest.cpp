// The pool that items, columns and groups live in: blocks by size with the
// alignment their types need, a freed block handed out again for its size,
// the range committed step by step and the heap past it, blocks freed on
// other threads, and the item framework's objects reusing their memory from
// one load to the next.
#include "core/ItemMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/ColumnClasses.h"
#include "tests/core/ItemFakes.h"

namespace {

constexpr std::size_t kStep = ItemMemory::CommitStep;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

struct SizeCase {
    std::size_t size;
    std::size_t alignment;  // what a type of that size may need
};

class PoolAlignment : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PoolAlignment, BlocksOfASizeAreAlignedForItsTypesAndDoNotOverlap) {
    ItemMemory pool(4 * kStep);
    const SizeCase c = GetParam();
    // An odd size first, so that the next block does not start on 16 by luck.
    void* odd = pool.Allocate(24);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 100; ++i) {
        auto* p = static_cast<unsigned char*>(pool.Allocate(c.size));
        ASSERT_TRUE(pool.Holds(p));
        EXPECT_EQ(Address(p) % c.alignment, 0u) << "block " << i;
        std::memset(p, i, c.size);
        blocks.push_back(p);
    }
    for (int i = 0; i < 100; ++i)
        for (std::size_t b = 0; b < c.size; ++b) ASSERT_EQ(blocks[static_cast<std::size_t>(i)][b], i);
    for (unsigned char* p : blocks) pool.Release(p, c.size);
    pool.Release(odd, 24);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolAlignment,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{8, 8}, SizeCase{24, 8}, SizeCase{32, 16},
                                           SizeCase{40, 8}, SizeCase{48, 16}, SizeCase{128, 16},
                                           SizeCase{1368, 8}, SizeCase{ItemMemory::MaxPooled, 16}));

TEST(ItemMemoryPool, AFreedBlockIsTheNextOfItsSizeAndOfNoOther) {
    ItemMemory pool(kStep);
    void* a = pool.Allocate(40);
    void* b = pool.Allocate(40);
    pool.Release(a, 40);
    pool.Release(b, 40);
    // Last freed, first handed out; another size never gets them.
    void* other = pool.Allocate(48);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    EXPECT_EQ(pool.Allocate(40), b);
    EXPECT_EQ(pool.Allocate(40), a);
    // Sizes that round to the same eight bytes share their blocks.
    pool.Release(a, 40);
    EXPECT_EQ(pool.Allocate(33), a);
}

TEST(ItemMemoryPool, ARunOfFreesAndAllocationsCarvesNothingNew) {
    ItemMemory pool(kStep);
    std::vector<void*> blocks;
    for (std::size_t size : {24, 40, 64, 128, 392})
        for (int i = 0; i < 50; ++i) blocks.push_back(pool.Allocate(size));
    const std::size_t carved = pool.Carved();
    for (int round = 0; round < 3; ++round) {
        std::size_t k = 0;
        for (std::size_t size : {24, 40, 64, 128, 392})
            for (int i = 0; i < 50; ++i) pool.Release(blocks[k++], size);
        k = 0;
        for (std::size_t size : {24, 40, 64, 128, 392})
            for (int i = 0; i < 50; ++i) blocks[k++] = pool.Allocate(size);
        EXPECT_EQ(pool.Carved(), carved) << "round " << round;
    }
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
}

TEST(ItemMemoryPool, TheRangeIsCommittedStepsAheadOfTheCarvingAndThenTheHeapTakesOver) {
    constexpr std::size_t kAhead = ItemMemory::AheadSteps * kStep;
    ItemMemory pool(kAhead + 3 * kStep);
    EXPECT_EQ(pool.Committed(), 0u);
    void* first = pool.Allocate(64);
    EXPECT_EQ(pool.Committed(), kStep + kAhead);
    EXPECT_EQ(Address(first) % kStep, 0u);  // a huge page starts on its own boundary
    std::vector<void*> blocks;
    const std::size_t size = ItemMemory::MaxPooled;
    // Into the second step: the range runs on as far ahead of it.
    while (pool.Carved() <= kStep) blocks.push_back(pool.Allocate(size));
    EXPECT_EQ(pool.Committed(), 2 * kStep + kAhead);
    while (pool.Holds(blocks.back())) {
        EXPECT_GE(pool.Committed(), std::min(pool.Carved() + kAhead, kAhead + 3 * kStep));
        blocks.push_back(pool.Allocate(size));
    }
    EXPECT_EQ(pool.Committed(), kAhead + 3 * kStep);
    // The block past the range is a heap block, usable and freed as one.
    void* heap = blocks.back();
    EXPECT_FALSE(pool.Holds(heap));
    std::memset(heap, 0xAB, size);
    blocks.pop_back();
    pool.Release(heap, size);
    for (void* p : blocks) pool.Release(p, size);
    pool.Release(first, 64);
    // Freed blocks serve again although the range is used up.
    EXPECT_TRUE(pool.Holds(pool.Allocate(size)));
}

TEST(ItemMemoryPool, TheStepsAheadAreFaultedInBeforeTheyAreTouched) {
    ItemMemory pool((ItemMemory::AheadSteps + 1) * kStep);
    auto* first = static_cast<unsigned char*>(pool.Allocate(64));
    if (!pool.WaitForPrefault()) GTEST_SKIP() << "the kernel does not fault a range in without touching it";
    // Every page after the step in use is in memory, and still clear.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = ItemMemory::AheadSteps * kStep / page;
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(first + kStep, ItemMemory::AheadSteps * kStep, resident.data()), 0);
    for (std::size_t i = 0; i < pages; ++i) ASSERT_TRUE(resident[i] & 1) << "page " << i;
    EXPECT_EQ(std::memcmp(first + kStep, std::vector<unsigned char>(kStep).data(), kStep), 0);
    // Blocks carved there meanwhile keep what was written into them.
    std::vector<unsigned char*> blocks;
    while (pool.Carved() < 2 * kStep) {
        blocks.push_back(static_cast<unsigned char*>(pool.Allocate(ItemMemory::MaxPooled)));
        std::memset(blocks.back(), static_cast<int>(blocks.size() & 0xFF), ItemMemory::MaxPooled);
    }
    pool.WaitForPrefault();
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(blocks[i][ItemMemory::MaxPooled - 1], static_cast<unsigned char>((i + 1) & 0xFF)) << "block " << i;
    for (unsigned char* p : blocks) pool.Release(p, ItemMemory::MaxPooled);
    pool.Release(first, 64);
}

TEST(ItemMemoryPool, LargeBlocksAndAPoolWithoutRangeUseTheHeap) {
    ItemMemory pool(kStep);
    void* large = pool.Allocate(ItemMemory::MaxPooled + 1);
    EXPECT_FALSE(pool.Holds(large));
    pool.Release(large, ItemMemory::MaxPooled + 1);
    ItemMemory none(0);
    void* p = none.Allocate(64);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(none.Holds(p));
    EXPECT_EQ(none.Committed(), 0u);
    none.Release(p, 64);
}

TEST(ItemMemoryPool, OtherThreadsUseTheHeapAndTheirFreesComeBackToTheOwner) {
    ItemMemory pool(kStep);
    void* mine = pool.Allocate(64);  // this thread owns the pool from here
    void* theirs = nullptr;
    std::thread([&] {
        theirs = pool.Allocate(64);
        pool.Release(mine, 64);
    }).join();
    EXPECT_FALSE(pool.Holds(theirs));
    pool.Release(theirs, 64);
    // The block freed over there is handed out here once the owner carves.
    EXPECT_EQ(pool.Allocate(64), mine);
}

TEST(ItemMemoryPool, AVectorOnTheSharedPoolGrowsAndKeepsItsElements) {
    std::vector<int, ItemAllocator<int>> values;
    for (int i = 0; i < 10000; ++i) values.push_back(i);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
    values.clear();
    values.shrink_to_fit();
    EXPECT_TRUE(values.empty());
}

// The item framework's objects in the shared pool.
class SharedItemMemory : public itemtest::ItemModel {
protected:
    void SetUp() override {
        if (ZARQ_ITEM_MEMORY_BYPASS) GTEST_SKIP() << "the sanitizer's heap holds every item";
        ItemModel::SetUp();
    }
    // A group of n instruments, each with its columns.
    void Load(TItemGroup* group, int n, std::set<const void*>& blocks) {
        for (int i = 1; i <= n; ++i) {
            auto* item = itemtest::Make<itemtest::Instrument>(static_cast<uint32_t>(i), group, "I" + std::to_string(i));
            ASSERT_EQ(group->Add(item), 0);
            blocks.insert(item);
            for (int c = 0; c < item->ColCount(); ++c) blocks.insert(item->Col(c));
        }
    }
};

TEST_F(SharedItemMemory, ItemsColumnsAndGroupsLiveInThePool) {
    ItemMemory& pool = ItemMemory::Shared();
    TItemGroup* group = Root(4, wtInstruments);
    EXPECT_TRUE(pool.Holds(group));
    std::set<const void*> blocks;
    Load(group, 3, blocks);
    for (const void* p : blocks) EXPECT_TRUE(pool.Holds(p));
    auto column = std::make_unique<TUINTColumn>(5, ColShowAlways, false, nullptr, 4);
    EXPECT_TRUE(pool.Holds(column.get()));
}

TEST_F(SharedItemMemory, ALoadAfterTheTeardownReusesTheMemoryOfTheOneBefore) {
    ItemMemory& pool = ItemMemory::Shared();
    // The teardown runs every destructor (the groups' notices, the link
    // columns leaving their index) before the memory goes back. From the
    // second load on (the first finds what other tests left), a load takes
    // only blocks the teardown before it gave back.
    std::size_t carved = 0;
    std::set<const void*> before;
    for (int load = 1; load <= 3; ++load) {
        std::set<const void*> blocks;
        TItemGroup* group = Root(4, wtInstruments);
        Load(group, 200, blocks);
        if (load == 3) {
            EXPECT_EQ(pool.Carved(), carved);
            std::size_t reused = 0;
            for (const void* p : blocks) reused += before.count(p);
            EXPECT_GE(reused * 10, blocks.size() * 9);
        }
        carved = pool.Carved();
        before = std::move(blocks);
        DropRoot(group);
    }
}

}  // namespace
