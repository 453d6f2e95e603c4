// TSock over the fakes: opening and its refusals, connecting, starting over
// while an attempt runs, receiving frames, the batched output with partial
// sends, closing (also when close fails), failures reported in the log's
// terms, and the socket log.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/OptionText.h"
#include "net/SocketError.h"
#include "platform/Paths.h"
#include "tests/net/SockFixture.h"

namespace {

using nettest::Block;
using nettest::Frame;
using Strings = std::vector<std::string>;

// Adds to the base fixture the check shared by tests in which a whole read is handled, and
// answered, inside one callback.
class Sock : public nettest::SockTestBase {
protected:
    //! One readable callback takes `stream`: `got` reaches the listener and
    //! `sent` leaves in one send, and nothing is posted.
    void ReadInOneCallback(const std::string& stream, const Strings& got, const std::string& sent) {
        api.Receive(stream);
        // Taken just before the callback, because connecting may already have posted tasks of its
        // own.
        const int posts = poster.posts;
        hookup.Readable();
        // The listener is looked at directly. Events() would first run the posted tasks and so
        // hide work that had been left to them.
        EXPECT_EQ(listener.got, got);
        // An absolute count, so the helper suits a socket that has sent nothing yet.
        EXPECT_EQ(api.sendCalls, 1);
        EXPECT_EQ(api.sent, sent);
        EXPECT_EQ(poster.posts, posts);
    }
};

// ---- opening

struct OpenCase {
    // Becomes the suffix of the test's name, so it is made of letters and digits.
    const char* name;
    std::string port, host;
    // Open's answer: 0 accepted, 2 a port outside 1 to 65535, 3 an empty host, 4 a host of more
    // than 80 characters. The answers 1 and 5 have tests of their own below.
    int result;
};

class OpenResult : public Sock, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenResult, Answers) {
    const OpenCase& c = GetParam();
    EXPECT_EQ(sock->Open(c.port, c.host, true), c.result);
    // An accepted case is not looked at further, since a dotted address goes on to connecting and
    // a name goes to the lookup.
    if (c.result != 0) {
        EXPECT_EQ(sock->SocketState(), 0) << "nothing runs after a refusal";
        EXPECT_TRUE(api.created.empty());
        EXPECT_TRUE(resolver.requests.empty());
    }
}

