// Signatures byte for byte against the vectors the OpenSSL command line made:
// the footer and its value (V1, V2), the detached signature of a file (V3),
// the chained file digest's edge cases (V4); the checks over tampered texts
// and files, the keys that may sign, and the command line as the peer that
// verifies what we sign and signs what we check.
#include "net/Sign.h"

#include <cstring>
#include <filesystem>

#include <sys/stat.h>

#include "core/Exceptions.h"
#include "tests/net/SignFixture.h"

using namespace signtest;

namespace {

std::string Hex(const Sign::Digest& d) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (auto b : d) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

TEST_F(SignTest, AbcSignedByAliceIsVectorOne) {
    Sign s;
    AsAlice(s);
    s.signText("abc", 1);
    EXPECT_EQ(s.text(), ReadVector("v1_abc_signed1.bin"));
}

TEST_F(SignTest, SignedAgainByBobIsVectorTwo) {
    Sign s;
    AsBob(s);
    SetTime(2025, 12, 10, 14, 5, 0);
    s.signText(ReadVector("v1_abc_signed1.bin"), 2);
    EXPECT_EQ(s.text(), ReadVector("v2_abc_signed2.bin"));
}

struct CheckCase {
    const char* name;
    std::size_t flipAt;  // 0: nothing changed
    const char* cert;
    int n;
    bool valid;
};

class SignCheck : public SignTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SignCheck, OfVectorTwo) {
    const CheckCase& c = GetParam();
    std::string text = ReadVector("v2_abc_signed2.bin");
    if (c.flipAt) text[c.flipAt] ^= 0x01;
    Sign s;
    s.setupPublicKey(Vector(c.cert));
    s.from_file(Write("signed.txt", text));
    EXPECT_EQ(s.do_veryfy(c.n), c.valid);
}

