// The exchange's rules for new limit and market orders: each refusal with
// its code and nothing stored; market orders trading against the book best
// price first, then time, with their total-volume and one-price conditions,
// and never resting; a limit order of volume -1 in the additional session
// withdrawing the requester's orders at its side and price.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/engine/Exchange.h"
#include "tests/sim/EngineFakes.h"

namespace {

using namespace sim;

// Builds a small market in a store, sends orders through the exchange's Create and checks both the
// returned code and what the store holds afterwards. Open orders are read from an instrument's
// OrderGroup, trades from its DealGroup and withdrawn orders from its InactiveOrderGroup. The
// fixture keeps two instruments: one with a lot, a minimum and a price step for the table of
// refusals, and a plain one for matching and withdrawal. Two tables of cases drive the
// parameterized tests, and single tests cover sequences of several orders. gtest builds a new
// fixture for every test, so no order or changed field carries over from one case to the next.
constexpr int kLimit = 53, kMarket = 54;
constexpr std::int64_t kRemovedBySystem = 32, kRemovedByUser = 8;

using simtest::NullStoreListener;

//! A field of an object by name (and part), integer or real.
struct FieldValue {
    const char* name;
    // A double carries both kinds; Set truncates it for an integer field, so ids and quantities
    // must be whole numbers, which are exact up to 2^53.
    double value;
    // Index into the field's layout when it has several parts: {"Flags", 2, 1} writes 2 into the
    // second part and leaves the first alone.
    int part = 0;
};

// The market tree is built from the top down, because each object is put into a sub-group of its
// parent and needs that group's gid first.
class OrderRules : public ::testing::Test {
protected:
    OrderRules() : store(Catalogue::Builtin()), exchange(store, listener, simtest::EngineNow) {
        Object& market = Make(17, 2, {{"Stock", 1}});
        Object& sector = Make(15, Link(market, "ChildGroup"), {});
        Object& group = Make(46, Link(sector, "ChildGroup"), {});
        // Min is two lots, so each quantity rule can be broken alone: 25 is above the minimum but
        // off the lot, 10 is on the lot but below the minimum, and 30 passes both.
        ruled = Make(48, Link(group, "ChildGroup"), {{"State", 3}, {"Lot", 10}, {"Min", 20}, {"PriceStep", 0.05}}).id;
        // Only the state is set here. The matching tests count on this instrument taking odd
        // quantities such as 3 or 7, so a lot or minimum added here would break them.
        book = Make(48, Link(group, "ChildGroup"), {{"State", 3}}).id;
        // Cases name an account by its key. The fixture makes no object for the id under
        // "unknown", so that entry stands for an account that cannot be found.
        accounts = {{"stock", Make(23, 19, {{"MarktType", 1}}).id},
                    {"currency", Make(23, 19, {{"MarktType", 0}}).id},
                    {"futures", Make(23, 19, {{"MarktType", 2}}).id},
                    {"blocked", Make(23, 19, {{"MarktType", 1}, {"Blocked", 1}}).id},
                    {"closed", Make(23, 19, {{"MarktType", 1}, {"STAT", 1}}).id},
                    {"unknown", 99999}};
    }

    // Returns void because a fatal ASSERT needs it. The ASSERT leaves only this function: after a
    // misspelt name the remaining fields stay unset and the caller carries on with the failure
    // recorded.
    static void Set(const TypeDef& t, Values& v, const std::vector<FieldValue>& fields) {
        for (const FieldValue& f : fields) {
            const int i = t.Find(f.name);
            ASSERT_GE(i, 0) << t.cls << " has no " << f.name;
            // The layout of the part picks the setter, not the look of the value, so {"Price",
            // 100} is still stored as a real.
            if (t.fields[static_cast<std::size_t>(i)].layout[static_cast<std::size_t>(f.part)] == Prim::Double)
                v.SetReal(t, i, f.value, f.part);
            else
                v.SetInt(t, i, static_cast<std::int64_t>(f.value), f.part);
        }
    }
    // Goes through Put instead of Create, the call whose refusals are tested here. Fields not
    // listed keep their blank values, and the type must be in the catalogue, since the result of
    // Find is used unchecked.
    Object& Make(int type, std::uint32_t gid, const std::vector<FieldValue>& fields) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        Set(*t, v, fields);
        return exchange.Put(type, gid, std::move(v));
    }
    // The field must name a sub-group of the object. The gid returned is what Make and Create take
    // as the place for a new object.
    std::uint32_t Link(const Object& o, const char* field) { return store.SubGroup(o, field)->gid; }
    Object& Instrument(std::uint32_t id) { return *store.Find(id); }
    // Writes into the stored object directly, without a call to the exchange, so a test can set
    // any state or flag just before it sends an order.
    void Change(std::uint32_t instrument, const std::vector<FieldValue>& fields) {
        Object& o = Instrument(instrument);
        Set(*o.def, o.values, fields);
    }

