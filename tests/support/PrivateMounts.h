#pragma once
// A child process with mounts of its own: a test mounts small, full or
// read-only file systems there without touching the machine's, and
// everything it mounted goes with the child.
//
//   const std::string told = testenv::InChildWithOwnMounts([&] { ...; return std::string("what happened"); });
//   if (testenv::NoOwnMounts(told)) GTEST_SKIP() << told;
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

// Writes `text` into a file of the proc file system (a user namespace's maps).
inline bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace of the calling (single-threaded) process whose mounts
// never reach the parent's; as root directly, otherwise inside a user
// namespace of its own that maps the caller's ids.
inline bool PrivateMounts() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// `folder` (a mount point or not) read-only in this namespace.
inline bool ReadOnlyFolder(const std::string& folder) {
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

inline const char NoOwnMountsPrefix[] = "no private mounts: ";

// What the child could not have: a test skips rather than fails then.
inline bool NoOwnMounts(const std::string& told) { return told.rfind(NoOwnMountsPrefix, 0) == 0; }

// Runs `child` in a forked process of its own mount namespace and returns
// what it returned; NoOwnMountsPrefix and why when the system gives a test
// no namespace; "killed by signal N" when the child was killed.
inline std::string InChildWithOwnMounts(const std::function<std::string()>& child) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        ::close(pipe[0]);
        const std::string told = PrivateMounts() ? child() : NoOwnMountsPrefix + std::string(std::strerror(errno));
        (void)!::write(pipe[1], told.data(), told.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string told;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return told + " (the child was lost)";
    if (!WIFEXITED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return told;
}

}  // namespace testenv
