/*
 * Checks the conversions between numbers and text: readers that pick a number out of loosely typed
 * text, checks that return true for text to refuse, and writers that group thousands, trim zeros
 * or fix the decimals. The tables use EXPECT, so a failing row does not hide the rows after it,
 * and the row's text is printed with it. The locale test changes a setting of the whole process
 * and has to restore it before it compares its results.
 */
#include "core/Numbers.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/Rounding.h"
#include "core/TextUtil.h"

// Blanks are passed over, so "1 2" gives 12. A minus is collected wherever it stands, but the
// number ends at a misplaced one: "12-3" gives 12 and "--1" gives 0. Values past the int range
// stop at its ends.
TEST(TextToIntTest, CollectsDigitsAndMinusUpToTheFirstOtherCharacter) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {" 12a3", 12}, {"", 0},         {"-", 0},          {"-45", -45},          {"1 2", 12},
        {"\t7", 7},    {"--1", 0},      {"12-3", 12},      {"x12", 0},            {"007", 7},
        {"99999999999", INT_MAX},       {"-99999999999", INT_MIN},                {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

// The first value is above INT_MAX and the third one below INT_MIN, so a reading that went through
// int would return a limit instead. Past 64 bits the result stops at LLONG_MAX.
TEST(TextToIntTest, The64BitReadingCollectsAlikeAndGoesOnPastTheIntRange) {
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"3 000 000 000", 3000000000LL}, {"4294967295x", 4294967295LL}, {"-2147483649", -2147483649LL},
        {" 12a3", 12},                   {"--1", 0},                    {"", 0},
        {"99999999999999999999", LLONG_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt64(c.text), c.value) << '"' << c.text << '"';
}

// Unlike the integer reading, a strange character is dropped and does not end the text. In "1.5.1"
// the second point goes but its digit stays, which gives 1.51; in "1-2" the minus is kept and ends
// the number at 1.
TEST(TextToFloatTest, SkipsEverythingButDigitsMinusAndTheFirstPoint) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1,5", 15},  // the comma is dropped, not read as a decimal separator
        {"1.5", 1.5},    {"1.5.1", 1.51}, {"-2.25", -2.25}, {"abc", 0}, {"", 0},
        {"1-2", 1},      {" 3 . 5", 3.5}, {".5", 0.5},      {"5.", 5},  {"1 234.5", 1234.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.value) << '"' << c.text << '"';
}

// 1 with 400 zeros is beyond the largest double, about 1.8e308, and gives HUGE_VAL; a 1 in the
// 401st decimal is below the smallest and gives 0.
TEST(TextToFloatTest, HugeAndTinyCollections) {
    EXPECT_EQ(TextToFloat("1" + std::string(400, '0')), HUGE_VAL);
    EXPECT_EQ(TextToFloat("0." + std::string(400, '0') + "1"), 0);
}

