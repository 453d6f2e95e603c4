// The certificate letters: the key information, the CA certificate stored
// after a request, and a user's certificate asked for and answered, where
// only the answer to the request being waited for loads anything.
#include "net/CertificateLetters.h"

#include <sys/stat.h>

#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "platform/Paths.h"
#include "tests/support/OpenSslCli.h"
#include "tests/net/ProtocolFixture.h"

using namespace prototest;

namespace {

class RecordingUi : public ICertificateLettersUi {
public:
    bool KeyFormLine(const std::string& line) override {
        lines.push_back(line);
        return formOpen;
    }
    void CloseCertificateForm() override { ++closed; }
    void CreateSSLSession() override { ++sslSessions; }
    void PostRegistered() override { ++registered; }
    TUsbToken* Token() override { return nullptr; }
    std::string SessionServerCertificate() const override { return sessionServer; }
    std::string sessionServer;
    bool formOpen = true;
    std::vector<std::string> lines;
    int closed = 0, sslSessions = 0, registered = 0;
};

// An image letter of the server: 23, the sub-code, folder, name, bytes.
std::vector<uint8_t> ImageLetter(int sub, std::int32_t status, const std::string& name, const std::string& bytes) {
    TData block(2000);
    TPacket p;
    p.SetBody(&block);
    p.PutChar(23);
    p.PutChar(static_cast<char>(sub));
    if (status >= 0) p.PutLong(status);
    p.PutText("");
    p.PutText(name);
    p.PutBlob(bytes.data(), bytes.size());
    return {block.Body(), block.Body() + block.BodyLength()};
}

std::string Read(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

class CertificateLetters : public ProtocolTest {
protected:
    CertificateLetters() {
        CreateDataFolders();
        savedDiskDir_ = DISK_DIR;
        LangRus = 1;
        DISK_DIR = keysDir_.path();
        InstallCertificateLetters(protocol, keys, ui);
    }
    ~CertificateLetters() override {
        DISK_DIR = savedDiskDir_;
        LangRus = savedLang_;
    }

    KeyState keys;
    RecordingUi ui;

private:
    testenv::TempDir keysDir_{"keys"};
    std::string savedDiskDir_;
    int savedLang_ = LangRus;
};

TEST_F(CertificateLetters, KeyInformationNamesTheCertificates) {
    Receive("sec_key_info");
    EXPECT_EQ(keys.isBeginKeysInfo, 1);
    EXPECT_EQ(keys.ca_cert_filename, "ca.cert");
    EXPECT_EQ(keys.ts_cert_filename, "ts.cert");
    EXPECT_TRUE(Logged("ProcInGetActPassword: isBeginKeysInfo  = 1"));
    EXPECT_TRUE(Logged("ProcInGetActPassword: ca_cert_filename = ca.cert"));
    EXPECT_TRUE(Logged("ProcInGetActPassword: ts_cert_filename = ts.cert"));
}

// Both names become file names, the CA's also the key of the token files'
// header, which a blank would split.
TEST_F(CertificateLetters, KeyInformationRefusesNamesThatAreNoBareFileNames) {
    Receive(protomodel::Body().Char(30).Char(0).Text("../ca.cert").Text("my ts.cert"));
    EXPECT_EQ(keys.isBeginKeysInfo, 0);
    EXPECT_EQ(keys.ca_cert_filename, "");
    EXPECT_EQ(keys.ts_cert_filename, "");
    // One the file system would refuse (too long once in UTF-8) cannot be
    // stored under itself.
    std::string tooLong;
    for (int i = 0; i < 123; ++i) tooLong += "Я";
    Receive(protomodel::Body().Char(30).Char(1).Text(tooLong + ".cert").Text(".."));
    EXPECT_EQ(keys.ca_cert_filename, "");
    EXPECT_EQ(keys.ts_cert_filename, "");
}

TEST_F(CertificateLetters, AskingSendsTheSignTimeWithADash) {
    LogIn();
    GetCert(protocol, keys, "alice", "10.12.2025 14:03:05");
    EXPECT_EQ(LastSent(), Golden("sec_get_cert"));
    EXPECT_TRUE(Logged("GetCert: usernick = alice, signtime = 10.12.2025 14:03:05"));
    // A sign time from an untrusted footer without a blank goes as it is.
    GetCert(protocol, keys, "alice", "10.12.2025");
    EXPECT_EQ(LastSent(), protomodel::Body().Char(23).Char(10).Text("alice").Text("10.12.2025").Bytes());
    EXPECT_THROW(GetCert(protocol, keys, "alice", std::string(251, '1')), SignException);
    EXPECT_TRUE(LastSent().empty());
    EXPECT_EQ(keys.CertificatesAsked, 2u);
}

TEST_F(CertificateLetters, TheAnswerToTheRequestLoadsItsCertificate) {
    LogIn();
    GetCert(protocol, keys, "alice", "10.12.2025 14:03:05");
    Receive("sec_cert_answer_ok");
    const std::string saved = DataFolderPath(DF_ProtocolSsl) + "alice.cert";
    EXPECT_EQ(keys.AnsweredCertificate, saved);
    EXPECT_EQ(Read(saved), "-----BEGIN CERTIFICATE-----\n");
    EXPECT_EQ(ui.closed, 1);
    EXPECT_TRUE(Logged("InGetCert: recieved: alice.cert"));
}

TEST_F(CertificateLetters, NoCertificateLeavesNoneAndEndsTheWait) {
    LogIn();
    GetCert(protocol, keys, "nobody", "10.12.2025 14:03:05");
    Receive("sec_cert_answer_none");
    EXPECT_EQ(keys.AnsweredCertificate, "");
    EXPECT_EQ(ui.closed, 1);
}

// An answer that comes after its wait timed out belongs to the earlier
// request: it must not decide the check of the next one.
TEST_F(CertificateLetters, ALateAnswerLoadsNothing) {
    LogIn();
    GetCert(protocol, keys, "bob", "10.12.2025 14:05:00");
    GetCert(protocol, keys, "alice", "10.12.2025 14:03:05");
    Receive(ImageLetter(10, 2, "bob.cert", "bob's"));
    EXPECT_EQ(keys.AnsweredCertificate, "");
    EXPECT_EQ(ui.closed, 0);
    EXPECT_TRUE(Logged("InGetCert: a late answer to an earlier request is not used"));
    Receive(ImageLetter(10, 2, "alice.cert", "alice's"));
    EXPECT_EQ(keys.AnsweredCertificate, DataFolderPath(DF_ProtocolSsl) + "alice.cert");
    EXPECT_EQ(ui.closed, 1);
}

TEST_F(CertificateLetters, ServerNamesAreMadeBare) {
    LogIn();
    GetCert(protocol, keys, "x", "10.12.2025 14:03:05");
    Receive(ImageLetter(10, 2, "../x.cert", "x"));
    EXPECT_EQ(keys.AnsweredCertificate, DataFolderPath(DF_ProtocolSsl) + "x.cert");
}

// Whatever name a certificate comes under, the session goes on: a name
// that can be no local file is refused before anything is written and the
// user told why, and a name too long for the file system is stored under a
// shorter one of its own. The CA's certificate without a name from the key
// information goes the same way.
struct ServerName {
    const char* label;
    std::string sent;
    bool stored;
};
void PrintTo(const ServerName& n, std::ostream* os) { *os << n.label; }
std::string LongName() {
    std::string name;
    for (int i = 0; i < 123; ++i) name += "Я";
    return name + ".cert";
}
class CertificateNames : public CertificateLetters, public ::testing::WithParamInterface<ServerName> {};

TEST_P(CertificateNames, AUsersCertificateNeverEndsTheSession) {
    const ServerName& n = GetParam();
    LogIn();
    GetCert(protocol, keys, "x", "10.12.2025 14:03:05");
    ASSERT_NO_THROW(Receive(ImageLetter(10, 2, n.sent, "x's")));
    EXPECT_EQ(ui.closed, 1) << "the check's wait ends";
    if (n.stored) {
        const std::string local = DataFolderPath(DF_ProtocolSsl) + LocalFileName(n.sent);
        EXPECT_EQ(keys.AnsweredCertificate, local);
        EXPECT_EQ(Read(local), "x's");
        EXPECT_TRUE(boxes.shown.empty());
        return;
    }
    EXPECT_EQ(keys.AnsweredCertificate, "");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Не удалось сохранить сертификат пользователя: сервер прислал его под недопустимым именем \"" + n.sent + "\"");
    EXPECT_TRUE(Logged("InGetCert: a certificate is refused for its name: \"" + n.sent + "\""));
    // An answer nobody waits for any more is only logged.
    ASSERT_NO_THROW(Receive(ImageLetter(10, 2, n.sent, "x's")));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_P(CertificateNames, TheCaCertificateNeverEndsTheSession) {
    const ServerName& n = GetParam();
    keys.KeepRunningAfterPasswordChange = true;
    ASSERT_NO_THROW(Receive(ImageLetter(8, -1, n.sent, "CA")));
    std::vector<std::string> shown;
    for (const auto& box : boxes.shown) shown.push_back(box.text);
    if (n.stored) {
        EXPECT_EQ(Read(DISK_DIR + "ca/" + LocalFileName(n.sent)), "CA");
        EXPECT_EQ(shown, std::vector<std::string>{"Операция завершена."});
        return;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Не удалось сохранить сертификат центра (CA): сервер прислал его под недопустимым именем \"" +
                             n.sent + "\"",
                         "Операция завершена."}));
    EXPECT_EQ(ui.lines.front(), "Не удалось сохранить сертификат центра (CA)");
    EXPECT_FALSE(fileExists(DISK_DIR + "ca"));
}

