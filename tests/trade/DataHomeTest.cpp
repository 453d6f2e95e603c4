// The test programs' data home takes the trade library's memory objects with
// it: a library that is still loaded when the folder goes can no longer take
// its lock there, so without this they would stay in /dev/shm after the run.
// The library names them after the folder's real path, so a data home
// reached through a symbolic link finds them too.
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"
#include "tests/trade/TradeTestSupport.h"
#include "trade/AreaNames.h"
#include "trade/SharedAreas.h"

namespace {

using Reach = testenv::DataHome::Reach;

bool MemoryObjectExists(const std::string& name) {
    struct stat st {};
    return ::stat(("/dev/shm" + name).c_str(), &st) == 0;
}

class DataHome : public ::testing::TestWithParam<Reach> {};

TEST_P(DataHome, RemovesTheMemoryObjectsOfItsFolder) {
    std::optional<testenv::DataHome> home(std::in_place, GetParam());
    std::string folder = trade::DataFolder();
    ASSERT_EQ(folder.rfind(home->path(), 0), 0u) << folder;
    {
        trade::SharedAreas areas;
        ASSERT_TRUE(areas.Attach(folder)) << areas.error();
        EXPECT_EQ(areas.folder(), trade::CanonicalFolder(folder));
        // Kept attached past the folder, as a library loaded by the program
        // is until exit.
        const std::string name = trade::MemoryAreaName(areas.folder(), "dllmemfilemap1");
        ASSERT_TRUE(MemoryObjectExists(name)) << name;
        home.reset();
        EXPECT_FALSE(MemoryObjectExists(name)) << name;
    }
}

TEST_P(DataHome, LeavesOtherFoldersObjectsAlone) {
    testenv::DataHome outer(GetParam());
    const std::string folder = trade::DataFolder();
    trade::SharedAreas areas;
    ASSERT_TRUE(areas.Attach(folder)) << areas.error();
    const std::string name = trade::MemoryAreaName(areas.folder(), "dllmemfilemap1");
    { testenv::DataHome inner(GetParam()); }
    EXPECT_TRUE(MemoryObjectExists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Homes, DataHome, ::testing::Values(Reach::Direct, Reach::ThroughLink),
                         [](const ::testing::TestParamInfo<Reach>& info) {
                             return info.param == Reach::Direct ? std::string("Direct") : std::string("ThroughLink");
                         });

// A terminal and an outside program that reach one data folder by
// different paths (one through a link) meet in the same areas, the memory
// ones among them: what one puts in the instrument table the other reads.
TEST(DataFolderPaths, ProcessesReachingOneFolderByDifferentPathsMeet) {
    tradetest::TempFolder tmp;
    const std::string link = tmp.dataHome() + "/alias";
    ASSERT_EQ(::symlink(tmp.dataHome().c_str(), link.c_str()), 0);
    trade::Library terminal;
    ASSERT_TRUE(terminal.Attach(tmp.folder()));
    trade::SetCurrent(&terminal);
    const TradeApi api = tradetest::DirectApi();
    tradetest::Worker outside(link, {"session"});
    EXPECT_EQ(outside.Ask("attach-error"), "ok");
    EXPECT_EQ(outside.Ask("put-instrument 7"), "0");
    EXPECT_EQ(api.getInstrumentCount(), 1);
    EXPECT_EQ(api.getInstrumentById(7).id, 7);
    outside.CloseInput();
    EXPECT_EQ(outside.Wait(), 0);
    trade::SetCurrent(nullptr);
}

}  // namespace
