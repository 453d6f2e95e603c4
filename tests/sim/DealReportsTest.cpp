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
#include "sim/core/DealReports.h"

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

TEST_F(ExchangeSignature, AKeyThatDoesNotLoadSignsNothing) {
    EXPECT_THROW(sim::SignAsExchange(dir_ + "missing.pem", "x", "14.03.2025 10:07:02"), std::runtime_error);
    Write("junk.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    EXPECT_THROW(sim::SignAsExchange(dir_ + "junk.pem", "x", "14.03.2025 10:07:02"), std::runtime_error);
}

}  // namespace
