// The socket's outcomes as the plain stream hands them to the connection:
// what waits for which readiness, a close told apart from a failure, and
// partial transfers counted as the socket took them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>

#include "net/ByteStream.h"
#include "tests/support/FakeSocket.h"

namespace {

struct StreamCase {
    const char* name;
    bool write;          // a Write of "abcdef", else a Read into 4 bytes
    void (*script)(testenv::FakeSocket&);
    StreamResult::Kind kind;
    std::size_t count;
    bool wantsWrite;
    int error;
    const char* moved;   // the bytes read, or taken by the socket
};

const StreamCase kCases[] = {
    {"readBytes", false, [](testenv::FakeSocket& s) { s.Receive("xyz"); }, StreamResult::Done, 3, false, 0, "xyz"},
    // The rest stays in the socket for the next read.
    {"readFillsTheBuffer", false, [](testenv::FakeSocket& s) { s.Receive("123456"); }, StreamResult::Done, 4, false, 0, "1234"},
    {"readNothingYet", false, [](testenv::FakeSocket&) {}, StreamResult::WouldBlock, 0, false, 0, ""},
    {"readPeerClosed", false, [](testenv::FakeSocket& s) { s.ReceiveClose(); }, StreamResult::Closed, 0, false, 0, ""},
    {"readFails", false, [](testenv::FakeSocket& s) { s.ReceiveError(ECONNRESET); }, StreamResult::Failed, 0, false,
     ECONNRESET, ""},
    {"writeAll", true, [](testenv::FakeSocket&) {}, StreamResult::Done, 6, false, 0, "abcdef"},
    {"writePart", true, [](testenv::FakeSocket& s) { s.sendAnswers.push_back({2, 0}); }, StreamResult::Done, 2, false, 0,
     "ab"},
    // A full socket waits for room, not for the peer's bytes.
    {"writeNoRoom", true, [](testenv::FakeSocket& s) { s.sendAnswers.push_back({-1, EAGAIN}); },
     StreamResult::WouldBlock, 0, true, 0, ""},
    {"writeFails", true, [](testenv::FakeSocket& s) { s.sendAnswers.push_back({-1, EPIPE}); }, StreamResult::Failed, 0,
     false, EPIPE, ""},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class PlainStreamCalls : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PlainStreamCalls, ReportTheSocketsOutcome) {
    const StreamCase& c = GetParam();
    testenv::FakeSocket socket;
    const int fd = static_cast<int>(socket.Create().value);
    c.script(socket);
    PlainStream stream(socket, fd);
    EXPECT_TRUE(stream.HandshakeDone());
    EXPECT_EQ(stream.Handshake().kind, StreamResult::Done);

    std::uint8_t buffer[4] = {};
    const std::string out = "abcdef";
    const StreamResult r = c.write ? stream.Write(reinterpret_cast<const std::uint8_t*>(out.data()), out.size())
                                   : stream.Read(buffer, sizeof buffer);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.wantsWrite, c.wantsWrite);
    EXPECT_EQ(r.error, c.error);
    // Only a session holds bytes that the socket does not announce.
    EXPECT_FALSE(r.more);
    EXPECT_EQ(stream.Pending(), 0u);
    EXPECT_EQ(c.write ? socket.sent : std::string(reinterpret_cast<const char*>(buffer), r.count), c.moved);
}

INSTANTIATE_TEST_SUITE_P(Socket, PlainStreamCalls, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
