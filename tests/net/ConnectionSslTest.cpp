// The SSL set-up of the login (the user's certificate has come in clear):
// keys on disk copied where the session reads them and the key's copy
// wiped on every way out, the hello with the session kind the key letter
// gave, and every failure ending the connection through one path.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/CryptoStartup.h"
#include "net/KeyFiles.h"
#include "platform/Paths.h"
#include "tests/net/ConnectionFixture.h"
#include "tests/support/OpenSslCli.h"

namespace {

using testenv::SecurityVectors;

class ConnectionSsl : public nettest::ConnectionTest {
protected:
    void SetUp() override {
        StartCrypto();
        CreateDataFolders();
        previousStore_ = KeysStore;
        previousDisk_ = DISK_DIR;
        KeysStore = 0;
        DISK_DIR = disk_.path();
        ASSERT_TRUE(MakeDir(disk_.path() + "ca", 0700));
        Copy(SecurityVectors() + "alice.p8", disk_.path() + "alice.p8");
        Copy(SecurityVectors() + "ca.cert", disk_.path() + "ca/ca.cert");
        // What the certificate letter stored before the set-up.
        Copy(SecurityVectors() + "alice.cert", DataFolderPath(DF_ProtocolSsl) + "alice.cert");
        ssl = true;
        LogIn("alice", "AbCd1234");
        ASSERT_TRUE(protocol.Called("ProcBareNick alice"));
    }
    void TearDown() override {
        KeysStore = previousStore_;
        DISK_DIR = previousDisk_;
        ClearTempFolders();
    }
    static void Copy(const std::string& from, const std::string& to) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(from, bytes)) << from;
        ASSERT_TRUE(WriteFileAtomically(to, bytes)) << to;
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    std::string KeyCopy() const { return DataFolderPath(DF_ProtocolSsl) + "alice.p8"; }

    //! The set-up that must fail: its exception's message.
    std::string Refused(const std::string& caName = "ca.cert") {
        try {
            control.CreateSSLSession(caName, true, nullptr);
        } catch (const SSLException& e) {
            Run();
            return e.Message();
        }
        ADD_FAILURE() << "the session was set up";
        return {};
    }

    testenv::TempDir disk_{"disk"};
    int previousStore_ = 0;
    std::string previousDisk_;
};

