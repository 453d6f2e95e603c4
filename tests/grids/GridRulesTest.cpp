// The grid windows' rules that need no widget: pages, the page field,
// search, the one comparison of sorts, count-downs, colours, sections and
// sheet names.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QFontMetrics>

#include "core/Column.h"
#include "grids/ColInfo.h"
#include "grids/Colors.h"
#include "grids/GridRules.h"
#include "tests/grids/GridFakes.h"

namespace {

// ---------------------------------------------------------------- pages

// A column's width holds every value its width in characters allows, in
// the grid's own font: a money amount of ten digits with its blanks and
// point, an order number of five digits, a name of fifteen widest digits.
struct WidthCase {
    // Picks the formatting rule the value is measured by. In the cases below, fixed and unsigned
    // kinds contain blanks or a point, and the text kind does not.
    int kind;
    // Counts digits or letters only, not blanks or the point: "88 888 888.88" has 13 characters
    // but belongs to width 10.
    int width;
    // UTF-8 text as a cell would show it. It is also printed when the expectation fails.
    const char* widest;
};

class ValueWidths : public ::testing::TestWithParam<WidthCase> {};

// Measures the text with the same application font that feeds the character widths, so the result
// does not depend on which font the machine has. ValueWidth may be wider than the text but must
// leave at least 8 pixels beyond it.
TEST_P(ValueWidths, TheWidestValueOfTheWidthFits) {
    const QFontMetrics metrics(QApplication::font());
    TCharWidths chars;
    chars.digit = 0;
    // In a proportional font the digits may differ in width, so the widest of the ten stands for
    // them all.
    for (char d = '0'; d <= '9'; ++d) chars.digit = std::max(chars.digit, metrics.horizontalAdvance(QChar(d)));
    chars.blank = metrics.horizontalAdvance(QChar(' '));
    chars.point = metrics.horizontalAdvance(QChar('.'));
    const WidthCase& c = GetParam();
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(c.widest)) + 8, ValueWidth(c.kind, c.width, chars)) << c.widest;
}

// The negative amount has nine digits, its minus sign taking the place of the tenth, and must fit
// the same width. The ten-digit unsigned number needs room for three blanks, while the five-digit
// one is tested without any.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueWidths,
    ::testing::Values(WidthCase{ColKindFixed, 10, "88 888 888.88"}, WidthCase{ColKindFixed, 10, "-8 888 888.88"},
                      WidthCase{ColKindUnsigned, 5, "88888"}, WidthCase{ColKindUnsigned, 10, "8 888 888 888"},
                      WidthCase{ColKindText, 15, "888888888888888"}, WidthCase{ColKindText, 10, "0000000000"}));

TEST(GridPages, CountIsTheCeilingAndAtLeastOne) {
    // A page holds 1000 items, so 1000 still make one page and 1001 make two. No items still make
    // one page, which keeps "1 / 1" meaningful for an empty window.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {999, 1}, {1000, 1}, {1001, 2}, {2000, 2}, {2001, 3}, {100000, 100}};
    for (const auto& [items, pages] : cases) EXPECT_EQ(PageCountOf(items), pages) << items;
    // The page index passed in counts from 0 and the text counts from 1, so index 0 reads as page
    // 1.
    EXPECT_EQ(PageText(0, 2), "1 / 2");
}

struct EntryCase {
    // What the user typed, counted from 1.
    const char* typed;
    int pages;
    // The page index counted from 0, or nullopt when the entry is refused.
    std::optional<int> page;
};

class PageField : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PageField, TakesOnlyPagesThatExist) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(PageOfEntry(c.typed, c.pages), c.page) << c.typed;
}

// "2" of two pages gives index 1 and "100" of a hundred gives 99, the last one. "0" and an empty
// field are not refused but lead to the first page. The 21-digit number does not fit an int and
// must be refused, not wrapped round to some page.
INSTANTIATE_TEST_SUITE_P(Entries, PageField,
                         ::testing::Values(EntryCase{"2", 2, 1}, EntryCase{"1", 2, 0}, EntryCase{"3", 2, std::nullopt},
                                           EntryCase{"0", 2, 0}, EntryCase{"", 2, 0},
                                           EntryCase{"a", 2, std::nullopt},
                                           EntryCase{"999999999999999999999", 5, std::nullopt},
                                           EntryCase{"100", 100, 99}));

// ---------------------------------------------------------------- search