// The limits are tried from both sides. 76 letters and ".org" make 80 characters and pass; 77 make
// 81 and are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, OpenResult,
    ::testing::Values(OpenCase{"PortZero", "0", "127.0.0.1", 2}, OpenCase{"PortAbove65535", "70000", "127.0.0.1", 2},
                      OpenCase{"Port65536", "65536", "127.0.0.1", 2}, OpenCase{"NegativePort", "-1", "127.0.0.1", 2},
                      OpenCase{"Port65535", "65535", "127.0.0.1", 0}, OpenCase{"Port1", "1", "127.0.0.1", 0},
                      OpenCase{"EmptyHost", "1530", "", 3},
                      OpenCase{"HostOf80", "1530", std::string(76, 'h') + ".org", 0},
                      OpenCase{"HostOf81", "1530", std::string(77, 'h') + ".org", 4},
                      // Characters count, not bytes.
                      OpenCase{"CyrillicHostOf80", "1530", [] {
                                   // 80 letters of two bytes each make 160 bytes, which a limit
                                   // counted in bytes would refuse.
                                   std::string s;
                                   for (int i = 0; i < 80; ++i) s += "\xD0\xB6";
                                   return s;
                               }(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that is not a number raises instead of giving answer 2, which is for numbers out of range.
// A trailing blank is enough to raise, while the next test shows that a leading one is accepted.
TEST_F(Sock, APortThatIsNoNumberRaises) {
    for (const char* port : {"15x", "", "1530 "}) EXPECT_THROW(sock->Open(port, "127.0.0.1", true), EConvertError) << port;
    EXPECT_EQ(sock->SocketState(), 0);
}

TEST_F(Sock, ADottedAddressConnectsAtOnce) {
    // A leading blank and "$" for hexadecimal are both understood: 5*256 + 15*16 + 10 = 1530.
    ASSERT_EQ(sock->Open(" $5FA", "127.0.0.1", true), 0);
    // The states seen in these tests are 0 idle, 1 looking up the host, 2 connecting and 3
    // connected.
    EXPECT_EQ(sock->SocketState(), 2);
    ASSERT_EQ(api.connects.size(), 1u);
    EXPECT_EQ(api.connects[0].address, 0x7F000001u);
    EXPECT_EQ(api.connects[0].port, 1530);
    // The end of the connect shows as writability.
    EXPECT_TRUE(hookup.write);
    EXPECT_FALSE(hookup.read);
    hookup.Writable();
    EXPECT_EQ(sock->SocketState(), 3);
    EXPECT_TRUE(hookup.read);
    EXPECT_FALSE(hookup.write) << "write readiness is level-triggered: watched only while output waits";
    EXPECT_EQ(Events(), Strings{"2"});
    EXPECT_EQ(sock->ConnectionSerial(), 1u);
}

TEST_F(Sock, AConnectThatEndsAtOnceTakesTheSamePath) {
    // The fake's connect succeeds at once, so the socket must count as connected without any
    // writable callback, and event 2 must still come exactly once.
    api.connectAnswers.push_back({0, 0});
    ASSERT_EQ(sock->Open("1530", "10.1.2.3", true), 0);
    EXPECT_TRUE(sock->IsConnected());
    EXPECT_EQ(Events(), Strings{"2"});
}

TEST_F(Sock, WithoutConnectNowTheAddressIsOnlyKept) {
    ASSERT_EQ(sock->Open("1530", "10.1.2.3", false), 0);
    EXPECT_EQ(sock->SocketState(), 0);
    EXPECT_TRUE(api.created.empty());
    sock->Connect();
    EXPECT_EQ(sock->SocketState(), 2);
    EXPECT_EQ(api.connects.at(0).address, 0x0A010203u);
}

TEST_F(Sock, OpenWhileConnectedAnswers1AndChangesNothing) {
    ConnectDirect();
    sock->Send(Block("queued"));
    EXPECT_EQ(sock->Open("1531", "10.0.0.9", true), 1);
    EXPECT_TRUE(sock->IsConnected());
    // Bodies are counted without their 4-byte length words: "queued" counts as 6, though 10 bytes
    // go out on the wire.
    EXPECT_EQ(sock->QueuedBytes(), 6u);
    EXPECT_TRUE(api.closed.empty());
    EXPECT_EQ(sock->PortText(), "1530");
    poster.RunAll();
    EXPECT_EQ(api.sent, Frame("queued"));
}

// When the attempt fails: in the connect call itself, at the writable callback that ends it, or by
// the timer when no answer comes at all.
enum class ConnectEnd { Later, AtOnce, TimedOut };

struct RefusalCase {
    const char* name;
    ConnectEnd end;
    const char* function;
    const char* text;
};

class RefusedConnect : public Sock, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedConnect, Reports6Then10AndClosesTheSocket) {
    switch (GetParam().end) {
    case ConnectEnd::AtOnce: api.connectAnswers.push_back({-1, ECONNREFUSED}); break;
    // The error the socket holds for whoever asks it after it has become writable.
    case ConnectEnd::Later: api.pendingError = ECONNREFUSED; break;
    case ConnectEnd::TimedOut: break;
    }
    // Open answers 0 even when connect is refused at once; the owner learns of the failure from
    // the events alone.
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true), 0);
    if (GetParam().end == ConnectEnd::TimedOut) {
        ASSERT_EQ(hookup.timerMs, TSock::ConnectWaitMs);
        hookup.Timeout();
    } else {
        hookup.Writable();
    }
    // 6 says that the connecting failed and 10 that an error was logged. The owner gets both, in
    // this order, however the attempt ended.
    EXPECT_EQ(Events(), (Strings{"6", "10"}));
    EXPECT_EQ(syslog.lines, (Strings{std::string("Winsock internal error in ") + GetParam().function,
                                     std::string("- ") + GetParam().text}));
    EXPECT_EQ(sock->SocketState(), 0);
    EXPECT_TRUE(api.open.empty()) << "nobody else would close it";
    // -1 means that no descriptor is watched any more.
    EXPECT_EQ(hookup.fd, -1);
}

// One errno gives two texts. ECONNREFUSED from the call itself is found in the table of connect();
// as a later notification it appears only as the Winsock number 10061.
INSTANTIATE_TEST_SUITE_P(
    When, RefusedConnect,
    // A refusal or a time-out that comes later is the FD_CONNECT
    // notification's error, which the table of WSAAsyncSelect() does not name.
    ::testing::Values(RefusalCase{"Later", ConnectEnd::Later, "WSAAsyncSelect()", "Undefined error 10061"},
                      RefusalCase{"TimedOut", ConnectEnd::TimedOut, "WSAAsyncSelect()", "Undefined error 10060"},
                      RefusalCase{"AtOnce", ConnectEnd::AtOnce, "connect()",
                                  "WSAECONNREFUSED: The attempt to connect was forcefully rejected"}),
    [](const auto& info) { return std::string(info.param.name); });

// When no socket could be made there was no attempt to connect, so event 10 comes without the 6 of
// a refused connect.
TEST_F(Sock, NoSocketReportsSocketAndStaysIdle) {
    api.createError = EMFILE;
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true), 0);
    EXPECT_EQ(Events(), Strings{"10"});
    EXPECT_EQ(syslog.lines,
              (Strings{"Winsock internal error in socket()", "- WSAEMFILE: No more file descriptors are available"}));
    EXPECT_EQ(sock->SocketState(), 0);
}

// ---- host lookup

