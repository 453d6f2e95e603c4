// Making keys: the request byte for byte as the exchange's CA has always
// read it, a key file the OpenSSL command line opens with the old cipher,
// the protocol of the steps, and the checks that run before anything on
// disk changes.
#include "net/KeyGen.h"

#include <sys/stat.h>

#include <openssl/pem.h>

#include <vector>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "tests/net/SignFixture.h"

using namespace signtest;

namespace {

class RecordingProgress : public IKeyGenProgress {
public:
    void AddProtocol(const std::string& line) override { lines.push_back(line); }
    void KeyGenProgress(char mark) override { marks += mark; }
    std::vector<std::string> lines;
    std::string marks;
};

EVP_PKEY* ReadPlainKey(const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "rb");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class KeyGen : public SignTest {
protected:
    KeyGenInput Input(const std::string& nick) {
        KeyGenInput in;
        in.nick = nick;
        in.ownerNick = nick;
        in.email = nick + "@unknown";
        in.password = "NewPass12";
        in.keyFolder = Dir();
        in.tmpFolder = Dir();
        in.protocolFolder = Dir();
        for (int i = 0; i < DATA_COUNT_FROM_USER; ++i) in.samples.push_back(i * 37 % 500);
        return in;
    }
};

TEST_F(KeyGen, RequestOfAlicesKeyIsTheOldLibrarysBytes) {
    EVP_PKEY* key = ReadPlainKey(Vector("alice.key.pem"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(CertificateRequestPem(key, "alice", "alice", "alice@unknown"), ReadVector("alice.p10"));
    EXPECT_NE(CertificateRequestPem(key, "alice", "alice", "alice@unknown"), ReadVector("alice-utf8.p10"));
    // A Cyrillic e-mail cannot be an IA5String: refused, not sent garbled.
    EXPECT_THROW(CertificateRequestPem(key, "alice", "alice", "\xEF\xEE\xF7\xF2\xE0@x"), SSLException);
    EVP_PKEY_free(key);
}

// The key file first; the request only when asked for, after the key went
// where it belongs.
TEST_F(KeyGen, MakesAKeyFileAndARequestTheCommandLineAccepts) {
    RecordingProgress progress;
    const KeyGenInput in = Input("carol");
    const KeyGenOutput out = GenerateKeyFiles(in, progress);
    EXPECT_EQ(out.keyFile, Dir() + "carol.p8");
    EXPECT_EQ(out.requestFile, Dir() + "carol.p10");
    EXPECT_EQ(Mode(out.keyFile), 0600u);
    EXPECT_FALSE(Exists(Dir() + "carol.rnd"));
    EXPECT_FALSE(Exists(out.requestFile));
    EXPECT_EQ(progress.lines, (std::vector<std::string>{"Сохранение случайных данных..", "Генерация ключей..",
                                                        "Сохранение секретного ключа на КЛЮЧЕВОМ ФАЙЛЕ.."}));
    WriteCertificateRequest(in, out, progress);
    EXPECT_FALSE(Exists(Dir() + "carol.err"));
    EXPECT_EQ(progress.lines, (std::vector<std::string>{
                                  "Сохранение случайных данных..", "Генерация ключей..",
                                  "Сохранение секретного ключа на КЛЮЧЕВОМ ФАЙЛЕ..",
                                  "Формироварие запроса на сертификат..", "Сохранение запроса на сертификат.."}));
    EXPECT_NE(progress.marks.find('+'), std::string::npos);

    const std::string legacy = " -provider legacy -provider default";
    EXPECT_TRUE(Shell("openssl pkey -in '" + out.keyFile + "' -passin pass:NewPass12 -noout" + legacy));
    EXPECT_FALSE(Shell("openssl pkey -in '" + out.keyFile + "' -passin pass:NewPass13 -noout" + legacy));
    const std::string p8 = Output("openssl asn1parse -in '" + out.keyFile + "'");
    EXPECT_NE(p8.find("pbeWithMD5AndDES-CBC"), std::string::npos) << p8;
    EXPECT_NE(p8.find(":0800"), std::string::npos) << p8;  // 2048 iterations
    EXPECT_NE(p8.find("[HEX DUMP]:"), std::string::npos) << p8;
    EXPECT_TRUE(Shell("openssl req -verify -noout -in '" + out.requestFile + "'"));
    const std::string text = Output("openssl req -noout -text -in '" + out.requestFile + "'");
    EXPECT_NE(text.find("Public-Key: (1024 bit)"), std::string::npos) << text;
    EXPECT_NE(text.find("md5WithRSAEncryption"), std::string::npos) << text;
    EXPECT_NE(text.find("CN = carol"), std::string::npos) << text;

    // The key signs: it is the 1024-bit RSA key a signature needs.
    Sign s;
    s.setupPrivateKey(out.keyFile, "NewPass12");
    EXPECT_TRUE(s.hasPrivateKey());
}

TEST_F(KeyGen, EnglishStepsAndTheTokensText) {
    LangRus = 0;
    RecordingProgress progress;
    KeyGenInput in = Input("dave");
    in.toToken = true;
    in.password = "";
    WriteCertificateRequest(in, GenerateKeyFiles(in, progress), progress);
    LangRus = 1;
    ASSERT_EQ(progress.lines.size(), 5u);
    EXPECT_EQ(progress.lines[2], "Storing private key on IKey..");
    EXPECT_EQ(progress.lines[4], "Storing certificate request..");
    // An empty password stands for the one-digit passphrase, as signing reads it.
    Sign s;
    s.setupPrivateKey(Dir() + "dave.p8", "");
    EXPECT_TRUE(s.hasPrivateKey());
}

TEST_F(KeyGen, ANickThatIsNotPrintableGoesAsT61String) {
    RecordingProgress progress;
    const KeyGenInput in = Input("user_1");
    const KeyGenOutput out = GenerateKeyFiles(in, progress);
    WriteCertificateRequest(in, out, progress);
    const std::string parsed = Output("openssl asn1parse -in '" + out.requestFile + "'");
    EXPECT_NE(parsed.find("T61STRING         :user_1"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("PRINTABLESTRING   :Region"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("IA5STRING         :user_1@unknown"), std::string::npos) << parsed;
}

TEST_F(KeyGen, ASeedThatCannotBeWrittenIsAnInputOutputError) {
    RecordingProgress progress;
    KeyGenInput in = Input("erin");
    in.tmpFolder = Dir() + "missing/";
    try {
        GenerateKeyFiles(in, progress);
        FAIL();
    } catch (const IOFileException& e) {
        EXPECT_STREQ(e.what(), "Ошибка ввода/вывода. Повторите операцию, пожалуйста!");
    }
    EXPECT_FALSE(Exists(Dir() + "erin.p8"));
}

struct InputCase {
    const char* name;
    const char* nick;
    const char* email;
    bool accepted;
};

class KeyGenInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(KeyGenInputs, AreCheckedBeforeAnythingChanges) {
    EXPECT_EQ(KeyGenInputError(GetParam().nick, GetParam().email).empty(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Texts, KeyGenInputs,
                         ::testing::Values(InputCase{"plain", "alice", "alice@unknown", true},
                                           InputCase{"underscore", "user_1", "u@x.org", true},
                                           InputCase{"cyrillic_nick", "иван", "i@x", true},
                                           InputCase{"cyrillic_email", "alice", "почта@x", false},
                                           InputCase{"traversal", "../alice", "a@x", false},
                                           InputCase{"folder", "a/b", "a@x", false},
                                           InputCase{"dots", "..", "a@x", false}, InputCase{"empty", "", "a@x", false},
                                           InputCase{"blank", "a b", "a@x", true},
                                           InputCase{"not_1251", "a\xF0\x9F\x98\x80", "a@x", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
