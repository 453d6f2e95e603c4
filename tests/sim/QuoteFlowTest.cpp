// The server's direct quotations and market-maker obligations: a firm
// quotes, changes and withdraws for itself only, the server's rows "The
// Best" and "Avg/Total" follow the active quotations of their group, nobody
// but the server writes them, and only exchange staff keep obligations.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Store.h"
#include "tests/sim/EngineFakes.h"

namespace {

using namespace sim;

using simtest::NullStoreListener;

// Figures for one quotation, filled by position as buy price, buy quantity, sell price, sell
// quantity. {100, 10, 104, 5} buys 10 at 100 and sells 5 at 104; a fifth value of false makes it
// inactive.
struct Quote {
    double buy = 0;
    std::int64_t buyQty = 0;
    double sell = 0;
    std::int64_t sellQty = 0;
    bool active = true;
};

class QuoteFlows : public ::testing::Test {
protected:
    // Builds the chain from market through sector and group to instrument, each object put into
    // the "ChildGroup" of the one before, so the order of these lines matters. The quotations go
    // into the instrument's "DirQuotGroup". The clock is fixed and hands over the time first, then
    // the date.
    QuoteFlows() : store(Catalogue::Builtin()), exchange(store, listener, [] { return std::make_pair(kTime, kDate); }) {
        const Object& market = Put(17, 2);
        const Object& sector = Put(15, store.SubGroup(market, "ChildGroup")->gid);
        const Object& group = Put(46, store.SubGroup(sector, "ChildGroup")->gid);
        const Object& instr = Put(48, store.SubGroup(group, "ChildGroup")->gid);
        instrId = instr.id;
        quotes = store.SubGroup(instr, "DirQuotGroup")->gid;
        alfa = Put(34, 4).id;
        beta = Put(34, 4).id;
    }

    const Object& Put(int type, std::uint32_t gid) { return exchange.Put(type, gid, Catalogue::Blank(*Def(type))); }
    const TypeDef* Def(int type) const { return store.catalogue().Find(type); }

    // Kind 3 is a trader. The tests of staff requests pass firm 0 with kind 1.
    static Requester Of(std::uint32_t firm, int kind = 3) {
        Requester who;
        who.userId = 40 + firm;
        who.firmId = firm;
        who.kind = kind;
        return who;
    }
    // The firm written into the values is a parameter of its own, apart from the requester, so a
    // test can quote in another firm's name.
    Values QuoteValues(std::uint32_t firm, const Quote& q) const {
        const TypeDef& t = *Def(73);
        Values v = Catalogue::Blank(t);
        v.SetReal(t, t.Find("BuyPrice"), q.buy);
        v.SetInt(t, t.Find("BuyQty"), q.buyQty);
        v.SetReal(t, t.Find("SellPrice"), q.sell);
        v.SetInt(t, t.Find("SellQty"), q.sellQty);
        v.SetInt(t, t.Find("FirmId"), firm);
        v.SetInt(t, t.Find("Active"), q.active ? 1 : 0);
        return v;
    }
    std::uint16_t Create(const Requester& who, std::uint32_t firm, const Quote& q, std::uint32_t* id = nullptr) {
        return exchange.Create(who, 73, quotes, QuoteValues(firm, q), id);
    }
    // Keeps the stored FirmId and leaves it out of the mask, so a change sent by another firm
    // differs from the owner's only in who asks. The object must exist, since the result of Find
    // is used at once.
    std::uint16_t Change(const Requester& who, std::uint32_t id, const Quote& q) {
        const Object& o = *store.Find(id);
        Values v = QuoteValues(static_cast<std::uint32_t>(o.Int("FirmId")), q);
        Mask m;
        for (const char* name : {"BuyPrice", "BuyQty", "SellPrice", "SellQty", "Active"}) m.Set(o.Field(name));
        return exchange.Change(who, quotes, id, v, m);
    }
    //! The server's row of a type, none before the first quotation.
    const Object* Row(int type) const {
        for (std::uint32_t id : store.FindGroup(quotes)->members)
            if (const Object* o = store.Find(id); o && o->Type() == type) return o;
        return nullptr;
    }
    // Both prices come first here, then both quantities, unlike Quote: the quotation {100, 10,
    // 104, 5} is expected back as {100, 104, 10, 5}.
    struct Figures {
        double buy, sell;
        std::int64_t buyQty, sellQty;
        bool operator==(const Figures&) const = default;
    };
    // A missing row answers -1 throughout, so it cannot pass for a row that is there but holds
    // zeros.
    Figures Of(int type) const {
        const Object* o = Row(type);
        if (!o) return {-1, -1, -1, -1};
        return {o->Real("BuyPrice"), o->Real("SellPrice"), o->Int("BuyQty"), o->Int("SellQty")};
    }