TEST_F(Sock, AHostNameIsLookedUpThenConnected) {
    ASSERT_EQ(sock->Open("1530", "trade.example", true), 0);
    EXPECT_EQ(sock->SocketState(), 1);
    ASSERT_EQ(resolver.requests.size(), 1u);
    EXPECT_EQ(resolver.requests[0].host, "trade.example");
    // The first argument picks the request, the second holds an error (0 for none) and the
    // address. The answer travels through the poster, so it takes effect when the tasks are run.
    resolver.Answer(0, {0, 0xC0A80001u});
    poster.RunAll();
    ASSERT_EQ(api.connects.size(), 1u);
    EXPECT_EQ(api.connects[0].address, 0xC0A80001u);
    EXPECT_EQ(sock->SocketState(), 2);
}

TEST_F(Sock, AFailedLookupIsReportedToTheOwnerOnly) {
    ASSERT_EQ(sock->Open("1530", "nowhere.example", true), 0);
    // An error other than 0 ends the attempt. It is no socket failure, so neither event 10 nor a
    // log line follows, and no socket is created.
    resolver.Answer(0, {11001, 0});
    EXPECT_EQ(Events(), Strings{"lookup failed"});
    EXPECT_TRUE(syslog.lines.empty());
    EXPECT_EQ(sock->SocketState(), 0);
    EXPECT_TRUE(api.created.empty());
}

TEST_F(Sock, ALookupThatCannotStartAnswers5) {
    resolver.startError = WsaEWouldBlock;
    // Here the failure shows in Open's own answer as well as in event 10, unlike a refused
    // connect, for which Open answers 0.
    EXPECT_EQ(sock->Open("1530", "trade.example", true), 5);
    EXPECT_EQ(syslog.lines, (Strings{"Winsock internal error in WSAAsyncGetHostByName()",
                                     "- WSAEWOULDBLOCK: The asynchronous operation cannot be scheduled at this time"}));
    EXPECT_EQ(Events(), Strings{"10"});
    EXPECT_EQ(sock->SocketState(), 0);
}

TEST_F(Sock, ASecondOpenDropsTheFirstLookupsAnswer) {
    ASSERT_EQ(sock->Open("1530", "old.example", true), 0);
    // Open is refused only while connected. During a lookup it starts over, and request 0 then
    // belongs to an abandoned attempt.
    ASSERT_EQ(sock->Open("1531", "new.example", true), 0);
    resolver.Answer(0, {0, 0x0A000001u});
    poster.RunAll();
    EXPECT_TRUE(api.connects.empty()) << "the abandoned lookup's answer is swallowed";
    // Still waiting for request 1; the late answer must not move the state on or supply an address
    // for the new port.
    EXPECT_EQ(sock->SocketState(), 1);
    resolver.Answer(1, {0, 0x0A000002u});
    poster.RunAll();
    ASSERT_EQ(api.connects.size(), 1u);
    EXPECT_EQ(api.connects[0].address, 0x0A000002u);
    EXPECT_EQ(api.connects[0].port, 1531);
}

TEST_F(Sock, AnAnswerAfterTheSocketWentIsDropped) {
    ASSERT_EQ(sock->Open("1530", "trade.example", true), 0);
    // The lookup outlives the socket that asked for it, so its answer must find that the socket is
    // gone and do nothing.
    sock.reset();
    resolver.Answer(0, {0, 0x0A000001u});
    poster.RunAll();
    EXPECT_TRUE(api.created.empty());
}

TEST_F(Sock, ASecondOpenWhileConnectingClosesTheOldSocketQuietly) {
    ASSERT_EQ(sock->Open("1530", "10.0.0.1", true), 0);
    const int first = api.created.at(0);
    ASSERT_EQ(sock->Open("1530", "10.0.0.2", true), 0);
    // The first attempt's descriptor is closed before the new one takes over; otherwise each
    // restart would leave one open.
    EXPECT_EQ(api.closed, std::vector<int>{first});
    ASSERT_EQ(api.created.size(), 2u);
    EXPECT_EQ(hookup.fd, api.created[1]) << "the new socket is the one watched";
    hookup.Writable();
    EXPECT_EQ(Events(), Strings{"2"}) << "no close event for an attempt that never connected";
    EXPECT_EQ(api.open, std::set<int>{api.created[1]});
}

// ---- receiving

TEST_F(Sock, FramesAreDeliveredInOrderWhateverTheReads) {
    ConnectDirect();
    // The third frame is cut twice. This read ends after 2 bytes of its length word, the next
    // brings the other 2 and "thr", and the last brings "ee".
    api.Receive(Frame("one") + Frame("two") + Frame("three").substr(0, 2));
    hookup.Readable();
    api.Receive(Frame("three").substr(2, 5));
    hookup.Readable();
    api.Receive(Frame("three").substr(7));
    hookup.Readable();
    EXPECT_EQ(Events(), (Strings{"frame:one", "frame:two", "frame:three"}));
}

TEST_F(Sock, AReadOfManyFramesCostsAtMostTwoPosts) {
    ConnectDirect();
    std::string stream;
    Strings expected;
    for (int i = 0; i < 200; ++i) {
        stream += Frame(std::to_string(i));
        expected.push_back("frame:" + std::to_string(i));
    }
    api.Receive(stream);
    // Counted from here on, and compared after Events() has run the tasks, so posts made while the
    // queue drains count too. The limit does not grow with the 200 frames.
    const int before = poster.posts;
    hookup.Readable();
    EXPECT_EQ(Events(), expected);
    EXPECT_LE(poster.posts - before, 2);
}

