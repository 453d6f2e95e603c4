// The create request of an item that the pending request keeps: the item
// lives until its answer, hears of a refusal and goes after it; it goes at
// once when nothing could be sent, and with its group when the group goes
// first; order requests a relogin drops unanswered are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ProtocolServices.h"
#include "tests/net/ProtocolFixture.h"

using namespace prototest;
using namespace protomodel;

namespace {

// An order class that counts what happens to its items.
struct Watch {
    int refused = 0;
    int gone = 0;
};
Watch watch;

class WatchedOrder final : public Thing {
public:
    static constexpr uint16_t TypeCode = 54;
    using Thing::Thing;
    ~WatchedOrder() override { ++watch.gone; }
    TWndType WndType() const override { return wtOrders; }
    uint16_t ObjType() const override { return TypeCode; }
    void OnActionFailed() override { ++watch.refused; }
};

class CreateRequest : public ProtocolTest {
protected:
    void SetUp() override {
        watch = {};
        TItemReg::Register(std::make_unique<TReg<WatchedOrder>>());
        TItemReg::Prototype(WatchedOrder::TypeCode)->DefineOptions();
        LogIn();
    }
    void TearDown() override { delete orders; }

    //! Sends a new watched order with a key; true when it went out.
    bool SendOrder(int32_t key) {
        TItemPtr order = TItemReg::NewItem(WatchedOrder::TypeCode, 0, orders);
        TCreateRequest request;
        request.order = true;
        request.key = key;
        return ProtocolServices()->ProcCrtAction(std::move(order), request);
    }
    void Answer(uint16_t code) {
        TActList& list = protocol.Actions();
        list.Answer(list.FirstIndex(), code);
        list.CompleteFirst();
    }

    TItemGroup* orders = new TItemGroup(500, wtOrders, nullptr);
};

TEST_F(CreateRequest, TheItemLivesUntilItsAnswerAndGoesAfterIt) {
    ASSERT_TRUE(SendOrder(77));
    const auto frame = LastSent();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame[1], 10);  // the oper char's value after its tag
    EXPECT_EQ(watch.gone, 0);
    Answer(0);
    EXPECT_EQ(watch.gone, 1);
    EXPECT_EQ(watch.refused, 0);
    EXPECT_EQ(library.calls, (std::vector<protofakes::FakeTradeLibraryStatus::Call>{{"Order", 77, 0}}));
}

// An order entered for a transit order answers the transit's confirmation
// with its own outcome: a limit order, and a repo order (what a transit
// submitted on an automatic-repo market becomes) alike.
class LinkedTransit : public CreateRequest, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkedTransit, HearsTheOutcomeOfTheOrderEnteredForIt) {
    TItemGroup* transits = FindGroup(10);
    std::unique_ptr<TItemGroup> own;
    if (!transits) {
        own = std::make_unique<TItemGroup>(10, wtOrders, nullptr);
        transits = own.get();
    }
    // A transit order of the group's own window type.
    using Transit = Kind<wtTransit, 182>;
    TItemReg::Register(std::make_unique<TReg<Transit>>());
    TItemPtr transit = TItemReg::NewItem(Transit::TypeCode, 900, transits);
    static_cast<Thing*>(transit.get())->value = 61;  // its key in the library
    ASSERT_EQ(transits->Adopt(transit), 0);
    TItemPtr order = TItemReg::NewItem(WatchedOrder::TypeCode, 0, orders);
    static_cast<Thing*>(order.get())->value = 900;  // the transit order it was entered for
    TCreateRequest request;
    request.order = !GetParam();
    request.repo = GetParam();
    request.key = 5;
    ASSERT_TRUE(ProtocolServices()->ProcCrtAction(std::move(order), request));
    Answer(0);
    EXPECT_EQ(library.calls,
              (std::vector<protofakes::FakeTradeLibraryStatus::Call>{{"Order", 5, 0}, {"TransitConfirm", 61, 0}}));
}

INSTANTIATE_TEST_SUITE_P(OrderAndRepo, LinkedTransit, ::testing::Bool());

TEST_F(CreateRequest, ARefusalReachesTheItemBeforeItGoes) {
    host.mo = true;  // a trade-library user sees the server's errors then
    ASSERT_TRUE(SendOrder(0));
    Answer(1402);
    EXPECT_EQ(watch.refused, 1);
    EXPECT_EQ(watch.gone, 1);
}

TEST_F(CreateRequest, AServerCodeThatWouldReadAsPendingIsAnsweredAsNotCarriedOut) {
    ASSERT_TRUE(SendOrder(9));
    Answer(2);
    EXPECT_EQ(library.calls, (std::vector<protofakes::FakeTradeLibraryStatus::Call>{{"Order", 9, 2001}}));
}

struct Down {
    bool loggedIn;
    bool connected;
};
class NothingSent : public CreateRequest, public ::testing::WithParamInterface<Down> {};

TEST_P(NothingSent, FreesTheItemAtOnceAndSaysSo) {
    if (!GetParam().loggedIn) protocol.ClearLoggedIn();
    host.connected = GetParam().connected;
    EXPECT_FALSE(SendOrder(5));
    EXPECT_EQ(watch.gone, 1);
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(host.dropped, 0);
    EXPECT_EQ(protocol.Actions().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingSent, ::testing::Values(Down{false, true}, Down{true, false}));

TEST_F(CreateRequest, AnItemWhoseGroupGoesFirstGoesWithItAndHearsNoRefusal) {
    ASSERT_TRUE(SendOrder(0));
    delete orders;
    orders = nullptr;
    EXPECT_EQ(watch.gone, 1);
    Answer(1402);
    EXPECT_EQ(watch.refused, 0);
}

TEST_F(CreateRequest, OrderRequestsDroppedByAReloginAreReported) {
    ASSERT_TRUE(SendOrder(5));
    ASSERT_TRUE(SendOrder(0));
    ASSERT_TRUE(SendOrder(0));
    host.TakeEvents();
    Receive("server_login_trader");
    // The outside program learns the fate is unknown; the user is told of
    // the two own orders once.
    EXPECT_EQ(library.calls, (std::vector<protofakes::FakeTradeLibraryStatus::Call>{{"Order", 5, 2001}}));
    const auto events = host.TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "OrdersDropped 2"), 1);
    EXPECT_EQ(watch.gone, 3);
}

}  // namespace
