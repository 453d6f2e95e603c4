// The SOCKS5 handshake through TSock over the fakes, the proxy scripted byte
// by byte: the bytes sent, answers read by their address type, server bytes
// that follow the answer in the same read, malformed answers, credentials
// the proxy cannot take, a silent proxy and the failures before it is
// reached. Each failure closes the socket and reaches the owner.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/net/SockFixture.h"

namespace {

using nettest::Frame;
using Strings = std::vector<std::string>;

// The values are narrowed one at a time and appended, so a zero byte stays in the string, where a
// plain literal turned into a string would end at it, and 0xFF fits as well.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// Version 5, command 1 (connect), a reserved 0, address type 1 (IPv4), four address bytes, then
// the port with its high byte first: 0x05 * 256 + 0xFA = 1530.
const std::string kConnectRequest = Bytes({5, 1, 0, 1, 127, 0, 0, 1, 0x05, 0xFA});  // 127.0.0.1:1530
const std::string kReplyIPv4 = Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x04, 0x38});

class Socks5 : public nettest::SockTestBase {
protected:
    SockProxy Proxy(bool auth = false, std::string user = {}, std::string password = {}) {
        SockProxy p;
        p.use = true;
        p.host = "10.9.9.9";
        p.port = "1080";
        p.auth = auth;
        p.user = std::move(user);
        p.password = std::move(password);
        return p;
    }

    //! Opens through the proxy and completes the connect to it; answers
    //! what was sent first (the greeting).
    std::string Reach(const SockProxy& proxy) {
        // Open returns 0 even in the tests where the attempt fails at once, so the outcome has to
        // be read from Events and SocketState, not from this value.
        EXPECT_EQ(sock->Open("1530", "127.0.0.1", true, proxy), 0);
        EXPECT_EQ(sock->SocketState(), 2);
        EXPECT_EQ(api.connects.size(), 1u);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so this guard keeps the indexing below off an empty vector.
        if (api.connects.empty()) return {};
        // The address is a number with the first octet highest: 0x0A090909 is 10.9.9.9. It must be
        // the proxy's, as the server's address travels later, inside the connect request.
        EXPECT_EQ(api.connects[0].address, 0x0A090909u);
        EXPECT_EQ(api.connects[0].port, 1080);
        // Writability is how the socket learns that its connect has ended, well or with
        // api.pendingError. The greeting goes out on success.
        hookup.Writable();
        return TakeSent();
    }

    //! The proxy answers.
    void Answer(const std::string& bytes) {
        api.Receive(bytes);
        hookup.Readable();
    }

    // Taking empties the buffer, so a later call sees just what was sent since. A test that skips
    // a step's bytes must still take them before it compares the next ones.
    std::string TakeSent() { return std::exchange(api.sent, {}); }

    // The codes tell the stages apart: 1 for an unusable address, 2 for a proxy name not found, 3
    // for a proxy that answers wrongly, breaks off or stays silent, 5 for one that cannot be
    // reached or credentials that cannot be sent. The whole event list is compared, so a second
    // report of the same failure would show.
    void ExpectFailed(int code) {
        EXPECT_EQ(Events(), Strings{"proxy failed " + std::to_string(code)});
        EXPECT_EQ(sock->SocketState(), 0);
        EXPECT_TRUE(api.open.empty()) << "the socket is closed";
        EXPECT_EQ(hookup.timerMs, -1);
        EXPECT_TRUE(syslog.lines.empty()) << "the owner's box says it, not the log";
    }
};

TEST_F(Socks5, WithoutAuthentication) {
    EXPECT_EQ(Reach(Proxy()), Bytes({5, 1, 0}));
    EXPECT_EQ(hookup.timerMs, TSock::ProxyReplyWaitMs);
    Answer(Bytes({5, 0}));
    EXPECT_EQ(TakeSent(), kConnectRequest);
    // The proxy's consent to the method is not yet a connection: the state stays 2 until the
    // answer to the connect request is complete.
    EXPECT_EQ(sock->SocketState(), 2);
    Answer(kReplyIPv4);
    EXPECT_TRUE(sock->IsConnected());
    EXPECT_EQ(hookup.timerMs, -1);
    EXPECT_EQ(Events(), Strings{"2"});
    // From here on the stream is the server's.
    api.Receive(Frame("hello"));
    hookup.Readable();
    EXPECT_EQ(Events(), Strings{"frame:hello"});
}

