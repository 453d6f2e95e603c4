// The 128-bit field mask: bit numbering, the cursor walk and its limits, and
// the mask vectors of the golden table read back bit by bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/Exceptions.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

TEST(Mask, StartsEmptyAtBitZero) {
    TMask mask;
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_EQ(mask.Pos(), 0);
}

// A bit b lies in byte b / 8 with the value 0x80 >> (b % 8). Bit 126, for one, is in byte 15 with
// 126 % 8 = 6, so 0x80 >> 6 = 0x02.
struct BitPlace {
    int bit, byte;
    std::uint8_t value;
};

void PrintTo(const BitPlace& b, std::ostream* os) { *os << "bit " << b.bit; }

class MaskBitTest : public testing::TestWithParam<BitPlace> {};

TEST_P(MaskBitTest, BitLiesInItsByteFromTheTop) {
    const BitPlace& b = GetParam();
    TMask mask;
    mask.SetPos(b.bit);
    mask.Set();
    // Set moves the cursor one past the bit it wrote, so every later access to the same bit has to
    // go back with SetPos first.
    EXPECT_EQ(mask.Pos(), b.bit + 1);
    for (int i = 0; i < TMask::ByteCount; ++i) EXPECT_EQ(mask.Byte(i), i == b.byte ? b.value : 0) << "byte " << i;
    mask.SetPos(b.bit);
    EXPECT_TRUE(mask.Get());
    mask.SetPos(b.bit);
    mask.Reset();
    EXPECT_TRUE(mask.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Bits, MaskBitTest,
                         testing::Values(BitPlace{0, 0, 0x80}, BitPlace{7, 0, 0x01}, BitPlace{8, 1, 0x80},
                                         BitPlace{63, 7, 0x01}, BitPlace{64, 8, 0x80}, BitPlace{126, 15, 0x02},
                                         BitPlace{127, 15, 0x01}));

TEST(Mask, GetMovesOnWhetherTheBitIsSetOrNot) {
    TMask mask;
    // With the cursor at 0 this leaves it at 2, past the bit written; without the SetPos(0) that
    // follows, the reads would begin behind bit 1.
    mask.Set(1);  // bit 1
    mask.SetPos(0);
    EXPECT_FALSE(mask.Get());
    EXPECT_TRUE(mask.Get());
    EXPECT_FALSE(mask.Get());
    EXPECT_EQ(mask.Pos(), 3);
}

TEST(Mask, OffsetCountsFromTheCursor) {
    TMask mask;
    mask.SetPos(3);
    // Cursor 3 plus offset 2 is bit 5, and the cursor ends one past that bit, not one past where
    // it stood.
    mask.Set(2);
    EXPECT_EQ(mask.Pos(), 6);
    EXPECT_EQ(mask.Byte(0), 0x04);  // bit 5
    mask.SetPos(3);
    EXPECT_TRUE(mask.Get(2));
    EXPECT_EQ(mask.Pos(), 6);
}

TEST(Mask, GetAtTheLastBitThenPastIt) {
    TMask mask;
    mask.SetPos(127);
    mask.Set();
    mask.SetPos(127);
    EXPECT_TRUE(mask.Get());
    // 128 is a valid resting place for the cursor, one past the last bit; it is only an access
    // there that raises.
    EXPECT_EQ(mask.Pos(), 128);
    try {
        mask.Get();
        FAIL() << "no exception";
    } catch (const EMaskWrongBit& e) {
        EXPECT_STREQ(e.what(), "Error in data packet!");
    }
    EXPECT_EQ(mask.Pos(), 128);
}

// One access that must raise: the cursor is put at pos and op is called with offset, so the bit
// aimed at is pos + offset.
struct OutOfMask {
    const char* name;
    int pos, offset;
    void (*op)(TMask&, int);
    const char* text;
};

// Plain functions give the table one pointer type for all three operations, and let the test
// compare op with GetAt to tell a read from a write.
void SetAt(TMask& m, int o) { m.Set(o); }
void ResetAt(TMask& m, int o) { m.Reset(o); }
void GetAt(TMask& m, int o) { m.Get(o); }

// The sums fall just outside 0..127: 100 + 28 = 128 is the first bit past the end, 2 - 3 = -1 the
// last before the start.
const OutOfMask kOutOfMask[] = {
    {"set_past_end", 128, 0, SetAt, "Bit out of mask in TMask::Set()"},
    {"set_offset_past_end", 100, 28, SetAt, "Bit out of mask in TMask::Set()"},
    {"reset_past_end", 128, 0, ResetAt, "Bit out of mask in TMask::Reset()"},
    {"set_before_start", 0, -1, SetAt, "Bit out of mask in TMask::Set()"},
    {"reset_before_start", 2, -3, ResetAt, "Bit out of mask in TMask::Reset()"},
    {"get_before_start", 0, -1, GetAt, "Error in data packet!"},
};

void PrintTo(const OutOfMask& c, std::ostream* os) { *os << c.name; }

class MaskOutOfRangeTest : public testing::TestWithParam<OutOfMask> {};

TEST_P(MaskOutOfRangeTest, RaisesAndChangesNothing) {
    const OutOfMask& c = GetParam();
    TMask mask;
    mask.SetPos(c.pos);
    try {
        c.op(mask, c.offset);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), c.text);
        // Only a read past the mask is a data error; Set and Reset raise the plain class.
        EXPECT_EQ(typeid(e) == typeid(EMaskWrongBit), c.op == GetAt);
        // The catch is by reference, so typeid gives the class really thrown. Together the two
        // checks pin the exact class, where the catch alone would accept whatever derives from
        // Exception.
        EXPECT_EQ(typeid(e) == typeid(Exception), c.op != GetAt);
    }
    EXPECT_EQ(mask.Pos(), c.pos);
    EXPECT_TRUE(mask.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskOutOfRangeTest, testing::ValuesIn(kOutOfMask),
                         [](const testing::TestParamInfo<OutOfMask>& info) { return info.param.name; });