TEST(GridSearch, UpperCaseAsTheCyrillicLocaleHasIt) {
    EXPECT_EQ(UpperText("abc"), "ABC");
    // These letters take more than one byte in UTF-8, and ё, ґ and ї lie outside the run from а to
    // я, so neither byte-wise upper-casing nor one fixed offset would give these results.
    EXPECT_EQ(UpperText("ёлка Ёж"), "ЁЛКА ЁЖ");
    EXPECT_EQ(UpperText("ґанок їжак"), "ҐАНОК ЇЖАК");
    // Digits, blanks and punctuation pass unchanged, so numbers can be searched by the same
    // upper-cased text.
    EXPECT_EQ(UpperText("1 234,5%"), "1 234,5%");
    EXPECT_EQ(LowerText("ЛИСТ 2"), "лист 2");
}

TEST(GridSearch, APrefixMatchesAsTheWholeTextUpperCased) {
    // The prefixes are given already upper-cased. The odd ones check agreement byte by byte: \xff
    // is not valid UTF-8, and "A\xd0" stops in the middle of a two-byte letter. "ABCD" is longer
    // than its text, and "ЕЛ" must not match "ёлка", since Е and Ё are different letters.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "AB"},  {"abc", "ABC"},  {"abc", "ABCD"}, {"abc", ""},     {"", ""},       {"", "A"},
        {"cab", "AB"},  {"ёлка", "ЁЛ"},  {"ёлка", "ЕЛ"},  {"Ёж", "ЁЖ"},    {"ґанок", "Ґ"}, {"ab\xff" "c", "AB\xff"},
        {"ab\xff" "c", "AB\xff" "C"}, {"aб", "AБ"}, {"aб", "A\xd0"}, {"12 345", "12 3"}};
    // The plain way, upper-casing the whole text first, serves as the reference for the direct
    // comparison.
    for (const auto& [text, prefix] : cases)
        EXPECT_EQ(UpperStartsWith(text, prefix), UpperText(text).starts_with(prefix)) << text << " / " << prefix;
}

using gridtest::GridItem;

class SearchRule : public gridtest::GridFixture {};

TEST_F(SearchRule, BeginsWithInUpperCaseOnTheRightColumn) {
    TItemGroup* orders = MakeGroup(700, wtOrders);
    // The column at position 1 by default: code 3 in these classes.
    auto* abc = Add(*orders, 1, 1, "77", [](GridItem& i) { i.cells[3] = "Abc"; });
    // Contains "ab" but does not begin with it, so it must not be found.
    auto* cab = Add(*orders, 2, 2, "", [](GridItem& i) { i.cells[3] = "cab"; });
    auto* yo = Add(*orders, 3, 3, "", [](GridItem& i) { i.cells[3] = "ёлка"; });
    const std::string ab = UpperText("ab");
    TCellContext window;
    window.wndType = wtOrders;
    // Sort code 0 means the user has not sorted, so the default column decides.
    EXPECT_TRUE(SearchMatches(*abc, window, 0, ab));
    EXPECT_FALSE(SearchMatches(*cab, window, 0, ab));
    EXPECT_TRUE(SearchMatches(*yo, window, 0, UpperText("Ёл")));
    // The column of the user's sort, when there is one.
    EXPECT_TRUE(SearchMatches(*abc, window, 2, "7"));
    // Column 2 holds "77" and is now the only one searched, so the "Abc" in column 3 no longer
    // counts.
    EXPECT_FALSE(SearchMatches(*abc, window, 2, ab));
    // Position 11 in repo windows, the item's own sort column when it has one.
    EXPECT_EQ(SearchColumnCode(*abc, wtOrders, 0), 3);
    TItemGroup* repo = MakeGroup(701, wtRepoInfo);
    auto* r = Add(*repo, 4, 1);
    EXPECT_EQ(SearchColumnCode(*r, wtRepoInfo, 0), 171);
    // With no sort by the user, the item's own sort column replaces the default 171.
    r->SetSortCol(16);
    EXPECT_EQ(SearchColumnCode(*r, wtRepoInfo, 0), 16);
}

