/*
 * Keeps a settings file in memory as ordered sections and entries. Reload reads and checks the
 * bytes, brings them to UTF-8 and parses them; lookups then compare folded names, and edits pass
 * through Changed to UpdateFile, which rewrites the whole file. Comments and stray lines inside a
 * section are entries with an empty key, so each search by key has to skip them. Three members
 * steer writing: readError_ forbids it, batchDepth_ delays it and lightDepth_ makes it cheaper.
 */
#include "shell/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/Str.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Case folding for matching names: Latin and Cyrillic letters, the ones
// that section names, keys and user sheet names are made of.
char32_t FoldChar(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // А..Я
    // This row lies 0x50 below its small letters, not 0x20: Ё is U+0401 and ё is U+0451.
    if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ѐ..Џ, Ё among them
    return c;
}

std::string Fold(std::string_view s) {
    s = Trim(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t start = pos;
        const char32_t cp = NextCodePoint(s, pos);
        // A genuine U+FFFD is three bytes long in UTF-8. Another length means bytes that could not
        // be decoded; copying them raw keeps two different broken names from folding to the same
        // text.
        if (cp == 0xFFFD && pos - start != 3)
            out.append(s.substr(start, pos - start));  // a stray byte compares as itself
        else
            AppendUtf8(out, FoldChar(cp));
    }
    return out;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }

// `value` is set only on success. Blanks around the text are ignored, but one after the sign is
// not a digit, so "- 5" is refused.
bool ParseIniInteger(std::string_view text, int32_t& value) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s.front() == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    // A sign or prefix alone, such as "-", "$" or "0x", is not a number.
    if (s.empty()) return false;
    uint64_t v = 0;
    for (char c : s) {
        const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return false;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot overflow however long the text is.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hex names the 32 bits: "$FFFFFFFF" is -1.
        const auto bits = static_cast<uint32_t>(v);
        // The unsigned subtraction wraps on purpose: "-$1" gives 0xFFFFFFFF, which is -1.
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    value = negative ? static_cast<int32_t>(0 - v) : static_cast<int32_t>(v);
    return true;
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Reload(); }

// An empty result can mean a missing file, an empty one or a refused one; only readError_ tells
// the refusal apart. It is cleared first so that a later Reload can succeed once the file is
// mended.
std::string TIniFile::ReadText() {
    readError_.clear();
    auto refuse = [this](std::string why) {
        readError_ = std::move(why);
        return std::string();
    };
    const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file sets no error, so UpdateFile stays allowed to write one.
        if (errno == ENOENT) return {};
        return refuse(std::string(Lang("файл не открывается: ", "the file cannot be opened: ")) + std::strerror(errno));
    }
    // Closes the descriptor on whichever of the returns below is taken.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Opening a folder for reading succeeds, so the kind of file has to be checked on the
    // descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(Lang("на его месте не файл, а папка или устройство", "a folder or device is in its place"));
    const auto tooBig = [&] {
        return refuse(std::string(Lang("файл больше ", "the file is larger than ")) + std::to_string(MaxFileSize) +
                      Lang(" байт", " bytes"));
    };
    // The reported size spares reading a file that is plainly too large. The loop checks again,
    // since the file may grow while it is read.
    if (std::uint64_t(st.st_size) > MaxFileSize) return tooBig();
    // Read in pieces, each line checked as it comes: a line beyond the
    // limit stops the reading before it is held.
    std::string bytes;
    std::size_t lineStart = 0;
    int line = 1;
    const auto tooLong = [&] {
        return refuse(std::string(Lang("строка ", "line ")) + std::to_string(line) + Lang(" длиннее ", " is longer than ") +
                      std::to_string(MaxLineLength) + Lang(" байт", " bytes"));
    };
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::string(Lang("ошибка чтения: ", "read error: ")) + std::strerror(errno));
        if (n == 0) break;
        // lineStart counts from the start of the file, and a line may begin in an earlier piece.
        // With 65536 bytes already held, buf[10] is byte 65546.
        const std::size_t base = bytes.size();
        for (std::size_t i = 0; i < std::size_t(n); ++i) {
            if (buf[i] == '\0')
                return refuse(Lang("это не текст в кодировке UTF-8 или Windows-1251 (например, UTF-16)",
                                   "it is no text in UTF-8 or Windows-1251 (UTF-16, for example)"));
            if (buf[i] != '\n') continue;
            if (base + i - lineStart > MaxLineLength) return tooLong();
            ++line;
            lineStart = base + i + 1;
        }
        bytes.append(buf, std::size_t(n));
        if (bytes.size() > MaxFileSize) return tooBig();
        // Covers the line still open at the end of the piece; a long last line without a line
        // break would otherwise pass unchecked.
        if (bytes.size() - lineStart > MaxLineLength) return tooLong();
    }
    return bytes;
}

// The old contents go before the reading starts, so a refused file leaves empty settings, not
// those of the earlier load.
void TIniFile::Reload() {
    preamble_.clear();
    sections_.clear();
    dirty_ = false;
    std::string bytes = ReadText();
    if (bytes.empty()) return;
    // Left in place, the byte order mark would stand before the '[' of a first header and hide it.
    // It is not written back.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    // Files written by the Windows terminal are in Windows-1251.
    if (!IsValidUtf8(bytes)) bytes = ToUtf8(CodePage::Win1251, bytes);
    Parse(bytes);
}

