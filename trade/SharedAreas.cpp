#include "trade/SharedAreas.h"

#include "trade/TableIndex.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trade {

const AreaSpec kAreas[kAreaCount] = {
    {"dllmemfilemap_o1", "ordersto.map", 200002, true, 200, nullptr},
    {"dllmemfilemap_o2", "ordersfrom.map", 4000002, true, 200, &kOrderRows},
    {"dllmemfilemap1", nullptr, 8416002, true, 1052, &kInstrumentRows},
    {"dllmemfilemap4", nullptr, 40006, false, 0, nullptr},
    {"dllmemfilemap7", "conforders.map", 16002, true, 16, nullptr},
    {"dllmemfilemap8", "satisfyorders.map", 40002, true, 40, nullptr},
    {"dllmemfilemap3", "delorders.map", 16002, true, 16, nullptr},
    {"dllmemfilemap6", "repoconfirm.map", 1602, true, 16, nullptr},
    {"dllmemfilemap_ri", nullptr, 10800002, true, 108, &kRepoInfoRows},
    {"dllmemfilemap2", "deal.map", 22400002, true, 224, &kDealRows},
    {"dllmemfilemapT1", "transitto.map", 76002, true, 76, nullptr},
    {"dllmemfilemapT2", "transitfrom.map", 7600002, true, 76, &kTransitRows},
    {"dllmemfilemap_cv", nullptr, 40, true, 0, nullptr},
    {"dllmemfilemap_dc", "dealconfirm.map", 1602, true, 16, nullptr},
    {"dllmemfilemap_tc", "transitconfirm.map", 1602, true, 16, nullptr},
    {"dllmemfilemap_pd", "pricedohod.map", 224002, true, 28, nullptr},
    {"dllmemfilemap_v", "volume.map", 256002, true, 32, nullptr},
    {"dllmemfilemap_soq", nullptr, 64002, true, 8, &kQuotSystemRows},
};

namespace {

// An area without a busy byte (the quote list) has a block for its wake
// word after its bytes, and nothing else.
constexpr std::size_t kWakeBlockBytes = 64;

std::size_t ExtensionBytes(const AreaSpec& spec) {
    if (!spec.busyByte) return kWakeBlockBytes;
    return spec.table ? TableExtensionBytes(*spec.table) : sizeof(AreaControl) + Align64(spec.journal);
}

std::uint32_t LayoutWord(const AreaSpec& spec) {
    return spec.table ? TableLayoutWord(*spec.table) : static_cast<std::uint32_t>(0x51000000u ^ spec.journal);
}

// Sets up the control block of an area that this process is the first to
// map (`empty`: the area was just made, all zeros) and brings its index up
// to date; later processes take a block of this build as it is.
AreaControl* PrepareControl(std::uint8_t* base, const AreaSpec& spec, bool first, bool empty) {
    if (!spec.busyByte) return nullptr;
    auto* control = reinterpret_cast<AreaControl*>(base + ControlOffset(spec.size));
    const std::uint32_t layout = LayoutWord(spec);
    if (!first)
        return control->magic == kControlMagic && control->layout == layout && control->rowsEnd == spec.size ? control
                                                                                                              : nullptr;
    const bool ours = ResetControl(base, control, layout, spec.size, spec.journal);
    if (control->magic != kControlMagic) return nullptr;  // no lock could be made: the byte alone
    if (spec.table) {
        // An index of zeros is the right one for rows of zeros.
        if (!empty && (control->dirty || !ours)) TableIndex(Area{base, control, nullptr}, *spec.table).Rebuild();
    }
    control->dirty = 0;
    return control;
}

}  // namespace

