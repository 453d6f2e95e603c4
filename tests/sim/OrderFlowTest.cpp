// The server's flows of orders, deals, repo obligations and payments: a
// withdrawal by a state change into the removed form, orders and deals of
// accounts that wait for a confirming user, confirmation and rejection, the
// meeting of direct and repo orders into deal pairs and an obligation, the
// execution, prolongation and payments of obligations, quotation lines of
// repo orders on an automatic-repo market, the update stream and the
// generated market's deals; and the golden frames of these objects and
// their requests read through the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/engine/Control.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Server.h"
#include "sim/engine/Stream.h"
#include "tests/sim/EngineFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

using namespace sim;

using simtest::kEngineDate;
using simtest::kEngineTime;
using simtest::NullStoreListener;

// Gives every test a market, a sector, a group and an instrument, each linked below the one
// before, with two firms and two accounts. The tests send requests through the exchange and then
// look at what lies in the groups of the instrument or the sector.
class Flows : public ::testing::Test {
protected:
    Flows() : store(Catalogue::Builtin()), exchange(store, listener, simtest::EngineNow) {
        // Built from the top down, because each object goes into the ChildGroup of the one above
        // and that group must exist first. The pointers are kept for the whole test, so the store
        // must not move its objects when others are added.
        market = &Make(17, 2, {});
        sector = &Make(15, Link(*market, "ChildGroup"), {});
        group = &Make(46, Link(*sector, "ChildGroup"), {});
        instr = &Make(48, Link(*group, "ChildGroup"), {{"State", 3}});
        alfa = Make(34, 4, {}).id;
        beta = Make(34, 4, {}).id;
        plain = Make(23, 19, {}).id;
        // Differs from the plain account in ReqConfirm alone, which makes orders and deals on it
        // wait for a confirming user.
        confirmed = Make(23, 19, {{"ReqConfirm", 1}}).id;
    }

    using Fields = std::vector<std::pair<const char*, std::int64_t>>;

    //! Sets integer fields by name; a name the type lacks fails the test.
    static void Set(const TypeDef& t, Values& v, const Fields& fields) {
        for (auto [name, value] : fields) {
            // Find gives a negative index for an unknown name. The field is then skipped after the
            // failure is recorded, so the index is never used to write.
            const int f = t.Find(name);
            if (f < 0) {
                ADD_FAILURE() << t.cls << " has no " << name;
                continue;
            }
            v.SetInt(t, f, value);
        }
    }
    // Places an object without a requester, past the checks that Create and Change make. The tests
    // use it for what must simply be there, and Order or Send for what is being tested.
    Object& Make(int type, std::uint32_t gid, const Fields& fields) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        Set(*t, v, fields);
        return exchange.Put(type, gid, std::move(v));
    }
    // The object must have a subgroup under that field name, as the pointer is used without a
    // check.
    std::uint32_t Link(const Object& o, const char* field) { return store.SubGroup(o, field)->gid; }
    const Group& Members(const Object& o, const char* field) { return *store.SubGroup(o, field); }

    //! An order request of a firm's user.
    std::uint32_t Order(int type, std::uint32_t firm, int direction, double price, std::int64_t qty, const Fields& fields = {}) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        v.SetInt(*t, t->Find("Direction"), direction);
        v.SetReal(*t, t->Find("Price"), price);
        v.SetInt(*t, t->Find("Quantity"), qty);
        // Applied after the common terms, so a caller's field of the same name wins over
        // direction, price or quantity.
        Set(*t, v, fields);
        Requester who;
        // The user follows from the firm: 41 for alfa and 42 for any other. The requester's kind
        // stays at its default.
        who.userId = firm == alfa ? 41 : 42;
        who.firmId = firm;
        std::uint32_t id = 0;
        // Expects acceptance, so a test of a refusal has to call Create itself. The group of the
        // request is the instrument's OrderGroup, which is how the order gets its instrument.
        EXPECT_EQ(exchange.Create(who, type, Link(*instr, "OrderGroup"), std::move(v), &id), 0);
        return id;
    }
    //! A change request of some integer fields.
    std::uint16_t Send(std::uint32_t id, const std::vector<std::pair<const char*, std::int64_t>>& fields, std::uint32_t user = 9) {
        Object& o = *store.Find(id);
        // Starts from the object's present values and marks just the named fields in the mask, as
        // a change request carries only what it changes. The object must exist, since the pointer
        // is not checked.
        Values v = o.values;
        Mask m;
        for (auto [name, value] : fields) {
            const int f = o.Field(name);
            v.SetInt(*o.def, f, value);
            m.Set(f);
        }
        Requester who;
        who.userId = user;
        return exchange.Change(who, o.gid, o.id, v, m);
    }
    //! The objects of a type in a group, in id order.
    std::vector<const Object*> Of(const Group& g, int type) {
        std::vector<const Object*> out;
        for (std::uint32_t id : g.members)
            if (const Object* o = store.Find(id); o && o->Type() == type) out.push_back(o);
        // Ids rise with creation, so the tests can take the first elements as the older ones, as
        // with opening legs before closing legs.
        std::sort(out.begin(), out.end(), [](const Object* a, const Object* b) { return a->id < b->id; });
        return out;
    }

    // The exchange is built from the two members above it, so they must be constructed first and
    // destroyed last.
    NullStoreListener listener;
    Store store;
    Exchange exchange;
    Object *market = nullptr, *sector = nullptr, *group = nullptr, *instr = nullptr;
    std::uint32_t alfa = 0, beta = 0, plain = 0, confirmed = 0;
};

