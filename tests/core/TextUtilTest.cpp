/*
 * Runs the text helpers on literal inputs and compares whole results. Texts that must read as
 * numbers form one parameterised test, so each is reported as its own case, while refused texts
 * sit in a separate test that expects an Exception. Tables inside the other tests are walked with
 * non-fatal expectations, so one wrong row does not hide the next.
 */
#include "core/TextUtil.h"

#include <gtest/gtest.h>

#include "core/Exceptions.h"

TEST(TextUtilTest, ReplaceChar) {
    EXPECT_EQ(ReplaceChar("a.b.c", '.', ','), "a,b,c");
    EXPECT_EQ(ReplaceChar("abc", '.', ','), "abc");
}

TEST(TextUtilTest, PadRightCountsCharacters) {
    EXPECT_EQ(PadRight("ab", 5), "ab   ");
    EXPECT_EQ(PadRight("abcdef", 3), "abcdef");  // a longer text stays as it is
    EXPECT_EQ(PadRight("abc", 3), "abc");
    EXPECT_EQ(PadRight("", 2), "  ");
    // Six wide minus four letters leaves two spaces; counting the eight bytes would add none.
    EXPECT_EQ(PadRight("Иван", 6), "Иван  ");  // four letters, eight bytes
}

struct AnySepCase {
    const char* text;
    char separator;
    double value;
};

class StrToFloatAnySepTest : public ::testing::TestWithParam<AnySepCase> {};

TEST_P(StrToFloatAnySepTest, Reads) {
    EXPECT_DOUBLE_EQ(StrToFloatAnySep(GetParam().text, GetParam().separator), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToFloatAnySepTest,
                         ::testing::Values(AnySepCase{"1.5", ',', 1.5},  // a point on a comma system
                                           AnySepCase{"1,5", ',', 1.5}, AnySepCase{"1.5", '.', 1.5},
                                           AnySepCase{" -2.5e2 ", '.', -250}, AnySepCase{"+3", '.', 3},
                                           AnySepCase{".5", '.', 0.5}, AnySepCase{"5.", '.', 5},
                                           AnySepCase{"1E-2", ',', 0.01}));

TEST(StrToFloatAnySepFails, RaisesTheConversionError) {
    // A comma on a point system fails both tries.
    try {
        StrToFloatAnySep("1,5", '.');
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'1,5' is not a valid floating point value");
    }
    for (const char* text : {"", " ", "abc", "1 234.5", "1.2.3", "-", ".", "1e", "1.5x", "1e999"})
        EXPECT_THROW(StrToFloatAnySep(text, '.'), Exception) << '"' << text << '"';
    // Neither separator alone fits: with a comma the point is left over, with a point the comma
    // is.
    EXPECT_THROW(StrToFloatAnySep("1.2,3", ','), Exception);
}

TEST(TextUtilTest, FloatToStdString) {
    EXPECT_EQ(FloatToStdString(1.5), "1.500000");
    // Rounded here: the seventh decimal, 7, lifts 0.123456 to 0.123457.
    EXPECT_EQ(FloatToStdString(-0.1234567), "-0.123457");
}

// Width pads on the left and never shortens, as 12345.6 at width 3 shows. Asking for 8 digits
// still gives six decimals, and 0 digits keeps the point.
TEST(TextUtilTest, FloatToFixedStdCutsAndPads) {
    const struct {
        double x;
        int width, digits;
        const char* text;
    } cases[] = {
        {2.5, 8, 2, "    2.50"}, {2.999, 0, 2, "2.99"},   // cut, not rounded
        {2.999, 0, 0, "2."},      {-1.23456, 3, 4, "-1.2345"}, {1.5, 4, 8, "1.500000"},
        {12345.6, 3, 1, "12345.6"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToFixedStd(c.x, c.width, c.digits), c.text) << c.x;
    const std::string huge = FloatToFixedStd(1e300, 0, 2);
    // 1e300 has 301 digits before the point; the point and two decimals add three.
    EXPECT_EQ(huge.size(), 301u + 3u);
    // Only the leading digits are compared, because the double nearest to 1e300 is not exactly
    // that power of ten.
    EXPECT_EQ(huge.substr(0, 4), "1000");
}

// Position n itself is searched: n = 5 finds the slash at 5, n = 4 falls back to 3. Index 0 is a
// valid hit, so a miss needs nullopt.
TEST(TextUtilTest, FindLastCharSearchesPositionsZeroToN) {
    const char* text = "a/b/c/";
    const struct {
        char c;
        std::size_t n;
        std::optional<std::size_t> found;
    } cases[] = {
        {'/', 5, 5u},  {'/', 4, 3u}, {'/', 3, 3u}, {'/', 1, 1u}, {'/', 0, std::nullopt},
        {'a', 0, 0u},  {'x', 5, std::nullopt}, {'c', 4, 4u}, {'c', 3, std::nullopt},
    };
    for (const auto& t : cases) EXPECT_EQ(FindLastChar(text, t.c, t.n), t.found) << t.c << ' ' << t.n;
}
