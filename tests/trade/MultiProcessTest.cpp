// Several processes that load libtrade.so share its areas: each helper
// process loads the library with dlopen under this test's own data folder.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"
#include "trade/SharedAreas.h"

namespace {

using tradetest::FileByte0;
using tradetest::Worker;

// Starts helper processes on a temporary data folder and checks what they see of one another
// through the shared areas. A test sends a session a text command and waits for its reply, so
// steps in different processes run in the order the test gives them. Besides the replies, it looks
// at the first byte of the backing files, or of areas it has attached itself, where 1 means busy
// and 0 free. Closing a session's input lets it end in order, while killing a holder leaves its
// busy byte set for others to deal with.
class MultiProcessTest : public ::testing::Test {
protected:
    // The question makes the test wait until the library has attached. A failure is only recorded,
    // as gtest's ASSERT macros cannot be used in a function that returns a value.
    std::unique_ptr<Worker> Session() {
        auto w = std::make_unique<Worker>(tmp.dataHome(), std::vector<std::string>{"session"});
        EXPECT_EQ(w->Ask("attach-error"), "ok");
        return w;
    }
    // Returns only after the helper has reported that it holds the area's busy byte, so a check or
    // kill that follows cannot come too early.
    std::unique_ptr<Worker> Holder(trade::AreaId id) {
        auto w = std::make_unique<Worker>(tmp.dataHome(), std::vector<std::string>{"hold", std::to_string(id)});
        EXPECT_EQ(w->ReadLine(), "held");
        return w;
    }
    // Waits as well, so that the process is gone before the next step counts on a dead holder.
    static void Kill(Worker& w) {
        w.Kill();
        w.Wait();
    }

