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

class Keys : public E2eTest {};

TEST_F(Keys, ANewKeyIsCertifiedAndItsSignatureChecksWithTheIssuedCertificate) {
    ASSERT_TRUE(OSSL_PROVIDER_load(nullptr, "legacy"));
    ASSERT_TRUE(OSSL_PROVIDER_load(nullptr, "default"));
    const std::string vectors = testenv::DataPath() + "vectors/security/";
    OnServer([&](sim::Server& s) { s.config().keysFolder = vectors; });
    testenv::TempDir keyFolder("keys");
    struct RestoreDiskDir {
        std::string saved = DISK_DIR;
        ~RestoreDiskDir() { DISK_DIR = saved; }
    } restore;
    DISK_DIR = keyFolder.path();
    CreateDataFolders();
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));

    KeyState keyState;
    keyState.KeepRunningAfterPasswordChange = true;
    RecordingUi ui;
    InstallCertificateLetters(terminal->protocol, keyState, ui);

    KeyGenInput in;
    in.nick = in.ownerNick = "trader";
    in.email = "trader@unknown";
    in.password = "NewPass34";
    in.keyFolder = keyFolder.path();
    in.tmpFolder = DataFolderPath(DF_ProtocolTmp);
    in.protocolFolder = DataFolderPath(DF_Protocol);
    in.samples.assign(DATA_COUNT_FROM_USER, 17);
    QuietProgress progress;
    const KeyGenOutput out = GenerateKeyFiles(in, progress);
    std::string request;
    ASSERT_TRUE(ReadWholeFile(out.requestFile, request));
    TLetter(terminal->protocol).SendFile(6, in.tmpFolder, "trader.p10", request);

    const auto finished = [&] {
        const auto texts = BoxTexts();
        return std::find(texts.begin(), texts.end(), "Операция завершена.") != texts.end();
    };
    ASSERT_TRUE(RunUntil(finished));
    std::string ca, expected;
    ASSERT_TRUE(ReadWholeFile(keyFolder.path() + "ca/ca.cert", ca));
    ASSERT_TRUE(ReadWholeFile(vectors + "ca.cert", expected));
    EXPECT_EQ(ca, expected);
    EXPECT_EQ(ui.lines.front(), Str(575));

    GetCert(terminal->protocol, keyState, "trader", "10.12.2025 14:03:05");
    ASSERT_TRUE(RunUntil([&] { return ui.closed == 1; }));
    ASSERT_FALSE(keyState.AnsweredCertificate.empty());
    EXPECT_EQ(std::system(("openssl verify -CAfile '" + keyFolder.path() + "ca/ca.cert' '" + keyState.AnsweredCertificate +
                           "' >/dev/null 2>&1")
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

}  // namespace
}  // namespace e2e
