/*
 * Builds the bytes of the three export forms from finished texts and puts them on disk. The texts
 * stay UTF-8 while they are joined and are converted to Windows-1251 in one go at the end. The
 * spreadsheet and the web page share SpreadsheetHead and TableHtml and differ in the ungrouping of
 * numbers and the last line end. WriteExportFile knows nothing of the forms and takes the ready
 * bytes. Everything works on its arguments alone, so a worker thread can run it.
 */
#include "grids/GridExport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Column.h"
#include "platform/CodePage.h"

const char* const ExportDialogFilter =
    "Text files (*.txt)|*.txt|Excell files (*.xls)|*.xls|Internet File (*.htm)|*.htm|All files (*.*)|*.*";

// Pure ASCII, so it is put before the converted table without conversion. The charset it names
// must match the code page used below.
const char* const SpreadsheetHead =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1251\" /></head>\n";

std::string TextHeaderLine(const std::vector<std::string>& titles) {
    std::string line;
    for (size_t i = 0; i < titles.size(); ++i) {
        if (i) line += '\t';
        line += titles[i];
    }
    static constexpr std::string_view kReplaced = ".,:;!?-+*/()[]{}<>&^%$#@~`'\"";
    // Runs over the joined line: the tab is not in the set, so the separators survive. The set is
    // ASCII, which never occurs inside a multi-byte UTF-8 character, so Cyrillic titles stay
    // whole. "Price, %" becomes "Price_ _".
    for (char& c : line)
        if (kReplaced.find(c) != std::string_view::npos) c = '_';
    return line;
}

std::string TextExportBytes(const TTextExport& data) {
    std::string text = TextHeaderLine(data.titles) + "\r\n";
    for (const auto& row : data.rows) {
        // Fields are joined as they come, so they must already be free of tabs and line breaks, as
        // ExportFieldText leaves them.
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) text += '\t';
            text += row[i];
        }
        text += "\r\n";
    }
    return FromUtf8(CodePage::Win1251, text);
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Each input character is looked at once, so the "&" of an added "&lt;" is not escaped
        // again.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Checks the whole text before changing it. In "-1 234 567.89" the sign is passed, the lead is
// "1", two groups follow, then the decimals, and the result is "-1234567.89".
std::string UngroupNumber(std::string_view text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t lead = 0;
    while (i + lead < text.size() && digit(text[i + lead])) ++lead;
    // "1234 567" has a lead of four digits and is no grouped number.
    if (lead < 1 || lead > 3) return std::string(text);
    i += lead;
    int groups = 0;
    // The length test comes first and guards the reads after it. A group must be exactly three
    // digits, so "1 2345" stays as it is.
    while (i + 4 <= text.size() && text[i] == ' ' && digit(text[i + 1]) && digit(text[i + 2]) && digit(text[i + 3]) &&
           (i + 4 == text.size() || !digit(text[i + 4]))) {
        i += 4;
        ++groups;
    }
    if (groups == 0) return std::string(text);
    if (i < text.size()) {
        // Only a point with at least one digit, and digits to the end, may follow the groups; a
        // pair such as "1 234.00/-" keeps its blanks.
        if (text[i] != '.' || i + 1 == text.size()) return std::string(text);
        for (size_t j = i + 1; j < text.size(); ++j)
            if (!digit(text[j])) return std::string(text);
    }
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

std::string TableHtml(const TTableExport& table, bool ungroup) {
    std::string html = "<table border=\"1\">\r\n<tr>";
    if (table.rowNumbers) html += "<td class=\"c1\">№</td>";
    for (const auto& title : table.header) html += "<td class=\"c1\">" + HtmlEscape(title) + "</td>";
    html += "</tr>\r\n";
    for (size_t r = 0; r < table.rows.size(); ++r) {
        html += "<tr>";
        // A row beyond the end of numbers gets an empty number cell, so the columns still line up.
        if (table.rowNumbers) html += "<td class=\"c2\">" + HtmlEscape(r < table.numbers.size() ? table.numbers[r] : "") + "</td>";
        for (const TTableCell& cell : table.rows[r]) {
            const char* align = cell.align == ColAlignRight ? "right" : (cell.align == ColAlignCenter ? "center" : "left");
            html += "<td align=\"" + std::string(align) + "\">" +
                    HtmlEscape(ungroup ? UngroupNumber(cell.text) : cell.text) + "</td>";
        }
        html += "</tr>\r\n";
    }
    html += "</table>\r\n";
    return html;
}

std::string SpreadsheetBytes(const TTableExport& table) {
    std::string html = TableHtml(table, true);
    // Takes off the CR LF that TableHtml puts at its end, so the text is never too short for this.
    html.resize(html.size() - 2);
    return SpreadsheetHead + FromUtf8(CodePage::Win1251, html);
}

std::string WebPageBytes(const TTableExport& table) {
    return SpreadsheetHead + FromUtf8(CodePage::Win1251, TableHtml(table, false));
}

bool WriteExportFile(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // "reports/a.txt" gives the folder "reports" and the name "a.txt"; without a slash the folder
    // is ".". The temporary file must lie in the target's folder, because rename does not work
    // across file systems.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return fail("no file name");
    // A name of its own for every export, so that two exports to one file
    // never write into the same temporary file.
    std::string temp = folder + "/." + name + ".XXXXXX";
    // mkstemp replaces the X's inside temp, so from here on temp holds the real name for unlink
    // and rename.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(std::strerror(errno));
    size_t done = 0;
    // write may take fewer bytes than asked for, so the loop goes on from done; with no bytes at
    // all an empty file is made.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The reason is saved before close and unlink, which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(why);
        }
        done += size_t(n);
    }
    // mkstemp creates the file for its owner alone, so reading is opened to others here. fsync
    // brings the data to disk before the rename gives it the final name.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(why);
    }
    // close can still report a write error; the rename is then not tried and the old file stays.
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    return true;
}
