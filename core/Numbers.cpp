#include "core/Numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// White space as the C library knows it: blank, \t \n \v \f \r.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A blank in front of every third digit of the integer part, counted from
// the point (or the end); a sign stays joined to the first digit. The text
// is made at once: numbers of every row of a page go through here.
std::string GroupDigits(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && !IsDigit(text[first])) ++first;
    if (first == text.size()) return std::string(text);
    size_t last = first;
    while (last < text.size() && IsDigit(text[last])) ++last;
    std::string out(text.size() + (last - first - 1) / 3, ' ');
    char* o = std::copy(text.begin(), text.begin() + long(first), out.data());
    for (size_t i = first; i < last; ++i) {
        if (i > first && (last - i) % 3 == 0) ++o;  // the blank is there already
        *o++ = text[i];
    }
    std::copy(text.begin() + long(last), text.end(), o);
    return out;
}

template <typename T>
std::string DecimalText(T n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

template <class Int>
Int Decimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Collect the magnitude as unsigned, stopping as soon as it passes what
    // the result can hold; the clamp below gives the C library's answer.
    using U = std::make_unsigned_t<Int>;
    const U limit = negative ? U(std::numeric_limits<Int>::max()) + 1 : U(std::numeric_limits<Int>::max());
    U value = 0;
    bool over = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const U digit = U(text[i] - '0');
        if (over || value > (limit - digit) / 10) {
            over = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (over) return negative ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
    if (!negative) return Int(value);
    return value == limit ? std::numeric_limits<Int>::min() : Int(-Int(value));
}

}  // namespace

std::int32_t DecimalToLong(std::string_view text) { return Decimal<std::int32_t>(text); }

std::int64_t DecimalToInt64(std::string_view text) { return Decimal<std::int64_t>(text); }

double StrToD(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    // from_chars takes a '-' itself but never a '+'.
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') return 0.0;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (first < last && *first == '-') {
        negative = true;
        ++first;
        if (first < last && (*first == '-' || *first == '+')) return 0.0;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity and too small zero, as strtod answers.
        const std::string_view number(first, std::size_t(end - first));
        const std::size_t e = number.find_first_of("eE");
        const bool tiny = (e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-') ||
                          number.substr(0, number.find_first_of(".eE")).find_first_not_of('0') == std::string_view::npos;
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::string FixedText(double x, int decimals) {
    // A double has at most 1074 decimals that are not zero; more only pad.
    decimals = std::clamp(decimals, 0, 1100);
    // The widest double has 309 integer digits; a sign and the point come on top.
    const size_t width = static_cast<size_t>(decimals) + 320;
    // The text is written on the stack and copied out at its own length, so
    // that a value kept in a grid or a report holds a few bytes, not the
    // room the widest double needs.
    char onStack[400];
    std::string onHeap;
    char* buf = onStack;
    if (width > sizeof onStack) {
        onHeap.resize(width);
        buf = onHeap.data();
    }
    const auto r = std::to_chars(buf, buf + width, x, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

namespace {

// The '-' and digits of a text up to its first other character, white
// space skipped.
std::string IntegerChars(std::string_view text) {
    std::string collected;
    for (char c : text) {
        if (IsCSpace(c)) continue;
        if (!IsDigit(c) && c != '-') break;
        collected += c;
    }
    return collected;
}

}  // namespace

int TextToInt(std::string_view text) { return DecimalToLong(IntegerChars(text)); }

std::int64_t TextToInt64(std::string_view text) { return DecimalToInt64(IntegerChars(text)); }

double TextToFloat(std::string_view text) {
    std::string collected;
    bool point = false;
    for (char c : text) {
        if (IsDigit(c) || c == '-') {
            collected += c;
        } else if (c == '.' && !point) {
            point = true;
            collected += c;
        }
    }
    return StrToD(collected);
}

bool BadFloatText(std::string_view text) {
    return text.empty() || text.find_first_not_of("0123456789-.") != std::string_view::npos ||
           std::count(text.begin(), text.end(), '.') > 1;
}

bool BadNumberText(std::string_view text, bool allowPoint, bool allowMinus) {
    int points = 0, minuses = 0;
    for (char c : text) {
        if (IsDigit(c) || c == ' ') continue;
        if (c == '.' && allowPoint && ++points == 1) continue;
        if (c == '-' && allowMinus && ++minuses == 1) continue;
        return true;
    }
    return false;
}

bool HasCyrillic(std::string_view text) {
    // U+0401, U+0410..U+043F are D0 81, D0 90..BF; U+0440..U+044F, U+0451 are D1 80..8F, D1 91.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xD0 && (next == 0x81 || (next >= 0x90 && next <= 0xBF))) return true;
        if (lead == 0xD1 && (next == 0x91 || (next >= 0x80 && next <= 0x8F))) return true;
    }
    return false;
}

template <typename T>
std::string SpacedDecimal(T n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return GroupDigits(std::string_view(buf, size_t(r.ptr - buf)));
}

std::string IntToSpacedText(int n) { return SpacedDecimal(n); }

std::string UIntToSpacedText(uint32_t n) { return SpacedDecimal(n); }

std::string FloatToSpacedText(double x, int decimals) {
    if (decimals < 0 || decimals > 6) decimals = 6;
    return GroupDigits(FixedText(x, decimals));
}

std::string FloatToTrimText(double x, bool keepZero) {
    // Ten decimals of the binary value turn a typed 12345678.12 into
    // 12345678.1199999992. The shortest text that reads back as the same
    // value is taken when it needs no more than ten decimals; past 2^53 every
    // value is whole and its exact digits are printed as they are.
    std::string text;
    if (std::fabs(x) < 9007199254740992.0) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        if (r.ec == std::errc()) {
            const std::string_view shortest(buf, size_t(r.ptr - buf));
            const size_t point = shortest.find('.');
            if (point == std::string_view::npos || shortest.size() - point - 1 <= 10) text = shortest;
        }
    }
    if (text.empty()) text = FixedText(x, 10);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // A value below the tenth decimal prints as "-0": it is zero all the same.
    if (text == "-0") text.erase(0, 1);
    if (text == "0" && !keepZero) return {};
    return text;
}

std::string Fix2Text(double x) { return FixedText(x, 2); }

std::string Fix4Text(double x) { return FixedText(x, 4); }

bool Fix4Equal(double a, double b) { return std::fabs(a - b) < 0.00001; }