    //! A new order of a user; its number in `id` when it was stored.
    std::uint16_t Send(std::uint32_t instrument, int type, int direction, double price, std::int64_t qty,
                       const std::vector<FieldValue>& fields = {}, std::uint32_t user = 41, std::uint32_t* id = nullptr) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        Set(*t, v, {{"Direction", static_cast<double>(direction)}, {"Price", price}, {"Quantity", static_cast<double>(qty)}});
        // Applied after the three standard fields, so a field given by the caller replaces one of
        // them if both name it.
        Set(*t, v, fields);
        Requester who;
        who.userId = user;
        // The result is the exchange's code, 0 when the order was accepted. The id pointer may
        // stay null when a test needs the code alone.
        return exchange.Create(who, type, Link(Instrument(instrument), "OrderGroup"), std::move(v), id);
    }
    //! A resting limit order of the book.
    std::uint32_t Rest(int direction, double price, std::int64_t qty, std::uint32_t user = 41) {
        std::uint32_t id = 0;
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        // Only the code is checked, so the caller must choose a price that meets no opposite
        // order, or turn matching off first.
        EXPECT_EQ(Send(book, kLimit, direction, price, qty, {}, user, &id), 0);
        return id;
    }
    //! The objects of a type in an instrument's sub-group, in id order.
    std::vector<const Object*> Of(std::uint32_t instrument, const char* group, int type) {
        std::vector<const Object*> out;
        for (std::uint32_t id : store.SubGroup(Instrument(instrument), group)->members)
            if (const Object* o = store.Find(id); o && o->Type() == type) out.push_back(o);
        // The order matters to callers that index the result: the confirmation test reads gone[1]
        // as the order withdrawn later.
        std::sort(out.begin(), out.end(), [](const Object* a, const Object* b) { return a->id < b->id; });
        return out;
    }

    // Members are constructed in the order of declaration, whatever the initializer list says. The
    // listener and the store must stay above the exchange, which is given both, and they are also
    // destroyed after it.
    NullStoreListener listener;
    Store store;
    Exchange exchange;
    std::uint32_t ruled = 0, book = 0;
    std::map<std::string, std::uint32_t> accounts;
};

// ---- the rules: each refusal with its code

struct RuleCase {
    // Also the suffix of the gtest name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    int type;
    int direction;
    double price;
    std::int64_t qty;
    const char* account;
    std::vector<FieldValue> instrument;  //!< the instrument's fields changed first
    std::uint16_t code;
};

// gtest finds this by the argument's type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class Rules : public OrderRules, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Rules, RefuseWithTheirCodeAndStoreNothing) {
    const RuleCase& c = GetParam();
    Change(ruled, c.instrument);
    // Both groups are counted because an accepted limit order rests in the first, while an
    // accepted market order finds no offers here and goes straight to the second. Either way
    // acceptance adds exactly one object and a refusal adds none.
    const std::size_t before = Of(ruled, "OrderGroup", c.type).size() + Of(ruled, "InactiveOrderGroup", 60).size();
    std::uint32_t id = 0;
    EXPECT_EQ(Send(ruled, c.type, c.direction, c.price, c.qty, {{"TrdAccId", static_cast<double>(accounts.at(c.account))}},
                   41, &id),
              c.code);
    const std::size_t after = Of(ruled, "OrderGroup", c.type).size() + Of(ruled, "InactiveOrderGroup", 60).size();
    if (c.code != 0) {
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(after, before) << "a refused order is not stored";
    } else {
        EXPECT_NE(id, 0u);
        EXPECT_EQ(after, before + 1);
    }
}