TEST_F(Sock, FramesBeforeThePeersCloseComeBeforeTheCloseEvent) {
    ConnectDirect();
    api.Receive(Frame("last"));
    api.ReceiveClose();
    // Two callbacks, because the data and the close are separate arrivals in the fake.
    hookup.Readable();
    hookup.Readable();
    EXPECT_EQ(Events(), (Strings{"frame:last", "5"}));
    EXPECT_EQ(sock->SocketState(), 0);
    EXPECT_TRUE(api.open.empty());
}

TEST_F(Sock, ABadLengthWordClosesSoThatTheOwnerReconnects) {
    ConnectDirect();
    // The length word is stored low byte first, so these four bytes mean 0x80000000, a body of
    // 2147483648 bytes. The frame before it is still delivered; whatever follows it cannot be
    // split into frames and is dropped.
    api.Receive(Frame("good") + std::string("\x00\x00\x00\x80", 4) + Frame("never"));
    hookup.Readable();
    EXPECT_EQ(Events(), (Strings{"frame:good", "5"}));
    EXPECT_EQ(syslog.lines, Strings{"TSock::ReadData() - buffer overflow"});
    EXPECT_TRUE(api.open.empty());
    // The next connection starts with an empty buffer.
    api.connectAnswers.push_back({0, 0});
    // Had the rest of the broken stream stayed in the buffer, the frame below would be read from
    // the wrong place.
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true), 0);
    api.Receive(Frame("fresh"));
    hookup.Readable();
    EXPECT_EQ(Events(), (Strings{"2", "frame:fresh"}));
}

TEST_F(Sock, ALengthWordOfZeroCloses) {
    ConnectDirect();
    // A zero length closes the connection like a length that is too large, but with a log text of
    // its own.
    api.Receive(std::string(4, '\0'));
    hookup.Readable();
    EXPECT_EQ(Events(), Strings{"5"});
    EXPECT_EQ(syslog.lines, Strings{"TSock::ReadData() - frame of length 0"});
}

TEST_F(Sock, AReceiveErrorIsReportedOnceAndLeftToTheOwner) {
    ConnectDirect();
    api.ReceiveError(ECONNRESET);
    hookup.Readable();
    // The log line is there as soon as the callback ends, while the event is looked at after the
    // posted tasks have run.
    EXPECT_EQ(syslog.lines, (Strings{"Winsock internal error in recv()",
                                     "- WSAECONNRESET: The connection is reset by the remote side"}));
    EXPECT_EQ(Events(), Strings{"10"});
    EXPECT_FALSE(hookup.read) << "a failing socket is not read again and again";
    EXPECT_TRUE(sock->IsConnected());
    // After an error the connection stays formally open until the owner closes it, and only then
    // does event 5 come. A close by the peer needs no such call.
    sock->Close();
    EXPECT_EQ(Events(), Strings{"5"});
}

TEST_F(Sock, NothingToReadIsNoFailure) {
    ConnectDirect();
    // No data was queued, so this is a callback that finds nothing to take. It must cause neither
    // an event nor a log line.
    hookup.Readable();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(syslog.lines.empty());
}

// ---- a backlog of received frames

// Every handler takes a drain's whole budget, so a drain hands out one frame
// and leaves the rest to the next turn.
class SockBacklog : public Sock {
protected:
    // Connects before the handler is set, so the connect event does not move the clock.
    void SetUp() override {
        ConnectDirect();
        listener.onEvent = [this](int) { clock.Advance(SocketEventQueue::DrainBudgetMs); };
    }
    //! Frames of 50 000-byte bodies; their texts as the listener writes them.
    std::string BigFrames(int n, Strings& expected) {
        std::string stream;
        for (int i = 0; i < n; ++i) {
            // The number in front makes each body different, so a lost or swapped frame shows in
            // the comparison.
            const std::string body = std::to_string(i) + std::string(50000, 'x');
            stream += Frame(body);
            expected.push_back("frame:" + body);
        }
        return stream;
    }
};

