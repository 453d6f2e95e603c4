// Faults from outside a TLS login against the simulator: a link that loses
// only its way to the server, a CA certificate nobody asked for, a key
// renewal cut short between the new key and its certificate, and a damaged
// key file. Each is met as the broken link, the refusal or the question it
// is, in words that say what is wrong.
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/ProgramParts.h"
#include "core/Str.h"
#include "net/ConnectionControl.h"
#include "net/IoFile.h"
#include "platform/Paths.h"
#include "sim/engine/Control.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/AheadClock.h"
#include "tests/support/OpenSslCli.h"
#include "tests/support/ProtocolModel.h"
#include "tests/support/Relay.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class TlsFaults : public TlsE2eTest {
protected:
    void SetUp() override {
        // The terminal runs on the real clock put ahead by hand: a test
        // moves it past a wait instead of waiting.
        previousClock_ = InstallPart(&TProgramParts::Clock, &clock);
        TlsE2eTest::SetUp();
        LangRus = 1;
        // The main window's update timer: the refresh, the reconnection and
        // the waits of the connection.
        QObject::connect(&updates_, &QTimer::timeout, [this] { terminal->control.UpdateTimerEvent(); });
        updates_.start(300);
    }
    void TearDown() override {
        updates_.stop();
        TlsE2eTest::TearDown();
        InstallPart(&TProgramParts::Clock, previousClock_);
    }
    static std::string Read(const std::string& path) {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }
    //! Logged in again on a new session of the nick, after `before` went.
    bool ReloggedIn(const std::string& nick, int before) {
        return RunUntil([&] {
            const int now = SessionOf(nick);
            return now != 0 && now != before && terminal->Loaded();
        });
    }
    //! A key the CA never certified, as trader's key file, protected by `password`.
    void NewUncertifiedKey(const std::string& password) {
        const std::string plain = disk_.path() + "new.pem", key = disk_.path() + "trader.p8";
        std::string out;
        ASSERT_EQ(testenv::Openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + plain + "'", &out), 0)
            << out;
        ASSERT_EQ(testenv::Openssl("pkcs8 -topk8 -v1 PBE-MD5-DES -iter 2048 -provider legacy -provider default -in '" +
                                       plain + "' -passout pass:" + password + " -out '" + key + "'",
                                   &out),
                  0)
            << out;
        WipeFile(plain);
    }

    testenv::AheadClock clock;

private:
    IClock* previousClock_ = nullptr;
    QTimer updates_;
};

// A record header that the relay puts into the terminal's stream to the
// server claims 16 KB: the server's TLS waits for a record that only the
// terminal's later records would fill, so nothing the terminal sends
// reaches it, while everything still comes from it. The refresh request is
// never echoed; once its wait has passed the link is taken for the broken
// one it is: closed, made again and logged in again without the user, and
// the market is the server's again.
TEST_F(TlsFaults, AServerThatNoLongerHearsTheTerminalIsABrokenLinkMadeAgain) {
    testenv::Relay relay(port, testenv::Relay::Mode::Forward);
    terminal->port = std::to_string(relay.Port());
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    const int before = SessionOf("trader");
    relay.InjectUpstream(std::string("\x17\x03\x03\x40\x00", 5));
    RunFor(200);
    terminal->ui.MIRefreshClick();
    ASSERT_NE(terminal->protocol.UnansweredRefreshSinceMs(), -1);
    RunFor(500);
    ASSERT_TRUE(terminal->Loaded()) << "the link looks healthy";
    EXPECT_EQ(SessionOf("trader"), before);
    clock.ahead += ConnectionControl::AnswerWaitMs;
    ASSERT_TRUE(ReloggedIn("trader", before));
    EXPECT_TRUE(Logged("The server has not answered the refresh request within 60 s: what the terminal sends does "
                       "not reach it, and the connection is made again"));
    EXPECT_TRUE(terminal->control.Relogin());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
}