TEST_F(SearchRule, ABatchAnswersWhatEachItemAnswersAlone) {
    // Items whose columns stand in different places (codes left out), with
    // and without their own sort column or the column searched, in windows
    // of two kinds, masked for an operator or not, more of them than the
    // search reads ahead: it must answer each one as the rule does alone, in
    // the order offered.
    const char* texts[] = {"Abc", "abd", "ёлка", "x", "AB", ""};
    std::vector<const TItem*> orders;
    std::vector<const TItem*> repos;
    TItemGroup* orderGroup = MakeGroup(710, wtOrders);
    TItemGroup* repoGroup = MakeGroup(711, wtRepoInfo);
    // Five read-aheads and seven items more, so the batch is filled repeatedly and not just once.
    for (uint32_t id = 1; id <= 5 * TSearchBatch::Ahead + 7; ++id) {
        auto fill = [id, &texts](GridItem& i) {
            // Neighbouring ids and codes get different texts: id 1 has texts[3], "x", in column 2
            // and texts[4], "AB", in column 3. A read from the wrong column or item therefore
            // tends to change the answer.
            for (int code : {2, 3, 11, 22, 160, 171}) i.cells[code] = texts[(id + code) % std::size(texts)];
            // These assignments replace one another, so the last that applies wins: an id
            // divisible by both 5 and 7 hides 3 and 11 but not 2.
            if (id % 5 == 0) i.hidden = {2};
            if (id % 7 == 0) i.hidden = {3, 11};
            if (id % 11 == 0) i.hidden = {22, 171};
        };
        GridItem* order = Add(*orderGroup, id, int(id), {}, fill);
        GridItem* repo = Add(*repoGroup, 1000 + id, int(id), {}, fill);
        if (id % 3 == 0) order->SetSortCol(22);
        if (id % 4 == 0) repo->SetSortCol(160);
        order->ConfShown = repo->ConfShown = id % 2 == 0;
        orders.push_back(order);
        repos.push_back(repo);
    }
    struct Window {
        int wndType;
        // A reference, so the list must outlive the Window. Both lists live until the test ends.
        const std::vector<const TItem*>& items;
    };
    // 2 windows, 2 user kinds, 8 sort codes and 7 texts give 224 searches. Codes 99 and -1 are
    // never filled in above, "Q" and "-" begin none of the texts, and the empty text begins them
    // all.
    for (const Window& w : {Window{wtOrders, orders}, Window{wtRepoInfo, repos}})
        for (int userKind : {utTrader, utOperator})
            for (int sortCode : {0, 3, 11, 22, 160, 171, 99, -1})
                for (const char* text : {"A", "AB", "Ё", "", "X", "Q", "-"}) {
                    TCellContext cells;
                    cells.wndType = w.wndType;
                    cells.userKind = userKind;
                    const std::string upper = UpperText(text);
                    std::vector<uint32_t> alone;
                    for (const TItem* item : w.items)
                        if (SearchMatches(*item, cells, sortCode, upper)) alone.push_back(item->ObjID);
                    std::vector<uint32_t> batched;
                    TSearchBatch batch(cells, sortCode, upper, batched);
                    for (const TItem* item : w.items) batch.Offer(item);
                    // Must come before the comparison, since items offered last may still be
                    // waiting in the read-ahead.
                    batch.Flush();
                    // Comparing the whole vectors catches a missing id, a repeated one and a
                    // changed order alike.
                    EXPECT_EQ(batched, alone) << "window " << w.wndType << ", user " << userKind << ", sort " << sortCode
                                              << ", '" << text << "'";
                }
}

// ---------------------------------------------------------------- sorting

struct CompareCase {
    int kind;
    const char* a;
    const char* b;
    // The exact result, -1, 0 or 1, not merely its sign.
    int expected;
};

class CellOrder : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CellOrder, OneComparisonForSortsAndInserts) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(CompareCellTexts(c.kind, c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the texts must negate the result, and equal texts must stay equal. A sort relies on
    // this.
    EXPECT_EQ(CompareCellTexts(c.kind, c.b, c.a), -c.expected) << "antisymmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CellOrder,
    ::testing::Values(CompareCase{ColKindFixed, "1 000.50", "999.00", 1}, CompareCase{ColKindFixed, "", "0", 0},
                      CompareCase{ColKindFixed, "nan", "0", 0}, CompareCase{ColKindFixed, "nan", "-1", 1},
                      CompareCase{ColKindUnsigned, "10", "9", 1}, CompareCase{ColKindSigned, "-5", "3", -1},
                      CompareCase{ColKindText, "10", "9", -1}, CompareCase{ColKindText, "Б", "Z", 1},
                      CompareCase{ColKindLetter, "a", "ab", -1}, CompareCase{ColKindFlag, "Y", "N", 1},
                      CompareCase{ColKindDate, "02.01.2024", "31.12.2023", 1},
                      CompareCase{ColKindDate, "01.01.2024  10:00:01", "01.01.2024  09:59:59", 1},
                      CompareCase{ColKindDate, "--.--.----", "01.01.1990", -1},
                      CompareCase{ColKindDate, "garbage", "--.--.----", 0}));

TEST(GridSort, NotANumberKeepsAStrictOrder) {
    EXPECT_EQ(TextToNumber("1 234 567.89"), 1234567.89);
    // If it stayed not-a-number it would compare as neither less nor greater than any number,
    // making 1 and 2 both equal to it but not to each other. Sorting algorithms require an order
    // without that contradiction.
    EXPECT_EQ(TextToNumber("nan"), 0.0);
    EXPECT_EQ(TextToNumber("abc"), 0.0);
    EXPECT_EQ(TextToNumber("-0.5%"), -0.5);
    // std::sort over texts with "nan" among numbers must not see a broken order.
    std::vector<std::string> texts = {"3", "nan", "1", "nan", "2", "-inf", "inf"};
    std::vector<std::string> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return CompareCellTexts(ColKindFixed, a, b) < 0; });
    // Both "nan" texts stand where 0 would, between minus infinity and 1.
    EXPECT_EQ(sorted, (std::vector<std::string>{"-inf", "nan", "nan", "1", "2", "3", "inf"}));
}

