/*
 * Writes protocol records and reads both logs back for the viewer. A record becomes a plain line
 * with a fixed 14-character time and date prefix and a closing CRC, is scrambled, and is appended
 * with its line break. LoadProtocol runs the same steps backwards: split into lines, unscramble,
 * select by date, check the CRC, render. Writer and reader share the field positions and the
 * length of the CRC tail, so a change to one needs the same change in the other.
 */
#include "shell/ProtocolLog.h"

#include <cerrno>
#include <cstring>

#include "core/Common.h"
#include "core/Numbers.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "shell/SysLog.h"

const char* const ProtocolLogFileName = "events.sys";
const char* const SystemLogCode = "ksl";
const char* const ProtocolLogCode = "zarqplog";

namespace {

// The width counts digits only and cuts nothing: for width 2, 7 gives "07", -5 gives "-05" and 123
// stays "123".
std::string Pad(int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

// At most `limit` bytes, backing off to the start of a UTF-8 character.
void CutUtf8(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    // text[end] is the first byte to be dropped. If it continues a character, that character's
    // start must go too: "ab" plus a two-byte character, cut at 3, leaves "ab".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

// The leading digits of two characters of a text (0 when none).
int Leading(std::string_view text, std::size_t at) {
    int v = 0;
    for (std::size_t i = at; i < at + 2 && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = "Cannot open file \"" + path + "\". " + std::strerror(errno);
        return false;
    }
    lines = SplitLogLines(bytes);
    return true;
}

}  // namespace

void ProtocolLineScrambling(std::string& line, bool unscramble) {
    // The register takes the stored form of each byte. Fed with the plain
    // bytes instead, it would pull itself back into step four bytes after a
    // changed stored byte, and the damage it leaves in the plain line is
    // exactly a pattern that the line's own CRC-32 cannot see.
    uint32_t r = 0xFFFFFFFFu;
    // The length seeds the key stream, so a stored line must be unscrambled at exactly the length
    // it was scrambled with.
    Crc32Long(r, static_cast<uint32_t>(line.size()));
    for (char& ch : line) {
        const auto k = static_cast<uint8_t>(~r & 0xFF);
        const auto in = static_cast<uint8_t>(ch);
        auto c = static_cast<uint8_t>(k ^ in);
        // Keeps stored bytes out of the control range, and undoes itself. With k = 0xA5, plain
        // 0xA1 gives 0x04 and is stored as 0xA4; going back, 0xA4 gives 0x01 and then 0xA1. A
        // plain byte below 0x20 may not come back, which is another reason to blank those
        // beforehand.
        if (c < 0x20) c = static_cast<uint8_t>(c ^ (k & 0xE0));
        ch = static_cast<char>(c);
        Crc32Byte(r, unscramble ? in : c);
    }
}

std::string ProtocolPlainLine(int hundredths, int32_t serverDate, int32_t serverTime, int64_t sysLogNumber,
                              std::string_view coded) {
    const TDate1 date(serverDate);
    // An impossible date is written as six zeros, so the fields after it keep their positions.
    const bool dateKnown = date.Day >= 1 && date.Day <= 31 && date.Month >= 1 && date.Month <= 12;
    const TTime1 time(serverTime);
    std::string line = Pad(hundredths, 2) + Pad(time.Second, 2) + Pad(time.Minute, 2) + Pad(time.Hour, 2) +
                       (dateKnown ? Pad(date.Day, 2) + Pad(date.Month, 2) + Pad(date.Year % 100, 2) : "000000") +
                       std::to_string(sysLogNumber);
    // A control byte could be stored as a line break and split the record.
    for (char c : coded) line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    // The nine bytes left free are for "#" and the eight CRC characters. The cut comes first, so
    // the CRC covers what is really stored.
    CutUtf8(line, 1023 - 9);
    line += "#" + CrcText(line);
    return line;
}

bool CheckProtocolLine(std::string& line) {
    // Without "#" in ninth place from the end there is no CRC to compare, which counts as damage.
    // A damaged line is left as it is, for the caller to show.
    if (line.size() < 9 || line[line.size() - 9] != '#') return true;
    const std::string_view body(line.data(), line.size() - 9);
    if (CrcText(body) != std::string_view(line).substr(line.size() - 8)) return true;
    line.resize(line.size() - 9);
    return false;
}

TProtocolLog::TProtocolLog(Sources sources, std::string path)
    : sources_(std::move(sources)), path_(path.empty() ? AppDataDir() + ProtocolLogFileName : std::move(path)) {}

void TProtocolLog::AddRecord(const std::string& coded) {
    // Only the hundredths come from this clock, 987 ms giving 98; the rest of the time comes from
    // the sources, and an unset source gives 0.
    const int hundredths = Clock().Now().millisecond / 10;
    std::string line = ProtocolPlainLine(hundredths, sources_.serverDate ? sources_.serverDate() : 0,
                                         sources_.serverTime ? sources_.serverTime() : 0,
                                         sources_.lastSysLogLine ? sources_.lastSysLogLine() : 0, coded);
    ProtocolLineScrambling(line, false);
    // The line break is added after scrambling, so that the file can be split into lines before
    // anything is unscrambled.
    AppendToFile(path_, line + "\r\n");
}

bool LoadSystemLog(const std::string& dataDir, std::string_view date, std::vector<std::string>& lines,
                   std::string& error) {
    lines.clear();
    if (date.size() < 8) return true;
    // Two digits cover 1980 to 2079: "85" gives 1985, while "24" gives 1924 and then 2024.
    int year = Leading(date, 6) + 1900;
    if (year < 1980) year += 100;
    if (!ReadLines(dataDir + SystemLogFileName(year, Leading(date, 3), Leading(date, 0)), lines, error)) return false;
    CheckSystemLog(lines);
    return true;
}

bool LoadProtocol(const std::string& path, std::string_view date, std::vector<std::string>& lines,
                  std::string& error) {
    lines.clear();
    std::vector<std::string> stored;
    if (!ReadLines(path, stored, error)) return false;
    std::string key;
    // "05/03/24" becomes "050324", the form stored at offset 8. A shorter text leaves the key
    // empty, which matches no line, so the result is empty.
    if (date.size() >= 8) key = std::string(date.substr(0, 2)) + std::string(date.substr(3, 2)) + std::string(date.substr(6, 2));
    for (std::string& line : stored) {
        ProtocolLineScrambling(line, true);
        if (line.size() < 14 || line.compare(8, 6, key) != 0) continue;
        std::string_view rest = std::string_view(line).substr(14);
        const std::size_t colon = rest.find(':');
        const int64_t number = DecimalToInt64(rest.substr(0, colon));
        // Without a colon nothing is left as the record, and rest becomes empty.
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        const std::string prefix = line.substr(6, 2) + ":" + line.substr(4, 2) + ":" + line.substr(2, 2) + " " +
                                   Pad(number, 4) + " ";
        // Kept as an offset because rest views line, while the check below shortens a copy.
        const std::size_t restAt = line.size() - rest.size();
        std::string checked = line;
        if (CheckProtocolLine(checked)) {
            std::string shown(rest);
            if (line.size() >= 9 && line[line.size() - 9] == '#' && shown.size() >= 9) shown.resize(shown.size() - 9);
            lines.push_back("CRC ERROR: " + prefix + shown);
            continue;
        }
        // With an empty rest the offset lies beyond the shortened copy, and substr would throw
        // without the limit.
        const std::string_view record = std::string_view(checked).substr(std::min(restAt, checked.size()));
        auto parsed = ParseLogLine(record);
        lines.push_back(parsed ? prefix + parsed->Text() : prefix);
    }
    return true;
}
