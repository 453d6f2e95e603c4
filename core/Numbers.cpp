#include "core/Numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A blank in front of every third digit of the integer part, counted from
// the point (or the end); a sign stays joined to the first digit.
std::string GroupDigits(const std::string& text) {
    const size_t first = text.find_first_of("0123456789");
    if (first == std::string::npos) return text;
    size_t last = first;
    while (last < text.size() && IsDigit(text[last])) ++last;
    std::string out = text.substr(0, first);
    for (size_t i = first; i < last; ++i) {
        if (i > first && (last - i) % 3 == 0) out += ' ';
        out += text[i];
    }
    out += text.substr(last);
    return out;
}

template <typename T>
std::string DecimalText(T n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string FixedText(double x, int decimals) {
    // A double has at most 1074 decimals that are not zero; more only pad.
    decimals = std::clamp(decimals, 0, 1100);
    // The widest double has 309 integer digits; a sign and the point come on top.
    std::string buf(static_cast<size_t>(decimals) + 320, '\0');
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed,
                                 decimals);
    buf.resize(static_cast<size_t>(r.ptr - buf.data()));
    return buf;
}

int TextToInt(std::string_view text) {
    std::string collected;
    for (char c : text) {
        if (IsWhite(c)) continue;
        if (!IsDigit(c) && c != '-') break;
        collected += c;
    }
    // Read as the C library reads a number: one optional sign, then digits.
    size_t i = 0;
    const bool negative = !collected.empty() && collected[0] == '-';
    if (negative) ++i;
    long long value = 0;
    for (; i < collected.size() && IsDigit(collected[i]); ++i) {
        value = value * 10 + (collected[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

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
    double value = 0;
    const auto r = std::from_chars(collected.data(), collected.data() + collected.size(), value,
                                   std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
        // Without an exponent only a huge integer part can overflow; tiny
        // fractions underflow to zero, as the C library has it.
        const size_t digit = collected.find_first_of("123456789");
        const bool huge = digit != std::string::npos && digit < collected.find('.');
        const bool negative = !collected.empty() && collected[0] == '-';
        if (!huge) return 0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return r.ec == std::errc() ? value : 0;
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

std::string IntToSpacedText(int n) { return GroupDigits(DecimalText(n)); }

std::string UIntToSpacedText(uint32_t n) { return GroupDigits(DecimalText(n)); }

std::string FloatToSpacedText(double x, int decimals) {
    if (decimals < 0 || decimals > 6) decimals = 6;
    return GroupDigits(FixedText(x, decimals));
}

std::string FloatToTrimText(double x, bool keepZero) {
    std::string text = FixedText(x, 10);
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
