// Signing as the logged-in user and checking received signatures through
// the certificate the server answers: the identity by the user's kind, the
// exchange's own nick, and checks that fail closed when no certificate came.
#include "net/SignWrappers.h"

#include <functional>
#include <vector>

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "core/ItemReg.h"
#include "market/Firms.h"
#include "market/Users.h"
#include "platform/Clock.h"
#include "tests/net/SignFixture.h"
#include "tests/support/QuietRefreshLink.h"
#include "tests/support/SessionState.h"

using namespace signtest;

namespace {

// Takes the place of the form that asks the server for a signer's certificate. Each request is
// kept as "nick|signTime", so a test can check whose certificate was wanted and for what moment.
class FakeCertificates : public ICertificateForm {
public:
    std::string Request(const std::string& nick, const std::string& signTime) override {
        asked.push_back(nick + "|" + signTime);
        // The hook runs before the answer is read, so it can change the answer as well as the
        // state the caller had set up before it asked.
        if (whileWaiting) whileWaiting();
        return answer;
    }
    std::vector<std::string> asked;
    // Left empty, it plays a request to which no certificate came.
    std::string answer;
    std::function<void()> whileWaiting;
};

class SignWrappers : public SignTest {
protected:
    // The standard groups are made and the session is installed before the first FindGroup call,
    // and the firm goes into group 4 afterwards. Both users and firms are later looked up through
    // this session.
    SignWrappers() {
        session_.RootGroups.CreateStandard();
        previous_ = InstallPart(&TSessionParts::Session, &session_);
        // The server's clock the signing test set, in this session too.
        session_.State.ServerDate = ownSession_.session.State.ServerDate;
        session_.State.ServerTime = ownSession_.session.State.ServerTime;
        // The two names differ on purpose: a signature by a user of firm 10 must carry the
        // LongCode "ALFA", so "ALFA firm" in its place would show that the wrong field was taken.
        auto* firm = new TFirm(10, FindGroup(4));
        firm->NickName = "ALFA firm";
        firm->LongCode = "ALFA";
        EXPECT_EQ(FindGroup(4)->Add(firm), 0);
        // The exchange's own nick is cut from this name: "ts.cert" gives "ts".
        keys.ts_cert_filename = "ts.cert";
        // Records true when the wait cursor goes on and false when it comes back, so a complete
        // check leaves the pair {true, false}.
        SetCursorHandler([this](bool wait) { cursor.push_back(wait); });
    }
    // The cursor handler holds `this`, so it is taken off before the members die. The groups are
    // emptied while this session is still installed, and the earlier session is put back last.
    ~SignWrappers() override {
        SetCursorHandler(nullptr);
        session_.RootGroups.Clear();
        ClearGroupPaths();
        InstallPart(&TSessionParts::Session, previous_);
    }
    // Puts a user of class U into the users' group and marks the session as logged in under that
    // nick. The reference lets the caller fill in more fields after the user has been added; the
    // fixture does not delete the user itself.
    template <class U>
    U& LogIn(std::uint32_t id, const std::string& nick) {
        auto* user = new U(id, FindGroup(TUser::UsersGid));
        // The user is found by the nick its columns show.
        TItemReg::MakeColumnsOf(*user);
        user->NickName = nick;
        EXPECT_EQ(FindGroup(TUser::UsersGid)->Add(user), 0);
        // The kind decides what identity InitSignUser gives: a trader's own name and firm, fixed
        // texts for root, a refusal for an operator.
        testenv::SetUserType(user->Kind());
        session_.State.LoggedIn = true;
        session_.State.LoginNick = nick;
        // The same number as the firm that the constructor adds.
        session_.State.UserFirmId = 10;
        session_.Refresh.Resume();
        return *user;
    }
    // A trader whose FirmNumber 10 leads to the firm with the code "ALFA". The name is Cyrillic,
    // so its encoding in the signed text is tested too.
    TTradUser& LogInAlice() {
        auto& alice = LogIn<TTradUser>(1, "alice");
        alice.UserName = "Иванов И.И.";
        alice.FirmNumber = 10;
        return alice;
    }

