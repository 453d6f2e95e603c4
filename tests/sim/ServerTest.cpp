// The server's connections: many at once wait in the listen backlog until
// the loop takes them, and closed sessions are let go, counted.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "sim/engine/AnswerBook.h"
#include "tests/sim/SimFixture.h"

namespace {

using namespace std::chrono_literals;
using simtest::SimTest;

int SystemBacklog() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int n = 0;
    in >> n;
    return n;
}

// A socket connecting to the port without waiting.
int StartConnect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) throw std::runtime_error("connect");
    return fd;
}

// Waits (bounded) until every socket has `events`; answers how many have.
std::size_t WaitAll(const std::vector<int>& fds, short events, std::chrono::milliseconds within) {
    const auto deadline = raw::Clock::now() + within;
    std::vector<bool> done(fds.size(), false);
    std::size_t n = 0;
    while (n < fds.size() && raw::Clock::now() < deadline) {
        std::vector<pollfd> p;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (!done[i]) p.push_back({fds[i], events, 0});
        ::poll(p.data(), p.size(), 50);
        std::size_t k = 0;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (done[i]) continue;
            if (p[k++].revents & events) {
                done[i] = true;
                ++n;
            }
        }
    }
    return n;
}

// The server speaks first: a connection the backlog dropped would have the
// terminal wait for ever. Two hundred connect while the server's loop is
// busy; all complete, and all get the version letter once it goes on.
TEST(Server, TwoHundredSimultaneousConnectionsAreAllServed) {
    if (SystemBacklog() < 200) GTEST_SKIP() << "net.core.somaxconn is below 200 here";
    sim::Simulator simulator;
    const std::uint16_t port = simulator.Start();
    std::promise<void> busyNow, go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::thread busy([&] {
        simulator.Call([&](sim::Server&) {
            busyNow.set_value();
            goSignal.wait();
        });
    });
    busyNow.get_future().wait();  // the loop takes no connection from here on
    std::vector<int> fds;
    for (int i = 0; i < 200; ++i) fds.push_back(StartConnect(port));
    const std::size_t connected = WaitAll(fds, POLLOUT, 5s);
    go.set_value();
    busy.join();
    EXPECT_EQ(connected, 200u) << "connections the backlog held while the server was busy";
    EXPECT_EQ(WaitAll(fds, POLLIN, 10s), 200u) << "connections that got their version letter";
    for (int fd : fds) {
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        EXPECT_GT(n, 6) << "a version letter";
        if (n > 5) {
            EXPECT_EQ(buf[5], 19);
        }
        ::close(fd);
    }
    const auto sessions = simulator.Call([](sim::Server& s) { return s.Sessions().size() + s.ClosedSessions(); });
    EXPECT_EQ(sessions, 200u);
}

TEST_F(SimTest, ClosedSessionsAreLetGoAndCounted) {
    for (int i = 0; i < 3; ++i) {
        auto c = Trader();
        c.reset();
        WaitFor([&](sim::Server& s) { return s.ClosedSessions() == static_cast<std::size_t>(i) + 1; });
    }
    auto live = Trader();
    OnServer([](sim::Server& s) {
        ASSERT_EQ(s.Sessions().size(), 1u);
        EXPECT_EQ(s.Sessions()[0].id, 4);
        EXPECT_EQ(s.LastSession(), 4);
        ASSERT_TRUE(s.Session(1));
        EXPECT_EQ(s.Session(1)->state, sim::SessionState::Closed) << "recent closed sessions stay known";
        EXPECT_EQ(s.SessionOfNick("trader"), 4);
    });
}

// ---- the answer book on its own

using Pair = sim::AnswerBook::Pair;
using Letters = sim::AnswerBook::Letters;

TEST(AnswerBook, ModesShapeTheLettersAndStoreWhatWasSent) {
    sim::AnswerBook book;
    sim::Faults f;
    bool timer = false;
    EXPECT_EQ(book.Answer({1, 0}, f, 1, timer), (Letters{{{1, 0}}}));
    f.answerMode = sim::AnswerMode::Reverse;
    EXPECT_EQ(book.Answer({2, 0}, f, 2, timer), Letters{});
    EXPECT_EQ(book.Answer({3, 7}, f, 3, timer), (Letters{{{3, 7}}, {{2, 0}}}));
    f.answerMode = sim::AnswerMode::Beyond;
    EXPECT_EQ(book.Answer({4, 0}, f, 4, timer), (Letters{{{5, 0}}}));
    f.answerMode = sim::AnswerMode::Drop;
    EXPECT_EQ(book.Answer({5, 0}, f, 5, timer), Letters{});
    f.answerMode = sim::AnswerMode::Hold;
    f.answerDelayMs = 10;
    EXPECT_EQ(book.Answer({6, 0}, f, 6, timer), Letters{});
    EXPECT_TRUE(timer);
    f.answerMode = sim::AnswerMode::Merge;
    f.mergeAnswers = 3;
    f.answerModeCount = 2;
    EXPECT_EQ(book.Answer({7, 0}, f, 7, timer), Letters{});
    EXPECT_EQ(book.Answer({8, 0}, f, 8, timer), Letters{});
    EXPECT_EQ(f.answerMode, sim::AnswerMode::Normal) << "a counted mode is used up";
    EXPECT_EQ(book.ReleaseAll(), (Letters{{{6, 0}}, {{7, 0}, {8, 0}}}));
    EXPECT_EQ(book.Stored(), (std::vector<Pair>{{1, 0}, {2, 0}, {3, 7}, {4, 0}, {6, 0}, {7, 0}, {8, 0}}));
    book.ForgetBelow(4);
    EXPECT_EQ(book.Stored().front(), (Pair{4, 0}));
    book.Reset();
    EXPECT_TRUE(book.Stored().empty());
}

// Numbers skip 0 at the wrap, and the stored answers keep the terminal's
// serial order across it: 65 535 is older than 1.
TEST(AnswerBook, NumbersWrapPastZero) {
    EXPECT_EQ(sim::NextNumber(1), 2);
    EXPECT_EQ(sim::NextNumber(65534), 65535);
    EXPECT_EQ(sim::NextNumber(65535), 1);
    sim::AnswerBook book;
    sim::Faults f;
    bool timer = false;
    for (std::uint16_t n : {65533, 65534, 65535, 1, 2}) book.Answer({n, 0}, f, n, timer);
    book.ForgetBelow(65535);
    EXPECT_EQ(book.Stored(), (std::vector<Pair>{{65535, 0}, {1, 0}, {2, 0}}));
    book.ForgetBelow(2);
    EXPECT_EQ(book.Stored(), (std::vector<Pair>{{2, 0}}));
    f.answerMode = sim::AnswerMode::Beyond;
    EXPECT_EQ(book.Answer({65535, 0}, f, 65535, timer), (Letters{{{1, 0}}}));
}

}  // namespace