// The state sent in the request and the state that the removed order must show. They differ when
// the request leaves out bits the order already had.
struct WithdrawalCase {
    int type, removedType;
    std::int64_t sent, kept;
};

class Withdrawals : public Flows, public ::testing::WithParamInterface<WithdrawalCase> {};

// A state change that adds a removal bit withdraws the order: the removed
// form in the inactive group with the bit added to what it had.
TEST_P(Withdrawals, ByAStateChange) {
    const WithdrawalCase& c = GetParam();
    // With matching off, nothing but the change request can take the order out of the book.
    exchange.matching = false;
    const std::uint32_t id =
        Order(c.type, alfa, 0, 100, 10, c.type == 53 ? Fields{} : Fields{{"ToFirmId", static_cast<std::int64_t>(beta)}});
    // A live order has state 1. Sending 8 alone must give 8 | 1 = 9 and sending 16 must give 17,
    // while 9 and 17 stay as sent. User 77 is not the order's owner, so RemUserId shows who
    // withdrew it and not who placed it.
    ASSERT_EQ(Send(id, {{"State", c.sent}}, 77), 0);
    EXPECT_EQ(store.Find(id), nullptr);
    const auto removed = Of(Members(*instr, "InactiveOrderGroup"), c.removedType);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]->Int("State"), c.kept);
    EXPECT_EQ(removed[0]->Int("RemUserId"), 77);
    EXPECT_EQ(removed[0]->Int("RemDate"), kEngineDate);
    EXPECT_EQ(removed[0]->Int("RemTime"), kEngineTime);
    EXPECT_EQ(Of(Members(*instr, "QuotGroup"), 31).size(), 0u) << "the line of the price went with the order";
}

