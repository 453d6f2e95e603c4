/*
 * Runs the message box function, the answer names, the CRC-32 routines, the password digest and
 * the cursor and logout hooks against known results. The box tests replace the real box and the
 * system log with fakes that record what reaches them, and use whileOpen to make a second call
 * while the first box is still open. The digest is held against fixed figures, against Python's
 * zlib and against a plain bytewise loop. The language and the hooks outlive a test, so the tests
 * that set them give them fixed values again at the end.
 */
#include "core/Common.h"

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/Str.h"
#include "tests/support/TestEnv.h"

namespace {

using testenv::FakeMessageBoxes;
using testenv::FakeSystemLog;

class MsgBoxTest : public ::testing::Test {
protected:
    // Captions follow LangRus, so the tests start with 0 for English texts. TearDown leaves 1, not
    // the value found before.
    void SetUp() override { LangRus = 0; }
    void TearDown() override { LangRus = 1; }
    FakeSystemLog log;
    FakeMessageBoxes boxes;
};

TEST_F(MsgBoxTest, LogsTheTextAndTheAnswer) {
    boxes.answers = {IDYES};
    EXPECT_EQ(MsgBox("Delete all messages?", "Log", MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Log");
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    // The text is logged before the answer, in this order, and the answer is written with the name
    // AnswerName gives for its code.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"MsgBox: Delete all messages?", "User has selected \"Yes\""}));
    // The box must leave the open list when it returns; if it stayed, the next call with the same
    // text would count as a duplicate and be answered OK unseen.
    EXPECT_TRUE(OpenMessageBoxes().empty());
}

TEST_F(MsgBoxTest, EmptyCaptionIsTheSystemMessageInTheUsersLanguage) {
    MsgBox("x");
    // Str is asked while LangRus is still 0, as it was when the box was shown. After the switch
    // below it would give the other language, which is why the later checks use literal texts.
    EXPECT_EQ(boxes.shown[0].caption, Str(736));
    LangRus = 1;
    MsgBox("y");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].caption, "System message");
    EXPECT_EQ(boxes.shown[1].caption, "Системное сообщение");
}

TEST_F(MsgBoxTest, OnlyTheLowSixteenBitsOfTheFlagsReachTheBox) {
    // Only the lower half of 0x12340001 is passed on: 0x0001, which is MB_OKCANCEL.
    MsgBox("t", "c", 0x12340000u | MB_OKCANCEL);
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_OKCANCEL));
}

TEST_F(MsgBoxTest, SameTextWhileOpenAnswersOkWithoutSecondBox) {
    int inner = 0;
    boxes.answers = {IDCANCEL};
    boxes.whileOpen = [&] { inner = MsgBox("Connection lost", "", MB_OKCANCEL); };
    EXPECT_EQ(MsgBox("Connection lost", "", MB_OKCANCEL), IDCANCEL);
    // IDOK here is not a choice of the user: the duplicate returns at once and uses up no answer,
    // so IDCANCEL is still there for the outer box.
    EXPECT_EQ(inner, IDOK);
    EXPECT_EQ(boxes.shown.size(), 1u);
    // The suppressed call still logs its text but no answer, which gives two text lines and then
    // the one answer.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"MsgBox: Connection lost", "MsgBox: Connection lost",
                                                   "User has selected \"Cancel\""}));
}

TEST_F(MsgBoxTest, DifferentTextWhileOpenIsShownAtOnceWithItsOwnAnswer) {
    int inner = 0;
    boxes.answers = {IDNO, IDYES};  // the inner box is answered first
    boxes.whileOpen = [&] {
        // The list is read before the inner call, so it holds the outer text alone.
        EXPECT_EQ(OpenMessageBoxes(), std::vector<std::string>{"first"});
        inner = MsgBox("second", "", MB_YESNO);
    };
    EXPECT_EQ(MsgBox("first", "", MB_YESNO), IDYES);
    EXPECT_EQ(inner, IDNO);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "second");
    EXPECT_TRUE(OpenMessageBoxes().empty());
}