TEST_F(SockBacklog, ReadingStopsWhileTheQueueIsFullAndGoesOnOnceItEmpties) {
    Strings expected;
    const std::string stream = BigFrames(20, expected);
    api.Receive(stream);
    std::size_t readBefore = 0;
    // Ends when the socket stops watching for reads or the stream runs out. The asserts below make
    // sure that it was the first of the two.
    while (hookup.read && !api.incoming.empty()) {
        // The stream is one arrival in the fake, so what is left in its front entry is what has
        // not been read. The value kept is the amount read before the latest callback.
        readBefore = stream.size() - api.incoming.front().bytes.size();
        hookup.Readable();
    }
    ASSERT_FALSE(hookup.read) << "the reading stopped with bytes left unread";
    ASSERT_FALSE(api.incoming.empty());
    const std::size_t read = stream.size() - api.incoming.front().bytes.size();
    const std::size_t handed = 50004 * listener.got.size();
    // Together the two checks fix the moment of the stop: bytes read but not handed out had passed
    // ReadPauseBytes, and before the last read they had not.
    EXPECT_GT(read - handed, TSock::ReadPauseBytes);
    EXPECT_LE(readBefore - handed, TSock::ReadPauseBytes) << "the read before the stop was allowed";
    const int recvs = api.recvCalls;
    hookup.Readable();
    EXPECT_EQ(api.recvCalls, recvs) << "a stopped reading is not asked";

    // The turns hand the backlog out; then the reading goes on.
    poster.RunAll();
    EXPECT_TRUE(hookup.read);
    // The reading may stop and start again several times on the way; running the tasks after each
    // callback empties the queue so that it can go on.
    while (!api.incoming.empty()) {
        hookup.Readable();
        poster.RunAll();
    }
    EXPECT_EQ(Events(), expected);
    EXPECT_TRUE(hookup.read);
}

struct EndCase {
    const char* name;
    bool reset;
    // The event that reports the end: 5 when the peer closed, 10 after an error.
    const char* event;
};

