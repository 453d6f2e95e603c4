// The token operations against SoftHSM2 through our libIdll.so: logins with
// the derived PIN, the token file images byte for byte, numbering, copying,
// deleting and the password change; and the texts of a token that is not
// there or refuses.
#include "net/UsbToken.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include <p11-kit/pkcs11.h>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "net/CryptoStartup.h"
#include "net/KeyFiles.h"
#include "net/TokenKeys.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"
#include "tests/token/SoftHsm.h"

namespace {

using softhsm::Hsm;
using softhsm::kSoPin;
using softhsm::kUserPassword;
// The user PIN each test's token is reset with. It has to equal the first four bytes of
// USBPassword(kUserPassword), which UsbPassword below checks; change one without the other and the
// fixture's logins fail.
const std::string kUserPin = "\x45\x17\x18\xfc";

// EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value: an
// unreadable vector marks the test failed but the test runs on.
std::string Vector(const char* name) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(testenv::DataPath() + "vectors/security/" + name, bytes)) << name;
    return bytes;
}

// Catches USBException only; another exception leaves the helper and fails the test. The text for
// no failure is returned so that a comparison with an expected message fails readably.
std::string FailureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const USBException& e) {
        return e.Message();
    }
    return "(no failure)";
}

class UsbToken : public testing::Test {
protected:
    // Reset sets the PIN on the token itself, while USBSetLogin only tells the token object which
    // password and mode to use; no login stays open when a test begins. LangRus is set because the
    // expected texts are Russian.
    UsbToken() {
        LangRus = 1;
        KeysStore = 1;
        Hsm().Reset(kUserPin);
        token.USBSetLogin(kUserPassword, false);
    }
    // An ASSERT can leave a test between USBLogin and USBLogout. The logout here covers that, as
    // C_InitToken in the next Reset refuses a token with an open session. KeysStore is a global
    // that a test may have set to 0.
    ~UsbToken() override {
        dll.MLogout();
        KeysStore = 1;
    }
    //! A key or certificate image as the token holds it, written as token file n.
    void Store(int number, const char* vector, const std::string& name, const std::string& ca = "ca.cert") {
        iofile image;
        image.SetName(name);
        image.SetData(Vector(vector));
        // The image goes out under the login set last, so the same helper serves user and master
        // mode. The CA's name and the file's name become its header line: "ca.cert" twice gives
        // "ca.cert ca.cert" and a line end.
        token.WriteImage(image, number, ca);
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    testenv::TempDir folder{"tokenfiles"};
    // The order of the members matters: the token is built on dll and so must be declared after it
    // and destroyed before it, and both run while the fake log and boxes exist.
    IKeyDLL dll{ZARQ_IDLL_LIBRARY};
    TUsbToken token{dll, {ZARQ_SOFTHSM_MODULE, {}, {}}};
};

// A password is digested unless it equals one of the two passwords in the settings, which come
// back unchanged, as the last two checks show. Only the four bytes used as the PIN are compared
// for the others. No module is named, because deriving a PIN needs no token.
TEST(UsbPassword, TheUserPinIsTheDigestsFirstFourBytesWithoutZeros) {
    IKeyDLL dll{ZARQ_IDLL_LIBRARY};
    TUsbToken token(dll, {{}, "owner99", "\x01\x02\x03\x04"});
    EXPECT_EQ(token.USBPassword("AbCd1234").substr(0, 4), "\x45\x17\x18\xfc");
    EXPECT_EQ(token.USBPassword("AbCd0173").substr(0, 4), "\x20\x17\x5b\x69");
    EXPECT_EQ(token.USBPassword("AbCd0056").substr(0, 4), "\xa9\xb9\x20\xc6");
    EXPECT_EQ(token.USBPassword("owner99"), "owner99");
    EXPECT_EQ(token.USBPassword("\x01\x02\x03\x04"), "\x01\x02\x03\x04");
}

// The two kinds share one number space: true counts from 1, false from 257 (0x101). With KeysStore
// at 0 no number is given and the answer is -1.
TEST_F(UsbToken, AnEmptyTokenNumbersFromTheStartOfEachKind) {
    EXPECT_EQ(token.USBNewFileId(true), 1);
    EXPECT_EQ(token.USBNewFileId(false), 257);
    token.USBLoadAllFiles(folder.path());
    EXPECT_EQ(getFileByIndex(folder.path(), 0), "");
    KeysStore = 0;
    EXPECT_EQ(token.USBNewFileId(true), -1);
}

// The kind follows from the number and not from the content: files 1 to 10 hold a certificate and
// still count as the first kind, giving 11. File 300 does not disturb that count and gives 301 for
// the other.
TEST_F(UsbToken, ANewNumberIsOneAboveTheHighestOfItsKind) {
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) Store(n, "alice.cert", "k" + std::to_string(n));
    Store(300, "ca.cert", "ca.cert");
    EXPECT_EQ(token.USBNewFileId(true), 11);
    EXPECT_EQ(token.USBNewFileId(false), 301);
}

