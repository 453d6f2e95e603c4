// The simulator's own codec against the shared golden frames, its frame
// splitter, and its password digest against two other readings.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Common.h"
#include "sim/engine/Digest.h"
#include "sim/engine/Wire.h"
#include "tests/sim/RawClient.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

using golden::Mode;
using golden::OpKind;

// Writes one golden operation with the simulator's writer.
void WriteOp(sim::Writer& w, const golden::Op& op) {
    // A WireError is left to the caller, which counts it as the refusal a frame may expect.
    switch (op.kind) {
    case OpKind::Long: w.Long(static_cast<std::int32_t>(op.number)); break;
    case OpKind::Word: w.Word(static_cast<std::uint16_t>(op.number)); break;
    case OpKind::Char: w.Char(static_cast<std::uint8_t>(op.number)); break;
    case OpKind::Double: w.Double(op.real); break;
    case OpKind::Text: w.Text(op.text); break;
    case OpKind::Mask: {
        sim::Mask m;
        for (int b : op.bits) m.Set(b);
        w.MaskField(m);
        break;
    }
    case OpKind::Blob: w.Blob(std::string(op.bytes.begin(), op.bytes.end())); break;
    case OpKind::Chunk:
        // The leading byte holds the size plus 5, so 250 bytes give 255, the most one byte can
        // hold; a chunk of 3 bytes starts with 8. The check comes before anything is written, so a
        // refusal adds nothing to the body.
        if (op.bytes.size() > 250) throw sim::WireError("chunk longer than 250");
        w.Raw(std::string(1, static_cast<char>(op.bytes.size() + 5)) + std::string(op.bytes.begin(), op.bytes.end()));
        break;
    // A tag is something to look at when reading; there is nothing to write for it.
    case OpKind::Tag: break;
    }
}

// Reads one golden operation with the simulator's reader; answers a
// mismatch, or nothing.
std::string ReadOp(sim::Reader& r, const golden::Op& op) {
    // A wrong value comes back as text, whereas a field that cannot be read at all leaves as a
    // WireError. The caller treats the two differently.
    switch (op.kind) {
    case OpKind::Long: return r.Long() == op.number ? "" : "long differs";
    case OpKind::Word: return r.Word() == op.number ? "" : "word differs";
    case OpKind::Char: return r.Char() == static_cast<std::uint8_t>(op.number) ? "" : "char differs";
    case OpKind::Double: {
        const double d = r.Double();
        // Compares the bytes, not the numbers: 0.0 and -0.0 count as different, and a NaN can
        // match itself.
        return std::memcmp(&d, &op.real, sizeof d) == 0 ? "" : "double differs";
    }
    case OpKind::Text: return r.Text() == op.text ? "" : "text differs";
    case OpKind::Mask: {
        sim::Mask m;
        for (int b : op.bits) m.Set(b);
        return r.MaskField() == m ? "" : "mask differs";
    }
    case OpKind::Blob: return r.Blob() == std::string(op.bytes.begin(), op.bytes.end()) ? "" : "blob differs";
    case OpKind::Tag: {
        // The simulator's reader answers the tag of whatever comes next; the
        // golden reading also wants the whole field to be there.
        const int t = r.NextTag();
        // The number of bytes that must be left for the field, by tag. From 5 up it depends on the
        // tag itself: a tag of 8 wants 8 - 3 = 5 bytes.
        const std::size_t size = t == 0 ? 5 : t == 1 ? 2 : t == 2 ? 3 : t == 3 ? 9 : t == 4 ? 3 : static_cast<std::size_t>(t) - 3;
        if (r.Left() < 2 || r.Left() < size) throw sim::WireError("no whole field left");
        return t == op.number ? "" : "tag differs";
    }
    case OpKind::Chunk: return "chunk is written only";
    }
    return "?";
}

class Golden : public ::testing::TestWithParam<golden::Frame> {};

// Runs a frame through the writer, the reader or both: a frame marked neither Encode nor Decode
// takes both halves. A frame that names an error class must raise a WireError in each half it
// runs.
TEST_P(Golden, SimulatorCodecAgrees) {
    const golden::Frame& f = GetParam();
    const bool fails = !f.errorClass.empty();
    if (f.mode != Mode::Decode) {
        sim::Writer w;
        bool raised = false;
        for (const auto& op : f.ops) {
            try {
                WriteOp(w, op);
            } catch (const sim::WireError&) {
                raised = true;
                // Stops at the first refusal. The body is compared even then, so it must hold just
                // what the operations before it wrote.
                break;
            }
        }
        EXPECT_EQ(raised, fails) << "writing";
        EXPECT_EQ(w.Body(), std::string(f.body.begin(), f.body.end())) << "body written";
    }
    if (f.mode != Mode::Encode) {
        const std::string body(f.body.begin(), f.body.end());
        sim::Reader r(body);
        bool raised = false;
        for (const auto& op : f.ops) {
            try {
                // A differing value is recorded and reading goes on; only a WireError ends the
                // loop.
                EXPECT_EQ(ReadOp(r, op), "");
            } catch (const sim::WireError&) {
                raised = true;
                break;
            }
        }
        EXPECT_EQ(raised, fails) << "reading";
        // Leftover bytes matter only for a frame that should read through, since a failed reading
        // stops partway.
        if (!fails) {
            EXPECT_TRUE(r.AtEnd());
        }
    }
}

