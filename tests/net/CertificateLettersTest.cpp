// The certificate letters: the key information, the CA certificate stored
// after a request, and a user's certificate asked for and answered, where
// only the answer to the request being waited for loads anything.
#include "net/CertificateLetters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "platform/Paths.h"
#include "tests/support/OpenSslCli.h"
#include "tests/support/PrivateMounts.h"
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

    //! Logged in, the certificate request of new keys sent: the CA's
    //! certificate is awaited.
    void RequestSent() {
        LogIn();
        SendCertificateRequest(protocol, keys, "/tmp/", "alice.p10", "REQUEST");
        protomodel::Body request;
        request.Char(23).Char(6).Text("/tmp/").Text("alice.p10").Packet().PutBlob("REQUEST", 7);
        EXPECT_EQ(LastSent(), request.Bytes());
    }
    //! The exchange CA's certificate, as a CA letter carries it.
    static std::string CaImage() { return Read(testenv::SecurityVectors() + "ca.cert"); }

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

// Both names become file names: one that is no bare file name is refused;
// a blank is a file name's own (the token refuses it where it keeps keys).
TEST_F(CertificateLetters, KeyInformationRefusesNamesThatAreNoBareFileNames) {
    Receive(protomodel::Body().Char(30).Char(0).Text("../ca.cert").Text("my ts.cert"));
    EXPECT_EQ(keys.isBeginKeysInfo, 0);
    EXPECT_EQ(keys.ca_cert_filename, "");
    EXPECT_EQ(keys.ts_cert_filename, "my ts.cert");
    Receive(protomodel::Body().Char(30).Char(1).Text("the ca.cert").Text("ts\r\n.cert"));
    EXPECT_EQ(keys.ca_cert_filename, "the ca.cert");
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
    // Nothing goes for a sign time without a blank (a damaged footer) or a
    // text the letter cannot carry.
    const std::string longTime = std::string(125, '1') + " " + std::string(125, '1');
    const struct {
        std::string nick, signTime, error;
    } refused[] = {{"alice", "10.12.2025", "Text index out of bounds: no blank in the sign time \"10.12.2025\""},
                   {"alice", "", "Text index out of bounds: no blank in the sign time \"\""},
                   {"alice", longTime, "Text very long in class TPacket"},
                   {std::string(251, 'a'), "10.12.2025 14:03:05", "Text very long in class TPacket"}};
    for (const auto& c : refused) {
        try {
            GetCert(protocol, keys, c.nick, c.signTime);
            ADD_FAILURE() << "sent: " << c.signTime;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        EXPECT_TRUE(LastSent().empty()) << c.signTime;
    }
    EXPECT_TRUE(Logged("GetCert: usernick = alice, signtime = 10.12.2025"));
    EXPECT_EQ(keys.CertificatesAsked, 1u);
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
    RequestSent();
    ASSERT_NO_THROW(Receive(ImageLetter(8, -1, n.sent, CaImage())));
    std::vector<std::string> shown;
    for (const auto& box : boxes.shown) shown.push_back(box.text);
    if (n.stored) {
        EXPECT_EQ(Read(DISK_DIR + "ca/" + LocalFileName(n.sent)), CaImage());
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

// The user's own certificate that cannot be stored stops the login in
// words that say why, and nothing goes on with it: every attempt would
// meet the same. Why is what the file system said of the first folder that
// could not be made: the folder's place taken by a file, or a data folder
// that cannot be written and lacks the certificate's folders altogether.
struct UnstorableCase {
    const char* name;
    bool readOnly;  // the data folder is read-only and has no "Protocol" in it
    int error;
};
void PrintTo(const UnstorableCase& c, std::ostream* os) { *os << c.name; }

class UnstorableCertificate : public CertificateLetters, public ::testing::WithParamInterface<UnstorableCase> {};

TEST_P(UnstorableCertificate, StopsAnSslLoginSayingWhy) {
    const UnstorableCase& c = GetParam();
    const std::string folder = DataFolderPath(DF_ProtocolSsl);
    const std::filesystem::path protocolFolder = std::filesystem::path(folder).parent_path().parent_path();
    // The folders come back whatever the test meets.
    struct FolderBack {
        std::string file;
        ~FolderBack() {
            ::unlink(file.c_str());
            CreateDataFolders();
        }
    } back{folder.substr(0, folder.size() - 1)};
    auto told = [&] {
        protocol.SetSessionKind(10);
        Receive("sec_cert_answer_ok");
        std::string events = ui.sslSessions == 0 ? "" : "an SSL session\n";
        for (const std::string& event : host.TakeEvents()) events += event + "\n";
        if (!boxes.shown.empty()) events += "a box\n";
        return events;
    };
    std::string events;
    if (c.readOnly) {
        std::filesystem::remove_all(protocolFolder);
        events = testenv::InChildWithOwnMounts([&] {
            if (!testenv::ReadOnlyFolder(protocolFolder.parent_path().string()))
                return testenv::NoOwnMountsPrefix + std::string("no read-only folder: ") + std::strerror(errno);
            return told();
        });
        if (testenv::NoOwnMounts(events)) GTEST_SKIP() << events;
    } else {
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(WriteFileAtomically(back.file, "in the folder's place"));
        events = told();
    }
    EXPECT_EQ(events, "LoginCannotGoOn Не удалось сохранить сертификат пользователя, присланный сервером для входа: "
                      "Can't save " + folder + "alice.cert: " + std::strerror(c.error) +
                      ".\nВход по SSL невозможен, пока в папку данных программы нельзя записать файлы (проверьте "
                      "права на нее и место на диске).\n");
}

INSTANTIATE_TEST_SUITE_P(Folders, UnstorableCertificate,
                         ::testing::Values(UnstorableCase{"FolderTakenByAFile", false, ENOTDIR},
                                           UnstorableCase{"DataFolderReadOnly", true, EROFS}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertificateLetters, TheCaCertificateEndsANewClientsKeys) {
    keys.ca_cert_filename = "ca.cert";
    keys.ForAnotherUser = true;
    RequestSent();
    Receive(ImageLetter(8, -1, "exchange-ca.cert", CaImage()));
    EXPECT_EQ(Read(DISK_DIR + "ca/ca.cert"), CaImage());
    EXPECT_EQ(ui.lines, (std::vector<std::string>{Str(575), "", "Операция завершена, можно закрыть окно протокола."}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Операция завершена.");
    EXPECT_EQ(ui.registered, 0);
}

TEST_F(CertificateLetters, TheCaCertificateCompletesALoginThatAskedForKeys) {
    ui.formOpen = false;
    RequestSent();
    Receive(ImageLetter(8, -1, "ca.cert", CaImage()));
    EXPECT_EQ(Read(DISK_DIR + "ca/ca.cert"), CaImage());
    EXPECT_EQ(ui.registered, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// A CA name with a blank: on disk the certificate is stored under it; on
// the token, whose header lines it would split, it is not stored.
TEST_F(CertificateLetters, ACaNameWithABlankIsStoredOnDiskOnly) {
    keys.ca_cert_filename = "the ca.cert";
    keys.ForAnotherUser = true;
    RequestSent();
    Receive(ImageLetter(8, -1, "ca.cert", CaImage()));
    EXPECT_EQ(Read(DISK_DIR + "ca/the ca.cert"), CaImage());
    EXPECT_EQ(ui.lines.front(), Str(575));
    boxes.shown.clear();
    ui.lines.clear();
    const int savedStore = std::exchange(KeysStore, 1);
    RequestSent();
    Receive(ImageLetter(8, -1, "ca.cert", CaImage()));
    KeysStore = savedStore;
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Не удалось сохранить сертификат центра (CA): имя сертификата центра (CA) \"the "
                                   "ca.cert\" содержит пробел: файлы USB - ключа им не помечаются");
    EXPECT_EQ(ui.lines.front(), "Не удалось сохранить сертификат центра (CA)");
}

// The certificate of renewed keys has come: the key they replaced, kept
// aside until now, goes.
TEST_F(CertificateLetters, TheCaCertificateEndsTheKeptOldKey) {
    keys.KeepRunningAfterPasswordChange = true;
    keys.sNewKeysOwnerNick = "alice";
    ASSERT_TRUE(WriteFileAtomically(DISK_DIR + "alice.p8", "NEW KEY"));
    ASSERT_TRUE(WriteFileAtomically(DISK_DIR + "alice.p8.bak", "OLD KEY"));
    RequestSent();
    Receive(ImageLetter(8, -1, "ca.cert", CaImage()));
    EXPECT_EQ(Read(DISK_DIR + "alice.p8"), "NEW KEY");
    EXPECT_FALSE(fileExists(DISK_DIR + "alice.p8.bak"));
}

// A store that fails says so, and the sequence still ends as it would.
TEST_F(CertificateLetters, AFailedCaStoreIsShownAndTheSequenceGoesOn) {
    keys.KeepRunningAfterPasswordChange = true;
    DISK_DIR = "/nonexistent/keys/";
    RequestSent();
    Receive(ImageLetter(8, -1, "ca.cert", CaImage()));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text.rfind("Не удалось сохранить сертификат центра (CA): ", 0), 0u);
    EXPECT_EQ(ui.lines.front(), "Не удалось сохранить сертификат центра (CA)");
    EXPECT_EQ(boxes.shown[1].text, "Операция завершена.");
}

// The CA's certificate is the trust anchor of every later TLS login: a CA
// letter is taken only as the answer to the certificate request of the
// login it comes on, once, and only bytes that are a certificate replace
// the one kept. Anything else leaves the kept certificate as it was; the
// user is told, and a letter nobody asked for ends nothing else either.
struct CaLetterCase {
    const char* name;
    std::function<void(CertificateLetters&)> before;  // what happened before the letter
    const char* image;  // the letter's bytes; empty: the CA's certificate
    bool taken;         // the answer of the request (stored or not)
    const char* box;    // the first box shown
};
void PrintTo(const CaLetterCase& c, std::ostream* os) { *os << c.name; }
class CaLetters : public CertificateLetters, public ::testing::WithParamInterface<CaLetterCase> {
public:
    void RequestNow() { RequestSent(); }
    void LogInNow() { LogIn(); }
    void ReceiveCa() { Receive(ImageLetter(8, -1, "ca.cert", CaImage())); }
    //! The login answer of a later session (a new id) on the same protocol.
    void LaterLogin() {
        Receive(protomodel::Body().Char(2).Char(utTrader).Long(1000).Long(0x53000002).Long(132779020).Char(1).Long(1010));
    }
};

TEST_P(CaLetters, ReplaceTheTrustAnchorOnlyAsTheAnswerToARequest) {
    const CaLetterCase& c = GetParam();
    keys.ca_cert_filename = "ca.cert";
    keys.KeepRunningAfterPasswordChange = true;
    ASSERT_TRUE(MakeDir(DISK_DIR + "ca"));
    ASSERT_TRUE(WriteFileAtomically(DISK_DIR + "ca/ca.cert", "THE CA KEPT"));
    c.before(*this);
    boxes.shown.clear();
    ui.lines.clear();
    ASSERT_NO_THROW(Receive(ImageLetter(8, -1, "ca.cert", *c.image ? std::string(c.image) : CaImage())));
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].text, c.box);
    EXPECT_EQ(Read(DISK_DIR + "ca/ca.cert"), "THE CA KEPT");
    EXPECT_FALSE(keys.CaCertificateAwaited);
    if (!c.taken) {
        EXPECT_EQ(boxes.shown.size(), 1u) << "nothing else of the sequence happens";
        EXPECT_TRUE(ui.lines.empty());
        EXPECT_TRUE(Logged("ProcInCACert: a CA certificate nobody asked for is dropped"));
        return;
    }
    EXPECT_EQ(ui.lines.front(), "Не удалось сохранить сертификат центра (CA)");
    EXPECT_EQ(boxes.shown.back().text, "Операция завершена.");
}

INSTANTIATE_TEST_SUITE_P(
    Server, CaLetters,
    ::testing::Values(
        CaLetterCase{"unasked", [](CertificateLetters&) {}, "", false,
                     "Сервер прислал сертификат центра (CA), который терминал не запрашивал; он не сохранен."},
        CaLetterCase{"unaskedWhileLoggedIn", [](CertificateLetters& t) { static_cast<CaLetters&>(t).LogInNow(); },
                     "", false,
                     "Сервер прислал сертификат центра (CA), который терминал не запрашивал; он не сохранен."},
        CaLetterCase{"askedOnAnEarlierLogin",
                     [](CertificateLetters& t) {
                         auto& c = static_cast<CaLetters&>(t);
                         c.RequestNow();
                         c.LaterLogin();
                     },
                     "", false,
                     "Сервер прислал сертификат центра (CA), который терминал не запрашивал; он не сохранен."},
        CaLetterCase{"answeredAlready",
                     [](CertificateLetters& t) {
                         auto& c = static_cast<CaLetters&>(t);
                         c.RequestNow();
                         c.ReceiveCa();
                         WriteFileAtomically(DISK_DIR + "ca/ca.cert", "THE CA KEPT");
                     },
                     "", false,
                     "Сервер прислал сертификат центра (CA), который терминал не запрашивал; он не сохранен."},
        CaLetterCase{"notACertificate", [](CertificateLetters& t) { static_cast<CaLetters&>(t).RequestNow(); },
                     "NOT-A-CERTIFICATE", true,
                     "Не удалось сохранить сертификат центра (CA): присланное сервером не является сертификатом; "
                     "прежний сертификат центра оставлен"},
        CaLetterCase{"aCutCertificate", [](CertificateLetters& t) { static_cast<CaLetters&>(t).RequestNow(); },
                     "-----BEGIN CERTIFICATE-----\nMIIB\n", true,
                     "Не удалось сохранить сертификат центра (CA): присланное сервером не является сертификатом; "
                     "прежний сертификат центра оставлен"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
