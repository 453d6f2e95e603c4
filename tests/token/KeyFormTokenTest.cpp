// The key form with the USB token (SoftHSM2) as the key store: the checks
// before anything is made (the token's password, a broker's token that
// still has its factory administrator password, the CA's name the token's
// files are marked with), and a new client's key written onto the token in
// administrator mode with the token's user password made the new one; own
// keys keep the new password only when the token's password became it.
#include <gtest/gtest.h>

#include "core/Str.h"
#include "core/UserKind.h"
#include "net/CryptoStartup.h"
#include "net/IoFile.h"
#include "net/KeyFiles.h"
#include "net/UsbToken.h"
#include "platform/Paths.h"
#include "security/model/GenerateKeysModel.h"
#include "tests/support/TestEnv.h"
#include "tests/token/SoftHsm.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace {

using softhsm::Hsm;
using softhsm::kSoPin;
using softhsm::kUserPassword;

class TokenHost final : public IGenerateKeysHost {
public:
    TokenHost(TUsbToken& token, std::string folder) : token_(token), folder_(std::move(folder)) {}
    bool IsLoginPassword(const std::string& p) const override { return p == "OldPass12"; }
    bool CheckPasswordRules(const std::string&) override { return true; }
    std::string LoginNick() const override { return "alice"; }
    bool SslSession() const override { return true; }
    std::string KeyFolder() const override { return folder_; }
    std::string TmpFolder() const override { return folder_; }
    std::string ProtocolFolder() const override { return folder_; }
    void GetCertificate(const std::string&, const std::string&) override {}
    TUsbToken* Token() override { return &token_; }
    std::string SessionPassword() const override { return kUserPassword; }
    bool UsbPasswordTheSame() const override { return true; }

private:
    TUsbToken& token_;
    std::string folder_;
};

class KeyFormToken : public testing::Test {
protected:
    //! The session that holds the user's kind and the server's clock.
    testenv::ContextSession ownSession_;
    KeyFormToken() {
        KeysStore = 1;
        Hsm().Reset(token.USBPassword(kUserPassword).substr(0, 4));
        keys.ca_cert_filename = "ca.cert";
    }
    ~KeyFormToken() override {
        dll.MLogout();
        KeysStore = savedStore_;
        testenv::SetUserType(savedUserType_);
    }
    void SetUp() override { StartCrypto(); }
    //! Every file of the token: its header and bytes, read in user mode.
    std::vector<iofile> TokenFiles(const std::string& password) {
        token.USBSetLogin(password, false);
        testenv::TempDir copies("copies");
        token.USBLoadAllFiles(copies.path());
        std::vector<iofile> files;
        for (int i = 0;; ++i) {
            const std::string name = getFileByIndex(copies.path(), i);
            if (name.empty()) break;
            files.emplace_back();
            files.back().openF(name);
        }
        return files;
    }

    int savedStore_ = KeysStore;
    std::uint8_t savedUserType_ = UserType();
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    testenv::TempDir dir{"keyform"};
    IKeyDLL dll{ZARQ_IDLL_LIBRARY};
    TUsbToken token{dll, {ZARQ_SOFTHSM_MODULE, "abcdefg", {}}};
    KeyState keys;
    TokenHost host{token, dir.path()};
};

struct Refusal {
    const char* name;
    bool newClient, broker;
    const char* usbPassword;
    const char* caName;
    const char* factory;  // the token's factory administrator password
    const char* message;  // nullptr: the checks pass
};

class KeyFormTokenChecks : public KeyFormToken, public testing::WithParamInterface<Refusal> {};

