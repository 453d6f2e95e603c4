// TSock over the real socket calls, host lookup and Qt's event loop, against
// a loopback peer that echoes every byte: connecting by address and by name,
// frames both ways, a refused port, and SOCKS5 through a real proxy
// (Debian's microsocks, started here on a free port).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "net/PosixSocket.h"
#include "net/Resolver.h"
#include "net/Sock.h"
#include "platform/qt/QtPoster.h"
#include "platform/qt/QtSocketHookup.h"
#include "tests/net/SockFixture.h"
#include "tests/net/qt/EventLoop.h"
#include "tests/support/Microsocks.h"

namespace {

using nettest::Block;
using nettest::Frame;
using Strings = std::vector<std::string>;
using testenv::Microsocks;
using testenv::MicrosocksPath;

using nettest::RunUntil;

//! Accepts connections one after the other and sends back every byte.
class EchoServer {
public:
    EchoServer() : listener_(testenv::ListenLoopback(port_)) {
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                char buffer[65536];
                for (ssize_t n; (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;) {
                    if (::send(c, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
                }
                ::close(c);
            }
        });
    }
    ~EchoServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t Port() const { return port_; }

private:
    std::uint16_t port_ = 0;
    int listener_;
    std::thread thread_;
};

class RealSock : public ::testing::Test {
protected:
    void ExpectEcho() {
        sock.Send(Block("ping"));
        sock.Send(Block(std::string(100000, 'b')));  // more than one send takes at once
        sock.Send(Block("pong"));
        ASSERT_TRUE(RunUntil([&] { return listener.got.size() >= 3; }));
        ASSERT_EQ(listener.got.size(), 3u);
        EXPECT_EQ(listener.got[0], "frame:ping");
        EXPECT_EQ(listener.got[1], "frame:" + std::string(100000, 'b'));
        EXPECT_EQ(listener.got[2], "frame:pong");
        EXPECT_EQ(sock.QueuedBytes(), 0u);
        listener.got.clear();
        sock.Close();
        ASSERT_TRUE(RunUntil([&] { return !listener.got.empty(); }));
        EXPECT_EQ(listener.got, Strings{"5"});
    }

    bool Connected() {
        if (!RunUntil([&] { return !listener.got.empty(); })) return false;
        const bool ok = listener.got == Strings{"2"};
        EXPECT_EQ(listener.got, Strings{"2"});
        listener.got.clear();
        return ok;
    }

