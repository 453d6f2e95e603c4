// Quotation lines: the user's own quantity and rest at a price from the
// instrument's orders (the price tolerance, the confirmation states, the
// fixing state, removed orders and B-orders, repo orders on an
// automatic-repo market), the distance, the order of lines, the commands
// and the captions of the fixing and auction states.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "core/Numbers.h"
#include "core/Str.h"
#include "market/InstrOwner.h"
#include "tests/market/OrderModel.h"

namespace markettest {
namespace {

class Quots : public OrderModel {
protected:
    void ExpectOwn(const TQuot* line, std::uint32_t quantity, std::uint32_t rest) {
        EXPECT_EQ(line->Quantity, quantity);
        EXPECT_EQ(line->Rest, rest);
    }
    TSector* Sector() { return bond->GetSector(); }
};

// Others at 100 hold 10 and rest 7; a new order of 5 and rest 5 makes the
// line 15 and 12, unless it waits for its confirmation or was refused.
TEST_F(Quots, ANewOrderCountsUnlessItsConfirmationIsPending) {
    TQuot* line = Line(31, 100, 20, 0);
    Limit(501, 100, 6, 4, osLimit, 31);
    Limit(502, 100, 4, 3, osLimit, 31);
    ExpectOwn(line, 10, 7);
    Limit(503, 100, 5, 5, osLimit, 31);
    ExpectOwn(line, 15, 12);
    Limit(504, 100, 5, 5, osLimit | osWaitsConf, 31);
    ExpectOwn(line, 15, 12);
    Limit(505, 100, 5, 5, osLimit | osRejectedConf, 31);
    ExpectOwn(line, 15, 12);
    Change(OrderGid, 504, TLimOrder::Type, {{"State", osLimit}});
    ExpectOwn(line, 20, 17);
    Delete(OrderGid, 503);
    ExpectOwn(line, 15, 12);
}

// A rest that changes at the order's price moves the line's sums, and the
// orders' leaving takes out exactly what they put in.
TEST_F(Quots, ARestChangeAtThePriceMovesTheSums) {
    TQuot* line = Line(31, 100, 20, 0);
    Limit(501, 100, 6, 4, osLimit, 31);
    Limit(502, 100, 4, 3, osLimit, 31);
    Change(OrderGid, 501, TLimOrder::Type, {{"RestQuantity", 1}});
    ExpectOwn(line, 10, 4);
    Delete(OrderGid, 502);
    ExpectOwn(line, 6, 1);
    Delete(OrderGid, 501);
    ExpectOwn(line, 0, 0);
}

TEST_F(Quots, PricesWithinTheToleranceAreOnePrice) {
    Limit(501, 100.0, 1, 1);
    Limit(502, 99.999995, 2, 2);
    Limit(503, 100.00002, 4, 4);
    TQuot* line = Line(31, 100, 10, 0);
    ExpectOwn(line, 3, 3);
}

TEST_F(Quots, AnOrderThatChangesItsPriceLeavesTheOldSums) {
    TQuot* at100 = Line(31, 100, 10, 0);
    TQuot* at101 = Line(32, 101, 10, 0);
    Limit(501, 100, 5, 5, osLimit, 31);
    ExpectOwn(at100, 5, 5);
    Change(OrderGid, 501, TLimOrder::Type, {{"Price", 101.0}, {"QuotId", 32}});
    ExpectOwn(at101, 5, 5);
    Change(QuotGid, 31, TQuot::Type, {{"SellVolume", 9}});
    ExpectOwn(at100, 0, 0);
}

// A removed order never counts: its arrival leaves the line as it was, for
// the order is no longer resting at its price.
TEST_F(Quots, ARemovedOrderDoesNotInflateTheLine) {
    TQuot* line = Line(31, 100, 10, 0);
    Limit(501, 100, 10, 7, osLimit, 31);
    Create(InactiveGid, 601, TDelLimOrder::Type,
           {{"Number", 601}, {"Price", 100.0}, {"Quantity", 50}, {"RestQuantity", 50}, {"QuotQuantity", 50},
            {"State", osLimit | osUserRemoved}, {"QuotId", 31}});
    ExpectOwn(line, 10, 7);
}

// A new B-order adds its own quantities to the sums of the others, which
// leave B-orders out: the line's next reckoning drops them again.
TEST_F(Quots, ANewBOrderAddsItsQuantitiesOnce) {
    TQuot* line = Line(31, 100, 10, 0);
    Limit(501, 100, 10, 7, osLimit, 31);
    Create(OrderGid, 602, TBLimOrder::Type,
           {{"Number", 602}, {"Price", 100.0}, {"Quantity", 40}, {"RestQuantity", 30}, {"QuotQuantity", 40},
            {"State", osLimit}, {"QuotId", 31}});
    ExpectOwn(line, 50, 37);
    Change(QuotGid, 31, TQuot::Type, {{"SellVolume", 9}});
    ExpectOwn(line, 10, 7);
}

// The quick look-ups of an item's class (by its exact type first) answer
// what a search of the hierarchy answers, for every kind of item at hand:
// the class they know at once, its descendants and unrelated classes.
TEST_F(Quots, TheQuickClassLookUpsAgreeWithTheHierarchy) {
    std::vector<TItem*> items = {bond, Line(31, 100, 10, 0), Limit(501, 100, 10, 7, osLimit, 31)};
    items.push_back(Create(OrderGid, 602, TBLimOrder::Type, {{"Number", 602}, {"Price", 100.0}, {"State", osLimit}}));
    items.push_back(Create(OrderGid, 701, TRepoOrder::Type, {{"Number", 701}, {"Price", 100.0}}));
    items.push_back(Create(InactiveGid, 601, TDelLimOrder::Type, {{"Number", 601}, {"State", osUserRemoved}}));
    items.push_back(Firm(7, "Alfa", "ALFA"));
    items.push_back(Account(12, "ALFA-01", 7));
    items.push_back(bond->GetSector());
    for (TItem* item : items) {
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(item->ObjType());
        EXPECT_EQ(AsInstrument(item), dynamic_cast<TInstrument*>(item));
        EXPECT_EQ(AsInstrument(static_cast<const TItem*>(item)), dynamic_cast<const TInstrument*>(item));
        EXPECT_EQ(AsQuot(item), dynamic_cast<TQuot*>(item));
        EXPECT_EQ(AsInstrumentOrder(item), dynamic_cast<const IInstrumentOrder*>(item));
    }
    EXPECT_EQ(AsInstrument(static_cast<TItem*>(nullptr)), nullptr);
    EXPECT_EQ(AsQuot(nullptr), nullptr);
    EXPECT_EQ(AsInstrumentOrder(nullptr), nullptr);
}

TEST_F(Quots, InTheFixingStateTheLineShowsTheOrdersRestAlone) {
    TQuot* line = Line(31, 100, 10, 0);
    Limit(501, 100, 10, 7, osLimit, 31);
    ChangeState(isFixing);
    Limit(502, 100, 9, 4, osLimit, 31);
    ExpectOwn(line, 4, 0);
    // A line read in the fixing state keeps what it has.
    Change(QuotGid, 31, TQuot::Type, {{"SellVolume", 30}});
    ExpectOwn(line, 4, 0);
    // An order changed then shows its rest.
    Change(OrderGid, 501, TLimOrder::Type, {{"RestQuantity", 6}});
    ExpectOwn(line, 6, 0);
}

struct FixingCase {
    int type;
    bool kred;
};

class QuotsFixing : public Quots, public ::testing::WithParamInterface<FixingCase> {};

// In the fixing state the rest of every limit order, B-order or removed
// limit order read becomes the line's quantity and its rest is 0, on a
// market with automatic repo too; one that waits for its confirmation
// leaves the line at 0.
TEST_P(QuotsFixing, AnyLimitOrderReadShowsItsRestAsTheQuantity) {
    const FixingCase& c = GetParam();
    const std::uint32_t gid = c.type == TDelLimOrder::Type ? InactiveGid : OrderGid;
    TQuot* line = Line(31, 100, 10, 0);
    Limit(501, 100, 10, 7, osLimit, 31);
    if (c.kred) Apply("object_market_change");
    ChangeState(isFixing);
    const int state = c.type == TDelLimOrder::Type ? 9 : osLimit;
    auto read = [&](std::uint32_t id, std::uint32_t rest, int withState) {
        Create(gid, id, c.type,
               {{"Number", id}, {"Price", 100.0}, {"Quantity", 60}, {"QuotQuantity", 60}, {"RestQuantity", rest},
                {"State", withState}, {"QuotId", 31}});
    };
    read(601, 50, state);
    ExpectOwn(line, 50, 0);
    read(602, 45, state);
    ExpectOwn(line, 45, 0);
    read(603, 40, state | osWaitsConf);
    ExpectOwn(line, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Quots, QuotsFixing,
                         ::testing::Values(FixingCase{TLimOrder::Type, false}, FixingCase{TBLimOrder::Type, false},
                                           FixingCase{TDelLimOrder::Type, false}, FixingCase{TLimOrder::Type, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.type) + (info.param.kred ? "_kred" : "");
                         });

TEST_F(Quots, AnAutomaticRepoMarketCountsItsRepoOrders) {
    TQuot* line = Line(31, 7.25, 10, 0);
    Limit(501, 7.25, 10, 7, osLimit, 31);
    Apply("object_market_change");  // Kred
    ASSERT_TRUE(bond->OnKredMarket());
    Create(OrderGid, 701, TRepoOrder::Type,
           {{"Number", 701}, {"Price", 7.25}, {"Quantity", 30}, {"RestQuantity", 20}, {"State", osLimit}, {"QuotId", 31}});
    ExpectOwn(line, 30, 20);
    // A removed order is no longer resting at its price: it never adds.
    Create(InactiveGid, 702, TDelRepoOrder::Type,
           {{"Number", 702}, {"Price", 7.25}, {"Quantity", 30}, {"RestQuantity", 20}, {"State", 9}, {"QuotId", 31}});
    ExpectOwn(line, 30, 20);
    Delete(OrderGid, 701);
    ExpectOwn(line, 0, 0);
}

// Elsewhere the sums count limit orders only: a new repo order adds its own
// quantities to them, and the line's next reckoning drops them again.
TEST_F(Quots, ANewRepoOrderElsewhereAddsItsQuantitiesOnce) {
    TQuot* line = Line(31, 100, 10, 0);
    Limit(501, 100, 10, 7, osLimit, 31);
    Create(OrderGid, 701, TRepoOrder::Type,
           {{"Number", 701}, {"Price", 100.0}, {"Quantity", 30}, {"RestQuantity", 20}, {"State", osLimit}, {"QuotId", 31}});
    ExpectOwn(line, 40, 27);
    Change(OrderGid, 701, TRepoOrder::Type, {{"RestQuantity", 15}});
    ExpectOwn(line, 10, 7);
}

TEST_F(Quots, AnOrderOfAnUnknownLineUpdatesNothing) {
    TQuot* line = Line(31, 100, 10, 0);
    const std::size_t redraws = main.actions.size();
    Limit(501, 100, 10, 7, osLimit, 99);
    EXPECT_EQ(static_cast<TLimOrder*>(FindAgain(OrderGid, 501))->FindQuotLine(), nullptr);
    EXPECT_EQ(main.Changes(31), 0);
    EXPECT_GE(main.actions.size(), redraws);
    ExpectOwn(line, 0, 0);
}

// The instrument goes with its orders, lines and removed orders: nothing
// looks into the groups it has freed, and every list is left empty.
TEST_F(Quots, AnInstrumentGoesWithItsOrdersLinesAndRemovedOrders) {
    for (std::uint32_t i = 0; i < 10; ++i) {
        Line(31 + i, 100 + i, 10, 0);
        Limit(501 + i, 100 + i, 10, 7, osLimit, 31 + i);
        Create(InactiveGid, 601 + i, TDelLimOrder::Type,
               {{"Number", 601 + i}, {"Price", 100.0 + i}, {"State", 9}, {"QuotId", 31 + i}});
    }
    EXPECT_EQ(lists.Orders.Count(), 20u);
    Delete(104, 1005);
    EXPECT_EQ(lists.Orders.Count(), 0u);
    std::uint32_t quantity = 1, rest = 1;
    lists.SumAtPrice(1005, 100, false, quantity, rest);
    EXPECT_EQ(quantity + rest, 0u);
}

TEST_F(Quots, TheMarketLineComesFirstWhicheverWayPricesRun) {
    TQuot* low = Line(31, 99, 10, 0);
    TQuot* high = Line(32, 101, 10, 0);
    TQuot* market = Create<TQuot>(QuotGid, 33, TQuot::Type, {{"IsMarket", 1}});
    EXPECT_EQ(market->Compare(*high, 0), -1);
    EXPECT_EQ(low->Compare(*market, 0), 1);
    TQuot* same = Line(34, 101, 0, 10);
    EXPECT_EQ(high->Compare(*low, 0), -1) << "higher prices first";
    EXPECT_EQ(high->Compare(*same, 0), 1) << "one price: the higher number first";
    EXPECT_EQ(same->Compare(*high, 0), -1);
    bond->Flags[6] = 1;  // Obrat: prices are yields
    EXPECT_EQ(high->Compare(*low, 0), 1);
    EXPECT_EQ(high->Compare(*same, 0), -1);
    EXPECT_EQ(market->Compare(*low, 0), -1);
    EXPECT_EQ(bond->QuotGroup->Item(0), market);
    // Lines are ordered by their prices, not by their columns, which wait
    // until something shows them.
    EXPECT_TRUE(low->ColumnsLeft());
    EXPECT_TRUE(high->ColumnsLeft());
    ASSERT_NE(high->FindCol(44), nullptr);
    EXPECT_EQ(high->FindCol(44)->Compare(*low->FindCol(44)), 1);
}

TEST_F(Quots, ColoursByMark) {
    const std::pair<int, std::uint32_t> marks[] = {{0, 0}, {1, 0x0000FF}, {2, 0x008000}, {3, 0x808000}, {9, 0x808000}};
    for (auto [mark, colour] : marks) EXPECT_EQ(Line(31 + mark, 100 + mark, 1, 0, mark)->RowColor(), colour) << mark;
}

TEST_F(Quots, DistanceOfAMarkedLineFromTheBestOppositePrice) {
    bond->BestBid.Price = 100;
    bond->BestAsk.Price = 0;
    EXPECT_DOUBLE_EQ(Line(31, 105, 10, 0, 1)->Distance, 5);
    EXPECT_DOUBLE_EQ(Line(32, 95, 0, 10, 1)->Distance, 0) << "no best ask";
    bond->BestAsk.Price = 98;
    Change(QuotGid, 32, TQuot::Type, {{"BuyVolume", 11}});
    EXPECT_DOUBLE_EQ(static_cast<TQuot*>(FindAgain(QuotGid, 32))->Distance, 3);
    EXPECT_DOUBLE_EQ(Line(33, 105, 10, 0, 2)->Distance, 0) << "only marked lines";
    bond->BestBid.Price = 0;
    Change(QuotGid, 31, TQuot::Type, {{"SellVolume", 11}});
    EXPECT_DOUBLE_EQ(static_cast<TQuot*>(FindAgain(QuotGid, 31))->Distance, 0);
}

// A line that comes or goes has the group's other marked lines measured
// again: the best prices may have moved since those were read.
TEST_F(Quots, ALineThatComesOrGoesMeasuresTheMarkedLinesAgain) {
    bond->BestBid.Price = 100;
    Line(31, 106, 10, 0);
    Line(32, 105, 10, 0, 1);
    auto distance = [] { return static_cast<TQuot*>(FindAgain(QuotGid, 32))->Distance; };
    ASSERT_DOUBLE_EQ(distance(), 5);
    bond->BestBid.Price = 101;
    Line(33, 104, 10, 0);
    EXPECT_DOUBLE_EQ(distance(), 4);
    bond->BestBid.Price = 102;
    Delete(QuotGid, 33);
    EXPECT_DOUBLE_EQ(distance(), 3);
}

TEST_F(Quots, WithdrawalAtThePriceIsOfferedWhileTheUserHasARest) {
    TQuot* line = Line(31, 100, 10, 0);
    AsUser trader(utTrader);
    EXPECT_EQ(line->ActName(1), std::nullopt);
    Limit(501, 100, 10, 7, osLimit, 31);
    Limit(502, 99.999995, 10, 7, osLimit, 31);
    Create(OrderGid, 503, TTrdOrder::Type, {{"Number", 503}, {"Price", 100.0}, {"State", osTrade}});
    EXPECT_EQ(line->ActName(1), Str(181));
    EXPECT_EQ(line->ActName(2), std::nullopt);
    line->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 2u) << "the limit orders at the price, not the market order";
    EXPECT_EQ(protocol.changes[0].objId, 501u);
    EXPECT_EQ(protocol.changes[1].objId, 502u);
}

TEST_F(Quots, MeetingIsOfferedToTradingUsersOnATradableInstrument) {
    TQuot* line = Line(31, 100, 10, 0);
    AsUser trader(utTrader);
    EXPECT_EQ(line->DefaultActionCaption(), Str(156));
    AsUser oper(utOperator);
    EXPECT_EQ(line->DefaultActionCaption(), std::nullopt);
    AsUser root(utRoot);
    bond->Flags[0] = 1;  // blocked
    EXPECT_EQ(line->DefaultActionCaption(), std::nullopt);
}

TEST_F(Quots, TheFixingCaptionShowsTheSignedDifferenceAndTheStep) {
    Line(31, 100, 2000, 500);
    ChangeState(isFixing);
    desk.captions.clear();
    TQuot* line = Line(32, 101, 500, 2000);
    // Read in the fixing state, the line shows the caption at once.
    ASSERT_EQ(desk.captions.size(), 1u);
    EXPECT_TRUE(desk.captions[0].fixing);
    desk.captions.clear();
    line->setCaption(0);
    ASSERT_EQ(desk.captions.size(), 1u);
    EXPECT_TRUE(desk.captions[0].fixing);
    EXPECT_EQ(desk.captions[0].gid, QuotGid);
    EXPECT_EQ(desk.captions[0].text, "разница: -1 500, шаг: " + FloatToSpacedText(bond->Params.PriceStep, 4));
    bool fixing = false;
    EXPECT_EQ(static_cast<TQuot*>(FindAgain(QuotGid, 31))->CaptionText(0, fixing).value_or(""),
              "разница: 1 500, шаг: " + FloatToSpacedText(bond->Params.PriceStep, 4));
}

// Once the instrument leaves the fixing, its quotation window drops the
// fixing caption and shows its own title again, at every update.
TEST_F(Quots, OutOfTheFixingTheWindowShowsItsOwnTitleAgain) {
    Line(31, 100, 2000, 500);
    ChangeState(isFixing);
    ASSERT_FALSE(desk.captions.empty());
    EXPECT_TRUE(desk.captions.back().fixing);
    EXPECT_NE(desk.captions.back().text, "");
    desk.captions.clear();
    ChangeState(isTrading);
    ASSERT_EQ(desk.captions.size(), 1u);
    EXPECT_EQ(desk.captions[0].gid, QuotGid);
    EXPECT_EQ(desk.captions[0].text, "");
}

struct CaptionCase {
    int state;
    std::int32_t closeTime;
    std::uint32_t randomFrank;
    const char* text;  // nullptr: the caption is left alone
};

class QuotCaptions : public Quots, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(QuotCaptions, OfTheAuctionStates) {
    const CaptionCase& c = GetParam();
    TQuot* line = Line(31, 100, 10, 0);
    Sector()->RandomFrank = c.randomFrank;
    bond->frankprice = 101.25;
    bond->Params.VisualPrecision = 2;
    ChangeState(c.state);
    bool fixing = true;
    const auto text = line->CaptionText(c.closeTime, fixing);
    // A line read in the state with the instrument's close time shows the
    // same caption, or leaves it alone.
    bond->Params.ForcedCloseTime = c.closeTime;
    desk.captions.clear();
    Line(32, 99, 10, 0);
    if (!c.text) {
        EXPECT_EQ(text, std::nullopt);
        EXPECT_TRUE(desk.captions.empty());
        return;
    }
    EXPECT_EQ(text.value_or(""), c.text);
    EXPECT_FALSE(fixing);
    ASSERT_EQ(desk.captions.size(), 1u);
    EXPECT_EQ(desk.captions[0].text, c.text);
    EXPECT_FALSE(desk.captions[0].fixing);
}

constexpr std::int32_t At(int h, int m) { return h << 16 | m << 8; }

INSTANTIATE_TEST_SUITE_P(
    Quots, QuotCaptions,
    ::testing::Values(
        CaptionCase{isAuction19, -At(13, 58), 5, "(время закрытия случайное от 13:58:00 до 14:03:00)"},
        CaptionCase{isAuction20, -At(23, 58), 5, "(время закрытия случайное от 23:58:00 до 00:03:00)"},
        CaptionCase{isAuction19, -At(13, 0), 75, "(время закрытия случайное от 13:00:00 до 14:15:00)"},
        // Minutes carried into hours as often as they fill one: a time of day that exists.
        CaptionCase{isAuction19, -At(13, 58), 65, "(время закрытия случайное от 13:58:00 до 15:03:00)"},
        CaptionCase{isAuction25, At(15, 30), 0, "(15:30:00 - время закрытия, цена - 101.25)"},
        CaptionCase{isClosedPlacement, -At(10, 0), 1, "(время закрытия случайное от 10:00:00 до 10:01:00, цена - 101.25)"},
        CaptionCase{isAuction26, 0, 5, nullptr}, CaptionCase{isTrading, At(15, 30), 5, nullptr}),
    [](const auto& info) { return std::to_string(info.index); });

// A random close time is sent negated; the most negative number the field
// holds has no negation in 32 bits. It still makes a caption (of no real
// time), not an overflow.
TEST_F(Quots, TheMostNegativeCloseTimeStillMakesACaption) {
    TQuot* line = Line(31, 100, 10, 0);
    Sector()->RandomFrank = 5;
    ChangeState(isAuction19);
    bool fixing = true;
    const auto text = line->CaptionText(std::numeric_limits<std::int32_t>::min(), fixing);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->rfind("(время закрытия случайное от ", 0), 0u) << *text;
}

TEST_F(Quots, ALeavingLineClearsTheCaptionUnlessTheInstrumentGoes) {
    Line(31, 100, 10, 0);
    desk.captions.clear();
    Delete(QuotGid, 31);
    ASSERT_EQ(desk.captions.size(), 1u);
    EXPECT_EQ(desk.captions[0].text, "");
    Line(32, 100, 10, 0);
    desk.captions.clear();
    Delete(104, 1005);
    EXPECT_TRUE(desk.captions.empty());
}

}  // namespace
}  // namespace markettest
