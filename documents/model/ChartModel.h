#pragma once
// TChartModel: what the chart window of an instrument draws, without the
// chart itself. In the current session it gathers the deals into intervals
// of a chosen number of minutes and draws one point per interval that had a
// price (the line at the last price, a volume bar, a candle); in the
// previous sessions it draws one point per day. The x of every point is a
// position (the interval's or the day's number); times and dates are only
// labels. Each deal costs a few steps whatever the number of deals.
#include <cstdint>
#include <utility>
#include <string>

//! One drawn position: the line's point, the volume bar and the candle.
struct TChartBucket {
    int x = 0;
    //! The end of the interval ("10:05:00") or the day ("5-03-2009").
    std::string label;
    double price = 0;
    double volume = 0;
    //! The volume without decimals, grouped by blanks.
    std::string volumeLabel;
    double open = 0, high = 0, low = 0, close = 0;

    bool operator==(const TChartBucket&) const = default;
};

//! What the model draws on.
class IChartView {
public:
    virtual ~IChartView() = default;
    //! Empties the three series.
    virtual void ClearSeries() = 0;
    //! Adds one position to the three series.
    virtual void AddBucket(const TChartBucket& bucket) = 0;
    //! A deal with a price came: the interval clock starts (again).
    virtual void RestartClock() = 0;
    //! The interval clock stops until the next deal with a price.
    virtual void StopClock() = 0;
};

//! The six texts of the period edits.
struct TPeriodTexts {
    std::string day1, month1, year1, day2, month2, year2;
    bool operator==(const TPeriodTexts&) const = default;
};

enum class TPeriodChoice { Week, Month, Year };

class TChartModel {
public:
    explicit TChartModel(IChartView& view) : view_(view) {}

    //! Days of earlier sessions (true) or deals of the current one.
    void SetHistoryMode(bool history) { history_ = history; }
    bool HistoryMode() const { return history_; }
    //! The interval in minutes (1 to 60).
    void SetIntervalMinutes(int minutes);
    int IntervalSeconds() const { return interval_; }
    //! The bars show the running total since the last reset.
    void SetGrowingVolume(bool growing) { growing_ = growing; }

    //! Clears the series and starts the accumulation anew.
    void Reset();
    //! One deal of the current session: price (0: volume only), quantity
    //! and packed time of day. Ignored in the history mode.
    void AddDealPoint(double price, std::uint32_t quantity, std::int32_t time);
    //! One earlier session day; a day whose average is 0 takes its position
    //! but draws nothing. Ignored in the current-session mode.
    void AddDayCandle(double high, double low, double open, double close, double average, std::uint32_t quantity,
                      std::int32_t date);
    //! The interval clock's tick with the server's time of day: once the
    //! clock has left the interval being gathered, that interval is drawn
    //! and the clock stops.
    void ClockTick(std::int32_t serverTime);

    //! The interval being gathered.
    int CurrentInterval() const { return bucket_; }

    //! The period edits for a choice, ending on the server date (packed).
    //! The month and the year keep the day as it is: on 31 March the month
    //! starts on 31 February.
    static TPeriodTexts PeriodTexts(std::int32_t serverDate, TPeriodChoice choice);
    //! The period of the edits as packed dates (from, to), each part read
    //! as a number; a date with a part the date setters refuse is 0.
    static std::pair<std::int32_t, std::int32_t> PeriodOf(const TPeriodTexts& texts);

    //! "10:05:00" of seconds after midnight.
    static std::string IntervalLabel(int seconds);
    //! "5-03-2009" of a packed date.
    static std::string DayLabel(std::int32_t date);

private:
    void CloseInterval();
    //! Draws a position with the volume gathered; a fresh volume unless it grows.
    void Draw(int x, std::string label, double price, double open, double high, double low, double close);
    int BucketOf(int seconds) const;

    IChartView& view_;
    bool history_ = false;
    bool growing_ = false;
    int interval_ = 60;
    //! Seconds after midnight of interval 0's start; 0 until a deal sets
    //! it, so a deal in minute 00:00 leaves it for the next deal to set.
    int origin_ = 0;
    int bucket_ = 0;
    double volume_ = 0;
    double open_ = 0, high_ = 0, low_ = NoLow, last_ = 0;
    int dayCount_ = 0;

    static constexpr double NoLow = 2147483647.0;
};