TEST_F(UsbToken, AKeyFileIsStoredAsTheTokenImageByteForByte) {
    Store(1, "alice.p8", "alice.p8");
    // The length counts the header too: "ca.cert alice.p8" with its line end takes 7 + 1 + 8 + 1 =
    // 17 of the 1009 bytes.
    EXPECT_EQ(token.USBFileLength(1), 1009);
    iofile image;
    token.ReadImage(image, 1, 1009, "1");
    EXPECT_EQ(image.Data(), Vector("token_alice_p8.bin"));
}

TEST_F(UsbToken, AllFilesAreCopiedUnderTheirNumbersInHex) {
    Store(1, "alice.p8", "alice.p8");
    // 0x1A3 is copied as "01A3": four hex digits, upper case, padded with zeros. Its header is 7 +
    // 1 + 7 + 1 = 16 bytes, the part compared below.
    Store(0x1A3, "ca.cert", "ca.cert", "ca.cert");
    token.USBLoadAllFiles(folder.path());
    std::string copy;
    ASSERT_TRUE(ReadWholeFile(folder.path() + "0001", copy));
    EXPECT_EQ(copy, Vector("token_alice_p8.bin"));
    ASSERT_TRUE(ReadWholeFile(folder.path() + "01A3", copy));
    EXPECT_EQ(copy.substr(0, 16), "ca.cert ca.cert\n");
}

TEST_F(UsbToken, OnlyTheNicksKeyIsDeleted) {
    Store(1, "alice.p8", "alice.p8");
    Store(2, "bob.p8", "bob.p8");
    token.USBDeletePKCS8ifNeeded("bob", "ca.cert");
    EXPECT_EQ(token.USBFileLength(1), 1009);
    // A length of 0 is how a file that is no longer on the token shows.
    EXPECT_EQ(token.USBFileLength(2), 0);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "USBDeletePKCS8ifNeeded: deleted: bob"), log.lines.end());
}

TEST_F(UsbToken, TheCaCertificateIsFoundByItsHeader) {
    // Both files carry the CA's mark "ca.cert" and lie in the same number range, so only the name
    // in the header can tell them apart. The wrong one comes first, to show that the search goes
    // on past it.
    Store(257, "alice.cert", "alice.cert");
    Store(258, "ca.cert", "ca.cert", "ca.cert");
    token.USBDeleteCERTifNeeded("ca.cert", "ca.cert", true);
    EXPECT_GT(token.USBFileLength(257), 0);
    EXPECT_EQ(token.USBFileLength(258), 0);
}

// In PKCS#11 the security officer reaches public objects only, so a token file has to be a public
// object for both logins to work on it.
TEST_F(UsbToken, AFileWrittenInMasterModeIsReadAndDeletedInUserMode) {
    token.USBSetLogin(kSoPin, true);
    Store(5, "bob.p8", "bob.p8");
    token.USBSetLogin(kUserPassword, false);
    EXPECT_GT(token.USBFileLength(5), 0);
    token.USBDeletePKCS8ifNeeded("bob", "ca.cert");
    EXPECT_EQ(token.USBFileLength(5), 0);
}

TEST_F(UsbToken, AWrongPasswordSaysSoWithoutACode) {
    token.USBSetLogin("wrong one", false);
    EXPECT_EQ(FailureOf([&] { token.USBLogin(); }), "Нет доступа в iKey!\r\nНеверный пароль!");
    EXPECT_EQ(FailureOf([&] { token.USBLoginRetry(); }), "Нет доступа к IKey: Неверный пароль: ");
}

TEST_F(UsbToken, TheUserPasswordChangesWithoutThePinInTheLog) {
    EXPECT_TRUE(token.USBSetNewUserPass("XyZw5678", false));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Был изменен пользовательский пароль IKey");
    EXPECT_EQ(boxes.shown[0].caption, "Сообщение");
    token.USBLogin();
    token.USBLogout();
    // A second token object knows nothing of the change, so its login proves that the PIN changed
    // on the token and not just in the first object's memory. Its settings name no module; it
    // works through the library that already has one.
    TUsbToken fresh(dll, {});
    fresh.USBSetLogin("XyZw5678", false);
    fresh.USBLogin();
    fresh.USBLogout();
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "USBSetNewUserPass: changed: ****"), log.lines.end());
    // All lines are searched, not just the one about the change, as any step on the way could have
    // logged the bytes.
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("\x0b\xcd\xe7\x94"), std::string::npos) << line;
}

