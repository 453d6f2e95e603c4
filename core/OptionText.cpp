#include "core/OptionText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

std::int32_t StrToInt(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::int64_t value = 0;
    bool good = !s.empty();
    for (char c : s) {
        if (!IsDigit(c) || value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) {
            good = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (!good || value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return std::int32_t(value);
}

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

std::string FirstChars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < n; ++count) {
        // Step over one UTF-8 sequence: a lead byte and its continuation bytes.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(text.substr(0, at));
}
