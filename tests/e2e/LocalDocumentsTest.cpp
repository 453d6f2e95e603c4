// A received document's signatures over TLS against the simulator: the
// exchange signs each document it hands out (its detached signature comes
// after the receipt), the terminal checks it valid with the certificate it
// asks for, and invalid once the document changed; the user's
// countersignature goes to the server, which keeps it, and the openssl
// command line verifies it with the user's certificate.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Folders.h"
#include "documents/LocalDocumentsHost.h"
#include "net/FileTransfer.h"
#include "net/IoFile.h"
#include "net/Letter.h"
#include "net/SignWrappers.h"
#include "platform/Paths.h"
#include "sim/engine/DealReports.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/OpenSslCli.h"


namespace e2e {
namespace {

// Keeps only the paths of ended downloads and ignores the other window calls. The tests wait on
// that list and compare it, so a path reported twice would show up as an extra entry.
class DownloadWindows : public IFileWindows {
public:
    void FileListArrived(const std::vector<std::string>&) override {}
    void FileSectionArrived(int, int) override {}
    void FileDownloadEnded(const std::string& path) override { ended.push_back(path); }
    bool HasLocalDocuments() const override { return false; }
    void ShowLocalDocuments() override {}
    void ShowServerFiles(bool) override {}
    void ShowTransitReport(const std::vector<std::string>&) override {}
    std::vector<std::string> ended;
};

// Makes the asynchronous certificate letter look like a plain call: Request sends it and runs the
// event loop until the answer is counted, so a signature check can use the returned path at once.
class Certificates final : public ICertificateForm {
public:
    explicit Certificates(Terminal& t) : t_(t) {}
    std::string Request(const std::string& nick, const std::string& signTime) override {
        GetCert(t_.protocol, t_.keys, nick, signTime);
        // Read after GetCert, so the wait is for the count as it stands with this request sent. An
        // answer to an earlier request leaves CertificatesAnswered below it.
        const unsigned request = t_.keys.CertificatesAsked;
        RunUntil([&] { return t_.keys.CertificatesAnswered >= request; });
        return t_.keys.AnsweredCertificate;
    }

private:
    Terminal& t_;
};

// Turns each pair of hex digits into one byte: "0a1f" gives 0x0a and 0x1f, and an odd last digit
// is dropped. Line breaks must be taken out first, since they would shift the pairs.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

class LocalDocuments : public TlsE2eTest {
protected:
    // Relative to the incoming folder, day folder included, while kSecond is a bare name because
    // the server keeps signatures by name alone. The 25-03-14 of the server path becomes the local
    // folder 14-03-2025.
    static constexpr const char* kFirst = "14-03-2025/sign_1_AIN0000001140325.PDF";
    static constexpr const char* kSecond = "sign_2_AIN0000001140325.PDF";
    static constexpr const char* kServerPath = "docs_pdf/actual/ALFA_/25-03-14/AIN0000001140325.PDF";
    static constexpr const char* kCommonPath = "docs_pdf/common/rules.pdf";

    void SetUp() override {
        TlsE2eTest::SetUp();
        ClearReceived();
        // A repeatable binary pattern, long enough for the test that alters byte 20000. Values run
        // from 0 to 250: i = 8 gives 248, i = 9 gives 279 - 251 = 28.
        for (int i = 0; i < 30000; ++i) document_ += static_cast<char>(i * 31 % 251);
        OnServer([&](sim::Server& s) {
            s.config().keysFolder = server_.path();
            s.files().Put(kServerPath, document_);
            s.files().Put(kCommonPath, document_);
        });
        files_ = std::make_unique<TFileTransfer>(terminal->protocol, windows_);
        certificates_ = std::make_unique<Certificates>(*terminal);
        // The host gets the form through a callback that returns a reference, so certificates_
        // must live as long as the host may ask for a certificate.
        host_ = std::make_unique<TLocalDocumentsHost>(terminal->protocol, terminal->keys,
                                                      [this]() -> ICertificateForm& { return *certificates_; });
        ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    }
    void TearDown() override {
        // The host and the transfer were built on the terminal's protocol, so they go before the
        // base class takes its own parts down.
        host_.reset();
        files_.reset();
        ClearReceived();
        TlsE2eTest::TearDown();
    }
    // Runs before and after each test, because the waits only look whether a signature file
    // exists: one left from an earlier run would end them at once. Removing what is not there is
    // no error.
    static void ClearReceived() {
        std::filesystem::remove_all(DataFolderPath(DF_IncomingPDF) + "14-03-2025");
        for (const char* name : {"rules.pdf", "sign_1_rules.pdf"}) std::filesystem::remove(DataFolderPath(DF_CommonFiles) + name);
    }
    // Downloads the document and waits for the exchange's signature of it.
    std::string Receive() {
        files_->StartDownload(kServerPath);
        std::string local = DataFolderPath(DF_IncomingPDF) + "14-03-2025/AIN0000001140325.PDF";
        // Two waits, because the signature comes after the document's own download has ended. They
        // are EXPECTs since a gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(RunUntil([&] { return !windows_.ended.empty(); }));
        EXPECT_TRUE(RunUntil([&] { return fileExists(DataFolderPath(DF_IncomingPDF) + kFirst); }));
        return local;
    }