// The failure's box is SslErrorBox's: the message right after the text,
// the caption "Сообщение", no icon.
TEST_F(UsbToken, AFailedPasswordChangeIsShownAndKeepsTheOldPassword) {
    token.USBSetLogin("wrong one", false);
    EXPECT_FALSE(token.USBSetNewUserPass("XyZw5678", false));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Не удалось поменять пароль пользователя IKeyНет доступа в iKey!\r\nНеверный пароль!");
    EXPECT_EQ(boxes.shown[0].caption, "Сообщение");
    EXPECT_EQ(boxes.shown[0].flags, 0u);
    // The object still holds the wrong password, so the old one is set again before the login can
    // show that the token kept it.
    token.USBSetLogin(kUserPassword, false);
    token.USBLogin();
    token.USBLogout();
}

TEST_F(UsbToken, AHeaderlessFileIsAFileError) {
    iofile empty;
    empty.SetName("x");
    token.USBLogin();
    // File 7 is one byte long, a lone line end, so its header line is empty. It is written through
    // dll directly, past WriteImage which adds a header, and therefore needs the login around it.
    ASSERT_EQ(dll.MCreateFile(7, 1), 0);
    ASSERT_EQ(dll.MWriteFile(7, 0, 1, "\n"), 0);
    token.USBLogout();
    // The file is not the one looked for, yet the search must read its header: a bad header raises
    // an error and is not passed over.
    EXPECT_THROW(token.USBDeletePKCS8ifNeeded("alice", "ca.cert"), IOFileException);
}

// A copy of the library is a library of its own to the loader, with its
// own module: none, or the fake one.
class LibraryCopy {
public:
    // The loader recognises a library by its file, so a second path or a link to the same file
    // would give the library already loaded, with the module it holds. The copy must be declared
    // before the IKeyDLL that opens it, so that its folder goes last.
    LibraryCopy() {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(ZARQ_IDLL_LIBRARY, bytes));
        EXPECT_TRUE(WriteFileAtomically(dir_.path() + "libIdll.so", bytes));
    }
    std::string path() const { return dir_.path() + "libIdll.so"; }

private:
    testenv::TempDir dir_{"idll"};
};

TEST(UsbTokenFake, ATokenInUseIsNamedWithItsCodeAfterTenTries) {
    LibraryCopy copy;
    testenv::FakeSystemLog log;
    IKeyDLL dll(copy.path());
    TUsbToken token(dll, {ZARQ_FAKE_PKCS11, {}, {}});
    token.USBSetLogin(kUserPassword, false);
    EXPECT_EQ(FailureOf([&] { token.USBLoginRetry(); }), "Нет доступа к IKey: Уже используется: \r\n0x15");
    EXPECT_EQ(FailureOf([&] { token.USBLogin(); }), "Нет доступа в iKey!\r\n0x15");
    // Master mode hands "lock" to the module as it is, where it matches the fake's locked PIN; in
    // user mode it would be digested first. CKR_PIN_LOCKED is 0xA4 and is shown with 0x10000
    // added, as 0x100A4.
    token.USBSetLogin("lock", true);
    EXPECT_EQ(FailureOf([&] { token.USBLogin(); }), "Нет доступа в iKey!\r\n0x100A4");
}

TEST(UsbTokenMissing, ATokenThatIsNotThereAsksForIt) {
    LibraryCopy copy;
    testenv::FakeSystemLog log;
    IKeyDLL dll(copy.path());
    TUsbToken token(dll, {});
    token.USBSetLogin(kUserPassword, false);
    try {
        token.USBLogin();
        FAIL();
    } catch (const USBException& e) {
        EXPECT_EQ(e.Message(), "Нет доступа в iKey!\r\nУбедитесь что токен вставлен!");
    }
    // The failure is also in the log, with the exception's type before the text.
    EXPECT_EQ(log.lines.back(), "USBException: Нет доступа в iKey!\r\nУбедитесь что токен вставлен!");
}

