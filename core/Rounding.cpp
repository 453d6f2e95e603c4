#include "core/Rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/Numbers.h"

namespace {

double ReadBack(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return value;
}

}  // namespace

double RoundDigits(double value, int digits) {
    if (!std::isfinite(value)) return value;
    digits = std::max(digits, 0);
    const double sign = value >= 0 ? 1 : -1;
    // The extra leading "0" takes the carry out of a row of nines (9.999 -> 10.00).
    std::string text = "0" + FixedText(std::fabs(value), 8);
    const size_t point = text.find('.');
    const size_t last = point + static_cast<size_t>(digits);  // the last digit kept
    if (last + 1 < text.size() && text[last + 1] >= '5') {
        for (size_t i = last;; --i) {
            if (text[i] == '.') continue;
            if (text[i] != '9') {
                ++text[i];
                break;
            }
            text[i] = '0';
        }
    }
    if (last + 1 < text.size()) text.resize(last + 1);
    return sign * ReadBack(text);
}

double RoundPrice(double value, int code) {
    if (value == 0 || !std::isfinite(value)) return value;
    const int target = std::clamp(code, 0, 1090);
    // A whole price is printed as it is: the plain conversion decides its
    // halves (2.5 gives 2, 3.5 gives 4), with no guard digits to look at.
    if (target == 0) return ReadBack(FixedText(value, 0));
    // Four guard decimals beyond the target: the first of them decides, so the
    // binary error of the value (1.005 is 1.00499999...) cannot.
    const std::string guard = FixedText(value, target + 4);
    if (guard[guard.size() - 4] >= '5') {
        const double unit = std::pow(10.0, -target);
        value = ReadBack(guard.substr(0, guard.size() - 4)) + (guard[0] == '-' ? -unit : unit);
    }
    return ReadBack(FixedText(value, target));
}