void TIniFile::Parse(std::string_view text) {
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end;
        // "\r\n" counts as one break, and a lone "\r" or "\n" ends a line too.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        const std::string_view line = Trim(raw);
        // Blank lines are not kept; Serialise sets one between sections instead.
        if (line.empty()) continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name, so "[Main" opens Main.
            const std::string_view name =
                Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            // A header seen again continues its section: the first one is
            // the one every lookup would have found anyway.
            current = Find(name);
            if (!current) {
                sections_.push_back({std::string(name), Fold(name), {}});
                // push_back may move the sections in memory, so the pointer is taken from the
                // vector afterwards.
                current = &sections_.back();
            }
            continue;
        }
        // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c". A comment, a
        // line without '=' and one like "=5" all end up with an empty key and are kept raw.
        const size_t eq = line.front() == ';' ? std::string_view::npos : line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view{} : Trim(line.substr(0, eq));
        if (key.empty()) {
            if (current)
                current->entries.push_back({{}, {}, std::string(raw)});
            else
                preamble_.emplace_back(raw);
            continue;
        }
        if (!current) {
            // A key above the first header belongs to no section: it survives rewriting, but no
            // lookup finds it.
            preamble_.emplace_back(raw);
            continue;
        }
        std::string fold = Fold(key);
        const bool seen = std::any_of(current->entries.begin(), current->entries.end(),
                                      [&](const Entry& e) { return !e.key.empty() && e.fold == fold; });
        // Only the first of repeated keys is ever read; the rest are dropped.
        if (!seen) current->entries.push_back({std::string(key), std::move(fold), std::string(Trim(line.substr(eq + 1)))});
    }
}

// Entries go out in stored order, so a comment keeps its place among the keys. Keys and values
// were trimmed on reading, so "a = 1" comes out as "a=1".
std::string TIniFile::Serialise() const {
    std::string out;
    for (const auto& line : preamble_) out += line + "\n";
    for (const auto& s : sections_) {
        if (!out.empty()) out += "\n";
        out += "[" + s.name + "]\n";
        for (const auto& e : s.entries) out += e.key.empty() ? e.value + "\n" : e.key + "=" + e.value + "\n";
    }
    return out;
}

const TIniFile::Section* TIniFile::Find(std::string_view section) const {
    const std::string fold = Fold(section);
    for (const auto& s : sections_)
        if (s.fold == fold) return &s;
    return nullptr;
}

TIniFile::Section* TIniFile::Find(std::string_view section) {
    // The const was added only to share the search; this object is not const, so removing it is
    // valid.
    return const_cast<Section*>(std::as_const(*this).Find(section));
}

const TIniFile::Entry* TIniFile::Find(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return nullptr;
    const std::string fold = Fold(key);
    for (const auto& e : s->entries)
        if (!e.key.empty() && e.fold == fold) return &e;
    return nullptr;
}

// When the write fails, dirty_ stays set and the next change or UpdateFile tries again with
// everything collected so far.
void TIniFile::Changed() {
    dirty_ = true;
    if (batchDepth_ == 0) UpdateFile();
}

bool TIniFile::UpdateFile() {
    // Whatever the file holds that could not be read stays the user's to
    // mend or remove.
    if (!readError_.empty()) return false;
    if (!dirty_) return true;
    if (!WriteFileAtomically(fileName_, Serialise(), lightDepth_ == 0)) return false;
    dirty_ = false;
    return true;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const Entry* e = Find(section, key);
    if (!e) return std::string(def);
    std::string_view v = e->value;
    // Only one matching pair is removed, and a value that is a single quote mark stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    int32_t v = 0;
    // An absent key reads as empty text, which is no number, so it takes the same way to `def` as
    // bad text.
    return ParseIniInteger(ReadString(section, key, {}), v) ? v : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// True means that the value is held in memory, not that it reached the disk; after a failed write
// Dirty() stays true.
bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view name = Trim(section);
    const std::string_view k = Trim(key);
    // Nothing is escaped in this format, so names and values that would be
    // read back as other lines are refused instead of corrupting the file.
    if (name.empty() || name.find(']') != std::string_view::npos || HasLineBreak(name) || k.empty() ||
        k.front() == '[' || k.front() == ';' || k.find('=') != std::string_view::npos || HasLineBreak(k) ||
        HasLineBreak(value))
        return false;
    Section* s = Find(name);
    if (!s) {
        sections_.push_back({std::string(name), Fold(name), {}});
        s = &sections_.back();
    }
    const std::string fold = Fold(k);
    auto it = std::find_if(s->entries.begin(), s->entries.end(),
                           [&](const Entry& e) { return !e.key.empty() && e.fold == fold; });
    // Trimmed as Parse would do it, so memory holds what a reload would give.
    const std::string v(Trim(value));
    if (it == s->entries.end()) {
        s->entries.push_back({std::string(k), fold, v});
    } else {
        // Setting the same value again causes no file write.
        if (it->value == v) return true;
        it->value = v;
    }
    Changed();
    return true;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    // Headers without keys are listed too, though SectionExists answers false for them.
    for (const auto& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = Find(section))
        for (const auto& e : s->entries)
            if (!e.key.empty()) keys.push_back(e.key);
    return keys;
}

void TIniFile::EraseSection(std::string_view section) {
    const std::string fold = Fold(section);
    const auto it = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.fold == fold; });
    if (it == sections_.end()) return;
    // The comments and stray lines kept inside the section go with it.
    sections_.erase(it);
    Changed();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = Find(section);
    if (!s) return;
    const std::string fold = Fold(key);
    const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                                 [&](const Entry& e) { return !e.key.empty() && e.fold == fold; });
    if (it == s->entries.end()) return;
    // The header stays even when its last key goes; SectionExists then answers false.
    s->entries.erase(it);
    Changed();
}

bool TIniFile::SectionExists(std::string_view section) const {
    const Section* s = Find(section);
    return s && std::any_of(s->entries.begin(), s->entries.end(), [](const Entry& e) { return !e.key.empty(); });
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}
