// TSock's TLS session over the real socket calls and Qt's event loop,
// against a TLS server on a thread of the test with the exchange's keys:
// frames both ways (several in one record), a server the CA did not
// certify, and a server that takes the connection and never answers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "net/CryptoStartup.h"
#include "net/PosixSocket.h"
#include "net/Resolver.h"
#include "net/Sock.h"
#include "platform/Paths.h"
#include "platform/qt/QtPoster.h"
#include "platform/qt/QtSocketHookup.h"
#include "tests/net/SockFixture.h"
#include "tests/net/qt/EventLoop.h"
#include "tests/support/Microsocks.h"
#include "tests/support/OpenSslCli.h"

namespace {

using nettest::Block;
using Strings = std::vector<std::string>;
using testenv::SecurityVectors;

using nettest::RunUntil;

//! One TLS connection on a thread: the exchange's certificate, a client
//! certificate of the CA required; after the marker (and only then) it sends back what it
//! reads, a read at a time, so that several frames share one record. With
//! `answer` false it takes the connection and never says a word.
class TlsServer {
public:
    TlsServer(bool answer, const std::string& cert = "ts.cert", const std::string& key = "ts.key.pem")
        : listener_(testenv::ListenLoopback(port_)) {
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_cipher_list(context_, "AES128-SHA:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context_, TLS1_VERSION);
        SSL_CTX_use_certificate_file(context_, (SecurityVectors() + cert).c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context_, (SecurityVectors() + key).c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_load_verify_locations(context_, (SecurityVectors() + "ca.cert").c_str(), nullptr);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        thread_ = std::thread([this, answer] {
            const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            connection_ = c;
            if (!answer) {
                char byte;
                while (::recv(c, &byte, 1, 0) > 0) {
                }
                return;
            }
            SSL* ssl = SSL_new(context_);
            SSL_set_fd(ssl, c);
            if (SSL_accept(ssl) == 1) {
                char buffer[65536];
                // The marker is the session's first 11 bytes; frames follow.
                std::string marker;
                while (marker.size() < 11) {
                    const int n = SSL_read(ssl, buffer, static_cast<int>(11 - marker.size()));
                    if (n <= 0) break;
                    marker.append(buffer, static_cast<std::size_t>(n));
                }
                if (marker == "-handshake-")
                    for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;)
                        if (SSL_write(ssl, buffer, n) != n) break;
            }
            SSL_free(ssl);
            ERR_clear_error();
        });
    }
    ~TlsServer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
        thread_.join();
        if (connection_ >= 0) ::close(connection_);
        ::close(listener_);
        SSL_CTX_free(context_);
    }
    std::uint16_t Port() const { return port_; }

private:
    std::uint16_t port_ = 0;
    int listener_;
    std::atomic<int> connection_{-1};
    SSL_CTX* context_ = nullptr;
    std::thread thread_;
};

class SslSock : public ::testing::Test {
protected:
    void SetUp() override {
        StartCrypto();
        std::string key;
        ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.p8", key));
        ASSERT_TRUE(WriteFileAtomically(keys_.path() + "alice.p8", key));
    }
    //! Connects to the server and switches to TLS.
    void Start(std::uint16_t port, int handshakeWaitMs = 30000) {
        ASSERT_EQ(sock.Open(std::to_string(port), "127.0.0.1", true), 0);
        ASSERT_TRUE(RunUntil([&] { return !listener.got.empty(); }));
        ASSERT_EQ(listener.got, Strings{"2"});
        listener.got.clear();
        SslSettings settings;
        settings.handshakeWaitMs = handshakeWaitMs;
        settings.minProtocol = "TLSv1";  // the exchange's old server
        sock.create_ssl_session("alice", KeyPassphrase("AbCd1234"),
                                {SecurityVectors() + "alice.cert", keys_.path() + "alice.p8",
                                 SecurityVectors() + "ca.cert", {}, keys_.path() + "alice.sess"},
                                settings, {"ts", {}});
    }

    testenv::FakeSystemLog syslog;
    testenv::FakeMessageBoxes boxes;
    testenv::TempDir keys_{"sslkeys"};
    PosixSocket api;
    QtSocketHookup hookup;
    QtPoster poster;
    PosixResolver resolver{poster};
    nettest::RecordingListener listener;
    TSock sock{{api, hookup, poster, resolver, Clock()}, listener, keys_.path() + "socket.log"};
};

TEST_F(SslSock, FramesTravelBothWaysAfterTheMarker) {
    TlsServer server(true);
    Start(server.Port());
    sock.Send(Block("ping"));
    sock.Send(Block(std::string(100000, 'b')));  // several records
    sock.Send(Block("pong"));
    ASSERT_TRUE(RunUntil([&] { return listener.got.size() >= 3; })) << listener.got.size();
    ASSERT_EQ(listener.got.size(), 3u);
    EXPECT_EQ(listener.got[0], "frame:ping");
    EXPECT_EQ(listener.got[1], "frame:" + std::string(100000, 'b'));
    EXPECT_EQ(listener.got[2], "frame:pong");
    listener.got.clear();
    // Frames that arrive together in one record are all handed out at once.
    sock.Send(Block("one"));
    sock.Send(Block("two"));
    sock.Send(Block("three"));
    ASSERT_TRUE(RunUntil([&] { return listener.got.size() >= 3; }));
    EXPECT_EQ(listener.got, (Strings{"frame:one", "frame:two", "frame:three"}));
    listener.got.clear();
    sock.Close();
    ASSERT_TRUE(RunUntil([&] { return !listener.got.empty(); }));
    EXPECT_EQ(listener.got, Strings{"5"});
    std::string log;
    ASSERT_TRUE(ReadWholeFile(keys_.path() + "alice.sess", log));
    EXPECT_NE(log.find(" --- end session ---"), std::string::npos);
}

TEST_F(SslSock, AServerTheCaDidNotCertifyIsRefused) {
    TlsServer server(true, "rogue-ts.cert", "bob.key.pem");
    // The refusal comes where the handshake stands when the server's
    // certificate arrives: from the set-up or the send themselves, or later
    // from the loop.
    Strings failures;
    try {
        Start(server.Port());
        sock.Send(Block("hello"));
        ASSERT_TRUE(RunUntil([&] { return !listener.got.empty(); }));
        failures = listener.got;
    } catch (const std::exception& e) {
        failures = {std::string("ssl failed: ") + e.what()};
    }
    EXPECT_EQ(failures, Strings{"ssl failed: SSLcheck: <SSL_ERROR_SSL>"});
    std::string log;
    ASSERT_TRUE(ReadWholeFile(keys_.path() + "alice.sess", log));
    EXPECT_NE(log.find("certificate verify failed"), std::string::npos) << log;
}

// The loop keeps running while the server keeps silent, and the wait ends.
TEST_F(SslSock, AServerThatNeverAnswersTimesOut) {
    TlsServer server(false);
    Start(server.Port(), 200);
    int turns = 0;
    ASSERT_TRUE(RunUntil([&] {
        ++turns;
        return !listener.got.empty();
    }));
    EXPECT_EQ(listener.got, Strings{"ssl failed: SSL handshake time-out"});
    EXPECT_GT(turns, 1);
}

}  // namespace
