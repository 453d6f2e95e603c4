/*
 * Checks the password rules, the message box shown when one is broken, and the text that records
 * past passwords. The rule cases form one table, run through BrokenPasswordRule in both languages
 * and again as a test system. The history tests build text with PasswordHistoryEntry and
 * PasswordHistoryAdd, then read it back with PasswordHistoryHas. LangRus is a global that picks
 * the language of the messages, so the tests that change it set it to 1 when done.
 */
#include "core/PasswordRules.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Str.h"
#include "tests/support/TestEnv.h"

namespace {

// A null english alone marks a password that passes; russian is read only when english is set, so
// a failing row needs both.
struct RuleCase {
    const char* name;
    const char* password;
    const char* english;  // the broken rule's message, or nullptr when it passes
    const char* russian;
};

// Length is judged first and in characters: seven Ж take 14 bytes in UTF-8 yet still count as too
// short, and get the length message rather than the one about non-Latin symbols.
const RuleCase kRules[] = {
    {"SevenCharacters", "AbCd12!", "Password must contain at least 8 symbols", "Пароль должен быть не менее 8 символов"},
    {"EightCharacters", "AbCd123!", nullptr, nullptr},
    {"TwentyCharacters", "AbCd1234567890123456", nullptr, nullptr},
    {"TwentyOneCharacters", "AbCd12345678901234567", "Password length be less than 20 symbols",
     "Пароль должен быть не более 20 символов"},
    {"OneCyrillicLetter", "AbCd123Ж", "Password can not contain not latin symbols",
     "Пароль не должен содержать не латинские символы"},
    {"CharacterWindows1251Lacks", "AbCd123中x", "Password can not contain not latin symbols",
     "Пароль не должен содержать не латинские символы"},
    {"CyrillicCountsOneCharacterEach", "ЖЖЖЖЖЖЖ", "Password must contain at least 8 symbols",
     "Пароль должен быть не менее 8 символов"},
    {"OneCapital", "Abcd1234", "Password must contain at least two symbols in upper case",
     "Пароль должен содержать как минимум 2 заглавные буквы"},
    {"OneSmallLetter", "ABCd1234", "Password must content at least two symbols in lower case",
     "Пароль должен содержать как минимум 2 строчные буквы"},
    {"LettersOnly", "AbCdEfGh", "Password must content at least one non-alphabetical symbol",
     "Пароль должен содержать как минимум один не буквенный символ"},
    {"OneLetterBecomesADigit", "AbCdEfG1", nullptr, nullptr},
    {"OneLetterBecomesAPunctuationMark", "AbCdEfG.", nullptr, nullptr},
    {"TheFirstBrokenRuleOnly", "abc", "Password must contain at least 8 symbols", "Пароль должен быть не менее 8 символов"},
};

class PasswordRuleTest : public ::testing::TestWithParam<RuleCase> {
protected:
    // Runs even when an ASSERT leaves the test body early, so a language set in the loop can't
    // leak into later tests.
    void TearDown() override { LangRus = 1; }
};

TEST_P(PasswordRuleTest, ReportsTheFirstBrokenRuleInTheLanguageSet) {
    const RuleCase& c = GetParam();
    for (const int rus : {0, 1}) {
        LangRus = rus;
        const auto broken = BrokenPasswordRule(c.password, false);
        // The streamed *broken is evaluated only if the expectation fails, which is when there is
        // a message to read.
        if (!c.english) {
            EXPECT_FALSE(broken) << *broken;
            continue;
        }
        // Must stop the test here, since the next line dereferences the result.
        ASSERT_TRUE(broken);
        EXPECT_EQ(*broken, rus ? c.russian : c.english);
    }
}

TEST_P(PasswordRuleTest, ATestSystemTakesEveryPassword) { EXPECT_FALSE(BrokenPasswordRule(GetParam().password, true)); }

INSTANTIATE_TEST_SUITE_P(Rules, PasswordRuleTest, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordRulesCheck, ShowsTheMessageAndSaysItBroke) {
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    LangRus = 0;
    // True means the password was refused.
    EXPECT_TRUE(CheckPasswordRules("x", false));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Password must contain at least 8 symbols");
    // Neither a test system nor a good password opens a box, so the count below stays at one.
    EXPECT_FALSE(CheckPasswordRules("x", true));
    EXPECT_FALSE(CheckPasswordRules("AbCd123!", false));
    EXPECT_EQ(boxes.shown.size(), 1u);
    LangRus = 1;
}

// Consecutive entries, oldest first, the second word being seven times the first: Entries(1, 3)
// holds (1, 7), (2, 14) and (3, 21).
std::string Entries(int from, int count) {
    std::string history;
    for (int i = from; i < from + count; ++i) history += PasswordHistoryEntry(uint32_t(i), uint32_t(i * 7));
    return history;
}

TEST(PasswordHistory, EntryIsBothWordsInLowerCaseHexWordOneFirst) {
    // Each word is padded to eight digits, so an entry takes 16 characters and ten entries take
    // 160.
    EXPECT_EQ(PasswordHistoryEntry(0xABCDEF01u, 0x2u), "abcdef0100000002");
}

TEST(PasswordHistory, FindsOnlyAnEntryWithBothWords) {
    const std::string history = Entries(1, 3);
    EXPECT_TRUE(PasswordHistoryHas(history, 2, 14));
    // One matching word is not enough, nor are the right words in swapped order.
    EXPECT_FALSE(PasswordHistoryHas(history, 2, 15));
    EXPECT_FALSE(PasswordHistoryHas(history, 14, 2));
    EXPECT_FALSE(PasswordHistoryHas("", 0, 0));
    // Upper-case digits written by someone else still read.
    EXPECT_TRUE(PasswordHistoryHas("ABCDEF0100000002", 0xABCDEF01u, 2));
}

// A history grown by adding each entry at the end while the text is
// shorter than ten entries and at its beginning from then on.
std::string GrownByInsertingInFront(int count) {
    std::string history;
    for (int i = 1; i <= count; ++i) {
        const std::string entry = PasswordHistoryEntry(uint32_t(i), uint32_t(i * 7));
        // With count 12, entries 1 to 10 are appended, then 11 and 12 go in front, giving 12, 11,
        // 1, 2 ... 10. The oldest entries then sit in the middle of the text.
        history = history.size() < 160 ? history + entry : entry + history;
    }
    return history;
}

// Whichever way the history grew, the last ten passwords are refused and
// the older ones are not.
TEST(PasswordHistory, ChecksTheTenNewestOfAHistoryGrownInFront) {
    for (int count : {10, 11, 12, 15, 30}) {
        const std::string history = GrownByInsertingInFront(count);
        // For count 12 the entries 3 to 12 are refused, while 1 and 2 are free again.
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(PasswordHistoryHas(history, uint32_t(i), uint32_t(i * 7)), i > count - 10) << count << " " << i;
    }
}

// Adding to such a history keeps its newest entries, so that the passwords
// just used are still refused after the next change.
TEST(PasswordHistory, AddingToAHistoryGrownInFrontKeepsItsNewest) {
    const std::string history = PasswordHistoryAdd(GrownByInsertingInFront(12), 13, 91);
    // Adding also restores the order: the mixed text comes back as 4 to 13, oldest first.
    EXPECT_EQ(history, Entries(4, 10));
    for (uint32_t i = 1; i <= 13; ++i) EXPECT_EQ(PasswordHistoryHas(history, i, i * 7), i >= 4) << i;
}

TEST(PasswordHistory, BrokenTextIsNeverAMatchAndNeverReadPastItsEnd) {
    // Ten characters are less than one entry, though the first eight digits do match word one.
    EXPECT_FALSE(PasswordHistoryHas("0000000100", 1, 0));
    EXPECT_FALSE(PasswordHistoryHas("zz00000100000007", 1, 7));
}

TEST(PasswordHistory, KeepsTheTenNewestWhateverHowManyChangesCame) {
    std::string history;
    // The inner bound back < i matters for the first nine changes: i - back is unsigned and must
    // not reach zero or wrap.
    for (uint32_t i = 1; i <= 25; ++i) {
        history = PasswordHistoryAdd(history, i, i * 7);
        ASSERT_LE(history.size(), 160u);
        // The password just set and the nine before it are refused.
        for (uint32_t back = 0; back < 10 && back < i; ++back)
            EXPECT_TRUE(PasswordHistoryHas(history, i - back, (i - back) * 7)) << i << " " << back;
    }
    // Entry 15 (15 * 7 = 105) is the newest one dropped, as 16 to 25 fill the ten places.
    EXPECT_FALSE(PasswordHistoryHas(history, 15, 105));
    EXPECT_EQ(history, Entries(16, 10));
}

TEST(PasswordHistory, AddingToABrokenTextKeepsEntriesWhereTheCheckReadsThem) {
    // The two entries take 32 characters. The stray "abc" has to go, or the new entry would start
    // at 35 instead of at a multiple of 16.
    const std::string history = PasswordHistoryAdd(Entries(1, 2) + "abc", 9, 63);
    EXPECT_EQ(history, Entries(1, 2) + PasswordHistoryEntry(9, 63));
    EXPECT_TRUE(PasswordHistoryHas(history, 9, 63));
}

}  // namespace