INSTANTIATE_TEST_SUITE_P(Server, CertificateNames,
                         ::testing::Values(ServerName{"dotDot", "..", false}, ServerName{"dot", ".", false},
                                           ServerName{"empty", "", false}, ServerName{"folderOnly", "certs/", false},
                                           ServerName{"tooLongForTheFileSystem", LongName(), true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The server's answer for the exchange's signer becomes the trading
// server's certificate the terminal holds only when it is the certificate
// the TLS session's server presented.
struct Held {
    const char* name;
    const char* asked;    // the nick asked for
    const char* session;  // the session's server certificate (a vector); empty: no TLS session
    const char* answer;   // the answer's certificate (a vector)
    bool held;
};
class HoldsTheServersCertificate : public CertificateLetters, public ::testing::WithParamInterface<Held> {};

TEST_P(HoldsTheServersCertificate, OnlyWhenItIsTheSessions) {
    const Held& h = GetParam();
    keys.ts_cert_filename = "ts.cert";
    ui.sessionServer = *h.session ? Read(testenv::SecurityVectors() + h.session) : std::string();
    const std::string answer = Read(testenv::SecurityVectors() + h.answer);
    LogIn();
    GetCert(protocol, keys, h.asked, "10.12.2025 14:03:05");
    Receive(ImageLetter(10, 2, std::string(h.asked) + ".cert", answer));
    EXPECT_EQ(keys.ServerCertificate, h.held ? ui.sessionServer : std::string());
    EXPECT_EQ(ui.closed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HoldsTheServersCertificate,
    ::testing::Values(Held{"theSessionsCertificate", "ts", "ts.cert", "ts.cert", true},
                      Held{"anotherCertificate", "ts", "ts.cert", "rogue-ts.cert", false},
                      Held{"noTlsSession", "ts", "", "ts.cert", false},
                      Held{"anotherUsersAnswer", "bob", "ts.cert", "ts.cert", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Before login a certificate is the user's own for an SSL login, and only
// a login that asked for it (kind 10) takes it.
TEST_F(CertificateLetters, BeforeLoginOnlyAnSslLoginTakesACertificate) {
    Receive("sec_cert_answer_ok");
    EXPECT_EQ(ui.sslSessions, 0);
    EXPECT_TRUE(Logged("InGetCert: a certificate nobody asked for is ignored"));
    protocol.SetSessionKind(10);
    Receive("sec_cert_answer_ok");
    EXPECT_EQ(ui.sslSessions, 1);
    EXPECT_EQ(Read(DataFolderPath(DF_ProtocolSsl) + "alice.cert"), "-----BEGIN CERTIFICATE-----\n");
    EXPECT_EQ(keys.AnsweredCertificate, "");
}

TEST_F(CertificateLetters, TheCaCertificateEndsANewClientsKeys) {
    keys.ca_cert_filename = "ca.cert";
    keys.ForAnotherUser = true;
    Receive(ImageLetter(8, -1, "exchange-ca.cert", "CA"));
    EXPECT_EQ(Read(DISK_DIR + "ca/ca.cert"), "CA");
    EXPECT_EQ(ui.lines, (std::vector<std::string>{Str(575), "", "Операция завершена, можно закрыть окно протокола."}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Операция завершена.");
    EXPECT_EQ(ui.registered, 0);
}

TEST_F(CertificateLetters, TheCaCertificateCompletesALoginThatAskedForKeys) {
    ui.formOpen = false;
    Receive(ImageLetter(8, -1, "ca.cert", "CA"));
    EXPECT_EQ(Read(DISK_DIR + "ca/ca.cert"), "CA");
    EXPECT_EQ(ui.registered, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// The certificate of renewed keys has come: the key they replaced, kept
// aside until now, goes.
TEST_F(CertificateLetters, TheCaCertificateEndsTheKeptOldKey) {
    keys.KeepRunningAfterPasswordChange = true;
    keys.sNewKeysOwnerNick = "alice";
    ASSERT_TRUE(WriteFileAtomically(DISK_DIR + "alice.p8", "NEW KEY"));
    ASSERT_TRUE(WriteFileAtomically(DISK_DIR + "alice.p8.bak", "OLD KEY"));
    Receive(ImageLetter(8, -1, "ca.cert", "CA"));
    EXPECT_EQ(Read(DISK_DIR + "alice.p8"), "NEW KEY");
    EXPECT_FALSE(fileExists(DISK_DIR + "alice.p8.bak"));
}

// A store that fails says so, and the sequence still ends as it would.
TEST_F(CertificateLetters, AFailedCaStoreIsShownAndTheSequenceGoesOn) {
    keys.KeepRunningAfterPasswordChange = true;
    DISK_DIR = "/nonexistent/keys/";
    Receive(ImageLetter(8, -1, "ca.cert", "CA"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text.rfind("Не удалось сохранить сертификат центра (CA): ", 0), 0u);
    EXPECT_EQ(ui.lines.front(), "Не удалось сохранить сертификат центра (CA)");
    EXPECT_EQ(boxes.shown[1].text, "Операция завершена.");
}

}  // namespace
