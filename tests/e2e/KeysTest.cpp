// A user's new keys end to end against the simulator as the exchange's CA:
// the key and request made as the key form makes them, the request sent,
// the CA's certificate stored from its answer, and the user's certificate
// asked for as a signature check asks, which checks what the new key signs.
#include <openssl/provider.h>

#include <algorithm>
#include <cstdlib>

#include "core/DateTime.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/CertificateLetters.h"
#include "net/IoFile.h"
#include "net/KeyGen.h"
#include "net/Letter.h"
#include "net/Sign.h"
#include "platform/Paths.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

class RecordingUi : public ICertificateLettersUi {
public:
    bool KeyFormLine(const std::string& line) override {
        lines.push_back(line);
        return true;
    }
    void CloseCertificateForm() override { ++closed; }
    void CreateSSLSession() override {}
    void PostRegistered() override { ++registered; }
    TUsbToken* Token() override { return nullptr; }
    std::string SessionServerCertificate() const override { return sessionServer; }
    std::string sessionServer;
    std::vector<std::string> lines;
    int closed = 0, registered = 0;
};

class QuietProgress : public IKeyGenProgress {
    void AddProtocol(const std::string&) override {}
    void KeyGenProgress(char) override {}
};

class Keys : public E2eTest {
protected:
    // The simulator is the CA; trader is logged in, and the certificate
    // letters go to this test's key state.
    void SetUp() override {
        E2eTest::SetUp();
        ASSERT_TRUE(OSSL_PROVIDER_load(nullptr, "legacy"));
        ASSERT_TRUE(OSSL_PROVIDER_load(nullptr, "default"));
        OnServer([&](sim::Server& s) { s.config().keysFolder = vectors_; });
        DISK_DIR = keyFolder_.path();
        CreateDataFolders();
        ASSERT_TRUE(terminal->LogIn("trader", "tr"));
        keyState.KeepRunningAfterPasswordChange = true;
        InstallCertificateLetters(terminal->protocol, keyState, ui);
    }
    void TearDown() override {
        E2eTest::TearDown();
        DISK_DIR = savedDisk_;
    }

    // trader's new key and request, made as the key form makes them; the
    // request is sent, and the CA's answer ends the operation.
    KeyGenOutput SendNewKeysRequest() {
        KeyGenInput in;
        in.nick = in.ownerNick = "trader";
        in.email = "trader@unknown";
        in.password = "NewPass34";
        in.keyFolder = keyFolder_.path();
        in.tmpFolder = DataFolderPath(DF_ProtocolTmp);
        in.protocolFolder = DataFolderPath(DF_Protocol);
        in.samples.assign(DATA_COUNT_FROM_USER, 17);
        QuietProgress progress;
        KeyGenOutput out = GenerateKeyFiles(in, progress);
        WriteCertificateRequest(in, out, progress);
        std::string request;
        EXPECT_TRUE(ReadWholeFile(out.requestFile, request));
        SendCertificateRequest(terminal->protocol, keyState, in.tmpFolder, "trader.p10", request);
        EXPECT_TRUE(RunUntil([&] {
            const auto texts = BoxTexts();
            return std::find(texts.begin(), texts.end(), "Операция завершена.") != texts.end();
        }));
        return out;
    }
    // trader's certificate asked for as a signature check asks; the answer
    // ends the wait.
    void AskForTradersCertificate() {
        const int closed = ui.closed;
        GetCert(terminal->protocol, keyState, "trader", "10.12.2025 14:03:05");
        EXPECT_TRUE(RunUntil([&] { return ui.closed == closed + 1; }));
    }

    const std::string vectors_ = testenv::DataPath() + "vectors/security/";
    testenv::TempDir keyFolder_{"keys"};
    std::string savedDisk_ = DISK_DIR;
    KeyState keyState;
    RecordingUi ui;
};

