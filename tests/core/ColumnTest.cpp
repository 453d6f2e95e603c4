/*
 * Checks how column classes format, align, describe and compare the fields they point to. The main
 * part is a table: each row builds a column over a fresh Fields, fills in values, and one
 * parameterised test compares both languages, the plain text and the alignment. Separate tests
 * cover the base class, kinds and widths, visibility masks, comparison and the six-decimal text.
 * Columns hold pointers, so the fields must stay alive, and changing them after construction is
 * part of what is tested.
 */
#include "core/Column.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/ColumnClasses.h"
#include "core/ColumnStates.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "tests/core/ColumnTestItems.h"

using columntest::LangGuard;
using columntest::TestInstrument;
using columntest::TestItem;

namespace {

// The fields a column under test points into, and the items it may ask.
struct Fields {
    // The two names differ so that TRusEngColumn shows which one it took: "Акции" with LangRus 1,
    // "Shares" with 0. A TStrColumn over either one ignores the language.
    std::string rus = "Акции";
    std::string eng = "Shares";
    // Serves as index, flag and bit set. TCharColumn takes it as an index into its letters and
    // stays on the last one when it is too large: with "BS", 2, 7 and 0xFF all show S.
    // TCharIntColumn reads it as signed, so 200 shows as 200 - 256 = -56. TBoolColumn treats any
    // nonzero value as set, so 5 gives the second letter.
    uint8_t byte = 0;
    uint32_t u = 0;
    // Holds a signed number or a date made by MakeDate1. A date of 0 means none and shows dashes,
    // while its plain text is still "0".
    int32_t i = 0;
    // Packed as hour << 16 | minute << 8 | second, so (10 << 16) | (5 << 8) | 7 shows 10:05:07.
    // The case without a date sets -1, which shows as dashes.
    int32_t time = 0;
    // The price or amount, and for rate columns the quantity. An average rate is d3 / d: 10 / 4 =
    // 2.5. With the flag on and an Atom of 2 it is 10 / (4 * 2) = 1.25, and an Atom of 0 is left
    // out of the division. Quantity 0 gives an empty text.
    double d = 0;
    // Second volume, which counts in the cases with Kred set. There the rate is the gain from d3
    // to d2 as a yearly percentage: (1010 - 1000) / 1000 is 1 %, times 365 / KredDays. With 365
    // days that is 1.00; with no days set it is 365.00, as for one day.
    double d2 = 0;
    // First volume, the divisor of the Kred rate. The row with 0 here expects an empty text, so
    // that division must not be made.
    double d3 = 0;
    // Its figures steer the price text: VisualPrecision sets the decimals, Dohod adds a yield in
    // brackets, and Obrat with Dohod shows the price itself as a percentage. TFix4Doh2Column takes
    // AvgYield (7.25) when PriceCalcWay is 1 and otherwise computes the yield (9.95 for 99.5).
    TestInstrument instrument{7};
    // Has no effect on decimals until a row links the instrument to it. TFix4Doh1Column also asks
    // it for byte1, double1 and double2: parentheses appear when byte1 is set and double1 is not
    // below double2, so 5 against 5 has them and 4 against 5 does not.
    TestItem owner{8};
};

// The row holds recipes, not finished objects, because a column points into one particular Fields
// and the table exists before any test has one.
struct TextCase {
    const char* name;
    // Must return a new column whose pointers lead only into the Fields passed in.
    std::function<std::unique_ptr<TColumn1>(Fields&)> make;
    // Runs after make, so a class that took its value at construction would fail its row.
    std::function<void(Fields&)> set;
    std::string rus;    // the text with LangRus 1
    std::string eng;    // the text with LangRus 0
    // Expected alignment once the values are set. It can depend on them: TCLimColumn centres "XXX"
    // when its byte is 0 and aligns right when a limit is shown.
    int align;
    std::string plain;  // PlainText, in Russian
};

// The expression may use f, the lambda's parameter, and the void cast keeps the compiler quiet
// when it does not. Commas in the expression must stay inside parentheses, or the preprocessor
// takes them as further arguments. The result is wrapped at once, so the new object has an owner.
#define MAKE(expr) [](Fields& f) -> std::unique_ptr<TColumn1> { (void)f; return std::unique_ptr<TColumn1>(expr); }
// Several assignments may be passed at once, separated by semicolons; a comma outside parentheses
// would split the argument. Rows with nothing to set pass (void)f.
#define SET(stmt) [](Fields& f) { stmt; }

// One entry per behaviour of a class; text equal in both languages unless
// the class follows the language.
const TextCase kTextCases[] = {
    {"StrLeft", MAKE(new TStrColumn(2, ColShowAlways, &f.rus, 20)), SET((void)f), "Акции", "Акции", ColAlignLeft, "Акции"},
    {"StrInstrumentCentred", MAKE(new TStrColumn(9, ColShowAlways, &f.eng, 20)), SET((void)f), "Shares", "Shares",
     ColAlignCenter, "Shares"},
    {"Char0", MAKE(new TCharColumn(43, ColShowAlways, "BS", &f.byte)), SET(f.byte = 0), "B", "B", ColAlignCenter, "B"},
    {"Char1", MAKE(new TCharColumn(43, ColShowAlways, "BS", &f.byte)), SET(f.byte = 1), "S", "S", ColAlignCenter, "S"},
    {"CharPastEnd", MAKE(new TCharColumn(43, ColShowAlways, "BS", &f.byte)), SET(f.byte = 2), "S", "S", ColAlignCenter, "S"},
    {"CharFarPast", MAKE(new TCharColumn(43, ColShowAlways, "BS", &f.byte)), SET(f.byte = 7), "S", "S", ColAlignCenter, "S"},
    {"CharNegative", MAKE(new TCharColumn(43, ColShowAlways, "BS", &f.byte)), SET(f.byte = 0xFF), "S", "S", ColAlignCenter, "S"},
    {"CharNoLetters", MAKE(new TCharColumn(43, ColShowAlways, "", &f.byte)), SET(f.byte = 0), "", "", ColAlignCenter, ""},
    {"BoolClear", MAKE(new TBoolColumn(58, ColShowAlways, " X", &f.byte)), SET(f.byte = 0), " ", " ", ColAlignCenter, " "},
    {"BoolSet", MAKE(new TBoolColumn(58, ColShowAlways, " X", &f.byte)), SET(f.byte = 5), "X", "X", ColAlignCenter, "X"},
    {"BoolOneLetterSet", MAKE(new TBoolColumn(58, ColShowAlways, "-", &f.byte)), SET(f.byte = 1), "", "", ColAlignCenter, ""},
    {"CharIntSigned", MAKE(new TCharIntColumn(5, ColShowAlways, &f.byte)), SET(f.byte = 200), "-56", "-56", ColAlignCenter, "-56"},
    {"CharIntSmall", MAKE(new TCharIntColumn(5, ColShowAlways, &f.byte)), SET(f.byte = 7), "7", "7", ColAlignCenter, "7"},
    {"RusEng", MAKE(new TRusEngColumn(2, ColShowAlways, &f.rus, &f.eng, 30)), SET((void)f), "Акции", "Shares", ColAlignLeft,
     "Акции"},
    {"LongMaskTwoBits", MAKE(new TLongMaskColumn(69, ColShowAlways, "LTXuosDbWR", &f.u)), SET(f.u = 65), "LD", "LD",
     ColAlignCenter, "LD"},
    {"LongMaskNone", MAKE(new TLongMaskColumn(69, ColShowAlways, "LTXuosDbWR", &f.u)), SET(f.u = 0), "", "", ColAlignCenter, ""},
    {"LongMaskSixteenLettersOnly", MAKE(new TLongMaskColumn(69, ColShowAlways, "ABCDEFGHIJKLMNOPQRST", &f.u)),
     SET(f.u = (1u << 15) | (1u << 16) | (1u << 19)), "P", "P", ColAlignCenter, "P"},
    {"Rt2Set", MAKE(new TRt2Column(37, ColShowAlways, &f.byte, 4)), SET(f.byte = 4), "+", "+", ColAlignCenter, "+"},
    {"Rt2Clear", MAKE(new TRt2Column(37, ColShowAlways, &f.byte, 4)), SET(f.byte = 3), "", "", ColAlignCenter, ""},
    {"Rt3Level1", MAKE(new TRt3Column(38, ColShowAlways, &f.byte, 3)), SET(f.byte = 1), "Y", "Y", ColAlignCenter, "Y"},
    {"Rt3Level2", MAKE(new TRt3Column(38, ColShowAlways, &f.byte, 3)), SET(f.byte = 2), "N", "N", ColAlignCenter, "N"},
    {"Rt3Level3", MAKE(new TRt3Column(38, ColShowAlways, &f.byte, 3)), SET(f.byte = 3), "Y", "Y", ColAlignCenter, "Y"},
    {"Rt3Level0", MAKE(new TRt3Column(38, ColShowAlways, &f.byte, 3)), SET(f.byte = 0xFC), "", "", ColAlignCenter, ""},
    {"Rt3HighBitsY", MAKE(new TRt3Column(38, ColShowAlways, &f.byte, 12)), SET(f.byte = 4), "Y", "Y", ColAlignCenter, "Y"},
    {"Rt3HighBitsN", MAKE(new TRt3Column(38, ColShowAlways, &f.byte, 12)), SET(f.byte = 8), "N", "N", ColAlignCenter, "N"},
    {"UIntBlankZero", MAKE(new TUINTColumn(1, ColShowAlways, true, &f.u, 10)), SET(f.u = 0), "", "", ColAlignRight, "0"},
    {"UIntGrouped", MAKE(new TUINTColumn(1, ColShowAlways, true, &f.u, 10)), SET(f.u = 1234), "1 234", "1 234", ColAlignRight,
     "1234"},
    {"UIntZeroShown", MAKE(new TUINTColumn(1, ColShowAlways, false, &f.u, 10)), SET(f.u = 0), "0", "0", ColAlignRight, "0"},
    {"UIntTopBit", MAKE(new TUINTColumn(1, ColShowAlways, false, &f.u, 10)), SET(f.u = 4000000000u), "4 000 000 000",
     "4 000 000 000", ColAlignRight, "4000000000"},
    {"IPAddrZero", MAKE(new TIPAddrColumn(36, ColShowAlways, &f.u)), SET(f.u = 0), "", "", ColAlignCenter, "0"},
    {"IPAddrDotted", MAKE(new TIPAddrColumn(36, ColShowAlways, &f.u)), SET(f.u = 0x0A000001u), "10.0.0.1", "10.0.0.1",
     ColAlignCenter, "167772161"},
    {"IPAddrHighBytes", MAKE(new TIPAddrColumn(36, ColShowAlways, &f.u)), SET(f.u = 0xC0A80101u), "192.168.1.1",
     "192.168.1.1", ColAlignCenter, "3232235777"},
    {"IntNegative", MAKE(new TIntColumn(33, ColShowAlways, ColKindSigned, &f.i, 4)), SET(f.i = -1234567), "-1 234 567",
     "-1 234 567", ColAlignRight, "-1234567"},
    {"Date", MAKE(new TDateColumn(70, ColShowAlways, &f.i)), SET(f.i = MakeDate1(5, 3, 2024)), "05.03.2024", "05.03.2024",
     ColAlignCenter, std::to_string(MakeDate1(5, 3, 2024))},
    {"DateNone", MAKE(new TDateColumn(70, ColShowAlways, &f.i)), SET(f.i = 0), "--.--.----", "--.--.----", ColAlignCenter, "0"},
    {"DateTimeNone", MAKE(new TDateTimeColumn(70, ColShowAlways, &f.i, &f.time)), SET(f.i = 0; f.time = -1),
     "--.--.----  --:--:--", "--.--.----  --:--:--", ColAlignLeft, "0"},
    {"DateTime", MAKE(new TDateTimeColumn(70, ColShowAlways, &f.i, &f.time)),
     SET(f.i = MakeDate1(31, 12, 2025); f.time = (23 << 16) | (59 << 8) | 7), "31.12.2025  23:59:07",
     "31.12.2025  23:59:07", ColAlignLeft, std::to_string(MakeDate1(31, 12, 2025))},
    {"Time", MAKE(new TTimeColumn(71, ColShowAlways, &f.time)), SET(f.time = (10 << 16) | (5 << 8) | 7), "10:05:07",
     "10:05:07", ColAlignCenter, std::to_string((10 << 16) | (5 << 8) | 7)},
    {"Fix2", MAKE(new TFix2Column(28, ColShowAlways, &f.d)), SET(f.d = 1234.5), "1 234.50", "1 234.50", ColAlignRight,
     "1 234.50"},
    {"Fix2Negative", MAKE(new TFix2Column(28, ColShowAlways, &f.d)), SET(f.d = -0.5), "-0.50", "-0.50", ColAlignRight, "-0.50"},
    {"CLimNotSet", MAKE(new TCLimColumn(29, ColShowAlways, &f.byte, &f.d)), SET(f.byte = 0; f.d = 10), "XXX", "XXX",
     ColAlignCenter, "XXX"},
    {"CLimSet", MAKE(new TCLimColumn(29, ColShowAlways, &f.byte, &f.d)), SET(f.byte = 1; f.d = 1234.5), "1 234.50",
     "1 234.50", ColAlignRight, "1 234.50"},
    // Four-decimal columns without an instrument.
    {"Fix4Zero", MAKE(new TFix4Column(44, false, ColShowAlways, &f.owner, &f.d)), SET(f.d = 0), "", "", ColAlignRight, ""},
    {"Fix4MinusZero", MAKE(new TFix4Column(44, false, ColShowAlways, &f.owner, &f.d)), SET(f.d = -0.0), "", "", ColAlignRight,
     ""},
    {"Fix4NoInstrument", MAKE(new TFix4Column(44, false, ColShowAlways, &f.owner, &f.d)), SET(f.d = 1234.5), "1234.5000",
     "1234.5000", ColAlignRight, "1234.5"},
    {"Fix4PlainKeepsPoint", MAKE(new TFix4Column(44, false, ColShowAlways, &f.owner, &f.d)), SET(f.d = 3), "3.0000",
     "3.0000", ColAlignRight, "3."},
    {"Fix4PlainTinyIsEmpty", MAKE(new TFix4Column(44, false, ColShowAlways, &f.owner, &f.d)), SET(f.d = 0.000001),
     "0.0000", "0.0000", ColAlignRight, ""},
    {"Fix4SixDecimals", MAKE(new TFix4Column(44, true, ColShowAlways, &f.owner, &f.d)), SET(f.d = 1234.5), "1 234.500000...",
     "1 234.500000...", ColAlignRight, "1234.5"},
    {"Fix4NoOwner", MAKE(new TFix4Column(44, false, ColShowAlways, nullptr, &f.d)), SET(f.d = 2.25), "2.2500", "2.2500",
     ColAlignRight, "2.25"},
    // With an instrument of two visible decimals.
    {"Fix4Precision", MAKE(new TFix4Column(44, false, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.d = 1234.5), "1 234.50",
     "1 234.50", ColAlignRight, "1234.5"},
    {"Fix4Column1ShowsZero", MAKE(new TFix4Column1(44, false, ColShowAlways, &f.owner, &f.d)), SET(f.d = 0), "0.0000",
     "0.0000", ColAlignRight, ""},
    {"Fix4DohYield", MAKE(new TFix4DohColumn(44, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Dohod = true;
         f.d = 99.5),
     "99.50 [9.95%]", "99.50 [9.95%]", ColAlignRight, "99.5"},
    {"Fix4DohObrat", MAKE(new TFix4DohColumn(44, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Dohod = true;
         f.instrument.figures.Obrat = true; f.d = 99.5),
     "99.50%", "99.50%", ColAlignRight, "99.5"},
    {"Fix4DohNoDohod", MAKE(new TFix4DohColumn(44, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 3; f.d = 99.5), "99.500", "99.500",
     ColAlignRight, "99.5"},
    {"Fix4DohZero", MAKE(new TFix4DohColumn(44, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.Dohod = true; f.d = 0), "", "", ColAlignRight, ""},
    {"Fix4DohByte2Dash", MAKE(new TFix4DohColumn(44, ColShowAlways, &f.owner, &f.d)), SET(f.owner.byte2 = 1; f.d = 99.5),
     "-", "-", ColAlignRight, "99.5"},
    {"Fix4DohColumn1Zero", MAKE(new TFix4DohColumn1(44, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Dohod = true;
         f.d = 0),
     "0.00 [0.00%]", "0.00 [0.00%]", ColAlignRight, ""},
    {"Fix4Doh1Parentheses", MAKE(new TFix4Doh1Column(171, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.double1 = 5; f.owner.byte1 = 1; f.owner.double2 = 5; f.d = 12.5), "(12.5000)", "(12.5000)", ColAlignRight,
     "12.5"},
    {"Fix4Doh1Below", MAKE(new TFix4Doh1Column(171, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.double1 = 4; f.owner.byte1 = 1; f.owner.double2 = 5; f.d = 12.5), "12.5000", "12.5000", ColAlignRight,
     "12.5"},
    {"Fix4Doh1NoByte", MAKE(new TFix4Doh1Column(171, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.double1 = 6; f.owner.byte1 = 0; f.owner.double2 = 5; f.d = 12.5), "12.5000", "12.5000", ColAlignRight,
     "12.5"},
    {"Fix4Doh1Zero", MAKE(new TFix4Doh1Column(171, ColShowAlways, &f.owner, &f.d)),
     SET(f.owner.double1 = 6; f.owner.byte1 = 1; f.d = 0), "", "", ColAlignRight, ""},
    {"Fix4Doh2AvgYield", MAKE(new TFix4Doh2Column(91, ColShowAlways, &f.instrument, &f.d)),
     SET(f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Dohod = true; f.instrument.figures.PriceCalcWay = 1;
         f.instrument.figures.AvgYield = 7.25; f.d = 99.5),
     "99.50 [7.25%]", "99.50 [7.25%]", ColAlignRight, "99.5"},
    {"Fix4Doh2Computed", MAKE(new TFix4Doh2Column(91, ColShowAlways, &f.instrument, &f.d)),
     SET(f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Dohod = true; f.instrument.figures.AvgYield = 7.25;
         f.d = 99.5),
     "99.50 [9.95%]", "99.50 [9.95%]", ColAlignRight, "99.5"},
    {"Fix4Doh2Obrat", MAKE(new TFix4Doh2Column(91, ColShowAlways, &f.instrument, &f.d)),
     SET(f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Dohod = true; f.instrument.figures.Obrat = true;
         f.instrument.figures.PriceCalcWay = 1; f.d = 99.5),
     "99.50%", "99.50%", ColAlignRight, "99.5"},
    // Rate columns: (quantity d, second volume d2, volume d3).
    {"RateNoQuantity", MAKE(new TRateColumn(134, ColShowAlways, true, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.d = 0; f.d3 = 100), "", "", ColAlignRight, ""},
    {"RateAverage", MAKE(new TRateColumn(134, ColShowAlways, false, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.d = 4; f.d3 = 10), "2.5000", "2.5000", ColAlignRight, "2.5"},
    {"RateByAtom", MAKE(new TRateColumn(134, ColShowAlways, true, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Atom = 2;
         f.d = 4; f.d3 = 10),
     "1.25", "1.25", ColAlignRight, "1.25"},
    {"RateAtomIgnoredWithoutFlag", MAKE(new TRateColumn(134, ColShowAlways, false, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.Atom = 2; f.d = 4; f.d3 = 10), "2.5000", "2.5000",
     ColAlignRight, "2.5"},
    {"RateZeroAtom", MAKE(new TRateColumn(134, ColShowAlways, true, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Atom = 0;
         f.d = 4; f.d3 = 10),
     "2.50", "2.50", ColAlignRight, "2.5"},
    {"RateRepoNoDays", MAKE(new TRateColumn(134, ColShowAlways, true, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Kred = true;
         f.d = 0; f.d3 = 1000; f.d2 = 1010),
     "365.00", "365.00", ColAlignRight, "365."},
    {"RateRepoYear", MAKE(new TRateColumn(134, ColShowAlways, true, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.VisualPrecision = 2; f.instrument.figures.Kred = true;
         f.instrument.figures.KredDays = 365; f.d = 7; f.d3 = 1000; f.d2 = 1010),
     "1.00", "1.00", ColAlignRight, "1."},
    {"RateRepoNoVolume", MAKE(new TRateColumn(134, ColShowAlways, true, &f.owner, &f.d, &f.d2, &f.d3)),
     SET(f.owner.instrument = &f.instrument; f.instrument.figures.Kred = true; f.d = 7; f.d3 = 0; f.d2 = 1010), "", "",
     ColAlignRight, ""},
};

// Needs no set-up of its own, since each row brings its recipe and the test makes its own Fields.
// Values set by one row cannot reach another.
class ColumnText : public ::testing::TestWithParam<TextCase> {};

// Reads both languages from the same column object, so a text kept from the first call would show
// up as a wrong English text in rows such as RusEng.
TEST_P(ColumnText, FormatsInBothLanguages) {
    const TextCase& c = GetParam();
    // Declared before the column, so it is destroyed after it and the pointers stay valid for the
    // column's whole life.
    Fields f;
    auto col = c.make(f);
    c.set(f);
    {
        LangGuard rus(1);
        EXPECT_EQ(col->Text(), c.rus);
        // Plain text is a separate format, not the shown text without spaces. A zero TUINTColumn
        // that shows blank still gives "0", and dates give their raw number. Four-decimal columns
        // drop trailing zeros but keep the point, so 3 gives "3."; 0.000001 gives an empty text
        // although "0.0000" is shown.
        EXPECT_EQ(col->PlainText(), c.plain);
    }
    {
        LangGuard eng(0);
        EXPECT_EQ(col->Text(), c.eng);
    }
    // Asked only after set has run, as the alignment of some classes depends on the value.
    EXPECT_EQ(col->Align(), c.align);
}

// The row's name becomes the test name. GoogleTest accepts only letters, digits and underscores
// there and wants no duplicates, so a new row needs a fresh name of that form. This has to stand
// below the table it reads.
INSTANTIATE_TEST_SUITE_P(AllClasses, ColumnText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The base class can be constructed, but asking it for text is an error and not an empty string.
// Its alignment still has a default, left.
TEST(ColumnBase, BareColumnHasNoContents) {
    TColumn1 col(2, ColShowAlways, ColKindText, 20);
    try {
        (void)col.Text();
        // Reached only when Text returned. FAIL records the failure and leaves the function, so
        // the handler below does not hide it.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TColumn1 can't have contents");
    }
    EXPECT_THROW((void)col.PlainText(), Exception);
    EXPECT_EQ(col.Align(), ColAlignLeft);
}

TEST(ColumnBase, CopyKeepsOnlyCodeMaskKindAndWidth) {
    uint32_t value = 5;
    TUINTColumn full(1, 155, true, &value, 12);
    // Copies only the base part, so the copy is a true TColumn1 without the pointer to value. That
    // is why its Text throws at the end of the test, though full could show 5.
    TColumn1 bare(static_cast<const TColumn1&>(full));
    EXPECT_EQ(bare.ColId, 1);
    // 155 is an uneven mask, so a copy that fell back to ColShowAlways would be noticed.
    EXPECT_EQ(bare.Mask, 155u);
    EXPECT_EQ(bare.Kind, ColKindUnsigned);
    EXPECT_EQ(bare.Width, 12);
    EXPECT_THROW((void)bare.Text(), Exception);
}

// Some widths come from the constructor call and others are fixed by the class. Rows that pass a
// width use values such as 25, 9 and 4, so a class ignoring its argument would fail.
TEST(ColumnBase, KindsAndWidthsOfTheClasses) {
    Fields f;
    struct Expect {
        std::unique_ptr<TColumn1> col;
        // The base's Kind depends on the class, not on how the text looks: TTimeColumn and
        // TCharIntColumn count as text, and TIPAddrColumn as unsigned. TIntColumn is the one here
        // that gets its kind as an argument.
        uint8_t kind;
        int width;
    };
    Expect cases[] = {
        {std::make_unique<TStrColumn>(2, ColShowAlways, &f.rus, 25), ColKindText, 25},
        {std::make_unique<TCharColumn>(43, ColShowAlways, "BS", &f.byte), ColKindLetter, 3},
        {std::make_unique<TBoolColumn>(58, ColShowAlways, " X", &f.byte), ColKindFlag, 3},
        {std::make_unique<TCharIntColumn>(5, ColShowAlways, &f.byte), ColKindText, 4},
        {std::make_unique<TLongMaskColumn>(69, ColShowAlways, "LT", &f.u), ColKindLetter, 3},
        {std::make_unique<TRt2Column>(37, ColShowAlways, &f.byte, 1), ColKindLetter, 5},
        {std::make_unique<TRt3Column>(38, ColShowAlways, &f.byte, 3), ColKindLetter, 5},
        {std::make_unique<TUINTColumn>(1, ColShowAlways, false, &f.u, 9), ColKindUnsigned, 9},
        {std::make_unique<TIPAddrColumn>(36, ColShowAlways, &f.u), ColKindUnsigned, 12},
        {std::make_unique<TIntColumn>(33, ColShowAlways, ColKindSigned, &f.i, 4), ColKindSigned, 4},
        {std::make_unique<TDateColumn>(70, ColShowAlways, &f.i), ColKindDate, 8},
        {std::make_unique<TDateTimeColumn>(70, ColShowAlways, &f.i, &f.time), ColKindDate, 8},
        {std::make_unique<TTimeColumn>(71, ColShowAlways, &f.time), ColKindText, 8},
        {std::make_unique<TFix2Column>(28, ColShowAlways, &f.d), ColKindFixed, 10},
        {std::make_unique<TCLimColumn>(29, ColShowAlways, &f.byte, &f.d), ColKindFixed, 10},
        {std::make_unique<TFix4Column>(44, false, ColShowAlways, &f.owner, &f.d), ColKindFixed, 8},
        {std::make_unique<TRateColumn>(134, ColShowAlways, true, &f.owner, &f.d, &f.d2, &f.d3), ColKindFixed, 8},
    };
    for (const Expect& e : cases) {
        EXPECT_EQ(e.col->Kind, e.kind) << int(e.col->ColId);
        EXPECT_EQ(e.col->Width, e.width) << int(e.col->ColId);
    }
}

// A column is shown only if two tests pass: the mask has the user's bit and the bit of the window.
// User kind k needs the bit worth 2 to the power k - 1, so kind 3 needs 4, which 155 lacks, and
// kind 8 needs 128, which it has.
TEST(ColumnVisibility, UserBitAndWindowBit) {
    struct Case {
        uint32_t mask;
        // Valid from 1 to 32, one for each bit of the mask. The rows with 0, 33 and -1 must be
        // refused even with ColShowAlways; as shift counts they would be outside what C++ defines
        // for 32 bits.
        int userKind;
        // Chooses which window bit is needed. Mask 0x09 (8 + 1) therefore gives opposite answers
        // for the same user kind.
        bool groupWindow;
        bool shown;
    };
    const Case cases[] = {
        {ColShowAlways, 1, true, true},
        {ColShowAlways, 32, false, true},
        {155, 1, true, true},     // 155 = 1 + 2 + 8 + 16 + 128
        {155, 2, false, true},
        {155, 3, true, false},    // bit 4 missing
        {155, 8, false, true},
        {0x07, 1, true, false},   // neither window bit
        {0x07, 1, false, false},
        {0x09, 1, false, true},   // whole-type window only
        {0x09, 1, true, false},
        {ColShowAlways, 0, true, false},
        {ColShowAlways, 33, true, false},
        {ColShowAlways, -1, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnShown(c.mask, c.userKind, c.groupWindow), c.shown)
            << c.mask << " kind " << c.userKind << " group " << c.groupWindow;
}

// The result is exactly -1, 0 or 1, not just a sign, and these tests compare it as such. When one
// text is the start of the other, the shorter one comes first.
TEST(ColumnCompare, TextsAsUnsignedBytesPrefixFirst) {
    EXPECT_EQ(CompareColumnTexts("Done", "Rejected by Buyer"), -1);
    EXPECT_EQ(CompareColumnTexts("Rejected", "Done"), 1);
    EXPECT_EQ(CompareColumnTexts("Ab", "Abc"), -1);
    EXPECT_EQ(CompareColumnTexts("Abc", "Abc"), 0);
    // Compared as signed characters, these bytes would be negative and sort before Z.
    EXPECT_EQ(CompareColumnTexts("Я", "Z"), 1);  // Cyrillic bytes are above 0x7F
    EXPECT_EQ(CompareColumnTexts("", "a"), -1);
}

// Text columns compare their fields' texts as the base's texts would, in
// either language, with no text at all as the empty text; a column that
// makes its text otherwise (a state column over a code) still compares
// by that text, on either side.
TEST(ColumnCompare, TextColumnsAsTheirTexts) {
    struct Case {
        const char* a;  // nullptr: a column without a text field
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"Акции", "Облигации", -1}, {"Shares", "Bonds", 1}, {"Ab", "Abc", -1}, {"Abc", "Abc", 0},
        {"Я", "Z", 1},             {"", "a", -1},          {nullptr, "", 0},  {nullptr, "a", -1},
        {"a", nullptr, 1},         {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Null rows become empty strings here. TStrColumn still gets a null pointer for them on
        // the next line, while the two-language columns further down get the empty string, and
        // both must give the same result.
        std::string a = c.a ? c.a : "", b = c.b ? c.b : "";
        TStrColumn left(2, ColShowAlways, c.a ? &a : nullptr, 20), right(2, ColShowAlways, c.b ? &b : nullptr, 20);
        EXPECT_EQ(left.Compare(right), c.expected) << (c.a ? c.a : "(none)") << " / " << (c.b ? c.b : "(none)");
        // The direct comparison has to pick the field by the current language just as Text does,
        // so the rows run under both settings.
        for (int lang : {0, 1}) {
            LangGuard guard(lang);
            // Sorts after the Latin rows, so a left column that took the wrong field would often
            // change the result. On the right the unused field holds a, which would make many
            // pairs look equal.
            std::string other = "zzz";
            // The language's text is compared, the other one never.
            TRusEngColumn l(2, ColShowAlways, lang ? &a : &other, lang ? &other : &a, 30);
            TRusEngColumn r(2, ColShowAlways, lang ? &b : &a, lang ? &a : &b, 30);
            EXPECT_EQ(l.Compare(r), c.expected) << lang << ": " << a << " / " << b;
        }
    }
    // The code's text is chosen around the plain "C": 1 gives "B", below it, and 2 gives "D",
    // above it.
    int32_t code = 1;
    auto textOf = [](int n) { return std::string(n == 1 ? "B" : "D"); };
    TCodeColumn<int32_t> state(2, ColShowAlways, 10, ColAlignLeft, &code, textOf);
    std::string c = "C";
    TStrColumn plain(2, ColShowAlways, &c, 20);
    EXPECT_EQ(state.Compare(plain), -1);
    EXPECT_EQ(plain.Compare(state), 1);
    // Changing the code alone must turn both results round, as the text is made anew for a
    // comparison whichever side the code column is on.
    code = 2;
    EXPECT_EQ(state.Compare(plain), 1);
    EXPECT_EQ(plain.Compare(state), -1);
}

// Columns of one family compare the numbers they point to; with an unrelated class the shown texts
// decide. The values are chosen so that the two orders differ wherever possible.
TEST(ColumnCompare, NumbersByValueOfTheSameClassOnly) {
    // The second value would be negative as a signed number and would then sort below 5.
    uint32_t u1 = 5, u2 = 0x80000000u;
    int32_t i1 = -3, i2 = 2;
    // As texts "10.00" would come before "9.50", so the expected 1 needs a comparison by value.
    double d1 = 10, d2 = 9.5;
    std::string s = "7";
    TUINTColumn a(1, ColShowAlways, false, &u1, 10), b(1, ColShowAlways, false, &u2, 10);
    EXPECT_EQ(a.Compare(b), -1);  // unsigned: the top bit is large
    EXPECT_EQ(b.Compare(a), 1);
    EXPECT_EQ(a.Compare(a), 0);
    TIPAddrColumn ip(1, ColShowAlways, &u2);
    EXPECT_EQ(a.Compare(ip), -1);  // a subclass compares by value too
    // Two of the subclass, and the subclass against its base, by value: not
    // as the texts "128.0.0.0", "9.0.0.0" and "5" would sort.
    uint32_t u3 = 0x09000000u;
    TIPAddrColumn nine(1, ColShowAlways, &u3);
    EXPECT_EQ(ip.Compare(nine), 1);
    EXPECT_EQ(ip.Compare(a), 1);
    TIntColumn x(33, ColShowAlways, ColKindSigned, &i1, 4), y(33, ColShowAlways, ColKindSigned, &i2, 4);
    EXPECT_EQ(x.Compare(y), -1);
    TFix2Column f1(28, ColShowAlways, &d1), f2(28, ColShowAlways, &d2);
    EXPECT_EQ(f1.Compare(f2), 1);
    // Against another class the texts are compared: "5" and "7".
    TStrColumn str(1, ColShowAlways, &s, 5);
    EXPECT_EQ(a.Compare(str), -1);
    // "10.00" against "5": text order, not number order.
    TUINTColumn five(1, ColShowAlways, false, &u1, 10);
    // The field holds 10, which is more than 5, but the classes differ and the character 1 sorts
    // before 5.
    EXPECT_EQ(f1.Compare(five), -1);
}

// The last day of 2024 and the first of 2025 are neighbours whose shown texts sort the wrong way
// round, since the text begins with the day.
TEST(ColumnCompare, DatesChronologicallyDateTimeByDateOnly) {
    int32_t d1 = MakeDate1(31, 12, 2024), d2 = MakeDate1(1, 1, 2025);
    int32_t t1 = (23 << 16), t2 = 0;
    TDateColumn a(70, ColShowAlways, &d1), b(70, ColShowAlways, &d2);
    EXPECT_EQ(a.Compare(b), -1);  // as a text "31.12.2024" would sort after
    TDateTimeColumn c(70, ColShowAlways, &d1, &t2), e(70, ColShowAlways, &d1, &t1);
    // Same date with times 00:00 and 23:00: the time plays no part, so rows of one day count as
    // equal and keep no order by time.
    EXPECT_EQ(c.Compare(e), 0);
}

// Rates are derived from other fields, so a comparison must work out both sides afresh and not
// rely on an earlier Text call.
TEST(ColumnCompare, FourDecimalAndRateColumnsRecomputeBoth) {
    TestItem owner(1);
    // Gives 10 / 2 = 5 and 4 / 1 = 4. The second volume w stays 0, as it has no part in an average
    // rate.
    double q1 = 2, v1 = 10, q2 = 1, v2 = 4, w = 0;
    TRateColumn r1(134, ColShowAlways, false, &owner, &q1, &w, &v1);  // 5
    TRateColumn r2(134, ColShowAlways, false, &owner, &q2, &w, &v2);  // 4
    EXPECT_EQ(r1.Compare(r2), 1);
    EXPECT_EQ(r1.PlainText(), "5.");
    // 4 / 0.5 = 8, which turns the order against 5 without either column being touched.
    q2 = 0.5;  // 8 now: the next comparison sees it
    EXPECT_EQ(r1.Compare(r2), -1);
    double price = 6;
    // A price column and a rate column compare by value across their classes, 5 against 6, and in
    // both directions.
    TFix4Column p(44, false, ColShowAlways, &owner, &price);
    EXPECT_EQ(r1.Compare(p), -1);
    EXPECT_EQ(p.Compare(r1), 1);
}

// The text differs from what Text gives for the same column: the four-decimal one without an
// instrument shows "1234.5000" there, ungrouped, but is grouped here. A column that is not a
// fixed-decimal one falls back to its usual text, "1 234".
TEST(ColumnFix6, SixDecimalsOfFixedColumnsOthersTheirText) {
    double d = 1234.5;
    uint32_t u = 1234;
    TestItem owner(1);
    EXPECT_EQ(FixColumnText6(TFix2Column(28, ColShowAlways, &d)), "1 234.500000");
    EXPECT_EQ(FixColumnText6(TFix4Column(44, false, ColShowAlways, &owner, &d)), "1 234.500000");
    EXPECT_EQ(FixColumnText6(TUINTColumn(1, ColShowAlways, false, &u, 10)), "1 234");
}

// The string is replaced between two calls on the same column. The column refers to the caller's
// string, so the new name must appear with no notice given to the column.
TEST(ColumnText, ColumnsReadTheFieldAnew) {
    std::string name = "old";
    TStrColumn col(2, ColShowAlways, &name, 20);
    EXPECT_EQ(col.Text(), "old");
    name = "new";
    EXPECT_EQ(col.Text(), "new");
}

}  // namespace