class EndBehindABacklog : public SockBacklog, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndBehindABacklog, ComesAfterTheFrames) {
    Strings expected;
    api.Receive(BigFrames(2, expected) + Frame("last"));
    expected.push_back("frame:last");
    if (GetParam().reset)
        api.ReceiveError(ECONNRESET);
    else
        api.ReceiveClose();
    // The first callback takes the frames and the second meets the end. The first frame has used
    // up the drain's budget, so the end has to queue behind the other two.
    hookup.Readable();
    hookup.Readable();
    EXPECT_EQ(listener.got.size(), 1u) << "one frame a turn";
    expected.push_back(GetParam().event);
    EXPECT_EQ(Events(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndBehindABacklog,
                         ::testing::Values(EndCase{"PeerClosed", false, "5"}, EndCase{"Reset", true, "10"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- sending

TEST_F(Sock, FramesSentInOneBatchGoOutInOneSend) {
    ConnectDirect();
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        sock->Send(Block("frame " + std::to_string(i)));
        expected += Frame("frame " + std::to_string(i));
    }
    EXPECT_EQ(api.sendCalls, 0) << "sent after the batch, not frame by frame";
    // 100 frames have 100 length words of 4 bytes, and those 400 bytes are not counted.
    EXPECT_EQ(sock->QueuedBytes(), expected.size() - 400);
    poster.RunAll();
    EXPECT_EQ(api.sendCalls, 1);
    EXPECT_EQ(api.sent, expected);
    EXPECT_EQ(sock->QueuedBytes(), 0u);
}

// A read's frames are handled inside the readable callback, when nothing of
// the connection waits in the loop; what their handlers write goes out in
// one send when the callback ends, and nothing is posted at all.
TEST_F(Sock, AnswersToAReadGoOutInOneSendAtTheEndOfTheCallback) {
    ConnectDirect();
    listener.onEvent = [&](int code) {
        // Other events are passed over, so an answer is written for frames alone.
        if (code != SeFrame) return;
        EXPECT_EQ(api.sendCalls, 0) << "nothing goes out frame by frame";
        sock->Send(Block("answer to " + listener.got.back()));
    };
    ReadInOneCallback(Frame("one") + Frame("two") + Frame("three"), {"frame:one", "frame:two", "frame:three"},
                      Frame("answer to frame:one") + Frame("answer to frame:two") + Frame("answer to frame:three"));
}

// A handler that writes and then opens a box: its loop's first turn sends
// what was written and hands out the rest of the read, before the box's
// own events; a message the handler posted comes after them.
TEST_F(Sock, AHandlersNestedLoopSendsWhatItWroteAndGetsTheRestOfTheRead) {
    ConnectDirect();
    listener.onEvent = [&](int code) {
        // The listener is entered again from within the box, so the size check makes the first
        // frame the only one that opens it.
        if (code != SeFrame || listener.got.size() != 1) return;
        sock->Send(Block("request"));
        // Posted before the turn but run after it, which shows that the turn itself hands out the
        // frames.
        poster.Post([&] { listener.got.push_back("message"); });
        // The box's loop: a turn, then what is posted.
        hookup.Turn();
        EXPECT_EQ(api.sent, Frame("request")) << "sent while the box is up";
        EXPECT_EQ(listener.got, (Strings{"frame:one", "frame:two", "frame:three"}));
        poster.RunAll();
    };
    api.Receive(Frame("one") + Frame("two") + Frame("three"));
    hookup.Readable();
    EXPECT_EQ(listener.got, (Strings{"frame:one", "frame:two", "frame:three", "message"}));
    // The request went out inside the box, and the end of the outer callback found nothing more to
    // send.
    EXPECT_EQ(api.sendCalls, 1);
}

// A read taken while a message of the connection waits in the loop keeps its
// place behind it, and the answers go out when its drain ends.
TEST_F(Sock, AReadBehindAWaitingMessageIsHandledAfterIt) {
    ConnectDirect();
    // Posted before the read, so the loop already has something waiting when the frames arrive.
    // Handling them at once would let them overtake it.
    poster.Post([&] { listener.got.push_back("message"); });
    listener.onEvent = [&](int code) {
        if (code == SeFrame) sock->Send(Block("answer"));
    };
    api.Receive(Frame("one") + Frame("two"));
    hookup.Readable();
    EXPECT_TRUE(listener.got.empty());
    poster.RunAll();
    EXPECT_EQ(listener.got, (Strings{"message", "frame:one", "frame:two"}));
    EXPECT_EQ(api.sendCalls, 1);
    EXPECT_EQ(api.sent, Frame("answer") + Frame("answer"));
}

// Written outside any drain (a timer, a menu command): a posted flush sends it.
TEST_F(Sock, OutputWrittenOutsideADrainIsSentByAPostedFlush) {
    // Output alone does not make a loop turn send when no drain is running; the flush waits in the
    // poster.
    ConnectDirect();
    sock->Send(Block("tick"));
    hookup.Turn();
    EXPECT_EQ(api.sendCalls, 0);
    poster.RunAll();
    EXPECT_EQ(api.sent, Frame("tick"));
}

TEST_F(Sock, ALargeBatchIsSentWithoutWaiting) {
    ConnectDirect();
    const std::string body(30000, 'b');
    sock->Send(Block(body));
    // Two bodies make 60 000 bytes and stay queued. The third brings the queue to 90 000, past
    // FlushAtOnce, and Send itself then sends all three without a posted task.
    sock->Send(Block(body));
    EXPECT_EQ(api.sendCalls, 0);
    sock->Send(Block(body));
    EXPECT_EQ(api.sendCalls, 1) << "more than FlushAtOnce waited";
    EXPECT_EQ(api.sent, Frame(body) + Frame(body) + Frame(body));
}

TEST_F(Sock, APartlySentFrameKeepsItsPlaceAndQueuedBytesStayExact) {
    ConnectDirect();
    sock->Send(Block(std::string(10, 'a')));
    sock->Send(Block(std::string(20, 'b')));
    // The first frame takes 14 bytes on the wire, so a send of 17 also takes 3 bytes of the second
    // one's length word. The next send then finds the socket full.
    api.sendAnswers = {{17, 0}, {-1, EAGAIN}};
    poster.RunAll();
    EXPECT_EQ(api.sent.size(), 17u);
    // A frame is counted with its whole body until its last byte has gone, so the partly sent
    // second frame still counts as 20.
    EXPECT_EQ(sock->QueuedBytes(), 20u) << "the first frame went whole, the second in part";
    EXPECT_TRUE(hookup.write) << "the rest waits for writability";
    // More frames queue behind the partly sent one.
    sock->Send(Block("c"));
    poster.RunAll();
    EXPECT_EQ(api.sent.size(), 17u) << "nothing is sent until the socket can take it";
    // One more short send ends inside the second frame again; after it the fake takes whatever it
    // is given. The bytes must join up without a gap or a repeat.
    api.sendAnswers = {{3, 0}};
    hookup.Writable();
    EXPECT_EQ(api.sent, Frame(std::string(10, 'a')) + Frame(std::string(20, 'b')) + Frame("c"));
    EXPECT_EQ(sock->QueuedBytes(), 0u);
    // The queue is empty, so writability is no longer watched; otherwise the callback would fire
    // again and again.
    EXPECT_FALSE(hookup.write);
    EXPECT_TRUE(hookup.read);
}

TEST_F(Sock, ManyPartialSendsOfAHugeQueueLoseNothing) {
    ConnectDirect();
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        const std::string body(5000 + i, static_cast<char>('A' + i % 26));
        expected += Frame(body);
        // The queue grows past the size that is sent at once, so Send may try to send by itself.
        // Each such try is answered as if the socket were full.
        api.sendAnswers.push_back({-1, EAGAIN});
        sock->Send(Block(body));
    }
    api.sendAnswers.clear();
    while (api.sent.size() < expected.size()) {
        // The frames are 5004 to 5043 bytes long, so steps of 7001 bytes cut them at a different
        // place each time.
        api.sendAnswers = {{7001, 0}, {-1, EAGAIN}};
        hookup.Writable();
        poster.RunAll();
    }
    EXPECT_EQ(api.sent, expected);
    EXPECT_EQ(sock->QueuedBytes(), 0u);
}

TEST_F(Sock, ASendErrorIsReported) {
    ConnectDirect();
    // EPIPE is logged as WSAECONNRESET, the same text a reset gets when receiving.
    api.sendAnswers = {{-1, EPIPE}};
    sock->Send(Block("x"));
    EXPECT_EQ(Events(), Strings{"10"});
    EXPECT_EQ(syslog.lines, (Strings{"Winsock internal error in send()",
                                     "- WSAECONNRESET: The connection is reset by the remote side"}));
    // The block that could not be sent is still in the queue after the error.
    EXPECT_EQ(sock->QueuedBytes(), 1u);
}

TEST_F(Sock, TheQueueOutlivesACloseAndTheNextOpenEmptiesIt) {
    ConnectDirect();
    api.sendAnswers = {{-1, EAGAIN}};
    sock->Send(Block("left"));
    poster.RunAll();
    sock->Close();
    // Close leaves unsent output countable. The next Open drops it, so nothing meant for the old
    // connection goes out on the new one.
    EXPECT_EQ(sock->QueuedBytes(), 4u);
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true), 0);
    EXPECT_EQ(sock->QueuedBytes(), 0u);
}

TEST_F(Sock, ABlockWhoseLengthWordPassesItsEndIsRefused) {
    ConnectDirect();
    TData block(16);
    // With its 4-byte length word a body of 13 bytes needs 17, one more than the block's 16. Send
    // raises before anything is queued.
    block.SetBodyLength(13);
    EXPECT_THROW(sock->Send(block), Exception);
    EXPECT_EQ(sock->QueuedBytes(), 0u);
}

// ---- closing

TEST_F(Sock, ClosingAnIdleSocketPostsNothing) {
    // Close acts on a connected socket. An idle one, and below one that is still connecting, is
    // left alone without an event or a post.
    sock->Close();
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true), 0);
    sock->Close();  // connecting: not closed by Close
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(poster.posts, 0);
}