TEST_F(ConnectionSsl, KeysOnDiskSwitchTheConnectionAndSayHello) {
    EVP_PKEY* key = nullptr;
    control.CreateSSLSession("ca.cert", true, [&](EVP_PKEY* k) { key = k; });
    EXPECT_TRUE(control.Sock().SslOn());
    EXPECT_TRUE(key);
    EXPECT_EQ(protocol.kind, 1);
    EXPECT_TRUE(protocol.Called("ProcHello alice"));
    EXPECT_FALSE(Exists(KeyCopy()));
    EXPECT_TRUE(Exists(DataFolderPath(DF_SslCa) + "ca.cert"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConnectionSsl, WithoutKeysTheHelloAsksForKeys) {
    control.CreateSSLSession("ca.cert", false, nullptr);
    EXPECT_EQ(protocol.kind, 2);
}

// An older install kept the CA certificate in the data folder.
TEST_F(ConnectionSsl, TheCaCertificateMayLieInTheDataFolder) {
    ASSERT_EQ(::unlink((disk_.path() + "ca/ca.cert").c_str()), 0);
    Copy(SecurityVectors() + "ca.cert", DataDir() + "ca.cert");
    control.CreateSSLSession("ca.cert", true, nullptr);
    EXPECT_TRUE(control.Sock().SslOn());
    ::unlink((DataDir() + "ca.cert").c_str());
}

struct Missing {
    const char* name;
    const char* file;  // of the key folder
};

class MissingKeys : public ConnectionSsl, public ::testing::WithParamInterface<Missing> {};

TEST_P(MissingKeys, SayKeyFileNotExistAndDropTheConnection) {
    ASSERT_EQ(::unlink((disk_.path() + GetParam().file).c_str()), 0);
    EXPECT_EQ(Refused(), "Key diskette not exist");
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Key file not exist!"});
    EXPECT_TRUE(Logged("Key diskette not exist"));
    EXPECT_FALSE(control.IsConnected());
    EXPECT_FALSE(protocol.Called("ProcHello alice"));
    EXPECT_FALSE(Exists(KeyCopy()));
}

INSTANTIATE_TEST_SUITE_P(Files, MissingKeys,
                         ::testing::Values(Missing{"key", "alice.p8"}, Missing{"ca", "ca/ca.cert"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key renewal cut short by an earlier run may have left the old key only
// as its copy "<nick>.p8.bak": the login says so and puts it back on a
// Yes; on a No the key file is missing as before and the copy stays.
class KeptKey : public ConnectionSsl, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptKey, IsOfferedBackWhenTheKeyFileIsMissing) {
    const std::string key = disk_.path() + "alice.p8", backup = key + ".bak";
    ASSERT_EQ(::rename(key.c_str(), backup.c_str()), 0);
    const bool yes = GetParam();
    boxes.answers = {yes ? IDYES : IDNO};
    if (yes) {
        control.CreateSSLSession("ca.cert", true, nullptr);
        EXPECT_TRUE(control.Sock().SslOn());
    } else {
        EXPECT_EQ(Refused(), "Key diskette not exist");
    }
    ASSERT_GE(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0],
              "The key file alice.p8 is missing, but the key folder holds the copy of the former key alice.p8.bak, kept "
              "when new keys were made. Restore the key from it?");
    EXPECT_EQ(boxes.shown[0].flags & 0xFu, unsigned(MB_YESNO));
    EXPECT_EQ(Exists(key), yes);
    EXPECT_EQ(Exists(backup), !yes);
    EXPECT_EQ(BoxTexts().size(), yes ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Answers, KeptKey, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Yes" : "No"); });

// A key file the password does not open: the private key's box, and no
// copy of the key is left.
TEST_F(ConnectionSsl, AWrongPasswordLeavesNoKeyCopy) {
    Copy(SecurityVectors() + "bob.p8", disk_.path() + "alice.p8");
    EXPECT_EQ(Refused().rfind("libssl32DLL: SSL_CTX_use_PrivateKey_file(..) <= 0", 0), 0u);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].rfind(
                  "Error while working with user's private key\n\nThe key does not open with this password: check the password.", 0),
              0u);
    EXPECT_TRUE(control.Password().empty()) << "the next login asks for it";
    EXPECT_FALSE(Exists(KeyCopy()));
    EXPECT_FALSE(control.IsConnected());
}

// After a change of the login password the key still has the password it
// was made with. The key's own password is asked for once; the session
// stands with it, and once the server has taken the login password the
// user is offered to store the key under that one (the old file kept as
// ".bak" until the new one is written and opens).
class KeyOfAnotherPassword : public ConnectionSsl {
protected:
    void SetUp() override {
        ConnectionSsl::SetUp();
        PKeyPtr key = ReadPrivateKeyFile(KeyFile(), KeyPassphrase("AbCd1234"));
        ASSERT_TRUE(key);
        ASSERT_TRUE(WriteKeyFile(KeyFile(), key.get(), KeyPassphrase("Old-Pass1")));
    }
    std::string KeyFile() const { return disk_.path() + "alice.p8"; }
    bool KeyOpensWith(const char* password) const {
        return ReadPrivateKeyFile(KeyFile(), KeyPassphrase(password)) != nullptr;
    }
    void Registered() {
        protocol.loggedIn = true;
        control.PostConnControl(ConnectionControl::CcRegistered);
        Run();
    }
    const std::string offer =
        "The key alice.p8 opened with its former password, not with the login password. Store the key under the "
        "login password, so that it opens with it from now on? The former key file is kept as alice.p8.bak until "
        "the new one is written and checked.";
};

TEST_F(KeyOfAnotherPassword, OpensWithItsOwnPasswordAndIsStoredUnderTheNewOne) {
    ui.keyPasswords = {"Old-Pass1"};
    control.CreateSSLSession("ca.cert", true, nullptr);
    EXPECT_TRUE(ui.Called("AskKeyPassword alice"));
    ASSERT_TRUE(control.Sock().SslOn());
    EXPECT_TRUE(boxes.shown.empty()) << "nothing is offered before the server has taken the password";
    EXPECT_FALSE(Exists(KeyCopy()));
    boxes.answers = {IDYES, IDOK};
    Registered();
    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{offer, "The key alice.p8 is stored under the login password."}));
    EXPECT_EQ(boxes.shown[0].flags & 0xFu, unsigned(MB_YESNO));
    EXPECT_TRUE(KeyOpensWith("AbCd1234"));
    EXPECT_FALSE(KeyOpensWith("Old-Pass1"));
    EXPECT_FALSE(Exists(KeyFile() + ".bak"));
}

TEST_F(KeyOfAnotherPassword, ANoLeavesTheKeyAsItWas) {
    ui.keyPasswords = {"Old-Pass1"};
    control.CreateSSLSession("ca.cert", true, nullptr);
    boxes.answers = {IDNO};
    Registered();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{offer});
    EXPECT_TRUE(KeyOpensWith("Old-Pass1"));
    EXPECT_FALSE(Exists(KeyFile() + ".bak"));
}

