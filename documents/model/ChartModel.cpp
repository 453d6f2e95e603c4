#include "documents/model/ChartModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "core/DateTime.h"
#include "core/Numbers.h"

void TChartModel::SetIntervalMinutes(int minutes) { interval_ = std::clamp(minutes, 1, 60) * 60; }

void TChartModel::Reset() {
    view_.ClearSeries();
    originSet_ = false;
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
    if (!originSet_) {
        originSet_ = true;
        origin_ = t.Hour * 3600 + t.Minute * 60;
        last_ = price;
        volume_ = 0;
    }
    const int b = BucketOf(s);
    if (b < bucket_) return;
    if (b > bucket_) {
        if (last_ != 0) CloseInterval();
        bucket_ = b;
    }
    volume_ += quantity;
    if (price == 0) return;
    if (open_ == 0) open_ = price;
    last_ = price;
    high_ = std::max(high_, price);
    low_ = std::min(low_, price);
    view_.RestartClock();
}

void TChartModel::Draw(int x, std::string label, double price, double open, double high, double low, double close) {
    view_.AddBucket({x, std::move(label), price, volume_, FloatToSpacedText(volume_, 0), open, high, low, close});
    if (!growing_) volume_ = 0;
}

void TChartModel::CloseInterval() {
    Draw(bucket_, IntervalLabel(origin_ + (bucket_ + 1) * interval_), last_, open_, high_, low_, last_);
    open_ = last_ = high_ = 0;
    low_ = NoLow;
}

void TChartModel::ClockTick(std::int32_t serverTime) {
    if (history_ || !originSet_) return;
    const TTime1 t(serverTime);
    if (BucketOf(t.Hour * 3600 + t.Minute * 60 + t.Second) <= bucket_) return;
    view_.StopClock();
    AddDealPoint(0, 0, serverTime);
}

void TChartModel::AddDayCandle(double high, double low, double open, double close, double average,
                               std::uint32_t quantity, std::int32_t date) {
    if (!history_) return;
    volume_ += quantity;
    if (average != 0) Draw(dayCount_, DayLabel(date), average, open, high, low, close);
    ++dayCount_;
}

std::string TChartModel::IntervalLabel(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

std::string TChartModel::DayLabel(std::int32_t date) {
    const int year = date >> 16, month = (date >> 8) & 0xFF, day = date & 0xFF;
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02d-%s%d", day, month, year < 10 ? "0" : "", year);
    return text;
}

namespace {

std::string TwoDigits(unsigned n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", n);
    return text;
}

// The day of a year and month, or that month's last day when it has fewer.
std::chrono::year_month_day Clamped(std::chrono::year y, std::chrono::month m, std::chrono::day d) {
    const std::chrono::year_month_day_last last{y, std::chrono::month_day_last{m}};
    return {y, m, std::min(d, last.day())};
}

}  // namespace

TPeriodTexts TChartModel::PeriodTexts(std::int32_t serverDate, TPeriodChoice choice) {
    using namespace std::chrono;
    const year_month_day to{year{serverDate >> 16}, month{static_cast<unsigned>((serverDate >> 8) & 0xFF)},
                            day{static_cast<unsigned>(serverDate & 0xFF)}};
    year_month_day from = to;
    switch (choice) {
    case TPeriodChoice::Week: from = year_month_day{sys_days{to} - days{7}}; break;
    case TPeriodChoice::Month: {
        const year_month ym = year_month{to.year(), to.month()} - months{1};
        from = Clamped(ym.year(), ym.month(), to.day());
        break;
    }
    case TPeriodChoice::Year: from = Clamped(to.year() - years{1}, to.month(), to.day()); break;
    }
    TPeriodTexts t;
    t.day1 = TwoDigits(static_cast<unsigned>(from.day()));
    t.month1 = TwoDigits(static_cast<unsigned>(from.month()));
    t.year1 = std::to_string(static_cast<int>(from.year()));
    t.day2 = TwoDigits(static_cast<unsigned>(to.day()));
    t.month2 = TwoDigits(static_cast<unsigned>(to.month()));
    t.year2 = std::to_string(static_cast<int>(to.year()));
    return t;
}

namespace {

std::optional<std::int32_t> DateOf(const std::string& d, const std::string& m, const std::string& y) {
    for (const std::string* text : {&d, &m, &y})
        if (text->empty() || text->size() > 4 || !std::all_of(text->begin(), text->end(), [](char c) {
                return c >= '0' && c <= '9';
            }))
            return std::nullopt;
    const int day = std::stoi(d), month = std::stoi(m), year = std::stoi(y);
    if (year < 1900 || year > 2100) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return std::nullopt;
    return MakeDate1(day, month, year);
}

}  // namespace

std::optional<std::pair<std::int32_t, std::int32_t>> TChartModel::PeriodOf(const TPeriodTexts& t) {
    const auto from = DateOf(t.day1, t.month1, t.year1), to = DateOf(t.day2, t.month2, t.year2);
    if (!from || !to) return std::nullopt;
    return std::make_pair(*from, *to);
}