    testenv::FakeSystemLog syslog;
    testenv::TempDir logDir{"socklog"};
    EchoServer echo;
    PosixSocket api;
    QtSocketHookup hookup;
    QtPoster poster;
    PosixResolver resolver{poster};
    nettest::RecordingListener listener;
    TSock sock{{api, hookup, poster, resolver, Clock()}, listener, logDir.path() + "socket.log"};
};

TEST_F(RealSock, ConnectsByAddressAndEchoesFrames) {
    ASSERT_EQ(sock.Open(std::to_string(echo.Port()), "127.0.0.1", true), 0);
    ASSERT_TRUE(Connected());
    ExpectEcho();
}

TEST_F(RealSock, ConnectsByName) {
    ASSERT_EQ(sock.Open(std::to_string(echo.Port()), "localhost", true), 0);
    EXPECT_EQ(sock.SocketState(), 1);
    ASSERT_TRUE(Connected());
    ExpectEcho();
}

TEST_F(RealSock, ARefusedPortGives6Then10) {
    ASSERT_EQ(sock.Open(std::to_string(testenv::RefusedPort()), "127.0.0.1", true), 0);
    ASSERT_TRUE(RunUntil([&] { return listener.got.size() >= 2; }));
    EXPECT_EQ(listener.got, (Strings{"6", "10"}));
    // Refused at once by connect() or later through the notification of
    // FD_CONNECT: each in its own function's words.
    const Strings atOnce{"Winsock internal error in connect()",
                         "- WSAECONNREFUSED: The attempt to connect was forcefully rejected"};
    const Strings later{"Winsock internal error in WSAAsyncSelect()", "- Undefined error 10061"};
    EXPECT_TRUE(syslog.lines == atOnce || syslog.lines == later) << ::testing::PrintToString(syslog.lines);
}

// ---- a handler's nested loop over Qt's own loop

// A peer that the test drives by hand: it accepts the connection and writes
// what the test gives it in one send, so that the client reads it at once.
class ScriptedPeer {
public:
    ScriptedPeer() : listener_(testenv::ListenLoopback(port_)) {}
    ~ScriptedPeer() {
        if (peer_ >= 0) ::close(peer_);
        ::close(listener_);
    }
    std::uint16_t Port() const { return port_; }
    void Accept() { peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }
    void Write(const std::string& bytes) {
        ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    //! Reads what the client sent until `n` bytes are in.
    std::string Read(std::size_t n) {
        std::string in;
        char buffer[4096];
        while (in.size() < n) {
            const ssize_t got = ::recv(peer_, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            in.append(buffer, static_cast<std::size_t>(got));
        }
        return in;
    }

private:
    std::uint16_t port_ = 0;
    int listener_;
    int peer_ = -1;
};

// The first frame's handler writes a request, posts a message and opens a
// modal loop: the loop's first turn sends the request and hands out the rest
// of the read, before the message the handler posted.
TEST_F(RealSock, AHandlersNestedLoopGetsTheRestOfTheReadBeforeItsOwnMessage) {
    ScriptedPeer peer;
    ASSERT_EQ(sock.Open(std::to_string(peer.Port()), "127.0.0.1", true), 0);
    ASSERT_TRUE(Connected());
    peer.Accept();
    QEventLoop box;
    listener.onEvent = [&](int) {
        if (listener.got != Strings{"frame:one"}) return;
        sock.Send(Block("request"));
        poster.Post([&] {
            listener.got.push_back("message");
            box.quit();
        });
        box.exec();
    };
    peer.Write(Frame("one") + Frame("two") + Frame("three"));
    ASSERT_TRUE(RunUntil([&] { return listener.got.size() >= 4; }));
    EXPECT_EQ(listener.got, (Strings{"frame:one", "frame:two", "frame:three", "message"}));
    EXPECT_EQ(peer.Read(Frame("request").size()), Frame("request"));
}

// ---- through a real SOCKS5 proxy

struct ProxyCase {
    const char* name;
    std::string serverUser, serverPassword;  // the proxy's
    bool auth;
    std::string user, password;  // ours
    bool connects;
};

class RealProxy : public RealSock, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(RealProxy, Handshakes) {
    const std::string program = MicrosocksPath();
    if (program.empty()) GTEST_SKIP() << "microsocks is not installed (scripts/deps installs it)";
    const ProxyCase& c = GetParam();
    Microsocks proxy(program, c.serverUser, c.serverPassword);
    ASSERT_TRUE(proxy.Ready());
    SockProxy settings{true, "127.0.0.1", std::to_string(proxy.Port()), c.auth, c.user, c.password};
    ASSERT_EQ(sock.Open(std::to_string(echo.Port()), "127.0.0.1", true, settings), 0);
    if (!c.connects) {
        ASSERT_TRUE(RunUntil([&] { return !listener.got.empty(); }));
        EXPECT_EQ(listener.got, Strings{"proxy failed 3"});
        EXPECT_EQ(sock.SocketState(), 0);
        return;
    }
    ASSERT_TRUE(Connected());
    ExpectEcho();
}

INSTANTIATE_TEST_SUITE_P(Microsocks, RealProxy,
                         ::testing::Values(ProxyCase{"Open", "", "", false, "", "", true},
                                           ProxyCase{"UserAndPassword", "zarq", "s3cret", true, "zarq", "s3cret", true},
                                           ProxyCase{"WrongPassword", "zarq", "s3cret", true, "zarq", "guess", false},
                                           ProxyCase{"AuthNotOffered", "zarq", "s3cret", false, "", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
