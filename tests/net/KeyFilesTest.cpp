// Key and certificate files against the vectors made by the openssl command
// line, and the files we write opened by it again.
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "core/Exceptions.h"
#include "net/CryptoStartup.h"
#include "net/KeyFiles.h"
#include "platform/Paths.h"
#include "tests/support/MemoryScan.h"
#include "tests/support/OpenSslCli.h"
#include "tests/support/TestEnv.h"

namespace {

using testenv::Openssl;
using testenv::SecurityVectors;

class KeyFiles : public ::testing::Test {
protected:
    void SetUp() override { StartCrypto(); }

    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    // The key belongs to the certificate: same public key.
    static bool Matches(EVP_PKEY* key, const std::string& certFile) {
        const X509Ptr cert = ReadCertificateFile(certFile);
        return cert && EVP_PKEY_eq(key, X509_get0_pubkey(cert.get())) == 1;
    }

    testenv::TempDir dir_{"keys"};
};

struct VectorKey {
    const char* name;
    const char* password;
};

class VectorKeys : public KeyFiles, public ::testing::WithParamInterface<VectorKey> {};

TEST_P(VectorKeys, OpenWithTheirPasswordAndMatchTheirCertificate) {
    const VectorKey& v = GetParam();
    std::string why;
    const PKeyPtr key = ReadPrivateKeyFile(SecurityVectors() + v.name + ".p8", KeyPassphrase(v.password), &why);
    ASSERT_TRUE(key) << why;
    EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 1024);
    EXPECT_TRUE(Matches(key.get(), SecurityVectors() + v.name + ".cert"));
}

