// The terminal hears at once what outside programs post: every post rings
// the folder's bell; and a program waiting for the terminal's answer (a
// price, yield or volume, the quote list) is woken by the answer itself,
// not by the end of its pause. The asker here is a second attachment to the
// folder, as another process's would be, whose pauses are far longer than
// anything the test waits for.
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/trade/TradeTestSupport.h"
#include "trade/ServiceBell.h"

namespace {

// How long the test waits for what it expects; a woken asker is there long
// before, one that sleeps out its pause is not.
constexpr auto kExpectWithin = std::chrono::seconds(60);
// The asker's pauses: longer than kExpectWithin, so that only a wake-up
// can answer it in time (and short enough that a failing run still ends).
constexpr int kLongPauseMs = 90000;

class Bell : public tradetest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        fd_ = trade::ServiceBell(tmp.folder()).Listen();
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        LibraryTest::TearDown();
    }
    bool Rang() { return trade::ServiceBell::Drain(fd_); }

    int fd_ = -1;
};

RequestRecord KeyedRequest(std::int32_t key) {
    RequestRecord r{};
    r.instrumentId = 3;
    r.key = key;
    return r;
}

struct PostCase {
    const char* name;
    std::function<std::int8_t(const TradeApi&)> post;
    bool rings;
};

class Posts : public Bell, public ::testing::WithParamInterface<PostCase> {};

TEST_P(Posts, RingTheBellWhenPosted) {
    EXPECT_FALSE(Rang());
    GetParam().post(api);
    EXPECT_EQ(Rang(), GetParam().rings);
}

OrderRecord KeyedOrder(std::int32_t key) {
    OrderRecord r{};
    r.orderNo = key;
    r.kind = 1;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Queues, Posts,
    ::testing::Values(
        PostCase{"Order", [](const TradeApi& a) { return a.putOrder(KeyedOrder(41)); }, true},
        PostCase{"OrderThroughAPointer",
                 [](const TradeApi& a) {
                     OrderRecord r = KeyedOrder(42);
                     return a.putOrderPtr(&r);
                 },
                 true},
        PostCase{"Withdrawal", [](const TradeApi& a) { return a.putDelOrder(KeyedRequest(43)); }, true},
        PostCase{"OrderConfirmation", [](const TradeApi& a) { return a.putConfOrder(KeyedRequest(44)); },
                 true},
        PostCase{"RepoConfirmation", [](const TradeApi& a) { return a.putRepoConfirm(KeyedRequest(45)); },
                 true},
        PostCase{"DealConfirmation", [](const TradeApi& a) { return a.putDealConfirm(KeyedRequest(46)); },
                 true},
        PostCase{"TransitConfirmation",
                 [](const TradeApi& a) { return a.putTransitConfirm(KeyedRequest(47)); }, true},
        PostCase{"Acceptance",
                 [](const TradeApi& a) {
                     SatisfyRecord s{};
                     s.exchangeOrderNo = 48;
                     return a.putSatisfyOrder(s);
                 },
                 true},
        PostCase{"TransitOrder",
                 [](const TradeApi& a) {
                     TransitRecord t{};
                     t.id = 49;
                     t.price = 10;
                     return a.putTransit(t);
                 },
                 true},
        PostCase{"DocumentList",
                 [](const TradeApi& a) {
                     a.askFiles(0x07E9010A);
                     return std::int8_t{0};
                 },
                 true},
        PostCase{"RefusedPostRingsNothing", [](const TradeApi& a) { return a.putOrder(KeyedOrder(0)); }, false},
        PostCase{"TheTerminalsOwnWritesRingNothing",
                 [](const TradeApi& a) {
                     a.putOrderStatus(41, 1700);
                     return a.putDealARM(DealRecord{});
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// A second attachment of the folder whose pauses are long: the outside
// program. Its questions run on a thread of their own.
class Asker : public Bell {
protected:
    std::unique_ptr<trade::Library> Outside() {
        trade::Waits waits;
        waits.syncSleepMs = kLongPauseMs;
        waits.quotSleepMs = kLongPauseMs;
        waits.quotPolls = 1;
        auto outside = std::make_unique<trade::Library>(std::move(waits));
        EXPECT_TRUE(outside->Attach(tmp.folder())) << outside->areas().error();
        return outside;
    }
    //! Waits (on the real clock, nothing faked) until `ready` holds.
    static bool WaitFor(const std::function<bool()>& ready) {
        const auto end = std::chrono::steady_clock::now() + kExpectWithin;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(Asker, AVolumeQuestionIsWokenByTheAnswer) {
    const auto outside = Outside();
    auto asked = std::async(std::launch::async, [&] { return outside->volumes().Ask(3, 2.5, 4); });
    VolumeRecord question{};
    ASSERT_TRUE(WaitFor([&] { return (question = lib->volumes().NextOpen()).instrumentId == 3; }));
    EXPECT_TRUE(WaitFor([&] { return Rang(); })) << "the question rang the bell";
    lib->volumes().Answer(3, 10.0);
    ASSERT_EQ(asked.wait_for(kExpectWithin), std::future_status::ready);
    EXPECT_EQ(asked.get(), 10.0);
}

TEST_F(Asker, APriceQuestionIsWokenByTheAnswer) {
    const auto outside = Outside();
    auto asked = std::async(std::launch::async, [&] { return outside->priceDohod().PriceFromYield(5, 9.5); });
    ASSERT_TRUE(WaitFor([&] { return lib->priceDohod().NextOpen().instrumentId == 5; }));
    EXPECT_TRUE(WaitFor([&] { return Rang(); }));
    lib->priceDohod().Answer(5, 101.25);
    ASSERT_EQ(asked.wait_for(kExpectWithin), std::future_status::ready);
    EXPECT_EQ(asked.get(), 101.25);
}

TEST_F(Asker, TheQuoteListIsWokenByTheTerminalsAnswer) {
    const auto outside = Outside();
    auto asked = std::async(std::launch::async, [&] { return outside->quotList().Request(7); });
    ASSERT_TRUE(WaitFor([&] { return lib->quotList().Status() == TRADE_QUOTLIST_REQUESTED; }));
    EXPECT_TRUE(WaitFor([&] { return Rang(); }));
    EXPECT_EQ(lib->quotList().Instrument(), 7);
    const ShortQuotRecord line{99.5, 10, 0, 0};
    lib->quotList().PutLine(line, -1);
    lib->quotList().PutLine(line, 0);
    lib->quotList().MarkReady();
    ASSERT_EQ(asked.wait_for(kExpectWithin), std::future_status::ready);
    EXPECT_EQ(asked.get(), 1);
}

// Two terminals of one folder: the second finds the bell held and is served
// by its timer alone.
TEST_F(Bell, IsHeardByOneListenerOnly) {
    EXPECT_EQ(trade::ServiceBell(tmp.folder()).Listen(), -1);
    EXPECT_EQ(trade::ServiceBell().Listen(), -1) << "a bell of no folder";
    trade::ServiceBell().Ring();  // rings nobody, harmlessly
}

}  // namespace
