// The TLS session against `openssl s_server` with the exchange's old
// parameters: the handshake with the user's key file, the marker first,
// data both ways, the session log, and the refusals (a server certificate
// the CA did not issue, no common cipher, a wrong password, missing files).
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/CryptoStartup.h"
#include "net/KeyFiles.h"
#include "net/PosixSocket.h"
#include "net/SslClient.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TlsPeer.h"

namespace {

using testenv::SecurityVectors;
using testenv::TlsPeer;

class SslClient : public ::testing::Test {
protected:
    void SetUp() override {
        StartCrypto();
        // The session wipes the key file it was given: it gets a copy, as
        // the program's connection gives it one.
        std::string key;
        ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.p8", key));
        ASSERT_TRUE(WriteFileAtomically(KeyCopy(), key));
    }
    void TearDown() override {
        if (fd_ >= 0) api_.Close(fd_);
    }

    std::string KeyCopy() const { return dir_.path() + "alice.p8"; }
    std::string SessionLog() const { return dir_.path() + "alice.sess"; }
    SslFiles Files() const {
        return {SecurityVectors() + "alice.cert", KeyCopy(), SecurityVectors() + "ca.cert", {}, SessionLog()};
    }
    //! The exchange's old server (the peer) speaks TLS 1.0, which the
    //! settings must allow; its certificate is issued to "ts".
    static SslSettings OldServer() {
        SslSettings settings;
        settings.minProtocol = "TLSv1";
        return settings;
    }
    SslSetup SessionSetup(const std::string& password = "AbCd1234", SslSettings settings = OldServer(),
                   SslServer server = {"ts", {}}) {
        return {api_, fd_, "alice", KeyPassphrase(password), Files(), std::move(settings), std::move(server)};
    }
    static std::string Vector(const std::string& name) {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(SecurityVectors() + name, text)) << name;
        return text;
    }
    //! Runs the handshake; the failure it ended with (kind None: it went through).
    SslFailure HandshakeFailure(Tssl_client& ssl) {
        try {
            if (!Handshake(ssl)) return {SslFailure::TimedOut, "no end"};
        } catch (const SSLException& e) {
            EXPECT_EQ(e.Message(), "SSLcheck: <SSL_ERROR_SSL>");
            return ssl.Failure();
        }
        return {};
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    std::string LogText() const {
        std::string text;
        ReadWholeFile(SessionLog(), text);
        return text;
    }

    //! A non-blocking socket connected to 127.0.0.1:port.
    void Connect(std::uint16_t port) {
        ASSERT_NE(port, 0);
        const SysResult s = api_.Create();
        ASSERT_FALSE(s.Failed());
        fd_ = static_cast<int>(s.value);
        const SysResult c = api_.Connect(fd_, 0x7F000001, port);
        if (c.Failed()) {
            ASSERT_EQ(c.error, EINPROGRESS);
            pollfd p{fd_, POLLOUT, 0};
            ASSERT_EQ(::poll(&p, 1, 10000), 1);
            ASSERT_EQ(api_.PendingError(fd_).value, 0);
        }
    }

    //! Runs the handshake as the connection would, waiting for the socket
    //! between steps (at most 10 s); false when it did not get through.
    bool Handshake(Tssl_client& ssl) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ssl.Handshake()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{fd_, static_cast<short>(ssl.WantsWrite() ? POLLOUT : POLLIN), 0};
            ::poll(&p, 1, 100);
        }
        return true;
    }

    //! Reads until `text` has come (at most 10 s).
    std::string ReadUntil(Tssl_client& ssl, const std::string& text) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            char buffer[1024];
            const int n = ssl.Read(buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return got;
    }

    testenv::FakeSystemLog syslog_;
    testenv::FakeMessageBoxes boxes_;
    testenv::TempDir dir_{"ssl"};
    PosixSocket api_;
    int fd_ = -1;
};

// The peer sees "-handshake-" as the first bytes of the session, then what
// the client writes; what it sends comes back through Read.
TEST_F(SslClient, TheHandshakeWithTheOldParametersSendsTheMarkerFirst) {
    TlsPeer peer;
    Connect(peer.Port());
    Tssl_client ssl(SessionSetup());
    // The key copy is gone as soon as the key is loaded.
    EXPECT_FALSE(Exists(KeyCopy()));
    EXPECT_TRUE(ssl.PrivateKey());
    ASSERT_TRUE(Handshake(ssl));
    EXPECT_EQ(ssl.Write("first frame", 11), 11);
    ASSERT_TRUE(peer.WaitFor("-handshake-first frame")) << peer.Output();
    EXPECT_EQ(peer.Output().find("-handshake-"), peer.Output().find("-handshake-first frame"));
    peer.Send("from the server\n");
    EXPECT_EQ(ReadUntil(ssl, "\n"), "from the server\n");
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_NE(std::find(syslog_.lines.begin(), syslog_.lines.end(), CryptoVersionLine()), syslog_.lines.end());
}