namespace {

std::string ErrorText(int err) {
    char buf[256];
    // GNU strerror_r: returns the text, which need not be in buf.
    return strerror_r(err, buf, sizeof buf);
}

int RetryFlock(int fd, int op) {
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

int OpenLockFile(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// The attached areas of this process, so that a forked child can take a
// presence of its own for each of them.
std::mutex gPresentLock;
trade::SharedAreas* gPresent = nullptr;
std::once_flag gForkHandlers;

}  // namespace

std::size_t MappedSize(const AreaSpec& spec) {
    const std::size_t extension = ExtensionBytes(spec);
    return extension ? ControlOffset(spec.size) + extension : spec.size;
}

void UnlinkMemoryAreas(const std::string& folder) {
    for (const AreaSpec& spec : kAreas)
        if (!spec.file) ::shm_unlink(MemoryAreaName(folder, spec.mapping).c_str());
}

SharedAreas::~SharedAreas() {
    Leave();
    UnmapAll();
}

bool SharedAreas::Fail(const std::string& what, const std::string& path, int err) {
    error_ = what + " " + path + ": " + ErrorText(err);
    UnmapAll();
    ClosePresence();
    return false;
}

void SharedAreas::ClosePresence() {
    if (presenceFd_ < 0) return;
    {
        std::lock_guard<std::mutex> guard(gPresentLock);
        for (SharedAreas** p = &gPresent; *p; p = &(*p)->nextPresent_) {
            if (*p == this) {
                *p = nextPresent_;
                break;
            }
        }
        nextPresent_ = nullptr;
    }
    ::close(presenceFd_);
    presenceFd_ = -1;
}

// A flock belongs to the open file, which a forked child shares with its
// parent. Left shared, the child's leaving would turn the parent's lock into
// the exclusive one of a last process out (dropping the memory areas and
// blocking every later attach for as long as the parent lives), and so would
// the parent's leaving before a child that lives on. So before the fork the
// parent takes a second shared lock on another open file, which only the
// child keeps. Taken before the fork, it is there before either side can
// leave; and since this process already holds a shared lock, no one holds
// the exclusive one and it never waits.
void SharedAreas::ForkPrepare() {
    gPresentLock.lock();
    for (SharedAreas* a = gPresent; a; a = a->nextPresent_) {
        int fd = ::open(a->presencePath_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
        a->childPresenceFd_ = fd;
    }
}

void SharedAreas::ForkParent() {
    for (SharedAreas* a = gPresent; a; a = a->nextPresent_) {
        if (a->childPresenceFd_ >= 0) ::close(a->childPresenceFd_);  // the child's copy keeps the lock
        a->childPresenceFd_ = -1;
    }
    gPresentLock.unlock();
}

void SharedAreas::ForkChild() {
    for (SharedAreas* a = gPresent; a; a = a->nextPresent_) {
        if (a->childPresenceFd_ < 0) continue;  // Leave then sees the lock is not its own
        ::close(a->presenceFd_);                // the parent's copy keeps the parent's lock
        a->presenceFd_ = a->childPresenceFd_;
        a->presencePid_ = ::getpid();
        a->childPresenceFd_ = -1;
    }
    gPresentLock.unlock();
}

void SharedAreas::UnmapAll() {
    for (int i = 0; i < kAreaCount; ++i) {
        if (bases_[i]) ::munmap(bases_[i], MappedSize(kAreas[i]));
        bases_[i] = nullptr;
        pages_[i].Reset(nullptr, 0);
        controls_[i] = nullptr;
        wakes_[i] = nullptr;
    }
    attached_ = false;
}

namespace {

// Maps one area. `first`: no other process is attached, so the area starts
// clean: a file keeps its slots but loses a stale busy byte, a memory object
// is zero-filled. `empty` tells that the area was all zeros when mapped.
std::uint8_t* MapArea(const std::string& path, bool isFile, std::size_t size, bool first, bool& empty,
                      std::string& what) {
    int fd = isFile ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                    : ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        what = isFile ? "open" : "shm_open";
        return nullptr;
    }
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    what = "stat";
    if (ok && !isFile && first && st.st_size != 0) {
        ok = ::ftruncate(fd, 0) == 0;  // shrinking and growing again zero-fills
        st.st_size = 0;
        what = "ftruncate";
    }
    empty = ok && st.st_size == 0;
    // Every byte of the area gets its room before it is mapped, files and
    // memory objects alike, and whoever maps it: a write into a hole of a
    // mapped area waits for the file system to find a block, and with the
    // disk (or the shared memory) full kills the process with SIGBUS. An
    // area that cannot have its room is not mapped at all. A longer file is
    // never shrunk: it is used up to the area's size.
    if (ok) {
        const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        ok = rc == 0;
        if (!ok) errno = rc;
        what = "posix_fallocate";
    }
    void* view = MAP_FAILED;
    if (ok) {
        view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        what = "mmap";
    }
    int err = errno;
    ::close(fd);
    if (view == MAP_FAILED) {
        errno = err;
        return nullptr;
    }
    auto* base = static_cast<std::uint8_t*>(view);
    if (isFile && first) std::atomic_ref<std::uint8_t>(base[0]).store(0, std::memory_order_release);
    return base;
}

}  // namespace

bool SharedAreas::Attach(const std::string& folder) {
    if (attached_) return true;
    error_.clear();
    if (folder.empty()) return Fail("folder", "(no home folder)", ENOENT);
    folder_ = CanonicalFolder(folder);
    if (folder_.empty()) return Fail("folder", folder, errno);
    if (folder_.size() + 32 >= PATH_MAX) return Fail("folder", folder_, ENAMETOOLONG);

    // Attaches one at a time, so that "nobody else is present" stays true
    // until this process has cleaned the areas and declared itself.
    const std::string lockPath = folder_ + "trade.lock";
    int lockFd = OpenLockFile(lockPath);
    if (lockFd < 0) return Fail("open", lockPath, errno);
    if (RetryFlock(lockFd, LOCK_EX) != 0) {
        int err = errno;
        ::close(lockFd);
        return Fail("flock", lockPath, err);
    }
    auto failLocked = [&](const std::string& what, const std::string& path, int err) {
        ::close(lockFd);
        return Fail(what, path, err);
    };

    const std::string presencePath = folder_ + "trade.presence";
    presenceFd_ = OpenLockFile(presencePath);
    if (presenceFd_ < 0) return failLocked("open", presencePath, errno);
    if (RetryFlock(presenceFd_, LOCK_EX | LOCK_NB) == 0)
        first_ = true;
    else if (errno == EWOULDBLOCK)
        first_ = false;
    else
        return failLocked("flock", presencePath, errno);

    std::string what;
    for (int i = 0; i < kAreaCount; ++i) {
        const AreaSpec& spec = kAreas[i];
        std::string path = spec.file ? folder_ + spec.file : MemoryAreaName(folder_, spec.mapping);
        bool empty = false;
        bases_[i] = MapArea(path, spec.file != nullptr, MappedSize(spec), first_, empty, what);
        if (!bases_[i]) return failLocked(what, path, errno);
        pages_[i].Reset(bases_[i], MappedSize(spec));
        controls_[i] = PrepareControl(bases_[i], spec, first_, empty);
        if (controls_[i])
            wakes_[i] = &controls_[i]->wake;
        else if (!spec.busyByte)
            wakes_[i] = reinterpret_cast<WakeWord*>(bases_[i] + ControlOffset(spec.size));
    }

    // Shared from now on: later arrivals see that someone is present.
    if (RetryFlock(presenceFd_, LOCK_SH) != 0) return failLocked("flock", presencePath, errno);
    presencePath_ = presencePath;
    presencePid_ = ::getpid();
    std::call_once(gForkHandlers, [] {
        ::pthread_atfork(&SharedAreas::ForkPrepare, &SharedAreas::ForkParent, &SharedAreas::ForkChild);
    });
    {
        std::lock_guard<std::mutex> guard(gPresentLock);
        nextPresent_ = gPresent;
        gPresent = this;
    }
    ::close(lockFd);
    attached_ = true;
    return true;
}

void SharedAreas::Leave() {
    if (presenceFd_ < 0) return;
    // Only a lock of this process's own may become the last one out: one
    // inherited across a fork is still the parent's too.
    int lockFd = presencePid_ == ::getpid() ? OpenLockFile(folder_ + "trade.lock") : -1;
    if (lockFd >= 0 && RetryFlock(lockFd, LOCK_EX) == 0 && RetryFlock(presenceFd_, LOCK_EX | LOCK_NB) == 0)
        UnlinkMemoryAreas(folder_);
    ClosePresence();
    if (lockFd >= 0) ::close(lockFd);
}

}  // namespace trade