TEST_F(Sock, AFailedCloseForgetsTheDescriptorAndStillReportsTheClose) {
    ConnectDirect();
    const int fd = api.created.at(0);
    api.closeErrors = {EIO};
    sock->Close();
    // The failed close gives the error event first, and the close event still follows, so an owner
    // waiting for 5 is not left hanging.
    EXPECT_EQ(Events(), (Strings{"10", "5"}));
    EXPECT_EQ(syslog.lines, (Strings{"Winsock internal error in closesocket()", "- Undefined error 5"}));
    EXPECT_EQ(hookup.fd, -1);
    // A later connection never closes that number again: it may belong to
    // someone else by now.
    api.nextFd = fd;
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true), 0);
    ASSERT_EQ(sock->Open("1530", "127.0.0.2", true), 0);
    // The first entry is the failed close, the second the new connection that the last Open
    // replaced. A third would mean that the old number had been closed again.
    EXPECT_EQ(api.closed, (std::vector<int>{fd, fd}));
    EXPECT_EQ(api.connects.size(), 3u);
}

TEST_F(Sock, DestroyedWithWorkPostedLeavesNothingRunning) {
    ConnectDirect();
    // This posts a flush, so the frame read next waits behind it. Both are still pending when the
    // socket is destroyed.
    sock->Send(Block("x"));
    api.Receive(Frame("y"));
    hookup.Readable();
    sock.reset();
    EXPECT_TRUE(api.open.empty());
    EXPECT_EQ(hookup.watcher, nullptr);
    // The posted tasks outlive the socket; they must notice that it is gone and neither send nor
    // deliver.
    poster.RunAll();
    EXPECT_TRUE(listener.got.empty());
    EXPECT_EQ(api.sendCalls, 0);
}

// ---- work that follows a batch of frames

// Work a handler leaves for the end of the drain runs once, after the last
// frame of the read and before the send, without a post; what it writes
// goes out with the handlers' answers.
TEST_F(Sock, WorkAfterTheDrainRunsBeforeTheSendWithoutAPost) {
    ConnectDirect();
    int asked = 0;
    listener.onEvent = [&](int code) {
        if (code != SeFrame) return;
        sock->Send(Block("answer to " + listener.got.back()));
        // The first frame's handler alone leaves work, yet "after" is expected behind the second
        // frame: the work waits for the end of the read, not of the handler.
        if (asked++ > 0) return;
        sock->AfterDrain([&] {
            EXPECT_EQ(api.sendCalls, 0) << "before the send";
            listener.got.push_back("after");
            sock->Send(Block("from the work"));
        });
    };
    ReadInOneCallback(Frame("one") + Frame("two"), {"frame:one", "frame:two", "after"},
                      Frame("answer to frame:one") + Frame("answer to frame:two") + Frame("from the work"));
}

