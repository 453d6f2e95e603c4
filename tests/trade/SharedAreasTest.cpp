// The shared areas: where they live, their sizes, and what attaching does to
// them when another process is or is not attached.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"

namespace {

using tradetest::FileByte0;
using tradetest::SetFileByte0;

// A missing file gives -1, so a file that was not made can be told from one that is there but
// empty, which gives 0.
long FileSize(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Gives -1 once the name is gone, which is how a test sees that a memory area was removed and not
// just emptied.
long MemorySize(const std::string& name) {
    // Opened without O_CREAT, so that looking for an area does not bring it into being.
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return -1;
    struct stat st{};
    ::fstat(fd, &st);
    ::close(fd);
    return static_cast<long>(st.st_size);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv or unsetenv runs, since either may
        // overwrite or free what getenv pointed to. The comma keeps both assignments under the one
        // if.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // had_ and not old_ decides: a variable that was set but empty must come back as empty,
        // not as unset.
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the object; the callers here pass
    // string literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

struct FolderCase {
    const char* name;
    const char* xdg;   // nullptr: unset
    const char* home;
    const char* expected;
};

class DataFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderTest, FollowsTheXdgRules) {
    ScopedEnv xdg("XDG_DATA_HOME", GetParam().xdg);
    ScopedEnv home("HOME", GetParam().home);
    EXPECT_EQ(trade::DataFolder(), GetParam().expected);
}

// The two slashes after /data/u end up as one, and an empty or relative XDG_DATA_HOME counts as
// unset, so HOME decides. Each expected path keeps its closing slash, which matters because code
// here appends file names or passes the folder on as it is.
INSTANTIATE_TEST_SUITE_P(
    Folders, DataFolderTest,
    ::testing::Values(FolderCase{"Xdg", "/data/u", "/home/u", "/data/u/Zarq Terminal TEST/"},
                      FolderCase{"XdgTrailingSlashes", "/data/u//", "/home/u", "/data/u/Zarq Terminal TEST/"},
                      FolderCase{"XdgUnset", nullptr, "/home/u", "/home/u/.local/share/Zarq Terminal TEST/"},
                      FolderCase{"XdgEmpty", "", "/home/u", "/home/u/.local/share/Zarq Terminal TEST/"},
                      FolderCase{"XdgRelativeIsIgnored", "data", "/home/u", "/home/u/.local/share/Zarq Terminal TEST/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryAreaNames, CarryTheUserAndTheFolder) {
    const std::string a = trade::MemoryAreaName("/tmp/a/Zarq Terminal TEST/", "dllmemfilemap1");
    // The user id in the name keeps two users apart, who would otherwise meet in the one name
    // space of shared memory.
    EXPECT_EQ(a.rfind("/zarq-trade-" + std::to_string(::getuid()) + "-", 0), 0u) << a;
    // 15 is the length of "-dllmemfilemap1", so this checks that the mapping name closes the whole
    // name.
    EXPECT_EQ(a.substr(a.size() - 15), "-dllmemfilemap1");
    // The same folder must give the same name each time, or two processes would not find each
    // other's areas; another folder must give another name, so that separate data folders do not
    // share memory.
    EXPECT_EQ(a, trade::MemoryAreaName("/tmp/a/Zarq Terminal TEST/", "dllmemfilemap1"));
    EXPECT_NE(a, trade::MemoryAreaName("/tmp/b/Zarq Terminal TEST/", "dllmemfilemap1"));
}

// These sizes are a layout shared with other processes and with files already on disk. The busy
// byte is at offset 0 and the rows start at offset 1, so a deal table of 100000 rows of 224 bytes
// takes 22400002 bytes.
TEST(AreaTable, SizesAreSlotsTimesRecordsPlusTwo) {
    struct Expected {
        trade::AreaId id;
        std::size_t slots, record;
    };
    const Expected tables[] = {
        {trade::kOrderQueue, 1000, 200},       {trade::kOrderTable, 20000, 200},
        {trade::kInstrumentTable, 8000, 1052}, {trade::kConfOrderQueue, 1000, 16},
        {trade::kSatisfyQueue, 1000, 40},      {trade::kDelOrderQueue, 1000, 16},
        {trade::kRepoConfirmQueue, 100, 16},   {trade::kRepoInfoTable, 100000, 108},
        {trade::kDealTable, 100000, 224},      {trade::kTransitQueue, 1000, 76},
        {trade::kTransitTable, 100000, 76},    {trade::kDealConfirmQueue, 100, 16},
        {trade::kTransitConfirmQueue, 100, 16}, {trade::kPriceDohod, 8000, 28},
        {trade::kVolume, 8000, 32},            {trade::kQuotSystem, 8000, 8},
    };
    for (const Expected& e : tables) EXPECT_EQ(trade::kAreas[e.id].size, e.slots * e.record + 2) << trade::kAreas[e.id].mapping;
    // The lines of the quote list start at offset 5 and there are 2000 of 20 bytes, so they end at
    // 40005, one byte short of the size.
    EXPECT_EQ(trade::kAreas[trade::kQuotList].size, 40006u);
    EXPECT_EQ(trade::kAreas[trade::kClientState].size, 40u);
    int files = 0;
    // The comparison adds 1 for an area backed by a file and 0 for one held in memory.
    for (const trade::AreaSpec& spec : trade::kAreas) files += spec.file != nullptr;
    EXPECT_EQ(files, 13);
}

class AttachTest : public tradetest::LibraryTest {
protected:
    // Lets the library go as the last process out would, and attaches anew.
    void Restart() {
        // The current library is cleared first, so that nothing reaches the one being destroyed.
        // The reset must come before AttachAgain: the assignment alone would attach while the old
        // library still holds the areas, and the new one would not be the first.
        trade::SetCurrent(nullptr);
        lib.reset();
        lib = AttachAgain();
        trade::SetCurrent(lib.get());
    }
};

// An area holds its own bytes first; the control block, journal and index
// follow them, at a 64-byte boundary (for the quote list, its wake word).
TEST_F(AttachTest, MakesEveryAreaAtItsSize) {
    for (const trade::AreaSpec& spec : trade::kAreas) {
        const long mapped = static_cast<long>(trade::MappedSize(spec));
        if (spec.file)
            EXPECT_EQ(FileSize(tmp.file(spec.file)), mapped) << spec.file;
        else
            EXPECT_EQ(MemorySize(trade::MemoryAreaName(tmp.folder(), spec.mapping)), mapped) << spec.mapping;
        // With a busy byte, the mapping must at least hold the control block; how much journal and
        // index follow depends on the area, hence the lower bound. Without one, exactly 64 bytes
        // follow the area's own.
        if (spec.busyByte)
            EXPECT_GE(mapped, static_cast<long>(trade::ControlOffset(spec.size) + sizeof(trade::AreaControl)))
                << spec.mapping;
        else
            EXPECT_EQ(mapped, static_cast<long>(trade::ControlOffset(spec.size) + 64)) << spec.mapping;
    }
    struct stat st{};
    ASSERT_EQ(::stat(tmp.folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Being second must show in first() and must leave busy bytes and rows alone, in a file-backed
// area (the order queue) as in a memory area (the instruments). Clearing a byte here would take
// the area away from a live holder.
TEST_F(AttachTest, ASecondAttachDisturbsNothing) {
    ASSERT_EQ(api.putInstrument(faketerm::InstrumentRow(5, 1)), 0);
    ASSERT_EQ(api.putOrder(faketerm::OrderRequest(21, 1)), 0);
    lib->area(trade::kOrderQueue).base[0] = 1;       // held by someone
    lib->area(trade::kInstrumentTable).base[0] = 1;  // in a memory area too

    auto second = AttachAgain();
    EXPECT_FALSE(second->areas().first());
    EXPECT_EQ(second->area(trade::kOrderQueue).base[0], 1);
    EXPECT_EQ(second->area(trade::kInstrumentTable).base[0], 1);
    // The bytes are released before the calls that go through the tables, as a set byte marks the
    // area as held.
    lib->area(trade::kInstrumentTable).base[0] = 0;
    lib->area(trade::kOrderQueue).base[0] = 0;
    EXPECT_EQ(second->instruments().Count(), 1);
    EXPECT_EQ(second->orderQueue().Poll(21), 1);
}

// Rows in files must outlive the last process, while a busy byte left behind has no holder any
// more and must be cleared by the first to attach. Order 21 goes through the queue file and order
// 31 through the table file.
TEST_F(AttachTest, BackingFilesKeepTheirSlotsAndLoseStaleBusyBytes) {
    ASSERT_EQ(api.putOrder(faketerm::OrderRequest(21, 1)), 0);
    ASSERT_EQ(api.putOrderARM(faketerm::OrderRow(31, 1)), 0);
    ASSERT_EQ(api.putInstrument(faketerm::InstrumentRow(5, 1)), 0);
    lib->area(trade::kOrderTable).base[0] = 1;  // a process died holding it
    Restart();
    EXPECT_TRUE(lib->areas().first());
    EXPECT_EQ(FileByte0(tmp.file("ordersfrom.map")), 0);
    EXPECT_EQ(api.getOrderById(31).exchangeOrderNo, 31);
    EXPECT_EQ(api.getOrderStatus(21), 1);
    EXPECT_EQ(api.getInstrumentCount(), 0);  // memory areas start empty
}

TEST_F(AttachTest, ADeletedBackingFileComesBackEmpty) {
    ASSERT_EQ(api.putOrder(faketerm::OrderRequest(21, 1)), 0);
    // Restart is spelled out here because the file has to be deleted between letting go and
    // attaching anew.
    trade::SetCurrent(nullptr);
    lib.reset();
    ASSERT_EQ(::unlink(tmp.file("ordersto.map").c_str()), 0);
    lib = AttachAgain();
    trade::SetCurrent(lib.get());
    EXPECT_EQ(FileSize(tmp.file("ordersto.map")), static_cast<long>(trade::MappedSize(trade::kAreas[trade::kOrderQueue])));
    EXPECT_EQ(api.getOrderStatus(21), 0);
}

// A deal table left by a build without index (its file ends with the rows)
// or with its index marked dirty is indexed anew by the first to attach.
struct LeftIndexCase {
    const char* name;
    // Runs while the library is still attached, so control points into the live mapping; it must
    // not be kept past the Restart that follows.
    std::function<void(const std::string& dealFile, trade::AreaControl* control)> leave;
};

// Makes a failed case print its name instead of the raw bytes of the struct.
void PrintTo(const LeftIndexCase& c, std::ostream* os) { *os << c.name; }

class LeftIndexTest : public AttachTest, public ::testing::WithParamInterface<LeftIndexCase> {};

TEST_P(LeftIndexTest, IsRebuiltOnTheFirstAttach) {
    for (std::int32_t row = 1; row <= 40; ++row) ASSERT_EQ(api.putDealARM(faketerm::DealRow(row, 1)), 0);
    trade::AreaControl* control = lib->area(trade::kDealTable).control;
    GetParam().leave(tmp.file("deal.map"), control);
    Restart();
    EXPECT_EQ(api.getDealCount(), 40);
    // The rows carry deal number (row + 1) / 2 as far as these checks show: row 39 gives deal 20.
    // The lookup by number and the step from 19 to 20 both have to come out right after the
    // rebuild.
    EXPECT_EQ(api.getDealById(20).rowId, 39);
    EXPECT_EQ(api.getNextDeal(19).dealNo, 20);
    EXPECT_EQ(api.putDealARM(faketerm::DealRow(40, 2)), 0);  // in place, not a second row
    EXPECT_EQ(api.getDealCount(), 40);
    // The control block is fetched again, since the pointer taken before Restart belonged to the
    // old mapping.
    EXPECT_EQ(lib->area(trade::kDealTable).control->dirty, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Attach, LeftIndexTest,
    ::testing::Values(LeftIndexCase{"ByABuildWithoutIndex",
                                    [](const std::string& file, trade::AreaControl*) {
                                        // 100000 rows of 224 bytes plus 2: the cut falls right
                                        // after the area's own bytes and takes control block,
                                        // journal and index with it.
                                        ASSERT_EQ(::truncate(file.c_str(), 22400002), 0);
                                    }},
                      LeftIndexCase{"DirtyAndScribbled",
                                    [](const std::string&, trade::AreaControl* control) {
                                        control->dirty = 1;
                                        // The index starts after the journal, whose capacity is
                                        // rounded up to 64 bytes. Overwriting its first 64 bytes
                                        // makes sure that the answers come from a rebuild and not
                                        // from the old index with its dirty mark cleared.
                                        std::memset(trade::JournalBytes(control) + trade::Align64(control->journalCapacity),
                                                    0xab, 64);
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// An area whose first process keeps no control block (a build before it) is
// shared by the busy byte alone, and its rows are walked.
TEST_F(AttachTest, AnAreaWithoutControlBlockIsWalked) {
    for (std::int32_t row = 1; row <= 10; ++row) ASSERT_EQ(api.putDealARM(faketerm::DealRow(row, 1)), 0);
    trade::AreaControl* control = lib->area(trade::kDealTable).control;
    const std::uint32_t magic = control->magic;
    // The magic is gone only while the second library attaches, which then goes without a control
    // block for this area. It is put back at once so that the first library's own block is whole
    // again.
    control->magic = 0;
    auto second = AttachAgain();
    control->magic = magic;
    ASSERT_EQ(second->area(trade::kDealTable).control, nullptr);
    // The choice is made for each area on its own: the order table keeps its control block.
    EXPECT_NE(second->area(trade::kOrderTable).control, nullptr);
    trade::SlotTable deals = second->deals();
    EXPECT_EQ(deals.Count(), 10);
    DealRecord d{};
    deals.FindInt(offsetof(DealRecord, dealNo), 3, &d);
    // Row 5 is the one found for deal 3. Further down, the new row 11 has to turn up as the next
    // deal after 5, so a put without a control block is seen by the walk as well.
    EXPECT_EQ(d.rowId, 5);
    const DealRecord row = faketerm::DealRow(11, 1);
    EXPECT_EQ(deals.PutSinglePass(&row), 0);
    deals.NextBy(offsetof(DealRecord, dealNo), 5, &d);
    EXPECT_EQ(d.rowId, 11);
    // The busy byte is the only lock left in this mode, so the put and the lookups must have
    // released it.
    EXPECT_EQ(second->area(trade::kDealTable).base[0], 0);
}

TEST(AttachFiles, AShortFileIsExtendedAndALongOneKept) {
    tradetest::TempFolder tmp;
    // The folder is made by hand because the files have to lie in it before the library attaches.
    ASSERT_EQ(::mkdir(tmp.folder().c_str(), 0700), 0);
    {
        // The inner block closes both streams, so their bytes are in the files before Attach looks
        // at them.
        std::ofstream shortFile(tmp.file("ordersto.map"), std::ios::binary);
        OrderRecord r = faketerm::OrderRequest(21, 1);
        r.status = 1;
        shortFile.put('\1');  // a stale busy byte
        shortFile.write(reinterpret_cast<const char*>(&r), sizeof r);
        std::ofstream longFile(tmp.file("deal.map"), std::ios::binary);
        // Seeking past the end and writing one byte puts that byte at offset MappedSize + 99, so
        // the file is MappedSize + 100 long without its gap being written out.
        longFile.seekp(static_cast<std::streamoff>(trade::MappedSize(trade::kAreas[trade::kDealTable]) + 99));
        longFile.put('x');
    }
    trade::Library lib;
    ASSERT_TRUE(lib.Attach(tmp.folder())) << lib.areas().error();
    EXPECT_EQ(FileSize(tmp.file("ordersto.map")), static_cast<long>(trade::MappedSize(trade::kAreas[trade::kOrderQueue])));
    EXPECT_EQ(FileSize(tmp.file("deal.map")), static_cast<long>(trade::MappedSize(trade::kAreas[trade::kDealTable]) + 100));
    EXPECT_EQ(lib.area(trade::kOrderQueue).base[0], 0);
    EXPECT_EQ(lib.orderQueue().Poll(21), 1);
}

// Two libraries in one process count as two attachments: the area must outlive the first to go,
// and its name must disappear with the second.
TEST(AttachFiles, TheLastProcessOutRemovesTheMemoryAreas) {
    tradetest::TempFolder tmp;
    const std::string name = trade::MemoryAreaName(tmp.folder(), "dllmemfilemap1");
    auto first = std::make_unique<trade::Library>();
    auto second = std::make_unique<trade::Library>();
    ASSERT_TRUE(first->Attach(tmp.folder()));
    ASSERT_TRUE(second->Attach(tmp.folder()));
    first.reset();
    EXPECT_GT(MemorySize(name), 0);
    second.reset();
    EXPECT_EQ(MemorySize(name), -1);
}

// An outside program that forks shares its attachment with the child: the
// child ending (its exit runs the library's unload) or the parent ending
// first (a program that goes into the background) must not make either of
// them look like the last one out, which would drop the memory areas from
// under the other and let the next process start fresh ones beside them.
struct ForkCase {
    const char* name;
    bool childLeaves;  // else the parent leaves while the child lives on
};

void PrintTo(const ForkCase& c, std::ostream* os) { *os << c.name; }

class ForkTest : public ::testing::TestWithParam<ForkCase> {};

TEST_P(ForkTest, TheOtherSideKeepsTheAreasShared) {
    tradetest::TempFolder tmp;
    trade::Library lib;
    ASSERT_TRUE(lib.Attach(tmp.folder())) << lib.areas().error();
    // The pipes fix the order of events between the two processes, so that the test does not
    // depend on timing.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child: leaves at once, or lives on and publishes a row when told.
        char c = 0;
        if (GetParam().childLeaves) {
            // Leave is called by hand because the _Exit below runs neither destructors nor exit
            // handlers, which belong to the parent's copy of the test program.
            lib.areas().Leave();
        } else if (::read(toChild[0], &c, 1) == 1) {
            InstrumentRecord row = faketerm::InstrumentRow(7, 1);
            lib.instruments().PutTwoPass(&row);
        }
        c = 'x';
        (void)!::write(fromChild[1], &c, 1);
        std::_Exit(0);
    }
    char c = 0;
    if (GetParam().childLeaves) {
        // The byte says that the child has left; waiting for its end as well makes sure nothing of
        // it still holds the areas when the parent writes.
        ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
        InstrumentRecord row = faketerm::InstrumentRow(7, 1);
        ASSERT_EQ(lib.instruments().PutTwoPass(&row), 0);
    } else {
        lib.areas().Leave();
    }
    trade::Library later;
    ASSERT_TRUE(later.Attach(tmp.folder())) << later.areas().error();
    // In both cases one side is still attached, so a newcomer must join it. Being first would mean
    // that the areas had been dropped or were taken for abandoned.
    EXPECT_FALSE(later.areas().first());
    // The child writes its row only now, after the newcomer has attached: had that one got fresh
    // areas of its own, the row would not show up in it. The byte read back means the put is done.
    if (!GetParam().childLeaves) {
        c = 'x';
        ASSERT_EQ(::write(toChild[1], &c, 1), 1);
        ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    }
    // Starts as zeros, so a lookup that finds nothing leaves an id other than 7.
    InstrumentRecord seen{};
    later.instruments().FindInt(offsetof(InstrumentRecord, id), 7, &seen);
    EXPECT_EQ(seen.id, 7);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Attach, ForkTest,
                         ::testing::Values(ForkCase{"ChildLeaves", true}, ForkCase{"ParentLeaves", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An outside program may call any function without having checked the attach, so each one has to
// return an answer of its usual form instead of touching areas that are not there.
TEST(AttachFailure, EveryFunctionAnswersNoRoomAndTellsWhy) {
    tradetest::TempFolder tmp;
    const std::string blocker = tmp.dataHome() + "/blocker";
    // A plain file stands where a folder is needed, so no folder can be made below it. The
    // temporary stream is closed at the end of the statement.
    std::ofstream(blocker) << "not a folder";
    trade::Library failed;
    EXPECT_FALSE(failed.Attach(blocker + "/Zarq Terminal TEST/"));
    // The failed library is made the current one on purpose, so that the calls below go through
    // it.
    trade::SetCurrent(&failed);

    EXPECT_NE(std::string(tradeAttachError()).find("blocker"), std::string::npos) << tradeAttachError();
    EXPECT_EQ(putOrder(faketerm::OrderRequest(1, 1)), 1);
    EXPECT_EQ(putOrderARM(faketerm::OrderRow(1, 1)), 1);
    EXPECT_EQ(putInstrument(faketerm::InstrumentRow(1, 1)), 1);
    EXPECT_EQ(putSystemOfQuotation(1, 1), 1);
    EXPECT_EQ(putShortQuot(ShortQuotRecord{}, 0), 1);
    EXPECT_EQ(getOrderCount(), 0);
    EXPECT_EQ(getOrderStatus(1), 0);
    EXPECT_EQ(getOrderById(0).instrumentId, 0);
    EXPECT_EQ(getNextDeal(-1).dealNo, 0);
    EXPECT_EQ(getOrder().status, 0);
    // 1.0 is also what the blocking questions give when all 8000 slots are taken, so a caller sees
    // one and the same answer for no room.
    EXPECT_EQ(getVolume(1, 1.0, 1), 1.0);
    EXPECT_EQ(getPriceFromDohod(1, 1.0), 1.0);
    EXPECT_EQ(getQuotList(1), 0);
    EXPECT_EQ(getSystemOfQuotation(1), -1);
    EXPECT_EQ(getTime(), 0);
    EXPECT_EQ(getDllVersion(), 2371);
    // These two return nothing; the check is that they come back at all.
    clearDealList(100);
    putOrderStatus(1, 2);
    // Cleared before the failed library goes out of scope; with no current library there is no
    // error to tell.
    trade::SetCurrent(nullptr);
    EXPECT_STREQ(tradeAttachError(), "");
}

}  // namespace