TEST_F(MsgBoxTest, DeduplicationComparesWithEveryOpenBox) {
    // Starts at -1, which is no answer code, so IDOK below proves that the innermost call ran and
    // returned.
    int innermost = -1;
    boxes.whileOpen = [&] {
        // The middle box gets a callback of its own, which repeats the outer text two levels down.
        // A comparison with the topmost box alone would miss it and show a third box.
        boxes.whileOpen = [&] { innermost = MsgBox("outer"); };
        MsgBox("middle");
    };
    MsgBox("outer");
    EXPECT_EQ(innermost, IDOK);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST(AnswerName, EveryCode) {
    // Codes 1 to 7 are the Win32 button answers; another code keeps its number in the text, a
    // negative one with its sign.
    const std::pair<int, const char*> cases[] = {
        {1, "\"Ok\""}, {2, "\"Cancel\""}, {3, "\"Abort\""}, {4, "\"Retry\""}, {5, "\"Ignore\""},
        {6, "\"Yes\""}, {7, "\"No\""}, {0, "something strange: 0"}, {11, "something strange: 11"},
        {-1, "something strange: -1"}};
    for (const auto& [code, name] : cases) EXPECT_EQ(AnswerName(code), name);
}

TEST(Crc32, StandardCheckValues) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32("abc"), 0x352441C2u);
    EXPECT_EQ(Crc32(""), 0u);
}

TEST(Crc32, RegisterOperations) {
    // The buffer functions work on the raw register: the caller starts it with all ones and
    // inverts it at the end, while Crc32 does both itself.
    uint32_t reg = 0xFFFFFFFFu;
    Crc32Buf(reg, "abc", 3);
    EXPECT_EQ(~reg, 0x352441C2u);

    uint32_t zeroTerminated = 0xFFFFFFFFu;
    Crc32Buf(zeroTerminated, "abc\0def", 0);  // n = 0 stops at the zero byte
    EXPECT_EQ(zeroTerminated, reg);

    uint32_t byLong = 0xFFFFFFFFu, byBytes = 0xFFFFFFFFu;
    // The low byte 0x01 of 0x04030201 goes in first, then 0x02, 0x03 and 0x04.
    Crc32Long(byLong, 0x04030201u);
    Crc32Buf(byBytes, "\x01\x02\x03\x04", 4);  // least significant byte first
    EXPECT_EQ(byLong, byBytes);
}

// Python's zlib is an independent CRC-32; the digest is driven from it.
std::string PythonDigest(const std::string& cp1251Hex) {
    // The CRC of the password is taken 1024 times, each run going on from the last, and every
    // result is kept as four little-endian bytes. That 4096-byte block is then run through 1024
    // times for the first figure and 1024 more for the second. The password travels as hex, so no
    // byte of it can upset the quoting.
    const std::string script =
        "import zlib,struct\n"
        "pw=bytes.fromhex('" + cp1251Hex + "')\n"
        "c=0;w=[]\n"
        "for _ in range(1024):\n c=zlib.crc32(pw,c);w.append(c)\n"
        "b=b''.join(struct.pack('<I',x) for x in w)\n"
        "for _ in range(1024): c=zlib.crc32(b,c)\n"
        "f=c\n"
        "for _ in range(1024): c=zlib.crc32(b,c)\n"
        "print('%08X %08X'%(f,c),end='')\n";
    // The quoted PYEOF keeps the shell from expanding anything in the script. The end mark must
    // stand alone on its line, so the script has to end with a newline.
    const std::string cmd = "python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\"";
    FILE* p = popen(cmd.c_str(), "r");
    // Without python3 the shell itself still starts, so popen succeeds and the output is simply
    // empty; the caller treats both cases alike.
    if (!p) return {};
    char buf[64] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    return std::string(buf, n);
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[3];
    // The byte must be unsigned: a negative char for 0xCF would print as ffffffcf and be cut to
    // "ff" by the three-byte buffer.
    for (unsigned char c : bytes) std::snprintf(b, sizeof b, "%02x", c), out += b;
    return out;
}

std::string Words(uint32_t a, uint32_t b) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08X %08X", a, b);
    return buf;
}