TEST_F(Sock, WorkAskedOutsideADrainIsPosted) {
    ConnectDirect();
    int ran = 0;
    // With no drain running there is no end to wait for, so the work goes through the poster and
    // does not run inside the call.
    sock->AfterDrain([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    poster.RunAll();
    EXPECT_EQ(ran, 1);
}

// A handler that leaves work and opens a box: the box's first turn runs it.
TEST_F(Sock, WorkLeftByAHandlerThatOpensABoxRunsInTheBoxsLoop) {
    ConnectDirect();
    listener.onEvent = [&](int code) {
        if (code != SeFrame || listener.got.size() != 1) return;
        sock->AfterDrain([&] { listener.got.push_back("after"); });
        // The turn hands out the second frame before it runs the work, so the order is the same as
        // without a box.
        hookup.Turn();
        EXPECT_EQ(listener.got, (Strings{"frame:one", "frame:two", "after"}));
    };
    api.Receive(Frame("one") + Frame("two"));
    hookup.Readable();
    EXPECT_EQ(listener.got, (Strings{"frame:one", "frame:two", "after"}));
}

// A handler opens a box with one thing only owed to the loop: the rest of
// the read, work it left, or what it wrote (the last two by the read's last
// handler, with nothing of the read left). The box's first turn hands it
// out, runs it or sends it.
enum class Owed { RestOfTheRead, Work, Output };

class HandlerOpensABox : public nettest::SockTestBase, public ::testing::WithParamInterface<Owed> {};

TEST_P(HandlerOpensABox, WhatIsOwedToTheLoopGoesOnInTheBoxsLoop) {
    const Owed owed = GetParam();
    ConnectDirect();
    bool inBox = false;
    listener.onEvent = [&](int code) {
        // For the rest of the read the box opens at the first of two frames, while the second
        // still waits. In the other cases it opens at the second, when nothing of the read is
        // left.
        if (code != SeFrame || listener.got.size() != (owed == Owed::RestOfTheRead ? 1u : 2u)) return;
        if (owed == Owed::Work) sock->AfterDrain([&] { listener.got.push_back("after"); });
        if (owed == Owed::Output) sock->Send(Block("request"));
        hookup.Turn();
        // Judged right after the turn, inside the handler. Once the callback ends, all of this
        // would be done anyway, and a check there could not tell the difference.
        switch (owed) {
        case Owed::RestOfTheRead: inBox = listener.got == Strings{"frame:one", "frame:two"}; break;
        case Owed::Work: inBox = listener.got.back() == "after"; break;
        case Owed::Output: inBox = api.sent == Frame("request"); break;
        }
    };
    api.Receive(Frame("one") + Frame("two"));
    hookup.Readable();
    EXPECT_TRUE(inBox);
}

INSTANTIATE_TEST_SUITE_P(Sock, HandlerOpensABox, ::testing::Values(Owed::RestOfTheRead, Owed::Work, Owed::Output),
                         [](const auto& info) {
                             return std::string(info.param == Owed::RestOfTheRead ? "rest_of_the_read"
                                                : info.param == Owed::Work    ? "work"
                                                                              : "output");
                         });

struct LostWorkCase {
    const char* name;
    bool fails;       // the first task raises
    bool destroyed;   // the socket goes while the work waits
};

class WorkNeverLost : public Sock, public ::testing::WithParamInterface<LostWorkCase> {};

TEST_P(WorkNeverLost, TheRestRunsLater) {
    ConnectDirect();
    Strings ran;
    // The work refers to locals of the test and not to the socket, so it can run after the socket
    // has gone.
    listener.onEvent = [&](int) {
        if (GetParam().fails)
            sock->AfterDrain([] { throw Exception("the first work fails"); });
        sock->AfterDrain([&] { ran.push_back("second"); });
        // Destroys the socket from inside its own callback, with the work still waiting.
        if (GetParam().destroyed) sock.reset();
    };
    api.Receive(Frame("one"));
    if (GetParam().fails)
        EXPECT_THROW(hookup.Readable(), Exception);
    else
        hookup.Readable();
    poster.RunAll();
    // Exactly one entry: the work ran, and it did not run twice.
    EXPECT_EQ(ran, Strings{"second"});
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkNeverLost,
                         ::testing::Values(LostWorkCase{"AfterAFailure", true, false},
                                           LostWorkCase{"WithTheSocketGone", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the socket log

TEST_F(Sock, TheSocketLogWritesWholeFramesAndEveryByteRead) {
    ConnectDirect();
    // Switched on after the connect, so the log starts with its opening line and holds nothing
    // about the connection.
    sock->SetLog(true);
    sock->Send(Block(std::string("\x01\x7f\x80\xff", 4)));
    // The frame has 8 bytes and the first send takes 6. The log gets the whole frame once, after
    // the rest has gone out.
    api.sendAnswers = {{6, 0}, {-1, EAGAIN}};
    poster.RunAll();
    EXPECT_EQ(api.sent.size(), 6u) << "a part is not logged";
    hookup.Writable();
    api.Receive(std::string("\x02\x00\x00\x00\x10\xab", 6));
    hookup.Readable();
    sock->SetLog(false);
    // Switching off a log that is already off still writes a closing line, hence the two at the
    // end of the text.
    sock->SetLog(false);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(logDir.path() + "socket.log", text));
    // Bytes are written in hex without leading zeros. From 0x80 up they are sign-extended to 32
    // bits, so 0x80 shows as ffffff80 and 0x7f stays 7f. The received length word is logged as
    // well.
    EXPECT_EQ(text,
              "10:00:00 - Log open\n"
              "10:00:00 - Data sent\n"
              " 4 0 0 0 1 7f ffffff80 ffffffff\n"
              "10:00:00 - Data received\n"
              " 2 0 0 0 10 ffffffab\n"
              "10:00:00 - Log closed\n"
              "10:00:00 - Log closed\n");
    EXPECT_EQ(Events(), Strings{"frame:\x10\xab"});
}

}  // namespace
