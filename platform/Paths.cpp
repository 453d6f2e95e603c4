/*
 * Finds the data and current folders, makes folders, and reads, replaces and removes files through
 * POSIX and stdio calls. The first atomic write into a folder sweeps out the temporary files of
 * dead writers, known by the pid in their names, so the name built on writing and the one parsed
 * on sweeping must keep the same form. The set of folders already swept is shared by the whole
 * process, under a mutex.
 */
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

// An unset or empty HOME falls back to the user database. Trailing slashes go, so "/" becomes
// empty and the caller's "/.local/share" still starts with one slash.
std::string HomeDir() {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env) home = env;
    else if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    while (!home.empty() && home.back() == '/') home.pop_back();
    return home;
}

void MakeDirs(const std::string& path, unsigned mode) {
    // Starting at 1 skips the root slash: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4. A parent
    // that fails is passed over, as the next step fails too.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') MakeDir(path.substr(0, i), mode);
}

}  // namespace

std::string AppDataBase() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeDir() + "/.local/share";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

std::string AppDataDir() {
    const std::string dir = AppDataBase() + "/Zarq Terminal";
    MakeDirs(dir, 0700);
    return dir + "/";
}

std::string CurrentDir() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        // Only ERANGE means the buffer is too small; it then doubles, 4096 to 8192 and so on. Any
        // other failure answers the root.
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    std::string dir(buf.data());
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool MakeDir(const std::string& path, unsigned mode) {
    if (::mkdir(path.c_str(), mode) == 0) return true;
    struct stat st {};
    // mkdir also fails when the folder is there already. stat follows links, so a link to a folder
    // counts; an existing folder keeps its own mode.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Every plain file and link of a folder, never a sub-folder.
template <class Remove>
void RemoveAllFiles(const std::string& folder, Remove remove) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    // Names are gathered before anything is removed, so the folder does not change while readdir
    // walks it.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    for (const auto& n : names) {
        const std::string p = base + n;
        struct stat st {};
        // lstat looks at the link itself, so a link to a folder is removed as a link. "." and ".."
        // drop out here as folders.
        if (::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) remove(p);
    }
}

}  // namespace

void DeleteAllFiles(const std::string& folder) {
    RemoveAllFiles(folder, [](const std::string& path) { ::unlink(path.c_str()); });
}

void WipeAllFiles(const std::string& folder) {
    RemoveAllFiles(folder, [](const std::string& path) { WipeFile(path); });
}

bool WipeFile(const std::string& path) {
    // Without O_TRUNC the file keeps its length, which the loop below needs to know how much to
    // overwrite.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        // A link (ELOOP) has nothing of its own to overwrite; any other file
        // that cannot be opened is removed, but not reported as wiped.
        const bool link = errno == ELOOP;
        return ::unlink(path.c_str()) == 0 && link;
    }
    bool overwritten = true;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char dashes[4096];
        std::memset(dashes, '-', sizeof dashes);
        off_t left = st.st_size;
        while (left > 0) {
            // A write may take fewer bytes than asked, so only n is subtracted: 10000 bytes take
            // at least 4096 + 4096 + 1808.
            const ssize_t n = ::write(fd, dashes, static_cast<std::size_t>(std::min<off_t>(left, sizeof dashes)));
            if (n < 0) {
                if (errno == EINTR) continue;
                overwritten = false;
                break;
            }
            left -= n;
        }
        // Flushed before the unlink, and even after a failed write; the call stands first so that
        // a false flag cannot skip it.
        overwritten = ::fsync(fd) == 0 && overwritten;
    }
    overwritten = ::close(fd) == 0 && overwritten;
    return (::unlink(path.c_str()) == 0 || errno == ENOENT) && overwritten;
}

// For example "C:\docs\a.txt" and "C:a.txt" both give "a.txt", as both kinds of slash count.
std::string BareFileName(std::string_view name) {
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    // A drive prefix such as "C:" is a folder part too.
    if (const size_t colon = name.find_last_of(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    if (const size_t nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
    // Tested last, because the cuts above can leave one of these: "x/.." becomes "..".
    if (name == "." || name == "..") return {};
    return std::string(name);
}

namespace {

// The process whose atomic write left a file: "<name>.tmp<pid>" gives the
// pid, 0 for any other name.
pid_t LeftoverOwner(std::string_view name) {
    // The last mark counts, since the name itself may hold ".tmp": "a.tmp.tmp123" gives 123.
    const std::size_t mark = name.rfind(".tmp");
    if (mark == std::string_view::npos || mark == 0) return 0;
    const std::string_view digits = name.substr(mark + 4);
    // std::to_string writes no leading zero, so such a name is not ours. Ten digits fit a long
    // long without overflow; the range is checked at the end.
    if (digits.empty() || digits.size() > 10 || digits.front() == '0') return 0;
    long long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid <= 0 || pid > 0x7FFFFFFF ? 0 : static_cast<pid_t>(pid);
}

// A write killed between its temporary file and the rename leaves the
// temporary file behind; nobody else ever removes it. Only plain files of
// this user whose writer is gone go: another running instance's file is
// its own to finish.
void RemoveLeftovers(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (const pid_t pid = LeftoverOwner(e->d_name); pid != 0 && pid != ::getpid()) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : names) {
        const std::string p = folder + name;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves it
        // gone; a refusal for lack of rights means that it lives.
        if (::kill(LeftoverOwner(name), 0) == 0 || errno != ESRCH) continue;
        ::unlink(p.c_str());
    }
}

// Each folder is looked through once a run, at its first atomic write:
// what a process leaves dies with it, and one look finds all of it.
void RemoveLeftoversOnce(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The folder is marked before the sweep, and the lock is let go first, so writers
        // elsewhere need not wait for the disk.
        if (!seen.insert(folder).second) return;
    }
    RemoveLeftovers(folder);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view contents, bool durable) {
    RemoveLeftoversOnce(path);
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    // The rename puts this new file in the old one's place, so the result has this file's mode,
    // not that of the file it replaces.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < contents.size()) {
        // Goes on from what was taken so far, since one write may accept only a part.
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += size_t(n);
    }
    if ((durable && ::fsync(fd) != 0) || ::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// A file that cannot be opened leaves contents as it was; a read error part way leaves the bytes
// read so far in it and answers false.
bool ReadWholeFile(const std::string& path, std::string& contents) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    contents.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) contents.append(buf, n);
    // fread gives 0 both at the end and on an error; ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
