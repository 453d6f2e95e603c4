#include "orders/model/OrderEntry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Item.h"
#include "core/Str.h"
#include "platform/CodePage.h"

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
    return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

std::string PlainInt(std::int64_t n, bool zeroEmpty) { return n == 0 && zeroEmpty ? "" : std::to_string(n); }

TItem* TItemRef::Find() const { return objId ? FindItem(wndType, objId) : nullptr; }

std::string WrongIdText() { return Str(821); }

void PutRecordText(char* field, std::size_t size, const std::string& text) {
    const std::string bytes = FromUtf8(CodePage::Win1251, text);
    std::memset(field, 0, size);
    std::copy_n(bytes.data(), std::min(size, bytes.size()), field);
}

std::optional<std::string> WriteSavedOrder(const std::string& folder, std::int32_t serverDate,
                                           std::int32_t serverTime, const SavedOrderRecord& record) {
    const std::string base = folder + std::to_string(serverDate) + "_" + std::to_string(serverTime);
    const std::string temp = base + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(&record);
    std::size_t done = 0;
    while (done < sizeof record) {
        const ssize_t n = ::write(fd, bytes + done, sizeof record - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool written = done == sizeof record && ::fsync(fd) == 0;
    ::close(fd);
    if (written) {
        // A hard link never replaces an existing file: the first free name
        // of the second takes the record.
        for (int n = 0; n < 1000; ++n) {
            const std::string name = n == 0 ? base : base + "_" + std::to_string(n);
            if (::link(temp.c_str(), name.c_str()) == 0) {
                ::unlink(temp.c_str());
                return name;
            }
            if (errno != EEXIST) break;
        }
    }
    ::unlink(temp.c_str());
    return std::nullopt;
}