TEST_F(Socks5, AnEmptyPasswordStillSendsItsLengthByte) {
    EXPECT_EQ(Reach(Proxy(true, "user", "")), Bytes({5, 1, 2}));
    Answer(Bytes({5, 2}));
    // Version 1 of the credentials exchange, length 4, the user, then length 0 with nothing after
    // it. Without that last byte the proxy would go on waiting for the password's length.
    EXPECT_EQ(TakeSent(), Bytes({1, 4, 'u', 's', 'e', 'r', 0}));
    Answer(Bytes({1, 0}));
    EXPECT_EQ(TakeSent(), kConnectRequest);
    Answer(kReplyIPv4);
    EXPECT_EQ(Events(), Strings{"2"});
}

TEST_F(Socks5, UserAndPasswordGoWithTheirLengths) {
    Reach(Proxy(true, "ab", "secret"));
    Answer(Bytes({5, 2}));
    EXPECT_EQ(TakeSent(), Bytes({1, 2, 'a', 'b', 6, 's', 'e', 'c', 'r', 'e', 't'}));
}

struct ReplyCase {
    const char* name;
    std::string reply;
};

class ConnectReply : public Socks5, public ::testing::WithParamInterface<ReplyCase> {};

// The answer's length follows from its type, and the handshake must take exactly that many bytes:
// 10 for IPv4, 4 + 1 + 9 + 2 = 16 for the nine-letter host name, 22 for IPv6. One too many or too
// few would shift the start of the first frame. The cut after three bytes of the second frame
// checks that a partial frame left over from this read is kept and joined to the next.
TEST_P(ConnectReply, IsReadByItsAddressTypeAndTheRestIsTheServers) {
    Reach(Proxy());
    Answer(Bytes({5, 0}));
    TakeSent();
    // The answer and the server's first frame in one read, then more.
    const std::string stream = GetParam().reply + Frame("first") + Frame("second").substr(0, 3);
    Answer(stream);
    api.Receive(Frame("second").substr(3));
    hookup.Readable();
    // The outer parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Events(), (Strings{"2", "frame:first", "frame:second"}));
}

