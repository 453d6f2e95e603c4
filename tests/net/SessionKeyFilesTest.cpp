// Gathering a session's key files: where the key and the CA certificate
// are found, what each way of not finding them says, and that the key's
// copy never outlives the gathering, whichever way it ends.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/CryptoStartup.h"
#include "net/SessionKeyFiles.h"
#include "platform/Paths.h"
#include "tests/support/OpenSslCli.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr char kKey[] = "-----BEGIN ENCRYPTED PRIVATE KEY-----\nalice\n-----END ENCRYPTED PRIVATE KEY-----\n";
constexpr char kCa[] = "-----BEGIN CERTIFICATE-----\nca\n-----END CERTIFICATE-----\n";

class KeyFolders {
public:
    KeyFolders() {
        EXPECT_TRUE(MakeDir(keys.path() + "ca", 0700));
        for (const char* sub : {"ssl", "ca", "protocol", "old"}) EXPECT_TRUE(MakeDir(data.path() + sub, 0700));
        places.sessionFolder = data.path() + "ssl/";
        places.caFolder = data.path() + "ca/";
        places.logFolder = data.path() + "protocol/";
        places.keyFolder = keys.path();
        places.oldCaFolder = data.path() + "old/";
        places.tokenFolder = data.path();
    }
    static void Put(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(WriteFileAtomically(path, bytes)) << path;
    }
    static std::optional<std::string> Read(const std::string& path) {
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) return std::nullopt;
        return bytes;
    }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    std::string KeyCopy() const { return places.sessionFolder + "alice.p8"; }

    testenv::TempDir keys{"keys"}, data{"data"};
    SessionKeyPlaces places;
};

struct GatherCase {
    const char* name;
    std::function<void(KeyFolders&)> arrange;
    const char* nick;
    const char* caName;
    const char* refusal;  // the exception's message (its start), or null when gathered
    bool box;             // "Key file not exist!" shown
};

void PrintTo(const GatherCase& c, std::ostream* os) { *os << c.name; }

const auto kKeyAndCa = [](KeyFolders& f) {
    KeyFolders::Put(f.keys.path() + "alice.p8", kKey);
    KeyFolders::Put(f.keys.path() + "ca/ca.cert", kCa);
};

const GatherCase kCases[] = {
    {"keyAndCaInTheKeyFolder", kKeyAndCa, "alice", "ca.cert", nullptr, false},
    // The key folder as the settings give it, without the closing slash.
    {"keyFolderWithoutSlash",
     [](KeyFolders& f) {
         kKeyAndCa(f);
         f.places.keyFolder.pop_back();
     },
     "alice", "ca.cert", nullptr, false},
    // An older install kept the CA certificate in the data folder.
    {"caInTheOldPlace",
     [](KeyFolders& f) {
         KeyFolders::Put(f.keys.path() + "alice.p8", kKey);
         KeyFolders::Put(f.places.oldCaFolder + "ca.cert", kCa);
     },
     "alice", "ca.cert", nullptr, false},
    {"keyMissing", [](KeyFolders& f) { KeyFolders::Put(f.keys.path() + "ca/ca.cert", kCa); }, "alice", "ca.cert",
     "Key diskette not exist", true},
    {"caMissing", [](KeyFolders& f) { KeyFolders::Put(f.keys.path() + "alice.p8", kKey); }, "alice", "ca.cert",
     "Key diskette not exist", true},
    // A key file that cannot be read (a folder in its place) is missing too.
    {"keyUnreadable",
     [](KeyFolders& f) {
         ASSERT_TRUE(MakeDir(f.keys.path() + "alice.p8", 0700));
         KeyFolders::Put(f.keys.path() + "ca/ca.cert", kCa);
     },
     "alice", "ca.cert", "Key diskette not exist", true},
    {"sessionFolderMissing",
     [](KeyFolders& f) {
         kKeyAndCa(f);
         f.places.sessionFolder = f.data.path() + "none/";
     },
     "alice", "ca.cert", "Key diskette not exist", true},
    // The key is copied, the CA certificate cannot be: the copy goes.
    {"caFolderMissing",
     [](KeyFolders& f) {
         kKeyAndCa(f);
         f.places.caFolder = f.data.path() + "none/";
     },
     "alice", "ca.cert", "Key diskette not exist", true},
    {"nickIsAPath", kKeyAndCa, "../alice", "ca.cert", "Unusable user nick for a file name: \"../alice\"", false},
    {"nickWithALineBreak", kKeyAndCa, "al\nice", "ca.cert", "Unusable user nick for a file name: \"al\nice\"", false},
    {"emptyNick", kKeyAndCa, "", "ca.cert", "Unusable user nick for a file name: \"\"", false},
    {"caNameIsAPath", kKeyAndCa, "alice", "ca/ca.cert",
     "Unusable CA certificate name for a file name: \"ca/ca.cert\"", false},
    {"caNameWithANewline", kKeyAndCa, "alice", "ca.cert\n", "Unusable CA certificate name for a file name", false},
    // The keys are on the token, and no token library is loaded.
    {"tokenWithoutLibrary",
     [](KeyFolders& f) {
         kKeyAndCa(f);
         f.places.onToken = true;
     },
     "alice", "ca.cert", "No USB token library to read the keys from", false},
};

