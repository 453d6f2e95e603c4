#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

// glibc's converter is an independent reading of the same code pages.
std::string IconvToUtf8(const char* from, unsigned char byte, bool& ok) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == iconv_t(-1)) {
        ok = false;
        return {};
    }
    char in[1] = {char(byte)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    size_t inLeft = 1, outLeft = sizeof out;
    ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1);
    iconv_close(cd);
    return std::string(out, sizeof out - outLeft);
}

struct PageCase {
    CodePage page;
    const char* iconvName;
};

class CodePageTable : public ::testing::TestWithParam<PageCase> {};

TEST_P(CodePageTable, EveryByteAgreesWithIconvAndRoundTrips) {
    const auto [page, name] = GetParam();
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, char(b));
        const std::string utf8 = ToUtf8(page, byte);
        bool ok = false;
        const std::string expected = IconvToUtf8(name, static_cast<unsigned char>(b), ok);
        if (ok) {
            EXPECT_EQ(utf8, expected) << name << " byte " << b;
        }
        bool lossless = false;
        EXPECT_EQ(FromUtf8(page, utf8, &lossless), byte) << name << " byte " << b;
        EXPECT_TRUE(lossless);
    }
}

// A text reads as its bytes one by one: plain bytes alone, other bytes
// alone, and either kind first, last or between the other.
TEST_P(CodePageTable, TextsReadAsTheirBytesOneByOne) {
    const CodePage page = GetParam().page;
    const std::string texts[] = {
        "",
        "SU26238RMFS4",
        std::string("\0\x01\x1F\x7F", 4),
        "\xC0\xE0\xFF\x80\xA8\xB9",
        "A plain text longer than a short string: 1234567890",
        "ABC\xC0\xE1\xE2",
        "\xC0\xE1\xE2 ABC",
        "AB\x80\x43\x44\xFF",  // AB, 0x80, CD, 0xFF
        "Sixteen plain by\xC0tes before the other",
    };
    // Read into one string that held a longer text before each.
    std::string into(100, 'x');
    for (const std::string& text : texts) {
        std::string expected;
        for (char c : text) expected += ToUtf8(page, std::string_view(&c, 1));
        EXPECT_EQ(ToUtf8(page, text), expected) << GetParam().iconvName << " " << testing::PrintToString(text);
        ToUtf8(page, text, into);
        EXPECT_EQ(into, expected) << GetParam().iconvName << " " << testing::PrintToString(text);
        const auto high =
            std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        EXPECT_EQ(PlainPrefix(text), static_cast<std::size_t>(high - text.begin())) << testing::PrintToString(text);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageTable,
                         ::testing::Values(PageCase{CodePage::Win1251, "CP1251"},
                                           PageCase{CodePage::Dos866, "CP866"}));

TEST(CodePage, CyrillicTextBothWays) {
    const std::string utf8 = "Рынки Ёё №1";
    const std::string w = FromUtf8(CodePage::Win1251, utf8);
    EXPECT_EQ(w, "\xD0\xFB\xED\xEA\xE8 \xA8\xB8 \xB9" "1");
    EXPECT_EQ(ToUtf8(CodePage::Win1251, w), utf8);
    const std::string d = FromUtf8(CodePage::Dos866, utf8);
    EXPECT_EQ(d, "\x90\xEB\xAD\xAA\xA8 \xF0\xF1 \xFC" "1");
    EXPECT_EQ(ToUtf8(CodePage::Dos866, d), utf8);
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* win1251;
    } cases[] = {
        {"a\xE2\x82\xAC", "a\x88"},       // euro sign exists in 1251
        {"\xE4\xB8\xAD", "?"},            // a CJK character does not
        {"x\xF0\x9F\x98\x80y", "x?y"},    // nor does an emoji (4 bytes -> one "?")
        {"\xC3", "?"},                    // truncated sequence
        {"\xC0\xAF", "??"},               // overlong form: each byte refused
        {"\xED\xA0\x80", "???"},          // surrogate
    };
    for (const auto& c : cases) {
        bool lossless = true;
        EXPECT_EQ(FromUtf8(CodePage::Win1251, c.utf8, &lossless), c.win1251) << c.utf8;
        EXPECT_EQ(lossless, std::string(c.win1251).find('?') == std::string::npos) << c.utf8;
    }
}

// Converting into a field of a given room gives the first bytes of the
// whole conversion, whatever sequences the cut falls between.
TEST(CodePage, ConversionIntoARoomCutsTheWholeConversion) {
    struct Case {
        const char* utf8;
        std::size_t room;
    } cases[] = {
        {"MOF5Y", 15},                            // shorter than the room
        {"Государственная облигация 2030", 25},  // two-byte letters past the room
        {"abc", 3},                               // exactly the room
        {"a\xE2\x82\xAC" "b", 2},                // a three-byte sign at the cut
        {"x\xF0\x9F\x98\x80y", 2},               // a refused four-byte one at the cut
        {"\xC0\xAFzz", 1},                        // a broken sequence at the cut
        {"any", 0},
    };
    for (const auto& c : cases) {
        const std::string whole = FromUtf8(CodePage::Win1251, c.utf8);
        const std::string expected = whole.substr(0, c.room);
        std::string field(c.room + 1, '#');
        bool lossless = false;
        const std::size_t n = FromUtf8(CodePage::Win1251, c.utf8, field.data(), c.room, &lossless);
        EXPECT_EQ(field.substr(0, n), expected) << c.utf8;
        EXPECT_EQ(field[c.room], '#') << c.utf8 << ": written past the room";
        EXPECT_EQ(lossless, expected.find('?') == std::string::npos) << c.utf8;
    }
}

TEST(CodePage, Utf8Validity) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("plain ascii"));
    EXPECT_TRUE(IsValidUtf8("Системное сообщение \xEF\xBF\xBD"));
    EXPECT_FALSE(IsValidUtf8("\xD1\xFB\xF1"));  // 1251 bytes of "Сыс"
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));
    EXPECT_FALSE(IsValidUtf8("abc\xE2\x82"));
}

}  // namespace
