// What the writer makes of a record for the trade library: its texts in
// Windows-1251 cut at their field, and the hash that tells whether a record
// differs from the one the library holds (a change it misses leaves a stale
// row for outside programs, so every kind of small change must change it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <ostream>
#include <vector>

#include "market/TradeWriter.h"
#include "platform/CodePage.h"
#include "trade/trade.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void FlipTopBit(Bytes& b, std::size_t word) { b[word * 8 + 7] ^= 0x80; }

struct Change {
    const char* what;
    std::function<void(Bytes&)> apply;
};

void PrintTo(const Change& change, std::ostream* os) { *os << change.what; }

class RecordHashChange : public ::testing::TestWithParam<Change> {};

// Each change on a record the size of an instrument's (1052 bytes: whole
// blocks, three words and four bytes after them) and of an order's (200).
TEST_P(RecordHashChange, ChangesTheHash) {
    for (std::size_t size : {sizeof(InstrumentRecord), sizeof(OrderRecord)}) {
        Bytes before(size);
        for (std::size_t i = 0; i < size; ++i) before[i] = static_cast<std::uint8_t>(i * 7 + 3);
        Bytes after = before;
        GetParam().apply(after);
        ASSERT_NE(before, after);
        EXPECT_NE(RecordHash(before.data(), size), RecordHash(after.data(), size)) << GetParam().what << ", " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordHashChange,
    ::testing::Values(
        Change{"the first byte", [](Bytes& b) { b[0] ^= 1; }},
        Change{"a byte in the middle", [](Bytes& b) { b[b.size() / 2] += 1; }},
        Change{"the last byte", [](Bytes& b) { b.back() ^= 0x40; }},
        Change{"the last whole word", [](Bytes& b) { b[(b.size() / 8 - 1) * 8] ^= 1; }},
        // Differences in the top bits alone are not carried down by a
        // multiply: two of them in one chain of steps would cancel out.
        Change{"the sign of two words four apart",
               [](Bytes& b) {
                   FlipTopBit(b, 0);
                   FlipTopBit(b, 4);
               }},
        Change{"the sign of two neighbouring words",
               [](Bytes& b) {
                   FlipTopBit(b, 1);
                   FlipTopBit(b, 2);
               }},
        Change{"two words swapped",
               [](Bytes& b) {
                   for (std::size_t i = 0; i < 8; ++i) std::swap(b[i], b[8 + i]);
               }},
        Change{"two words four apart swapped",
               [](Bytes& b) {
                   for (std::size_t i = 0; i < 8; ++i) std::swap(b[i], b[32 + i]);
               }}));

TEST(RecordHash, IsNeverZeroAndFollowsTheBytesAlone) {
    const Bytes zeros(sizeof(InstrumentRecord));
    EXPECT_NE(RecordHash(zeros.data(), zeros.size()), 0u) << "0 stands for nothing written";
    Bytes copy = zeros;
    EXPECT_EQ(RecordHash(zeros.data(), zeros.size()), RecordHash(copy.data(), copy.size()));
    EXPECT_NE(RecordHash(zeros.data(), 200), RecordHash(zeros.data(), 208)) << "the length counts";
}

// Plain ASCII is copied as it stands, any other text converted: wherever
// the first byte that is not ASCII lies within the field's width.
TEST(RecordText, IsWindows1251CutAtTheField) {
    struct Case {
        const char* text;
        std::size_t size;
    };
    for (const Case& c : {Case{"", 15}, Case{"ALFA-01", 15}, Case{"ABCDEFGHIJKLMNO", 15}, Case{"ABCDEFGHIJKLMNOP", 15},
                          Case{"Ж", 15}, Case{"ABCЖ", 15}, Case{"ABCDEFGЖ", 15}, Case{"ABCDEFGHIJЖ", 15},
                          Case{"ABCDEFGHIJKLMNЖ", 15}, Case{"ABCDEFGHIJKLMNOЖ", 15}, Case{"ABCDEFGHIJKLMNOPQRSTUVЖ", 25},
                          Case{"Облигация", 25}}) {
        std::string field(c.size, '\x55');
        PutRecordText(field.data(), field.size(), c.text);
        std::string expected = FromUtf8(CodePage::Win1251, c.text).substr(0, c.size);
        expected.resize(c.size, '\0');
        EXPECT_EQ(field, expected) << c.text;
    }
}

}  // namespace
