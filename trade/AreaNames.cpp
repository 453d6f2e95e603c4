#include "trade/AreaNames.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trade {

namespace {

// Creates every missing folder of `path`, the last ones private to the
// user; the error of the last one that could not be made, 0 when none.
int MakeFolders(const std::string& path) {
    int error = 0;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                error = errno;
        }
    }
    return error;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::uint64_t Fnv1a64(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string DataFolder() {
    std::string base;
    // A relative XDG_DATA_HOME is invalid and is ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeFolder();
        if (base.empty()) return {};
        base += "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    return base + "/" + kDataFolderName + "/";
}

std::string CanonicalFolder(const std::string& folder) {
    if (folder.empty()) return {};
    const int notMade = MakeFolders(folder);
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) {
        // Why the folder is not there (a file system that cannot be
        // written) says more than that it is not there.
        if (notMade != 0) errno = notMade;
        return {};
    }
    return std::string(real) + "/";
}

std::string MemoryAreaPrefix(const std::string& canonicalFolder) {
    static const char* digits = "0123456789abcdef";
    std::uint64_t h = Fnv1a64(canonicalFolder);
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) hex[static_cast<std::size_t>(i)] = digits[h & 15];
    return "zarq-trade-" + std::to_string(getuid()) + "-" + hex + "-";
}

std::string MemoryAreaName(const std::string& folder, const char* mapping) {
    return "/" + MemoryAreaPrefix(folder) + mapping;
}

}  // namespace trade
