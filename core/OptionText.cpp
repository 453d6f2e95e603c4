#include "core/OptionText.h"

#include <limits>
#include <optional>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsHexPrefix(std::string_view s) {
    return !s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X' ||
                          (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')));
}

// The digits after "$", "x" or "0x": at most 32 bits, read as a signed
// 32-bit integer ("$FFFFFFFF" is -1).
std::optional<std::int64_t> HexValue(std::string_view s) {
    s.remove_prefix(s.front() == '0' ? 2 : 1);
    if (s.empty()) return std::nullopt;
    std::uint32_t bits = 0;
    for (char c : s) {
        const int digit = HexDigit(c);
        if (digit < 0 || (bits & 0xF0000000u) != 0) return std::nullopt;
        bits = (bits << 4) | std::uint32_t(digit);
    }
    return static_cast<std::int32_t>(bits);
}

// Decimal digits only; past 2^31 the value is no 32-bit integer of either sign.
std::optional<std::int64_t> DecimalValue(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (!IsDigit(c) || value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::optional<std::int64_t> value = IsHexPrefix(s) ? HexValue(s) : DecimalValue(s);
    if (!value) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    if (negative) {
        // A hexadecimal value is the 32 bits of its two's complement: its
        // negation wraps as the 32-bit integer does.
        if (IsHexPrefix(s)) return static_cast<std::int32_t>(static_cast<std::uint32_t>(-*value));
        if (-*value < std::numeric_limits<std::int32_t>::min())
            throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
        return static_cast<std::int32_t>(-*value);
    }
    if (*value > std::numeric_limits<std::int32_t>::max())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<std::int32_t>(*value);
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
