// The key form without widgets: what it shows for own keys and for a new
// client, the checks in their order (each stops with its message and
// changes nothing), the hundred mouse moves, and the way back to idle
// after a failure.
#include "security/model/GenerateKeysModel.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "net/KeyGen.h"
#include "platform/Paths.h"
#include "tests/net/SignFixture.h"
#include "tests/support/OpenSslCli.h"

using namespace signtest;

namespace {

class FakeHost : public IGenerateKeysHost {
public:
    bool IsLoginPassword(const std::string& p) const override { return p == login; }
    bool CheckPasswordRules(const std::string& p) override {
        checked.push_back(p);
        return rulesPass;
    }
    std::string LoginNick() const override { return "alice"; }
    bool SslSession() const override { return ssl; }
    std::string KeyFolder() const override { return folder; }
    std::string TmpFolder() const override { return folder; }
    std::string ProtocolFolder() const override { return folder; }
    void GetCertificate(const std::string& request, const std::string& password) override {
        sent.push_back(request + "|" + password);
    }
    TUsbToken* Token() override { return nullptr; }
    std::string SessionPassword() const override { return login; }
    bool UsbPasswordTheSame() const override { return true; }
    std::string login = "OldPass12";
    bool rulesPass = true;
    bool ssl = true;
    std::string folder;
    std::vector<std::string> checked, sent;
};

class GenerateKeys : public SignTest {
protected:
    GenerateKeys() { host.folder = Dir(); }
    TGenerateKeysModel::Inputs Good() { return {"alice", "OldPass12", "NewPass34", "NewPass34", ""}; }
    void Collect(TGenerateKeysModel& m) {
        for (int i = 0; i < 100; ++i) ASSERT_FALSE(m.MouseMove(i, 2 * i));
    }
    //! Shown, started and the samples in: the key is to be made.
    void ReadyToMake(TGenerateKeysModel& m) {
        m.Show("");
        m.Start(Good());
        Collect(m);
        ASSERT_TRUE(m.MouseMove(0, 0));
    }

    KeyState keys;
    FakeHost host;
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
};

TEST_F(GenerateKeys, OwnKeysInAnSslSessionTakeTheLoginNick) {
    TGenerateKeysModel m(keys, host);
    m.Show("");
    EXPECT_EQ(m.State().caption, "Генерация собственных ключей, запроса на сертификат");
    EXPECT_EQ(m.State().nick, "alice");
    EXPECT_FALSE(m.State().nickEnabled);
    EXPECT_TRUE(m.State().oldPasswordShown);
    EXPECT_TRUE(m.State().startEnabled);
    EXPECT_FALSE(m.State().sendEnabled);
}

TEST_F(GenerateKeys, ANewClientHasNoOldPassword) {
    keys.ForAnotherUser = true;
    TGenerateKeysModel m(keys, host);
    m.Show("");
    EXPECT_EQ(m.State().caption, "Генерация ключей, запроса на сертификат для нового клиента");
    EXPECT_FALSE(m.State().oldPasswordShown);
    EXPECT_TRUE(m.State().nickEnabled);
    m.Show("newbie");
    EXPECT_FALSE(m.State().nickEnabled);
    EXPECT_EQ(m.State().nick, "newbie");
    const struct RestoreDiskDir {
        std::string saved = DISK_DIR;
        ~RestoreDiskDir() { DISK_DIR = saved; }
    } restore;
    DISK_DIR = "/home/u/keys/";
    // The old password is not asked for a new client.
    m.Start({"newbie", "", "NewPass34", "NewPass34", "n@x"});
    EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    EXPECT_EQ(keys.sNewKeysOwnerNick, "newbie");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "ВНИМАНИЕ!!!\nДля сохранения ключевой информации НОВОГО КЛИЕНТА будет использоваться директория:\n"
              "/home/u/keys/");
}