    // Packed as year, month and day from the high bits down, here 14 March 2025; the time below is
    // hour, minute and second, 11:15:00.
    static constexpr std::int32_t kDate = (2025 << 16) | (3 << 8) | 14;
    static constexpr std::int32_t kTime = (11 << 16) | (15 << 8);
    // Members are initialised in the order declared, and the exchange is built from the store and
    // the listener, so both must stay above it.
    NullStoreListener listener;
    Store store;
    Exchange exchange;
    std::uint32_t instrId = 0, quotes = 0, alfa = 0, beta = 0;
};

TEST_F(QuoteFlows, AFirmQuotesForItselfAndIsStamped) {
    std::uint32_t id = 0;
    EXPECT_EQ(Create(Of(alfa), beta, {100, 10, 101, 5}), kErrQuoteFirm);
    // Staff are refused too: firm 0 does not match the firm in the quotation.
    EXPECT_EQ(Create(Of(0, 1), alfa, {100, 10, 101, 5}), kErrQuoteFirm);
    // A refused quotation must not bring the server's row into being either.
    EXPECT_EQ(Row(74), nullptr);
    ASSERT_EQ(Create(Of(alfa), alfa, {100, 10, 101, 5}, &id), 0);
    EXPECT_EQ(store.Find(id)->Int("RegDate"), kDate);
    EXPECT_EQ(store.Find(id)->Int("RegTime"), kTime);
    // Another firm may neither change nor withdraw it.
    EXPECT_EQ(Change(Of(beta), id, {99, 1, 0, 0}), kErrMayNotChange);
    EXPECT_EQ(exchange.Delete(Of(beta), quotes, id), kErrMayNotDelete);
    // The same figures that were refused to the other firm go through for the owner.
    EXPECT_EQ(Change(Of(alfa), id, {99, 1, 0, 0}), 0);
    EXPECT_EQ(store.Find(id)->Real("BuyPrice"), 99);
    EXPECT_EQ(exchange.Delete(Of(alfa), quotes, id), 0);
    EXPECT_EQ(store.Find(id), nullptr);
}

TEST_F(QuoteFlows, TheServersRowsFollowTheActiveQuotations) {
    std::uint32_t a = 0, b = 0;
    ASSERT_EQ(Create(Of(alfa), alfa, {100, 10, 104, 5}, &a), 0);
    EXPECT_EQ(Of(74), (Figures{100, 104, 10, 5}));
    EXPECT_EQ(Of(75), (Figures{100, 104, 10, 5}));
    ASSERT_EQ(Create(Of(beta), beta, {102, 30, 103, 15}, &b), 0);
    // The highest bid and the lowest ask; the averages weighed by quantity.
    EXPECT_EQ(Of(74), (Figures{102, 103, 30, 15}));
    // Buying gives (100 * 10 + 102 * 30) / 40 = 101.5 and selling (104 * 5 + 103 * 15) / 20 =
    // 103.25; the quantities are plain sums.
    EXPECT_EQ(Of(75), (Figures{101.5, 103.25, 40, 20}));
    // An inactive quotation counts for nothing; a side without quantity neither.
    ASSERT_EQ(Change(Of(beta), b, {102, 30, 103, 15, false}), 0);
    // The better prices of the second firm are still stored but inactive, so the best falls back
    // to the first firm's.
    EXPECT_EQ(Of(74), (Figures{100, 104, 10, 5}));
    ASSERT_EQ(Change(Of(alfa), a, {100, 10, 0, 0}), 0);
    EXPECT_EQ(Of(74), (Figures{100, 0, 10, 0}));
    // The rows stay, empty, when the last quotation goes.
    ASSERT_EQ(exchange.Delete(Of(alfa), quotes, a), 0);
    EXPECT_EQ(Of(74), (Figures{0, 0, 0, 0}));
    EXPECT_EQ(Of(75), (Figures{0, 0, 0, 0}));
}

TEST_F(QuoteFlows, NobodyButTheServerWritesItsRows) {
    // The server's rows appear only with the first quotation, so one is needed before there is a
    // row to attack.
    ASSERT_EQ(Create(Of(alfa), alfa, {100, 10, 104, 5}), 0);
    const Object* best = Row(74);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(exchange.Create(Of(alfa), 74, quotes, Catalogue::Blank(*Def(74)), nullptr), kErrMayNotCreate);
    Values v = best->values;
    Mask m;
    m.Set(best->Field("BuyPrice"));
    // Asked as staff, kind 1, and with the row's own values, so the refusal depends neither on a
    // trader's rights nor on a bad figure.
    EXPECT_EQ(exchange.Change(Of(0, 1), quotes, best->id, v, m), kErrMayNotChange);
    EXPECT_EQ(exchange.Delete(Of(0, 1), quotes, best->id), kErrMayNotDelete);
}

struct ObligationCase {
    int kind;
    bool allowed;
};

// Takes the store, exchange and firms from QuoteFlows and adds the parameter; each case runs on a
// freshly built fixture.
class Obligations : public QuoteFlows, public ::testing::WithParamInterface<ObligationCase> {};

// Root (1) and operators (2) keep the obligations; traders, confirming
// users, brokers, internet traders and administrators may not.
TEST_P(Obligations, OnlyExchangeStaffKeepThem) {
    const ObligationCase& c = GetParam();
    const TypeDef& t = *Def(95);
    Values v = Catalogue::Blank(t);
    v.SetInt(t, t.Find("InstrId"), instrId);
    v.SetInt(t, t.Find("FirmId"), alfa);
    v.SetInt(t, t.Find("MinQty"), 100);
    std::uint32_t id = 0;
    // Kinds other than staff ask for the very firm the obligation names, so a refusal comes from
    // their kind and not from a foreign firm.
    const Requester who = Of(c.kind == 1 || c.kind == 2 ? 0 : alfa, c.kind);
    EXPECT_EQ(exchange.Create(who, 95, 15, v, &id), c.allowed ? 0 : kErrMayNotCreate);
    // After a refused creation there is no object to work on, so one is put in directly, without a
    // requester; the change and the deletion are then tried on an object that exists.
    if (!c.allowed) id = exchange.Put(95, 15, v).id;
    v.SetInt(t, t.Find("MinQty"), 200);
    Mask m;
    m.Set(t.Find("MinQty"));
    EXPECT_EQ(exchange.Change(who, 15, id, v, m), c.allowed ? 0 : kErrMayNotChange);
    // The stored value is checked besides the code: a refused change must leave the 100 in place.
    EXPECT_EQ(store.Find(id)->Int("MinQty"), c.allowed ? 200 : 100);
    EXPECT_EQ(exchange.Delete(who, 15, id), c.allowed ? 0 : kErrMayNotDelete);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Obligations,
                         ::testing::Values(ObligationCase{1, true}, ObligationCase{2, true}, ObligationCase{3, false},
                                           ObligationCase{4, false}, ObligationCase{6, false},
                                           ObligationCase{7, false}, ObligationCase{8, false}));

}  // namespace