std::vector<golden::Frame> Frames() { return golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt"); }

INSTANTIATE_TEST_SUITE_P(Frames, Golden, ::testing::ValuesIn(Frames()), [](const auto& info) { return info.param.name; });

TEST(Wire, TextOfMoreThan250EncodedBytesIsRefused) {
    // 126 + 125 = 251 characters, one past the limit, while the 250 of the next line are still
    // taken.
    EXPECT_THROW(sim::Writer().Text(std::string(126, 'a') + std::string(125, 'b')), sim::WireError);
    EXPECT_NO_THROW(sim::Writer().Text(std::string(250, 'x')));
}

TEST(Wire, ReadersLeaveTheBodyWhereItWasOnAMismatch) {
    const std::string body = sim::Writer().Char(7).Long(9).Body();
    sim::Reader r(body);
    // Asking for the wrong kind must not consume anything, so the caller can go on to read the
    // field as what it is. The last read shows that an exhausted body raises the same error.
    EXPECT_THROW(r.Long(), sim::WireError);
    EXPECT_EQ(r.Pos(), 0u);
    EXPECT_EQ(r.Char(), 7);
    EXPECT_EQ(r.Long(), 9);
    EXPECT_THROW(r.Char(), sim::WireError);
}

struct SplitCase {
    const char* name;
    std::vector<std::size_t> pieces;  // sizes the stream arrives in; the rest comes last
};

class Splitter : public ::testing::TestWithParam<SplitCase> {};

// The pieces may not add up to more than the stream, or substr would be asked to start past its
// end.
TEST_P(Splitter, FramesComeOutWholeHoweverTheBytesArrive) {
    const std::string a = sim::Writer().Char(15).Double(1.5).Body();
    const std::string b = sim::Writer().Char(9).Body();
    const std::string c = sim::Writer().Char(22).Long(4).Word(0).Body();
    const std::string stream = sim::MakeFrame(a) + sim::MakeFrame(b) + sim::MakeFrame(c);
    sim::FrameSplitter s(100);
    std::vector<std::string> out;
    std::size_t at = 0;
    auto feed = [&](std::size_t n) {
        s.Feed(stream.substr(at, n));
        at += n;
        // Drains after each piece, and in a loop, because one piece can complete several frames:
        // fed all at once, all three come out of a single call.
        for (std::string body; s.Next(body);) out.push_back(body);
    };
    for (std::size_t n : GetParam().pieces) feed(n);
    feed(stream.size() - at);
    EXPECT_EQ(out, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(s.Buffered(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Splitter,
                         ::testing::Values(SplitCase{"all_at_once", {}}, SplitCase{"length_word_split", {2, 1}},
                                           SplitCase{"byte_by_byte", std::vector<std::size_t>(30, 1)},
                                           SplitCase{"across_frames", {13, 9}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Splitter, RefusesLengthsOutsideItsLimit) {
    // Zero, one over the limit of 100, and a value with the top bit set, which would be negative
    // as a signed 32-bit number. Only four bytes follow each length, so 101 must be refused on the
    // length alone, without waiting for the rest.
    for (std::uint32_t n : {0u, 101u, 0x80000000u}) {
        sim::FrameSplitter s(100);
        s.Feed(sim::LengthWord(n) + "xxxx");
        std::string body;
        EXPECT_THROW(s.Next(body), sim::WireError) << n;
    }
    sim::FrameSplitter s(100);
    // The limit itself is still allowed.
    s.Feed(sim::LengthWord(100) + std::string(100, 'x'));
    std::string body;
    EXPECT_TRUE(s.Next(body));
}

// This is the well-known check value of the common CRC-32, the one zlib computes.
TEST(Digest, CrcOfTheCheckString) { EXPECT_EQ(sim::Crc32Of("123456789"), 0xCBF43926u); }

TEST(Digest, AgreesWithTheTerminalAndWithThePlainReading) {
    // The last password has bytes above 0x7F, where signed and unsigned char would part ways.
    for (const std::string password : {"", "a", "trader", "0123456789abcdef0123456789", "\xCF\xE0\xF0\xEE\xEB\xFC"}) {
        const sim::Digest d = sim::PasswordDigestOf(password);
        std::uint32_t first = 0, second = 0;
        PasswordDigestBytes(password, first, second);
        EXPECT_EQ(d.first, first) << password;
        EXPECT_EQ(d.second, second) << password;
        const auto plain = raw::Digest(password);
        EXPECT_EQ(d.first, plain.first);
        EXPECT_EQ(d.second, plain.second);
    }
    // Agreement alone would not show a digest that ignores its input.
    EXPECT_NE(sim::PasswordDigestOf("a"), sim::PasswordDigestOf("b"));
}

}  // namespace
