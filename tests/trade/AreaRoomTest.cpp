// The room of the shared areas on real file systems that fill up: a child
// process gets a mount namespace of its own, in which the data home and
// /dev/shm are small tmpfs file systems, attaches there and, where the room
// was there, fills both file systems to the last byte and writes into every
// page of every area. An area that cannot have its room is not mapped (the
// attach fails saying which and why); one that is mapped never kills the
// process with SIGBUS, however full the disk becomes later. A data home
// that cannot be written is said so. Everything the child mounted goes
// with its namespace.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/PrivateMounts.h"
#include "tests/trade/TradeTestSupport.h"
#include "trade/SharedAreas.h"
#include "trade/TradeLibrary.h"

namespace {

bool MountTmpfs(const std::string& where, int megabytes) {
    const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0700";
    return ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Fills the file system of `folder` with a file of zeros until no byte more fits.
void Fill(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    static const char zeros[65536] = {};
    while (::write(fd, zeros, sizeof zeros) > 0) {
    }
    ::close(fd);
}

// Touches every page of every mapped area for writing.
void WriteEveryPage(const trade::SharedAreas& areas) {
    const long page = ::sysconf(_SC_PAGESIZE);
    for (int i = 0; i < trade::kAreaCount; ++i) {
        volatile std::uint8_t* base = areas.base(static_cast<trade::AreaId>(i));
        const std::size_t size = trade::MappedSize(trade::kAreas[i]);
        for (std::size_t at = 0; at < size; at += static_cast<std::size_t>(page)) base[at] = base[at];
        base[size - 1] = base[size - 1];
    }
}

struct RoomCase {
    const char* name;
    int dataMegabytes;  // the data home's file system
    int shmMegabytes;   // /dev/shm's
    bool readOnly;      // the data home's file system cannot be written
    bool attaches;
    const char* what;   // the call the error names, when it does not attach
    const char* names;  // what else the error names (an area, the folder)
    int error;          // and why
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class AreaRoom : public ::testing::TestWithParam<RoomCase> {};

// The child tells what happened: "attached" once it has written every
// page with both file systems full, else the attach's error.
TEST_P(AreaRoom, IsGivenWholeOrNotMapped) {
    const RoomCase& c = GetParam();
    tradetest::TempFolder tmp;
    const std::string told = testenv::InChildWithOwnMounts([&] {
        if (!MountTmpfs(tmp.dataHome(), c.dataMegabytes) || !MountTmpfs("/dev/shm", c.shmMegabytes) ||
            (c.readOnly && ::mount(nullptr, tmp.dataHome().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0))
            return testenv::NoOwnMountsPrefix + std::string("no tmpfs: ") + std::strerror(errno);
        trade::Library lib;
        if (!lib.Attach(tmp.dataHome() + "/Zarq Terminal TEST/")) return lib.areas().error();
        Fill(tmp.dataHome());
        Fill("/dev/shm");
        WriteEveryPage(lib.areas());
        return std::string("attached");
    });
    if (testenv::NoOwnMounts(told)) GTEST_SKIP() << "this system gives a test no file systems of its own: " << told;
    if (c.attaches) {
        EXPECT_EQ(told, "attached");
        return;
    }
    EXPECT_EQ(told.rfind(std::string(c.what) + " ", 0), 0u) << told;
    EXPECT_NE(told.find(c.names), std::string::npos) << told;
    EXPECT_NE(told.find(std::strerror(c.error)), std::string::npos) << told;
}

INSTANTIATE_TEST_SUITE_P(
    Tmpfs, AreaRoom,
    ::testing::Values(
        RoomCase{"DataFolderTooSmall", 2, 64, false, false, "posix_fallocate", "ordersfrom.map", ENOSPC},
        RoomCase{"SharedMemoryTooSmall", 128, 2, false, false, "posix_fallocate", "dllmemfilemap1", ENOSPC},
        RoomCase{"DataHomeReadOnly", 2, 64, true, false, "folder", "Zarq Terminal TEST", EROFS},
        RoomCase{"RoomForEveryAreaThenBothFull", 128, 64, false, true, "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
