// The chart's accumulation without the chart: deals gathered into intervals
// (origin, bounds, late deals, volume without price, running volume, the
// clock), days of earlier sessions, and the period edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/model/ChartModel.h"
#include "tests/support/PackedDateTime.h"

namespace {

using testenv::T;
using testenv::D;

// The tests feed deals, day candles and clock ticks into a chart model and read what it drew from
// a recording view, so neither a window nor a real timer is needed. Deals gather in an open
// interval, which reaches the view only when a later deal or tick lies past its upper bound; that
// is why a scenario sends one more deal than the points it expects. Interval length and volume
// mode are set before Reset and the deals. The conversions between period edits and packed dates
// are static functions, checked separately without a view.
class RecordingView final : public IChartView {
public:
    void ClearSeries() override {
        ++clears;
        buckets.clear();
    }
    void AddBucket(const TChartBucket& b) override { buckets.push_back(b); }
    void RestartClock() override {
        ++restarts;
        running = true;
    }
    void StopClock() override { running = false; }
    std::vector<TChartBucket> buckets;
    int clears = 0, restarts = 0;
    // Follows the last clock call of the model, so a test can see whether the clock would be
    // ticking and then deliver the ticks itself through ClockTick.
    bool running = false;
};

// A price of 0 marks a deal that brings volume only; its time is packed as T packs it.
struct ChartDeal {
    double price;
    std::uint32_t quantity;
    std::int32_t time;
};

struct IntervalCase {
    // Becomes the suffix of the test's name, so it has to be unique within the suite and made of
    // characters GoogleTest accepts there.
    const char* name;
    int minutes;
    bool growing;
    std::vector<ChartDeal> deals;
    //! (x, label, price, volume) of the drawn intervals.
    std::vector<std::tuple<int, std::string, double, double>> drawn;
};

class Intervals : public ::testing::TestWithParam<IntervalCase> {};

// The whole list is compared, so an interval too many fails as surely as a wrong value. The
// interval opened by the last accepted deal is still open at the end and must be missing from the
// list.
TEST_P(Intervals, DrawOnePointPerIntervalWithAPrice) {
    const IntervalCase& c = GetParam();
    RecordingView view;
    TChartModel model(view);
    model.SetIntervalMinutes(c.minutes);
    model.SetGrowingVolume(c.growing);
    model.Reset();
    for (const ChartDeal& d : c.deals) model.AddDealPoint(d.price, d.quantity, d.time);
    std::vector<std::tuple<int, std::string, double, double>> drawn;
    for (const TChartBucket& b : view.buckets) drawn.emplace_back(b.x, b.label, b.price, b.volume);
    EXPECT_EQ(drawn, c.drawn);
}

// The upper bound belongs to its interval: from origin 10:00 the deal at 10:01:00 still counts,
// giving price 12 and volume 1+2+3=6, and the one at 10:01:01 closes it. Labels show the
// interval's end, so five minutes from 9:58 read 10:03:00. Deals without a price draw nothing, but
// their volume waits: 5+7 joins the 1 of interval 3 to make 13, and x jumps from 0 to 3. With
// growing volume the second point shows 1+2=3.
INSTANTIATE_TEST_SUITE_P(
    Deals, Intervals,
    ::testing::Values(
        IntervalCase{"BoundsOfTheFirstMinute", 1, false,
                     {{10, 1, T(10, 0, 0)}, {11, 2, T(10, 0, 59)}, {12, 3, T(10, 1, 0)}, {13, 4, T(10, 1, 1)}},
                     {{0, "10:01:00", 12, 6}}},
        IntervalCase{"OriginIsTheFirstDealsMinute", 1, false,
                     {{10, 1, T(10, 0, 35)}, {11, 1, T(10, 2, 0)}},
                     {{0, "10:01:00", 10, 1}}},
        IntervalCase{"ALateDealChangesNothing", 1, false,
                     {{10, 1, T(10, 0, 30)}, {11, 1, T(10, 1, 30)}, {99, 50, T(10, 0, 40)}, {12, 1, T(10, 2, 30)}},
                     {{0, "10:01:00", 10, 1}, {1, "10:02:00", 11, 1}}},
        IntervalCase{"VolumeWithoutPriceJoinsTheNextDrawnInterval", 1, false,
                     {{10, 1, T(10, 0, 30)}, {0, 5, T(10, 1, 30)}, {0, 7, T(10, 2, 30)}, {12, 1, T(10, 3, 30)},
                      {13, 1, T(10, 4, 30)}},
                     {{0, "10:01:00", 10, 1}, {3, "10:04:00", 12, 13}}},
        IntervalCase{"RunningVolume", 1, true,
                     {{10, 1, T(10, 0, 30)}, {11, 2, T(10, 1, 30)}, {12, 4, T(10, 2, 30)}},
                     {{0, "10:01:00", 10, 1}, {1, "10:02:00", 11, 3}}},
        IntervalCase{"FiveMinuteIntervalsLabelTheirEnd", 5, false,
                     {{10, 1, T(9, 58, 10)}, {11, 1, T(10, 3, 1)}},
                     {{0, "10:03:00", 10, 1}}},
        // A first deal in minute 00:00 leaves the origin unset: the next
        // deal sets it from its own minute and starts the volume anew.
        IntervalCase{"AFirstDealInMinuteZeroLeavesTheOriginToTheNext", 1, false,
                     {{10, 1, T(0, 0, 20)}, {11, 1, T(0, 1, 20)}, {12, 1, T(0, 2, 30)}},
                     {{0, "0:02:00", 11, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The interval length is left at its default of one minute, so the deal at 10:01:10 closes the
// candle. Open and close follow the order of arrival (10 first, 11 last), while high and low are
// the extremes. Four deals of 1000 give the volume label, grouped with a space.
TEST(ChartModel, ACandleHoldsTheIntervalsOpenHighLowAndLast) {
    RecordingView view;
    TChartModel model(view);
    model.Reset();
    for (double p : {10.0, 12.5, 9.0, 11.0}) model.AddDealPoint(p, 1000, T(10, 0, 10));
    model.AddDealPoint(20, 1, T(10, 1, 10));
    ASSERT_EQ(view.buckets.size(), 1u);
    const TChartBucket& b = view.buckets[0];
    EXPECT_EQ(std::make_tuple(b.open, b.high, b.low, b.close), std::make_tuple(10.0, 12.5, 9.0, 11.0));
    EXPECT_EQ(b.volumeLabel, "4 000");
}

// The clock closes an interval when no further deal comes. A tick at 10:01:00 is on the bound and
// still inside; one second later the interval is drawn, the clock stops and the current interval
// moves on to 1.
TEST(ChartModel, TheClockClosesTheIntervalOnceItHasLeftIt) {
    RecordingView view;
    TChartModel model(view);
    model.Reset();
    model.AddDealPoint(10, 1, T(10, 0, 30));
    EXPECT_TRUE(view.running);
    model.ClockTick(T(10, 1, 0));
    EXPECT_TRUE(view.buckets.empty());
    model.ClockTick(T(10, 1, 1));
    ASSERT_EQ(view.buckets.size(), 1u);
    EXPECT_EQ(view.buckets[0].label, "10:01:00");
    EXPECT_FALSE(view.running);
    EXPECT_EQ(model.CurrentInterval(), 1);
}

// The two deals are five minutes apart, so the second would have drawn the first one's interval if
// history mode let deals through.
TEST(ChartModel, DealsAreNotDrawnAmongDaysNorDaysAmongDeals) {
    RecordingView view;
    TChartModel model(view);
    model.AddDayCandle(11, 9, 10, 10.5, 10.2, 100, D(2026, 3, 5));
    model.SetHistoryMode(true);
    model.AddDealPoint(10, 1, T(10, 0, 0));
    model.AddDealPoint(10, 1, T(10, 5, 0));
    EXPECT_TRUE(view.buckets.empty());
}

// A day is drawn as soon as it is added, without waiting for the next. The fifth argument is the
// average, drawn as the price, and the fourth is the close. The day with average 0 uses up x=1
// undrawn, and its 40 joins the next day's 60 to give 100.
TEST(ChartModel, ADayWithoutAverageTakesItsPlaceAndPassesItsVolumeOn) {
    RecordingView view;
    TChartModel model(view);
    model.SetHistoryMode(true);
    model.Reset();
    model.AddDayCandle(11, 9, 10, 10.5, 10.2, 100, D(2009, 3, 5));
    model.AddDayCandle(0, 0, 0, 0, 0, 40, D(2009, 3, 6));
    model.AddDayCandle(12, 10, 11, 11.5, 11.1, 60, D(2009, 3, 9));
    ASSERT_EQ(view.buckets.size(), 2u);
    EXPECT_EQ(view.buckets[0].label, "5-03-2009");
    EXPECT_EQ(view.buckets[1].x, 2);
    EXPECT_EQ(view.buckets[1].volume, 100);
    EXPECT_EQ(view.buckets[1].price, 11.1);
    EXPECT_EQ(view.buckets[1].close, 11.5);
}

// The clock also stands in for a deal while no origin is set: its first
// tick past interval 0 of midnight sets the origin from its own minute.
TEST(ChartModel, AClockTickWithoutAnOriginSetsItLikeADeal) {
    RecordingView view;
    TChartModel model(view);
    model.Reset();
    model.AddDealPoint(10, 5, T(0, 0, 30));
    // 0:01:05 lies past interval 0 of midnight, so the origin becomes 0:01 and the 5 already
    // gathered is dropped. The next deal, at 0:01:50, then falls into the interval that ends at
    // 0:02:00.
    model.ClockTick(T(0, 1, 5));
    EXPECT_FALSE(view.running);
    EXPECT_TRUE(view.buckets.empty()) << "the deal of minute 00:00 is not drawn";
    model.AddDealPoint(11, 1, T(0, 1, 50));
    model.AddDealPoint(12, 1, T(0, 2, 10));
    ASSERT_EQ(view.buckets.size(), 1u);
    EXPECT_EQ(view.buckets[0].label, "0:02:00");
    EXPECT_EQ(view.buckets[0].volume, 1) << "the volume started anew at the tick";
}

struct PeriodCase {
    const char* name;
    std::int32_t today;
    TPeriodChoice choice;
    TPeriodTexts texts;
};

class Periods : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Periods, EndTodayAndKeepTheDay) {
    const PeriodCase& c = GetParam();
    EXPECT_EQ(TChartModel::PeriodTexts(c.today, c.choice), c.texts);
}

// A week is counted in real days, so 3 March goes back to 24 February. Month and year step only
// their own part and keep the day, even where that gives no calendar date: 31 March yields 31
// February, and 29 February 2024 yields 29 February 2023.
INSTANTIATE_TEST_SUITE_P(
    Choices, Periods,
    ::testing::Values(PeriodCase{"WeekOverAMonthEnd", D(2026, 3, 3), TPeriodChoice::Week, {"24", "02", "2026", "03", "03", "2026"}},
                      PeriodCase{"WeekOverAYearEnd", D(2026, 1, 5), TPeriodChoice::Week, {"29", "12", "2025", "05", "01", "2026"}},
                      PeriodCase{"MonthOn31March", D(2026, 3, 31), TPeriodChoice::Month, {"31", "02", "2026", "31", "03", "2026"}},
                      PeriodCase{"MonthInJanuary", D(2026, 1, 15), TPeriodChoice::Month, {"15", "12", "2025", "15", "01", "2026"}},
                      PeriodCase{"YearFromALeapDay", D(2024, 2, 29), TPeriodChoice::Year, {"29", "02", "2023", "29", "02", "2024"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each part of a date is read as a number; a date whose part the date
// setters refuse is 0, and the period goes either way.
struct PeriodOfCase {
    const char* name;
    TPeriodTexts texts;
    // Packed dates as D builds them, with 0 for a refused one.
    std::int32_t from, to;
};

class PeriodsOf : public ::testing::TestWithParam<PeriodOfCase> {};

TEST_P(PeriodsOf, ReadEachPartAsANumber) {
    const PeriodOfCase& c = GetParam();
    EXPECT_EQ(TChartModel::PeriodOf(c.texts), std::make_pair(c.from, c.to));
}

// Both ends are read independently, so one refused date leaves the other intact. In " 12a" the
// leading blank is skipped and reading stops at the letter, giving 12; "3x" gives month 3 in the
// same way. A day of 31 in February passes, since the day is not checked against its month,
// whereas month 13 and the years 26 and 1975 make the whole date 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, PeriodsOf,
    ::testing::Values(PeriodOfCase{"RealDates", {"1", "1", "2026", "01", "03", "2026"}, D(2026, 1, 1), D(2026, 3, 1)},
                      PeriodOfCase{"TheThirtyFirstOfFebruaryGoesAsItIs", {"31", "02", "2026", "31", "03", "2026"},
                                   D(2026, 2, 31), D(2026, 3, 31)},
                      PeriodOfCase{"ANumberEndsAtTheFirstOtherCharacter", {" 12a", "3x", "2026", "1", "4", "2026"},
                                   D(2026, 3, 12), D(2026, 4, 1)},
                      PeriodOfCase{"AMonthOutOfRangeGivesZero", {"1", "13", "2026", "1", "4", "2026"}, 0, D(2026, 4, 1)},
                      PeriodOfCase{"ATwoDigitYearGivesZero", {"1", "1", "26", "1", "4", "2026"}, 0, D(2026, 4, 1)},
                      PeriodOfCase{"AYearBefore1980GivesZero", {"1", "1", "2026", "1", "4", "1975"}, D(2026, 1, 1), 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
