#include "shell/SysLog.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

const char* const SystemStartedText = "================ System started ================";

namespace {

// Fixed-width decimal, as "%0*d" gives it, without the C library's locale.
std::string Decimal(int64_t v, int width) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    const int sign = v < 0 ? 1 : 0;
    if (int(digits.size()) + sign < width) digits.insert(0, size_t(width - sign) - digits.size(), '0');
    return sign ? "-" + digits : digits;
}

std::string Hex8(uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[size_t(i)] = digits[v & 15];
    return out;
}


bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Characters of a file name, not bytes.
std::size_t Characters(std::string_view name) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < name.size(); ++count) NextCodePoint(name, pos);
    return count;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// The line suffix " :CCCCCCCC" and the time prefix "hh:mm:ss ".
constexpr size_t kSuffixSize = 10;
constexpr size_t kTimeSize = 9;

}  // namespace

std::string SystemLogFileName(int year, int month, int day) {
    return Decimal(year, 4) + Decimal(month, 2) + Decimal(day, 2) + ".tsl";
}

TSysLog::TSysLog(TSettings& settings, LineSink sink, std::string dataDir)
    : settings_(settings), sink_(std::move(sink)), reference_(settings.IniFile(), "Reference", &counter_, 1) {
    settings_.LoadVar(reference_);
    if (dataDir.empty()) dataDir = AppDataDir();
    const LocalTime now = Clock().Now();
    // Chosen once: a run that passes midnight stays with its first day's file.
    path_ = dataDir + SystemLogFileName(now.year, now.month, now.day);
    RemoveOldFiles(dataDir, now.day);
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        counter_ = 1;
    } else {
        // The stored counter lags when the last run ended without writing it.
        const int64_t last = LastSystemLogNumber(path_);
        if (last >= counter_ && last < INT32_MAX) counter_ = static_cast<int32_t>(last + 1);
    }
    AddLine(SystemStartedText);
    previous_ = InstallPart(&TProgramParts::SystemLog, this);
}

TSysLog::~TSysLog() {
    Flush();
    ISystemLog* current = InstallPart(&TProgramParts::SystemLog, previous_);
    if (current != this) InstallPart(&TProgramParts::SystemLog, current);
}

void TSysLog::RemoveOldFiles(const std::string& dataDir, int day) const {
    const std::string dd = Decimal(day, 2);
    struct stat st {};
    const bool firstRunOfDay = ::stat(path_.c_str(), &st) != 0;
    for (const auto& name : FolderNames(dataDir)) {
        // Logs of an older naming: "nnnnnnnn.log", here and nowhere else.
        if (name.size() == 12 && name.ends_with(".log") && AllDigits(std::string_view(name).substr(0, 8)))
            ::unlink((dataDir + name).c_str());
        // The first run of a day drops the day files of the same day number
        // from earlier months, so that about a month of logs is kept: any
        // six characters before the day.
        else if (firstRunOfDay && name.ends_with(dd + ".tsl") && Characters(name.substr(0, name.size() - 6)) == 6)
            ::unlink((dataDir + name).c_str());
    }
}

void TSysLog::AddLine(const std::string& text) {
    const int32_t n = counter_;
    counter_ = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
    const LocalTime t = Clock().Now();
    const std::string line =
        Decimal(t.hour, 2) + ":" + Decimal(t.minute, 2) + ":" + Decimal(t.second, 2) + " " + Decimal(n, 4) + " " + text;
    AppendToFile(path_, line + " :" + CrcText(line) + "\r\n");
    // The counter is in the settings file with the line (the end of a bulk
    // change of the settings writes it when one is under way); a write per
    // line must not wait for the disk.
    {
        const TIniFile::Light light(settings_.IniFile());
        reference_.Save("System");
    }
    if (sink_) sink_(line);
}

void TSysLog::Flush() { settings_.IniFile().UpdateFile(); }

int64_t LastSystemLogNumber(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::string tail(4096, '\0');
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const off_t from = size > off_t(tail.size()) ? size - off_t(tail.size()) : 0;
    const ssize_t n = size > 0 ? ::pread(fd, tail.data(), tail.size(), from) : 0;
    ::close(fd);
    tail.resize(n > 0 ? size_t(n) : 0);
    auto lines = SplitLogLines(tail);
    if (from > 0 && !lines.empty()) lines.erase(lines.begin());  // cut in the middle
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string& line = *it;
        if (line.size() <= kTimeSize || line[2] != ':' || line[5] != ':' || line[8] != ' ') continue;
        int64_t number = 0;
        size_t i = kTimeSize;
        for (; i < line.size() && i < kTimeSize + 12 && line[i] >= '0' && line[i] <= '9'; ++i)
            number = number * 10 + (line[i] - '0');
        if (i > kTimeSize) return number;
    }
    return 0;
}

std::string CrcText(std::string_view bytes) { return Hex8(Crc32(bytes)); }

bool AppendToFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

std::vector<std::string> SplitLogLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

void CheckSystemLog(std::vector<std::string>& lines) {
    int64_t expected = 1;
    for (auto& line : lines) {
        bool crcOk = false;
        std::string_view body;
        if (line.size() >= kSuffixSize) {
            body = std::string_view(line).substr(0, line.size() - kSuffixSize);
            crcOk = CrcText(body) == std::string_view(line).substr(line.size() - 8);
        }
        bool wrongIndex = true;
        if (body.size() > kTimeSize) {
            // The number after the time, leading digits only (0 when none).
            int64_t number = 0;
            for (size_t i = kTimeSize; i < body.size() && i < kTimeSize + 12 && body[i] >= '0' && body[i] <= '9'; ++i)
                number = number * 10 + (body[i] - '0');
            wrongIndex = number != expected;
            expected = number + 1;
        }
        std::string marks;
        if (!crcOk) marks += "CRC ERROR! ";
        if (wrongIndex) marks += "WRONG IND! ";
        line.insert(0, marks);
    }
}

bool VerifySystemLogFile(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    lines = SplitLogLines(bytes);
    CheckSystemLog(lines);
    return true;
}
