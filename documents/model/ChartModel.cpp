/*
 * Gathers deals into time intervals, or daily figures into day candles, and hands each finished
 * one to the view. history_ selects which of the two feeds is accepted, and both draw through Draw
 * and share volume_. An interval is closed by the first later deal or by a clock tick, so a quiet
 * market still gets its last interval drawn.
 */
#include "documents/model/ChartModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "core/DateTime.h"
#include "core/Numbers.h"

// Stored in seconds: 0 minutes becomes 60 and 90 becomes 3600. The lower bound keeps the divisor
// in BucketOf above zero.
void TChartModel::SetIntervalMinutes(int minutes) { interval_ = std::clamp(minutes, 1, 60) * 60; }

void TChartModel::Reset() {
    view_.ClearSeries();
    origin_ = 0;
    bucket_ = 0;
    last_ = open_ = high_ = 0;
    low_ = NoLow;
    dayCount_ = 0;
    volume_ = 0;
}

int TChartModel::BucketOf(int seconds) const {
    // Truncated toward zero: a deal at the origin's second falls into 0.
    return (seconds - origin_ - 1) / interval_;
}

void TChartModel::AddDealPoint(double price, std::uint32_t quantity, std::int32_t time) {
    if (history_) return;
    const TTime1 t(time);
    const int s = t.Hour * 3600 + t.Minute * 60 + t.Second;
    // An origin of 0 means no deal has come yet; the first one sets it to the start of its minute.
    if (origin_ == 0) {
        origin_ = t.Hour * 3600 + t.Minute * 60;
        last_ = price;
        volume_ = 0;
    }
    const int b = BucketOf(s);
    // A deal older than the current interval is dropped with its quantity, as that interval has
    // already been left.
    if (b < bucket_) return;
    if (b > bucket_) {
        // An interval without a price is not drawn, and skipped intervals leave a gap in the
        // numbering.
        if (last_ != 0) CloseInterval();
        bucket_ = b;
    }
    volume_ += quantity;
    // A zero price carries time and quantity only: it can close an interval but must not become
    // its open or low.
    if (price == 0) return;
    if (open_ == 0) open_ = price;
    last_ = price;
    high_ = std::max(high_, price);
    low_ = std::min(low_, price);
    view_.RestartClock();
}

void TChartModel::Draw(int x, std::string label, double price, double open, double high, double low, double close) {
    view_.AddBucket({x, std::move(label), price, volume_, FloatToSpacedText(volume_, 0), open, high, low, close});
    // When growing_ is set the volume is a running total over the buckets; otherwise each drawn
    // bucket starts a new count.
    if (!growing_) volume_ = 0;
}

void TChartModel::CloseInterval() {
    // The label is the interval's end: bucket 2 of 300 seconds from 36000 gives 36900, shown as
    // "10:15:00".
    Draw(bucket_, IntervalLabel(origin_ + (bucket_ + 1) * interval_), last_, open_, high_, low_, last_);
    open_ = last_ = high_ = 0;
    low_ = NoLow;
}

void TChartModel::ClockTick(std::int32_t serverTime) {
    const TTime1 t(serverTime);
    if (BucketOf(t.Hour * 3600 + t.Minute * 60 + t.Second) <= bucket_) return;
    view_.StopClock();
    // Zero price and quantity move the model into the new interval, closing the old one without
    // adding a deal.
    AddDealPoint(0, 0, serverTime);
}

void TChartModel::AddDayCandle(double high, double low, double open, double close, double average,
                               std::uint32_t quantity, std::int32_t date) {
    if (!history_) return;
    volume_ += quantity;
    // A day with no average is not drawn but still takes its position, and its quantity stays in
    // volume_ for the next day drawn.
    if (average != 0) Draw(dayCount_, DayLabel(date), average, open, high, low, close);
    ++dayCount_;
}

std::string TChartModel::IntervalLabel(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

std::string TChartModel::DayLabel(std::int32_t date) {
    // The date is packed as year, month and day, with the low two bytes for month and day; year 5,
    // month 3, day 7 gives "7-03-05".
    const int year = date >> 16, month = (date >> 8) & 0xFF, day = date & 0xFF;
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02d-%s%d", day, month, year < 10 ? "0" : "", year);
    return text;
}

namespace {

std::string TwoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace

TPeriodTexts TChartModel::PeriodTexts(std::int32_t serverDate, TPeriodChoice choice) {
    const int year = serverDate >> 16, month = (serverDate >> 8) & 0xFF, day = serverDate & 0xFF;
    int fromDay = day, fromMonth = month, fromYear = year;
    switch (choice) {
    case TPeriodChoice::Week: {
        using namespace std::chrono;
        // Going through a day count carries over month and year ends: 3 March 2024 less 7 days is
        // 25 February.
        const year_month_day week{sys_days{std::chrono::year{year} / month / day} - days{7}};
        fromDay = static_cast<int>(static_cast<unsigned>(week.day()));
        fromMonth = static_cast<int>(static_cast<unsigned>(week.month()));
        fromYear = static_cast<int>(week.year());
        break;
    }
    case TPeriodChoice::Month:
        fromMonth = month == 1 ? 12 : month - 1;
        fromYear = month == 1 ? year - 1 : year;
        break;
    case TPeriodChoice::Year: fromYear = year - 1; break;
    }
    return {TwoDigits(fromDay), TwoDigits(fromMonth), std::to_string(fromYear),
            TwoDigits(day),     TwoDigits(month),     std::to_string(year)};
}

std::pair<std::int32_t, std::int32_t> TChartModel::PeriodOf(const TPeriodTexts& t) {
    const auto date = [](const std::string& d, const std::string& m, const std::string& y) {
        return MakeDate1(TextToInt(d), TextToInt(m), TextToInt(y));
    };
    return {date(t.day1, t.month1, t.year1), date(t.day2, t.month2, t.year2)};
}