TEST_F(Keys, ANewKeyIsCertifiedAndItsSignatureChecksWithTheIssuedCertificate) {
    const KeyGenOutput out = SendNewKeysRequest();
    std::string ca, expected;
    ASSERT_TRUE(ReadWholeFile(keyFolder_.path() + "ca/ca.cert", ca));
    ASSERT_TRUE(ReadWholeFile(vectors_ + "ca.cert", expected));
    EXPECT_EQ(ca, expected);
    EXPECT_EQ(ui.lines.front(), Str(575));

    AskForTradersCertificate();
    ASSERT_FALSE(keyState.AnsweredCertificate.empty());
    EXPECT_EQ(std::system(("openssl verify -CAfile '" + keyFolder_.path() + "ca/ca.cert' '" +
                           keyState.AnsweredCertificate + "' >/dev/null 2>&1")
                              .c_str()),
              0);

    Sign signer;
    signer.setupPrivateKey(out.keyFile, "NewPass34");
    signer.setUserInfo("trader", "T", "F");
    signer.signText("order", 1);
    Sign checker;
    checker.setupPublicKey(keyState.AnsweredCertificate);
    checker.load(signer.text());
    EXPECT_TRUE(checker.do_veryfy(1));
}

// Whatever name the server sends a certificate under, the session goes on:
// a name that can be no local file is refused before anything is written,
// and the user is told why; the next certificate is received as ever.
struct BadName {
    const char* label;
    const char* name;
};
void PrintTo(const BadName& n, std::ostream* os) { *os << n.label; }
class KeysUnderAName : public Keys, public ::testing::WithParamInterface<BadName> {};

TEST_P(KeysUnderAName, ThatCanBeNoFileEndNoSession) {
    const std::string name = GetParam().name;
    const int session = SessionOf("trader");
    OnServer([&](sim::Server& s) { s.files().Faults().fileName = name; });
    SendNewKeysRequest();
    AskForTradersCertificate();
    EXPECT_EQ(keyState.AnsweredCertificate, "");
    const std::string why = "сервер прислал его под недопустимым именем \"" + name + "\"";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Не удалось сохранить сертификат центра (CA): " + why,
                                                    "Операция завершена.",
                                                    "Не удалось сохранить сертификат пользователя: " + why}));
    EXPECT_FALSE(fileExists(keyFolder_.path() + "ca"));
    EXPECT_EQ(SessionOf("trader"), session);
    EXPECT_TRUE(terminal->protocol.LoggedIn());

    OnServer([](sim::Server& s) { s.files().Faults().fileName.reset(); });
    AskForTradersCertificate();
    EXPECT_EQ(keyState.AnsweredCertificate, DataFolderPath(DF_ProtocolSsl) + "trader.cert");
    EXPECT_EQ(SessionOf("trader"), session);
}

INSTANTIATE_TEST_SUITE_P(Server, KeysUnderAName,
                         ::testing::Values(BadName{"dotDot", ".."}, BadName{"dot", "."}, BadName{"empty", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// A name too long for the file system: the certificates are stored under
// shorter names of their own, and the session goes on.
TEST_F(Keys, ACertificateNameTooLongForTheFileSystemIsShortened) {
    std::string name;
    for (int i = 0; i < 123; ++i) name += "Я";
    name += ".cert";
    const int session = SessionOf("trader");
    OnServer([&](sim::Server& s) { s.files().Faults().fileName = name; });
    SendNewKeysRequest();
    std::string ca, expected;
    ASSERT_TRUE(ReadWholeFile(keyFolder_.path() + "ca/" + LocalFileName(name), ca));
    ASSERT_TRUE(ReadWholeFile(vectors_ + "ca.cert", expected));
    EXPECT_EQ(ca, expected);
    AskForTradersCertificate();
    EXPECT_EQ(keyState.AnsweredCertificate, DataFolderPath(DF_ProtocolSsl) + LocalFileName(name));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Операция завершена."});
    EXPECT_EQ(SessionOf("trader"), session);
    EXPECT_TRUE(terminal->protocol.LoggedIn());
}

}  // namespace
}  // namespace e2e