TEST_P(KeyFormTokenChecks, StopBeforeAnythingIsMade) {
    const Refusal& c = GetParam();
    TUsbToken configured{dll, {ZARQ_SOFTHSM_MODULE, c.factory, {}}};
    TokenHost tokenHost{configured, dir.path()};
    keys.ForAnotherUser = c.newClient;
    keys.ca_cert_filename = c.caName;
    testenv::SetUserType(c.broker ? utBroker : utTrader);
    TGenerateKeysModel m(keys, tokenHost);
    m.Show(c.newClient ? "newbie" : "alice");
    ASSERT_EQ(m.State().storeIndex, 1);
    ASSERT_TRUE(m.State().usbShown);
    m.Start({c.newClient ? "newbie" : "alice", c.newClient ? "" : "OldPass12", "NewPass34", "NewPass34", ""},
            c.usbPassword);
    if (!c.message) {
        EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, Str(c.newClient ? 570 : 569)) << "the token's notice";
        return;
    }
    EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Idle);
    EXPECT_TRUE(m.State().startEnabled);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, c.message);
    EXPECT_EQ(getFileByIndex(dir.path(), 0), "") << "nothing made";
}

INSTANTIATE_TEST_SUITE_P(
    Start, KeyFormTokenChecks,
    testing::Values(
        Refusal{"OwnKeys", false, false, "AbCd1234", "ca.cert", "abcdefg", nullptr},
        Refusal{"NoTokenPassword", false, false, "", "ca.cert", "abcdefg",
                "Необходимо ввести пароль пользователя для доступа в IKey"},
        Refusal{"NewClientWithoutAdministratorPassword", true, false, "", "ca.cert", "abcdefg",
                "Необходимо ввести пароль администратора для доступа в IKey"},
        Refusal{"WrongTokenPassword", false, false, "Wrong999", "ca.cert", "abcdefg",
                "Нет доступа в iKey!\r\nНеверный пароль!"},
        Refusal{"NoCaName", false, false, "AbCd1234", "", "abcdefg",
                "Имя сертификата центра (CA) неизвестно: ключи записываются в USB - ключ только в SSL сессии"},
        Refusal{"CaNameWithABlank", false, false, "AbCd1234", "the ca.cert", "abcdefg",
                "Имя сертификата центра (CA) \"the ca.cert\" содержит пробел: файлы USB - ключа им не помечаются"},
        Refusal{"BrokersTokenWithTheFactoryPassword", true, true, kSoPin, "ca.cert", kSoPin,
                "Брокер не может выдавать IKey c первоначальным паролем администратора"},
        Refusal{"BrokersTokenWithItsOwnPassword", true, true, kSoPin, "ca.cert", "abcdefg", nullptr},
        Refusal{"NewClientOfTheExchange", true, false, kSoPin, "ca.cert", kSoPin, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyFormToken, TheFactoryPasswordOfTheSettingsFillsANewClientsTokenPassword) {
    token.SetFactoryAdminPassword("qwertyu");
    keys.ForAnotherUser = true;
    TGenerateKeysModel m(keys, host);
    m.Show("newbie");
    EXPECT_TRUE(m.State().fillChecked);
    EXPECT_EQ(m.State().usbPassword, "qwertyu");
    EXPECT_FALSE(m.State().usbPasswordEnabled);
    EXPECT_EQ(token.USBPassword("qwertyu"), "qwertyu") << "the factory password goes to the token as it is";
    m.FillPassword(false);
    EXPECT_EQ(m.State().usbPassword, "");
    EXPECT_TRUE(m.State().usbPasswordEnabled);
}

class QuietProgress final : public IKeyGenProgress {
    void AddProtocol(const std::string&) override {}
    void KeyGenProgress(char) override {}
};

TEST_F(KeyFormToken, ANewClientsKeyGoesOntoTheTokenWithItsNewUserPassword) {
    keys.ForAnotherUser = true;
    TGenerateKeysModel m(keys, host);
    m.Show("newbie");
    EXPECT_TRUE(m.State().changeChecked);
    m.Start({"newbie", "", "NewPass34", "NewPass34", ""}, kSoPin);
    ASSERT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    for (int i = 0; !m.MouseMove(i, i); ++i) ASSERT_LT(i, 1000);
    QuietProgress progress;
    const KeyGenOutput out = GenerateKeyFiles(m.GenerationInput(), progress);
    EXPECT_FALSE(fileExists(out.requestFile)) << "the request follows the token's steps";
    m.Generated(out);
    ASSERT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Done);
    EXPECT_FALSE(fileExists(out.keyFile)) << "the key lives on the token only";
    EXPECT_TRUE(fileExists(out.requestFile));
    const std::vector<std::string>& lines = m.State().protocol;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"Формироварие запроса на сертификат..", "Сохранение запроса на сертификат..",
                                        "Операция завершена."}));

    // The token opens for the client with his new password, and holds the
    // key, marked with the CA's name, that the password opens.
    const std::vector<iofile> files = TokenFiles("NewPass34");
    ASSERT_EQ(files.size(), 1u);
    iofile file = files[0];
    const auto [owner, name] = file.takeHeader();
    EXPECT_EQ(owner, "ca.cert");
    EXPECT_EQ(name, "newbie.p8");
    std::string why;
    EXPECT_TRUE(ReadPrivateKey(file.Data(), KeyPassphrase("NewPass34"), &why)) << why;
    EXPECT_TRUE(keys.NewKeyPassword.view().empty()) << "a new client's CA certificate is stored as administrator";
}

