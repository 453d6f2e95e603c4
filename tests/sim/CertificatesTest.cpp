// The simulator as the exchange's CA: requests checked and signed with the
// CA's key into certificates the OpenSSL command line accepts, and a nick's
// certificate answered by file operation 10.
#include "sim/engine/Certificates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "sim/engine/Protocol.h"
#include "tests/support/TestEnv.h"

namespace sim {
namespace {

// The closing slash matters, since file names are appended to this directly.
std::string Vectors() { return testenv::DataPath() + "vectors/security/"; }

// Opened as binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string and no error, so a missing vector shows up only in a later check.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture is built anew for each test, so certificates issued in one are not known in another.
class Authority : public ::testing::Test {
protected:
    // An expectation, because the library's fatal assertions return from the function and cannot
    // be used in a constructor.
    Authority() { EXPECT_TRUE(ca.Load(Vectors())); }
    CertificateAuthority ca;
    testenv::TempDir dir{"ca"};
};

TEST_F(Authority, IssuesACertificateTheCaVerifies) {
    std::string why;
    const auto pem = ca.Issue(ReadFile(Vectors() + "alice.p10"), "alice", why);
    ASSERT_TRUE(pem) << why;
    const std::string file = dir.path() + "alice.cert";
    // The stream is a temporary: it is closed at the end of this statement, so the whole
    // certificate is on disk before the command below reads it.
    std::ofstream(file) << *pem;
    EXPECT_EQ(std::system(("openssl verify -CAfile '" + Vectors() + "ca.cert' '" + file + "' >/dev/null 2>&1").c_str()),
              0);
    EXPECT_EQ(ca.CertificateOf("alice"), *pem);
    EXPECT_EQ(ca.Issued("alice"), *pem);
    EXPECT_EQ(ca.Issued("bob"), "") << "bob's certificate lies in the folder; none was issued here";
}

TEST_F(Authority, RefusesARequestForAnotherNickOrNoRequest) {
    std::string why;
    EXPECT_FALSE(ca.Issue(ReadFile(Vectors() + "alice.p10"), "bob", why));
    EXPECT_EQ(why, "the request names alice, not bob");
    EXPECT_FALSE(ca.Issue("not a request", "alice", why));
    CertificateAuthority none;
    // The new folder holds no CA files, so loading fails, and the authority must then refuse even
    // the request that the loaded one accepts.
    EXPECT_FALSE(none.Load(dir.path()));
    EXPECT_FALSE(none.Issue(ReadFile(Vectors() + "alice.p10"), "alice", why));
}

TEST_F(Authority, AnswersARequestLetterWithTheCaImage) {
    const std::string request = Writer()
                                    .Char(kFileOperation)
                                    .Char(6)
                                    .Text("/home/u/Protocol/tmp/")
                                    .Text("alice.p10")
                                    .Blob(ReadFile(Vectors() + "alice.p10"))
                                    .Body();
    // Answer takes the operation number as an argument and expects the reader just past it, so the
    // letter's two leading characters are read off first.
    Reader r(request);
    r.Char();
    r.Char();
    std::string note;
    const std::string answer = ca.Answer(6, r, note, std::nullopt);
    EXPECT_EQ(note, "certificate issued for alice");
    Reader a(answer);
    EXPECT_EQ(a.Char(), kFile);
    EXPECT_EQ(a.Char(), 8);
    EXPECT_EQ(a.Text(), "");
    EXPECT_EQ(a.Text(), "ca.cert");
    EXPECT_EQ(a.Blob(), ReadFile(Vectors() + "ca.cert"));
}

TEST_F(Authority, AnswersANicksCertificateOrNone) {
    // Builds the letter and answers it as the server would; the optional name replaces the file
    // name in the answer, while the certificate is still looked up by nick.
    auto ask = [&](const std::string& nick, const std::optional<std::string>& fileName = std::nullopt) {
        const std::string letter = Writer().Char(kFileOperation).Char(10).Text(nick).Text("10.12.2025-14:03:05").Body();
        Reader r(letter);
        r.Char();
        r.Char();
        std::string note;
        return ca.Answer(10, r, note, fileName);
    };
    const std::string bob = ask("bob");
    Reader found(bob);
    found.Char();
    found.Char();
    EXPECT_EQ(found.Long(), 2);
    EXPECT_EQ(found.Text(), "");
    EXPECT_EQ(found.Text(), "bob.cert");
    EXPECT_EQ(found.Blob(), ReadFile(Vectors() + "bob.cert"));
    // A test's fault: the certificate goes under another name.
    const std::string renamed = ask("bob", "..");
    Reader faulty(renamed);
    faulty.Char();
    faulty.Char();
    EXPECT_EQ(faulty.Long(), 2);
    EXPECT_EQ(faulty.Text(), "");
    EXPECT_EQ(faulty.Text(), "..");
    EXPECT_EQ(faulty.Blob(), ReadFile(Vectors() + "bob.cert"));
    // A nick with path characters is answered like an unknown one: a 0 where a found certificate
    // has 2, and nothing after it.
    for (const char* nick : {"nobody", "../ca", "a/b"}) {
        const std::string answer = ask(nick);
        Reader none(answer);
        none.Char();
        none.Char();
        EXPECT_EQ(none.Long(), 0) << nick;
        EXPECT_TRUE(none.AtEnd());
    }
}

}  // namespace
}  // namespace sim
