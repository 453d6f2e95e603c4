// The test programs' data home takes the trade library's memory objects with
// it: a library that is still loaded when the folder goes can no longer take
// its lock there, so without this they would stay in /dev/shm after the run.
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"
#include "trade/SharedAreas.h"

namespace {

bool MemoryObjectExists(const std::string& name) {
    struct stat st {};
    return ::stat(("/dev/shm" + name).c_str(), &st) == 0;
}

TEST(DataHome, RemovesTheMemoryObjectsOfItsFolder) {
    std::optional<testenv::DataHome> home(std::in_place);
    std::string folder = trade::DataFolder();
    ASSERT_EQ(folder.rfind(home->path(), 0), 0u) << folder;
    {
        trade::SharedAreas areas;
        ASSERT_TRUE(areas.Attach(folder)) << areas.error();
        // Kept attached past the folder, as a library loaded by the program
        // is until exit.
        const std::string name = trade::MemoryAreaName(folder, "dllmemfilemap1");
        ASSERT_TRUE(MemoryObjectExists(name)) << name;
        home.reset();
        EXPECT_FALSE(MemoryObjectExists(name)) << name;
    }
}

TEST(DataHome, LeavesOtherFoldersObjectsAlone) {
    testenv::DataHome outer;
    const std::string folder = trade::DataFolder();
    trade::SharedAreas areas;
    ASSERT_TRUE(areas.Attach(folder)) << areas.error();
    const std::string name = trade::MemoryAreaName(folder, "dllmemfilemap1");
    { testenv::DataHome inner; }
    EXPECT_TRUE(MemoryObjectExists(name)) << name;
}

}  // namespace