// ClosedBeforeAnyOtherRule breaks state, account, lot and step together and must still give 2402,
// which fixes the state check as the first. The other refusals break a single rule, so their codes
// cannot hide one another. In part 1 of Flags, 1 denies sells, 2 denies buys and 3 denies both.
// Neither 1851.57 nor 0.01 is exact in binary, so a step check by exact remainder would not do.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rules,
    ::testing::Values(
        RuleCase{"LimitWithinTheRules", kLimit, 0, 100.05, 30, "stock", {}, 0},
        RuleCase{"MarketWithinTheRules", kMarket, 1, 0, 30, "stock", {}, 0},
        RuleCase{"MarketPriceIsNoStep", kMarket, 0, 100.03, 20, "stock", {}, 0},
        RuleCase{"ClosedInstrument", kLimit, 0, 100, 20, "stock", {{"State", 1}}, 2402},
        RuleCase{"ClosedInstrumentMarket", kMarket, 0, 0, 20, "stock", {{"State", 1}}, 2402},
        RuleCase{"ClosedBeforeAnyOtherRule", kLimit, 0, 100.03, 25, "futures", {{"State", 1}}, 2402},
        RuleCase{"BlockedInstrument", kLimit, 1, 100, 20, "stock", {{"Flags", 1, 0}}, 1414},
        RuleCase{"BlockedInstrumentMarket", kMarket, 0, 0, 20, "stock", {{"Flags", 1, 0}}, 1414},
        RuleCase{"SellsDenied", kLimit, 1, 100, 20, "stock", {{"Flags", 1, 1}}, 1400},
        RuleCase{"SellsDeniedBuyPasses", kLimit, 0, 100, 20, "stock", {{"Flags", 1, 1}}, 0},
        RuleCase{"BuysDenied", kMarket, 0, 0, 20, "stock", {{"Flags", 2, 1}}, 1400},
        RuleCase{"BuysDeniedSellPasses", kLimit, 1, 100, 20, "stock", {{"Flags", 2, 1}}, 0},
        RuleCase{"BothDeniedBuy", kLimit, 0, 100, 20, "stock", {{"Flags", 3, 1}}, 1400},
        RuleCase{"BothDeniedSell", kMarket, 1, 0, 20, "stock", {{"Flags", 3, 1}}, 1400},
        RuleCase{"AccountOfTheFuturesMarket", kLimit, 0, 100, 20, "futures", {}, 1700},
        RuleCase{"AccountOfTheCurrencyMarket", kMarket, 0, 0, 20, "currency", {}, 1700},
        RuleCase{"AccountBlocked", kLimit, 0, 100, 20, "blocked", {}, 1503},
        RuleCase{"AccountClosed", kMarket, 1, 0, 20, "closed", {}, 1503},
        RuleCase{"AccountUnknown", kLimit, 0, 100, 20, "unknown", {}, 1700},
        RuleCase{"QuantityOffTheLot", kLimit, 0, 100, 25, "stock", {}, 1402},
        RuleCase{"QuantityOffTheLotMarket", kMarket, 0, 0, 35, "stock", {}, 1402},
        RuleCase{"QuantityBelowTheMinimum", kLimit, 0, 100, 10, "stock", {}, 1402},
        RuleCase{"QuantityZero", kLimit, 0, 100, 0, "stock", {}, 1402},
        RuleCase{"QuantityNegative", kMarket, 0, 0, -20, "stock", {}, 1402},
        RuleCase{"LotOfOneTakesAnyQuantity", kLimit, 0, 100, 21, "stock", {{"Lot", 1}}, 0},
        RuleCase{"PriceOffTheStep", kLimit, 1, 100.03, 20, "stock", {}, 1404},
        RuleCase{"PriceOnAStepNotExactInBinary", kLimit, 1, 1851.57, 20, "stock", {{"PriceStep", 0.01}}, 0},
        RuleCase{"NoStepTakesAnyPrice", kLimit, 1, 100.0301, 20, "stock", {{"PriceStep", 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- market orders against the book

struct Fill {
    double price;
    std::int64_t qty;
    // Compares the prices exactly, which holds because the prices in the table are whole numbers.
    bool operator==(const Fill&) const = default;
};
// Makes a failed comparison readable: a deal of 3 at 100 prints as 3@100.
std::ostream& operator<<(std::ostream& os, const Fill& f) { return os << f.qty << "@" << f.price; }

struct MarketCase {
    const char* name;
    int direction;
    std::int64_t qty;
    bool totalOnly, onePrice, clearRest;
    std::vector<Fill> fills;  //!< the market order's deals, in order
    // Always qty less the sum of the fills: 30 sent and 22 filled leave 8.
    std::int64_t rest;        //!< what it is withdrawn with
};

void PrintTo(const MarketCase& c, std::ostream* os) { *os << c.name; }

class MarketOrders : public OrderRules, public ::testing::WithParamInterface<MarketCase> {};

TEST_P(MarketOrders, TradeBestPriceFirstThenTimeAndNeverRest) {
    const MarketCase& c = GetParam();
    // Offers: 5 at 101 first, then 3 and 4 at 100, 10 at 102; bids: 6 at 99
    // and 5 at 98 (another user's).
    Rest(1, 101, 5);
    // Entered after the offer at 101, so trading it first shows that price goes before time; the 4
    // at the same price, entered next, shows that time decides between equals.
    const std::uint32_t early = Rest(1, 100, 3);
    Rest(1, 100, 4);
    Rest(1, 102, 10);
    Rest(0, 99, 6, 42);
    Rest(0, 98, 5, 42);
    std::uint32_t id = 0;
    ASSERT_EQ(Send(book, kMarket, c.direction, 0, c.qty,
                   {{"TotalVolumeOnly", c.totalOnly ? 1.0 : 0.0},
                    {"OnePriceOnly", c.onePrice ? 1.0 : 0.0},
                    {"ClearRest", c.clearRest ? 1.0 : 0.0}},
                   43, &id),
              0);
    ASSERT_NE(id, 0u);

    std::vector<const Object*> deals;
    // A trade leaves one deal for each side, so the resting orders' deals are filtered out by
    // OrderId.
    for (const Object* d : Of(book, "DealGroup", 27))
        if (static_cast<std::uint32_t>(d->Int("OrderId")) == id) deals.push_back(d);
    std::sort(deals.begin(), deals.end(), [](const Object* a, const Object* b) { return a->Int("Serial") < b->Int("Serial"); });
    std::vector<Fill> fills;
    for (const Object* d : deals) {
        fills.push_back({d->Real("Price"), d->Int("Quantity")});
        EXPECT_EQ(d->Int("Direction"), c.direction);
    }
    EXPECT_EQ(fills, c.fills);

    EXPECT_EQ(store.Find(id), nullptr) << "a market order never rests";
    EXPECT_TRUE(Of(book, "OrderGroup", kMarket).empty());
    // The withdrawn order is a new object of type 60 with another id, which is why the lookup by
    // the old id finds nothing.
    const std::vector<const Object*> gone = Of(book, "InactiveOrderGroup", 60);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]->Int("RestQuantity"), c.rest);
    EXPECT_EQ(gone[0]->Int("Quantity"), c.qty);
    // Expected in every row, also where the order was filled completely and RestQuantity is 0.
    EXPECT_NE(gone[0]->Int("State") & kRemovedBySystem, 0);

    // What the order took leaves the book; the rest of the book stays.
    std::int64_t taken = 0;
    for (const Fill& f : c.fills) taken += f.qty;
    std::int64_t booked = 0;
    for (const Object* o : Of(book, "OrderGroup", kLimit))
        if ((o->Int("Direction") == 0) != (c.direction == 0)) booked += o->Int("RestQuantity");
    // The offers add up to 5 + 3 + 4 + 10 = 22 and the bids to 6 + 5 = 11. After a buy of 10 the
    // opposite side must hold 12.
    EXPECT_EQ(booked, (c.direction == 0 ? 22 : 11) - taken);
    if (!c.fills.empty() && c.direction == 0) {
        EXPECT_EQ(store.Find(early), nullptr) << "the earlier order at 100 trades first";
    }
}

// With one price allowed, a buy of 10 takes the 7 at 100 and gives up 3 although 101 is on offer.
// With the total condition as well, 7 trades but 8 does not, though the book holds 22: the total
// is measured within the first price.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarketOrders,
    ::testing::Values(
        MarketCase{"BuyWithinTheBook", 0, 10, false, false, false, {{100, 3}, {100, 4}, {101, 3}}, 0},
        MarketCase{"BuyBeyondTheBookWithdrawsTheRest", 0, 30, false, false, false, {{100, 3}, {100, 4}, {101, 5}, {102, 10}}, 8},
        MarketCase{"TotalVolumeOnlyBeyondTheBookTradesNothing", 0, 30, true, false, false, {}, 30},
        MarketCase{"TotalVolumeOnlyWithinTheBook", 0, 22, true, false, false, {{100, 3}, {100, 4}, {101, 5}, {102, 10}}, 0},
        MarketCase{"OnePriceOnlyStopsAtTheFirstPrice", 0, 10, false, true, false, {{100, 3}, {100, 4}}, 3},
        MarketCase{"OnePriceAndTotalWithinThePrice", 0, 7, true, true, false, {{100, 3}, {100, 4}}, 0},
        MarketCase{"OnePriceAndTotalBeyondThePrice", 0, 8, true, true, false, {}, 8},
        MarketCase{"ClearRestAddsNothing", 0, 30, false, false, true, {{100, 3}, {100, 4}, {101, 5}, {102, 10}}, 8},
        MarketCase{"SellTakesTheHighestBidFirst", 1, 8, false, false, false, {{99, 6}, {98, 2}}, 0},
        MarketCase{"SellBeyondTheBids", 1, 20, false, false, false, {{99, 6}, {98, 5}}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// The only resting order is a bid, on the buyer's own side, so there is nothing for the market buy
// to meet.
TEST_F(OrderRules, AMarketOrderOnAnEmptySideIsWithdrawnWhole) {
    Rest(0, 99, 6);
    std::uint32_t id = 0;
    ASSERT_EQ(Send(book, kMarket, 0, 0, 5, {}, 43, &id), 0);
    EXPECT_TRUE(Of(book, "DealGroup", 27).empty());
    const std::vector<const Object*> gone = Of(book, "InactiveOrderGroup", 60);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]->Int("RestQuantity"), 5);
    // A sell at the bid's price afterwards meets the bid, not the gone order.
    ASSERT_EQ(Send(book, kLimit, 1, 99, 6, {}, 44), 0);
    // One trade of 6 gives two deals, one for each side. Had the withdrawn buy of 5 still been
    // matched, the sell would have traded twice and left four.
    EXPECT_EQ(Of(book, "DealGroup", 27).size(), 2u);
}

// Orders of an account that wants a confirming user wait: a market order
// passes over such offers, and waits itself until it is confirmed; then it
// trades and its rest goes as at once.
TEST_F(OrderRules, AMarketOrderWaitingForItsConfirmationTradesWhenConfirmed) {
    const std::uint32_t confirming = Make(23, 19, {{"MarktType", 1}, {"ReqConfirm", 1}}).id;
    std::uint32_t waiting = 0;
    // This offer has the best price and the earliest time, so only its missing confirmation can
    // explain why the next order trades at 101.
    ASSERT_EQ(Send(book, kLimit, 1, 100, 5, {{"TrdAccId", static_cast<double>(confirming)}}, 41, &waiting), 0);
    Rest(1, 101, 5);
    Rest(1, 102, 5);
    std::uint32_t id = 0;
    ASSERT_EQ(Send(book, kMarket, 0, 0, 5, {}, 43, &id), 0);
    ASSERT_EQ(Of(book, "DealGroup", 27).size(), 2u);
    EXPECT_DOUBLE_EQ(Of(book, "DealGroup", 27)[0]->Real("Price"), 101);
    ASSERT_NE(store.Find(waiting), nullptr);
    EXPECT_EQ(store.Find(waiting)->Int("RestQuantity"), 5);

    std::uint32_t mine = 0;
    ASSERT_EQ(Send(book, kMarket, 0, 0, 8, {{"TrdAccId", static_cast<double>(confirming)}}, 43, &mine), 0);
    ASSERT_NE(store.Find(mine), nullptr) << "it waits for the confirming user";
    EXPECT_EQ(Of(book, "DealGroup", 27).size(), 2u);
    Object& o = *store.Find(mine);
    Values v = o.values;
    // Clearing bit 256 of State is the confirmation. The other bits are kept, and the mask names
    // State as the one field to change.
    v.SetInt(*o.def, o.Field("State"), o.Int("State") & ~256);
    Mask m;
    m.Set(o.Field("State"));
    Requester conf;
    conf.userId = 50;
    ASSERT_EQ(exchange.Change(conf, o.gid, o.id, v, m), 0);
    EXPECT_EQ(store.Find(mine), nullptr) << "confirmed, it trades and never rests";
    // Two deals from the first trade and two from this one. The offer at 101 is gone and the one
    // at 100 still waits, so 5 trade at 102 and 3 of the 8 are withdrawn.
    EXPECT_EQ(Of(book, "DealGroup", 27).size(), 4u);
    EXPECT_TRUE(Of(book, "OrderGroup", kMarket).empty());
    const std::vector<const Object*> gone = Of(book, "InactiveOrderGroup", 60);
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[1]->Int("RestQuantity"), 3);
}

// ---- volume -1 in the additional session

TEST_F(OrderRules, VolumeMinusOneInTheAdditionalSessionWithdrawsTheRequestersOrdersAtThePrice) {
    // With matching on, the buy at 100 would trade with the sells at 100 instead of resting beside
    // them.
    exchange.matching = false;
    const std::uint32_t a = Rest(1, 100, 5);
    const std::uint32_t b = Rest(1, 100, 6);
    const std::uint32_t otherPrice = Rest(1, 101, 5);
    const std::uint32_t buy = Rest(0, 100, 4);
    const std::uint32_t otherUser = Rest(1, 100, 7, 42);
    // Switched only after the orders are in, so they are entered in the instrument's ordinary
    // state.
    Change(book, {{"State", 12}});

    std::uint32_t id = 0;
    // The -1 travels in VolContr; Quantity is an ordinary 1.
    ASSERT_EQ(Send(book, kLimit, 1, 100, 1, {{"VolContr", -1}}, 41, &id), 0);
    EXPECT_EQ(id, 0u) << "nothing new is stored";
    for (std::uint32_t gone : {a, b}) EXPECT_EQ(store.Find(gone), nullptr);
    // Each of these differs from the request in just one respect: the price, the side or the user.
    for (std::uint32_t kept : {otherPrice, buy, otherUser}) EXPECT_NE(store.Find(kept), nullptr);
    const std::vector<const Object*> removed = Of(book, "InactiveOrderGroup", 59);
    ASSERT_EQ(removed.size(), 2u);
    for (const Object* o : removed) {
        EXPECT_NE(o->Int("State") & kRemovedByUser, 0);
        EXPECT_EQ(o->Int("RemUserId"), 41);
        EXPECT_DOUBLE_EQ(o->Real("Price"), 100);
    }
    EXPECT_EQ(Of(book, "OrderGroup", kLimit).size(), 3u);

    // Nothing left of that side and price: the request names no order.
    EXPECT_EQ(Send(book, kLimit, 1, 100, 1, {{"VolContr", -1}}, 41), 1002);
    EXPECT_EQ(Send(book, kLimit, 0, 101, 1, {{"VolContr", -1}}, 41), 1002) << "the order at 101 is a sell";
    // User 42's sell at 100 is still there, yet it did not count for user 41, and the failed
    // requests changed nothing.
    EXPECT_EQ(Of(book, "OrderGroup", kLimit).size(), 3u);
}

// The same request as in the test above, but the instrument keeps State 3. It is stored as a new
// order and the older one at its price stays.
TEST_F(OrderRules, VolumeMinusOneOutsideTheAdditionalSessionIsAnOrder) {
    exchange.matching = false;
    const std::uint32_t a = Rest(1, 100, 5);
    std::uint32_t id = 0;
    ASSERT_EQ(Send(book, kLimit, 1, 100, 1, {{"VolContr", -1}}, 41, &id), 0);
    EXPECT_NE(store.Find(id), nullptr);
    EXPECT_NE(store.Find(a), nullptr);
}

}  // namespace