// ---------------------------------------------------------------- count-down

TEST(GridCountDown, MinutesAndSecondsWithTheirSign) {
    EXPECT_EQ(TimeOutText(90), "01:30");
    // Fractions of a second are cut off, not rounded: 5.9 shows as 5.
    EXPECT_EQ(TimeOutText(5.9), "00:05");
    EXPECT_EQ(TimeOutText(-10), "-00:10");
    // A time of day is packed as hours, minutes and seconds, with 8 bits for each of the lower
    // two. Here it is 10:00:00.
    const int32_t start = 10 << 16 | 0 << 8 | 0;
    // 100 seconds have passed of the 90 allowed, which leaves -10.
    EXPECT_EQ(CountDownOf(90, start, 10 << 16 | 1 << 8 | 40), "-00:10");
    // 30 of 90 seconds have passed, leaving 60. In the midnight case below, the elapsed time is
    // -86390 seconds, so 60 + 86390 = 86450 remain: 1440 minutes and 50 seconds, as minutes are
    // not carried into hours.
    EXPECT_EQ(CountDownOf(90, start, 10 << 16 | 0 << 8 | 30), "01:00");
    // Across midnight the server time lies before the start.
    EXPECT_EQ(CountDownOf(60, 23 << 16 | 59 << 8 | 50, 0), "1440:50");
    // Converting not-a-number to an integer is undefined in C++, so it needs an answer of its own.
    EXPECT_EQ(TimeOutText(std::nan("")), "00:00");
}

// ---------------------------------------------------------------- colours

TEST(GridColours, InactiveTintsOfEveryTableRow) {
    // The row's text colour, then the tint with the last argument false and with it true. Only
    // black has two different tints. The last row is a colour the table does not know, which comes
    // back unchanged.
    const std::tuple<uint32_t, uint32_t, uint32_t> rows[] = {
        {0x000000, 0xFFEBDE, 0xE2D5D3}, {0x000080, 0x5C5C8C, 0x5C5C8C}, {0x0000FF, 0x8787FF, 0x8787FF},
        {0x008000, 0x5E9C5E, 0x5E9C5E}, {0x008080, 0x5AA2A2, 0x5AA2A2}, {0x00FF00, 0xACFFAC, 0xACFFAC},
        {0x00FFFF, 0xACFCFC, 0xACFCFC}, {0x800000, 0xA05252, 0xA05252}, {0x800080, 0xA663A6, 0xA663A6},
        {0x808000, 0xAAAA7D, 0xAAAA7D}, {0x808080, 0xB4B4B5, 0xB4B4B5}, {0x999999, 0xDCDCDC, 0xDCDCDC},
        {0xC0C0C0, 0xDCDCDC, 0xDCDCDC}, {0xFF0000, 0xFC9090, 0xFC9090}, {0xFF00FF, 0xFC8CFC, 0xFC8CFC},
        {0xFFFF00, 0xFFFFD2, 0xFFFFD2}, {0x123456, 0x123456, 0x123456}};
    for (const auto& [k, on, off] : rows) {
        EXPECT_EQ(InactiveRowColor(k, false, false, false), on) << std::hex << k;
        EXPECT_EQ(InactiveRowColor(k, false, false, true), off) << std::hex << k;
        // Either of the two middle flags switches the tinting off and returns the colour as given.
        EXPECT_EQ(InactiveRowColor(k, true, false, false), k);
        EXPECT_EQ(InactiveRowColor(k, false, true, true), k);
    }
}