TEST_F(GenerateKeys, WithoutTheTokenLibraryKeysGoToKeyFiles) {
    const struct RestoreStore {
        int saved = KeysStore;
        ~RestoreStore() { KeysStore = saved; }
    } restore;
    KeysStore = 1;
    TGenerateKeysModel m(keys, host);
    m.Show("");
    EXPECT_FALSE(m.State().tokenOffered);
    EXPECT_EQ(m.State().storeIndex, 0);
    EXPECT_FALSE(m.State().usbShown);
    EXPECT_EQ(KeysStore, 0) << "the key store follows the form's";
    m.ChooseStore(1);
    EXPECT_EQ(m.State().storeIndex, 0);
}

struct StartCase {
    const char* name;
    TGenerateKeysModel::Inputs inputs;
    bool rulesPass;
    const char* message;  // nullptr: the rules showed their own
};

class GenerateKeysStart : public GenerateKeys, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GenerateKeysStart, StopsWithItsMessageAndChangesNothing) {
    host.rulesPass = GetParam().rulesPass;
    TGenerateKeysModel m(keys, host);
    m.Show("");
    m.Start(GetParam().inputs);
    EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Idle);
    EXPECT_TRUE(m.State().startEnabled);
    EXPECT_EQ(m.State().progress, 0);
    EXPECT_EQ(keys.sNewKeysOwnerNick, "");
    if (GetParam().message) {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text.rfind(GetParam().message, 0), 0u) << boxes.shown[0].text;
    } else {
        EXPECT_TRUE(boxes.shown.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, GenerateKeysStart,
    ::testing::Values(
        StartCase{"same_as_old", {"alice", "OldPass12", "OldPass12", "OldPass12", ""}, true, "Старый и новый пароли"},
        StartCase{"wrong_old", {"alice", "Wrong1234", "NewPass34", "NewPass34", ""}, true, "Старый пароль неверен"},
        StartCase{"not_repeated", {"alice", "OldPass12", "NewPass34", "NewPass35", ""}, true, "Введенные пароли"},
        StartCase{"rules", {"alice", "OldPass12", "new", "new", ""}, false, nullptr},
        StartCase{"cyrillic_email", {"alice", "OldPass12", "NewPass34", "NewPass34", "почта@x"}, true, "Адрес"},
        StartCase{"traversal_nick", {"../alice", "OldPass12", "NewPass34", "NewPass34", ""}, true, "Имя (id)"},
        // The key and the server's digest are made of the password's
        // Windows-1251 bytes: one it cannot carry would become another.
        StartCase{"password_outside_1251", {"alice", "OldPass12", "NewPass日4", "NewPass日4", ""}, true,
                  "Пароль содержит символ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GenerateKeys, HundredMovesFillTheSamplesTheNextOneStarts) {
    TGenerateKeysModel m(keys, host);
    m.Show("");
    EXPECT_FALSE(m.MouseMove(1, 1));  // not collecting yet
    m.Start(Good());
    EXPECT_EQ(m.State().progress, 1);
    EXPECT_FALSE(m.State().startEnabled);
    Collect(m);
    EXPECT_EQ(m.State().progress, 100);
    EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    EXPECT_TRUE(m.MouseMove(5, 5));
    EXPECT_EQ(m.State().progress, 0);
    const KeyGenInput in = m.GenerationInput();
    EXPECT_EQ(in.samples.size(), 200u);
    EXPECT_EQ(in.samples[3], 2);
    EXPECT_EQ(in.email, "alice@unknown");
    EXPECT_EQ(in.password, "NewPass34");
}

// An e-mail shorter than two characters, counted in letters, becomes the
// nick at "unknown"; two letters or more are kept (and then checked).
TEST_F(GenerateKeys, AnEmailOfOneCharacterBecomesTheNickAtUnknown) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "alice@unknown"}, {"a", "alice@unknown"}, {"я", "alice@unknown"}, {"ab", "ab"}};
    for (const auto& [typed, used] : cases) {
        TGenerateKeysModel m(keys, host);
        m.Show("");
        TGenerateKeysModel::Inputs in = Good();
        in.email = typed;
        m.Start(in);
        Collect(m);
        ASSERT_TRUE(m.MouseMove(0, 0)) << typed;
        EXPECT_EQ(m.GenerationInput().email, used) << typed;
    }
}