// A CA certificate letter that answers no request of the terminal's, with
// bytes that are no certificate, mid-session: it is dropped and the user
// told; the CA certificate kept is as it was, and the next TLS login (after
// the server reset the connection) trusts the exchange's CA as before.
TEST_F(TlsFaults, ACaCertificateNobodyAskedForChangesNothingTheNextLoginTrusts) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    const std::string caFile = disk_.path() + "ca/ca.cert";
    const std::string kept = Read(caFile);
    ASSERT_FALSE(kept.empty());
    const int session = SessionOf("trader");
    protomodel::Body letter;
    letter.Char(23).Char(8).Text("").Text("ca.cert").Packet().PutBlob("NOT-A-CERTIFICATE", 17);
    const std::vector<std::uint8_t> body = letter.Bytes();
    OnServer([&](sim::Server& s) { s.SendLetter(session, std::string(body.begin(), body.end())); });
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Сервер прислал сертификат центра (CA), который терминал не запрашивал; он не сохранен."});
    EXPECT_TRUE(Logged("ProcInCACert: a CA certificate nobody asked for is dropped"));
    EXPECT_EQ(Read(caFile), kept);
    EXPECT_EQ(SessionOf("trader"), session) << "the session goes on";

    OnServer([&](sim::Server& s) { s.Close(session, true); });
    ASSERT_TRUE(ReloggedIn("trader", session));
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
    EXPECT_EQ(BoxTexts().size(), 1u);
}

// A key renewal cut short between the new key and its certificate leaves
// the new key in the key file and the certified one aside as ".bak". The
// login says which key does not lead to it and why, offers the kept one
// back, and logs in with it once the user agrees.
struct CutRenewal {
    const char* name;
    const char* newKeyPassword;  // empty: the key file is damaged instead
    const char* why;
};
class RenewalCutShort : public TlsFaults, public ::testing::WithParamInterface<CutRenewal> {};

TEST_P(RenewalCutShort, OffersTheKeptKeyBackAndLogsInWithIt) {
    const CutRenewal& c = GetParam();
    const std::string key = disk_.path() + "trader.p8", backup = key + ".bak";
    const std::string certified = Read(key);
    fs::rename(key, backup);
    if (*c.newKeyPassword)
        NewUncertifiedKey(c.newKeyPassword);
    else
        ASSERT_TRUE(WriteFileAtomically(key, certified.substr(0, 500)));
    boxes.answers = {IDYES};
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].text, std::string("Ключ trader.p8 не подходит для входа: ") + c.why +
                                       ". В папке ключей есть копия прежнего ключа trader.p8.bak, сохраненная при "
                                       "создании новых ключей, и она для входа подходит: по-видимому, создание новых "
                                       "ключей не было завершено. Восстановить ключ из копии?");
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(terminal->ui.Called("AskKeyPassword trader"));
    EXPECT_EQ(Read(key), certified);
    EXPECT_FALSE(fileExists(backup));
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RenewalCutShort,
    ::testing::Values(CutRenewal{"newKeyUnderTheNewPassword", "New12345", "он не открывается паролем входа"},
                      CutRenewal{"newKeyUnderTheLoginPassword", "tr",
                                 "он не соответствует сертификату пользователя, который прислал сервер"},
                      CutRenewal{"keyFileDamaged", "", "файл ключа поврежден"}),
    [](const auto& info) { return std::string(info.param.name); });

// A key file cut short holds no key: no password is asked for it, and the
// box says the file is damaged, not that the password is wrong. The file
// is left as it is.
TEST_F(TlsFaults, ADamagedKeyFileIsToldDamagedNotAWrongPassword) {
    terminal->autoReconnect = false;
    const std::string key = disk_.path() + "trader.p8";
    const std::string damaged = Read(key).substr(0, 500);
    ASSERT_TRUE(WriteFileAtomically(key, damaged));
    terminal->Answer("trader", "tr");
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown[0].text,
              "Ошибка при работе с секретным ключом пользователя\n\nФайл ключа trader.p8 поврежден: в нем нет ключа, "
              "который можно прочитать, и пароль тут ни при чем. Восстановите файл ключа из резервной копии или "
              "обратитесь к администратору биржи за новыми ключами.");
    EXPECT_FALSE(terminal->ui.Called("AskKeyPassword trader"));
    EXPECT_EQ(Read(key), damaged);
    EXPECT_FALSE(terminal->Loaded());
}

}  // namespace
}  // namespace e2e
