#include "trade/BusyByte.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace trade {

namespace {

constexpr int kSpins = 100;  // quick retries before the first sleep

void RealSleep(int ms) {
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

struct ProcStat {
    char state = 0;
    std::uint64_t startTime = 0;
};

// Reads the state and start time (fields 3 and 22) of /proc/<pid>/stat.
bool ReadProcStat(int pid, ProcStat& out) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    // The command name may hold spaces and parentheses: fields follow the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p || p[1] != ' ') return false;
    p += 2;
    out.state = *p;
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p, ' ');
        if (!p) return false;
        ++p;
    }
    std::uint64_t v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
    out.startTime = v;
    return true;
}

// True when a thread of the process other than its first is still there:
// /proc lists the first thread as a zombie once it has ended, even while
// the others go on.
bool OtherThreadsLive(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR* dir = ::opendir(path);
    if (!dir) return false;
    int threads = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') ++threads;
    ::closedir(dir);
    return threads > 1;
}

std::uint64_t MakeToken(int pid, std::uint64_t startTime) {
    return (static_cast<std::uint64_t>(startTime & 0xffffffffu) << 32) | static_cast<std::uint32_t>(pid);
}

}  // namespace

void Waits::Sleep(int ms) const {
    if (sleep)
        sleep(ms);
    else
        RealSleep(ms);
}

Waits Waits::Short() {
    Waits w;
    w.lockSleepMs = w.syncSleepMs = 1;
    // The quote list keeps a 1.5 s window for the terminal's answer (and its
    // 15 s for a stale status), so that a busy machine still answers in time.
    w.quotSleepMs = 10;
    return w;
}

std::uint64_t OwnHolderToken() {
    // Worked out again after a fork: the child is another holder.
    static std::atomic<std::uint64_t> cached{0};
    int pid = ::getpid();
    std::uint64_t token = cached.load(std::memory_order_relaxed);
    if (token != 0 && static_cast<std::uint32_t>(token) == static_cast<std::uint32_t>(pid)) return token;
    ProcStat st;
    token = MakeToken(pid, ReadProcStat(pid, st) ? st.startTime : 0);
    cached.store(token, std::memory_order_relaxed);
    return token;
}

bool HolderIsGone(std::uint64_t token) {
    if (token == 0) return false;
    int pid = static_cast<int>(static_cast<std::uint32_t>(token));
    if (pid <= 0) return false;
    ProcStat st;
    if (!ReadProcStat(pid, st)) return ::kill(pid, 0) != 0 && errno == ESRCH;
    if (MakeToken(pid, st.startTime) != token) return true;  // the pid was reused
    // Ended, not yet reaped; but a zombie first thread may have live others.
    return (st.state == 'Z' || st.state == 'X') && !OtherThreadsLive(pid);
}

AreaLock::AreaLock(const Area& area) : area_(area) {
    if (!area_.base) return;
    std::atomic_ref<std::uint8_t> busy(area_.base[0]);
    std::atomic_ref<std::uint64_t> holder(*area_.holder);
    const std::uint64_t me = OwnHolderToken();
    for (int i = 0; i < kSpins; ++i) {
        if (busy.exchange(1, std::memory_order_acquire) == 0) {
            holder.store(me, std::memory_order_relaxed);
            return;
        }
        Pause();
    }
    for (int polls = 0;; ++polls) {
        if (busy.exchange(1, std::memory_order_acquire) == 0) break;
        if (polls >= area_.waits->takeoverPolls) {
            // The byte stays 1: whoever swaps the dead holder's token for its
            // own owns it, and only one waiter can win that swap.
            std::uint64_t seen = holder.load(std::memory_order_acquire);
            if (HolderIsGone(seen) && holder.compare_exchange_strong(seen, me, std::memory_order_acq_rel))
                return;
        }
        area_.waits->Sleep(area_.waits->lockSleepMs);
    }
    holder.store(me, std::memory_order_relaxed);
}

AreaLock::~AreaLock() {
    if (!area_.base) return;
    std::atomic_ref<std::uint64_t>(*area_.holder).store(0, std::memory_order_relaxed);
    std::atomic_ref<std::uint8_t>(area_.base[0]).store(0, std::memory_order_release);
}

}  // namespace trade