    // Outlives the helpers of a test, which are locals of its body.
    tradetest::TempFolder tmp;
};

TEST_F(MultiProcessTest, ASecondProcessDisturbsNothingAndADeadHoldersByteIsTakenOver) {
    auto first = Session();
    ASSERT_EQ(first->Ask("put-instrument 5"), "0");
    ASSERT_EQ(first->Ask("put-order 11"), "0");
    auto holder = Holder(trade::kOrderQueue);

    auto second = Session();
    EXPECT_EQ(FileByte0(tmp.file("ordersto.map")), 1);  // still held: nothing cleared
    EXPECT_EQ(second->Ask("instrument-count"), "1");     // the memory areas kept too

    Kill(*holder);
    EXPECT_EQ(FileByte0(tmp.file("ordersto.map")), 1);  // others are attached: it stays
    EXPECT_EQ(second->Ask("order-status 11"), "1");      // until a waiter finds its holder gone
    EXPECT_EQ(FileByte0(tmp.file("ordersto.map")), 0);
    // Polling a status of 1 does not use it up, so the other session still reads it.
    EXPECT_EQ(first->Ask("order-status 11"), "1");
}

TEST_F(MultiProcessTest, BackingFilesKeepTheirSlotsAndStaleBytesClearOnceAllHaveGone) {
    {
        auto w = Session();
        ASSERT_EQ(w->Ask("put-order 21"), "0");
        ASSERT_EQ(w->Ask("put-row 31"), "0");
        ASSERT_EQ(w->Ask("put-instrument 5"), "0");
        w->CloseInput();
        ASSERT_EQ(w->Wait(), 0);
    }
    // With the session gone, no other helper is attached, so the holder's death leaves the byte at
    // 1 with nobody there to clear it.
    auto holder = Holder(trade::kOrderTable);
    Kill(*holder);
    EXPECT_EQ(FileByte0(tmp.file("ordersfrom.map")), 1);

    auto w = Session();  // the first to attach again
    // Looks at every backing file, not only the one left at 1; areas without a file are skipped.
    for (const trade::AreaSpec& spec : trade::kAreas) {
        if (spec.file) {
            EXPECT_EQ(FileByte0(tmp.file(spec.file)), 0) << spec.file;
        }
    }
    EXPECT_EQ(w->Ask("order-status 21"), "1");
    EXPECT_EQ(w->Ask("row 31"), "31");
    EXPECT_EQ(w->Ask("order-count"), "1");
    EXPECT_EQ(w->Ask("instrument-count"), "0");  // memory areas start empty
}

TEST_F(MultiProcessTest, LoadingTheLibraryEntersTheFolder) {
    auto w = Session();
    const std::string folder = tmp.folder();
    // The folder path ends in a slash and the reported directory does not, so the last character
    // is dropped.
    EXPECT_EQ(w->Ask("cwd"), folder.substr(0, folder.size() - 1));
}

// A fresh account has no data home yet: loading makes the whole path and
// still enters the folder.
TEST_F(MultiProcessTest, LoadingTheLibraryEntersAFolderWhosePathItHadToMake) {
    const std::string home = tmp.dataHome() + "/fresh/share";
    // Built directly, because Session() would use the fixture's own data home.
    Worker w(home, {"session"});
    EXPECT_EQ(w.Ask("attach-error"), "ok");
    EXPECT_EQ(w.Ask("cwd"), home + "/" + trade::kDataFolderName);
    w.CloseInput();
    EXPECT_EQ(w.Wait(), 0);
    trade::UnlinkMemoryAreas(home + "/" + trade::kDataFolderName + "/");
}

TEST_F(MultiProcessTest, TheCExamplePostsAnOrderAndReadsItsFinalStatus) {
    Worker terminal(tmp.dataHome(), {"terminal"});
    ASSERT_EQ(terminal.ReadLine(), "ready");
    auto example = Worker::Program(TRADE_EXAMPLE_PATH, tmp.dataHome(), {"4711", "3"});
    EXPECT_EQ(example->ReadLine(), "order 4711 posted");
    // The expected status is worked out from the order number on this side too. It is never 1 or
    // 2, so a status that is not final cannot pass for it.
    EXPECT_EQ(example->ReadLine(), "order 4711: final status " + std::to_string(faketerm::ServerAnswer(4711)));
    EXPECT_EQ(example->Wait(), 0);
    terminal.CloseInput();
    EXPECT_EQ(terminal.Wait(), 0);
}

TEST_F(MultiProcessTest, TwoQuoteListsAtOnceAreServedOneAfterTheOther) {
    Worker terminal(tmp.dataHome(), {"terminal"});
    ASSERT_EQ(terminal.ReadLine(), "ready");
    auto a = Session();
    auto b = Session();
    // Adding 20 keeps the remainder by 5, so both sessions expect the same count from different
    // instruments: 12 and 32 have two lines each, 14 and 34 four, 10 and 30 none.
    for (int id : {12, 13, 14, 10}) {
        ASSERT_TRUE(a->Ask("quot-list " + std::to_string(id)) == std::to_string(id % 5) + " whole");
        ASSERT_TRUE(b->Ask("quot-list " + std::to_string(id + 20)) == std::to_string(id % 5) + " whole");
    }
}

// One terminal, six posters, two readers and two quote-list askers at once:
// every request gets its final answer, no row or line is ever read torn,
// and no busy byte is left behind. ZARQ_TRADE_STRESS_SECONDS runs it for that
// long instead of a fixed number of requests.
TEST_F(MultiProcessTest, StressRun) {
    const char* secondsText = std::getenv("ZARQ_TRADE_STRESS_SECONDS");
    const std::string seconds = secondsText ? secondsText : "0";
    // Either the counts or the time is 0: an unset variable gives 120 posts, 25 lists and 0
    // seconds, while "30" gives 0, 0 and 30.
    const std::string posts = seconds == "0" ? "120" : "0";
    const std::string lists = seconds == "0" ? "25" : "0";

    // Attached before the helpers start and kept to the end, so the areas can still be checked
    // after all the helpers have left.
    trade::Library watcher(trade::Waits::Short());
    ASSERT_TRUE(watcher.Attach(tmp.folder()));

    Worker terminal(tmp.dataHome(), {"terminal", "publish"});
    ASSERT_EQ(terminal.ReadLine(), "ready");
    // The finite helpers stop by themselves; the readers go on until their input is closed.
    std::vector<std::unique_ptr<Worker>> readers, finite;
    for (int i = 0; i < 2; ++i) readers.push_back(std::make_unique<Worker>(tmp.dataHome(), std::vector<std::string>{"reader"}));
    for (int i = 0; i < 2; ++i)
        finite.push_back(std::make_unique<Worker>(tmp.dataHome(),
                                                  std::vector<std::string>{"quoter", std::to_string(i + 1), lists, seconds}));
    for (int i = 1; i <= 6; ++i)
        finite.push_back(std::make_unique<Worker>(tmp.dataHome(),
                                                  std::vector<std::string>{"poster", std::to_string(i), posts, seconds}));
    // Each worker ends with "ok <how many it did>".
    std::string tally;
    // The quoters were added before the posters, so the tally follows the order of the printed
    // label. A line "ok 120" adds " 120" to it.
    for (auto& w : finite) {
        const std::string line = w->ReadLine();
        tally += " " + line.substr(3);
        EXPECT_EQ(line.substr(0, 3), "ok ") << line;
        EXPECT_EQ(w->Wait(), 0);
    }
    // Closed only now, so that the reading goes on for as long as the posters and quoters work.
    for (auto& w : readers) {
        w->CloseInput();
        const std::string line = w->ReadLine();
        tally += " " + line.substr(3);
        EXPECT_EQ(line.substr(0, 3), "ok ") << line;
        EXPECT_EQ(w->Wait(), 0);
    }
    // The terminal goes last, since the others depend on its answers.
    terminal.CloseInput();
    const std::string served = terminal.ReadLine();
    EXPECT_EQ(served.substr(0, 7), "served ") << served;
    EXPECT_EQ(terminal.Wait(), 0);
    std::printf("quote lists, requests, reads:%s; terminal %s\n", tally.c_str(), served.c_str());

    for (int i = 0; i < trade::kAreaCount; ++i)
        EXPECT_EQ(watcher.area(static_cast<trade::AreaId>(i)).base[0], 0) << trade::kAreas[i].mapping;
    // A slot goes back to zeros once its final answer has been polled, so any byte left here
    // belongs to something unfinished. The tables are not listed, as their rows stay.
    for (trade::AreaId id : {trade::kOrderQueue, trade::kDelOrderQueue, trade::kConfOrderQueue, trade::kSatisfyQueue,
                             trade::kRepoConfirmQueue, trade::kDealConfirmQueue, trade::kTransitConfirmQueue,
                             trade::kTransitQueue, trade::kPriceDohod, trade::kVolume})
        EXPECT_TRUE(trade::AllZero(watcher.area(id).base, trade::kAreas[id].size)) << trade::kAreas[id].mapping;
}

}  // namespace
