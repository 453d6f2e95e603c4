// The simulator's SSL sessions, against a raw client of the test's own: the
// bare nick in clear, the key information and the user's certificate in
// clear, then TLS on the same socket with the client's certificate checked
// against the CA, "-handshake-", and the hello inside. The refusals: a
// user without a certificate, a client without one, a session that does
// not begin with the marker, a hello for another user's certificate.
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <string>

#include "platform/Paths.h"
#include "tests/sim/SimFixture.h"
#include "tests/support/OpenSslCli.h"
#include "tests/support/TestEnv.h"

namespace {

using testenv::Openssl;
using testenv::SecurityVectors;

class SimTls : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        for (const char* f : {"ca.cert", "ts.cert", "ts.key.pem"}) Copy(SecurityVectors() + f, keys_.path() + f);
        // The trader's certificate, issued by the CA for alice's key.
        std::string out;
        ASSERT_EQ(Openssl("req -new -key " + SecurityVectors() + "alice.key.pem -subj /CN=trader -md5 | openssl x509 "
                          "-req -CA " + SecurityVectors() + "ca.cert -CAkey " + SecurityVectors() +
                          "ca.key.pem -set_serial 99 -days 3650 -md5 -out " + keys_.path() + "trader.cert",
                          &out),
                  0)
            << out;
        sim::TlsConfig config;
        config.folder = keys_.path();
        OnServer([&](sim::Server& s) { s.UseTls(config); });
        client_.Connect(port);
        client_.Start(1);
    }
    void TearDown() override {
        if (ssl_) SSL_free(ssl_);
        if (context_) SSL_CTX_free(context_);
        ERR_clear_error();
    }
    static void Copy(const std::string& from, const std::string& to) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(from, bytes)) << from;
        ASSERT_TRUE(WriteFileAtomically(to, bytes)) << to;
    }

    //! TLS on the client's socket with a certificate (none when empty);
    //! true when the handshake went through.
    bool Handshake(const std::string& cert, const std::string& key = "alice.key.pem") {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_cipher_list(context_, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
        SSL_CTX_load_verify_locations(context_, (SecurityVectors() + "ca.cert").c_str(), nullptr);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        if (!cert.empty()) {
            SSL_CTX_use_certificate_file(context_, cert.c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(context_, (SecurityVectors() + key).c_str(), SSL_FILETYPE_PEM);
        }
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, client_.fd());
        return SSL_connect(ssl_) == 1;
    }
    void Write(const std::string& bytes) { ASSERT_EQ(SSL_write(ssl_, bytes.data(), int(bytes.size())), int(bytes.size())); }
    static std::string Frame(const raw::Body& b) {
        const std::string& body = b.str();
        std::string frame;
        for (int k = 0; k < 4; ++k) frame.push_back(static_cast<char>((body.size() >> (8 * k)) & 0xFF));
        return frame + body;
    }
    //! The next frame's body inside TLS; empty when the session ends first.
    std::string Read() {
        while (plain_.size() < 4 || plain_.size() < 4 + Length()) {
            char buffer[16384];
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n <= 0) return {};
            plain_.append(buffer, static_cast<std::size_t>(n));
        }
        std::string body = plain_.substr(4, Length());
        plain_.erase(0, 4 + body.size());
        return body;
    }
    std::size_t Length() const {
        std::size_t n = 0;
        for (int k = 0; k < 4; ++k) n |= std::size_t(static_cast<unsigned char>(plain_[k])) << (8 * k);
        return n;
    }
    //! The letters in clear that answer the bare nick of the trader.
    void KeyLetters() {
        client_.Send(raw::Body().T("trader"));
        const auto keyInfo = client_.Letter();
        ASSERT_EQ(keyInfo.size(), 4u);
        EXPECT_EQ(keyInfo[0].i, 30);
        EXPECT_EQ(keyInfo[1].i, 1);
        EXPECT_EQ(keyInfo[2].s, "ca.cert");
        EXPECT_EQ(keyInfo[3].s, "ts.cert");
        const auto cert = client_.Frame();
        ASSERT_TRUE(cert);
        EXPECT_EQ(cert->substr(0, 9), std::string("\x01\x17\x01\x0a\x00\x02\x00\x00\x00", 9));
        EXPECT_NE(cert->find("trader.cert"), std::string::npos);
        EXPECT_NE(cert->find("BEGIN CERTIFICATE"), std::string::npos);
    }
    bool Transcribed(const std::string& text) {
        return OnServer([&](sim::Server& s) {
            for (const auto& line : s.Transcript())
                if (line.find(text) != std::string::npos) return true;
            return false;
        });
    }

    testenv::TempDir keys_{"simkeys"};
    raw::Client client_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    std::string plain_;
};

TEST_F(SimTls, TheLoginGoesOnInsideTlsAfterTheMarker) {
    KeyLetters();
    ASSERT_TRUE(Handshake(keys_.path() + "trader.cert"));
    Write("-handshake-" + Frame(raw::Body().C(1).T("trader").C(1)));
    EXPECT_EQ(Read(), std::string("\x01\x01", 2));  // the password request
    WaitForState("trader", sim::SessionState::Digest);
    EXPECT_TRUE(Transcribed("TLS with the certificate of \"trader\""));
}

TEST_F(SimTls, AUserWithoutACertificateGetsNotice8) {
    client_.Send(raw::Body().T("oper"));
    const auto notice = client_.Letter();
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_EQ(notice[0].i, 24);
    EXPECT_EQ(notice[1].i, 8);
    EXPECT_TRUE(client_.WaitClosed());
}

TEST_F(SimTls, AClientWithoutACertificateIsRefused) {
    KeyLetters();
    // TLS 1.3 tells the client of the refusal only after its handshake.
    if (Handshake({})) {
        EXPECT_EQ(Read(), "");
    }
    WaitFor([](sim::Server& s) { return s.Sessions().empty(); });
    EXPECT_TRUE(Transcribed("TLS handshake failed"));
}

TEST_F(SimTls, ASessionThatDoesNotBeginWithTheMarkerIsClosed) {
    KeyLetters();
    ASSERT_TRUE(Handshake(keys_.path() + "trader.cert"));
    Write(Frame(raw::Body().C(1).T("trader").C(1)));
    EXPECT_EQ(Read(), "");
    EXPECT_TRUE(Transcribed("no handshake marker"));
}

TEST_F(SimTls, AHelloForAnotherUsersCertificateGetsNotice4) {
    KeyLetters();
    ASSERT_TRUE(Handshake(keys_.path() + "trader.cert"));
    Write("-handshake-" + Frame(raw::Body().C(1).T("broker").C(1)));
    EXPECT_EQ(Read(), std::string("\x01\x18\x01\x04", 4));
    EXPECT_EQ(Read(), "");
}

}  // namespace
