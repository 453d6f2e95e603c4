#include "core/OptionText.h"

#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
    const auto fail = [&] { return EConvertError("'" + std::string(text) + "' is not a valid integer value"); };
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const bool hex = !s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X' ||
                                    (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')));
    if (hex) {
        s.remove_prefix(s.front() == '0' ? 2 : 1);
        if (s.empty()) throw fail();
        std::uint32_t bits = 0;
        for (char c : s) {
            const int digit = HexDigit(c);
            if (digit < 0 || (bits & 0xF0000000u) != 0) throw fail();
            bits = (bits << 4) | std::uint32_t(digit);
        }
        // The 32 bits are the value's two's complement, as the conversion
        // into a 32-bit integer leaves them; the sign is applied to that.
        const std::int64_t value = static_cast<std::int32_t>(bits);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -value : value));
    }
    if (s.empty()) throw fail();
    std::int64_t value = 0;
    for (char c : s) {
        if (!IsDigit(c) || value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) throw fail();
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw fail();
    return std::int32_t(value);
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
