// The letter's masked field accessors: one mask bit each, the field(s) only
// when the bit is set, the same walk for writing and for reading.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "net/Letter.h"

namespace {

// Copies the written part of the block, BodyLength() bytes from Body(), into a vector, so that the
// tests can compare whole bodies by value. The length word of the block is not part of the result.
std::vector<std::uint8_t> BodyOf(TLetter& letter) {
    const TData* block = letter.Block();
    return {block->Body(), block->Body() + block->BodyLength()};
}

// The values one item would hold, one per accessor kind.
struct Fields {
    // Zero or empty defaults make an untouched place recognisable. A read test starts from
    // Fields{} and must end with something different.
    char c = 0;
    std::uint16_t w = 0;
    std::int32_t l = 0;
    double f2 = 0, f4 = 0;
    std::string text;
    double vpValue = 0;
    std::int32_t vpCount = 0;
    std::int32_t date = 0, time = 0;
    std::array<char, 8> multi{};
    std::array<char, 7> multi2{};
    // Doubles are compared exactly, with no tolerance. That works because they travel as their
    // eight raw bytes and lose nothing on the way.
    bool operator==(const Fields&) const = default;
};

// Each accessor has at least one nonzero value here. With a zero value, a read that stored nothing
// would look the same as a correct one.
Fields Sample() {
    Fields f;
    f.c = 'Y';
    // The two bytes differ, so a swapped order would show. The wire has the low byte first: EF,
    // then BE.
    f.w = 0xBEEF;
    // A negative value checks the sign bytes: -123456 is 0xFFFE1DC0 and travels as C0 1D FE FF.
    f.l = -123456;
    f.f2 = 10.25;
    f.f4 = 0.0001;
    // Nine letters become nine bytes of Windows-1251 on the wire, closed by a zero byte.
    f.text = "Облигация";
    f.vpValue = 98.5;
    f.vpCount = 700;
    // Packed as year, month and day from the high end: 0x07E8030F, so the wire shows 0F 03 E8 07.
    f.date = (2024 << 16) | (3 << 8) | 15;
    // Hours, minutes and seconds are packed the same way, giving 0x000A1E00. Date and time each
    // travel as a separate long with its own 0x00 tag.
    f.time = (10 << 16) | (30 << 8);
    f.multi = {1, 2, 0, 44, 1, 0, 1, 1};
    f.multi2 = {1, 0, 1, 0, 1, 0, 1};
    return f;
}

// One accessor pair, its bytes on the wire for Sample(), and how it reads.
struct Accessor {
    const char* name;
    std::function<void(TLetter&, const Fields&)> put;
    std::function<void(TLetter&, Fields&)> get;
    std::vector<std::uint8_t> wire;
};

// Builds the wire form of a run of chars, putting the tag 0x01 before each value. {1, 0} becomes
// 01 01 01 00.
std::vector<std::uint8_t> Chars(std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    for (auto b : bytes) out.insert(out.end(), {0x01, b});
    return out;
}

// The list is a function's static because the suite instantiation below reads it during static
// initialisation, when a namespace-level vector might not exist yet. The order matters too: other
// tests take entry 0 as a char and entry 2 as a long. Each lambda touches only its own fields, so
// a walk over the list fills a whole Fields.
const std::vector<Accessor>& Accessors() {
    static const std::vector<Accessor> list = {
        {"Char", [](TLetter& l, const Fields& f) { l.PutChar(f.c); }, [](TLetter& l, Fields& f) { l.GetChar(f.c); },
         {0x01, 'Y'}},
        {"Word", [](TLetter& l, const Fields& f) { l.PutWord(f.w); }, [](TLetter& l, Fields& f) { l.GetWord(f.w); },
         {0x02, 0xEF, 0xBE}},
        {"Long", [](TLetter& l, const Fields& f) { l.PutLong(f.l); }, [](TLetter& l, Fields& f) { l.GetLong(f.l); },
         {0x00, 0xC0, 0x1D, 0xFE, 0xFF}},
        {"Fix2", [](TLetter& l, const Fields& f) { l.PutFix2(f.f2); }, [](TLetter& l, Fields& f) { l.GetFix2(f.f2); },
         {0x03, 0, 0, 0, 0, 0, 0x80, 0x24, 0x40}},
        {"Fix4", [](TLetter& l, const Fields& f) { l.PutFix4(f.f4); }, [](TLetter& l, Fields& f) { l.GetFix4(f.f4); },
         {0x03, 0x2D, 0x43, 0x1C, 0xEB, 0xE2, 0x36, 0x1A, 0x3F}},
        {"Text", [](TLetter& l, const Fields& f) { l.PutText(f.text); },
         [](TLetter& l, Fields& f) { l.GetText(f.text); },
         {0x0E, 0xCE, 0xE1, 0xEB, 0xE8, 0xE3, 0xE0, 0xF6, 0xE8, 0xFF, 0x00}},
        {"VP", [](TLetter& l, const Fields& f) { l.PutVP(f.vpValue, f.vpCount); },
         [](TLetter& l, Fields& f) { l.GetVP(f.vpValue, f.vpCount); },
         {0x03, 0, 0, 0, 0, 0, 0xA0, 0x58, 0x40, 0x00, 0xBC, 0x02, 0x00, 0x00}},
        {"DT", [](TLetter& l, const Fields& f) { l.PutDT(f.date, f.time); },
         [](TLetter& l, Fields& f) { l.GetDT(f.date, f.time); },
         {0x00, 0x0F, 0x03, 0xE8, 0x07, 0x00, 0x00, 0x1E, 0x0A, 0x00}},
        {"MultiChar", [](TLetter& l, const Fields& f) { l.PutMultiChar(f.multi); },
         [](TLetter& l, Fields& f) { l.GetMultiChar(f.multi); }, Chars({1, 2, 0, 44, 1, 0, 1, 1})},
        {"MultiChar2", [](TLetter& l, const Fields& f) { l.PutMultiChar2(f.multi2); },
         [](TLetter& l, Fields& f) { l.GetMultiChar2(f.multi2); }, Chars({1, 0, 1, 0, 1, 0, 1})},
    };
    return list;
}

// GoogleTest finds this by the argument's type and prints the accessor's name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const Accessor& a, std::ostream* os) { *os << a.name; }

// Reads a body as the terminal reads a received frame.
class Received {
public:
    explicit Received(const std::vector<std::uint8_t>& body)
        : block_(TData::FromBody(body.data(), body.size())), letter_(&block_) {}
    TLetter& letter() { return letter_; }

private:
    // Must stay declared before letter_. Members are built in declaration order, and the letter is
    // given the address of this block.
    TData block_;
    TLetter letter_;
};

class LetterAccessorTest : public testing::TestWithParam<Accessor> {};

// Set() marks the current bit and moves on, so SetPos(0) has to rewind the mask before the
// accessor looks at it. The position ends at 1 even for MultiChar, whose eight chars share one
// bit.
TEST_P(LetterAccessorTest, SetBitWritesTheFields) {
    TLetter out;
    out.Mask().Set();
    out.Mask().SetPos(0);
    GetParam().put(out, Sample());
    EXPECT_EQ(BodyOf(out), GetParam().wire);
    EXPECT_EQ(out.Mask().Pos(), 1);
}

// A new letter has an empty mask at position 0, so the accessor finds its bit clear without any
// setup.
TEST_P(LetterAccessorTest, ClearBitWritesNothingButMovesOn) {
    TLetter out;
    GetParam().put(out, Sample());
    EXPECT_TRUE(BodyOf(out).empty());
    EXPECT_EQ(out.Mask().Pos(), 1);
}

TEST_P(LetterAccessorTest, SetBitReadsTheFields) {
    Received in(GetParam().wire);
    in.letter().Mask().Set();
    in.letter().Mask().SetPos(0);
    Fields got;
    GetParam().get(in.letter(), got);
    // Rules out a read that consumes the bytes but stores nothing. The two checks after it show
    // that the body was used up and exactly one bit was passed.
    EXPECT_NE(got, Fields{});
    EXPECT_EQ(in.letter().Packet().Left(), 0u);
    EXPECT_EQ(in.letter().Mask().Pos(), 1);
    // What was read writes back to the same bytes.
    TLetter out;
    out.Mask().Set();
    out.Mask().SetPos(0);
    GetParam().put(out, got);
    EXPECT_EQ(BodyOf(out), GetParam().wire);
}

// The body does hold the field, but the mask bit is clear. Position 0 shows that no byte was
// taken, while the mask still moves on by one.
TEST_P(LetterAccessorTest, ClearBitLeavesThePlaceAndPosition) {
    Received in(GetParam().wire);
    Fields got = Sample();
    GetParam().get(in.letter(), got);
    EXPECT_EQ(got, Sample());
    EXPECT_EQ(in.letter().Packet().Position(), 0u);
    EXPECT_EQ(in.letter().Mask().Pos(), 1);
}

// The accessor's name becomes the test's suffix, as in SetBitReadsTheFields/Fix2. Names must
// therefore be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, LetterAccessorTest, testing::ValuesIn(Accessors()),
                         [](const testing::TestParamInfo<Accessor>& info) { return info.param.name; });

