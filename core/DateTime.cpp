/*
 * Converts dates and times between their packed 32-bit form, calendar dates and text, and checks
 * typed dates and times. RawDate and Pack are the two ends of one byte layout that dates and times
 * share, and the texts are put together by Join3. Day arithmetic goes through Date1ToCalendar,
 * which throws on an impossible date, whereas DateToText prints whatever parts a nonzero value
 * holds. Server values come from the session context, local ones from Clock.
 */
#include "core/DateTime.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/Str.h"

using namespace std::chrono;

int32_t ServerDate() { return SessionContext().ServerDate(); }
int32_t ServerTime() { return SessionContext().ServerTime(); }

namespace {

// v as "%0*d" prints it: the sign counts towards the width.
std::string Zero(int v, int width) {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, std::abs(static_cast<long>(v)));
    std::string text = v < 0 ? "-" : "";
    // With width 4, -5 has a length of 2 including its sign, so two zeros are added and the text
    // is "-005". A number longer than the width is not cut.
    const int len = static_cast<int>(r.ptr - digits) + static_cast<int>(text.size());
    text.append(static_cast<size_t>(std::max(width - len, 0)), '0');
    return text.append(digits, r.ptr);
}

std::string Join3(int a, int b, int c, char sep, int lastWidth) {
    return Zero(a, 2) + sep + Zero(b, 2) + sep + Zero(c, lastWidth);
}

std::string ClockText(const LocalTime& t) { return Join3(t.hour, t.minute, t.second, ':', 2); }

std::string DotsText(int day, int month, int year) { return Join3(day, month, year, '.', 4); }

// The parts of a packed date as they lie in memory, without checks.
TDate1 RawDate(int32_t packed) {
    // Unsigned, so that the shifts bring in no sign bits. For example 0x07E8030F splits into day
    // 15, month 3 and year 2024.
    const auto bits = static_cast<uint32_t>(packed);
    TDate1 d;
    d.Day = static_cast<int8_t>(bits & 0xFF);
    d.Month = static_cast<int8_t>((bits >> 8) & 0xFF);
    d.Year = static_cast<int16_t>(bits >> 16);
    return d;
}

// Bytes 0 and 1 signed 8-bit, bytes 2 and 3 a signed 16-bit word, read as
// one little-endian 32-bit value.
int32_t Pack(int8_t low, int8_t middle, int16_t high) {
    // Each part passes through the unsigned type of its own width first; otherwise a negative low
    // byte would be sign-extended and overwrite the parts above it. A low byte of -1 must give
    // 0x000000FF, not 0xFFFFFFFF.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(middle)) << 8 |
                                static_cast<uint8_t>(low));
}

// The lower limits are tested on the signed numbers, because the casts to unsigned wrap a negative
// month or day. date.ok() then catches a month above 12 and a day past the month's end, such as 31
// April.
year_month_day Calendar(int year, int month, int day) {
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // The text of the failed date conversion that callers have always seen.
    if (year < 1 || year > 9999 || month < 1 || day < 1 || !date.ok())
        throw Exception("Invalid argument to date encode");
    return date;
}

}  // namespace

TDate1::TDate1(int32_t packed) {
    if (packed == 0) return;
    const TDate1 raw = RawDate(packed);
    SetDay(raw.Day);
    SetMonth(raw.Month);
    SetYear(raw.Year);
    // The setters skip a bad day or month and shift a short year, so packing again shows whether
    // anything changed. A packed year of 24 becomes 2024, differs from the input and clears the
    // whole date.
    if (Packed() != packed) *this = TDate1();
}

TDate1::TDate1(year_month_day date)
    : Day(static_cast<int8_t>(static_cast<unsigned>(date.day()))),
      Month(static_cast<int8_t>(static_cast<unsigned>(date.month()))),
      Year(static_cast<int16_t>(static_cast<int>(date.year()))) {}

TDate1::TDate1(const LocalTime& t)
    : Day(static_cast<int8_t>(t.day)), Month(static_cast<int8_t>(t.month)), Year(static_cast<int16_t>(t.year)) {}

