/*
 * Turns decimal text into numbers and back, and makes small edits on byte strings. The tolerant
 * reader gives its text to one strict parser at most twice, the second time with points turned
 * into commas. The fixed-width writer cuts down the six-decimal text instead of formatting again.
 * No state is kept between calls.
 */
#include "core/TextUtil.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/Exceptions.h"
#include "core/Numbers.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole text as one number with the given decimal separator: blanks
// around it, an optional sign, digits with at most one separator (at least
// one digit), an optional exponent. Thousands separators are not allowed.
std::optional<double> ReadNumber(std::string_view text, char separator) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return std::nullopt;
    text = text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);

    std::string plain;  // the number with '.' as the point and without a '+'
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++digits;
            plain += c;
        } else if (c == separator && !point) {
            point = true;
            plain += '.';
        } else {
            break;
        }
    }
    // "5." and ".5" pass with '.' as the separator; a lone sign or separator stops here.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        const size_t expBegin = i;
        while (i < text.size() && IsDigit(text[i])) plain += text[i++];
        if (i == expBegin) return std::nullopt;
    }
    // A second separator or a stray letter ended the scan early, so "1,234.5" is refused with
    // either separator.
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A value out of double's range, such as "1e999", gives none rather than infinity.
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string ReplaceChar(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

std::string PadRight(std::string text, std::size_t n) {
    // Continuation bytes (10xxxxxx) do not start a character.
    const auto chars = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // A two-byte letter counts once: alone with n = 3 it gets two blanks.
    if (chars < n) text.append(n - chars, ' ');
    return text;
}

double StrToFloatAnySep(const std::string& text, char decimalSeparator) {
    if (auto v = ReadNumber(text, decimalSeparator)) return *v;
    // With ',' as the separator, "12.5" fails above and reads here as "12,5"; with '.' this retry
    // cannot succeed.
    if (auto v = ReadNumber(ReplaceChar(text, '.', ','), decimalSeparator)) return *v;
    throw Exception("'" + text + "' is not a valid floating point value");
}

std::string FloatToStdString(double x) { return FixedText(x, 6); }

std::string FloatToFixedStd(double x, int width, int digits) {
    std::string text = FloatToStdString(x);
    const size_t point = text.rfind('.');
    const size_t keep = static_cast<size_t>(std::max(digits, 0));
    // For 2.999999 and 2 digits, "2.999999" becomes "2.99"; more than six digits adds no zeros.
    if (point != std::string::npos && text.size() - point - 1 > keep) text.resize(point + 1 + keep);
    if (width > 0 && text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

std::optional<std::size_t> FindLastChar(const char* buffer, char c, std::size_t last) {
    // i stays one above the position, so the unsigned count can end at 0 after position 0 is
    // tested.
    for (std::size_t i = last + 1; i > 0; --i)
        if (buffer[i - 1] == c) return i - 1;
    return std::nullopt;
}
