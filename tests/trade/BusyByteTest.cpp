// The busy byte: holders, and taking over the byte of a holder that died.
// Forked children share the parent's views, as processes attached to the
// same folder do.
#include <csignal>
#include <fstream>
#include <string>

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"

namespace {

// A child process that takes an area's busy byte and then either ends at
// once or waits until it is killed.
pid_t ChildHolding(const trade::Area& area, bool stayAlive, int readyPipe) {
    pid_t pid = ::fork();
    if (pid == 0) {
        new trade::AreaLock(area);  // never released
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
    pid_t Hold(trade::AreaId id, bool stayAlive) {
        area_ = lib->area(id);
        pid_t pid = ChildHolding(area_, stayAlive, ready_[1]);
        char c;
        EXPECT_EQ(::read(ready_[0], &c, 1), 1);
        return pid;
    }

    int ready_[2] = {-1, -1};
    trade::Area area_;
};

TEST(HolderTokens, TellLiveAndEndedProcesses) {
    EXPECT_FALSE(trade::HolderIsGone(0));
    const std::uint64_t me = trade::OwnHolderToken();
    EXPECT_EQ(static_cast<pid_t>(me & 0xffffffffu), ::getpid());
    EXPECT_FALSE(trade::HolderIsGone(me));
    // The same pid with another start time: the pid was given to a new process.
    EXPECT_TRUE(trade::HolderIsGone(me ^ (std::uint64_t{1} << 40)));

    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    pid_t child = ::fork();
    if (child == 0) {
        std::uint64_t token = trade::OwnHolderToken();
        if (::write(p[1], &token, sizeof token) != sizeof token) ::_exit(3);
        ::_exit(0);
    }
    std::uint64_t token = 0;
    ASSERT_EQ(::read(p[0], &token, sizeof token), static_cast<ssize_t>(sizeof token));
    EXPECT_NE(token, me);  // a fork is another holder
    // Ended but not yet reaped (a zombie), then reaped: gone either way.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(trade::HolderIsGone(token));
    Reap(child);
    EXPECT_TRUE(trade::HolderIsGone(token));
    ::close(p[0]);
    ::close(p[1]);
}

// A process whose first thread has ended while another thread goes on (and
// may hold a busy byte) reads as a zombie in /proc, but is alive: taking its
// byte over would let two callers work in one area at once.
TEST(HolderTokens, AProcessWhoseFirstThreadEndedIsAlive) {
    int p[2], stop[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::pipe(stop), 0);
    pid_t child = ::fork();
    if (child == 0) {
        pthread_t worker;
        static int stopFd;
        stopFd = stop[0];
        if (::pthread_create(&worker, nullptr, [](void*) -> void* {
                char c;
                (void)!::read(stopFd, &c, 1);  // lives until told
                ::_exit(0);
            }, nullptr) != 0)
            ::_exit(3);
        std::uint64_t token = trade::OwnHolderToken();
        if (::write(p[1], &token, sizeof token) != sizeof token) ::_exit(3);
        // Ends this thread only, without unwinding through the test body.
        ::syscall(SYS_exit, 0);
    }
    std::uint64_t token = 0;
    ASSERT_EQ(::read(p[0], &token, sizeof token), static_cast<ssize_t>(sizeof token));
    // Waits until /proc shows the first thread ended (a zombie).
    const std::string stat = "/proc/" + std::to_string(child) + "/stat";
    auto state = [&] {
        std::string text;
        std::getline(std::ifstream(stat), text);
        const auto close = text.rfind(')');
        return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
    };
    for (int i = 0; i < 5000 && state() != 'Z'; ++i) ::usleep(1000);
    ASSERT_EQ(state(), 'Z');
    EXPECT_FALSE(trade::HolderIsGone(token));
    char c = 'x';
    ASSERT_EQ(::write(stop[1], &c, 1), 1);
    Reap(child);
    EXPECT_TRUE(trade::HolderIsGone(token));
    for (int fd : {p[0], p[1], stop[0], stop[1]}) ::close(fd);
}

TEST_F(BusyByteTest, TheByteOfADeadHolderIsTakenOverAfterTheWait) {
    ASSERT_EQ(api.putOrder(faketerm::OrderRequest(8, 1)), 0);
    pid_t child = Hold(trade::kOrderQueue, false);
    Reap(child);
    EXPECT_EQ(lib->area(trade::kOrderQueue).base[0], 1);
    EXPECT_EQ(api.getOrderStatus(8), 1);
    EXPECT_EQ(sleeps, lib->waits().takeoverPolls);  // not a poll earlier
    EXPECT_EQ(lib->area(trade::kOrderQueue).base[0], 0);
}

TEST_F(BusyByteTest, ALiveHolderIsWaitedFor) {
    pid_t child = Hold(trade::kDealTable, true);
    const int killAt = lib->waits().takeoverPolls * 3;
    onSleep = [&](int) {
        if (sleeps == killAt) {
            ::kill(child, SIGKILL);
            Reap(child);
        }
    };
    EXPECT_EQ(api.getDealCount(), 0);
    EXPECT_EQ(sleeps, killAt);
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

}  // namespace
