// The lock of an area: a holder that dies anywhere in taking, holding or
// giving back the lock never leaves the area stuck, and the busy byte reads
// 1 exactly while someone works in the area. Forked children share the
// parent's views, as processes attached to the same folder do.
#include <atomic>
#include <csignal>
#include <thread>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"

namespace {

// Where a holder stops: the steps of taking and giving back the lock.
enum class Stop {
    AfterTheMutex,     // the mutex taken, the byte not yet set
    Holding,           // the whole lock held
    AfterTheByte,      // the byte given back, the mutex not yet
};

void StopAt(const trade::Area& area, Stop stop) {
    switch (stop) {
    case Stop::AfterTheMutex:
        ::pthread_mutex_lock(&area.control->mutex);
        break;
    case Stop::Holding:
        new trade::AreaLock(area);  // never released
        break;
    case Stop::AfterTheByte:
        new trade::AreaLock(area);
        area.base[0] = 0;
        break;
    }
}

// A child process that stops at a step of the lock and then either ends at
// once or waits until it is killed.
pid_t ChildStopping(const trade::Area& area, Stop stop, bool stayAlive, int readyPipe) {
    pid_t pid = ::fork();
    if (pid == 0) {
        StopAt(area, stop);
        char c = 'h';
        if (::write(readyPipe, &c, 1) != 1) ::_exit(3);
        if (stayAlive)
            for (;;) ::pause();
        ::_exit(0);
    }
    return pid;
}

void Reap(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
}

class BusyByteTest : public tradetest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(::pipe(ready_), 0);
    }
    void TearDown() override {
        ::close(ready_[0]);
        ::close(ready_[1]);
        LibraryTest::TearDown();
    }
    pid_t Hold(trade::AreaId id, Stop stop, bool stayAlive) {
        area_ = lib->area(id);
        pid_t pid = ChildStopping(area_, stop, stayAlive, ready_[1]);
        char c;
        EXPECT_EQ(::read(ready_[0], &c, 1), 1);
        return pid;
    }

    int ready_[2] = {-1, -1};
    trade::Area area_;
};

struct DeathCase {
    const char* name;
    Stop stop;
    bool killed;  // else it ends by itself
    int byteLeft;
};

void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class HolderDeathTest : public BusyByteTest, public ::testing::WithParamInterface<DeathCase> {};

// Every moment at which the earlier take-over lost a dead holder (no holder
// noted yet, or already cleared) is one where the next caller goes on at once.
TEST_P(HolderDeathTest, TheNextCallerGoesOnAtOnce) {
    ASSERT_EQ(api.putOrder(faketerm::OrderRequest(8, 1)), 0);
    pid_t child = Hold(trade::kOrderQueue, GetParam().stop, GetParam().killed);
    if (GetParam().killed) ::kill(child, SIGKILL);
    Reap(child);
    EXPECT_EQ(lib->area(trade::kOrderQueue).base[0], GetParam().byteLeft);
    EXPECT_EQ(api.getOrderStatus(8), 1);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(lib->area(trade::kOrderQueue).base[0], 0);
    EXPECT_EQ(api.getOrderStatus(8), 1);  // and the lock works as before
}

INSTANTIATE_TEST_SUITE_P(
    Moments, HolderDeathTest,
    ::testing::Values(DeathCase{"EndsAfterTakingTheMutex", Stop::AfterTheMutex, false, 0},
                      DeathCase{"KilledAfterTakingTheMutex", Stop::AfterTheMutex, true, 0},
                      DeathCase{"EndsHoldingTheLock", Stop::Holding, false, 1},
                      DeathCase{"KilledHoldingTheLock", Stop::Holding, true, 1},
                      DeathCase{"KilledAfterGivingBackTheByte", Stop::AfterTheByte, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusyByteTest, ALiveHolderIsWaitedFor) {
    pid_t child = Hold(trade::kDealTable, Stop::Holding, true);
    std::atomic<bool> done{false};
    std::int32_t count = -1;
    std::thread caller([&] {
        count = api.getDealCount();
        done = true;
    });
    ::usleep(50 * 1000);
    EXPECT_FALSE(done);  // the holder lives: the caller cannot have gone on
    EXPECT_EQ(lib->area(trade::kDealTable).base[0], 1);
    ::kill(child, SIGKILL);
    Reap(child);
    caller.join();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lib->area(trade::kDealTable).base[0], 0);
}

TEST_F(BusyByteTest, EveryOperationReleasesItsByte) {
    ASSERT_EQ(api.putOrder(faketerm::OrderRequest(8, 1)), 0);
    api.getOrder();
    api.putOrderStatus(8, 1700);
    api.getOrderStatus(8);
    const char name[15] = {'I', 'N', 'S', '3'};
    api.putInstrument(faketerm::InstrumentRow(3, 1));
    api.getInstrumentByName(name);
    api.putSystemOfQuotation(3, 1);
    api.askFiles(1);
    api.getAskFiles();
    api.putUserNick(name);
    for (int i = 0; i < trade::kAreaCount; ++i) EXPECT_EQ(lib->area(static_cast<trade::AreaId>(i)).base[0], 0) << i;
    EXPECT_EQ(sleeps, 0);
}

// A process outside the lock (a build that only knows the byte) is waited
// for by the byte's own rule: tries 10 ms apart.
TEST_F(BusyByteTest, AByteHeldOutsideTheLockIsWaitedFor) {
    std::uint8_t& busy = lib->area(trade::kClientState).base[0];
    busy = 1;
    onSleep = [&](int ms) {
        EXPECT_EQ(ms, 10);
        if (sleeps == 3) busy = 0;
    };
    EXPECT_EQ(api.getTime(), 0);
    EXPECT_EQ(sleeps, 3);
    EXPECT_EQ(busy, 0);
}

TEST_F(BusyByteTest, EveryAreaWithABusyByteHasItsLockAndTheQuoteListNone) {
    for (int i = 0; i < trade::kAreaCount; ++i) {
        const auto id = static_cast<trade::AreaId>(i);
        EXPECT_EQ(lib->area(id).control != nullptr, id != trade::kQuotList) << trade::kAreas[i].mapping;
    }
}

}  // namespace