    std::string document_;
    DownloadWindows windows_;
    std::unique_ptr<TFileTransfer> files_;
    std::unique_ptr<Certificates> certificates_;
    std::unique_ptr<TLocalDocumentsHost> host_;
};

TEST_F(LocalDocuments, TheExchangesSignatureChecksValidAndAChangedDocumentDoesNot) {
    const std::string local = Receive();
    // The number picks the signature: 1 is the exchange's, 2 the user's countersignature. One that
    // is not there yet throws instead of answering invalid.
    const localdocs::CheckResult r = host_->CheckSignature(local, 1);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.nick, "Zarq");
    EXPECT_THROW(host_->CheckSignature(local, 2), SignException) << "no countersignature yet";
    std::string bytes = document_;
    // Flips a single bit and keeps the length, so only the content can give the change away: byte
    // 20000 is 20000 * 31 % 251 = 30 and becomes 31.
    bytes[20000] ^= 1;
    ASSERT_TRUE(WriteFileAtomically(local, bytes));
    EXPECT_FALSE(host_->CheckSignature(local, 1).valid);
}

// A common file goes to the common files, and the exchange's signature of
// it beside it, where the check looks for it.
TEST_F(LocalDocuments, ACommonFilesSignatureLiesBesideItAndChecksValid) {
    files_->StartDownload(kCommonPath);
    const std::string local = DataFolderPath(DF_CommonFiles) + "rules.pdf";
    ASSERT_TRUE(RunUntil([&] { return fileExists(DataFolderPath(DF_CommonFiles) + "sign_1_rules.pdf"); }));
    // By now the signature has arrived too, so this also shows that it is not reported as a
    // download of its own.
    EXPECT_EQ(windows_.ended, std::vector<std::string>{local});
    EXPECT_TRUE(host_->CheckSignature(local, 1).valid);
    // A day folder named like 14-03-2025 but with day, month and year empty would be "--20". This
    // path holds no date, so no such folder may appear.
    EXPECT_FALSE(std::filesystem::exists(DataFolderPath(DF_IncomingPDF) + "--20"));
}

TEST_F(LocalDocuments, TheCountersignatureReachesTheServerAndOpensslVerifiesIt) {
    const std::string local = Receive();
    const std::size_t before = log.lines.size();
    host_->Countersign(local);
    for (std::size_t i = before; i < log.lines.size(); ++i)
        EXPECT_EQ(log.lines[i].find("Countersigned"), std::string::npos) << "the sending is not logged: " << log.lines[i];
    const std::string name = kSecond;
    // Asserted, so the at() calls below run only once the entry is there.
    ASSERT_TRUE(RunUntil([&] { return OnServer([&](sim::Server& s) { return s.files().Signatures().count(name) == 1; }); }));
    // make_pair copies both strings, so they can be used after the call into the server has ended.
    const auto [signature, folder] = OnServer([&](sim::Server& s) {
        return std::make_pair(s.files().Signatures().at(name), s.files().SignatureFolders().at(name));
    });
    EXPECT_EQ(folder, "IncomingPDF\\14-03-2025\\") << "the folder under the data folder, not the user's path";
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(DataFolderPath(DF_IncomingPDF) + "14-03-2025/" + name, kept));
    EXPECT_EQ(signature, kept);
    EXPECT_NE(signature.find("User nick: trader"), std::string::npos);
    EXPECT_NE(signature.find("signed (2)"), std::string::npos);
    // The signed bytes: the footer up to its hex lines, then the document's chained digest.
    ASSERT_GT(signature.size(), 260u);
    // The last 260 characters are the hex lines, and all before them is signed text. The size
    // check above keeps the unsigned subtraction from wrapping round.
    const std::string footer = signature.substr(0, signature.size() - 260);
    std::string hex;
    for (char c : signature.substr(signature.size() - 260))
        if (c != '\n') hex += c;
    testenv::TempDir dir("countersign");
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before openssl reads them.
    std::ofstream(dir.path() + "signed", std::ios::binary) << footer + sim::ChainedDigest(document_);
    std::ofstream(dir.path() + "sig", std::ios::binary) << FromHex(hex);
    // Holds the 20 bytes of SHA-1 followed by the 16 of MD5, 36 in all. The order matters, as the
    // signature covers the joined digests.
    const std::string d = dir.path() + "d36";
    std::string out;
    ASSERT_EQ(testenv::Openssl("dgst -sha1 -binary -out '" + d + "1' '" + dir.path() + "signed'"), 0);
    ASSERT_EQ(testenv::Openssl("dgst -md5 -binary -out '" + d + "2' '" + dir.path() + "signed'"), 0);
    ASSERT_TRUE(std::system(("cat '" + d + "1' '" + d + "2' > '" + d + "'").c_str()) == 0);
    // No digest is named, so pkeyutl checks the 36 bytes as they stand and does not hash them
    // again.
    EXPECT_EQ(testenv::Openssl("pkeyutl -verify -certin -inkey '" + server_.path() + "trader.cert' -in '" + d +
                                   "' -sigfile '" + dir.path() + "sig'",
                               &out),
              0)
        << out;
    // And the terminal's own check of it, with the certificate the server hands out.
    EXPECT_TRUE(host_->CheckSignature(local, 2).valid);
}

}  // namespace
}  // namespace e2e