INSTANTIATE_TEST_SUITE_P(
    AddressTypes, ConnectReply,
    ::testing::Values(ReplyCase{"IPv4", kReplyIPv4},
                      ReplyCase{"HostName", Bytes({5, 0, 0, 3, 9, 'p', 'r', 'o', 'x', 'y', '.', 'l', 'a', 'n', 0x04, 0x38})},
                      ReplyCase{"IPv6", Bytes({5, 0, 0, 4, 0x20, 1, 0xd, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x04,
                                               0x38})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Socks5, AnAnswerByteByByteIsTheSame) {
    Reach(Proxy());
    for (char c : Bytes({5, 0})) Answer(std::string(1, c));
    TakeSent();
    // A host name of length 1 and port 80, so the length byte itself arrives alone and the reader
    // must wait at every field boundary without reporting early.
    for (char c : Bytes({5, 0, 0, 3, 1, 'x', 0, 80})) Answer(std::string(1, c));
    EXPECT_EQ(Events(), Strings{"2"});
}

struct MalformedCase {
    const char* name;
    bool auth;
    std::vector<std::string> answers;  // one read each
};

class Malformed : public Socks5, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(Malformed, FailsWithCode3) {
    Reach(Proxy(GetParam().auth, "u", "p"));
    for (const std::string& a : GetParam().answers) {
        // An empty entry stands for the proxy closing the connection, since a read of no bytes
        // could not be scripted as data.
        if (a.empty()) {
            api.ReceiveClose();
            hookup.Readable();
        } else {
            Answer(a);
        }
    }
    ExpectFailed(3);
}

// Method 0xFF means that none offered was accepted; method 0 is refused when 2 was the one
// offered. The credentials answer carries version 1, not 5, and a nonzero second byte there or in
// the connect answer is a refusal. Type 9 is none of 1, 3 and 4, so the answer's length cannot be
// known. The last two cases close in the middle of an answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, Malformed,
    ::testing::Values(MalformedCase{"NoAcceptableMethod", false, {Bytes({5, 0xFF})}},
                      MalformedCase{"WrongVersion", false, {Bytes({4, 0})}},
                      MalformedCase{"MethodNotTheOneAsked", true, {Bytes({5, 0})}},
                      MalformedCase{"CredentialsRefused", true, {Bytes({5, 2}), Bytes({1, 1})}},
                      MalformedCase{"AuthWrongVersion", true, {Bytes({5, 2}), Bytes({5, 0})}},
                      MalformedCase{"ConnectRefused", false, {Bytes({5, 0}), Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}},
                      MalformedCase{"UnknownAddressType", false, {Bytes({5, 0}), Bytes({5, 0, 0, 9, 0, 0})}},
                      MalformedCase{"ClosedInTheGreeting", false, {Bytes({5}), ""}},
                      MalformedCase{"ClosedInTheAddress", false, {Bytes({5, 0}), Bytes({5, 0, 0, 1, 10}), ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Socks5, AnErrorFromTheProxysSocketFailsWithCode3) {
    Reach(Proxy());
    // This error comes from a read after the connect went through, hence code 3; an error of the
    // connect itself gives 5.
    api.ReceiveError(ECONNRESET);
    hookup.Readable();
    ExpectFailed(3);
}

struct CredentialCase {
    const char* name;
    std::string user, password;
};

class UnusableCredentials : public Socks5, public ::testing::WithParamInterface<CredentialCase> {};

// The credentials are judged once the proxy has picked method 2, so the greeting still goes out
// and the failure follows the proxy's choice.
TEST_P(UnusableCredentials, FailWithCode5AfterTheGreeting) {
    EXPECT_EQ(Reach(Proxy(true, GetParam().user, GetParam().password)), Bytes({5, 1, 2}));
    Answer(Bytes({5, 2}));
    EXPECT_TRUE(TakeSent().empty()) << "nothing that cannot be framed is sent";
    ExpectFailed(5);
}

// A length is one byte, so 255 is the most it can hold and 256 would wrap to 0. An empty user is
// refused although an empty password is not. The strings with a zero inside are given their length
// 3, as otherwise they would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Users, UnusableCredentials,
    ::testing::Values(CredentialCase{"EmptyUser", "", "p"}, CredentialCase{"UserOf256", std::string(256, 'u'), "p"},
                      CredentialCase{"PasswordOf256", "u", std::string(256, 'p')},
                      CredentialCase{"ZeroInUser", std::string("u\0v", 3), "p"},
                      CredentialCase{"ZeroInPassword", "u", std::string("p\0q", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Socks5, CredentialsOf255BytesGo) {
    Reach(Proxy(true, std::string(255, 'u'), std::string(255, 'p')));
    Answer(Bytes({5, 2}));
    const std::string sent = TakeSent();
    // Version, user length, 255 bytes, password length, 255 bytes: 513 in all. The user fills
    // positions 2 to 256, which puts the password's length at 257.
    ASSERT_EQ(sent.size(), 1u + 1 + 255 + 1 + 255);
    // Where char is signed, the byte 255 would compare as -1 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(sent[1]), 255);
    EXPECT_EQ(static_cast<unsigned char>(sent[257]), 255);
}

// The byte at 2000 ms moves the end of the wait from 3000 to 5000. The timeout at 4999 therefore
// finds 1 ms left and sets the timer again, and the one at 5000 fails the handshake.
TEST_F(Socks5, ASilentProxyFailsAfterThreeSecondsWithoutAByte) {
    Reach(Proxy());
    clock.Advance(2000);
    Answer(Bytes({5}));  // a byte renews the wait
    clock.Advance(2999);
    hookup.Timeout();  // early: waits on for the rest
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(hookup.timerMs, 1);
    clock.Advance(1);
    hookup.Timeout();
    ExpectFailed(3);
}

TEST_F(Socks5, AnUnreachableProxyFailsWithCode5) {
    // This must be set before Reach, whose call of Writable makes the socket look at the result of
    // its connect.
    api.pendingError = ECONNREFUSED;
    Reach(Proxy());
    ExpectFailed(5);
}

TEST_F(Socks5, AProxyRefusingAtOnceFailsWithCode5) {
    // Here the connect call itself fails, so Reach, which expects state 2 after Open, cannot be
    // used.
    api.connectAnswers.push_back({-1, ENETUNREACH});
    EXPECT_EQ(sock->Open("1530", "127.0.0.1", true, Proxy()), 0);
    ExpectFailed(5);
}

TEST_F(Socks5, TheProxysHostNameIsLookedUp) {
    SockProxy proxy = Proxy();
    proxy.host = "socks.example";
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true, proxy), 0);
    ASSERT_EQ(resolver.requests.size(), 1u);
    EXPECT_EQ(resolver.requests[0].host, "socks.example");
    EXPECT_EQ(sock->SocketState(), 2);
    // The first field is the lookup's error, 0 for success, and the second the address, 10.0.0.99.
    // The state is already 2 during the lookup, before there is a connect.
    resolver.Answer(0, {0, 0x0A000063u});
    poster.RunAll();
    ASSERT_EQ(api.connects.size(), 1u);
    EXPECT_EQ(api.connects[0].address, 0x0A000063u);
}

TEST_F(Socks5, AProxyNameThatIsNotFoundFailsWithCode2) {
    SockProxy proxy = Proxy();
    proxy.host = "socks.example";
    ASSERT_EQ(sock->Open("1530", "127.0.0.1", true, proxy), 0);
    resolver.Answer(0, {11001, 0});
    ExpectFailed(2);
}

struct AddressCase {
    const char* name;
    std::string host, proxyPort;
};

class BadAddress : public Socks5, public ::testing::WithParamInterface<AddressCase> {};

// The texts are checked before a socket is created, so there is nothing to close. 65536 is one
// above the highest port, and the broadcast case has a good proxy port but a target that is
// refused.
TEST_P(BadAddress, FailsWithCode1BeforeAnySocket) {
    SockProxy proxy = Proxy();
    proxy.port = GetParam().proxyPort;
    EXPECT_EQ(sock->Open("1530", GetParam().host, true, proxy), 0);
    ExpectFailed(1);
    EXPECT_TRUE(api.created.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, BadAddress,
                         ::testing::Values(AddressCase{"ProxyPortZero", "127.0.0.1", "0"},
                                           AddressCase{"ProxyPortNoNumber", "127.0.0.1", "socks"},
                                           AddressCase{"ProxyPortTooBig", "127.0.0.1", "65536"},
                                           AddressCase{"BroadcastTarget", "255.255.255.255", "1080"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second Open closes the first socket without reporting a failure, and the new one begins
// again with the greeting. Reach would not do here, as it expects a single connect in the record.
TEST_F(Socks5, ANewOpenDuringTheHandshakeStartsOver) {
    Reach(Proxy());
    EXPECT_EQ(sock->Open("1530", "127.0.0.1", true, Proxy()), 0);
    EXPECT_EQ(api.closed.size(), 1u);
    EXPECT_EQ(api.open.size(), 1u);
    hookup.Writable();
    EXPECT_EQ(TakeSent(), Bytes({5, 1, 0}));
    EXPECT_TRUE(Events().empty());
}

}  // namespace