TEST_F(GenerateKeys, MadeKeysAreSentAsARequest) {
    TGenerateKeysModel m(keys, host);
    ReadyToMake(m);
    m.Generated(GenerateKeyFiles(m.GenerationInput(), m.Progress()));
    EXPECT_TRUE(m.State().protocolPage);
    EXPECT_TRUE(m.State().sendEnabled);
    // The request's steps, then the run is done and says what comes next.
    const std::vector<std::string>& lines = m.State().protocol;
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 8, lines.end()),
              (std::vector<std::string>{"Формироварие запроса на сертификат..", "Сохранение запроса на сертификат..",
                                        "Операция завершена.", "", "ТЕПЕРЬ ВАМ НЕОБХОДИМО ПОЛУЧИТЬ ВАШ ЛИЧНЫЙ СЕРТИФИКАТ",
                                        "ДЛЯ ЭТОГО ВАМ НЕОБХОДИМО ОТПРАВИТЬ ЗАПРОС НА",
                                        "ПОЛУЧЕНИЕ СЕРТИФИКАТА В ЦЕНТР СЕРТИФИКАЦИИ.", ""}));
    m.SendRequest();
    EXPECT_EQ(host.sent, std::vector<std::string>{Dir() + "alice.p10|NewPass34"});
    EXPECT_TRUE(keys.CertRequestSent);
    EXPECT_FALSE(m.State().sendEnabled);
    EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::RequestSent);
}

// A failure gives the form back, so that the user need not close it.
// A failure of the making is shown as the program shows a failure and the
// run stops there: the controls stay as the run left them. Only an
// input/output failure gives the form back.
TEST_F(GenerateKeys, AFailureStopsTheRunAndOnlyAnInputOutputFailureGivesTheFormBack) {
    {
        TGenerateKeysModel m(keys, host);
        ReadyToMake(m);
        const std::size_t before = boxes.shown.size();
        m.GenerationStopped(SSLException("libeay32DLL: !RSA_generate_key code: 0"));
        EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Stopped);
        EXPECT_FALSE(m.State().startEnabled);
        EXPECT_FALSE(m.State().storeEnabled);
        ASSERT_EQ(boxes.shown.size(), before + 1);
        EXPECT_EQ(boxes.shown.back().text, "libeay32DLL: !RSA_generate_key code: 0");
        EXPECT_EQ(boxes.shown.back().caption, "SSLException");
        EXPECT_EQ(boxes.shown.back().flags, static_cast<unsigned>(MB_ICONERROR));
        // Nothing more can be started from the stopped form.
        EXPECT_FALSE(m.MouseMove(1, 1));
    }
    {
        TGenerateKeysModel m(keys, host);
        ReadyToMake(m);
        m.GenerationFailed("Ошибка ввода/вывода. Повторите операцию, пожалуйста!");
        EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Idle);
        EXPECT_TRUE(m.State().startEnabled);
        EXPECT_FALSE(m.State().statusShown);
        // Only the start comes back: the store and the token's group stay as the run left them.
        EXPECT_FALSE(m.State().storeEnabled);
        EXPECT_FALSE(m.State().usbEnabled);
        EXPECT_EQ(boxes.shown.back().caption, "Ошибка");
        m.Start(Good());
        EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    }
}