INSTANTIATE_TEST_SUITE_P(Flows, Withdrawals,
                         ::testing::Values(WithdrawalCase{53, 59, 9, 9}, WithdrawalCase{53, 59, 17, 17},
                                           WithdrawalCase{55, 61, 8, 9}, WithdrawalCase{55, 61, 16, 17},
                                           WithdrawalCase{77, 78, 8, 9}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(Flows, AStateChangeWithoutARemovalBitIsKept) {
    exchange.matching = false;
    const std::uint32_t id = Order(53, alfa, 0, 100, 10);
    // 65 is 64 + 1 and holds neither removal bit, 8 or 16, so the order stays in place and takes
    // the state as sent.
    ASSERT_EQ(Send(id, {{"State", 65}}), 0);
    ASSERT_NE(store.Find(id), nullptr);
    EXPECT_EQ(store.Find(id)->Int("State"), 65);
}

// An account that wants a confirming user makes its orders wait: they
// neither trade nor stand in the lines until confirmed; rejected ones never.
TEST_F(Flows, OrdersWaitForTheirConfirmation) {
    // The sell order is placed first and matches the waiting buy in price and quantity, so without
    // the wait the two would trade at once.
    const std::uint32_t sell = Order(53, beta, 1, 100, 10);
    const std::uint32_t waiting = Order(53, alfa, 0, 100, 10, {{"TrdAccId", static_cast<std::int64_t>(confirmed)}});
    // 257 is 256 + 1: the live state with the waiting bit on top.
    EXPECT_EQ(store.Find(waiting)->Int("State"), 257);
    EXPECT_EQ(Of(Members(*instr, "DealGroup"), 27).size(), 0u);
    const auto lines = Of(Members(*instr, "QuotGroup"), 31);
    // The one line is the sell order's. The waiting order has the same price, so its volume would
    // have been added to this very line; BuyVolume 0 shows that it was left out.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->Int("BuyVolume"), 0);
    // State 1 drops the 256 bit. That is the confirmation, and it must start the matching by
    // itself, since no new order arrives afterwards.
    ASSERT_EQ(Send(waiting, {{"State", 1}}), 0);
    const auto deals = Of(Members(*instr, "DealGroup"), 27);
    ASSERT_EQ(deals.size(), 2u) << "confirmed, it trades";
    EXPECT_EQ(store.Find(sell), nullptr);
    // A deal of the account that wants confirmation waits for it too.
    const auto& onConfirmed = deals[0]->Int("TrdAccId") == confirmed ? deals[0] : deals[1];
    // The order of the two sides is not fixed, so each is found by its account. Waiting is decided
    // for each side alone: one deal has state 4 while its partner has 0.
    const auto& onPlain = deals[0]->Int("TrdAccId") == confirmed ? deals[1] : deals[0];
    EXPECT_EQ(onConfirmed->Int("State"), 4);
    EXPECT_EQ(onPlain->Int("State"), 0);

    // The first pair is used up, so a fresh pair is needed. It too agrees in price and quantity,
    // leaving the rejection as the reason that no deal follows.
    Order(53, beta, 1, 101, 5);
    const std::uint32_t rejected = Order(53, alfa, 0, 101, 5, {{"TrdAccId", static_cast<std::int64_t>(confirmed)}});
    // 513 is 512 + 1: the rejected bit takes the place of the waiting one, and the order stays in
    // the store with that state.
    ASSERT_EQ(Send(rejected, {{"State", 513}}), 0);
    EXPECT_EQ(store.Find(rejected)->Int("State"), 513);
    EXPECT_EQ(Of(Members(*instr, "DealGroup"), 27).size(), 2u) << "a rejected order never trades";
}

// An answer that meets nothing is refused and stores nothing: the order it
// names is gone, of another kind or group, or differs in its terms.
TEST_F(Flows, AnAnswerThatMeetsNothingIsRefused) {
    const std::uint32_t met = Order(55, beta, 0, 99.5, 10, {{"ToFirmId", static_cast<std::int64_t>(alfa)}});
    const std::uint32_t other = Order(53, beta, 0, 99.5, 10);
    struct Case {
        const char* name;
        std::uint32_t answered;
        int direction;
        double price;
        std::int64_t qty;
        std::uint16_t code;
    } cases[] = {{"no such order", 999999, 1, 99.5, 10, kErrNoPairOrder},
                 {"a limit order", other, 1, 99.5, 10, kErrNoPairOrder},
                 {"the same direction", met, 0, 99.5, 10, kErrPairMismatch},
                 {"another price", met, 1, 99.0, 10, kErrPairMismatch},
                 {"another quantity", met, 1, 99.5, 11, kErrPairMismatch}};
    // All cases run against the same two orders, which works because a refused answer changes
    // nothing. The code tells the stages apart: kErrNoPairOrder when no order of the right type is
    // found under the id, kErrPairMismatch when one is found but a term differs.
    for (const Case& c : cases) {
        const TypeDef* t = store.catalogue().Find(55);
        Values v = Catalogue::Blank(*t);
        v.SetInt(*t, t->Find("Direction"), c.direction);
        v.SetReal(*t, t->Find("Price"), c.price);
        v.SetInt(*t, t->Find("Quantity"), c.qty);
        v.SetInt(*t, t->Find("AnsweredId"), c.answered);
        Requester who;
        who.userId = 41;
        who.firmId = alfa;
        EXPECT_EQ(exchange.Create(who, 55, Link(*instr, "OrderGroup"), std::move(v), nullptr), c.code) << c.name;
    }
    EXPECT_NE(store.Find(met), nullptr);
    EXPECT_EQ(Of(Members(*instr, "OrderGroup"), 55).size(), 1u);
    EXPECT_TRUE(Of(Members(*instr, "DealGroup"), 41).empty());
}

// A repo order is met on the terms of its closing leg too: the same close
// price, close date and currency; anything else is refused and stores
// nothing.
TEST_F(Flows, ARepoAnswerOnOtherClosingTermsIsRefused) {
    // ClosePrice and CurrGrp are left blank here, so an answer with 0 in both agrees with them.
    const std::uint32_t met = Order(77, beta, 1, 100.13, 10,
                                    {{"ToFirmId", static_cast<std::int64_t>(alfa)}, {"CloseDate", kEngineDate + 30}});
    const TypeDef* t = store.catalogue().Find(77);
    struct Case {
        const char* name;
        double closePrice;
        std::int64_t closeDate;
        int currency;
        std::uint16_t code;
    } cases[] = {{"another close price", 100.94, kEngineDate + 30, 0, kErrPairMismatch},
                 {"another close date", 0, kEngineDate + 31, 0, kErrPairMismatch},
                 {"another currency", 0, kEngineDate + 30, 1, kErrPairMismatch},
                 {"the same terms", 0, kEngineDate + 30, 0, 0}};
    // The refused cases each change one closing term and leave the order live for the next. The
    // accepted case must come last, because it uses the order up.
    for (const Case& c : cases) {
        Values v = Catalogue::Blank(*t);
        v.SetInt(*t, t->Find("Direction"), 0);
        v.SetReal(*t, t->Find("Price"), 100.13);
        v.SetInt(*t, t->Find("Quantity"), 10);
        v.SetInt(*t, t->Find("AnsweredId"), met);
        v.SetReal(*t, t->Find("ClosePrice"), c.closePrice);
        v.SetInt(*t, t->Find("CloseDate"), c.closeDate);
        v.SetInt(*t, t->Find("CurrGrp"), c.currency);
        Requester who;
        who.userId = 41;
        who.firmId = alfa;
        EXPECT_EQ(exchange.Create(who, 77, Link(*instr, "OrderGroup"), std::move(v), nullptr), c.code) << c.name;
    }
    EXPECT_EQ(store.Find(met), nullptr) << "met on its own terms at last";
}

// An order addressed to a firm is met by that firm only; one addressed to
// no firm by any; root meets any. A refused answer stores nothing and
// leaves the order live.
TEST_F(Flows, OnlyTheAddresseeMeetsAnOrder) {
    // A third firm, neither the one that placed the order nor the one it is addressed to.
    const std::uint32_t gamma = Make(34, 4, {}).id;
    struct Case {
        const char* name;
        int type;
        bool addressed;  // to alfa, else to no firm
        std::uint32_t answeringFirm;
        int kind;
        std::uint16_t code;
    } cases[] = {{"direct, the addressee", 55, true, alfa, 3, 0},
                 {"direct, another firm", 55, true, gamma, 3, kErrPairMismatch},
                 {"direct, the order's own firm", 55, true, beta, 3, kErrPairMismatch},
                 {"direct, root", 55, true, 0, 1, 0},
                 {"direct, addressed to no firm", 55, false, gamma, 3, 0},
                 {"repo, another firm", 77, true, gamma, 3, kErrPairMismatch},
                 {"repo, addressed to no firm", 77, false, gamma, 3, 0}};
    for (const Case& c : cases) {
        // Every case places an order of its own from beta, as an accepted answer removes the one
        // it meets.
        const std::uint32_t met =
            Order(c.type, beta, 0, 99.5, 10, {{"ToFirmId", c.addressed ? static_cast<std::int64_t>(alfa) : 0}});
        const TypeDef* t = store.catalogue().Find(c.type);
        Values v = Catalogue::Blank(*t);
        v.SetInt(*t, t->Find("Direction"), 1);
        v.SetReal(*t, t->Find("Price"), 99.5);
        v.SetInt(*t, t->Find("Quantity"), 10);
        v.SetInt(*t, t->Find("AnsweredId"), met);
        Requester who;
        who.userId = 43;
        // Root answers with firm 0, which is not the addressee, and is let through by its kind 1;
        // the other cases have kind 3 and depend on the firm.
        who.firmId = c.answeringFirm;
        who.kind = c.kind;
        // Stays 0 when the answer is refused. When it is accepted it holds the id of an order that
        // has already left the store, since both sides were filled in full.
        std::uint32_t answer = 0;
        EXPECT_EQ(exchange.Create(who, c.type, Link(*instr, "OrderGroup"), std::move(v), &answer), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(store.Find(met), nullptr) << c.name << ": met";
            EXPECT_EQ(store.Find(answer), nullptr) << c.name << ": filled out too";
        } else {
            EXPECT_EQ(answer, 0u) << c.name;
            ASSERT_NE(store.Find(met), nullptr) << c.name << ": still live";
            // Bit 32 is one of the two that a met order carries in its removed form, so it must
            // not be set by an answer that was refused.
            EXPECT_EQ(store.Find(met)->Int("State") & 32, 0) << c.name;
            // Withdrawn, so that the next case starts from an empty book.
            ASSERT_EQ(Send(met, {{"State", 8}}), 0) << c.name;
        }
    }
    EXPECT_TRUE(Of(Members(*instr, "OrderGroup"), 55).empty());
    EXPECT_TRUE(Of(Members(*instr, "OrderGroup"), 77).empty());
}

// An answering direct order meets the order it answers: a deal pair with
// the partners and the bill's terms, and both orders filled out.
TEST_F(Flows, ADirectOrderIsMet) {
    // PayDate is given by the order being met and not by the answer, yet it must reach the deals
    // as their SettlDate.
    const std::uint32_t met = Order(55, beta, 0, 99.5, 10, {{"ToFirmId", static_cast<std::int64_t>(alfa)}, {"PayDate", kEngineDate + 2}});
    const std::uint32_t answer = Order(55, alfa, 1, 99.5, 10, {{"AnsweredId", static_cast<std::int64_t>(met)}});
    EXPECT_EQ(store.Find(met), nullptr);
    EXPECT_EQ(store.Find(answer), nullptr);
    const auto deals = Of(Members(*instr, "DealGroup"), 41);
    ASSERT_EQ(deals.size(), 2u);
    EXPECT_EQ(deals[0]->Int("Serial"), deals[1]->Int("Serial"));
    // The directions are 0 and 1, so a sum of 1 means one buy and one sell, whichever comes first.
    // The common Serial is what ties the two deals together.
    EXPECT_EQ(deals[0]->Int("Direction") + deals[1]->Int("Direction"), 1);
    EXPECT_EQ(deals[0]->Int("SettlDate"), kEngineDate + 2);
    const auto removed = Of(Members(*instr, "InactiveOrderGroup"), 61);
    ASSERT_EQ(removed.size(), 2u);
    for (const Object* o : removed) EXPECT_EQ(o->Int("State") & (64 | 32), 64 | 32);
}

// An answering repo order meets the order it answers: the opening legs and
// the obligation in the sector's repo group, with a group for its payments.
TEST_F(Flows, ARepoOrderIsMetIntoLegsAndAnObligation) {
    // ZalogCnt is set on this order alone and must reach both legs as KCnt. The answer below
    // repeats the close date, because a different one would be refused as a mismatch.
    const std::uint32_t met = Order(77, beta, 1, 7.25, 50,
                                    {{"ToFirmId", static_cast<std::int64_t>(alfa)}, {"CloseDate", kEngineDate + 30}, {"ZalogCnt", 3}});
    Order(77, alfa, 0, 7.25, 50, {{"AnsweredId", static_cast<std::int64_t>(met)}, {"CloseDate", kEngineDate + 30}});
    const auto legs = Of(Members(*instr, "DealGroup"), 79);
    ASSERT_EQ(legs.size(), 2u);
    for (const Object* leg : legs) {
        EXPECT_EQ(leg->Int("IsClose"), 0);
        EXPECT_EQ(leg->Int("CloseDate"), kEngineDate + 30);
        EXPECT_EQ(leg->Int("KCnt"), 3);
    }
    const auto repos = Of(Members(*sector, "RepoGroup"), 80);
    ASSERT_EQ(repos.size(), 1u);
    const Object& repo = *repos[0];
    // Beta's order has direction 1, so beta is the seller. OpenDealNumber then points from the
    // obligation back to the serial of the opening legs.
    EXPECT_EQ(repo.Int("SellerFirmId"), beta);
    EXPECT_EQ(repo.Int("BuyerFirmId"), alfa);
    EXPECT_EQ(repo.Int("OpenDealNumber"), legs[0]->Int("Serial"));
    EXPECT_EQ(repo.Int("PlannedCloseDate"), kEngineDate + 30);
    EXPECT_EQ(repo.Int("InstrumentId"), instr->id);
    EXPECT_NE(store.SubGroup(repo, "PaymentsGroup"), nullptr);
    EXPECT_EQ(Of(Members(*instr, "InactiveOrderGroup"), 78).size(), 2u);
}

TEST_F(Flows, AnObligationIsExecutedByBothSidesAndClosed) {
    // No ToFirmId is given, so the order is addressed to no firm and alfa may answer it.
    const std::uint32_t met = Order(77, beta, 1, 7.25, 50, {{"CloseDate", kEngineDate + 30}});
    Order(77, alfa, 0, 7.25, 50, {{"AnsweredId", static_cast<std::int64_t>(met)}, {"CloseDate", kEngineDate + 30}});
    const std::uint32_t repo = Of(Members(*sector, "RepoGroup"), 80)[0]->id;
    // One side alone stamps its own date but closes nothing: CloseDealNumber stays 0 until the
    // buyer reports as well.
    ASSERT_EQ(Send(repo, {{"SellerStatus", 1}}), 0);
    EXPECT_EQ(store.Find(repo)->Int("SellerDate"), kEngineDate);
    EXPECT_EQ(store.Find(repo)->Int("CloseDealNumber"), 0);
    ASSERT_EQ(Send(repo, {{"BuyerStatus", 1}}), 0);
    const auto legs = Of(Members(*instr, "DealGroup"), 79);
    // Two opening legs and two closing ones. In id order the closing pair is at 2 and 3; it shares
    // a serial of its own, different from that of the opening pair, and the obligation keeps it in
    // CloseDealNumber.
    ASSERT_EQ(legs.size(), 4u);
    EXPECT_EQ(legs[2]->Int("IsClose"), 1);
    EXPECT_EQ(store.Find(repo)->Int("CloseDealNumber"), legs[2]->Int("Serial"));
    EXPECT_EQ(store.Find(repo)->Int("State"), 3);
    EXPECT_EQ(legs[2]->Int("Serial"), legs[3]->Int("Serial"));
    EXPECT_NE(legs[2]->Int("Serial"), legs[0]->Int("Serial"));
}

TEST_F(Flows, AProlongationWaitsForItsAnswer) {
    const std::uint32_t met = Order(77, beta, 1, 7.25, 50, {{"CloseDate", kEngineDate + 30}});
    Order(77, alfa, 0, 7.25, 50, {{"AnsweredId", static_cast<std::int64_t>(met)}, {"CloseDate", kEngineDate + 30}});
    const std::uint32_t repo = Of(Members(*sector, "RepoGroup"), 80)[0]->id;
    // The request sets the date alone; the exchange itself puts SellerStatus to 3, which marks a
    // proposal that waits. Status 4 then accepts it, and only with that does CloseDate move from
    // day 30 to day 60.
    ASSERT_EQ(Send(repo, {{"SellerProlongDate", kEngineDate + 60}}), 0);
    EXPECT_EQ(store.Find(repo)->Int("SellerStatus"), 3);
    ASSERT_EQ(Send(repo, {{"SellerStatus", 4}}), 0);
    EXPECT_EQ(store.Find(repo)->Int("CloseDate"), kEngineDate + 60);
}

// The two sides proposing the same new close date and price agree: the
// closing leg moves without the staff's confirmation. Different proposals
// keep waiting.
TEST_F(Flows, TwoEqualProlongationProposalsAgree) {
    const std::uint32_t met = Order(77, beta, 1, 7.25, 50, {{"CloseDate", kEngineDate + 30}});
    Order(77, alfa, 0, 7.25, 50, {{"AnsweredId", static_cast<std::int64_t>(met)}, {"CloseDate", kEngineDate + 30}});
    const std::uint32_t repo = Of(Members(*sector, "RepoGroup"), 80)[0]->id;
    ASSERT_EQ(Send(repo, {{"SellerProlongDate", kEngineDate + 60}}), 0);
    // Day 61 against the seller's day 60, so both proposals wait with status 3 and the old close
    // date holds.
    ASSERT_EQ(Send(repo, {{"BuyerProlongDate", kEngineDate + 61}}), 0);
    EXPECT_EQ(store.Find(repo)->Int("CloseDate"), kEngineDate + 30) << "different dates: no agreement";
    EXPECT_EQ(store.Find(repo)->Int("BuyerStatus"), 3);
    // The buyer's new proposal replaces its earlier one and now equals the seller's. This one
    // request moves the date and sets both statuses to 4, the seller's too, although the seller
    // sent nothing more.
    ASSERT_EQ(Send(repo, {{"BuyerProlongDate", kEngineDate + 60}}), 0);
    EXPECT_EQ(store.Find(repo)->Int("CloseDate"), kEngineDate + 60);
    EXPECT_EQ(store.Find(repo)->Int("SellerStatus"), 4);
    EXPECT_EQ(store.Find(repo)->Int("BuyerStatus"), 4);
}

TEST_F(Flows, APaymentIsPaidAndCounted) {
    const std::uint32_t met = Order(77, beta, 1, 7.25, 50, {{"CloseDate", kEngineDate + 30}});
    Order(77, alfa, 0, 7.25, 50, {{"AnsweredId", static_cast<std::int64_t>(met)}, {"CloseDate", kEngineDate + 30}});
    const Object& repo = *Of(Members(*sector, "RepoGroup"), 80)[0];
    const TypeDef* t = store.catalogue().Find(110);
    Values v = Catalogue::Blank(*t);
    // The payment starts with an obligation of 120.5 and nothing paid, so the sums checked below
    // can only have been copied from here by the state changes.
    v.SetReal(*t, t->Find("BuyerObligation"), 120.5);
    const std::uint32_t payment = exchange.Put(110, store.SubGroup(repo, "PaymentsGroup")->gid, v).id;
    // The states are walked in order. At 3 the obligation is copied to the payment's own
    // BuyerPaid; at 4 the sum also reaches BuyerCompPaid of the repo it belongs to.
    ASSERT_EQ(Send(payment, {{"State", 2}}), 0);
    ASSERT_EQ(Send(payment, {{"State", 3}}), 0);
    EXPECT_DOUBLE_EQ(store.Find(payment)->Real("BuyerPaid"), 120.5);
    ASSERT_EQ(Send(payment, {{"State", 4}}), 0);
    EXPECT_DOUBLE_EQ(store.Find(repo.id)->Real("BuyerCompPaid"), 120.5);
}

// On an automatic-repo market the lines are the repo orders'.
TEST_F(Flows, AnAutomaticRepoMarketQuotesItsRepoOrders) {
    // The result is not looked at here; the check of Kred on the next line shows whether the
    // change was taken. It must come before the orders, so that they are placed on a market of
    // this kind.
    Send(market->id, {{"Kred", 1}});
    ASSERT_EQ(market->Int("Kred"), 1);
    const std::uint32_t sell = Order(77, beta, 1, 7.25, 50);
    Order(77, alfa, 0, 7.0, 30);
    // A limit order on the same instrument at a price of its own. It would add a third line if the
    // lines were still built from limit orders.
    Order(53, alfa, 0, 6.0, 30);
    auto lines = Of(Members(*instr, "QuotGroup"), 31);
    ASSERT_EQ(lines.size(), 2u);
    // Lines are sorted by id, so the first belongs to the sell order, which came first. The order
    // keeps the id of its line in QuotId.
    EXPECT_EQ(store.Find(sell)->Int("QuotId"), static_cast<std::int64_t>(lines[0]->id));
    EXPECT_EQ(lines[0]->Int("SellVolume"), 50);
    EXPECT_EQ(lines[1]->Int("BuyVolume"), 30);
    ASSERT_EQ(Send(sell, {{"State", 9}}), 0);
    EXPECT_EQ(Of(Members(*instr, "QuotGroup"), 31).size(), 1u) << "its line went with the withdrawn order";
}

TEST_F(Flows, TheStreamChangesOrdersAndTradesAtItsRate) {
    // Matching is off, so the deals counted below come from the stream alone.
    exchange.matching = false;
    // Even steps buy at 99, 97 and so on down to 81; odd steps sell at 102, 104 and so on up to
    // 120. The sides never cross and no two orders share a price, so each has a line to itself.
    for (int i = 0; i < 20; ++i) Order(53, alfa, i % 2, 100 + (i % 2 ? 1 : -1) * (1 + i), 10);
    UpdateStream stream(store, exchange);
    const Clock::time_point start = Clock::now();
    stream.SetRate(1000, start);
    // 1000 a second over 100 milliseconds is 100 updates. Asking again for the same moment gives
    // none, so what is due is counted from the time passed and not from the number of calls.
    EXPECT_EQ(stream.Emit(start + std::chrono::milliseconds(100)), 100u);
    EXPECT_EQ(stream.Emit(start + std::chrono::milliseconds(100)), 0u);
    EXPECT_EQ(stream.Emitted(), 100u);
    // 100 updates hold 10 trades, and each trade stores a deal for the buyer and one for the
    // seller: 20.
    EXPECT_EQ(Of(Members(*instr, "DealGroup"), 27).size(), 20u) << "a trade in every ten updates, two sides each";
    EXPECT_EQ(instr->Int("TotalQty"), 10);
    for (const Object* order : Of(Members(*instr, "OrderGroup"), 53)) {
        const Object* line = store.Find(static_cast<std::uint32_t>(order->Int("QuotId")));
        ASSERT_NE(line, nullptr);
        // A line sums the orders at its price. With one order on each line, its volume must equal
        // that order's rest, even after a part has traded.
        EXPECT_EQ(line->Int(order->Int("Direction") == 1 ? "SellVolume" : "BuyVolume"), order->Int("RestQuantity"))
            << "the line follows the rest";
    }
    // A rate of 0 stops the stream: ten more seconds add nothing.
    stream.SetRate(0, start);
    EXPECT_EQ(stream.Emit(start + std::chrono::seconds(10)), 0u);
}

TEST(StreamCommand, StartsAndStops) {
    Server server;
    // The answer gives the new rate and the number of updates sent before the command, 0 here as
    // no time was given to the stream. A negative rate is refused with an error text.
    EXPECT_EQ(RunCommand(server, "stream 500/s"), "stream 500/s (0 updates before)\n");
    EXPECT_EQ(RunCommand(server, "stream 0"), "stream 0/s (0 updates before)\n");
    EXPECT_EQ(RunCommand(server, "stream -5").rfind("error: ", 0), 0u);
}

TEST(GeneratedMarket, HasItsDealsAndLines) {
    Server server;
    MarketSize size;
    size.instruments = 10;
    size.orders = 100;
    size.deals = 60;
    size.tradeAccounts = 2;
    size.positionsPerAccount = 0;
    size.quoted = true;
    GenerateMarket(server, size);
    std::size_t deals = 0, lines = 0, quoted = 0;
    // Walks every group and counts by type: 27 deals, 31 lines, 53 limit orders. A comparison adds
    // 1 when it holds and 0 otherwise.
    for (const auto& [gid, g] : server.store().Groups())
        for (std::uint32_t id : g.members) {
            const Object* o = server.store().Find(id);
            deals += o->Type() == 27;
            lines += o->Type() == 31;
            quoted += o->Type() == 53 && o->Int("QuotId") != 0;
        }
    // The deals asked for are counted as stored objects, so the two sides of a trade count as two.
    EXPECT_EQ(deals, 60u);
    EXPECT_EQ(lines, 100u) << "every order at a price of its own";
    EXPECT_EQ(quoted, 100u);
}

// The golden objects and requests read through the catalogue to the names
// and values the terminal's tests read and write.
struct GoldenCase {
    const char* frame;
    int type;  // the object type of a request body; 0 for an object letter
    // Pairs of name and value parted by single spaces, written as Describe writes them. A value
    // must not hold a space itself, since the list is cut there.
    const char* fields;
};

class OrderGoldenFrames : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(OrderGoldenFrames, ReadThroughTheCatalogue) {
    const GoldenCase& c = GetParam();
    const auto frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    const auto it = std::find_if(frames.begin(), frames.end(), [&](const golden::Frame& f) { return f.name == c.frame; });
    ASSERT_NE(it, frames.end());
    const std::string body(it->body.begin(), it->body.end());
    Reader r(body);
    int type = c.type;
    Mask mask;
    // An object letter names its own type after a header: the codes 4 and 1 are checked, the three
    // longs between them are passed over. A request body has no such header, so the case has to
    // supply the type.
    if (type == 0) {
        ASSERT_EQ(r.Char(), 4);
        r.Long();
        r.Long();
        r.Long();
        ASSERT_EQ(r.Char(), 1);
        type = r.Word();
    }
    const TypeDef& t = *Catalogue::Builtin().Find(type);
    // An object letter carries all the fields of its type, while a request begins with a mask of
    // those that follow. The mask must be read before the values, because it tells which of them
    // are in the body.
    if (c.type == 0) mask = t.full;
    else mask = r.MaskField();
    Values v = Catalogue::Blank(t);
    Catalogue::Read(r, t, v, mask);
    // Nothing may be left over: a field missing from the type's table or read at the wrong width
    // would leave the reader short of the end.
    EXPECT_TRUE(r.AtEnd());
    const std::string described = Catalogue::Describe(t, v, mask);
    const std::string_view fields = c.fields;
    // Cuts the list at the spaces. In "Price=99.75 SellVolume=260" the first space is at 11, so
    // the next piece starts at 12. After the last piece find gives npos, min turns it into the
    // length, and end + 1 ends the loop.
    for (std::size_t at = 0; at < fields.size();) {
        const std::size_t end = std::min(fields.find(' ', at), fields.size());
        const std::string one(fields.substr(at, end - at));
        EXPECT_NE(described.find(one), std::string::npos) << one << " in " << described;
        at = end + 1;
    }
}

// The states in the requests are sums of bits: the withdrawal's 73 is 64 + 8 + 1, the removal bit
// 8 added to a state of 65, while the declined direct order sends the bare 8.
INSTANTIATE_TEST_SUITE_P(
    Flows, OrderGoldenFrames,
    ::testing::Values(
        GoldenCase{"object_limit_order_full", 0, "Number=701 TrdAccId=12 Price=99.75 RestQuantity=60 State=65 QuotId=3101 TOD_Volume=1.23456"},
        GoldenCase{"object_quot_full", 0, "Price=99.75 SellVolume=260 Mark=1"},
        GoldenCase{"object_repo_order_full", 0, "FromFirmId=8 ToFirmId=7 RepoTax=5.75 ZalogCnt=30"},
        GoldenCase{"object_deal_full", 0, "Serial=9001 State=4 UserNick=\"trader\" Comission=12.3456"},
        GoldenCase{"object_repo_deal_full", 0, "ClosePrice=100 ClosePrice2=101.5 IsClose=1 KCnt=30"},
        GoldenCase{"object_repo_info_full", 0, "OpenDealNumber=9002 SellerFirmId=7 BuyerStatus=3 RealRepoRate=7.123456"},
        GoldenCase{"object_repo_kp_full", 0, "BuyerObligation=120.5 State=0"},
        GoldenCase{"request_order_withdraw", 53, "State=73"}, GoldenCase{"request_deal_confirm", 27, "State=0"},
        GoldenCase{"request_repo_execute", 80, "SellerStatus=1"}, GoldenCase{"request_repo_kp_demand", 110, "State=2"},
        GoldenCase{"request_direct_order_decline", 55, "State=8"}),
    [](const auto& info) { return std::string(info.param.frame); });

}  // namespace
