#pragma once
// Small text helpers of the signing code, the document windows and the deal
// reports: character edits, padding, the report's number texts and the
// tolerant reading of amounts that other programs wrote.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

//! A copy with every `from` replaced by `to`.
std::string ReplaceChar(std::string text, char from, char to);

//! The text followed by blanks until it holds at least n characters (UTF-8
//! characters, not bytes); a longer text comes back unchanged.
std::string PadRight(std::string text, std::size_t n);

//! Reads a decimal number whose decimal separator is `decimalSeparator`
//! (blanks around it allowed, an exponent too, nothing else). When that
//! fails it tries once more with every '.' replaced by ',': a text with a
//! point reads on a system whose separator is a comma. Throws Exception
//! ("'text' is not a valid floating point value") when both fail.
double StrToFloatAnySep(const std::string& text, char decimalSeparator = '.');

//! x with six decimals ("%f"), "." as the point.
std::string FloatToStdString(double x);

//! FloatToStdString(x) cut (not rounded) after `digits` decimals, the point
//! kept even with 0 digits, then blanks in front up to `width` characters.
std::string FloatToFixedStd(double x, int width, int digits);

//! The position of the last `c` among the bytes at positions 0 to `last` of
//! buffer (both included, so the buffer holds at least last + 1 bytes),
//! searching backwards from `last`; none when it is absent.
std::optional<std::size_t> FindLastChar(const char* buffer, char c, std::size_t last);
