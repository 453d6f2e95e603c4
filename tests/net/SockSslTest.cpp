// The socket's switch over to TLS, over the recording fakes: what was
// written in clear goes first, the handshake's time-out and a peer that
// does not speak TLS end the session as its failure, and a set-up that
// fails leaves the socket as it was.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "net/CryptoStartup.h"
#include "platform/Paths.h"
#include "tests/net/SockFixture.h"
#include "tests/support/OpenSslCli.h"

namespace {

using nettest::Block;
using nettest::Frame;
using Strings = std::vector<std::string>;
using testenv::SecurityVectors;

class SockSsl : public nettest::SockTestBase {
protected:
    void SetUp() override {
        StartCrypto();
        std::string key;
        ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.p8", key));
        ASSERT_TRUE(WriteFileAtomically(keys_.path() + "alice.p8", key));
    }
    SslFiles Files() const {
        return {SecurityVectors() + "alice.cert", keys_.path() + "alice.p8", SecurityVectors() + "ca.cert", {},
                keys_.path() + "alice.sess"};
    }
    void Switch(const std::string& password = "AbCd1234") {
        SslSettings settings;
        settings.handshakeWaitMs = 30000;
        sock->create_ssl_session("alice", KeyPassphrase(password), Files(), settings, {"ts", {}});
    }

    testenv::TempDir keys_{"sslkeys"};
};

TEST_F(SockSsl, WhatWasWrittenInClearGoesBeforeTheHandshake) {
    ConnectDirect();
    sock->Send(Block("nick"));
    Switch();
    ASSERT_GT(api.sent.size(), Frame("nick").size() + 5);
    EXPECT_EQ(api.sent.substr(0, 8), Frame("nick"));
    // Then a TLS handshake record (the client's hello).
    EXPECT_EQ(api.sent[8], '\x16');
    EXPECT_TRUE(sock->SslOn());
    // Frames wait for the handshake: nothing of them leaves in clear.
    const std::size_t before = api.sent.size();
    sock->Send(Block("hello"));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(api.sent.size(), before);
}

TEST_F(SockSsl, AHandshakeThatTakesTooLongEndsTheSession) {
    ConnectDirect();
    Switch();
    EXPECT_EQ(hookup.timerMs, 30000);
    hookup.Timeout();
    EXPECT_EQ(Events(), Strings{"ssl failed: SSL handshake time-out"});
    // Nothing more is read or written until the owner closes.
    EXPECT_FALSE(hookup.read);
    EXPECT_FALSE(hookup.write);
    sock->Close();
    EXPECT_EQ(Events(), Strings{"5"});
    EXPECT_FALSE(sock->SslOn());
}

TEST_F(SockSsl, APeerThatDoesNotSpeakTlsEndsTheSession) {
    ConnectDirect();
    Switch();
    api.Receive(Frame("a letter in clear"));
    hookup.Readable();
    EXPECT_EQ(Events(), Strings{"ssl failed: SSLcheck: <SSL_ERROR_SSL>"});
    EXPECT_EQ(hookup.timerMs, -1);
}

TEST_F(SockSsl, APeerThatClosesInTheHandshakeEndsTheSession) {
    ConnectDirect();
    Switch();
    api.ReceiveClose();
    hookup.Readable();
    const Strings events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("ssl failed: SSLcheck: <SSL_ERROR_", 0), 0u) << events[0];
}

TEST_F(SockSsl, ASetUpThatFailsLeavesTheSocketInClear) {
    ConnectDirect();
    EXPECT_THROW(Switch("wrong"), SSLException);
    boxes.shown.clear();  // the set-up's own box
    EXPECT_FALSE(sock->SslOn());
    EXPECT_EQ(hookup.timerMs, -1);
    sock->Send(Block("x"));
    Events();
    EXPECT_EQ(api.sent, Frame("x"));
}

TEST_F(SockSsl, OnlyAConnectedSocketSwitches) {
    EXPECT_THROW(Switch(), SSLException);
    EXPECT_FALSE(sock->SslOn());
}

}  // namespace
