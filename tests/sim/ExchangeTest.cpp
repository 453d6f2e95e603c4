// The server's handling of requests on instruments, their owners and
// transit orders: commands that are carried out and never stored, transit
// numbers, states and removal, and the best prices and day figures that
// orders and deals move.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/engine/Exchange.h"
#include "tests/sim/EngineFakes.h"

namespace {

using namespace sim;

using simtest::kEngineDate;
using simtest::kEngineTime;

// Keeps only the ids of the objects it is told about, in the order the calls come, so a change can
// be told from a creation or a deletion by the list that holds the id.
class Recorder final : public StoreListener {
public:
    void Created(const Object& o) override { created.push_back(o.id); }
    void Changed(const Object& o, const Mask& fields) override {
        // A change with an empty mask touched no field, so it is not counted as a change.
        if (!fields.Empty()) changed.push_back(o.id);
    }
    void Deleted(std::uint32_t id, std::uint32_t) override { deleted.push_back(id); }
    std::vector<std::uint32_t> created, changed, deleted;
};

// Every test starts with its own store holding one small tree: a market, a sector under it, a
// group under that, and three instruments in states 3, 25 and 1. The different states let one
// command show different effects. Tests send requests through Send and Order, then read the
// results from the store.
class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest() : store(Catalogue::Builtin()), exchange(store, recorder, simtest::EngineNow) {
        // Parents are put first, because Link reads the group id of a parent that must already be
        // in the store.
        market = &Make(17, 2, {});
        sector = &Make(15, Link(*market, "ChildGroup"), {});
        group = &Make(46, Link(*sector, "ChildGroup"), {});
        trading = &Make(48, Link(*group, "ChildGroup"), {{"State", 3}});
        auction = &Make(48, Link(*group, "ChildGroup"), {{"State", 25}});
        closed = &Make(48, Link(*group, "ChildGroup"), {{"State", 1}});
    }

    // Puts an object straight into the exchange, starting from the blank values of its type, so it
    // can begin in any state without a request leading there. Only integer fields can be given.
    Object& Make(int type, std::uint32_t gid, const std::vector<std::pair<const char*, std::int64_t>>& fields) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        for (auto [name, value] : fields) v.SetInt(*t, t->Find(name), value);
        return exchange.Put(type, gid, std::move(v));
    }
    // The subgroup is dereferenced unchecked, so the object must have a subgroup for that field.
    std::uint32_t Link(const Object& o, const char* field) { return store.SubGroup(o, field)->gid; }

    //! A change request of one integer field.
    std::uint16_t Send(Object& o, const char* field, std::int64_t value, std::uint32_t userId = 9) {
        // The request carries a full copy of the object's values, but the mask names only the one
        // field that was altered. The object itself is left alone until the exchange acts.
        Values v = o.values;
        const int f = o.Field(field);
        v.SetInt(*o.def, f, value);
        Mask m;
        m.Set(f);
        Requester who;
        who.userId = userId;
        return exchange.Change(who, o.gid, o.id, v, m);
    }

    //! A limit order of an instrument at a price.
    std::uint32_t Order(Object& instr, int direction, double price, std::int64_t qty) {
        const TypeDef* t = store.catalogue().Find(53);
        Values v = Catalogue::Blank(*t);
        v.SetInt(*t, t->Find("Direction"), direction);
        v.SetReal(*t, t->Find("Price"), price);
        v.SetInt(*t, t->Find("Quantity"), qty);
        Requester who;
        who.userId = 9;
        std::uint32_t id = 0;
        // EXPECT is used because ASSERT needs a function returning void. A refused order therefore
        // marks the test as failed but lets it run on.
        EXPECT_EQ(exchange.Create(who, 53, Link(instr, "OrderGroup"), std::move(v), &id), 0);
        return id;
    }

    // Members are built in the order declared here, and the exchange is constructed from the store
    // and the recorder, so both must stay above it.
    Recorder recorder;
    Store store;
    Exchange exchange;
    Object* market = nullptr;
    Object* sector = nullptr;
    Object* group = nullptr;
    Object* trading = nullptr;
    Object* auction = nullptr;
    Object* closed = nullptr;
};