TEST(Mask, SetPosAcceptsZeroTo128) {
    TMask mask;
    mask.SetPos(128);
    EXPECT_EQ(mask.Pos(), 128);
    mask.SetPos(0);
    EXPECT_EQ(mask.Pos(), 0);
    // Each refused value must leave the cursor at the 0 set above. ADD_FAILURE does not leave the
    // function, so the other values are still tried if one is accepted.
    for (int bad : {129, -1, 1000}) {
        try {
            mask.SetPos(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Wrong Pos " + std::to_string(bad) + " TMask::SetPos()");
        }
        EXPECT_EQ(mask.Pos(), 0);
    }
}

// The first set bit from a place on, against a walk of Get over the same bits.
struct NextSetCase {
    const char* name;
    std::set<int> bits;
    int from;
};
void PrintTo(const NextSetCase& c, std::ostream* os) { *os << c.name; }

class MaskNextSetTest : public testing::TestWithParam<NextSetCase> {};

// The expected answer comes from a bit by bit walk, so the table needs no results of its own.
// Where no bit is left the walk ends at BitCount, and NextSet has to return that too.
TEST_P(MaskNextSetTest, AgreesWithAWalk) {
    const NextSetCase& c = GetParam();
    TMask mask;
    for (int bit : c.bits) {
        mask.SetPos(bit);
        mask.Set();
    }
    mask.SetPos(c.from);
    // Get moves the cursor itself and walked keeps pace with it. The range test has to stand
    // before Get, which raises at 128; the cases that start at 128 depend on that.
    int walked = c.from;
    while (walked < TMask::BitCount && !mask.Get()) ++walked;
    // No case starts at 7, so a NextSet that searched from the cursor instead of its argument, or
    // moved it, would be noticed.
    mask.SetPos(7);
    EXPECT_EQ(mask.NextSet(c.from), walked);
    EXPECT_EQ(mask.Pos(), 7) << "the cursor stays";
}

// The places lie around the borders of bytes and of 64-bit halves: bits 2 and 64 searched from 3
// give 64, and bit 5 searched from 6 gives 128.
INSTANTIATE_TEST_SUITE_P(Cases, MaskNextSetTest,
                         testing::Values(NextSetCase{"empty", {}, 0}, NextSetCase{"empty_from_end", {}, 128},
                                         NextSetCase{"set_at_from", {5}, 5}, NextSetCase{"before_from_only", {5}, 6},
                                         NextSetCase{"first_bit", {0, 90}, 0}, NextSetCase{"last_bit", {127}, 1},
                                         NextSetCase{"last_bit_at_it", {127}, 127},
                                         NextSetCase{"word_end", {63}, 10}, NextSetCase{"second_word", {2, 64}, 3},
                                         NextSetCase{"mid_second_word", {70, 100}, 71},
                                         NextSetCase{"byte_edges", {7, 8, 15}, 8},
                                         NextSetCase{"from_128_with_bits", {0, 127}, 128}),
                         [](const testing::TestParamInfo<NextSetCase>& info) { return info.param.name; });

TEST(Mask, ClearKeepsTheCursor) {
    TMask mask;
    mask.Set(40);
    EXPECT_FALSE(mask.IsEmpty());
    mask.Clear();
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_EQ(mask.Pos(), 41);
}

// ---- The mask vectors of the golden table ----

std::vector<golden::Frame> MaskFrames() {
    auto frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    // Keeps the frames made of a single mask operation that expect no error. The size is tested
    // first, so ops[0] is not touched in a frame without operations.
    std::erase_if(frames, [](const golden::Frame& f) {
        return f.ops.size() != 1 || f.ops[0].kind != golden::OpKind::Mask || !f.errorClass.empty();
    });
    return frames;
}

class MaskWireTest : public testing::TestWithParam<golden::Frame> {};

TEST_P(MaskWireTest, WalkSeesExactlyTheWireBits) {
    const golden::Frame& f = GetParam();
    const std::set<int> want(f.ops[0].bits.begin(), f.ops[0].bits.end());

    // Written from a mask filled by a cursor walk...
    TMask out;
    // Both branches move the cursor by one. Without the Reset the cursor would stand still on a
    // clear bit and the next Set would land too low.
    for (int bit = 0; bit < TMask::BitCount; ++bit) {
        if (want.count(bit)) out.Set();
        else out.Reset();
    }
    TData block;
    TPacket packet;
    packet.SetBody(&block);
    packet.PutMask(out);
    EXPECT_EQ(std::vector<std::uint8_t>(block.Body(), block.Body() + block.BodyLength()), f.body);

    // ...and read back by one (a char behind it, since the reader wants five bytes).
    packet.PutChar(0);
    // The body is bound anew between writing and reading, so that GetMask starts at the mask and
    // not behind the char just put.
    packet.SetBody(&block);
    TMask in;
    packet.GetMask(in);
    std::set<int> got;
    for (int bit = 0; bit < TMask::BitCount; ++bit)
        if (in.Get()) got.insert(bit);
    EXPECT_EQ(got, want);
}

// The frame names become test names, so in the table they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MaskWireTest, testing::ValuesIn(MaskFrames()),
                         [](const testing::TestParamInfo<golden::Frame>& info) { return info.param.name; });

}  // namespace
