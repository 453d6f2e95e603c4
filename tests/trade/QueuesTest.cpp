// The eight request queues and their status protocol: posted 1, taken 2, a
// final answer read once, then 0.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"

namespace {

// Runs the same protocol tests over eight request queues whose records and exports differ. A table
// of cases wraps each queue in the same few operations: the requester posts and polls, the
// terminal's side takes and answers, and a taken record is cut down to its key and status. The
// tests play both sides in one process and also look at the queue's raw memory, which must be all
// zeros when no request is left. A smaller set covers the queues that can post through a pointer,
// and the last tests let the fake terminal do the answering.
struct Taken {
    std::int32_t key;
    std::int32_t status;
};

struct QueueCase {
    const char* name;
    trade::AreaId area;
    // How many posts fit before one is refused; the test of a full queue fills exactly this many.
    int slots;
    std::function<std::int8_t(const TradeApi&, std::int32_t key)> post;
    // Posts through the pointer variant and returns the caller's status
    // field afterwards in *status; empty for the queues without one.
    std::function<std::int8_t(const TradeApi&, std::int32_t key, std::int32_t* status)> postPtr;
    // Gives the status as handed out, so 2 for a request just taken and 0 when nothing was
    // waiting.
    std::function<Taken(const TradeApi&)> take;
    std::function<void(const TradeApi&, std::int32_t, std::int32_t)> answer;
    // Not a plain read: a poll that returns a final answer also frees the slot, so polling once
    // more gives 0.
    std::function<std::int32_t(const TradeApi&, std::int32_t)> poll;
};

// gtest finds this by argument lookup and prints the queue's name in its messages instead of the
// bytes of the struct.
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

// The 77 is a marker that no test uses as an answer. A later poll that gives 1 shows that the post
// put its own status in place of the caller's.
RequestRecord Request(std::int32_t key) { return RequestRecord{1, key, key + 5, 77}; }

OrderRecord Order(std::int32_t key) {
    OrderRecord r = faketerm::OrderRequest(key, 1);
    r.status = 77;  // whatever the caller leaves there, the post stores 1
    return r;
}

// This queue is keyed by the exchange's order number, so that field carries the test's key.
SatisfyRecord Satisfy(std::int32_t key) {
    SatisfyRecord r{};
    r.exchangeOrderNo = key;
    r.direction = 2;
    r.quantity = 1;
    r.status = 77;
    return r;
}

TransitRecord Transit(std::int32_t key) {
    TransitRecord r{};
    r.id = key;
    r.instrumentId = 1;
    r.price = 10.0;
    r.status = 77;
    return r;
}

// The record is passed by value, so each call works on its own copy and the status the post leaves
// in it can be handed back. A successful post gives 1, a refused one the caller's 77.
template <class R, class Post>
std::int8_t PostPtr(Post post, R record, std::int32_t* status) {
    // Must come before the status is read, since the call itself may change the record.
    std::int8_t rc = post(&record);
    *status = record.status;
    return rc;
}

// One table row per queue: post, take, answer and poll of its exports.
#define REQUEST_QUEUE(label, areaId, n, putF, getF, answerF, pollF)                                   \
    QueueCase {                                                                                     \
        label, areaId, n, [](const TradeApi& a, std::int32_t k) { return a.putF(Request(k)); }, {}, \
            [](const TradeApi& a) {                                                                 \
                RequestRecord r = a.getF();                                                         \
                return Taken{r.key, r.status};                                                      \
            },                                                                                      \
            [](const TradeApi& a, std::int32_t k, std::int32_t v) { a.answerF(k, v); },            \
            [](const TradeApi& a, std::int32_t k) { return a.pollF(k); }                            \
    }

// An empty pair of braces in the pointer variant's place makes an empty std::function, which tests
// as false; that is how the pointer tests pick their queues. The macro serves the queues that use
// RequestRecord and have no pointer variant.
const QueueCase kQueues[] = {
    {"orders", trade::kOrderQueue, 1000, [](const TradeApi& a, std::int32_t k) { return a.putOrder(Order(k)); },
     [](const TradeApi& a, std::int32_t k, std::int32_t* s) { return PostPtr(a.putOrderPtr, Order(k), s); },
     [](const TradeApi& a) {
         // Taken once into a local, because a second call would hand out the next request instead
         // of the same one.
         OrderRecord r = a.getOrder();
         return Taken{r.orderNo, r.status};
     },
     [](const TradeApi& a, std::int32_t k, std::int32_t v) { a.putOrderStatus(k, v); },
     [](const TradeApi& a, std::int32_t k) { return a.getOrderStatus(k); }},
    {"withdrawals", trade::kDelOrderQueue, 1000, [](const TradeApi& a, std::int32_t k) { return a.putDelOrder(Request(k)); },
     [](const TradeApi& a, std::int32_t k, std::int32_t* s) { return PostPtr(a.putDelOrderPtr, Request(k), s); },
     [](const TradeApi& a) {
         RequestRecord r = a.getDelOrder();
         return Taken{r.key, r.status};
     },
     [](const TradeApi& a, std::int32_t k, std::int32_t v) { a.putDelOrderStatus(k, v); },
     [](const TradeApi& a, std::int32_t k) { return a.getDelOrderStatus(k); }},
    REQUEST_QUEUE("orderConfirmations", trade::kConfOrderQueue, 1000, putConfOrder, getConfOrder, putConfOrderStatus,
                  getConfOrderStatus),
    {"acceptances", trade::kSatisfyQueue, 1000,
     [](const TradeApi& a, std::int32_t k) { return a.putSatisfyOrder(Satisfy(k)); }, {},
     [](const TradeApi& a) {
         // The key comes back in the field that Satisfy() filled, not in one named key.
         SatisfyRecord r = a.getSatisfyOrder();
         return Taken{r.exchangeOrderNo, r.status};
     },
     [](const TradeApi& a, std::int32_t k, std::int32_t v) { a.putSatisfyOrderStatus(k, v); },
     [](const TradeApi& a, std::int32_t k) { return a.getSatisfyOrderStatus(k); }},
    REQUEST_QUEUE("repoConfirmations", trade::kRepoConfirmQueue, 100, putRepoConfirm, getRepoConfirm,
                  putRepoConfirmStatus, getRepoConfirmStatus),
    REQUEST_QUEUE("dealConfirmations", trade::kDealConfirmQueue, 100, putDealConfirm, getDealConfirm,
                  putDealConfirmStatus, getDealConfirmStatus),
    REQUEST_QUEUE("transitConfirmations", trade::kTransitConfirmQueue, 100, putTransitConfirm, getTransitConfirm,
                  putTransitConfirmStatus, getTransitConfirmStatus),
    {"transits", trade::kTransitQueue, 1000, [](const TradeApi& a, std::int32_t k) { return a.putTransit(Transit(k)); },
     [](const TradeApi& a, std::int32_t k, std::int32_t* s) { return PostPtr(a.putTransitPtr, Transit(k), s); },
     [](const TradeApi& a) {
         TransitRecord r = a.getTransit();
         return Taken{r.id, r.status};
     },
     [](const TradeApi& a, std::int32_t k, std::int32_t v) { a.putTransitStatus(k, v); },
     [](const TradeApi& a, std::int32_t k) { return a.getTransitStatus(k); }},
};

#undef REQUEST_QUEUE

// LibraryTest supplies the library and its api, the parameter interface the queue under test. The
// short wrappers let the test bodies read the same for every queue.
class QueueTest : public tradetest::LibraryTest, public ::testing::WithParamInterface<QueueCase> {
protected:
    const QueueCase& q() const { return GetParam(); }
    std::int8_t Post(std::int32_t key) { return q().post(api, key); }
    Taken Take() { return q().take(api); }
    void Answer(std::int32_t key, std::int32_t value) { q().answer(api, key, value); }
    std::int32_t Poll(std::int32_t key) { return q().poll(api, key); }
    // Compares the whole area with zero, so it catches a busy byte left set as well as any field
    // left behind in a freed slot.
    bool QueueIsEmpty() {
        const trade::Area area = lib->area(q().area);
        return trade::AllZero(area.base, areaSize());
    }
    std::size_t areaSize() const { return trade::kAreas[q().area].size; }
};

TEST_P(QueueTest, StatusGoesPostedTakenFinalFree) {
    ASSERT_EQ(Post(41), 0);
    EXPECT_EQ(Poll(41), 1);
    Taken t = Take();
    EXPECT_EQ(t.key, 41);
    EXPECT_EQ(t.status, 2);
    // Polls that find 1 or 2 leave the slot as it is, so a requester may ask as often as it likes
    // while it waits.
    EXPECT_EQ(Poll(41), 2);
    Answer(41, 1700);
    EXPECT_EQ(Poll(41), 1700);  // the final answer, once
    // The poll before this one cleared the slot, so the key is no longer found.
    EXPECT_EQ(Poll(41), 0);
    EXPECT_TRUE(QueueIsEmpty());  // busy byte included
}

// A status of 0 is what marks a slot as free, so this answer needs no poll to release it. The
// requester then reads 0, the same as for a key that was never posted.
TEST_P(QueueTest, AnAnswerOfZeroFreesTheSlotAtOnce) {
    ASSERT_EQ(Post(7), 0);
    Take();
    Answer(7, 0);
    EXPECT_TRUE(QueueIsEmpty());
    EXPECT_EQ(Poll(7), 0);
}

// With 100 slots, keys 1 to 100 fill the queue and key 101 is refused. Taking and answering key 1
// does not make room; only the poll that collects its 2000 does, and then 101 is accepted.
TEST_P(QueueTest, AFullQueueRefusesAndAFreedSlotIsTakenAgain) {
    for (int k = 1; k <= q().slots; ++k) ASSERT_EQ(Post(k), 0) << k;
    EXPECT_EQ(Post(q().slots + 1), 1);
    EXPECT_EQ(Poll(q().slots + 1), 0);  // nothing was written
    // Hands out key 1, the first one posted, which is why the next line answers that key.
    Take();
    Answer(1, 2000);
    EXPECT_EQ(Post(q().slots + 1), 1);  // the answer waits for its poll
    EXPECT_EQ(Poll(1), 2000);
    EXPECT_EQ(Post(q().slots + 1), 0);
    EXPECT_EQ(Poll(q().slots + 1), 1);
}

// Answers and polls go to the first slot that holds the key. Here 1713 reaches the first request,
// and its poll frees that slot, so the same key then leads to the second request, which is taken
// and gets 1714.
TEST_P(QueueTest, DuplicateKeysReachTheFirstSlot) {
    ASSERT_EQ(Post(5), 0);
    ASSERT_EQ(Post(5), 0);
    EXPECT_EQ(Take().status, 2);
    Answer(5, 1713);
    EXPECT_EQ(Poll(5), 1713);
    EXPECT_EQ(Poll(5), 1);  // the second request, still waiting
    EXPECT_EQ(Take().key, 5);
    Answer(5, 1714);
    EXPECT_EQ(Poll(5), 1714);
    EXPECT_EQ(Poll(5), 0);
}

TEST_P(QueueTest, KeyZeroIsRefused) {
    // Key 0 would meet every free slot: an answer or poll with it would
    // turn a free slot into a request of nobody's.
    EXPECT_EQ(Post(0), 1);
    // Calling an empty std::function would throw, so queues without a pointer variant skip this
    // part. The 77 shows that a refused post does not touch the caller's record.
    if (q().postPtr) {
        std::int32_t status = 0;
        EXPECT_EQ(q().postPtr(api, 0, &status), 1);
        EXPECT_EQ(status, 77);
    }
    Answer(0, 1700);
    EXPECT_TRUE(QueueIsEmpty());
    EXPECT_EQ(Poll(0), 0);
}

TEST_P(QueueTest, NothingPostedTakesAZeroRecordAndUnknownKeysChangeNothing) {
    EXPECT_EQ(Take().status, 0);
    ASSERT_EQ(Post(3), 0);
    // Key 4 was not posted, so the answer has to be dropped: it neither makes a slot for 4 nor
    // lands on the waiting request 3.
    Answer(4, 1700);
    EXPECT_EQ(Poll(4), 0);
    EXPECT_EQ(Poll(3), 1);
}

// Adds nothing to its base, but as a suite of its own it can be given just the queues that have a
// pointer variant.
class PointerQueueTest : public QueueTest {};

TEST_P(PointerQueueTest, PostingWritesOneIntoTheCallersRecord) {
    std::int32_t status = 0;
    ASSERT_EQ(q().postPtr(api, 9, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Poll(9), 1);
    // Key 9 already fills one slot, so this loop posts one fewer than the queue holds: for 1000
    // slots, keys 10 to 1008, which is 999 posts.
    for (int k = 10; k < 9 + q().slots; ++k) ASSERT_EQ(Post(k), 0);
    EXPECT_EQ(q().postPtr(api, 99999, &status), 1);
    EXPECT_EQ(status, 77);  // a full queue leaves the caller's record alone
}

// gtest builds test names from these, so the names in the table must be unique and made of letters
// and digits, without spaces.
std::string CaseName(const ::testing::TestParamInfo<QueueCase>& info) { return info.param.name; }

std::vector<QueueCase> PointerQueues() {
    std::vector<QueueCase> cases;
    for (const QueueCase& c : kQueues)
        if (c.postPtr) cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Queues, QueueTest, ::testing::ValuesIn(kQueues), CaseName);
INSTANTIATE_TEST_SUITE_P(Queues, PointerQueueTest, ::testing::ValuesIn(PointerQueues()), CaseName);

class QueueServiceTest : public tradetest::LibraryTest {};

// A null record gives 1, the same code as a full queue. The last two calls return nothing, so for
// them the test is that they come back at all.
TEST_F(QueueServiceTest, NullPointersArePostedNowhere) {
    EXPECT_EQ(api.putOrderPtr(nullptr), 1);
    EXPECT_EQ(api.putDelOrderPtr(nullptr), 1);
    EXPECT_EQ(api.putTransitPtr(nullptr), 1);
    api.getInstrumentByIdPtr(1, nullptr);
    api.putUserNick(nullptr);
}

// The terminal answers every request it takes, so no slot stays taken: a
// confirmation it carried out, a transit confirmation, an order request of
// kind 0 and a transit request priced 0.0 all get a final answer.
TEST_F(QueueServiceTest, EveryTakenRequestGetsAFinalAnswer) {
    // Keeps a reference to the fixture's api, which outlives it.
    faketerm::FakeTerminal terminal(api);
    OrderRecord kindZero = faketerm::OrderRequest(11, 1);
    kindZero.kind = 0;
    ASSERT_EQ(api.putOrder(kindZero), 0);
    ASSERT_EQ(api.putOrder(faketerm::OrderRequest(12, 1)), 0);  // behind the kind-0 one
    ASSERT_EQ(api.putConfOrder(RequestRecord{1, 13, 500, 0}), 0);
    ASSERT_EQ(api.putTransitConfirm(RequestRecord{1, 14, 2, 0}), 0);
    // Value-initialized, so the price stays 0.0 without being set.
    TransitRecord zeroPrice{};
    zeroPrice.id = 15;
    zeroPrice.instrumentId = 1;
    ASSERT_EQ(api.putTransit(zeroPrice), 0);
    // Instruments whose number ends in 9 do not exist for the fake terminal, hence 19.
    ASSERT_EQ(api.putDelOrder(RequestRecord{19, 16, 0, 0}), 0);  // unknown instrument

    // One pass has to answer all six requests, as the polls below come without another. Requests
    // that were carried out get the server's answer for their key; the others get a fixed 1401 or
    // 2000.
    terminal.ServePass();
    EXPECT_EQ(api.getOrderStatus(11), 1401);
    EXPECT_EQ(api.getOrderStatus(12), faketerm::ServerAnswer(12));
    EXPECT_EQ(api.getConfOrderStatus(13), faketerm::ServerAnswer(13));
    EXPECT_EQ(api.getTransitConfirmStatus(14), faketerm::ServerAnswer(14));
    EXPECT_EQ(api.getTransitStatus(15), 2000);
    EXPECT_EQ(api.getDelOrderStatus(16), 2000);
    // Holds only after the polls above, each of which freed its slot by reading the final answer.
    for (trade::AreaId id : {trade::kOrderQueue, trade::kConfOrderQueue, trade::kTransitConfirmQueue,
                             trade::kTransitQueue, trade::kDelOrderQueue})
        EXPECT_TRUE(trade::AllZero(lib->area(id).base, trade::kAreas[id].size)) << trade::kAreas[id].mapping;
}

}  // namespace