// The check looks at which characters occur and at the number of points, not at where a minus
// stands: "--1.5" and "1-" pass. Empty text is bad here.
TEST(BadFloatTextTest, Cases) {
    const struct {
        const char* text;
        bool bad;
    } cases[] = {
        {"", true},     {"--1.5", false}, {"1.5.1", true}, {"1-", false}, {"12", false},
        {"1 5", true},  {"1,5", true},    {"1e5", true},   {".", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BadFloatText(c.text), c.bad) << '"' << c.text << '"';
}

// point and minus say whether one of each is allowed; a second one is bad even then. A minus may
// stand at the end, as in "5-", and empty text passes, unlike in BadFloatText.
TEST(BadNumberTextTest, Cases) {
    const struct {
        const char* text;
        bool point, minus, bad;
    } cases[] = {
        {"", false, false, false},   {"1 2", false, false, false}, {"1.2", false, false, true},
        {"1.2", true, false, false}, {"1.2.3", true, false, true}, {"-1", false, false, true},
        {"-1", false, true, false},  {"--1", false, true, true},   {"5-", false, true, false},
        {"a", true, true, true},     {"1,5", true, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BadNumberText(c.text, c.point, c.minus), c.bad) << '"' << c.text << '"' << c.point << c.minus;
}

// "А" and "я" are the ends of the main Russian range. "Ё" and "ё" lie outside it and need a test
// of their own, while U+0450, between "я" and "ё", must not slip in.
TEST(HasCyrillicTest, RussianLettersOnly) {
    const struct {
        const char* text;
        bool cyrillic;
    } cases[] = {
        {"", false},         {"abc 123", false}, {"Привет", true},    {"abcЖ", true},
        {"Ё", true},         {"ё", true},        {"А", true},         {"я", true},
        {"\u0402", false},   // Ђ: Cyrillic, but not Russian
        {"\u0450", false},   // ѐ
        {"\u0456", false},   // і
        {"\u00D0", false},   // Ð: its first byte is the one Cyrillic letters start with
    };
    for (const auto& c : cases) EXPECT_EQ(HasCyrillic(c.text), c.cyrillic) << c.text;
}

// The sign does not count as a digit, so -123 gets no blank after its minus. INT_MIN has no
// positive counterpart in int, so negating it as an int would overflow.
TEST(SpacedTextTest, GroupsByThreeFromTheRight) {
    const struct {
        int n;
        const char* text;
    } cases[] = {
        {1234567, "1 234 567"}, {123, "123"}, {-123456, "-123 456"}, {-123, "-123"},
        {0, "0"},               {1000, "1 000"}, {-1000, "-1 000"},  {INT_MIN, "-2 147 483 648"},
        {12345, "12 345"},      {-12, "-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(IntToSpacedText(c.n), c.text);
    EXPECT_EQ(UIntToSpacedText(4294967295u), "4 294 967 295");
    EXPECT_EQ(UIntToSpacedText(100u), "100");
}

TEST(SpacedTextTest, FloatGroupsTheIntegerPartOnly) {
    EXPECT_EQ(FloatToSpacedText(1234567.891, 2), "1 234 567.89");
    EXPECT_EQ(FloatToSpacedText(1234567.891, 9), "1 234 567.891000");  // more than 6 decimals means 6
    EXPECT_EQ(FloatToSpacedText(-1, -1), "-1.000000");
    EXPECT_EQ(FloatToSpacedText(-1234.56, 1), "-1 234.6");
    EXPECT_EQ(FloatToSpacedText(123456.1234567, 6), "123 456.123457");
    // Rounding comes before grouping: 999.5 becomes 1000 first, and only then is there a fourth
    // digit to set apart.
    EXPECT_EQ(FloatToSpacedText(999.5, 0), "1 000");
}

// The text has at most ten decimals. -1e-12 rounds to zero there and must lose its minus as well;
// keepZero decides whether a zero is written as "0" or as nothing.
TEST(FloatTextTest, TrimText) {
    const struct {
        double x;
        bool keepZero;
        const char* text;
    } cases[] = {
        {1.5, false, "1.5"},      {0, false, ""},          {0, true, "0"},         {100, false, "100"},
        {-2.25, false, "-2.25"},  {-1e-12, false, ""},     {-1e-12, true, "0"},    {0.12345678914, false, "0.1234567891"},
        // A price as typed comes back as typed, not as the nearest binary
        // value's tenth decimal (12345678.1199999992).
        {12345678.12, false, "12345678.12"}, {-98765432.1, false, "-98765432.1"}, {0.1, false, "0.1"},
        {1e16, false, "10000000000000000"}, {1e23, false, "99999999999999991611392"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToTrimText(c.x, c.keepZero), c.text) << c.x;
}

TEST(FloatTextTest, FixedDecimals) {
    EXPECT_EQ(Fix2Text(2.5), "2.50");
    EXPECT_EQ(Fix2Text(-0.125), "-0.12");  // as printf: the exact tie goes to even
    EXPECT_EQ(Fix4Text(1.23456), "1.2346");
    EXPECT_EQ(Fix4Text(1234567), "1234567.0000");
    // 1e300 has 301 digits before the point; the point and two decimals make the other 3.
    EXPECT_EQ(FixedText(1e300, 2).size(), 301u + 3u);
    // Wider than the everyday room: the widest double with many decimals.
    const std::string wide = FixedText(-1e300, 200);
    EXPECT_EQ(wide.size(), 1u + 301u + 1u + 200u);
    EXPECT_EQ(wide.substr(0, 2), "-1");
    EXPECT_EQ(wide.substr(wide.size() - 3), "000");
}

// Grids and reports keep these texts by the thousand: a short value holds
// a short string, not the room the widest double needs.
TEST(FloatTextTest, AShortValueKeepsNoSpareRoom) {
    // Capacity is measured and not size: a string cut down from a large buffer would have the
    // right text and still fail here.
    EXPECT_LE(Fix2Text(2.5).capacity(), 32u);
    EXPECT_LE(FloatToSpacedText(1234567.5, 2).capacity(), 32u);
}

TEST(Fix4EqualTest, ToleranceIsBelowOneHundredThousandth) {
    EXPECT_TRUE(Fix4Equal(1.00000, 1.000009));
    EXPECT_TRUE(Fix4Equal(-1, -1.000005));
    // The computed difference of these doubles is slightly above 0.00001, so it is already too
    // large, while 0.000009 passes.
    EXPECT_FALSE(Fix4Equal(1.0, 1.00001));
    EXPECT_FALSE(Fix4Equal(1.0, 1.0001));
}

// The Russian locale writes a decimal comma; nothing here may follow it.
TEST(LocaleTest, PointStaysTheDecimalPointUnderARussianLocale) {
    // The text is copied at once because a later setlocale call may overwrite what the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    // Proves that the C library really writes a comma now; otherwise the checks below could pass
    // without testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    const std::string libc = probe;

    // The results are only collected while the Russian locale is in force. They are compared after
    // it is put back, so a failed check is reported under the usual locale.
    const std::string spaced = FloatToSpacedText(1234.5, 2);
    const std::string trimmed = FloatToTrimText(1.25, false);
    const std::string fix4 = Fix4Text(1.5);
    const std::string standard = FloatToStdString(1.5);
    const std::string fixedStd = FloatToFixedStd(1.5, 6, 1);
    const double read = TextToFloat("1.5");
    const double anySep = StrToFloatAnySep("2.5");
    // The doubles nearest to 2.675 and 1.005 lie slightly below those decimals, so rounding the
    // binary values would give 2.67 and 1.00. The results expected are those of the decimals as
    // written.
    const double rounded = RoundDigits(2.675, 2);
    const double price = RoundPrice(1.005, 2);
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(libc, "1,50");  // the locale is really in force
    EXPECT_EQ(spaced, "1 234.50");
    EXPECT_EQ(trimmed, "1.25");
    EXPECT_EQ(fix4, "1.5000");
    EXPECT_EQ(standard, "1.500000");
    EXPECT_EQ(fixedStd, "   1.5");
    EXPECT_DOUBLE_EQ(read, 1.5);
    EXPECT_DOUBLE_EQ(anySep, 2.5);
    EXPECT_DOUBLE_EQ(rounded, 2.68);
    EXPECT_DOUBLE_EQ(price, 1.01);
}