// Bob's hex lines start after the 429 bytes of the first signed text and
// his footer head; byte 800 lies in them.
INSTANTIATE_TEST_SUITE_P(
    Vectors, SignCheck,
    ::testing::Values(CheckCase{"first", 0, "alice.cert", 1, true}, CheckCase{"second", 0, "bob.cert", 2, true},
                      CheckCase{"third_missing", 0, "bob.cert", 3, false},
                      CheckCase{"none_zero", 0, "alice.cert", 0, false},
                      CheckCase{"wrong_key", 0, "bob.cert", 1, false},
                      CheckCase{"abc_changed_first", 1, "alice.cert", 1, false},
                      CheckCase{"abc_changed_second", 1, "bob.cert", 2, false},
                      CheckCase{"bob_hex_changed_first", 800, "alice.cert", 1, true},
                      CheckCase{"bob_hex_changed_second", 800, "bob.cert", 2, false},
                      CheckCase{"alice_hex_changed_second", 300, "bob.cert", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignTest, AccessorsReadTheFootersAndOnlyMatchingOnes) {
    Sign s;
    s.from_file(Vector("v2_abc_signed2.bin"));
    EXPECT_EQ(s.getUserNick(1), "alice");
    EXPECT_EQ(s.number(), 2);
    EXPECT_EQ(s.getUserNick(2), "bob");
    EXPECT_EQ(s.getSignTime(2), "10.12.2025 14:05:00");
    EXPECT_EQ(s.getUserName(1), Dos866("Иванов И.И."));
    EXPECT_EQ(s.getUserFirm(2), "BETA");
    EXPECT_EQ(s.getSign1(1), "B6690D9DD03C4D9462F7B176443A9D9DA123EB8841596E632C77D86B29C0CA7C");
    EXPECT_EQ(s.getSign4(1), "869473955FA50C6FA116CE588831DFE460CB54AA3C483636329EA2526C6F3F0E");
    EXPECT_EQ(s.getUserNick(3), "");
    EXPECT_EQ(s.getFirstUserNick(), "alice");
    EXPECT_EQ(s.getFirstSignTime(), "10.12.2025 14:03:05");
}

TEST_F(SignTest, ANewestFooterNumberedTenCountsNothing) {
    Sign s;
    AsAlice(s);
    s.signText("abc", 10);
    const std::string ten(s.text());
    s.setupPublicKey(Vector("alice.cert"));
    s.from_file(Write("ten.txt", ten));
    for (int n = 0; n <= 10; ++n) EXPECT_FALSE(s.do_veryfy(n)) << n;
    EXPECT_EQ(s.number(), 0);
}

TEST_F(SignTest, CheckingWithoutPublicKeyRaisesEvenWithoutFooter) {
    Sign s;
    s.from_file(Write("plain.txt", "no footer here"));
    try {
        s.do_veryfy(1);
        FAIL();
    } catch (const SignException& e) {
        EXPECT_STREQ(e.what(), "do_veryfy(): rsa_public is NULL");
    }
    s.setupPublicKey(Vector("alice.cert"));
    EXPECT_FALSE(s.do_veryfy(1));
}

TEST_F(SignTest, SigningNeedsAKeyAndAnIdentity) {
    Sign s;
    s.setUserInfo("alice", "", "");
    EXPECT_THROW(s.signText("abc", 1), SignException);
    Sign withKey;
    withKey.setupPrivateKey(Vector("alice.p8"), "AbCd1234");
    // A signer whose identity was cleared at logout signs nothing.
    withKey.setUserInfo("alice", "", "");
    withKey.clearUserInfo();
    EXPECT_THROW(withKey.signText("abc", 1), SignException);
}

// Tampered parts shorter than their labels and truncated footers: false, and
// never a read outside the text.
TEST_F(SignTest, TruncatedFootersVerifyFalse) {
    const std::string v1 = ReadVector("v1_abc_signed1.bin");
    Sign s;
    s.setupPublicKey(Vector("alice.cert"));
    for (std::size_t cut = 0; cut < v1.size(); cut += 7) {
        s.from_file(Write("cut.txt", v1.substr(0, cut)));
        EXPECT_FALSE(s.do_veryfy(1)) << cut;
        // Until the last hex line is reached the footer's lines are not
        // where signature 1's are.
        if (cut < v1.size() - 64) {
            EXPECT_EQ(s.getUserNick(1), "") << cut;
        }
    }
    std::string shortNick = v1;
    shortNick.replace(shortNick.find("User nick: alice"), 16, "Us");
    s.from_file(Write("short.txt", shortNick));
    EXPECT_FALSE(s.do_veryfy(1));
    // Hex lines of the right place but the wrong length.
    std::string longHex = v1 + "AB";
    s.from_file(Write("long.txt", longHex));
    EXPECT_FALSE(s.do_veryfy(1));
}

// The hexadecimal lines are read in pairs as "%X" reads them: a pair that
// does not start with a digit raises, naming the whole value; one whose
// second character is none reads its first digit alone (and the value then
// does not verify).
std::string LastLines(const std::string& text, int n) {
    std::size_t at = text.size();
    for (int i = 0; i < n; ++i) at = text.rfind('\n', at - 1);
    std::string joined;
    for (char c : text.substr(at))
        if (c != '\n') joined += c;
    return joined;
}

struct HexCase {
    const char* name;
    std::size_t fromEnd;  // the character replaced, counted back from the end
    char by;
    bool raises;
};

class SignHexPairs : public SignTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(SignHexPairs, AreReadAsPercentX) {
    const HexCase& c = GetParam();
    std::string v1 = ReadVector("v1_abc_signed1.bin");
    v1[v1.size() - c.fromEnd] = c.by;
    Sign s;
    s.setupPublicKey(Vector("alice.cert"));
    s.from_file(Write("bad.txt", v1));
    if (!c.raises) {
        EXPECT_FALSE(s.do_veryfy(1));
        return;
    }
    try {
        s.do_veryfy(1);
        FAIL() << "an unreadable pair raises";
    } catch (const SignException& e) {
        EXPECT_EQ(std::string(e.what()), "sign.fromHex: invalid hex string format. hex = " + LastLines(v1, 4));
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, SignHexPairs,
                         ::testing::Values(HexCase{"first_of_a_pair", 2, 'G', true},
                                           HexCase{"second_of_a_pair", 1, 'G', false},
                                           HexCase{"first_of_the_first_pair", 256 + 3, 'x', true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignTest, TextsBeyondTheBufferAreRefused) {
    Sign s;
    AsAlice(s);
    EXPECT_THROW(s.signText(std::string(Sign::kBufferSize - 300, 'x'), 1), SignException);
    s.signText(std::string(Sign::kBufferSize - 600, 'x'), 1);
    EXPECT_THROW(s.from_file(Write("big.txt", std::string(Sign::kBufferSize + 1, 'x'))), SignException);
    s.from_file(Write("fits.txt", std::string(Sign::kBufferSize, 'x')));
    EXPECT_EQ(s.text().size(), Sign::kBufferSize);
    EXPECT_THROW(s.getFileDigest(Vector("AB____101225_report.pdf")), SignException);
}

TEST_F(SignTest, ReadingAMissingFileNamesIt) {
    Sign s;
    try {
        s.from_file(Dir() + "missing.txt");
        FAIL();
    } catch (const SignException& e) {
        EXPECT_EQ(std::string(e.what()), "sign.from_file: can't open. filename = " + Dir() + "missing.txt");
    }
}

struct KeyCase {
    const char* name;
    const char* file;
    const char* password;
};

class SignKeys : public SignTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SignKeys, RefusedKeepsTheEarlierKey) {
    Sign s;
    AsAlice(s);
    const std::string file = std::strchr(GetParam().file, '/') ? GetParam().file : Vector(GetParam().file);
    try {
        s.setupPrivateKey(file, GetParam().password);
        FAIL();
    } catch (const SignException& e) {
        EXPECT_EQ(std::string(e.what()), "Can't setup private key " + file);
    }
    s.signText("abc", 1);
    EXPECT_EQ(s.text(), ReadVector("v1_abc_signed1.bin"));
}

INSTANTIATE_TEST_SUITE_P(Keys, SignKeys,
                         ::testing::Values(KeyCase{"wrong_password", "alice.p8", "AbCd1235"},
                                           KeyCase{"no_password", "alice.p8", ""},
                                           KeyCase{"certificate", "alice.cert", ""},
                                           KeyCase{"missing", "/nonexistent/alice.p8", "AbCd1234"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key of another length is taken; its signature would not fit the
// footer's four lines, so signing with it is refused, and a footer never
// verifies with it.
TEST_F(SignTest, OnlyTenTwentyFourBitRsaKeysSign) {
    const std::string big = Dir() + "big.pem";
    ASSERT_TRUE(Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out '" + big + "'"));
    const std::string cert = Dir() + "big.cert";
    ASSERT_TRUE(Shell("openssl req -new -x509 -key '" + big + "' -subj /CN=big -days 1 -out '" + cert + "'"));
    Sign s;
    AsAlice(s);
    s.setupPrivateKey(big, "");
    s.setupPublicKey(cert);
    EXPECT_TRUE(s.hasPrivateKey());
    EXPECT_TRUE(s.hasPublicKey());
    try {
        s.signText("abc", 1);
        FAIL() << "signed";
    } catch (const SSLException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("libeay32DLL: !RSA_sign code: ", 0), 0u) << e.what();
    }
    s.from_file(Vector("v1_abc_signed1.bin"));
    EXPECT_FALSE(s.do_veryfy(1));
    // An unencrypted 1024-bit key is a key all the same.
    s.setupPrivateKey(Vector("alice.key.pem"), "");
    s.signText("abc", 1);
    EXPECT_EQ(s.text(), ReadVector("v1_abc_signed1.bin"));
}

TEST_F(SignTest, DetachedSignatureOfTheReportIsVectorThree) {
    const std::string file = Write("AB____101225_report.pdf", ReadVector("AB____101225_report.pdf"));
    Sign s;
    AsAlice(s);
    s.do_sign_file_long(file, 1);
    std::string made;
    ASSERT_TRUE(ReadWholeFile(Dir() + "sign_1_AB____101225_report.pdf", made));
    EXPECT_EQ(made, ReadVector("sign_1_AB____101225_report.pdf"));

    Sign v;
    v.setupPublicKey(Vector("alice.cert"));
    EXPECT_TRUE(v.do_verify_file_long(file, 1));
    v.setupPublicKey(Vector("bob.cert"));
    EXPECT_FALSE(v.do_verify_file_long(file, 1));
}

enum class Verdict { Valid, Invalid, Raises };

struct DetachedCase {
    const char* name;
    std::size_t signatureLength;  // the vector cut to this length (0: whole)
    std::size_t flipFileAt;       // 0: the file unchanged
    std::size_t flipSignatureAt;  // 0: the signature file unchanged
    Verdict verdict;
};

class SignDetached : public SignTest, public ::testing::WithParamInterface<DetachedCase> {};

TEST_P(SignDetached, ChecksTheFileAgainstItsSignature) {
    const DetachedCase& c = GetParam();
    std::string file = ReadVector("AB____101225_report.pdf");
    std::string signature = ReadVector("sign_1_AB____101225_report.pdf");
    if (c.flipFileAt) file[c.flipFileAt] ^= 0x20;
    if (c.flipSignatureAt) signature[c.flipSignatureAt] ^= 0x01;
    if (c.signatureLength) signature.resize(c.signatureLength);
    const std::string path = Write("AB____101225_report.pdf", file);
    Write("sign_1_AB____101225_report.pdf", signature);
    Sign v;
    v.setupPublicKey(Vector("alice.cert"));
    if (c.verdict == Verdict::Raises) {
        try {
            v.do_verify_file_long(path, 1);
            FAIL() << "an unreadable hexadecimal pair raises";
        } catch (const SignException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("sign.fromHex: invalid hex string format. hex = ", 0), 0u) << e.what();
        }
        return;
    }
    EXPECT_EQ(v.do_verify_file_long(path, 1), c.verdict == Verdict::Valid);
}

// The signature file holds a 166-byte head (its first 0x0A at 0 and 1, the
// last before the hexadecimal lines at 166) and four lines of 65 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, SignDetached,
    ::testing::Values(DetachedCase{"intact", 0, 0, 0, Verdict::Valid},
                      DetachedCase{"first_byte", 0, 1, 0, Verdict::Invalid},
                      DetachedCase{"last_byte", 0, 9999, 0, Verdict::Invalid},
                      DetachedCase{"head_changed", 0, 0, 60, Verdict::Invalid},
                      // '6' becomes '7': the value still reads, and does not verify.
                      DetachedCase{"value_changed", 0, 0, 395, Verdict::Invalid},
                      // 'A' becomes '@' at the start of a pair.
                      DetachedCase{"value_unreadable", 0, 0, 400, Verdict::Raises},
                      DetachedCase{"one_short_of_the_tail", 259, 0, 0, Verdict::Invalid},
                      DetachedCase{"tail_only", 260, 0, 0, Verdict::Invalid},
                      DetachedCase{"empty", 1, 0, 0, Verdict::Invalid},
                      // The footer's last line joins the first hexadecimal line: no
                      // header is where signature 1's would be, and no value is read.
                      DetachedCase{"newline_missing", 0, 0, 166, Verdict::Invalid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignTest, DetachedSignatureMissingIsNamed) {
    const std::string file = Write("doc.pdf", "x");
    Sign v;
    v.setupPublicKey(Vector("alice.cert"));
    try {
        v.do_verify_file_long(file, 1);
        FAIL();
    } catch (const SignException& e) {
        EXPECT_EQ(std::string(e.what()), "sign.from_file: can't open. filename = " + Dir() + "sign_1_doc.pdf");
    }
    Sign none;
    EXPECT_THROW(none.do_verify_file_long(file, 1), SignException);
    EXPECT_THROW(none.do_sign_file_long(Dir() + "missing.pdf", 1), SignException);
}

TEST(SignFileName, BesideTheFile) {
    EXPECT_EQ(Sign::getSignFileName("/a/b/report.pdf", 1), "/a/b/sign_1_report.pdf");
    EXPECT_EQ(Sign::getSignFileName("report.pdf", 12), "sign_12_report.pdf");
}

struct DigestCase {
    const char* name;
    std::string content;
    const char* digest;
};

class ChainedDigest : public SignTest, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(ChainedDigest, IsVectorFour) {
    EXPECT_EQ(Hex(ChainedFileDigest(Write("f.bin", GetParam().content))), GetParam().digest);
}

const char kAbc[] = "D4AEF3EC02DCC2B9ECCBAC13C77333DEF5DDB56E25D1E9BB51EFDC5B8A9A637E72508965";
const char kA8192[] = "74C38B0FA2482F0B5BB9ABBA08E3EB64FF1C4D90FBA6D8B0A9226B0D335F280162E81774";

INSTANTIATE_TEST_SUITE_P(
    Sizes, ChainedDigest,
    ::testing::Values(
        DigestCase{"empty", "", "91C22E1A44C4EFC5B8915AC191C972239D62E3C185B34006EAD034F6B6B4F917F40E5FF0"},
        DigestCase{"abc", "abc", kAbc},
        // The stale tail: trailing bytes equal to what the block held digest alike.
        DigestCase{"abc_zeros", std::string("abc\0\0", 5), kAbc},
        DigestCase{"a8191", std::string(8191, 'A'),
                   "05545CD740757D2530C76371CD0B8802269557696BEA895C0B76D5F16E217010951FA7B2"},
        DigestCase{"a8192", std::string(8192, 'A'), kA8192}, DigestCase{"a8193", std::string(8193, 'A'), kA8192},
        DigestCase{"a16384", std::string(16384, 'A'),
                   "041758C7A7D2CA249D060A68FABC45AD0DC55F151D3A8C05D31816004D0D69B8F0E7FAB2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignTest, ChainedDigestOfTheReportIsVectorThreesD) {
    EXPECT_EQ(Hex(ChainedFileDigest(Vector("AB____101225_report.pdf"))),
              "91F15C535FE5C95E03E93611104269650BB4ECB77DB3A3288803DE1B8E66BFC4D70CF306");
    EXPECT_THROW(ChainedFileDigest(Dir() + "missing"), SignException);
}

// The command line as the peer: it verifies the value we make over the 36
// bytes, and a value it makes over a footer of ours checks here.
TEST_F(SignTest, OpensslVerifiesWhatWeSign) {
    Sign s;
    AsAlice(s);
    SetTime(2026, 1, 2, 3, 4, 5);
    s.signText("some order text", 1);
    const std::string signedText(s.text());
    const std::string content = Write("content.bin", signedText.substr(0, signedText.size() - Sign::kHexTail));
    Sign reader;
    reader.from_file(Write("signed.bin", signedText));
    const std::string hex = reader.getSign1(1) + reader.getSign2(1) + reader.getSign3(1) + reader.getSign4(1);
    ASSERT_EQ(hex.size(), 256u);
    const std::string d = Dir();
    ASSERT_TRUE(Shell("openssl dgst -sha1 -binary '" + content + "' > '" + d + "d36' && openssl dgst -md5 -binary '" +
                    content + "' >> '" + d + "d36' && echo " + hex + " | xxd -r -p > '" + d + "sig'"));
    EXPECT_TRUE(Shell("openssl pkeyutl -verify -certin -inkey '" + Vector("alice.cert") + "' -in '" + d +
                    "d36' -sigfile '" + d + "sig'"));
    EXPECT_FALSE(Shell("openssl pkeyutl -verify -certin -inkey '" + Vector("bob.cert") + "' -in '" + d +
                     "d36' -sigfile '" + d + "sig'"));
}

TEST_F(SignTest, WeCheckWhatOpensslSigns) {
    Sign s;
    s.setUserInfo("bob", Dos866("Петров П.П."), "BETA");
    s.setNumber(1);
    s.appendFooter("made elsewhere");
    const std::string head(s.text());
    const std::string d = Dir();
    const std::string content = Write("head.bin", head);
    ASSERT_TRUE(Shell("openssl dgst -sha1 -binary '" + content + "' > '" + d + "d36' && openssl dgst -md5 -binary '" +
                    content + "' >> '" + d + "d36' && openssl pkeyutl -sign -inkey '" + Vector("bob.key.pem") +
                    "' -in '" + d + "d36' -out '" + d + "sig' && xxd -p -u -c 32 '" + d + "sig' > '" + d +
                    "hex'"));
    std::string hexLines;
    ASSERT_TRUE(ReadWholeFile(d + "hex", hexLines));
    std::string text = head;
    for (std::size_t at = 0; at + 64 <= hexLines.size(); at += 65) text += "\n" + hexLines.substr(at, 64);
    Sign v;
    v.setupPublicKey(Vector("bob.cert"));
    v.from_file(Write("theirs.txt", text));
    EXPECT_TRUE(v.do_veryfy(1));
    v.setupPublicKey(Vector("alice.cert"));
    EXPECT_FALSE(v.do_veryfy(1));
}

TEST_F(SignTest, AFailedCheckLeavesAPrivateErrorFile) {
    Sign v;
    v.setupPublicKey(Vector("bob.cert"));
    v.from_file(Vector("v1_abc_signed1.bin"));
    EXPECT_FALSE(v.do_veryfy(1));
    struct stat st {};
    ASSERT_EQ(::stat((DataFolderPath(DF_Protocol) + "RSA_verify").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The check's error file cannot be written (a file stands where the
// protocol folder should be): that failure is reported, not the check's.
TEST_F(SignTest, AnErrorFileThatCannotBeWrittenIsReported) {
    std::string folder = DataFolderPath(DF_Protocol);
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WriteFileAtomically(folder, "not a folder"));
    Sign v;
    v.setupPublicKey(Vector("bob.cert"));
    v.from_file(Vector("v1_abc_signed1.bin"));
    try {
        v.do_veryfy(1);
        ADD_FAILURE() << "answered";
    } catch (const SSLException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("libeay32DLL: !BIO_new_file code: ", 0), 0u) << e.what();
    }
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
}

}  // namespace