// Enter starts again at any moment; a start that its checks refuse leaves
// the run as it stood: its nick and password are not taken, the data
// collected goes on, and the key made goes out with the password it was
// made under.
TEST_F(GenerateKeys, ARefusedStartLeavesTheRunAsItStood) {
    keys.ForAnotherUser = true;
    TGenerateKeysModel m(keys, host);
    m.Show("");
    const bool nickEnabled = m.State().nickEnabled;
    m.Start({"newbie", "", "NewPass34", "NewPass34", "n@x"});
    ASSERT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    // The start leaves the nick as the form had it.
    EXPECT_EQ(m.State().nickEnabled, nickEnabled);
    for (int i = 0; i < 10; ++i) ASSERT_FALSE(m.MouseMove(i, i));
    const std::size_t boxes0 = boxes.shown.size();
    m.Start({"../x", "", "Other567", "Other999", "n@x"});
    ASSERT_EQ(boxes.shown.size(), boxes0 + 1);
    EXPECT_EQ(boxes.shown.back().text, Str(579));
    EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    EXPECT_EQ(m.State().progress, 10);
    EXPECT_EQ(keys.sNewKeysOwnerNick, "newbie");
    const KeyGenInput in = m.GenerationInput();
    EXPECT_EQ(in.nick, "newbie");
    EXPECT_EQ(in.password, "NewPass34");
}

// ---- a key file already in the folder

enum class Ending { Cancelled, Failed, ClosedBeforeSending, Sent };
struct ReplaceCase {
    const char* what;
    Ending ending;
    bool earlierBackup;  // an earlier run's certificate never came
    const char* keyAfter;     // nullptr: the new key
    const char* backupAfter;  // nullptr: none
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.what; }

class ReplacedKey : public GenerateKeys, public ::testing::WithParamInterface<ReplaceCase> {};

// The user is told the key there is replaced and may stop; the old key is
// kept aside until the request has gone (then until the certificate comes),
// and comes back when the new key is given up.
TEST_P(ReplacedKey, IsToldKeptAsideAndBroughtBackWhenTheNewKeyIsGivenUp) {
    const std::string key = Dir() + "alice.p8", backup = key + ".bak";
    ASSERT_TRUE(WriteFileAtomically(key, "OLD KEY"));
    if (GetParam().earlierBackup) {
        ASSERT_TRUE(WriteFileAtomically(backup, "OLDER KEY"));
    }
    {
        TGenerateKeysModel m(keys, host);
        m.Show("");
        boxes.answers = {GetParam().ending == Ending::Cancelled ? IDCANCEL : IDOK};
        m.Start(Good());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].flags & 0xFu, unsigned(MB_OKCANCEL));
        EXPECT_NE(boxes.shown[0].text.find("В этой папке уже есть ключ alice.p8: новый ключ заменит его. Старый ключ "
                                           "сохранится как alice.p8.bak, пока не придет новый сертификат"),
                  std::string::npos)
            << boxes.shown[0].text;
        if (GetParam().ending == Ending::Cancelled) {
            EXPECT_EQ(m.CurrentPhase(), TGenerateKeysModel::Phase::Idle);
        } else {
            Collect(m);
            ASSERT_TRUE(m.MouseMove(0, 0));
            if (GetParam().ending == Ending::Failed) {
                m.GenerationStopped(SSLException("libeay32DLL: !RSA_generate_key code: 0"));
            } else {
                struct Quiet : IKeyGenProgress {
                    void AddProtocol(const std::string&) override {}
                    void KeyGenProgress(char) override {}
                } quiet;
                m.Generated(GenerateKeyFiles(m.GenerationInput(), quiet));
                if (GetParam().ending == Ending::Sent) m.SendRequest();
            }
        }
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(key, bytes));
    if (GetParam().keyAfter) {
        EXPECT_EQ(bytes, GetParam().keyAfter);
    } else {
        EXPECT_NE(bytes.find("BEGIN ENCRYPTED PRIVATE KEY"), std::string::npos) << bytes;
    }
    EXPECT_EQ(ReadWholeFile(backup, bytes), GetParam().backupAfter != nullptr);
    if (GetParam().backupAfter) {
        EXPECT_EQ(bytes, GetParam().backupAfter);
    }
}

// ---- a crash while a key is replaced

struct Crash {
    const char* what;
    int atLine;             // killed when the generation says its line of this number; -1: never
    long fileLimit;         // bytes a file may grow to before the write that passes it kills; 0: no limit
    bool earlierBackup;     // an earlier run keeps the old key aside already: nothing is copied
};
void PrintTo(const Crash& c, std::ostream* os) { *os << c.what; }