void TDate1::SetDay(int d) {
    if (d >= 1 && d <= 31) Day = static_cast<int8_t>(d);
}

void TDate1::SetMonth(int m) {
    if (m >= 1 && m <= 12) Month = static_cast<int8_t>(m);
}

void TDate1::SetYear(int y) {
    // The order matters, as the second test sees the result of the first: 24 becomes 1924 and then
    // 2024, while 85 stops at 1985.
    if (y < 100) y += 1900;
    if (y < 1980) y += 100;
    Year = static_cast<int16_t>(y);
}

int32_t TDate1::Packed() const { return Pack(Day, Month, Year); }

std::string TDate1::Text() const { return Join3(Day, Month, Year, '/', 4); }

TTime1::TTime1(int32_t packed) {
    const TDate1 raw = RawDate(packed);  // the same byte layout
    Second = raw.Day;
    Minute = raw.Month;
    Hour = raw.Year;
}

TTime1::TTime1(const LocalTime& t)
    : Second(static_cast<int8_t>(t.second)), Minute(static_cast<int8_t>(t.minute)),
      Hour(static_cast<int16_t>(t.hour)) {}

int32_t TTime1::Packed() const { return Pack(Second, Minute, Hour); }

std::string TTime1::Text() const { return Join3(Hour, Minute, Second, ':', 2); }

void TTime1::Tick() {
    // Each field carries at the moment it reaches its limit; a field past
    // its limit already (a time read from elsewhere) counts on.
    if (++Second != 60) return;
    Second = 0;
    if (++Minute != 60) return;
    Minute = 0;
    if (++Hour != 24) return;
    Hour = 0;
}

int32_t MakeDate1(int day, int month, int year) {
    TDate1 d;
    d.SetDay(day);
    d.SetMonth(month);
    d.SetYear(year);
    // Comparing with the arguments reveals what the setters altered: a year given as 24 is stored
    // as 2024, so the result is 0.
    return d.Day == day && d.Month == month && d.Year == year ? d.Packed() : 0;
}

std::string DateToText(int32_t packed) {
    if (packed == 0) return "--.--.----";
    const TDate1 d = RawDate(packed);
    return DotsText(d.Day, d.Month, d.Year);
}

year_month_day Date1ToCalendar(int32_t packed) {
    const TDate1 d = RawDate(packed);
    return Calendar(d.Year, d.Month, d.Day);
}

int DaysToServerDate(int32_t packed) {
    const sys_days date{Date1ToCalendar(packed)};
    const sys_days server{Date1ToCalendar(ServerDate())};
    // Both dates are day counts by now, so month lengths and leap days are included: from 28
    // February 2024 to a server date of 1 March 2024 is 2. A date after the server date gives a
    // negative number.
    return static_cast<int>((server - date).count());
}

int32_t ServerDateMinusDays(int n) {
    const sys_days server{Date1ToCalendar(ServerDate())};
    return TDate1(year_month_day{server - days(n)}).Packed();
}

std::string TimeToText(int32_t packed) {
    // Has to come before the split, since all three fields of -1 are -1 and would print as
    // "-1:-1:-1". Unlike a date, 0 is a real value here, midnight.
    if (packed == -1) return "--:--:--";
    return TTime1(packed).Text();
}

std::string SysTimeText() { return ClockText(Clock().Now()); }

TTime1 SubTime1(TTime1 a, TTime1 b) {
    int s = a.Second - b.Second;
    int m = a.Minute - b.Minute;
    int h = a.Hour - b.Hour;
    // Seconds go first, because their borrow can push the minutes below zero. For 10:00:05 minus
    // 09:58:10 the seconds become 55, the minutes -59 and then 1, the hours 0, which gives
    // 00:01:55.
    if (s < 0) {
        s += 60;
        --m;
    }
    if (m < 0) {
        m += 60;
        --h;
    }
    TTime1 r;
    r.Second = static_cast<int8_t>(s);
    r.Minute = static_cast<int8_t>(m);
    r.Hour = static_cast<int16_t>(h);
    return r;
}

