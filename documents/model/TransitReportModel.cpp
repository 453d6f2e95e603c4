#include "documents/model/TransitReportModel.h"

#include <algorithm>
#include <cstdint>

#include "platform/CodePage.h"

namespace transitreport {

std::vector<std::string> ShownLines(const std::vector<std::string>& cp1251Lines) {
    std::vector<std::string> shown;
    shown.reserve(cp1251Lines.size());
    for (const std::string& line : cp1251Lines) {
        std::string plain = line;
        std::replace(plain.begin(), plain.end(), '\n', ' ');
        shown.push_back(ToUtf8(CodePage::Win1251, plain));
    }
    return shown;
}

int PageCount(std::size_t lines, int linesPerPage) {
    if (linesPerPage < 1) linesPerPage = 1;
    const std::size_t per = static_cast<std::size_t>(linesPerPage);
    return std::max<int>(1, static_cast<int>((lines + per - 1) / per));
}

std::optional<int> TypedPage(std::string_view text, int pages) {
    // An integer as the edit holds one: a sign, then decimal digits, within
    // 32 bits.
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
        if (n > std::int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (negative) n = -n;
    if (n > INT32_MAX) return std::nullopt;
    // Above the last page first, then below the first, as the edit's
    // up-down bounds it.
    if (n > pages) n = pages;
    if (n < 1) n = 1;
    return n;
}

int SteppedZoom(int zoom, int steps) { return std::clamp(zoom + steps * 10, 10, 300); }

}  // namespace transitreport