class KeyRenewalCrash : public GenerateKeys, public ::testing::WithParamInterface<Crash> {
protected:
    //! Opens with the password (the openssl command line as the peer).
    bool Opens(const std::string& file, const std::string& password) {
        return testenv::Openssl("pkey -in '" + file + "' -passin pass:" + password +
                                " -provider legacy -provider default -noout") == 0;
    }
};

// Whenever the program dies while it replaces a key file (at each step of
// the generation, or in the middle of a file it writes), the key file is
// there, whole: the old key or the new one, opening with its password.
TEST_P(KeyRenewalCrash, LeavesTheOldKeyOrTheNewOne) {
    const Crash& c = GetParam();
    const std::string key = Dir() + "alice.p8";
    std::string old;
    ASSERT_TRUE(ReadWholeFile(testenv::SecurityVectors() + "alice.p8", old));
    ASSERT_TRUE(WriteFileAtomically(key, old));
    if (c.earlierBackup) {
        ASSERT_TRUE(WriteFileAtomically(key + ".bak", old));
    }
    boxes.answers = {IDOK};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The renewal, ended as a crash ends it; nothing of the test's own
        // runs in this process afterwards.
        ::alarm(120);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (c.fileLimit > 0) {
            const rlimit files{rlim_t(c.fileLimit), rlim_t(c.fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &files);
        }
        TGenerateKeysModel m(keys, host);
        m.Show("");
        m.Start(Good());
        for (int i = 0; i <= 100; ++i) m.MouseMove(i, 2 * i);
        // Every step's line reaches the system log through the form's
        // protocol: the one of the crash ends the process as it is said.
        static const char* const kSteps[] = {"Сохранение случайных данных..", "Генерация ключей..",
                                             "Сохранение секретного ключа на КЛЮЧЕВОМ ФАЙЛЕ..",
                                             "Формироварие запроса на сертификат..",
                                             "Сохранение запроса на сертификат..", "Операция завершена."};
        struct Killing final : testenv::FakeSystemLog {
            const char* at = nullptr;
            void AddLine(const std::string& text) override {
                if (at && text == at) ::raise(SIGKILL);
            }
        } killing;
        killing.at = c.atLine >= 0 ? kSteps[c.atLine] : nullptr;
        m.Generated(GenerateKeyFiles(m.GenerationInput(), m.Progress()));
        ::_exit(m.CurrentPhase() == TGenerateKeysModel::Phase::Done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    if (c.atLine >= 0 || c.fileLimit > 0) {
        EXPECT_TRUE(WIFSIGNALED(status)) << "the crash came";
    }
    ASSERT_TRUE(fileExists(key));
    EXPECT_TRUE(Opens(key, "AbCd1234") || Opens(key, "NewPass34"));
    std::string bak;
    if (ReadWholeFile(key + ".bak", bak)) {
        EXPECT_EQ(bak, old) << "the copy, when there is one, is the old key whole";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KeyRenewalCrash,
    ::testing::Values(Crash{"seed", 0, 0, false}, Crash{"generation", 1, 0, false},
                      Crash{"before the key is written", 2, 0, false}, Crash{"after the key is written", 3, 0, false},
                      Crash{"before the request is written", 4, 0, false}, Crash{"at the end", 5, 0, false},
                      Crash{"in the copy of the old key", -1, 300, false},
                      Crash{"in the write of the new key", -1, 300, true}, Crash{"none", -1, 0, false}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

INSTANTIATE_TEST_SUITE_P(
    Endings, ReplacedKey,
    ::testing::Values(ReplaceCase{"cancelled", Ending::Cancelled, false, "OLD KEY", nullptr},
                      ReplaceCase{"failed", Ending::Failed, false, "OLD KEY", nullptr},
                      ReplaceCase{"closed before sending", Ending::ClosedBeforeSending, false, "OLD KEY", nullptr},
                      ReplaceCase{"sent", Ending::Sent, false, nullptr, "OLD KEY"},
                      ReplaceCase{"sent again before a certificate", Ending::Sent, true, nullptr, "OLDER KEY"}));

}  // namespace