// The session log tells what the handshake agreed on, and never holds the
// session's secrets.
TEST_F(SslClient, TheSessionLogRecordsTheSessionWithoutItsSecrets) {
    TlsPeer peer;
    Connect(peer.Port());
    {
        Tssl_client ssl(SessionSetup());
        ASSERT_TRUE(Handshake(ssl));
    }
    const std::string log = LogText();
    for (const char* line :
         {" --- begin session --------------------------------------------------\n", "CONNECTED(", "\nhandshaking..\n",
          "handshake done:\n", "\n###\nCertificate chain:\n", " 0 s:/C=XX/O=Exchange/CN=ts\n",
          "   i:/C=XX/O=Test CA/CN=Test CA\n", "Server certificate:\n-----BEGIN CERTIFICATE-----",
          "subject=/C=XX/O=Exchange/CN=ts\n", "issuer=/C=XX/O=Test CA/CN=Test CA\n",
          "\n###\nAcceptable client certificate CA names\n/C=XX/O=Test CA/CN=Test CA\n",
          "\n###\nSSL handshake has read ", "\n###\nNew, TLSv1, Cipher is AES128-SHA\n",
          "Server public key is 1024 bit\n", "Total has read    ", "Total has written ",
          " --- end session ----------------------------------------------------\n\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Master-Key"), std::string::npos) << log;
    EXPECT_EQ(log.find("Resumption PSK"), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::stat(SessionLog().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct Refusal {
    const char* name;
    std::vector<std::string> peer;  // s_server options
    const char* cipherList;         // the client's
    const char* inLog;              // what the session log says
};

class Refused : public SslClient, public ::testing::WithParamInterface<Refusal> {};

// A server that does not prove itself, or shares no cipher, ends the
// handshake with the session's exception; nothing is sent.
TEST_P(Refused, TheHandshakeFails) {
    const Refusal& r = GetParam();
    TlsPeer peer(r.peer);
    Connect(peer.Port());
    SslSettings settings = OldServer();
    settings.cipherList = r.cipherList;
    Tssl_client ssl(SessionSetup("AbCd1234", settings));
    try {
        Handshake(ssl);
        ADD_FAILURE() << "the handshake went through";
    } catch (const SSLException& e) {
        EXPECT_EQ(e.Message(), "SSLcheck: <SSL_ERROR_SSL>");
    }
    EXPECT_NE(LogText().find(r.inLog), std::string::npos) << LogText();
    EXPECT_EQ(peer.Output().find("-handshake-"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, Refused,
    ::testing::Values(Refusal{"rogueServer",
                              {"-cert", "rogue-ts.cert", "-key", "bob.key.pem"},
                              "DEFAULT:@SECLEVEL=0",
                              "certificate verify failed"},
                      Refusal{"noCommonCipher", {}, "AES256-SHA:@SECLEVEL=0", "SSLcheck: <SSL_ERROR_SSL>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetupFailure {
    const char* name;
    std::function<void(SslSetup&)> change;
    const char* message;  // the start of the exception's
    const char* box;      // the English box; empty: none
};

class SetupFails : public SslClient, public ::testing::WithParamInterface<SetupFailure> {};

// The Russian key box says all it says in Russian, the way out included.
TEST_F(SslClient, TheRussianKeyBoxSaysItAllInRussian) {
    const int lang = LangRus;
    LangRus = 1;
    SslSetup setup = SessionSetup();
    setup.passphrase = KeyPassphrase("AbCd1235");
    EXPECT_THROW(Tssl_client ssl(std::move(setup)), SSLException);
    LangRus = lang;
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.find("обратитесь к администратору биржи за новыми ключами"), std::string::npos)
        << boxes_.shown[0].text;
    EXPECT_EQ(boxes_.shown[0].text.find("Generate own keys"), std::string::npos);
}

// Each step of the set-up shows its own box and raises; the key copy never
// outlives the set-up.
TEST_P(SetupFails, WithItsBoxAndWipesTheKeyCopy) {
    const SetupFailure& f = GetParam();
    const int lang = LangRus;
    LangRus = 0;
    SslSetup setup = SessionSetup();
    f.change(setup);
    try {
        Tssl_client ssl(std::move(setup));
        ADD_FAILURE() << "set up";
    } catch (const SSLException& e) {
        EXPECT_EQ(e.Message().rfind(f.message, 0), 0u) << e.Message();
    }
    LangRus = lang;
    if (*f.box) {
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].text, f.box);
        EXPECT_EQ(boxes_.shown[0].caption, "Message");
    } else {
        EXPECT_TRUE(boxes_.shown.empty());
    }
    EXPECT_FALSE(Exists(KeyCopy()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SetupFails,
    ::testing::Values(
        // The box says that a key keeps the password it was made with, and
        // where new keys come from when that one is lost.
        SetupFailure{"wrongPassword", [](SslSetup& s) { s.passphrase = KeyPassphrase("AbCd1235"); },
                     "libssl32DLL: SSL_CTX_use_PrivateKey_file(..) <= 0 code: ",
                     "Error while working with user's private key\n\nThe key does not open with this password: check the "
                     "password. The key's password is the one it was made with; changing the login password does not "
                     "change it. If the key's password is lost, ask the exchange's administrator for new keys."},
        SetupFailure{"otherUsersCertificate",
                     [](SslSetup& s) { s.files.certificate = SecurityVectors() + "bob.cert"; },
                     "libssl32DLL: SSL_CTX_use_PrivateKey_file(..) <= 0 code: ",
                     "Error while working with user's private key"},
        SetupFailure{"noCertificate", [](SslSetup& s) { s.files.certificate += ".missing"; },
                     "libssl32DLL: SSL_CTX_use_certificate_file(..) <= 0 code: ",
                     "Error while working with user certificate"},
        SetupFailure{"noCa", [](SslSetup& s) { s.files.caFile += ".missing"; },
                     "libssl32DLL: !SSL_CTX_load_verify_locations(..) code: ",
                     "Error while working with CA certificate"},
        SetupFailure{"unknownCipher", [](SslSetup& s) { s.settings.cipherList = "DES-CBC-SHA"; },
                     "libssl32DLL: !SSL_CTX_set_cipher_list(..) code: ", ""},
        SetupFailure{"unknownProtocol", [](SslSetup& s) { s.settings.minProtocol = "SSLv2"; },
                     "libssl32DLL: !SSL_CTX_set_min_proto_version(SSLv2) code: ", ""},
        SetupFailure{"sessionLogNotWritable",
                     [](SslSetup& s) { s.files.sessionLog = "/nonexistent-folder/alice.sess"; },
                     "libeay32DLL: !BIO_new_file code: ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Who the server is: the chain leads to the CA, and the certificate is the
// trading server's certificate the terminal holds, or, with none held,
// names the server. A member's certificate of the same CA is not the
// trading server's; the refusal says why, before anything of the session
// reaches that server.
struct Identity {
    const char* name;
    std::vector<std::string> peer;  // s_server options: the server's certificate
    const char* serverName;
    const char* held;               // the certificate held; empty: none
    bool accepted;
    const char* words;              // in the refusal
};

class ServerIdentity : public SslClient, public ::testing::WithParamInterface<Identity> {};

TEST_P(ServerIdentity, DecidesTheHandshake) {
    const Identity& id = GetParam();
    const int lang = LangRus;
    LangRus = 0;
    TlsPeer peer(id.peer);
    Connect(peer.Port());
    Tssl_client ssl(SessionSetup("AbCd1234", OldServer(), {id.serverName, *id.held ? Vector(id.held) : std::string()}));
    const SslFailure failure = HandshakeFailure(ssl);
    LangRus = lang;
    if (id.accepted) {
        EXPECT_EQ(failure.kind, SslFailure::None) << failure.words;
        EXPECT_EQ(ssl.PeerCertificate(), CertificatePem(ReadCertificate(Vector("ts.cert")).get()));
        return;
    }
    EXPECT_EQ(failure.kind, SslFailure::ServerNotIdentified);
    EXPECT_TRUE(failure.Lasting());
    EXPECT_NE(failure.words.find(id.words), std::string::npos) << failure.words;
    EXPECT_EQ(peer.Output().find("-handshake-"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ServerIdentity,
    ::testing::Values(
        Identity{"namedServer", {}, "ts", "", true, ""},
        Identity{"namedInOtherCase", {}, "TS", "", true, ""},
        Identity{"otherName", {}, "127.0.0.1", "", false,
                 "its certificate is issued to \"ts\", not to the server \"127.0.0.1\""},
        Identity{"memberOfTheSameCa", {"-cert", "bob.cert", "-key", "bob.key.pem"}, "ts", "", false,
                 "issued to \"bob\""},
        Identity{"heldCertificate", {}, "any name", "ts.cert", true, ""},
        Identity{"notTheHeldCertificate", {}, "ts", "bob.cert", false,
                 "not the trading server's certificate the terminal holds"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lowest protocol is TLS 1.2 unless the settings allow less: a server
// that speaks only TLS 1.0 is refused, saying which setting lets it in, and
// taken once the setting allows TLS 1.0. The exchange's certificates (1024
// bits, MD5) pass at any security level of the cipher list.
struct Protocols {
    const char* name;
    const char* peer;  // the peer's protocol option; empty: the script's TLS 1.0
    const char* minProtocol;  // empty: the default
    const char* cipherList;   // empty: the default
    SslFailure::Kind outcome;
    const char* version;      // agreed, when it went through
};

class ProtocolRange : public SslClient, public ::testing::WithParamInterface<Protocols> {};

TEST_P(ProtocolRange, DecidesTheHandshake) {
    const Protocols& p = GetParam();
    const int lang = LangRus;
    LangRus = 0;
    TlsPeer peer = *p.peer ? TlsPeer::Speaking(p.peer) : TlsPeer();
    Connect(peer.Port());
    SslSettings settings;
    if (*p.minProtocol) settings.minProtocol = p.minProtocol;
    if (*p.cipherList) settings.cipherList = p.cipherList;
    Tssl_client ssl(SessionSetup("AbCd1234", settings));
    const SslFailure failure = HandshakeFailure(ssl);
    LangRus = lang;
    EXPECT_EQ(failure.kind, p.outcome) << failure.words;
    if (p.outcome == SslFailure::None) {
        EXPECT_NE(LogText().find(std::string("\n###\nNew, ") + p.version + ", Cipher is "), std::string::npos)
            << LogText();
    } else {
        EXPECT_NE(failure.words.find("SSLMinProtocol"), std::string::npos) << failure.words;
        EXPECT_EQ(peer.Output().find("-handshake-"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ProtocolRange,
    ::testing::Values(Protocols{"tls10RefusedByDefault", "", "", "", SslFailure::ProtocolRefused, ""},
                      Protocols{"tls10WhenAllowed", "", "TLSv1", "", SslFailure::None, "TLSv1"},
                      Protocols{"tls12ByDefault", "-tls1_2", "", "", SslFailure::None, "TLSv1.2"},
                      Protocols{"tls13ByDefault", "-tls1_3", "", "", SslFailure::None, "TLSv1.3"},
                      Protocols{"libraryLevel", "-tls1_2", "", "DEFAULT", SslFailure::None, "TLSv1.2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that offers only a Diffie-Hellman group below the security
// level is refused with that reason, as a failure the next attempt would
// meet again.
TEST_F(SslClient, AWeakKeyExchangeIsRefusedSayingSo) {
    const int lang = LangRus;
    LangRus = 0;
    TlsPeer peer({"-cipher", "DHE-RSA-AES128-SHA:@SECLEVEL=0", "-dhparam", SecurityVectors() + "dh1024.pem"});
    Connect(peer.Port());
    Tssl_client ssl(SessionSetup());
    const SslFailure failure = HandshakeFailure(ssl);
    LangRus = lang;
    EXPECT_EQ(failure.kind, SslFailure::WeakKeyExchange) << failure.words;
    EXPECT_TRUE(failure.Lasting());
    EXPECT_NE(failure.words.find("The key exchange the server offers is too weak"), std::string::npos) << failure.words;
    EXPECT_EQ(peer.Output().find("-handshake-"), std::string::npos);
}

// A server whose certificate's key is too short: under TLS 1.3 (512 bits
// cannot make an RSA-PSS signature) it breaks the handshake off before its
// certificate is seen, and the box names the weak key as what to look at,
// not a protocol setting; under TLS 1.2 it shows the certificate, which is
// refused as too weak. A server that merely shares no cipher under TLS 1.2
// keeps the protocol advice.
struct WeakKeyCase {
    const char* name;
    const char* protocol;     // the peer's
    bool weakKey;             // the peer presents the 512-bit key
    const char* cipher;       // the peer's TLS 1.2 ciphers
    const char* maxProtocol;  // the client's; empty: the library's highest
    SslFailure::Kind kind;
    const char* says;
    const char* saysNot;
};
class WeakServerKey : public SslClient, public ::testing::WithParamInterface<WeakKeyCase> {};

TEST_P(WeakServerKey, IsNamedNotTakenForAProtocol) {
    const WeakKeyCase& c = GetParam();
    const std::string key = dir_.path() + "weak.key", request = dir_.path() + "weak.csr", cert = dir_.path() + "weak.cert";
    const std::string v = SecurityVectors();
    std::string out;
    ASSERT_EQ(testenv::Openssl("req -new -newkey rsa:512 -nodes -keyout '" + key + "' -out '" + request +
                                   "' -subj /CN=ts",
                               &out),
              0)
        << out;
    ASSERT_EQ(testenv::Openssl("x509 -req -in '" + request + "' -CA '" + v + "ca.cert' -CAkey '" + v +
                                   "ca.key.pem' -set_serial 512 -days 2 -out '" + cert + "'",
                               &out),
              0)
        << out;
    std::vector<std::string> extra{"-cipher", std::string(c.cipher) + ":@SECLEVEL=0"};
    if (c.weakKey) extra.insert(extra.end(), {"-cert", cert, "-key", key});
    TlsPeer peer = TlsPeer::Speaking(c.protocol, extra);
    Connect(peer.Port());
    const int lang = LangRus;
    LangRus = 0;
    SslSettings settings;
    settings.maxProtocol = c.maxProtocol;
    Tssl_client ssl(SessionSetup("AbCd1234", settings));
    const SslFailure failure = HandshakeFailure(ssl);
    LangRus = lang;
    EXPECT_EQ(failure.kind, c.kind) << failure.words;
    EXPECT_TRUE(failure.Lasting());
    EXPECT_NE(failure.words.find(c.says), std::string::npos) << failure.words;
    if (*c.saysNot) {
        EXPECT_EQ(failure.words.find(c.saysNot), std::string::npos) << failure.words;
    }
    EXPECT_EQ(peer.Output().find("-handshake-"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, WeakServerKey,
    ::testing::Values(WeakKeyCase{"tls13", "-tls1_3", true, "DEFAULT", "", SslFailure::ProtocolRefused,
                                  "the server certificate's key is too short: an RSA key under 528 bits",
                                  "SSLMinProtocol"},
                      WeakKeyCase{"tls12", "-tls1_2", true, "DEFAULT", "TLSv1.2", SslFailure::ServerNotTrusted,
                                  "(EE certificate key too weak)", ""},
                      WeakKeyCase{"tls12NoCommonCipher", "-tls1_2", false, "ECDHE-ECDSA-AES128-GCM-SHA256", "TLSv1.2",
                                  SslFailure::ProtocolRefused, "SSLMinProtocol", "528"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that are no record, put into the client's side of a session that
// stands, make the server end it with an alert: a damaged link, never the
// refusal of a handshake, whatever the alert says.
class DamagedSession : public SslClient, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedSession, IsABrokenLinkNotALastingRefusal) {
    const int lang = LangRus;
    LangRus = 0;
    TlsPeer peer = TlsPeer::Speaking(GetParam());
    Connect(peer.Port());
    SslSettings settings;
    settings.minProtocol = "TLSv1";
    Tssl_client ssl(SessionSetup("AbCd1234", settings));
    ASSERT_TRUE(Handshake(ssl));
    ASSERT_TRUE(peer.WaitFor("-handshake-")) << peer.Output();
    peer.Send("letter\n");
    ASSERT_EQ(ReadUntil(ssl, "\n"), "letter\n");
    EXPECT_TRUE(ssl.Established());
    std::string garbage(300, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 % 251 + 3);
    ASSERT_EQ(::write(fd_, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    try {
        ReadUntil(ssl, "never");
        ADD_FAILURE() << "the session went on";
    } catch (const SSLException&) {
    }
    LangRus = lang;
    EXPECT_EQ(ssl.Failure().kind, SslFailure::Damaged) << ssl.Failure().words;
    EXPECT_FALSE(ssl.Failure().Lasting());
    EXPECT_EQ(ssl.Failure().words, "The connection to the server was damaged");
}

INSTANTIATE_TEST_SUITE_P(Peers, DamagedSession, ::testing::Values("-tls1", "-tls1_2", "-tls1_3"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(SslProtocols, SettingTextsAreTheLibrarysVersions) {
    EXPECT_EQ(SslProtocolVersion(""), 0);
    EXPECT_EQ(SslProtocolVersion("TLSv1"), TLS1_VERSION);
    EXPECT_EQ(SslProtocolVersion("TLSv1.2"), TLS1_2_VERSION);
    EXPECT_EQ(SslProtocolVersion("TLSv1.3"), TLS1_3_VERSION);
    EXPECT_EQ(SslProtocolVersion("SSLv3"), -1);
}

}  // namespace
