// Mapping in the stretches of an area ahead of the writes into them: which
// stretches a write maps in, and that the tables' writes do it for their rows
// and index nodes while the rest of the area stays untouched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"
#include "trade/AreaPages.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr std::size_t kStretch = trade::AreaPages::kStretch;

// Whether the page holding `p` is in memory (mincore: for a shared file or
// memory object, whether the page exists at all).
bool Resident(const void* p) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~(page - 1));
    unsigned char v = 0;
    return ::mincore(start, 1, &v) == 0 && (v & 1);
}

// Kernels before 5.14 cannot populate; there the stretches are only noted.
bool KernelPopulates() {
    void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool ok = ::madvise(p, 4096, MADV_POPULATE_WRITE) == 0;
    ::munmap(p, 4096);
    return ok;
}

struct StretchCase {
    const char* name;
    std::size_t offset, size;
    std::vector<std::size_t> prepared;  // the stretches mapped in, in order
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class AreaPagesTest : public ::testing::TestWithParam<StretchCase> {
protected:
    // A view of four stretches and a half, as an area's view ends anywhere.
    static constexpr std::size_t kView = 4 * kStretch + kStretch / 2;
    void SetUp() override {
        view_ = static_cast<std::uint8_t*>(
            ::mmap(nullptr, kView, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(view_, MAP_FAILED);
        pages.Reset(view_, kView);
    }
    void TearDown() override { ::munmap(view_, kView); }

    std::uint8_t* view_ = nullptr;
    trade::AreaPages pages;
};

TEST_P(AreaPagesTest, MapsInTheStretchesAWriteReaches) {
    const StretchCase& c = GetParam();
    pages.Prepare(c.offset, c.size);
    const bool populates = KernelPopulates();
    for (std::size_t s = 0; s * kStretch < kView; ++s) {
        const bool expected = std::find(c.prepared.begin(), c.prepared.end(), s) != c.prepared.end();
        EXPECT_EQ(pages.Prepared(s * kStretch), expected) << "stretch " << s;
        if (populates) {
            // The stretch's last page too: the whole stretch, not the page written.
            const std::size_t last = std::min(kView, (s + 1) * kStretch) - 1;
            EXPECT_EQ(Resident(view_ + s * kStretch), expected) << "stretch " << s;
            EXPECT_EQ(Resident(view_ + last), expected) << "stretch " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, AreaPagesTest,
    ::testing::Values(StretchCase{"AtTheStart", 0, 224, {0}},
                      StretchCase{"InsideOneStretch", kStretch + 4096, 1052, {1}},
                      StretchCase{"AcrossTwoStretches", 2 * kStretch - 100, 224, {1, 2}},
                      StretchCase{"TheHalfStretchAtTheEnd", 4 * kStretch + 10, 12, {4}},
                      StretchCase{"RunningPastTheView", 4 * kStretch + 10, kStretch, {4}},
                      StretchCase{"PastTheView", 5 * kStretch, 224, {}},
                      StretchCase{"OfNoBytes", 3 * kStretch, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AreaPagesUnset, MapsInNothing) {
    trade::AreaPages pages;
    pages.Prepare(0, 224);
    EXPECT_FALSE(pages.Prepared(0));
}

// The instrument table (a memory area: its pages exist once written) gets
// the pages of the stretch of its first row at the first put, and nothing
// far beyond them.
class AreaPagesTableTest : public tradetest::LibraryTest {};

TEST_F(AreaPagesTableTest, APutMapsInTheStretchOfItsRow) {
    if (!KernelPopulates()) GTEST_SKIP() << "the kernel cannot populate";
    const trade::Area instruments = lib->area(trade::kInstrumentTable);
    std::uint8_t* rows = instruments.base + 1;
    const std::size_t rowsInStretch = kStretch / sizeof(InstrumentRecord);
    ASSERT_FALSE(Resident(rows + (rowsInStretch - 1) * sizeof(InstrumentRecord)));
    ASSERT_EQ(api.putInstrument(faketerm::InstrumentRow(5, 1)), 0);
    EXPECT_TRUE(instruments.pages->Prepared(1));
    EXPECT_TRUE(Resident(rows + (rowsInStretch - 1) * sizeof(InstrumentRecord)));  // the stretch's last whole row
    EXPECT_FALSE(Resident(rows + 2 * kStretch));
    EXPECT_FALSE(instruments.pages->Prepared(2 * kStretch));
    // The row lands where it always did.
    EXPECT_EQ(api.getInstrumentCount(), 1);
    EXPECT_EQ(api.getInstrumentByNum(0).id, 5);
}

}  // namespace
