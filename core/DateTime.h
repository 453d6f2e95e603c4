#pragma once
// Dates and times of day as they travel on the wire, in items and in the
// trade library's records (packed into 32 bits), the texts made of them, the
// date and time the server gave us, and the checks of date and time edits.
// Calendar arithmetic works on std::chrono dates; the local clock is read
// through Clock() (core/ProgramParts.h) so that tests can set it. The
// trading date is the session's (TSessionState::TradeDate).
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

//! The server's date and time of day of the session in force, packed as
//! TDate1 and TTime1 (TSessionState::ServerDate, ServerTime); 0 until its
//! first time letter and without a session.
int32_t ServerDate();
int32_t ServerTime();

//! A date in 4 bytes: day, month (signed bytes), year (signed 16 bits,
//! little-endian). Read as one 32-bit value: year << 16 + month << 8 + day;
//! 0 is no date.
struct TDate1 {
    int8_t Day = 0;
    int8_t Month = 0;
    int16_t Year = 0;

    TDate1() = default;
    //! The parts of a packed value through the setters; all zero when any
    //! part comes out changed (out of range, or a year not given in full).
    explicit TDate1(int32_t packed);
    //! The day, month and year of a calendar date (stored as they are).
    explicit TDate1(std::chrono::year_month_day date);
    explicit TDate1(const LocalTime& t);

    //! Stores d when 1 <= d <= 31, else keeps the day.
    void SetDay(int d);
    //! Stores m when 1 <= m <= 12, else keeps the month.
    void SetMonth(int m);
    //! Below 100 adds 1900, then below 1980 adds 100: two-digit years fall
    //! into 1980..2079 (and 1975 becomes 2075).
    void SetYear(int y);

    int32_t Packed() const;
    //! "dd/mm/yyyy".
    std::string Text() const;
};
static_assert(sizeof(TDate1) == 4);

//! A time of day in 4 bytes: second, minute (signed bytes), hour (signed 16
//! bits). Read as one 32-bit value: hour << 16 + minute << 8 + second; where a
//! time may be absent, -1 is no time.
struct TTime1 {
    int8_t Second = 0;
    int8_t Minute = 0;
    int16_t Hour = 0;

    TTime1() = default;
    //! Splits a packed value as it lies in memory, without checks.
    explicit TTime1(int32_t packed);
    explicit TTime1(const LocalTime& t);

    int32_t Packed() const;
    //! "hh:mm:ss".
    std::string Text() const;
    //! One second forward; 23:59:59 becomes 00:00:00. A field carries only
    //! when it reaches 60 (24 for the hours); one already past counts on.
    void Tick();
};
static_assert(sizeof(TTime1) == 4);

//! The packed date of (day, month, year), 0 when any part would not be kept
//! as given (no month-length test: 31 February passes).
int32_t MakeDate1(int day, int month, int year);

//! "dd.mm.yyyy" of the packed parts; "--.--.----" for 0.
std::string DateToText(int32_t packed);

//! The calendar date of a packed date; throws Exception when it is no valid
//! date of years 1..9999 (0 included), as a failed date conversion does.
std::chrono::year_month_day Date1ToCalendar(int32_t packed);

//! Whole days from the date to the server date (ServerDate minus the date);
//! throws Exception when either is no valid date.
int DaysToServerDate(int32_t packed);

//! The packed date n days before the server date; throws Exception when the
//! server date is no valid date.
int32_t ServerDateMinusDays(int n);

//! "hh:mm:ss" of a packed time; "--:--:--" for -1.
std::string TimeToText(int32_t packed);

//! The local clock as "hh:mm:ss".
std::string SysTimeText();

//! a minus b field by field; a negative second or minute field borrows 60
//! once from the next field; the hours may end negative.
TTime1 SubTime1(TTime1 a, TTime1 b);

//! Time of day of `to` minus time of day of `from`, in seconds; dates and
//! milliseconds are ignored.
int SecondsBetween(const LocalTime& from, const LocalTime& to);

//! "dd.mm.yyyy".
std::string FormatDateDots(std::chrono::year_month_day date);
//! "yy-mm-dd".
std::string FormatDateYmd(std::chrono::year_month_day date);
//! Today's local date as "dd.mm.yyyy".
std::string TodayText();
//! The local clock as "hh:mm:ss"; CurTimeText is the same.
std::string TimeNowText();
std::string CurTimeText();
//! "dd.mm.yyyy hh:mm:ss" of one reading of the local clock.
std::string NowText();
//! The server's date and time as last received: DateToText, a blank, TimeToText.
std::string ServerNowText();

//! True when the twelve months after a trading date (packed) hold 366 days
//! (a 29 February lies within them); true on a trading date of 29 February.
//! Throws Exception when the date is no valid date.
bool IsLeapYearAhead(int32_t tradeDate);
//! True when the calendar year of a trading date (packed) has 366 days.
//! Throws Exception when the date is no valid date.
bool IsLeapYear(int32_t tradeDate);

//! Checks the hour and minute edits: digits and blanks only, 0..23 and 0..59.
//! On a bad value shows "Wrong time value entered" and returns true.
bool BadTimeEdits(std::string_view hours, std::string_view minutes);

//! Checks the year, month and day edits of a date: digits and blanks only,
//! day 1..31, month 1..12, year 1900..2100, no day 31 in a 30-day month,
//! no day above 29 in February, and 29 February only when a 29 February
//! lies within the twelve months after the trading date (packed), whatever
//! year is typed. On a bad date returns true after the message: with
//! `externOrder` set (an order taken from the trade library) the order's
//! date message, shown only when `showExternErrors` (the main window's
//! "Ошибки МО на экран" tick), else the date message; `externOrder` is then
//! cleared. A good date leaves `externOrder` alone.
bool BadDateEdits(std::string_view year, std::string_view month, std::string_view day, int32_t tradeDate,
                  bool& externOrder, bool showExternErrors);
