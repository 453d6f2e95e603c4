#include "documents/model/TransitReportModel.h"

#include <algorithm>
#include <cstdint>

#include "platform/CodePage.h"

namespace transitreport {

std::vector<std::string> ShownLines(const std::vector<std::string>& cp1251Lines) {
    std::vector<std::string> shown;
    shown.reserve(cp1251Lines.size());
    for (const std::string& line : cp1251Lines) {
        std::string plain;
        plain.reserve(line.size());
        for (char c : line) {
            if (c == '\t') {
                // Columns count characters: a 1251 byte is one character.
                plain.append(8 - plain.size() % 8, ' ');
            } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                plain += ' ';
            } else {
                plain += c;
            }
        }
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
    if (text.empty() || text.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // Above the last page first, then below the first, as the edit's
    // up-down bounds it.
    if (n > pages) n = pages;
    if (n < 1) n = 1;
    return n;
}

int SteppedZoom(int zoom, int steps) { return std::clamp(zoom + steps * 10, 10, 300); }

}  // namespace transitreport