    KeyState keys;
    FakeCertificates certificates;
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    std::vector<bool> cursor;

private:
    testenv::QuietRefreshLink link_;
    FakeClock clock_;
    TSession session_{link_, clock_};
    TSession* previous_ = nullptr;
};

TEST_F(SignWrappers, ATraderSignsWithNameAndFirmIn866) {
    LogInAlice();
    keys.UserSigner.setupPrivateKey(Vector("alice.p8"), "AbCd1234");
    const TSignatureParts parts = SignUserText(keys, "abc");
    // The whole signed text is compared byte by byte with a stored one. That works because the
    // session's server clock is fixed; a changed time, name encoding or field order would all show
    // here.
    EXPECT_EQ(keys.UserSigner.text(), ReadVector("v1_abc_signed1.bin"));
    // The session's ServerDate and ServerTime, which the constructor copied from the base
    // fixture's session.
    EXPECT_EQ(parts.time, "10.12.2025 14:03:05");
    EXPECT_EQ(parts.nick, "alice");
    EXPECT_EQ(parts.name, "Иванов И.И.");
    EXPECT_EQ(parts.firm, "ALFA");
    // Each piece compared has 64 hex digits, which is 32 bytes of the signature.
    EXPECT_EQ(parts.hex[0], "B6690D9DD03C4D9462F7B176443A9D9DA123EB8841596E632C77D86B29C0CA7C");
    EXPECT_EQ(parts.hex[3], "869473955FA50C6FA116CE588831DFE460CB54AA3C483636329EA2526C6F3F0E");
}

TEST_F(SignWrappers, RootSignsUnderFixedTexts) {
    LogIn<TRootUser>(1, "root");
    // The identity has to be in place before signText, which writes it into the signature; the
    // getters below then read signature 1 back.
    ASSERT_TRUE(InitSignUser(keys.UserSigner));
    keys.UserSigner.setupPrivateKey(Vector("alice.key.pem"), "");
    keys.UserSigner.signText("x", 1);
    EXPECT_EQ(keys.UserSigner.getUserName(1), "root username");
    EXPECT_EQ(keys.UserSigner.getUserFirm(1), "root userfirm");
    EXPECT_EQ(keys.UserSigner.getUserNick(1), "root");
}

// An identity left from an earlier user would misstate who signed: a kind
// that may not sign, or no user at all, leaves none.
TEST_F(SignWrappers, AnOperatorMayNotSignAndKeepsNoEarlierIdentity) {
    // An identity and a working key are both planted first, so the refusal below can come from
    // nothing but the user's kind.
    keys.UserSigner.setUserInfo("alice", "A", "ALFA");
    keys.UserSigner.setupPrivateKey(Vector("alice.p8"), "AbCd1234");
    LogIn<TOperUser>(2, "oper");
    EXPECT_FALSE(InitSignUser(keys.UserSigner));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Wrong user type for signing document!");
    EXPECT_FALSE(keys.UserSigner.hasUserInfo());
    // The key is still there, but without an identity the signing raises.
    EXPECT_THROW(SignUserText(keys, "abc"), SignException);
}

TEST_F(SignWrappers, NobodyLoggedInSignsNothing) {
    keys.UserSigner.setupPrivateKey(Vector("alice.p8"), "AbCd1234");
    keys.UserSigner.setUserInfo("alice", "A", "ALFA");
    // LogIn was not called here. The planted identity is dropped although the call raises, and
    // unlike the operator's refusal this one shows no box.
    EXPECT_THROW(SignUserText(keys, "abc"), SignException);
    EXPECT_FALSE(keys.UserSigner.hasUserInfo());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SignWrappers, ASignerWithoutKeyRaises) {
    // With a valid user logged in, the missing key is the one thing left to fail.
    LogInAlice();
    EXPECT_THROW(SignUserText(keys, "abc"), SignException);
}

TEST_F(SignWrappers, CheckAsksForTheSignersCertificateAtTheSignTime) {
    certificates.answer = Vector("bob.cert");
    const std::string file = Write("report.txt", ReadVector("v2_abc_signed2.bin"));
    // The file holds two signatures. Number 2 is bob's, made at 14:05:00, so both the nick and the
    // time asked for must come from that signature and not from the first one, alice's.
    EXPECT_TRUE(check_sign(keys, certificates, file, 2));
    EXPECT_EQ(certificates.asked, std::vector<std::string>{"bob|10.12.2025 14:05:00"});
    EXPECT_EQ(log.lines.back(), "Check bob sign of document " + file + ": TRUE.");
    // A certificate that belongs to someone else gives a plain false and a log line; it does not
    // raise.
    certificates.answer = Vector("alice.cert");
    EXPECT_FALSE(check_sign(keys, certificates, file, 2));
    EXPECT_EQ(log.lines.back(), "Check bob sign of document " + file + ": FALSE.");
}

// The key of an earlier check never decides a later one: when no answer
// comes the check raises instead of using it.
TEST_F(SignWrappers, NoAnswerMeansNoKey) {
    certificates.answer = Vector("alice.cert");
    const std::string file = Write("report.txt", ReadVector("v2_abc_signed2.bin"));
    // This successful check leaves alice's key behind in the verifier, the very key that would
    // also fit the next check.
    EXPECT_TRUE(check_sign(keys, certificates, file, 1));
    certificates.answer.clear();
    EXPECT_THROW(check_sign(keys, certificates, file, 1), SignException);
    const std::string pdf = Write("AB____101225_report.pdf", ReadVector("AB____101225_report.pdf"));
    Write("sign_1_AB____101225_report.pdf", ReadVector("sign_1_AB____101225_report.pdf"));
    // The long check gets the same trap: the right key is set directly, and the check must drop it
    // before it asks.
    keys.SignVerifier.setupPublicKey(Vector("alice.cert"));
    // The message is compared as well as the type, which EXPECT_THROW cannot do.
    try {
        check_sign_long(keys, certificates, pdf, 1);
        FAIL();
    } catch (const SignException& e) {
        EXPECT_STREQ(e.what(), "do_verify_file_long: rsa_public==NULL");
    }
    // The one pair belongs to the long check, which gave the cursor back although it raised. The
    // two short checks left no entry.
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

TEST_F(SignWrappers, TheVerifierIsReadAgainAfterTheWait) {
    certificates.answer = Vector("alice.cert");
    const std::string file = Write("report.txt", ReadVector("v1_abc_signed1.bin"));
    // Loads another signed text into the shared verifier during the request, as a second check
    // started from the waiting loop could.
    certificates.whileWaiting = [&] { keys.SignVerifier.from_file(Vector("v2_abc_signed2.bin")); };
    EXPECT_TRUE(check_sign(keys, certificates, file, 1));
}

TEST_F(SignWrappers, TheExchangesNickChecksAgainstTheServersCertificate) {
    // The exchange signs with its own object, so nothing of its key or identity gets into the keys
    // under test.
    Sign exchange;
    exchange.setupPrivateKey(Vector("ts.key.pem"), "");
    exchange.setUserInfo("Zarq", "Exchange", "Zarq");
    exchange.signText("deal report", 1);
    const std::string file = Write("deals.txt", std::string(exchange.text()));
    certificates.answer = Vector("ts.cert");
    EXPECT_TRUE(check_sign(keys, certificates, file, 1));
    // The signature names "Zarq", yet the request goes out for "ts", the nick taken from the
    // certificate's file name.
    EXPECT_EQ(certificates.asked, std::vector<std::string>{"ts|10.12.2025 14:03:05"});
    ASSERT_GE(log.lines.size(), 2u);
    // The change of nick is logged just before the result, hence the last line but one.
    EXPECT_EQ(log.lines[log.lines.size() - 2], "Check server sign, server nick = ts");

    // Writes the signature to a file beside the document; the check below finds it from the
    // document's path and the signature number.
    exchange.do_sign_file_long(Write("doc.pdf", "document"), 1);
    EXPECT_TRUE(check_sign_long(keys, certificates, Dir() + "doc.pdf", 1));
    EXPECT_EQ(log.lines[log.lines.size() - 2], "check_sign_long: Check server sign, server nick = ts");
    EXPECT_EQ(log.lines.back(), "check_sign_long: ts sign of document " + Dir() + "doc.pdf: TRUE.");
}

// Only the exchange's short name as it is spelt stands for the server; a
// nick in another case is a user's like any other.
TEST_F(SignWrappers, ANickInAnotherCaseIsAUsersNick) {
    Sign signer;
    signer.setupPrivateKey(Vector("ts.key.pem"), "");
    // Key and certificate are the exchange's own, as in the test above; the case of the nick is
    // the single difference that matters.
    signer.setUserInfo("ZARQ", "Exchange", "Zarq");
    signer.signText("deal report", 1);
    const std::string file = Write("deals.txt", std::string(signer.text()));
    certificates.answer = Vector("ts.cert");
    EXPECT_TRUE(check_sign(keys, certificates, file, 1));
    EXPECT_EQ(certificates.asked, std::vector<std::string>{"ZARQ|10.12.2025 14:03:05"});
    // The line must not appear anywhere in the log, so every entry is searched and not just the
    // one before the result.
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("Check server sign"), std::string::npos) << line;
}

TEST_F(SignWrappers, ServerNickIsTheCertificateNameBeforeItsFirstDot) {
    EXPECT_EQ(ServerSignerNick(keys), "ts");
    // With two dots the first one counts: "server.v2.cert" gives "server", not "server.v2".
    keys.ts_cert_filename = "server.v2.cert";
    EXPECT_EQ(ServerSignerNick(keys), "server");
    // Without a dot the result is empty, not the whole name.
    keys.ts_cert_filename = "nodot";
    EXPECT_EQ(ServerSignerNick(keys), "");
}

TEST_F(SignWrappers, LongCheckOfTheReport) {
    const std::string pdf = Write("AB____101225_report.pdf", ReadVector("AB____101225_report.pdf"));
    Write("sign_1_AB____101225_report.pdf", ReadVector("sign_1_AB____101225_report.pdf"));
    certificates.answer = Vector("alice.cert");
    // This overload works on the caller's own Sign; `keys` is still passed along with it.
    Sign own;
    EXPECT_TRUE(check_sign_long(keys, certificates, pdf, 1, own));
    EXPECT_EQ(certificates.asked, std::vector<std::string>{"alice|10.12.2025 14:03:05"});
    EXPECT_EQ(log.lines.back(), "check_sign_long: alice sign of document " + pdf + ": TRUE.");
    // Any failure is a signing failure, with the cursor back.
    cursor.clear();
    EXPECT_THROW(check_sign_long(keys, certificates, Dir() + "missing.pdf", 1), SignException);
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

}  // namespace
