// The exchange's signature on the deal reports the simulator hands out,
// checked by the openssl command line: the digest SHA-1 || MD5 of the text
// up to the "User firm: " line, signed without a DigestInfo, verifies with
// the trading server's certificate, and a changed byte does not.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/CodePage.h"
#include "sim/engine/DealReports.h"

namespace {

namespace fs = std::filesystem;

const std::string kVectors = std::string(ZARQ_SOURCE_DIR) + "/tests/vectors/security/";

class ExchangeSignature : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "exchsign-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    // Runs a shell line in the folder; its exit status.
    int Run(const std::string& line) {
        const int status = std::system(("cd '" + dir_ + "' && (" + line + ") >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Whether openssl verifies the signed text's last four lines over the
    // digest of what comes before them.
    bool OpensslVerifies(const std::string& signedText) {
        const std::size_t head = signedText.size() - 260;
        std::string value;
        for (std::size_t i = head; i < signedText.size(); i += 65) {
            EXPECT_EQ(signedText[i], '\n');
            for (std::size_t k = i + 1; k < i + 65; k += 2) value += static_cast<char>(std::stoi(signedText.substr(k, 2), nullptr, 16));
        }
        Write("text.bin", signedText.substr(0, head));
        Write("sig.bin", value);
        if (Run("openssl dgst -sha1 -binary text.bin > d36.bin && openssl dgst -md5 -binary text.bin >> d36.bin") != 0)
            return false;
        return Run("openssl pkeyutl -verify -certin -inkey '" + kVectors +
                   "ts.cert' -pkeyopt digest:md5-sha1 -in d36.bin -sigfile sig.bin") == 0;
    }

    std::string dir_;
};

TEST_F(ExchangeSignature, OpensslVerifiesTheFooterAndRefusesAChangedByte) {
    const std::string lines = FromUtf8(CodePage::Dos866, "Покупка\r\n1 000\r\n");
    const std::string text = sim::SignAsExchange(kVectors + "ts.key.pem", lines, "14.03.2025 10:07:02");
    ASSERT_EQ(text.rfind(lines + "\n\n", 0), 0u) << "the document, then a blank line and the footer";
    const std::string footer = text.substr(lines.size() + 1);
    const std::string label = FromUtf8(CodePage::Dos866, "--- Подписано электронной подписью (1)");
    EXPECT_EQ(footer.rfind("\n" + label + "\n--- Has been electronically signed (1)\nSign time: 14.03.2025 10:07:02\n"
                           "User nick: Zarq\nUser name: ",
                           0),
              0u);
    EXPECT_TRUE(OpensslVerifies(text));
    std::string changed = text;
    changed[2] ^= 1;
    EXPECT_FALSE(OpensslVerifies(changed));
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

TEST(ExchangeFileDigest, ChainsBlocksAsTheVectorsDo) {
    struct Case {
        std::string bytes;
        const char* digest;
    } cases[] = {{"", "91C22E1A44C4EFC5B8915AC191C972239D62E3C185B34006EAD034F6B6B4F917F40E5FF0"},
                 {"abc", "D4AEF3EC02DCC2B9ECCBAC13C77333DEF5DDB56E25D1E9BB51EFDC5B8A9A637E72508965"},
                 {std::string(8191, 'A'), "05545CD740757D2530C76371CD0B8802269557696BEA895C0B76D5F16E217010951FA7B2"},
                 {std::string(8193, 'A'), "74C38B0FA2482F0B5BB9ABBA08E3EB64FF1C4D90FBA6D8B0A9226B0D335F280162E81774"},
                 {std::string(16384, 'A'), "041758C7A7D2CA249D060A68FABC45AD0DC55F151D3A8C05D31816004D0D69B8F0E7FAB2"}};
    for (const Case& c : cases) EXPECT_EQ(Hex(sim::ChainedDigest(c.bytes)), c.digest) << c.bytes.size();
}

// The detached signature of a document: the footer of an empty text and
// the document's chained digest, verified by openssl; a changed document
// no longer matches.
TEST_F(ExchangeSignature, OpensslVerifiesADocumentsDetachedSignature) {
    std::string document(20000, '\0');
    for (std::size_t i = 0; i < document.size(); ++i) document[i] = static_cast<char>(i * 7 % 251);
    const std::string file = sim::SignFileAsExchange(kVectors + "ts.key.pem", document, "14.03.2025 18:02:11");
    ASSERT_EQ(file.rfind("\n\n", 0), 0u) << "a signature file begins with the empty text's blank line";
    const std::string head = file.substr(0, file.size() - 260);
    std::string changed = document;
    changed[15000] ^= 1;
    for (const auto& [doc, valid] : {std::pair{document, true}, std::pair{changed, false}}) {
        std::string value;
        for (std::size_t i = head.size(); i < file.size(); i += 65)
            for (std::size_t k = i + 1; k < i + 65; k += 2) value += static_cast<char>(std::stoi(file.substr(k, 2), nullptr, 16));
        Write("signed.bin", head + sim::ChainedDigest(doc));
        Write("sig.bin", value);
        ASSERT_EQ(Run("openssl dgst -sha1 -binary signed.bin > d36.bin && openssl dgst -md5 -binary signed.bin >> d36.bin"), 0);
        EXPECT_EQ(Run("openssl pkeyutl -verify -certin -inkey '" + kVectors + "ts.cert' -in d36.bin -sigfile sig.bin") == 0,
                  valid);
    }
}

TEST_F(ExchangeSignature, AKeyThatDoesNotLoadSignsNothing) {
    EXPECT_THROW(sim::SignAsExchange(dir_ + "missing.pem", "x", "14.03.2025 10:07:02"), std::runtime_error);
    Write("junk.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    EXPECT_THROW(sim::SignAsExchange(dir_ + "junk.pem", "x", "14.03.2025 10:07:02"), std::runtime_error);
}

}  // namespace
