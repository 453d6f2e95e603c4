// When the records that wait for the trade library are written: after the
// letters at hand, or during the first full update after a login once a
// batch of them has gathered; and whether any still wait.
#include <gtest/gtest.h>

#include "core/Session.h"
#include "core/SessionContext.h"
#include "market/TradingLists.h"
#include "platform/Clock.h"
#include "tests/support/OrderFakes.h"
#include "tests/support/QuietRefreshLink.h"
#include "tests/support/TestEnv.h"

namespace {

class TradeFlush : public ::testing::Test {
protected:
    TradeFlush() : previousLists_(InstallPart(&TSessionParts::TradingLists, &lists)) {}
    ~TradeFlush() override {
        InstallPart(&TSessionParts::Session, previousSession_);
        InstallPart(&TSessionParts::TradingLists, previousLists_);
    }
    //! An order's record arrives, as an order's read hands it over.
    void Arrive(std::int32_t number, std::int32_t status) {
        OrderRecord r{};
        r.exchangeOrderNo = number;
        r.status = status;
        if (lists.Tables().PutOrder(r)) lists.NoteWaiting();
    }
    void LogIn() { previousSession_ = InstallPart(&TSessionParts::Session, &session); }

    orderfakes::Host host;
    TTradingLists lists;
    testenv::QuietRefreshLink link;
    FakeClock clock;
    TSession session{link, clock};

private:
    TTradingLists* previousLists_;
    TSession* previousSession_ = nullptr;
};

TEST_F(TradeFlush, WithoutASessionTheRecordsGoAfterTheLettersAtHand) {
    Arrive(501, 1);
    EXPECT_EQ(host.flushesAsked, 1);
    EXPECT_EQ(host.flushDelayMs, 0);
    EXPECT_TRUE(TradeTablesWaiting());
    FlushTradeTables();
    EXPECT_FALSE(TradeTablesWaiting());
    EXPECT_EQ(host.tables.orderPuts, 1);
}

// Outside programs read "loading" all through the first full update: its
// records gather for a batch, and the next records after it go at once.
TEST_F(TradeFlush, TheFirstFullUpdatesRecordsGatherForABatch) {
    LogIn();
    ASSERT_TRUE(session.Refresh.FirstUpdatePending());
    Arrive(501, 1);
    Arrive(502, 1);
    Arrive(501, 65);
    EXPECT_EQ(host.flushesAsked, 1) << "one flush for the batch";
    EXPECT_EQ(host.flushDelayMs, FirstUpdateFlushMs);
    FlushTradeTables();
    EXPECT_EQ(host.tables.orderPuts, 2);
    EXPECT_EQ(host.tables.orders.at(501).status, 65);
    session.Refresh.Resume();  // nothing in flight: the first full update is over
    ASSERT_FALSE(session.Refresh.FirstUpdatePending());
    Arrive(502, 65);
    EXPECT_EQ(host.flushesAsked, 2);
    EXPECT_EQ(host.flushDelayMs, 0);
}

// A batch that fills while it gathers is written at once: a first load's
// batches stay within the room the last one used.
TEST_F(TradeFlush, AFullBatchGoesAtOnce) {
    LogIn();
    for (std::size_t i = 1; i < TradeBatchRecords; ++i) Arrive(static_cast<std::int32_t>(i), 1);
    EXPECT_EQ(host.flushesAsked, 1);
    EXPECT_EQ(host.flushDelayMs, FirstUpdateFlushMs);
    Arrive(static_cast<std::int32_t>(TradeBatchRecords), 1);
    EXPECT_EQ(host.flushesAsked, 2);
    EXPECT_EQ(host.flushDelayMs, 0);
    Arrive(static_cast<std::int32_t>(TradeBatchRecords) + 1, 1);
    EXPECT_EQ(host.flushesAsked, 2) << "the flush at once takes the records after the batch too";
    FlushTradeTables();
    EXPECT_EQ(host.tables.orderPuts, static_cast<int>(TradeBatchRecords) + 1);
    Arrive(1, 65);
    EXPECT_EQ(host.flushesAsked, 3);
    EXPECT_EQ(host.flushDelayMs, FirstUpdateFlushMs);
}

// A refusal's box runs a loop in which new records come, some of keys that
// the refused batch holds too: they wait for the next flush, which writes
// them once the table has room; a refused record is written again at its
// next change.
TEST_F(TradeFlush, RecordsThatComeWhileARefusalIsShownWaitForTheNextFlush) {
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    Arrive(501, 1);
    Arrive(502, 1);
    host.tables.refuseOrders = true;
    boxes.whileOpen = [&] {
        Arrive(502, 65);
        Arrive(503, 1);
    };
    FlushTradeTables();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(TradeTablesWaiting());
    host.tables.refuseOrders = false;
    boxes.whileOpen = nullptr;
    FlushTradeTables();
    EXPECT_FALSE(TradeTablesWaiting());
    ASSERT_EQ(host.tables.orders.count(502), 1u);
    EXPECT_EQ(host.tables.orders.at(502).status, 65);
    EXPECT_EQ(host.tables.orders.count(503), 1u);
    EXPECT_EQ(host.tables.orders.count(501), 0u);
    Arrive(501, 1);
    FlushTradeTables();
    EXPECT_EQ(host.tables.orders.count(501), 1u) << "a refused record is written again, its bytes unchanged";
}

// An instrument asked for again, at once or after others, waits once; once
// written it waits again when asked again.
TEST_F(TradeFlush, AnInstrumentWaitsOnceUntilItIsWritten) {
    for (const std::uint32_t id : {7u, 7u, 8u, 7u}) lists.FeedInstrument(id);
    EXPECT_EQ(host.flushesAsked, 1);
    EXPECT_TRUE(TradeTablesWaiting());
    FlushTradeTables();
    EXPECT_FALSE(TradeTablesWaiting());
    lists.FeedInstrument(7);
    EXPECT_TRUE(TradeTablesWaiting());
    EXPECT_EQ(host.flushesAsked, 2);
}

TEST_F(TradeFlush, NothingWaitsWithoutLists) {
    InstallPart(&TSessionParts::TradingLists, nullptr);
    EXPECT_FALSE(TradeTablesWaiting());
    InstallPart(&TSessionParts::TradingLists, &lists);
}

}  // namespace
