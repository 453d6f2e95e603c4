// The chart data items: a point read from a full object reaches the open
// chart of its instrument, a change update of a point is only stored (never
// drawn as a further deal), every letter of a day reaches the chart, the
// session's lists keep them in arrival order and let go of them as they are
// freed, also when a whole group of them goes.
#include <gtest/gtest.h>

#include <vector>

#include "market/ChartItems.h"
#include "market/Instrument.h"
#include "market/TradingSupport.h"
#include "tests/market/InstrumentModel.h"
#include "tests/support/PackedDateTime.h"

namespace markettest {
namespace {

using testenv::T;

class ChartItems : public InstrumentModel {
protected:
    void SetUp() override {
        InstrumentModel::SetUp();
        Load();
        desk.chart = &chart;
    }
    TItem* Point(std::uint32_t id, std::uint32_t instrument, double price, std::uint32_t volume, std::int32_t time) {
        return Apply(ObjectFrame::Create(16, id, TGraf::Type).Long(static_cast<std::int32_t>(instrument)).Double(price)
                         .Long(static_cast<std::int32_t>(volume)).Long(time));
    }
    TItem* Day(std::uint32_t id, std::uint32_t instrument, double close, double average, std::int32_t date) {
        return Apply(ObjectFrame::Create(17, id, TGrafHist::Type)
                         .Long(static_cast<std::int32_t>(instrument))
                         .Double(close + 1).Double(close - 1).Double(close).Double(close).Double(average)
                         .Long(500).Long(date));
    }
    std::vector<std::uint32_t> GrafIds() const {
        std::vector<std::uint32_t> ids;
        lists.Grafs.Each([&](const TGraf& g) { ids.push_back(g.ObjID); });
        return ids;
    }

    TChartLists lists;
    marketfakes::Chart chart;
};

TEST_F(ChartItems, AFullPointReachesTheOpenChartAndIsListedInArrivalOrder) {
    bond->DoAction(16);
    auto* p = As<TGraf>(Point(7001, 1005, 101.25, 300, T(10, 0, 5)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->InstrumentId, 1005u);
    EXPECT_EQ(p->Volume, 300u);
    EXPECT_EQ(p->Time, T(10, 0, 5));
    EXPECT_DOUBLE_EQ(p->GetDouble2(), 101.25);
    EXPECT_TRUE(p->BelongsTo(16));
    EXPECT_FALSE(p->BelongsTo(17));
    Point(7002, 1005, 101.5, 10, T(10, 0, 9));
    EXPECT_EQ(chart.points, (std::vector<double>{101.25, 101.5}));
    EXPECT_EQ(GrafIds(), (std::vector<std::uint32_t>{7001, 7002}));
}

TEST_F(ChartItems, AChangeUpdateIsStoredAndDrawnAsAFurtherDeal) {
    bond->DoAction(16);
    Point(7001, 1005, 101.25, 300, T(10, 0, 5));
    auto* p = As<TGraf>(Apply(ObjectFrame::Change(16, 7001, {5}).Long(T(10, 0, 7))));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Time, T(10, 0, 7));
    EXPECT_EQ(chart.points, (std::vector<double>{101.25, 101.25}));
    EXPECT_EQ(lists.Grafs.Count(), 1u);
}

TEST_F(ChartItems, PointsOfUnknownInstrumentsOrWithoutAChartAreOnlyStored) {
    Point(7001, 1005, 100, 1, T(10, 0, 0));  // no chart open yet
    Point(7002, 4242, 100, 1, T(10, 0, 0));  // no such instrument
    EXPECT_TRUE(chart.points.empty());
    EXPECT_EQ(GrafIds(), (std::vector<std::uint32_t>{7001, 7002}));
    EXPECT_EQ(ColText(FindItem(wtGraf, 7001), 9), "MOF5Y");
}

TEST_F(ChartItems, DeletedPointsLeaveTheListAndAResetEmptiesIt) {
    for (std::uint32_t id = 7001; id <= 7005; ++id) Point(id, 1005, 100, 1, T(10, 0, 0));
    Root(16)->DeleteById(7003, true);
    EXPECT_EQ(GrafIds(), (std::vector<std::uint32_t>{7001, 7002, 7004, 7005}));
    FreeRoot(16);
    EXPECT_EQ(lists.Grafs.Count(), 0u);
    EXPECT_EQ(lists.Grafs.First(), nullptr);
}

// The open chart lets go of its instrument as the instrument is freed:
// it would otherwise go on drawing into a freed item.
TEST_F(ChartItems, TheOpenChartIsToldItsInstrumentIsGone) {
    bond->DoAction(16);
    ASSERT_FALSE(chart.gone);
    bond->Group()->DeleteById(1005, true);
    bond = nullptr;
    EXPECT_TRUE(chart.gone);
    Point(7001, 1005, 101.25, 300, T(10, 0, 5));
    EXPECT_TRUE(chart.points.empty());
}

TEST_F(ChartItems, ADayReachesTheChartAndItsColumnsShowTheNumbers) {
    bond->DoAction(16);
    auto* d = As<TGrafHist>(Day(8001, 1005, 50, 49.5, 2026 << 16 | 3 << 8 | 5));
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(d->High, 51);
    EXPECT_DOUBLE_EQ(d->Low, 49);
    EXPECT_DOUBLE_EQ(d->Average, 49.5);
    EXPECT_EQ(d->Volume, 500u);
    EXPECT_TRUE(d->BelongsTo(17));
    EXPECT_EQ(chart.points, (std::vector<double>{50}));
    EXPECT_EQ(lists.GrafHists.Count(), 1u);
    EXPECT_EQ(ColText(d, 9), "1 005");  // the number itself, as numbers show
    // A change of the day brings its date, and the day reaches the chart again.
    ASSERT_EQ(As<TGrafHist>(Apply(ObjectFrame::Change(17, 8001, {9}).Long(2026 << 16 | 3 << 8 | 6))), d);
    EXPECT_EQ(d->Date, 2026 << 16 | 3 << 8 | 6);
    EXPECT_EQ(chart.points, (std::vector<double>{50, 50}));
    EXPECT_EQ(lists.GrafHists.Count(), 1u);
    FreeRoot(17);
    EXPECT_EQ(lists.GrafHists.Count(), 0u);
}

// The lists belong to the context they were made for, and lists made over
// others in the same context give those back when they go.
TEST(ChartListsOfAContext, AreItsOwnAndNest) {
    TSessionContext other;
    TChartLists* const inForce = ChartLists();
    EXPECT_EQ(ChartLists(other), nullptr);
    {
        TChartLists outer(other);
        EXPECT_EQ(ChartLists(other), &outer);
        EXPECT_EQ(ChartLists(), inForce);
        {
            TChartLists inner(other);
            EXPECT_EQ(ChartLists(other), &inner);
        }
        EXPECT_EQ(ChartLists(other), &outer);
    }
    EXPECT_EQ(ChartLists(other), nullptr);
    EXPECT_EQ(ChartLists(), inForce);
}

}  // namespace
}  // namespace markettest
