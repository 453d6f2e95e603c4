/*
 * Reads the text of number edits, giving no value instead of a guess when the text is malformed.
 * ParseEditNumber checks the whole text itself, accepts blanks only between groups of three digits
 * and converts a cleaned copy. TypedNumber is looser about blanks and leaves the character check
 * and the conversion to the shared number functions, adding only a test of where the minus stands.
 */
#include "core/EditNumber.h"

#include <cstdlib>
#include <string>

#include "core/Numbers.h"
#include "core/Str.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The integer part: digits, or groups of three after a first group of one to
// three digits, each group after one blank.
bool GoodIntegerPart(std::string_view part) {
    if (part.find(' ') == std::string_view::npos) {
        for (char c : part)
            if (!IsDigit(c)) return false;
        return true;
    }
    std::size_t group = 0;
    bool first = true;
    // Runs one step past the end so that the last group is judged like the others. "1 234" passes;
    // "12 34" fails on its short second group, "1234 567" on its long first one and a double blank
    // on an empty group.
    for (std::size_t i = 0; i <= part.size(); ++i) {
        if (i == part.size() || part[i] == ' ') {
            if (group == 0 || group > 3 || (!first && group != 3)) return false;
            first = false;
            group = 0;
            continue;
        }
        if (!IsDigit(part[i])) return false;
        ++group;
    }
    return true;
}

}  // namespace

std::optional<double> ParseEditNumber(std::string_view text, bool allowPoint, bool allowMinus) {
    text = Trimmed(text);
    if (text.empty()) return 0.0;
    bool negative = false;
    if (text.front() == '-') {
        if (!allowMinus) return std::nullopt;
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction;
    if (point != std::string_view::npos) {
        if (!allowPoint) return std::nullopt;
        fraction = text.substr(point + 1);
        for (char c : fraction)
            if (!IsDigit(c)) return std::nullopt;
    }
    // Refuses a lone "-" or "."; one side of the point is enough, so ".5" and "5." are both read.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!whole.empty() && !GoodIntegerPart(whole)) return std::nullopt;
    std::string digits;
    for (char c : whole)
        if (c != ' ') digits += c;
    if (digits.empty()) digits = "0";
    if (!fraction.empty()) digits += "." + std::string(fraction);
    const double value = std::strtod(digits.c_str(), nullptr);
    return negative ? -value : value;
}

int DecimalsOf(std::string_view text) {
    text = Trimmed(text);
    const std::size_t point = text.find('.');
    // Trailing zeros count, so "1.250" has 3 decimals, and "5." has 0.
    return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

std::optional<double> TypedNumber(std::string_view text, bool allowPoint, bool allowMinus) {
    if (BadNumberText(text, allowPoint, allowMinus)) return std::nullopt;
    const std::size_t minus = text.find('-');
    // The first minus must be the first character that is not a blank: " -5" passes, "5-" does
    // not.
    if (minus != std::string_view::npos && minus != text.find_first_not_of(' ')) return std::nullopt;
    return TextToFloat(text);
}

std::string WrongNumberText() { return Lang("Неверно введено число", "Wrong number entered"); }