TEST(GridColours, CurrentRowFromTheRowsTextColour) {
    struct Case {
        uint32_t k;
        bool gradationOff;
        TCurrentRowColors expected;
    };
    // A coloured text becomes the background of the current row, with black text on it. Black has
    // a background of its own, and grey keeps grey for both. With the gradation off the gradient
    // end is ClNone.
    const Case cases[] = {
        {ClBlack, false, {ClCurrentRow, ClBlack, ClWhite}},
        {ClBlack, true, {ClHighlight, ClWhite, ClNone}},
        {0x0000FF, false, {0x0000FF, ClBlack, ClWhite}},
        {0x8787FF, false, {0x8787FF, ClBlack, ClWhite}},
        {ClGrey, false, {ClGrey, ClGrey, ClWhite}},
        {ClNone, true, {ClWhite, ClBlack, ClNone}},
    };
    for (const Case& c : cases) {
        const TCurrentRowColors got = CurrentRowColors(c.k, c.gradationOff, false);
        EXPECT_EQ(got.background, c.expected.background) << std::hex << c.k;
        EXPECT_EQ(got.text, c.expected.text) << std::hex << c.k;
        EXPECT_EQ(got.gradientEnd, c.expected.gradientEnd) << std::hex << c.k;
    }
    // The last argument overrides the colour: red text would otherwise give a red background.
    EXPECT_EQ(CurrentRowColors(0x0000FF, false, true).background, ClWhite) << "an empty grid";
    EXPECT_EQ(RowTextColor(ClSilver), ClGrey);
    EXPECT_EQ(RowTextColor(0x0000FF), 0x0000FFu);
}

TEST(GridColours, WindowsValuesBecomeQtColours) {
    // Windows keeps red in the lowest byte and blue in the highest, the reverse of the usual RGB
    // notation, so 0xFFB281 has red 0x81 and blue 0xFF.
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFFB281), QColor(0x81, 0xB2, 0xFF));
    // An invalid QColor is how Qt expresses that no colour is set.
    EXPECT_FALSE(ToQColor(ClNone).isValid());
    QPalette palette;
    // The highlight colour is looked up in the palette passed in, so an unusual value shows that
    // it came from there.
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(ClHighlight, palette), QColor(1, 2, 3));
}

// ---------------------------------------------------------------- sections and sheets

TEST(GridSections, NickTypeAndOwnerWithoutSeparators) {
    // The name is the nick, the window type's number and the owner, joined directly. That is why
    // "ab1" with 5 and "ab" with 15 both give "ab15" below.
    EXPECT_EQ(ColumnSectionName("trader", 15, "KZTK"), "trader15KZTK");
    EXPECT_EQ(ColumnSectionName("trader", 4, ""), "trader4");
    // Two users and types may meet in one name; saved files rely on the form.
    EXPECT_EQ(ColumnSectionName("ab1", 5, ""), ColumnSectionName("ab", 15, ""));
}

TEST(GridSheets, ANewSheetNeverTakesAnExistingName) {
    // With no sheets the numbering starts at 1.
    EXPECT_EQ(NewSheetName({}, "Лист"), "Лист 1");
    // Number 1 is free here, but the gap is not filled.
    EXPECT_EQ(NewSheetName({"Лист 2", "Лист 3"}, "Лист"), "Лист 4");
    // Letter case is ignored, so "лист 3" takes the name "Лист 3" as well.
    EXPECT_EQ(NewSheetName({"лист 3", "a"}, "Лист"), "Лист 4");
    EXPECT_EQ(NewSheetName({"x", "Лист 3", "Лист 4"}, "Лист"), "Лист 5");
}

// Any sheet's name in any letter case is taken, the renamed sheet's own
// among them.
TEST(GridSheets, NamesTheSettingsCannotKeepAreRefused) {
    const std::vector<std::string> sheets = {"Основной", "Banks"};
    // Blanks around a name are dropped before it is judged, so "  " is empty and " BANKS " is a
    // duplicate. The unstorable names hold characters with a meaning in ini-style text: brackets
    // enclose a section name, an equals sign ends a key, a leading semicolon starts a comment and
    // a line break ends the entry.
    const std::pair<const char*, SheetNameFault> cases[] = {
        {"Новый", SheetNameFault::None},         {"  ", SheetNameFault::Empty},
        {"0", SheetNameFault::Reserved},         {"tabs", SheetNameFault::Reserved},
        {"Desktop_View", SheetNameFault::Reserved}, {"a]b", SheetNameFault::Unstorable},
        {"a=b", SheetNameFault::Unstorable},     {"[a", SheetNameFault::Unstorable},
        {";a", SheetNameFault::Unstorable},      {"a\nb", SheetNameFault::Unstorable},
        {"основной", SheetNameFault::Duplicate}, {" BANKS ", SheetNameFault::Duplicate},
        {"Banks", SheetNameFault::Duplicate}};
    for (const auto& [name, fault] : cases) EXPECT_EQ(CheckSheetName(name, sheets), fault) << name;
}

}  // namespace