// Own keys on the token: the new password is kept for the CA certificate's
// login only when the token's user password was changed to it; otherwise
// the token still opens with the password it had, and that login must not
// be tried with one it does not know.
struct OwnKeysCase {
    const char* name;
    bool changeTicked;
    const char* tokenOpensWith;
    const char* kept;
};
class OwnKeysOnTheToken : public KeyFormToken, public testing::WithParamInterface<OwnKeysCase> {};

TEST_P(OwnKeysOnTheToken, KeepTheNewPasswordOnlyWhenTheTokensPasswordBecameIt) {
    const OwnKeysCase& c = GetParam();
    TGenerateKeysModel m(keys, host);
    m.Show("alice");
    m.ChangeUserPassword(c.changeTicked);
    m.Start({"alice", "OldPass12", "NewPass34", "NewPass34", ""}, kUserPassword);
    ASSERT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    for (int i = 0; !m.MouseMove(i, i); ++i) ASSERT_LT(i, 1000);
    QuietProgress progress;
    m.Generated(GenerateKeyFiles(m.GenerationInput(), progress));
    ASSERT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Done);
    EXPECT_EQ(keys.NewKeyPassword.view(), c.kept);
    const std::vector<iofile> files = TokenFiles(c.tokenOpensWith);
    ASSERT_EQ(files.size(), 1u);
    iofile file = files[0];
    EXPECT_EQ(file.takeHeader().second, "alice.p8");
}

INSTANTIATE_TEST_SUITE_P(Change, OwnKeysOnTheToken,
                         testing::Values(OwnKeysCase{"Ticked", true, "NewPass34", "NewPass34"},
                                         OwnKeysCase{"Unticked", false, kUserPassword, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key goes onto the token before its request is made: a token that
// does not take it stops the run with its failure shown, and neither the
// request nor "Операция завершена." follows.
TEST_F(KeyFormToken, ATokenThatRefusesTheKeyEndsTheRunBeforeTheRequest) {
    TGenerateKeysModel m(keys, host);
    m.Show("alice");
    m.Start({"alice", "OldPass12", "NewPass34", "NewPass34", ""}, kUserPassword);
    ASSERT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    for (int i = 0; !m.MouseMove(i, i); ++i) ASSERT_LT(i, 1000);
    const KeyGenOutput out = GenerateKeyFiles(m.GenerationInput(), m.Progress());
    // The token is taken out and another put in: the password proven at the start does not open it.
    token.USBSetLogin("Wrong999", false);
    const std::size_t before = boxes.shown.size();
    m.Generated(out);
    EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Stopped);
    EXPECT_FALSE(m.State().startEnabled);
    ASSERT_EQ(boxes.shown.size(), before + 1);
    EXPECT_EQ(boxes.shown.back().text, "Нет доступа в iKey!\r\nНеверный пароль!");
    EXPECT_EQ(boxes.shown.back().caption, "USBException");
    EXPECT_EQ(m.State().protocol,
              (std::vector<std::string>{"Сохранение случайных данных..", "Генерация ключей..",
                                        "Сохранение секретного ключа в IKey.."}));
    EXPECT_FALSE(fileExists(out.requestFile));
    EXPECT_FALSE(fileExists(out.keyFile));
}

}  // namespace