// The kept key of a key renewal under way is not replaced: the key is not
// stored, the user hears why, and both files are as they were.
TEST_F(KeyOfAnotherPassword, AKeptKeyOfARenewalIsNotReplaced) {
    Copy(KeyFile(), KeyFile() + ".bak");
    ui.keyPasswords = {"Old-Pass1"};
    control.CreateSSLSession("ca.cert", true, nullptr);
    boxes.answers = {IDYES, IDOK};
    Registered();
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[1].rfind("The key alice.p8 is not stored under the login password (", 0), 0u) << BoxTexts()[1];
    EXPECT_TRUE(KeyOpensWith("Old-Pass1"));
    EXPECT_TRUE(Exists(KeyFile() + ".bak"));
}

// Asked once: a key password that does not open it either, or none, ends
// in the key's box, and the next login asks for the password again.
TEST_F(KeyOfAnotherPassword, AWrongOrNoKeyPasswordEndsInTheKeysBox) {
    for (const bool typed : {true, false}) {
        if (typed) ui.keyPasswords = {"Wrong-Pass"};
        EXPECT_EQ(Refused().rfind("libssl32DLL: SSL_CTX_use_PrivateKey_file(..) <= 0", 0), 0u);
        EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "AskKeyPassword alice"), 1);
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_NE(BoxTexts()[0].find("If the key's password is lost, ask the exchange's administrator for new keys."),
                  std::string::npos);
        EXPECT_TRUE(control.Password().empty());
        EXPECT_TRUE(KeyOpensWith("Old-Pass1"));
        ui.calls.clear();
        boxes.shown.clear();
        ReplaceConnection();
        ui.prompts.push_back({1, "alice", "AbCd1234", false});
        AcceptVersion();
    }
}

// The login's time limit is the server's part: while the key's box waits
// for the user, however long, the login is not given up, and the next
// login dialog is not told that the server did not complete it.
TEST_F(ConnectionSsl, TheLoginLimitDoesNotRunWhileTheKeysBoxWaits) {
    Copy(SecurityVectors() + "bob.p8", disk_.path() + "alice.p8");
    boxes.whileOpen = [&] {
        clock.Advance(ConnectionControl::LoginWaitMs + 5000);
        control.UpdateTimerEvent();
    };
    EXPECT_EQ(Refused().rfind("libssl32DLL: SSL_CTX_use_PrivateKey_file(..) <= 0", 0), 0u);
    for (const std::string& line : syslog.lines) EXPECT_EQ(line.rfind("The login did not end", 0), std::string::npos) << line;
    ASSERT_EQ(BoxTexts().size(), 1u) << testing::PrintToString(BoxTexts());
    boxes.whileOpen = {};
    ReplaceConnection();
    ui.prompts.push_back({1, "alice", "AbCd1234", false});
    AcceptVersion();
    ASSERT_FALSE(ui.notices.empty());
    EXPECT_EQ(ui.notices.back().find("did not complete the login"), std::string::npos) << ui.notices.back();
}

// Names from the server and the settings become file names only as they are.
TEST_F(ConnectionSsl, ANameThatIsNoBareFileNameIsRefused) {
    for (const char* name : {"../ca.cert", "ca/ca.cert", "", "ca\ncert"}) {
        EXPECT_EQ(Refused(name).rfind("Unusable CA certificate name", 0), 0u) << name;
        EXPECT_FALSE(Exists(KeyCopy()));
        ReplaceConnection();
    }
}

// With the keys on disk the CA certificate's name is only a file name: a
// blank in it is taken. On the token it is the first word of the files'
// header lines, which a blank would split: refused there.
TEST_F(ConnectionSsl, ACaNameWithABlankIsTakenOnDiskOnly) {
    Copy(SecurityVectors() + "ca.cert", disk_.path() + "ca/ca cert");
    control.CreateSSLSession("ca cert", true, nullptr);
    EXPECT_TRUE(control.Sock().SslOn());
    EXPECT_TRUE(protocol.Called("ProcHello alice"));
    EXPECT_TRUE(Exists(DataFolderPath(DF_SslCa) + "ca cert"));
    EXPECT_TRUE(boxes.shown.empty());
    ReplaceConnection();
    KeysStore = 1;
    EXPECT_EQ(Refused("ca cert").rfind("Unusable CA certificate name", 0), 0u);
}

TEST_F(ConnectionSsl, KeysOnTheTokenAreRefusedWithAMessage) {
    KeysStore = 1;
    EXPECT_FALSE(Refused().empty());
    EXPECT_FALSE(control.IsConnected());
}

// The handshake fails after the set-up: the connection is dropped as a
// set-up failure drops it, and connects again.
TEST_F(ConnectionSsl, AFailedHandshakeDropsTheConnection) {
    control.CreateSSLSession("ca.cert", true, nullptr);
    Run();
    api.Receive("not a TLS record, but long enough to look at");
    hookup.Readable();
    Run();
    EXPECT_FALSE(control.IsConnected());
    EXPECT_TRUE(Logged("SSLcheck: <SSL_ERROR_SSL>"));
    EXPECT_TRUE(control.ReconnectPending() || control.ConnState() == 1) << int(control.ConnState());
}

}  // namespace
