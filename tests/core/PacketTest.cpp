// The tagged field codec: the golden vectors both ways, then what the vectors
// cannot show (the write limit, binding, blobs into a caller's buffer).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "platform/CodePage.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

// Runs TPacket over TData blocks and checks the bytes, the cursor and the stored body length after
// successes and refusals. The table tests load their frames once per suite and hand them to the
// golden checkers. The rest follow one pattern: bind a block with SetBody, write fields, then bind
// the same block again to read from the start. Refusal tests compare state before and after the
// throw, since a refused call must leave the cursor, the length and the caller's data as they
// were.
std::vector<golden::Frame> AllFrames() { return golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt"); }

// Drops the frames of one mode, so a frame marked neither Encode nor Decode stays in both tables
// and is checked in both directions.
std::vector<golden::Frame> FramesExcept(golden::Mode skipped) {
    auto frames = AllFrames();
    std::erase_if(frames, [skipped](const golden::Frame& f) { return f.mode == skipped; });
    return frames;
}

// GoogleTest needs these names to be unique within a suite and made of letters, digits and
// underscores, so the names in the frame file must keep to that.
std::string FrameName(const testing::TestParamInfo<golden::Frame>& info) { return info.param.name; }

// ---- Golden vectors ----

TEST(GoldenFrames, FileIsWellFormed) {
    std::vector<golden::Frame> frames;
    // The suites below load the same file while their parameters are generated, outside any test
    // body. Loading it here as well turns a bad file into an ordinary test failure.
    ASSERT_NO_THROW(frames = AllFrames());
    EXPECT_FALSE(frames.empty());
}

class GoldenEncodeTest : public testing::TestWithParam<golden::Frame> {};

// The checker returns an empty string on a match. Any other text is the mismatch, which GoogleTest
// prints as the failure message.
TEST_P(GoldenEncodeTest, WritesTheBody) { EXPECT_EQ(golden::CheckEncode(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(Table, GoldenEncodeTest, testing::ValuesIn(FramesExcept(golden::Mode::Decode)), FrameName);

class GoldenDecodeTest : public testing::TestWithParam<golden::Frame> {};

TEST_P(GoldenDecodeTest, ReadsTheValues) { EXPECT_EQ(golden::CheckDecode(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(Table, GoldenDecodeTest, testing::ValuesIn(FramesExcept(golden::Mode::Encode)), FrameName);

// ---- Writing up to the limit ----

class PacketWriteTest : public testing::Test {
protected:
    void SetUp() override { packet.SetBody(&block); }

    // Writes filler chunks until the body holds exactly n bytes.
    void FillTo(std::size_t n) {
        // A chunk costs one tag byte on top of its data, so the loop plans in steps of up to
        // PacketMaxText + 1 bytes.
        static const std::vector<std::uint8_t> filler(PacketMaxText, 0x5A);
        while (packet.Position() < n) {
            const std::size_t rest = n - packet.Position();
            // The last chunk takes rest - 1 bytes to leave room for its tag. With a maximum of 250
            // and 252 bytes to go, a full chunk uses 251 and an empty chunk fills the last byte
            // with its tag alone.
            packet.PutChunk(filler.data(), rest > PacketMaxText + 1 ? PacketMaxText : rest - 1);
        }
        // Also catches a cursor that was already past n, where the loop never runs. A failure here
        // returns from FillTo only, and the calling test carries on.
        ASSERT_EQ(packet.Position(), n);
    }

    TData block;
    TPacket packet;
};

// One kind of field for the limit tests. The size must be the exact number of body bytes that
// write produces, tags included, because both tests compute their starting point from it.
struct Writer {
    const char* name;
    std::size_t size;
    std::function<void(TPacket&)> write;
};

const std::vector<std::uint8_t> kBlob600(600, 0x33);

// Sizes count all overhead: a text costs its characters plus 2, a chunk its bytes plus 1. The
// 600-byte blob is a long (5), the data (600) and three chunk tags, 608 in all.
const Writer kWriters[] = {
    {"char", 2, [](TPacket& p) { p.PutChar('x'); }},
    {"word", 3, [](TPacket& p) { p.PutWord(7); }},
    {"long", 5, [](TPacket& p) { p.PutLong(7); }},
    {"double", 9, [](TPacket& p) { p.PutDouble(7.5); }},
    {"mask", 4,
     [](TPacket& p) {
         TMask m;
         m.Set();
         p.PutMask(m);
     }},
    {"empty_text", 2, [](TPacket& p) { p.PutText(""); }},
    {"text_250", 252, [](TPacket& p) { p.PutText(std::string(250, 'q')); }},
    {"chunk_250", 251, [](TPacket& p) { p.PutChunk(kBlob600.data(), 250); }},
    {"blob_600", 608, [](TPacket& p) { p.PutBlob(kBlob600.data(), 600); }},
};

// GoogleTest finds this overload by argument lookup and shows the name in failure output. Without
// it the struct would be dumped as raw bytes.
void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

// Takes the parameter through WithParamInterface because PacketWriteTest already derives from
// testing::Test. TestWithParam would bring in a second Test base.
class WriteLimitTest : public PacketWriteTest, public testing::WithParamInterface<Writer> {};

TEST_P(WriteLimitTest, FieldEndingAtTheLimitFits) {
    FillTo(PacketWriteLimit - GetParam().size);
    GetParam().write(packet);
    EXPECT_EQ(packet.Position(), PacketWriteLimit);
    EXPECT_EQ(block.BodyLength(), PacketWriteLimit);
}

TEST_P(WriteLimitTest, OneByteMoreIsRefusedAndNothingChanges) {
    // Leaves one byte less than the field needs: a char of size 2 starts with a single byte of
    // room.
    const std::size_t start = PacketWriteLimit - GetParam().size + 1;
    FillTo(start);
    // The snapshot runs to the limit, not just to start, so a partial write beyond the stored
    // length would show even if the length itself was left alone.
    const std::vector<std::uint8_t> before(block.Body(), block.Body() + PacketWriteLimit);
    try {
        GetParam().write(packet);
        FAIL() << "no exception";
    } catch (const EPacketOutOfSpace& e) {
        EXPECT_STREQ(e.what(), "Out of space in class TPacket");
    }
    EXPECT_EQ(packet.Position(), start);
    EXPECT_EQ(block.BodyLength(), start);
    EXPECT_EQ(std::vector<std::uint8_t>(block.Body(), block.Body() + PacketWriteLimit), before);
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteLimitTest, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& info) { return info.param.name; });

TEST_F(PacketWriteTest, SpaceIsCheckedBeforeTheTextLength) {
    // 251 characters would not fit here either: the space check speaks first.
    FillTo(PacketWriteLimit - 251);
    // With 251 bytes free, this text would need 253 and the chunk below 252. Both also break the
    // length rule, so the exception type shows which check ran first.
    EXPECT_THROW(packet.PutText(std::string(251, 'q')), EPacketOutOfSpace);
    EXPECT_THROW(packet.PutChunk(kBlob600.data(), 251), EPacketOutOfSpace);
    EXPECT_THROW(packet.PutText(std::string(100000, 'q')), EPacketOutOfSpace);
}

TEST_F(PacketWriteTest, TooLongTextWritesNothing) {
    packet.PutLong(1);
    // There is plenty of room here, so only the length rule can refuse. The 5 bytes checked below
    // are the long written before.
    EXPECT_THROW(packet.PutText(std::string(251, 'q')), EPacketTextVeryLong);
    EXPECT_EQ(packet.Position(), 5u);
    EXPECT_EQ(block.BodyLength(), 5u);
}

TEST_F(PacketWriteTest, RefusedBlobLeavesNoLongBehind) {
    // The blob's bytes fit below the limit, its long and chunk tags do not.
    FillTo(PacketWriteLimit - 605);
    // The blob needs 608 bytes and has 605. The whole size has to be checked up front: the long
    // alone would fit, and writing it first would leave a length with no data behind it.
    EXPECT_THROW(packet.PutBlob(kBlob600.data(), 600), EPacketOutOfSpace);
    EXPECT_EQ(block.BodyLength(), PacketWriteLimit - 605);
}

TEST(PacketBlock, WritesStayInsideASmallBlock) {
    // Four bytes for the length word and 12 for the body. Two longs take 10, a third would need 5
    // of the remaining 2, and a char fills those 2 exactly.
    TData small(4 + 12);
    TPacket packet;
    packet.SetBody(&small);
    packet.PutLong(1);
    packet.PutLong(2);
    EXPECT_THROW(packet.PutLong(3), EPacketOutOfSpace);
    packet.PutChar('c');
    EXPECT_EQ(small.BodyLength(), 12u);
    EXPECT_THROW(packet.PutChar('d'), EPacketOutOfSpace);
}

TEST(PacketBlock, WritingKeepsTheLengthWordInLittleEndian) {
    TData block;
    TPacket packet;
    packet.SetBody(&block);
    packet.PutText(std::string(250, 'a'));
    packet.PutText(std::string(10, 'b'));
    const std::uint8_t expected[4] = {0x08, 0x01, 0x00, 0x00};  // 252 + 12
    EXPECT_EQ(std::memcmp(block.Bytes(), expected, 4), 0);
}

// ---- Binding ----

TEST(PacketBinding, NoBlockIsABadBody) {
    TPacket packet;
    try {
        packet.SetBody(nullptr);
        FAIL() << "no exception";
    } catch (const EPacketBadBody& e) {
        // The handler would also accept a derived class, so typeid pins the exact type.
        EXPECT_EQ(typeid(e), typeid(EPacketBadBody));
        EXPECT_STREQ(e.what(), "Bad body in class TPacket");
    }
}

TEST(PacketBinding, LengthWordBeyondTheBlockIsABadBody) {
    TData block(4 + 10);
    // The length word claims 11 bytes in a body with room for 10. At 10 the bind succeeds, so the
    // bound is inclusive.
    block.SetBodyLength(11);
    TPacket packet;
    EXPECT_THROW(packet.SetBody(&block), EPacketBadBody);
    block.SetBodyLength(10);
    EXPECT_NO_THROW(packet.SetBody(&block));
    EXPECT_EQ(packet.Left(), 10u);
}

TEST(PacketBinding, RebindingStartsFromTheBeginning) {
    TData block;
    TPacket packet;
    packet.SetBody(&block);
    packet.PutLong(42);
    packet.PutText("Лук");
    // Binding again moves the cursor to 0 but keeps the stored length, which is what lets the
    // written fields be read back.
    packet.SetBody(&block);
    EXPECT_EQ(packet.Position(), 0u);
    EXPECT_EQ(packet.GetLong(), 42);
    EXPECT_EQ(packet.GetText(), "Лук");
    EXPECT_EQ(packet.Left(), 0u);
}

TEST(PacketBinding, AnUnboundPacketReadsAndWritesNothing) {
    TPacket packet;
    EXPECT_THROW(packet.GetChar(), Exception);
    EXPECT_THROW(packet.GetLong(), EPacketBadLong);
    EXPECT_THROW(packet.NextTag(), EPacketEmpty);
    EXPECT_THROW(packet.PutLong(1), EPacketOutOfSpace);
}

// ---- Reading ----

TData BodyOf(std::initializer_list<std::uint8_t> bytes) {
    const std::vector<std::uint8_t> v(bytes);
    return TData::FromBody(v.data(), v.size());
}

TEST(PacketRead, CharFailuresArePlainExceptions) {
    // An exhausted body for a char is not one of the codec's classes.
    TData block = BodyOf({0x01});
    TPacket packet;
    packet.SetBody(&block);
    try {
        packet.GetChar();
        FAIL() << "no exception";
    } catch (const EPacket&) {
        FAIL() << "a codec class";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Not enough bytes for reading char");
    }
}

TEST(PacketRead, FailedMaskReadLeavesTheMaskAlone) {
    TData block = BodyOf({0x04, 0x07, 0x00, 0xFF, 0xFF});
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    // A set bit makes the comparison meaningful: a read that cleared the mask before failing would
    // be noticed.
    mask.Set(5);
    const TMask before = mask;
    EXPECT_THROW(packet.GetMask(mask), EPacketBadMask);
    EXPECT_EQ(mask, before);
}

TEST(PacketRead, MaskReadKeepsTheCursorAndClearsOtherBytes) {
    TData block = BodyOf({0x04, 0x00, 0x80, 0x80, 0x01, 0x01});
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    mask.SetPos(100);
    mask.Set();  // bit 100: cleared by the read
    mask.SetPos(33);
    packet.GetMask(mask);
    EXPECT_EQ(mask.Pos(), 33);
    EXPECT_EQ(mask.Byte(0), 0x80);
    // Bit 100 lies in byte 100 / 8 = 12, which the incoming field does not fill.
    EXPECT_EQ(mask.Byte(12), 0);
}

TEST(PacketRead, DoubleTravelsBitForBit) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::max(), 123456.789};
    for (double v : values) {
        TData block;
        TPacket packet;
        packet.SetBody(&block);
        packet.PutDouble(v);
        packet.SetBody(&block);
        const double back = packet.GetDouble();
        // Compares bit patterns because NaN never equals itself, so comparing the doubles would
        // fail even after a perfect round trip.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << v;
    }
}

TEST(PacketRead, EveryCodePageByteTravelsBothWays) {
    // Bytes 1..255 of Windows-1251, in two texts of at most 250.
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    for (const std::string& part : {bytes.substr(0, 200), bytes.substr(200)}) {
        TData block;
        TPacket packet;
        packet.SetBody(&block);
        const std::string utf8 = ToUtf8(CodePage::Win1251, part);
        // The first part is 200 bytes in the code page but at least 273 in UTF-8 (127 ASCII
        // characters and 73 of two bytes or more). It must still be accepted, so the 250 limit
        // applies to the converted bytes.
        packet.PutText(utf8);
        ASSERT_EQ(block.BodyLength(), part.size() + 2);
        // Skips the tag byte to compare the stored text with the code page bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.Body()) + 1, part.size()), part);
        packet.SetBody(&block);
        EXPECT_EQ(packet.GetText(), utf8);
    }
}

// ---- Blobs ----

class BlobReadTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<std::uint8_t> bytes(300);
        // Values repeat every 256 bytes while a chunk holds at most 250, so a chunk copied to the
        // wrong place shows up.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        TPacket writer;
        writer.SetBody(&block);
        writer.PutBlob(bytes.data(), bytes.size());
        packet.SetBody(&block);
        // Reads the blob's length first, as GetBlob expects the cursor on the first chunk tag.
        // That leaves it at 5 with 302 bytes to go: 300 of data and two tags.
        ASSERT_EQ(packet.GetLong(), 300);
    }
    // Checks that a refusal moves nothing and copies nothing. As the cursor stays at 5, one test
    // can call this several times on the same packet.
    void ExpectRefused(std::int32_t n, const char* text) {
        std::vector<std::uint8_t> out(400, 0xEE);
        try {
            packet.GetBlob(out, n);
            ADD_FAILURE() << "no exception for " << n;
        } catch (const EPacket& e) {
            EXPECT_STREQ(e.what(), text);
        }
        EXPECT_EQ(packet.Position(), 5u);
        EXPECT_EQ(out, std::vector<std::uint8_t>(400, 0xEE)) << "copied before refusing";
    }

    TData block;
    TPacket packet;
};

TEST_F(BlobReadTest, CopiesTheChunksInOrder) {
    std::vector<std::uint8_t> out(300);
    packet.GetBlob(out, 300);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<std::uint8_t>(i)) << i;
    EXPECT_EQ(packet.Left(), 0u);
}

TEST_F(BlobReadTest, RefusesALengthTheBodyCannotHold) {
    // A negative length must be caught before it is compared as an unsigned size, where it would
    // look huge and give the out of space text instead.
    ExpectRefused(-1, "No more data in class TPacket");
    ExpectRefused(std::numeric_limits<std::int32_t>::min(), "No more data in class TPacket");
    // The 302 bytes left would cover 301 of data, but not its two chunk tags as well, so the tags
    // have to be counted.
    ExpectRefused(301, "No more data in class TPacket");
    // This length exceeds both the body and the 400-byte destination. The text shows that the
    // destination is checked first.
    ExpectRefused(static_cast<std::int32_t>(PacketWriteLimit), "Out of space in class TPacket");
}

TEST_F(BlobReadTest, RefusesSlicesOfAnotherSize) {
    // A shorter length than was written puts the second chunk tag off.
    ExpectRefused(299, "Bad text in class TPacket");
    ExpectRefused(250 + 1, "Bad text in class TPacket");
}

TEST_F(BlobReadTest, EmptyBlobReadsNothing) {
    packet.GetBlob({}, 0);
    EXPECT_EQ(packet.Position(), 5u);
}

// The length comes from the server: a destination too small for it is
// refused before a byte is copied, whatever the body holds.
TEST_F(BlobReadTest, RefusesALengthAboveTheDestination) {
    std::vector<std::uint8_t> out(400, 0xEE);
    try {
        // The length is right for the body and the span is one byte short, so only the destination
        // can be the reason.
        packet.GetBlob(std::span<std::uint8_t>(out).first(299), 300);
        ADD_FAILURE() << "no exception";
    } catch (const EPacket& e) {
        EXPECT_STREQ(e.what(), "Out of space in class TPacket");
    }
    EXPECT_EQ(packet.Position(), 5u);
    EXPECT_EQ(out, std::vector<std::uint8_t>(400, 0xEE));
    // The same packet now succeeds without being bound again, which proves the refusal left the
    // cursor usable. Byte 300 keeps its 0xEE, so nothing is written past the span.
    packet.GetBlob(std::span<std::uint8_t>(out).first(300), 300);
    EXPECT_EQ(out[299], 299 % 256);
    EXPECT_EQ(out[300], 0xEE);
}

}  // namespace