TEST_F(ExchangeTest, InstrumentCommandsAreCarriedOutNotStored) {
    exchange.matching = false;
    const std::uint32_t order = Order(*trading, 0, 100, 10);
    ASSERT_EQ(Send(*trading, "State", 7), 0);
    EXPECT_EQ(trading->Int("State"), 3) << "7 removes the orders and is no state";
    // The order can no longer be found by its old id, yet the instrument's inactive group gains
    // one member.
    EXPECT_EQ(store.Find(order), nullptr);
    EXPECT_EQ(store.SubGroup(*trading, "InactiveOrderGroup")->members.size(), 1u);
    for (int command : {13, 44}) {
        ASSERT_EQ(Send(*trading, "State", command), 0);
        EXPECT_EQ(trading->Int("State"), 3);
    }
    ASSERT_EQ(Send(*trading, "State", 5), 0);
    EXPECT_EQ(trading->Int("State"), 5) << "a state is kept as sent";
}

TEST_F(ExchangeTest, SectorAndMarketCommandsReachTheirInstrumentsAndStayZero) {
    // Command 8 maps each state separately: 3 becomes 5, 25 becomes 21, and 1 stays 1.
    ASSERT_EQ(Send(*sector, "SectorCommand", 8), 0);
    EXPECT_EQ(sector->Int("SectorCommand"), 0);
    EXPECT_EQ(trading->Int("State"), 5);
    EXPECT_EQ(auction->Int("State"), 21);
    EXPECT_EQ(closed->Int("State"), 1);
    // Command 9 is no exact inverse of 8: 5 returns to 3, but 21 goes to 18, not to the original
    // 25.
    ASSERT_EQ(Send(*sector, "SectorCommand", 9), 0);
    EXPECT_EQ(trading->Int("State"), 3);
    EXPECT_EQ(auction->Int("State"), 18) << "a paused auction resumes as the closed placement";
    ASSERT_EQ(Send(*market, "MarketCommand", 1), 0);
    EXPECT_EQ(market->Int("MarketCommand"), 0);
    for (const Object* i : {trading, auction, closed}) EXPECT_EQ(i->Int("State"), 1);
    // The same command again is carried out again.
    ASSERT_EQ(Send(*sector, "SectorCommand", 27), 0);
    // The field reads zero after a command, so sending 27 again still differs from the stored
    // value.
    ASSERT_EQ(Send(*sector, "SectorCommand", 27), 0);
    EXPECT_EQ(trading->Int("State"), 27);
    exchange.matching = false;
    const std::uint32_t order = Order(*trading, 1, 101, 5);
    ASSERT_EQ(Send(*market, "MarketCommand", 6), 0);
    EXPECT_EQ(store.Find(order), nullptr);
}