class GatherKeys : public ::testing::TestWithParam<GatherCase> {
protected:
    GatherKeys() { LangRus = 0; }
    ~GatherKeys() override { LangRus = previousLang_; }

    int previousLang_ = LangRus;
    KeyFolders folders;
    testenv::FakeMessageBoxes boxes;
};

TEST_P(GatherKeys, FindTheFilesOrSayWhyNot) {
    const GatherCase& c = GetParam();
    c.arrange(folders);
    const SessionKeyPlaces& p = folders.places;
    if (!c.refusal) {
        {
            const TSessionKeyFiles keys(p, c.nick, c.caName);
            EXPECT_EQ(keys.Nick(), c.nick);
            const SslFiles& files = keys.Files();
            EXPECT_EQ(files.certificate, p.sessionFolder + "alice.cert");
            EXPECT_EQ(files.key, p.sessionFolder + "alice.p8");
            EXPECT_EQ(files.caFile, p.caFolder + "ca.cert");
            EXPECT_EQ(files.caFolder, p.caFolder);
            EXPECT_EQ(files.sessionLog, p.logFolder + "alice.sess");
            EXPECT_EQ(KeyFolders::Read(files.key), std::optional<std::string>(kKey));
            EXPECT_EQ(KeyFolders::Mode(files.key), 0600u);
            EXPECT_EQ(KeyFolders::Read(files.caFile), std::optional<std::string>(kCa));
        }
        EXPECT_FALSE(KeyFolders::Read(folders.KeyCopy())) << "the key's copy goes with the object";
        EXPECT_TRUE(KeyFolders::Read(p.caFolder + "ca.cert")) << "the CA certificate stays";
        EXPECT_TRUE(boxes.shown.empty());
        return;
    }
    try {
        const TSessionKeyFiles keys(p, c.nick, c.caName);
        ADD_FAILURE() << "gathered";
    } catch (const SSLException& e) {
        EXPECT_EQ(e.Message().rfind(c.refusal, 0), 0u) << e.Message();
    }
    std::vector<std::string> shown;
    for (const auto& b : boxes.shown) shown.push_back(b.text);
    EXPECT_EQ(shown, c.box ? std::vector<std::string>{"Key file not exist!"} : std::vector<std::string>{});
    EXPECT_FALSE(KeyFolders::Read(folders.KeyCopy())) << "no copy of the key is left";
}