TEST_P(VectorKeys, RefuseAWrongPassword) {
    const VectorKey& v = GetParam();
    std::string why;
    EXPECT_FALSE(ReadPrivateKeyFile(SecurityVectors() + v.name + ".p8", KeyPassphrase("wrong"), &why));
    EXPECT_FALSE(why.empty());
    // Nothing of the failure is left for the next call to trip over.
    EXPECT_TRUE(TakeCryptoErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(Vectors, VectorKeys,
                         ::testing::Values(VectorKey{"alice", "AbCd1234"}, VectorKey{"bob", "XyZw5678"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyFiles, AMissingFileSaysWhich) {
    std::string why;
    EXPECT_FALSE(ReadPrivateKeyFile(dir_.path() + "nobody.p8", KeyPassphrase("x"), &why));
    EXPECT_NE(why.find(dir_.path() + "nobody.p8"), std::string::npos) << why;
    EXPECT_FALSE(ReadCertificateFile(dir_.path() + "nobody.cert", &why));
    EXPECT_NE(why.find("nobody.cert"), std::string::npos) << why;
}

TEST_F(KeyFiles, ACertificateIsNoKeyAndAKeyIsNoCertificate) {
    std::string pem;
    ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.cert", pem));
    EXPECT_FALSE(ReadPrivateKey(pem, KeyPassphrase("AbCd1234")));
    ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.p8", pem));
    EXPECT_FALSE(ReadCertificate(pem));
    EXPECT_FALSE(ReadCertificate(""));
}

// What a key file is when it does not open: no key at all, whatever the
// password (cut short, garbled, another kind of file), or a key the
// password does not open. Plain keys (PKCS#8, RSA) open with any password.
struct KeyBytesCase {
    const char* name;
    std::function<std::string(const std::string& p8)> bytes;  // from alice's key file
    const char* password;
    KeyFault fault;
};
void PrintTo(const KeyBytesCase& c, std::ostream* os) { *os << c.name; }
class KeyBytes : public KeyFiles, public ::testing::WithParamInterface<KeyBytesCase> {};

TEST_P(KeyBytes, TellWhatKeepsThemFromOpening) {
    const KeyBytesCase& c = GetParam();
    std::string p8;
    ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.p8", p8));
    std::string why;
    KeyFault fault = KeyFault::Unreadable;
    const PKeyPtr key = ReadPrivateKey(c.bytes(p8), KeyPassphrase(c.password), &why, &fault);
    EXPECT_EQ(fault, c.fault) << why;
    EXPECT_EQ(!key, c.fault != KeyFault::None) << why;
    if (key) {
        EXPECT_TRUE(Matches(key.get(), SecurityVectors() + "alice.cert"));
    } else {
        EXPECT_FALSE(why.empty());
    }
    EXPECT_TRUE(TakeCryptoErrors().empty());
}

std::string KeyVectorText(const char* name) {
    std::string text;
    ReadWholeFile(SecurityVectors() + name, text);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeyBytes,
    ::testing::Values(
        KeyBytesCase{"whole", [](const std::string& p8) { return p8; }, "AbCd1234", KeyFault::None},
        KeyBytesCase{"wrongPassword", [](const std::string& p8) { return p8; }, "AbCd1235", KeyFault::WrongPassword},
        KeyBytesCase{"cutShort", [](const std::string& p8) { return p8.substr(0, 500); }, "AbCd1234", KeyFault::Damaged},
        KeyBytesCase{"fiveCharactersLost",
                     [](const std::string& p8) {
                         std::string bad = p8;
                         bad.erase(bad.find('\n') + 10, 5);
                         return bad;
                     },
                     "AbCd1234", KeyFault::Damaged},
        KeyBytesCase{"base64Garbled",
                     [](const std::string& p8) {
                         std::string bad = p8;
                         bad.replace(bad.find('\n') + 1, 8, "!!!!!!!!");
                         return bad;
                     },
                     "AbCd1234", KeyFault::Damaged},
        KeyBytesCase{"headOfTheDerCut",
                     [](const std::string& p8) {
                         std::string bad = p8;
                         bad.replace(bad.find('\n') + 1, 4, "AAAA");
                         return bad;
                     },
                     "AbCd1234", KeyFault::Damaged},
        KeyBytesCase{"aCertificate", [](const std::string&) { return KeyVectorText("alice.cert"); }, "AbCd1234",
                     KeyFault::Damaged},
        KeyBytesCase{"empty", [](const std::string&) { return std::string(); }, "AbCd1234", KeyFault::Damaged},
        KeyBytesCase{"plainPkcs8", [](const std::string&) { return KeyVectorText("alice.key.pem"); }, "any",
                     KeyFault::None}),
    [](const auto& info) { return std::string(info.param.name); });

// A key read, held, used and stored under another password leaves nothing
// of itself in the process once it is gone: neither its DER (the numbers
// big-endian) nor its numbers (little-endian limbs), also after a wrong
// password and a damaged file. While it is held its numbers are there,
// which shows the scan sees them. The key is a fresh one of the command
// line, which nothing else in the process ever read.
TEST_F(KeyFiles, AKeyLeavesNoCopyOfItselfInMemoryOnceItGoes) {
    const std::string plain = dir_.path() + "fresh.pem", file = dir_.path() + "fresh.p8";
    std::string out;
    ASSERT_EQ(Openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + plain + "'", &out), 0) << out;
    ASSERT_EQ(Openssl("pkcs8 -topk8 -v1 PBE-MD5-DES -iter 2048 -provider legacy -provider default -in '" + plain +
                          "' -passout pass:Fresh123 -out '" + file + "'",
                      &out),
              0)
        << out;
    const std::vector<testenv::SecretNeedle> needles = testenv::KeyNeedles(plain, "");
    ASSERT_EQ(needles.size(), 3u);
    WipeFile(plain);
    {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(ReadPrivateKeyFile(file, KeyPassphrase("Fresh123")));
        EXPECT_FALSE(ReadPrivateKeyFile(file, KeyPassphrase("Fresh124")));
        PKeyPtr held = ReadPrivateKeyFile(file, KeyPassphrase("Fresh123"));
        ASSERT_TRUE(held);
        for (const auto& needle : needles) EXPECT_GE(needle.Count(true), 1) << "the live key is seen";
        ASSERT_TRUE(StoreKeyUnderPassphrase(file, held.get(), KeyPassphrase("Other456")));
        ASSERT_TRUE(ReadPrivateKeyFile(file, KeyPassphrase("Other456")));
        std::string pem;
        ASSERT_TRUE(ReadWholeFile(file, pem));
        EXPECT_FALSE(ReadPrivateKey(pem.substr(0, 500), KeyPassphrase("Other456")));
        WipeString(pem);
    }
    for (std::size_t i = 0; i < needles.size(); ++i) {
        EXPECT_EQ(needles[i].Count(false), 0) << "DER of number " << i;
        EXPECT_EQ(needles[i].Count(true), 0) << "limbs of number " << i;
    }
}

TEST_F(KeyFiles, AKeyImageReadsFromMemoryWithoutAFinalLineEnd) {
    // Token images keep no line end after their last line.
    std::string pem;
    ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.p8", pem));
    while (!pem.empty() && pem.back() == '\n') pem.pop_back();
    EXPECT_TRUE(ReadPrivateKey(pem, KeyPassphrase("AbCd1234")));
}

// A password travels as its Windows-1251 bytes: what the old program wrote
// under a Cyrillic password opens only with those bytes.
TEST_F(KeyFiles, TheKeyPasswordIsItsWindows1251Bytes) {
    bool lossless = false;
    const SecretBytes pass = KeyPassphrase("Пароль1", &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(pass.view(), "\xcf\xe0\xf0\xee\xeb\xfc" "1");
    const std::string passFile = dir_.path() + "pass";
    ASSERT_TRUE(WriteSecretFile(passFile, pass.view()));
    const std::string made = dir_.path() + "cli.p8";
    std::string out;
    ASSERT_EQ(Openssl("pkcs8 -topk8 -v1 PBE-MD5-DES -iter 2048 -provider legacy -provider default -in " +
                          SecurityVectors() + "bob.key.pem -passout file:" + passFile + " -out " + made,
                      &out),
              0)
        << out;
    std::string why;
    const PKeyPtr key = ReadPrivateKeyFile(made, pass, &why);
    ASSERT_TRUE(key) << why;
    EXPECT_TRUE(Matches(key.get(), SecurityVectors() + "bob.cert"));
    // The UTF-8 bytes of the same password do not open it.
    EXPECT_FALSE(ReadPrivateKeyFile(made, SecretBytes("Пароль1")));
}

TEST_F(KeyFiles, APasswordWithoutWindows1251CharactersIsNotLossless) {
    bool lossless = true;
    KeyPassphrase("ключ€✓", &lossless);
    EXPECT_FALSE(lossless);
}

struct WrittenKey {
    const char* name;
    const char* password;
    const char* cliPassword;  // what the command line is given
};

class WrittenKeys : public KeyFiles, public ::testing::WithParamInterface<WrittenKey> {};

// The key file we write is the old one: PKCS#8, pbeWithMD5AndDES-CBC, an
// 8-byte salt, 2048 iterations, mode 0600, and the command line opens it.
TEST_P(WrittenKeys, AreTheOldFormatAndOpenWithTheCommandLine) {
    const WrittenKey& w = GetParam();
    const PKeyPtr key = ReadPrivateKeyFile(SecurityVectors() + "alice.p8", KeyPassphrase("AbCd1234"));
    ASSERT_TRUE(key);
    const std::string path = dir_.path() + w.name + ".p8";
    std::string why;
    ASSERT_TRUE(WriteKeyFile(path, key.get(), KeyPassphrase(w.password), &why)) << why;
    EXPECT_EQ(Mode(path), 0600u);
    std::string pem;
    ASSERT_TRUE(ReadWholeFile(path, pem));
    EXPECT_EQ(pem.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0), 0u);

    std::string out;
    ASSERT_EQ(Openssl("asn1parse -in " + path, &out), 0) << out;
    EXPECT_NE(out.find(":pbeWithMD5AndDES-CBC"), std::string::npos) << out;
    EXPECT_NE(out.find("OCTET STRING      [HEX DUMP]:"), std::string::npos) << out;
    EXPECT_NE(out.find("INTEGER           :0800"), std::string::npos) << out;  // 2048

    ASSERT_EQ(Openssl("pkey -provider legacy -provider default -in " + path + " -passin pass:" + w.cliPassword +
                          " -pubout -out " + dir_.path() + "pub.pem",
                      &out),
              0)
        << out;
    ASSERT_EQ(Openssl("x509 -in " + SecurityVectors() + "alice.cert -pubkey -noout -out " + dir_.path() + "cert.pem",
                      &out),
              0);
    std::string a, b;
    ASSERT_TRUE(ReadWholeFile(dir_.path() + "pub.pem", a));
    ASSERT_TRUE(ReadWholeFile(dir_.path() + "cert.pem", b));
    EXPECT_EQ(a, b);
    // And we read it back.
    EXPECT_TRUE(ReadPrivateKeyFile(path, KeyPassphrase(w.password)));
}

INSTANTIATE_TEST_SUITE_P(Passwords, WrittenKeys,
                         ::testing::Values(WrittenKey{"plain", "NewPass12", "NewPass12"},
                                           // An empty password stands for the one-digit passphrase.
                                           WrittenKey{"empty", "", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyFiles, ACertificateFileIsWrittenAsItWasRead) {
    const X509Ptr cert = ReadCertificateFile(SecurityVectors() + "alice.cert");
    ASSERT_TRUE(cert);
    const std::string path = dir_.path() + "alice.cert";
    ASSERT_TRUE(WriteCertificateFile(path, cert.get()));
    EXPECT_EQ(Mode(path), 0600u);
    std::string mine, theirs;
    ASSERT_TRUE(ReadWholeFile(path, mine));
    ASSERT_TRUE(ReadWholeFile(SecurityVectors() + "alice.cert", theirs));
    EXPECT_EQ(mine, theirs);
    EXPECT_FALSE(WriteCertificateFile(path, nullptr));
}

TEST_F(KeyFiles, AWriteReplacesTheOldFileWhole) {
    const std::string path = dir_.path() + "k.p8";
    ASSERT_TRUE(WriteSecretFile(path, std::string(5000, 'x')));
    ASSERT_TRUE(WriteSecretFile(path, "short"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(text, "short");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_FALSE(WriteSecretFile(dir_.path() + "no/such/folder/k.p8", "x"));
}

TEST_F(KeyFiles, AWipedFileIsGoneAndAMissingOneIsFine) {
    const std::string path = dir_.path() + "copy.p8";
    ASSERT_TRUE(WriteSecretFile(path, "secret"));
    EXPECT_TRUE(WipeFile(path));
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(WipeFile(path));
}

TEST_F(KeyFiles, AWipeGuardWipesOnEveryWayOut) {
    const std::string path = dir_.path() + "guarded.p8";
    ASSERT_TRUE(WriteSecretFile(path, "secret"));
    try {
        WipeOnExit guard(path);
        throw SSLException("failed");
    } catch (const SSLException&) {
    }
    EXPECT_FALSE(Exists(path));
    ASSERT_TRUE(WriteSecretFile(path, "kept"));
    {
        WipeOnExit guard(path);
        guard.Release();
    }
    EXPECT_TRUE(Exists(path));
}

TEST_F(KeyFiles, AWipeDoesNotFollowALinkOutOfTheFolder) {
    const std::string target = dir_.path() + "elsewhere";
    ASSERT_TRUE(WriteSecretFile(target, "keep me"));
    const std::string link = dir_.path() + "link.p8";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_TRUE(WipeFile(link));
    EXPECT_FALSE(Exists(link));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(target, text));
    EXPECT_EQ(text, "keep me");
}

TEST(CryptoStartup, AProviderThatDoesNotLoadIsAnSslException) {
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    ASSERT_TRUE(context);
    try {
        LoadCryptoProviders(context, "/nonexistent-provider-folder");
        ADD_FAILURE() << "loaded";
    } catch (const SSLException& e) {
        EXPECT_EQ(e.Message().rfind("libeay32DLL: error loading the legacy provider code: ", 0), 0u) << e.Message();
    }
    OSSL_LIB_CTX_free(context);
}

TEST(CryptoStartup, TheVersionLineNamesTheLibraryInUse) {
    EXPECT_EQ(CryptoVersionLine(), "Session SSL: need OpenSSL 0.9.8k, using: " + CryptoVersionText());
    EXPECT_EQ(CryptoVersionText().rfind("OpenSSL 3.", 0), 0u);
}

// Old key files need the legacy provider, and loading it turns off the
// default one's automatic start: both must be there.
TEST(CryptoStartup, LoadsTheLegacyAndTheDefaultProviders) {
    StartCrypto();
    EXPECT_EQ(OSSL_PROVIDER_available(nullptr, "legacy"), 1);
    EXPECT_EQ(OSSL_PROVIDER_available(nullptr, "default"), 1);
}

}  // namespace