TEST(LetterWalk, FullWalkTravelsBothWays) {
    TLetter out;
    for (size_t i = 0; i < Accessors().size(); ++i) out.Mask().Set();
    out.Mask().SetPos(0);
    for (const auto& a : Accessors()) a.put(out, Sample());

    // The expected body is the accessors' bytes joined end to end. Nothing separates the fields,
    // and the mask is not in the body.
    std::vector<std::uint8_t> wire;
    for (const auto& a : Accessors()) wire.insert(wire.end(), a.wire.begin(), a.wire.end());
    ASSERT_EQ(BodyOf(out), wire);

    Received in(BodyOf(out));
    // The receiver needs the sender's mask to know which fields are there. The copy is rewound
    // because the writing walk left the position after the last accessor.
    in.letter().Mask() = out.Mask();
    in.letter().Mask().SetPos(0);
    Fields got;
    for (const auto& a : Accessors()) a.get(in.letter(), got);
    EXPECT_EQ(got, Sample());
    EXPECT_EQ(in.letter().Packet().Left(), 0u);
}

TEST(LetterWalk, PartialMaskReadsOnlyItsBits) {
    // Descriptors long, text, double; bits 0 and 2 arrive.
    TLetter out;
    out.Mask().Set();
    // Reset() leaves bit 1 clear and moves past it, so the next Set() lands on bit 2.
    out.Mask().Reset();
    out.Mask().Set();
    out.Mask().SetPos(0);
    out.PutLong(5);
    // Writes nothing but still uses up bit 1. Without this call PutFix4 would meet the clear bit
    // and be dropped. The body is 14 bytes: 5 for the long and 9 for the double.
    out.PutText("skipped");
    out.PutFix4(2.5);

    Received in(BodyOf(out));
    in.letter().Mask() = out.Mask();
    in.letter().Mask().SetPos(0);
    std::int32_t l = 0;
    std::string text = "kept";
    double d = 0;
    in.letter().GetLong(l);
    in.letter().GetText(text);
    in.letter().GetFix4(d);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(in.letter().Packet().Left(), 0u);
}

