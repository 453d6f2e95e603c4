#include "shell/CmdLine.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/OptionText.h"

namespace {

std::vector<std::string> g_args;

// The value of the first argument that is `prefix` and `letter`, none when
// no argument is that option.
std::optional<std::string_view> FindOption(char prefix, char letter) {
    for (const std::string& arg : g_args) {
        if (arg.size() < 2 || arg[0] != prefix || arg[1] != letter) continue;
        std::string_view value(arg);
        value.remove_prefix(2);
        const bool colon = !value.empty() && value[0] == ':';
        if (prefix == '/' && !colon && value.find('/') != std::string_view::npos) continue;
        if (colon) value.remove_prefix(1);
        return value;
    }
    return std::nullopt;
}

// The leading integer as strtol reads it with a 32-bit long: white space,
// a sign, digits; out of range it sticks at the limit; nothing readable is 0.
int32_t LeadingInteger(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\n\r\v\f");
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
    g_args.clear();
    for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
}

bool ParseCmdOption(std::string_view letters, std::string& buffer, std::size_t longest) {
    buffer.clear();
    for (char letter : letters) {
        std::optional<std::string_view> value = FindOption('/', letter);
        if (!value) value = FindOption('-', letter);
        if (!value || value->empty()) continue;
        buffer = FirstChars(*value, longest);
        return !buffer.empty();
    }
    return false;
}

std::string CmdPortText(std::string_view value) { return std::to_string(LeadingInteger(value)); }

int CmdIntervalSeconds(std::string_view value) { return std::clamp(LeadingInteger(value), 1, 600); }
