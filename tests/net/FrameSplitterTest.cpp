// Cutting the received stream into frames: any split of the stream over
// reads gives the same frames, and a length word that no frame may have
// stops the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/FrameSplitter.h"
#include "tests/net/SockFixture.h"

namespace {

using nettest::Frame;

// Bytes go in through Space and Commit as a socket reader would do it, and what comes out gathers
// in bodies and delivered. Both keep growing over several Feed calls on one splitter, so a test
// that starts a new stream clears what it compares.
class Splitter : public ::testing::Test {
protected:
    //! Receives the bytes in pieces of the given sizes (the rest in one).
    FrameSplitter::Status Feed(const std::string& stream, std::vector<std::size_t> pieces = {}) {
        // Position in the stream. Each round takes at most what is left, so piece sizes that add
        // up to more than the stream are harmless and the loop ends at the first empty piece.
        std::size_t at = 0;
        FrameSplitter::Status status = FrameSplitter::Status::Ok;
        // The whole size as a last piece takes whatever the given sizes left over, since it is cut
        // to the remainder.
        pieces.push_back(stream.size());
        for (std::size_t piece : pieces) {
            const std::size_t n = std::min(piece, stream.size() - at);
            if (n == 0) break;
            const std::span<std::uint8_t> space = splitter.Space();
            EXPECT_GE(space.size(), n);
            std::memcpy(space.data(), stream.data() + at, n);
            at += n;
            int runs = 0;
            status = splitter.Commit(n, [&](std::span<const std::uint8_t> frames, std::size_t count) {
                ++runs;
                EXPECT_GT(count, 0u) << "no hand-over without a frame";
                // The run is exactly its frames, whole.
                std::size_t in = 0;
                // Walks the run by its own length words: 4 bytes of length, then that many bytes
                // of body. The ASSERT lines leave only this callback, not Feed or the test.
                for (std::size_t i = 0; i < count; ++i) {
                    std::uint32_t length = 0;
                    ASSERT_GE(frames.size() - in, 4u);
                    std::memcpy(&length, frames.data() + in, 4);
                    ASSERT_GE(frames.size() - in - 4, length);
                    bodies.emplace_back(reinterpret_cast<const char*>(frames.data() + in + 4), length);
                    in += 4 + length;
                }
                EXPECT_EQ(in, frames.size());
                afterPiece += static_cast<int>(count);
            });
            EXPECT_LE(runs, 1) << "the frames of a read leave together";
            // Resetting the counter here makes a piece that completes no frame show up as 0 in
            // delivered.
            delivered.push_back(std::exchange(afterPiece, 0));
        }
        // This is the status of the last piece only; an earlier one is overwritten by the next
        // Commit.
        return status;
    }

    FrameSplitter splitter;
    std::vector<std::string> bodies;
    std::vector<int> delivered;  // frames delivered by each piece
    int afterPiece = 0;
};

TEST_F(Splitter, TwoFramesInOneRead) {
    EXPECT_EQ(Feed(Frame("first") + Frame("second")), FrameSplitter::Status::Ok);
    EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(splitter.Buffered(), 0u);
}

TEST_F(Splitter, OneFrameOverManyReadsComesOnceTheLastByteIsIn) {
    const std::string body(1000, 'x');
    // The frame is 4 + 1000 bytes. The four pieces bring 1003 of them, so the fifth brings the
    // single missing byte and is the only one to deliver.
    EXPECT_EQ(Feed(Frame(body), {1, 3, 500, 499}), FrameSplitter::Status::Ok);
    EXPECT_EQ(delivered, (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(bodies, std::vector<std::string>{body});
}

TEST_F(Splitter, LengthWordSplitOverTwoReads) {
    // The stream is two frames of 6 bytes. After 2 + 3 bytes the first lacks one byte; the next 2
    // complete it and bring the first byte of the second length word, which has to be kept for the
    // last read.
    EXPECT_EQ(Feed(Frame("ab") + Frame("cd"), {2, 3, 2}), FrameSplitter::Status::Ok);
    EXPECT_EQ(delivered, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(bodies, (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(Splitter, EverySplitOfAStreamGivesTheSameFrames) {
    const std::string stream = Frame("a") + Frame(std::string(300, 'b')) + Frame("cc") + Frame(std::string(5, 'd'));
    for (std::size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 301u}) {
        FrameSplitter fresh;
        // A new splitter for each size, so that nothing buffered in one round can help or harm the
        // next.
        std::swap(splitter, fresh);
        bodies.clear();
        // Rounded up so the pieces cover the stream alone: its 324 bytes give 47 pieces of 7, or 2
        // pieces of 301.
        std::vector<std::size_t> pieces(stream.size() / piece + 1, piece);
        EXPECT_EQ(Feed(stream, pieces), FrameSplitter::Status::Ok);
        EXPECT_EQ(bodies, (std::vector<std::string>{"a", std::string(300, 'b'), "cc", "ddddd"})) << piece;
        EXPECT_EQ(splitter.Buffered(), 0u);
    }
}

// The small frame takes 5 bytes and the first two reads bring 13, so 8 bytes of the big frame are
// already buffered behind it when the small one is delivered. The big frame can only be completed
// if that used space becomes available again.
TEST_F(Splitter, TheLargestBodyFillsTheBufferAndIsDelivered) {
    const std::string body(FrameSplitter::MaxBody, 'z');
    // After a small frame, so that the big one starts past the buffer's start.
    EXPECT_EQ(Feed(Frame("s") + Frame(body), {3, 10, 70000}), FrameSplitter::Status::Ok);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], body);
}

struct BadCase {
    const char* name;
    std::uint32_t length;
};

class BadLength : public Splitter, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadLength, StopsAtOnceAfterTheFramesBeforeIt) {
    const std::uint32_t n = GetParam().length;
    // Low byte first, the order in which Feed's memcpy reads a length on a little-endian machine:
    // 0x80000000 becomes 00 00 00 80.
    const std::string word{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    // The bad word arrives in two reads: refused as soon as its 4 bytes are in.
    EXPECT_EQ(Feed(Frame("before") + word.substr(0, 2), {}), FrameSplitter::Status::Ok);
    // The second half of the word and a good frame come in the same read; the good frame must not
    // be delivered, because nothing behind a bad length can be located.
    EXPECT_EQ(Feed(word.substr(2) + Frame("after")), FrameSplitter::Status::BadLength);
    EXPECT_EQ(bodies, std::vector<std::string>{"before"});
    EXPECT_EQ(splitter.BadLength(), n);
    // An empty space leaves a reader nowhere to put more bytes, so the stopped state cannot be
    // passed by reading on.
    EXPECT_TRUE(splitter.Space().empty());
    // Only Clear starts again.
    splitter.Clear();
    bodies.clear();
    EXPECT_EQ(Feed(Frame("next")), FrameSplitter::Status::Ok);
    EXPECT_EQ(bodies, std::vector<std::string>{"next"});
}

// The values on either side of the allowed range, then two that go wrong in careless arithmetic:
// 0x80000000 is negative as a signed number, and 0xFFFFFFFF plus the 4 bytes of the word wraps to
// 3 in 32 bits.
INSTANTIATE_TEST_SUITE_P(Words, BadLength,
                         ::testing::Values(BadCase{"Zero", 0}, BadCase{"OneAboveTheLargest", FrameSplitter::MaxBody + 1},
                                           BadCase{"TwoToThe31", 0x80000000u}, BadCase{"AllOnes", 0xFFFFFFFFu}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