int SecondsBetween(const LocalTime& from, const LocalTime& to) {
    // An interval across midnight comes out negative: from 23:59:50 to 00:00:10 is -86380, not 20.
    return (to.hour - from.hour) * 3600 + (to.minute - from.minute) * 60 + (to.second - from.second);
}

std::string FormatDateDots(year_month_day date) {
    return DotsText(static_cast<int>(static_cast<unsigned>(date.day())),
                    static_cast<int>(static_cast<unsigned>(date.month())), static_cast<int>(date.year()));
}

std::string FormatDateYmd(year_month_day date) {
    // The remainder keeps the sign of the year, so 100 is added and the remainder taken again to
    // stay within 0..99.
    const int yy = (static_cast<int>(date.year()) % 100 + 100) % 100;
    return Join3(yy, static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())), '-', 2);
}

std::string TodayText() {
    const LocalTime t = Clock().Now();
    return DotsText(t.day, t.month, t.year);
}

std::string TimeNowText() { return ClockText(Clock().Now()); }

std::string CurTimeText() { return TimeNowText(); }

std::string NowText() {
    // One reading, so that a call at midnight cannot join today's time to
    // yesterday's date.
    const LocalTime t = Clock().Now();
    return DotsText(t.day, t.month, t.year) + ' ' + ClockText(t);
}

// Before the server's first time both values are 0, which reads "--.--.---- 00:00:00".
std::string ServerNowText() { return DateToText(ServerDate()) + ' ' + TimeToText(ServerTime()); }

bool IsLeapYearAhead(int32_t tradeDate) {
    const year_month_day trade = Date1ToCalendar(tradeDate);
    const year_month_day later = trade + years(1);
    if (!later.ok()) return true;  // 29 February has no day a year later
    // From 1 March 2023 to 1 March 2024 is 366 days, so true; from 1 March 2024 to 1 March 2025 is
    // 365, so false, although 2024 is a leap year.
    return (sys_days{later} - sys_days{trade}).count() != 365;
}

bool IsLeapYear(int32_t tradeDate) {
    const year_month_day trade = Date1ToCalendar(tradeDate);
    // Measures from 1 January to 1 January, so the day and month of the trading date play no part:
    // 1 March 2024 gives true here.
    const auto jan1 = sys_days{trade.year() / January / 1};
    const auto next = sys_days{(trade.year() + years(1)) / January / 1};
    return (next - jan1).count() != 365;
}

bool BadTimeEdits(std::string_view hours, std::string_view minutes) {
    const int h = TextToInt(hours);
    const int m = TextToInt(minutes);
    const bool bad = BadNumberText(hours, false, false) || BadNumberText(minutes, false, false) || h < 0 ||
                     h > 23 || m < 0 || m > 59;
    if (bad) MsgBox(Str(767), {}, MB_OK);
    return bad;
}

bool BadDateEdits(std::string_view year, std::string_view month, std::string_view day, int32_t tradeDate,
                  bool& externOrder, bool showExternErrors) {
    const int y = TextToInt(year);
    const int m = TextToInt(month);
    const int d = TextToInt(day);
    auto badPart = [](std::string_view text, int v, int lo, int hi) {
        return BadNumberText(text, false, false) || v < lo || v > hi;
    };
    bool bad = badPart(day, d, 1, 31) || badPart(month, m, 1, 12) || badPart(year, y, 1900, 2100);
    // The month's length is judged whatever the parts gave: a February text
    // always asks the trading date (which raises while that is no date).
    if ((m == 4 || m == 6 || m == 9 || m == 11) && d > 30) bad = true;
    if (m == 2) {
        // February is as long as in the twelve months after the trading
        // date, whatever year is typed.
        const int february = IsLeapYearAhead(tradeDate) ? 29 : 28;
        if (d > february) bad = true;
    }
    if (!bad) return false;
    if (!externOrder)
        MsgBox(Str(766), {}, MB_OK);
    else if (showExternErrors)
        MsgBox(Str(874), {}, MB_OK);
    // Cleared even when no box was shown, so a later bad check with the same variable shows the
    // ordinary date message.
    externOrder = false;
    return true;
}
