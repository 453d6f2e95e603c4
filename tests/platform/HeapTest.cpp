#include "platform/Heap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The flags of the mapping that holds `address`, from the process's own map.
std::string VmFlagsAt(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

// The program's data lies below its heap, the mapped blocks far above it.
const char kData = 0;

// A block of the heap, not one mapped on its own.
bool InHeap(const void* p) {
    const auto* c = static_cast<const char*>(p);
    return &kData < c && c < static_cast<const char*>(sbrk(0));
}

// What is wrong with the heap once readied, checked in a child process so
// that the test program's own heap stays as it was; empty when all is well.
std::string ReadiedHeapFaults() {
    std::string faults;
    auto* const start = static_cast<char*>(sbrk(0));
    if (!PrepareHeap()) return "not readied";
    auto* const end = static_cast<char*>(sbrk(0));
    if (static_cast<std::size_t>(end - start) < HeapRoom) faults += "the heap did not get its room; ";
    if (!PrepareHeap() || sbrk(0) != end) faults += "a second call changed the heap; ";
    // Blocks far above glibc's usual mapping threshold, and below ours,
    // come from the room, and the room is not given back when they go.
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{16} << 20}) {
        void* volatile block = std::malloc(size);
        if (!InHeap(block)) faults += "a block of " + std::to_string(size) + " bytes was mapped on its own; ";
        std::free(block);
        if (sbrk(0) != end) faults += "the heap shrank after a free; ";
    }
    // Past the room too: the heap grows by them, the room used up by
    // blocks never touched.
    std::vector<void*> filling;
    while (static_cast<char*>(sbrk(0)) == end && filling.size() < 2 * HeapRoom / LargeBlock)
        filling.push_back(std::malloc(LargeBlock - 4096));
    void* volatile past = std::malloc(std::size_t{1} << 20);
    if (!InHeap(past)) faults += "a block past the room was mapped on its own; ";
    std::free(past);
    for (void* p : filling) std::free(p);
    // The room is advised as huge pages where the system has them.
    void* volatile small = std::malloc(64);
    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled") &&
        VmFlagsAt(static_cast<char*>(end) - 1).find(" hg") == std::string::npos)
        faults += "the room is not advised as huge pages; ";
    if (!InHeap(small)) faults += "a small block lies outside the heap; ";
    std::free(small);
    return faults;
}

TEST(PrepareHeap, GivesTheHeapItsRoomOnHugePagesAndKeepsIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocator is their own";
#endif
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(out[0]);
        const std::string faults = ReadiedHeapFaults();
        [[maybe_unused]] const auto n = write(out[1], faults.data(), faults.size());
        _exit(0);
    }
    close(out[1]);
    std::string faults;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) faults.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(faults, "");
}

}  // namespace