TEST(LetterWalk, EmptyMaskReadsNothing) {
    // The body is not empty, so a position of 0 at the end means the bytes were left alone, not
    // that there were none.
    Received in(Accessors()[2].wire);
    Fields got = Sample();
    for (const auto& a : Accessors()) a.get(in.letter(), got);
    EXPECT_EQ(got, Sample());
    EXPECT_EQ(in.letter().Packet().Position(), 0u);
    EXPECT_EQ(in.letter().Mask().Pos(), static_cast<int>(Accessors().size()));
}

TEST(LetterWalk, WalkPastBit127IsADataError) {
    TLetter out;
    char c = 0;
    // Clear bits let GetChar walk without needing any bytes. After BitCount calls the position is
    // just past the last bit, and the next accessor raises, whether it reads or writes.
    for (int i = 0; i < TMask::BitCount; ++i) out.GetChar(c);
    try {
        out.PutChar('x');
        FAIL() << "no exception";
    } catch (const EMaskWrongBit& e) {
        EXPECT_STREQ(e.what(), "Error in data packet!");
    }
    EXPECT_TRUE(BodyOf(out).empty());
}

TEST(LetterWalk, MultiCharWithSevenPresentFailsOnTheEighth) {
    std::vector<std::uint8_t> wire = Chars({9, 9, 9, 9, 9, 9, 9});
    Received in(wire);
    in.letter().Mask().Set();
    in.letter().Mask().SetPos(0);
    std::array<char, 8> place{};
    try {
        in.letter().GetMultiChar(place);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No more bytes in the packet! (char expected)");
    }
    // The chars are stored one by one, so the seven that arrived stay in the place after the
    // exception. Only the eighth keeps its old value.
    EXPECT_EQ(place, (std::array<char, 8>{9, 9, 9, 9, 9, 9, 9, 0}));

    wire.insert(wire.end(), {0x00, 1, 0, 0, 0});  // a long where the eighth char belongs
    // Bytes remain this time, but the next tag is a long's, so the error is the wrong type and not
    // the end of the packet.
    Received followed(wire);
    followed.letter().Mask().Set();
    followed.letter().Mask().SetPos(0);
    EXPECT_THROW(followed.letter().GetMultiChar(place), EPacketBadChar);
}