struct DigestCase {
    const char* utf8;
    // The same password in the bytes the digest really runs over, which the Python script needs
    // because it does no conversion.
    const char* cp1251;
    const char* golden;  // the same figures, kept for a machine without Python
};

class PasswordDigestTest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(PasswordDigestTest, MatchesIndependentImplementation) {
    const auto& c = GetParam();
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(PasswordDigest(c.utf8, first, second));
    // Stands before the skip, so the fixed figures are checked on a machine without Python too.
    EXPECT_EQ(Words(first, second), c.golden);
    const std::string python = PythonDigest(Hex(c.cp1251));
    if (python.empty()) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(Words(first, second), python);
}

// The Cyrillic password has 12 bytes in UTF-8 but 6 in Windows-1251, so a digest taken over the
// unconverted text would not match.
INSTANTIATE_TEST_SUITE_P(Passwords, PasswordDigestTest,
                         ::testing::Values(DigestCase{"", "", "1147406A 1AD2BC45"},
                                           DigestCase{"secret123", "secret123", "F8C4AE69 E3881941"},
                                           DigestCase{"Пароль", "\xCF\xE0\xF0\xEE\xEB\xFC", "D06BF856 057DC9C5"}));

// The digest's definition step by step: every byte of every pass through
// the register, as the server computes it.
std::string BytewiseDigest(std::string_view cp1251) {
    // Without a zero byte find returns npos, and substr then keeps the whole password.
    cp1251 = cp1251.substr(0, cp1251.find('\0'));
    uint32_t reg = 0xFFFFFFFFu;
    std::string words;
    for (int i = 0; i < 1024; ++i) {
        for (char c : cp1251) Crc32Byte(reg, uint8_t(c));
        // The inverted register is stored low byte first, while reg itself goes on uninverted into
        // the next pass. After 1024 rounds the block has 4096 bytes.
        for (int b = 0; b < 4; ++b) words += char(uint8_t(~reg >> (8 * b)));
    }
    uint32_t first = 0;
    // The register is not reset between the password and the block. Pass 1023 is the 1024th, where
    // the first figure is taken.
    for (int pass = 0; pass < 2048; ++pass) {
        Crc32Buf(reg, words.data(), words.size());
        if (pass == 1023) first = ~reg;
    }
    return Words(first, ~reg);
}

TEST(PasswordDigest, EqualsTheBytewiseDefinition) {
    const std::string cases[] = {"",
                                 std::string(1, '\0'),
                                 "a",
                                 std::string("ab\0cd", 5),  // the bytes after a zero byte do not count
                                 "\xFF\xFF\xFF\xFF",
                                 "\xCF\xE0\xF0\xEE\xEB\xFC",
                                 std::string(100, '\x80'),
                                 "0123456789abcdefghijklmnopqrstuvwxyz"};
    for (const std::string& password : cases) {
        uint32_t first = 0, second = 0;
        // Takes Windows-1251 bytes as they are, so the cases may hold bytes that are not valid
        // UTF-8.
        PasswordDigestBytes(password, first, second);
        EXPECT_EQ(Words(first, second), BytewiseDigest(password)) << Hex(password);
    }
}

TEST(PasswordDigest, RefusesCharactersWindows1251Lacks) {
    // Arbitrary start values that show a refused password leaves both outputs untouched.
    uint32_t first = 7, second = 9;
    EXPECT_FALSE(PasswordDigest("pass\xE2\x98\x83", first, second));  // a snowman
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(second, 9u);
    EXPECT_FALSE(PasswordCharsetError().empty());
}

TEST(Hooks, CursorAndTokenLogoutReachTheirHandlers) {
    std::vector<bool> cursor;
    int logouts = 0;
    SetCursorHandler([&](bool wait) { cursor.push_back(wait); });
    SetUsbLogoutHandler([&] { ++logouts; });
    SetWaitCursor();
    SetNormalCursor();
    USBLogout();
    // The handlers refer to locals of this test, so they must be removed before it ends.
    SetCursorHandler(nullptr);
    SetUsbLogoutHandler(nullptr);
    SetWaitCursor();  // no handler: nothing happens
    USBLogout();
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    EXPECT_EQ(logouts, 1);
}

}  // namespace
