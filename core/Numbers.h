#pragma once
// Numbers as the edit fields, grids and reports see them: the tolerant
// text-to-number readers of the edits, the checks of number edits, digit
// grouping for display and the fixed-point texts of prices and volumes.
// Every text made here has "." as its decimal point whatever the locale is:
// these texts go to the wire, files and logs as well as to the screen.
#include <cstdint>
#include <string>
#include <string_view>

//! x with a fixed number of decimals, as "%.*f" prints it in the C locale
//! (correctly rounded; any magnitude; "nan", "inf" as the C library writes them).
//! Decimals count from 0 to 1100 (beyond that a double has only zeros).
std::string FixedText(double x, int decimals);

//! The C decimal conversion: leading white space skipped, an optional sign,
//! digits up to the first other character; no digits give 0. Beyond the
//! range of the result the value sticks at its lowest or highest.
std::int32_t DecimalToLong(std::string_view text);
std::int64_t DecimalToInt64(std::string_view text);

//! The C floating conversion of the longest number at the front of the text
//! (white space skipped, sign, digits, one point, an exponent, inf, nan);
//! no number gives 0.0. The decimal point is always '.'.
double StrToD(std::string_view text);

//! Leading white space and blanks between are skipped, '-' and digits are
//! collected up to the first other character, and the collection is read as
//! a decimal integer ("-" alone, "" or "--1" give 0). Beyond the int range
//! the value sticks at INT_MIN or INT_MAX.
int TextToInt(std::string_view text);
//! The same read in 64 bits.
std::int64_t TextToInt64(std::string_view text);

//! Digits, '-' and the first '.' are collected and everything else is skipped
//! ("1,5" gives 15: the comma is dropped), then the longest number at the
//! front of the collection is read ("1-2" gives 1, nothing readable gives 0).
double TextToFloat(std::string_view text);

//! True for an empty text and for any character other than digits, '-' and
//! one '.'; '-' may stand anywhere and more than once.
bool BadFloatText(std::string_view text);

//! False when every character is a digit, a blank, one '-' (allowMinus) or
//! one '.' (allowPoint), wherever they stand; an empty text is not bad.
bool BadNumberText(std::string_view text, bool allowPoint, bool allowMinus);

//! True when the UTF-8 text holds a letter of the Russian alphabet
//! (А..я, Ё, ё).
bool HasCyrillic(std::string_view text);

//! Signed decimal with a blank between groups of three digits ("-123 456").
std::string IntToSpacedText(int n);
std::string UIntToSpacedText(uint32_t n);
//! x with 0..6 decimals (other counts mean 6), the integer part grouped by three.
std::string FloatToSpacedText(double x, int decimals);

//! x with up to 10 decimals, trailing zeros and a trailing point dropped;
//! a zero result is an empty text unless keepZero is set.
std::string FloatToTrimText(double x, bool keepZero);

//! Prices and amounts shown with 2 and with 4 decimals.
std::string Fix2Text(double x);
std::string Fix4Text(double x);

//! Values that differ by less than 0.00001 count as the same 4-decimal value.
bool Fix4Equal(double a, double b);