INSTANTIATE_TEST_SUITE_P(Places, GatherKeys, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A blank is part of a nick like any other letter: the files are named
// with it.
TEST(GatherKeysOfANick, WithABlankFindsItsFiles) {
    const int previousLang = LangRus;
    LangRus = 0;
    testenv::FakeMessageBoxes boxes;
    KeyFolders folders;
    KeyFolders::Put(folders.keys.path() + "al ice.p8", kKey);
    KeyFolders::Put(folders.keys.path() + "ca/ca.cert", kCa);
    {
        const TSessionKeyFiles keys(folders.places, "al ice", "ca.cert");
        EXPECT_EQ(keys.Nick(), "al ice");
        EXPECT_EQ(keys.Files().certificate, folders.places.sessionFolder + "al ice.cert");
        EXPECT_EQ(KeyFolders::Read(keys.Files().key), std::optional<std::string>(kKey));
    }
    EXPECT_FALSE(KeyFolders::Read(folders.places.sessionFolder + "al ice.p8"));
    EXPECT_TRUE(boxes.shown.empty());
    LangRus = previousLang;
}

// A key renewal cut short leaves the new key in the key file and the old
// one as its ".bak". A login with alice's certificate (the server's) and
// her password is offered the copy back when the key does not lead to it
// and the copy does, or may (it does not open with this password, while
// the key is no key or another one); not when both refuse the password (a
// mistyped one), when the copy is no better, or with the keys on a token.
// A Yes puts the copy back in place; a No changes nothing.
enum class KeyKind { Alice, Bob, BobUnderAlicesPassword, Damaged, None };

struct KeptCase {
    const char* name;
    KeyKind key, kept;
    bool certificate;  // the server's certificate of alice is there
    bool onToken;
    int answer;
    const char* why;  // the box's reason; null: no box
    bool keptFits;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class KeptCopy : public ::testing::TestWithParam<KeptCase> {
protected:
    KeptCopy() {
        StartCrypto();
        LangRus = 1;
    }
    ~KeptCopy() override { LangRus = previousLang_; }
    static std::string Vector(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(testenv::SecurityVectors() + name, bytes)) << name;
        return bytes;
    }
    std::string Bytes(KeyKind kind) {
        switch (kind) {
        case KeyKind::Alice: return Vector("alice.p8");
        case KeyKind::Bob: return Vector("bob.p8");
        case KeyKind::BobUnderAlicesPassword: {
            const PKeyPtr bob = ReadPrivateKeyFile(testenv::SecurityVectors() + "bob.key.pem", KeyPassphrase("x"));
            return EncryptedKeyPem(bob.get(), KeyPassphrase("AbCd1234"));
        }
        case KeyKind::Damaged: return Vector("alice.p8").substr(0, 500);
        case KeyKind::None: break;
        }
        return {};
    }

    int previousLang_ = LangRus;
    KeyFolders folders;
    testenv::FakeMessageBoxes boxes;
};

TEST_P(KeptCopy, IsOfferedBackWhenItIsTheKeyOfTheLogin) {
    const KeptCase& c = GetParam();
    const std::string key = folders.keys.path() + "alice.p8", backup = key + ".bak";
    const std::string keyBytes = Bytes(c.key), keptBytes = Bytes(c.kept);
    KeyFolders::Put(key, keyBytes);
    if (c.kept != KeyKind::None) KeyFolders::Put(backup, keptBytes);
    if (c.certificate) KeyFolders::Put(folders.places.sessionFolder + "alice.cert", Vector("alice.cert"));
    folders.places.onToken = c.onToken;
    boxes.answers = {c.answer};
    const bool restored = OfferKeptKeyForLogin(folders.places, "alice", KeyPassphrase("AbCd1234"));
    std::vector<std::string> shown;
    for (const auto& b : boxes.shown) shown.push_back(b.text);
    if (!c.why) {
        EXPECT_TRUE(shown.empty());
    } else {
        EXPECT_EQ(shown, std::vector<std::string>{std::string("Ключ alice.p8 не подходит для входа: ") + c.why +
                                                  ". В папке ключей есть копия прежнего ключа alice.p8.bak, "
                                                  "сохраненная при создании новых ключей" +
                                                  (c.keptFits ? ", и она для входа подходит" : "") +
                                                  ": по-видимому, создание новых ключей не было завершено. "
                                                  "Восстановить ключ из копии?"});
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    }
    const bool yes = c.why && c.answer == IDYES;
    EXPECT_EQ(restored, yes);
    EXPECT_EQ(KeyFolders::Read(key), std::optional<std::string>(yes ? keptBytes : keyBytes));
    EXPECT_EQ(KeyFolders::Read(backup).has_value(), !yes && c.kept != KeyKind::None);
}

INSTANTIATE_TEST_SUITE_P(
    Renewal, KeptCopy,
    ::testing::Values(
        KeptCase{"keyLeadsToTheLogin", KeyKind::Alice, KeyKind::Bob, true, false, IDYES, nullptr, false},
        KeptCase{"keyOfAnotherCertificate", KeyKind::BobUnderAlicesPassword, KeyKind::Alice, true, false, IDYES,
                 "он не соответствует сертификату пользователя, который прислал сервер", true},
        KeptCase{"keyUnderAnotherPassword", KeyKind::Bob, KeyKind::Alice, true, false, IDYES,
                 "он не открывается паролем входа", true},
        KeptCase{"keyDamaged", KeyKind::Damaged, KeyKind::Alice, true, false, IDYES, "файл ключа поврежден", true},
        KeptCase{"declined", KeyKind::Bob, KeyKind::Alice, true, false, IDNO, "он не открывается паролем входа", true},
        KeptCase{"keptMayFit", KeyKind::BobUnderAlicesPassword, KeyKind::Bob, true, false, IDYES,
                 "он не соответствует сертификату пользователя, который прислал сервер", false},
        KeptCase{"keptMayFitADamagedKey", KeyKind::Damaged, KeyKind::Bob, true, false, IDYES, "файл ключа поврежден",
                 false},
        KeptCase{"bothRefuseThePassword", KeyKind::Bob, KeyKind::Bob, true, false, IDYES, nullptr, false},
        KeptCase{"keptIsAnotherKey", KeyKind::Damaged, KeyKind::BobUnderAlicesPassword, true, false, IDYES, nullptr,
                 false},
        KeptCase{"keptDamaged", KeyKind::Bob, KeyKind::Damaged, true, false, IDYES, nullptr, false},
        KeptCase{"noCopy", KeyKind::Bob, KeyKind::None, true, false, IDYES, nullptr, false},
        KeptCase{"noCertificateToJudgeBy", KeyKind::Bob, KeyKind::Alice, false, false, IDYES, nullptr, false},
        KeptCase{"keysOnTheToken", KeyKind::Bob, KeyKind::Alice, true, true, IDYES, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