TEST(LetterWalk, WrongFieldTypeIsTheCodecsError) {
    Received in(Accessors()[0].wire);  // a char
    in.letter().Mask().Set();
    in.letter().Mask().SetPos(0);
    std::int32_t l = 0;
    EXPECT_THROW(in.letter().GetLong(l), EPacketBadLong);
    // The type is checked before the position moves: a refused read leaves the field where it was.
    EXPECT_EQ(in.letter().Packet().Position(), 0u);
}

// The outgoing block is the length word and 31 996 bytes of body, as the
// server takes them: a write that would pass it raises and writes nothing.
TEST(LetterOutgoing, OwnsABlockOfThirtyTwoThousandBytes) {
    TLetter out;
    ASSERT_NE(out.Block(), nullptr);
    EXPECT_EQ(out.Block()->Size(), TLetter::OutBlockSize);
    EXPECT_EQ(out.Block()->BodyLength(), 0u);
    EXPECT_TRUE(out.Mask().IsEmpty());
    EXPECT_EQ(out.Mask().Pos(), 0);
    // A blob that fills the body (long, 31 863 bytes, 128 chunk tags).
    const std::vector<std::uint8_t> bytes(31863, 0x11);
    // The sum is 5 for the tagged long, 31863 for the data and 128 for the chunk tags, 31996 in
    // all, which leaves no room for even one char.
    out.Packet().PutBlob(bytes.data(), bytes.size());
    EXPECT_EQ(out.Block()->BodyLength(), 31996u);
    EXPECT_THROW(out.Packet().PutChar(1), EPacketOutOfSpace);
    EXPECT_EQ(out.Block()->BodyLength(), 31996u);
}

// The letter is its own field operations: what an item writes through
// Fields() is what it writes into the letter.
TEST(LetterFields, TheLetterIsItsFieldOperations) {
    TLetter out;
    out.Mask().Set();
    out.Mask().Set();
    out.Mask().SetPos(0);
    ILetterFields& fields = out.Fields();
    EXPECT_EQ(&fields, static_cast<ILetterFields*>(&out));
    fields.PutLong(7);
    out.PutLong(8);
    // Both writes drew on one mask and one block: 7 took bit 0 and 8 took bit 1, in the order of
    // the calls.
    EXPECT_EQ(BodyOf(out), (std::vector<std::uint8_t>{0x00, 7, 0, 0, 0, 0x00, 8, 0, 0, 0}));
}

}  // namespace
