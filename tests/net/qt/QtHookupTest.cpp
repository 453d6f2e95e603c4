// The QtCore hookup: posted tasks in order (also from other threads and from
// inside tasks), readiness of a real descriptor, the timer, and nothing
// called after Unwatch.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/qt/QtPoster.h"
#include "platform/qt/QtSocketHookup.h"
#include "tests/net/qt/EventLoop.h"

namespace {

using nettest::RunUntil;

// Task 1 posts 3 only while it runs, when 2 is already queued, so 3 lands behind it: the queue
// goes 1, 2, then 2, 3.
TEST(QtPoster, RunsTasksInTheOrderPostedNeverAtOnce) {
    QtPoster poster;
    std::vector<int> ran;
    poster.Post([&] {
        ran.push_back(1);
        poster.Post([&] { ran.push_back(3); });
    });
    poster.Post([&] { ran.push_back(2); });
    // No event loop has run yet, so a task seen here would have been called from inside Post
    // itself.
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(RunUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(QtPoster, ATaskPutFirstRunsAheadOfTheTasksWaiting) {
    QtPoster poster;
    std::vector<int> ran;
    poster.Post([&] {
        ran.push_back(1);
        poster.Post([&] { ran.push_back(4); });
        // By now 0 has run and 3 is waiting. The Post above makes the queue 3, 4 and this call
        // makes it 2, 3, 4, so 2 overtakes tasks posted long before it.
        poster.PostFirst([&] { ran.push_back(2); });
    });
    poster.Post([&] { ran.push_back(3); });
    poster.PostFirst([&] { ran.push_back(0); });
    EXPECT_TRUE(ran.empty());
    // Only the three outer tasks count; 2 and 4 are not posted until the second task runs.
    EXPECT_EQ(poster.Waiting(), 3u);
    ASSERT_TRUE(RunUntil([&] { return ran.size() == 5; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(poster.Waiting(), 0u);
}

TEST(QtPoster, TasksPostedFromAnotherThreadRunOnThisOne) {
    QtPoster poster;
    std::atomic<int> ran = 0;
    std::thread::id where;
    std::thread worker([&] {
        poster.Post([&] {
            where = std::this_thread::get_id();
            // Incremented after the id is stored, so whoever sees ran == 1 can also read `where`,
            // which is not atomic itself.
            ++ran;
        });
    });
    // The worker has ended before the loop starts, so the task has to outlast the thread that
    // posted it.
    worker.join();
    ASSERT_TRUE(RunUntil([&] { return ran == 1; }));
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(QtPoster, TasksStillWaitingWhenThePosterGoesAreDropped) {
    bool ran = false;
    {
        QtPoster poster;
        poster.Post([&] { ran = true; });
    }
    // Gives any event left behind by the poster its chance to run; `ran` lives outside the inner
    // block, so a late task would still write to a live variable.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

class Recorder : public ISocketWatcher {
public:
    void SocketReadable() override { ++readable; }
    void SocketWritable() override { ++writable; }
    void SocketTimer() override { ++timer; }
    bool TurnBegins() noexcept override {
        // Counted before the answer is given, so declined turns show up here but not in `turns`.
        ++begins;
        return wanted;
    }
    void LoopTurn() override { ++turns; }
    int readable = 0, writable = 0, timer = 0, begins = 0, turns = 0;
    bool wanted = true;  // the turns have work for the watcher
};

class QtHookup : public ::testing::Test {
protected:
    QtHookup() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair_), 0);
        hookup.SetWatcher(&recorder);
    }
    ~QtHookup() override {
        // Ends the watch while the descriptor is still open, since the system may hand a closed
        // number out again.
        hookup.Unwatch();
        ::close(pair_[0]);
        ::close(pair_[1]);
    }
    int Ours() const { return pair_[0]; }
    void PeerWrites() { ASSERT_EQ(::write(pair_[1], "x", 1), 1); }

    // Declared before the hookup and so destroyed after it: the hookup never holds a dead watcher.
    Recorder recorder;
    QtSocketHookup hookup;

private:
    int pair_[2] = {-1, -1};
};

TEST_F(QtHookup, ReportsReadabilityWhileWatched) {
    hookup.Watch(Ours(), true, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.readable, 0);
    PeerWrites();
    ASSERT_TRUE(RunUntil([&] { return recorder.readable > 0; }));
    // An idle socket with an empty send buffer is writable throughout, so zero here shows that the
    // unset flag was respected.
    EXPECT_EQ(recorder.writable, 0);
}

TEST_F(QtHookup, ReportsWritabilityOnlyWhenAskedFor) {
    hookup.Watch(Ours(), true, true);
    ASSERT_TRUE(RunUntil([&] { return recorder.writable > 0; }));
    // A second Watch on the same descriptor replaces the earlier choice, with no Unwatch in
    // between.
    hookup.Watch(Ours(), true, false);
    const int before = recorder.writable;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.writable, before);
}

TEST_F(QtHookup, NothingIsReportedAfterUnwatch) {
    hookup.Watch(Ours(), true, true);
    hookup.Unwatch();
    // The socket is now both readable and writable, so either notification would come if a watch
    // were left.
    PeerWrites();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.readable + recorder.writable, 0);
}

TEST_F(QtHookup, TheTimerFiresOnceAndStopHoldsIt) {
    hookup.StartTimer(1);
    ASSERT_TRUE(RunUntil([&] { return recorder.timer == 1; }));
    hookup.StartTimer(1);
    hookup.StopTimer();
    bool later = false;
    QtPoster poster;
    // Marks that the loop has run after StopTimer; the count must still be 1 from the first start.
    poster.Post([&] { later = true; });
    ASSERT_TRUE(RunUntil([&] { return later; }));
    EXPECT_EQ(recorder.timer, 1);
}

TEST_F(QtHookup, ReportsTheTurnsOfTheLoopAndOfALoopNestedInAHandler) {
    QCoreApplication::processEvents();
    EXPECT_GT(recorder.turns, 0);
    EXPECT_EQ(recorder.turns, recorder.begins);
    QtPoster poster;
    // Stays negative until the handler ends, so a nested loop that reported no turns gives 0 and
    // fails the check below instead of running into the deadline.
    int inside = -1;
    poster.Post([&] {
        // A modal loop opened by a handler: its turns are reported too.
        const int before = recorder.turns;
        QEventLoop loop;
        // Runs only inside exec(), while the outer task is still on the stack, so the poster must
        // hand out tasks from within a task or the nested loop would not end.
        poster.Post([&] { loop.quit(); });
        loop.exec();
        inside = recorder.turns - before;
    });
    ASSERT_TRUE(RunUntil([&] { return inside >= 0; }));
    EXPECT_GT(inside, 0);
}

// A turn is always announced; the watcher's work follows only in the turns
// in which it said it had some.
TEST_F(QtHookup, ATurnWithoutWorkForTheWatcherRunsNothing) {
    recorder.wanted = false;
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_GT(recorder.begins, 0);
    EXPECT_EQ(recorder.turns, 0);
    recorder.wanted = true;
    const int begins = recorder.begins;
    QCoreApplication::processEvents();
    EXPECT_GT(recorder.begins, begins);
    // `turns` was 0 until work was wanted, so it must equal the announcements since then: if
    // begins went from 3 to 4, turns must be 1.
    EXPECT_EQ(recorder.turns, recorder.begins - begins);
}

}  // namespace