// The SSL session's files read from the token: the CA's certificate and the
// nick's key go where the session reads them, in file-number order, and no
// copy of the token's files stays in the temporary folder.
class TokenKeys : public UsbToken {
protected:
    std::string Read(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return bytes;
    }
    void LoadOrRaise(const std::string& nick = "alice") {
        LoadTokenKeys(token, nick, "ca.cert", {ssl.path() + nick + ".p8", ssl.path() + "ca/ca.cert"}, tmp.path());
    }
    //! The message of the refusal; empty when the files were loaded.
    std::string Load(const std::string& nick = "alice") {
        // Only SSLException becomes a text. A refused token login raises USBException instead,
        // which is why the test for it calls LoadOrRaise through FailureOf.
        try {
            LoadOrRaise(nick);
        } catch (const SSLException& e) {
            return e.Message();
        }
        return {};
    }
    void SetUp() override {
        StartCrypto();
        ASSERT_TRUE(MakeDir(ssl.path() + "ca", 0700));
    }
    //! A file as the token gives it back: its lines without the last line end.
    static std::string AsStored(std::string bytes) {
        while (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
        return bytes;
    }
    void ExpectNoCopies() {
        EXPECT_EQ(getFileByIndex(tmp.path(), 0), "");
        EXPECT_EQ(getFileByIndex(tmp.path() + "token/", 0), "");
    }

    testenv::TempDir ssl{"sslfiles"};
    testenv::TempDir tmp{"tokentmp"};
};

TEST_F(TokenKeys, TheKeyAndTheCaCertificateGoWhereTheSessionReadsThem) {
    Store(1, "bob.p8", "bob.p8");
    Store(2, "alice.p8", "alice.p8");
    Store(257, "alice.cert", "alice.cert");
    Store(0x101 + 1, "ca.cert", "ca.cert", "ca.cert");
    EXPECT_EQ(Load(), "");
    EXPECT_EQ(Read(ssl.path() + "alice.p8"), AsStored(Vector("alice.p8")));
    EXPECT_EQ(Read(ssl.path() + "ca/ca.cert"), AsStored(Vector("ca.cert")));
    // What the session reads opens.
    std::string why;
    EXPECT_TRUE(ReadPrivateKeyFile(ssl.path() + "alice.p8", KeyPassphrase(kUserPassword), &why)) << why;
    EXPECT_TRUE(ReadCertificateFile(ssl.path() + "ca/ca.cert", &why)) << why;
    // Index 0 is alice.p8, so an empty name at index 1 means that bob.p8 was not copied; the ca
    // folder does not count as a file.
    EXPECT_EQ(getFileByIndex(ssl.path(), 1), "") << "only the nick's key: " << getFileByIndex(ssl.path(), 1);
    ExpectNoCopies();
}

TEST_F(TokenKeys, TheNewestOfTwoKeysOfTheNickWins) {
    Store(3, "alice.p8", "alice.p8");
    // Bob's bytes under Alice's name let the content tell which file won: 7 is taken after 3, and
    // its bytes are the ones left in alice.p8.
    Store(7, "bob.p8", "alice.p8");  // a later key under the same name
    Store(300, "ca.cert", "ca.cert", "ca.cert");
    EXPECT_EQ(Load(), "");
    EXPECT_EQ(Read(ssl.path() + "alice.p8"), AsStored(Vector("bob.p8")));
}

// What the token lacks is not copied: the session's set-up, which reads
// the files, says what it could not load.
TEST_F(TokenKeys, WhatTheTokenLacksIsLeftMissing) {
    Store(1, "bob.p8", "bob.p8");
    // The nick fits but the mark does not, so this file is passed over without an error. File 3
    // below differs from it only in the mark and the number, and is copied.
    Store(2, "alice.p8", "alice.p8", "other-ca.cert");  // of another CA
    EXPECT_EQ(Load(), "");
    EXPECT_FALSE(fileExists(ssl.path() + "alice.p8"));
    EXPECT_FALSE(fileExists(ssl.path() + "ca/ca.cert"));
    Store(3, "alice.p8", "alice.p8");
    EXPECT_EQ(Load(), "");
    EXPECT_TRUE(fileExists(ssl.path() + "alice.p8"));
    EXPECT_FALSE(fileExists(ssl.path() + "ca/ca.cert"));
    ExpectNoCopies();
}

TEST_F(TokenKeys, ARefusedTokenLoginIsShownAndEndsTheSetUp) {
    Store(1, "alice.p8", "alice.p8");
    token.USBSetLogin("wrong one", false);
    EXPECT_EQ(FailureOf([&] { LoadOrRaise(); }), "Нет доступа в iKey!\r\nНеверный пароль!");
    // The refusal is shown in one box and also raised to the caller, both with the same text.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Нет доступа в iKey!\r\nНеверный пароль!");
    ExpectNoCopies();
}

TEST(UsbTokenMissing, AMissingLibraryNamesTheLoad) {
    try {
        IKeyDLL dll("/nonexistent/libIdll.so");
        FAIL();
    } catch (const Exception& e) {
        // rfind with position 0 tests for a prefix. The error number after "#" is left out of the
        // check.
        EXPECT_EQ(e.Message().rfind("IKeyDLL: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(": LoadLibrary #"), std::string::npos) << e.Message();
    }
}

}  // namespace