TEST_F(ExchangeTest, TransitOrdersGetNumbersStatesAndAreRemovedByWithdrawal) {
    const TypeDef* t = store.catalogue().Find(82);
    Values v = Catalogue::Blank(*t);
    v.SetInt(*t, t->Find("InstrumentId"), trading->id);
    v.SetInt(*t, t->Find("Quantity"), 100);
    v.SetInt(*t, t->Find("ToFirmId"), 7);
    Requester who;
    who.userId = 40;
    who.firmId = 31;
    std::uint32_t id = 0;
    // The values are passed without a move because the second request uses them again.
    ASSERT_EQ(exchange.Create(who, 82, 10, v, &id), 0);
    std::uint32_t second = 0;
    ASSERT_EQ(exchange.Create(who, 82, 10, v, &second), 0);
    Object* transit = store.Find(id);
    ASSERT_NE(transit, nullptr);
    EXPECT_EQ(transit->Int("Number"), 1);
    EXPECT_EQ(store.Find(second)->Int("Number"), 2);
    // User and firm are taken from the requester, and time and date from the fixed clock; none of
    // them was set in the request.
    EXPECT_EQ(transit->Int("UserId"), 40);
    EXPECT_EQ(transit->Int("FromFirmId"), 31);
    EXPECT_EQ(transit->Int("Time"), kEngineTime);
    EXPECT_EQ(transit->Int("Date"), kEngineDate);
    EXPECT_EQ(transit->Int("State"), 0);
    EXPECT_EQ(transit->Int("Rest"), 100);

    ASSERT_EQ(Send(*transit, "State", 1), 0);
    EXPECT_EQ(store.Find(id)->Int("State"), 1) << "a state that is no withdrawal stays";
    // User 40 sends the withdrawal instead of the default 9, so RemovedBy below shows whose
    // request it was.
    ASSERT_EQ(Send(*store.Find(id), "State", 6, 40), 0);
    EXPECT_EQ(store.Find(id), nullptr);
    const Group* removed = store.FindGroup(12);
    // The size is asserted first, since taking the first member of an empty group would be
    // undefined. The second transit order was not withdrawn, so exactly one record is expected.
    ASSERT_EQ(removed->members.size(), 1u);
    const Object* gone = store.Find(*removed->members.begin());
    EXPECT_EQ(gone->Type(), 89);
    EXPECT_EQ(gone->Int("Number"), 1);
    EXPECT_EQ(gone->Int("State"), 6);
    EXPECT_EQ(gone->Int("RemovedBy"), 40);
    EXPECT_EQ(gone->Int("RemovedDate"), kEngineDate);
}

TEST_F(ExchangeTest, OrdersMoveTheBestPricesAndDealsTheDayFigures) {
    Order(*trading, 0, 99.5, 10);
    Order(*trading, 0, 100, 4);
    Order(*trading, 0, 100, 6);
    Order(*trading, 1, 101, 7);
    // Element 0 is the price and element 1 the quantity, summed over the orders at that price: 4 +
    // 6 = 10.
    EXPECT_DOUBLE_EQ(trading->Real("BestBid", 0), 100);
    EXPECT_EQ(trading->Int("BestBid", 1), 10);
    EXPECT_DOUBLE_EQ(trading->Real("BestAsk", 0), 101);
    EXPECT_EQ(trading->Int("BestAsk", 1), 7);
    // A sell at 100 meets the bids at 100.
    Order(*trading, 1, 100, 12);
    // The sell of 12 takes 4 + 6 at 100, giving a volume of 10 * 100 = 1000. The remaining 2 stay
    // as an offer at 100, ahead of the 7 at 101, and the best bid falls to 99.5.
    EXPECT_EQ(trading->Int("TotalQty"), 10);
    EXPECT_DOUBLE_EQ(trading->Real("MinDeal", 0), 100);
    EXPECT_DOUBLE_EQ(trading->Real("MaxDeal", 0), 100);
    EXPECT_DOUBLE_EQ(trading->Real("TotalVol"), 1000);
    EXPECT_DOUBLE_EQ(trading->Real("AvgPrice"), 100);
    EXPECT_DOUBLE_EQ(trading->Real("BestBid", 0), 99.5);
    EXPECT_DOUBLE_EQ(trading->Real("BestAsk", 0), 100) << "the rest of the sell is the best offer now";
    EXPECT_EQ(trading->Int("BestAsk", 1), 2);
    // The buy of 7 takes the 2 left at 100, then 5 at 101, so the last deal is worth 505 and 7 - 5
    // = 2 remain on offer.
    Order(*trading, 0, 101, 7);
    EXPECT_DOUBLE_EQ(trading->Real("MaxDeal", 0), 101);
    EXPECT_DOUBLE_EQ(trading->Real("LastDealVolume"), 101 * 5);
    EXPECT_DOUBLE_EQ(trading->Real("BestAsk", 0), 101);
    EXPECT_EQ(trading->Int("BestAsk", 1), 2);
}

}  // namespace
