/*
 * Checks the packed dates and times, the day arithmetic on the server date, the text formats, the
 * leap-year tests and the checks of typed times and dates. A packed value holds its largest unit
 * in the high bits: year, month, day or hour, minute, second. Tests that depend on the server's
 * date or the local clock use a fixture that resets the one and replaces the other; the rest work
 * on plain values. The edit checks also record message boxes, since a bad entry is reported in a
 * box as well as in the result.
 */
#include "core/DateTime.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "tests/support/TestEnv.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

using namespace std::chrono;

namespace {

// Packed(5, 3, 2024) is 0x07E80305. Nothing is checked here, so the tests can build values that
// MakeDate1 refuses.
constexpr int32_t Packed(int day, int month, int year) { return year << 16 | month << 8 | day; }
// PackedTime(9, 5, 7) is 0x090507.
constexpr int32_t PackedTime(int h, int m, int s) { return h << 16 | m << 8 | s; }

constexpr int32_t kAhead = Packed(1, 3, 2023);  // 29 February 2024 lies ahead
// 29 February 2024 is just past, and February 2025 has 28 days.
constexpr int32_t kNoneAhead = Packed(1, 3, 2024);

// Wraps the packed value without a check, so tests can also start from fields past their limits.
TTime1 Time(int h, int m, int s) { return TTime1(PackedTime(h, m, s)); }

// The server's date and time, and the local clock, belong to the whole
// program: every test here starts from none and leaves none.
class DateTimeTest : public ::testing::Test {
protected:
    //! The session that holds the user's kind and the server's clock.
    testenv::ContextSession ownSession_;
    void SetUp() override {
        testenv::SetServerDate(0);
        testenv::SetServerTime(0);
        // InstallPart returns the clock that was there before, which TearDown needs to put back.
        previous_ = InstallPart(&TProgramParts::Clock, &clock_);
    }
    void TearDown() override {
        testenv::SetServerDate(0);
        testenv::SetServerTime(0);
        // clock_ dies with the fixture, so the program must stop pointing to it before then.
        InstallPart(&TProgramParts::Clock, previous_);
    }
    FakeClock clock_;

private:
    IClock* previous_ = nullptr;
};

}  // namespace

// ---- packed dates ----

struct MakeDateCase {
    // An expected value of 0 means that the date is refused.
    int day, month, year;
    int32_t expected;
};

class MakeDate1Test : public ::testing::TestWithParam<MakeDateCase> {};

// A part that would be stored differently from what was given makes the whole date 0: year 24
// would be stored as 2024 and 1975 as 2075, so neither is accepted.
TEST_P(MakeDate1Test, KeepsOnlyPartsStoredAsGiven) {
    const MakeDateCase& c = GetParam();
    EXPECT_EQ(MakeDate1(c.day, c.month, c.year), c.expected);
    // Splitting the packed value agrees: a good date survives, a bad one was never made.
    EXPECT_EQ(TDate1(Packed(c.day, c.month, c.year)).Packed(), c.expected);
}

// The first expected value is written out with sums instead of Packed, so it checks the bit layout
// apart from that helper. 31 February passes because only the ranges of the parts are tested; the
// calendar comes in with DaysToServerDate, which throws for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeDate1Test,
    ::testing::Values(MakeDateCase{29, 2, 2023, (2023 << 16) + (2 << 8) + 29},  // no month-length test
                      MakeDateCase{31, 2, 2024, Packed(31, 2, 2024)},
                      MakeDateCase{1, 1, 1980, Packed(1, 1, 1980)},
                      MakeDateCase{31, 12, 2079, Packed(31, 12, 2079)},
                      MakeDateCase{1, 1, 24, 0},      // two-digit year becomes 2024
                      MakeDateCase{1, 1, 1975, 0},    // below 1980 moves a century up
                      MakeDateCase{1, 13, 2024, 0},   // month out of range
                      MakeDateCase{0, 1, 2024, Packed(0, 1, 2024)},  // an empty part is kept as given
                      MakeDateCase{-1, 1, 2024, 0},   // day out of range
                      MakeDateCase{32, 1, 2024, 0}));

TEST(TDate1Test, ZeroIsNoDate) {
    EXPECT_EQ(TDate1(0).Packed(), 0);
    // An empty date is shown as dashes in the same width as a real one.
    EXPECT_EQ(DateToText(0), "--.--.----");
}

TEST(TDate1Test, SetYearMapsTwoDigitYearsAndOldYears) {
    // Years 0 to 79 go to 2000 to 2079 and 80 to 99 go to 1980 to 1999. A full year below 1980
    // moves up a hundred, so 1975 becomes 2075.
    const struct {
        int given, stored;
    } cases[] = {{0, 2000}, {24, 2024}, {79, 2079}, {80, 1980}, {99, 1999}, {1975, 2075}, {1980, 1980}, {2024, 2024}};
    for (const auto& c : cases) {
        TDate1 d;
        d.SetYear(c.given);
        EXPECT_EQ(d.Year, c.stored) << c.given;
    }
}

TEST(TDate1Test, SettersKeepThePartOnABadValue) {
    TDate1 d;
    d.SetDay(5);
    d.SetMonth(3);
    // A value out of range is ignored, neither clamped nor stored as zero, so day 5 and month 3
    // must survive these two calls.
    d.SetDay(32);
    d.SetMonth(0);
    EXPECT_EQ(d.Day, 5);
    EXPECT_EQ(d.Month, 3);
}

TEST(TDate1Test, LayoutIsDayMonthYearLittleEndian) {
    TDate1 d;
    d.SetDay(5);
    d.SetMonth(3);
    d.SetYear(2024);
    unsigned char bytes[4];
    // Reads the object as raw memory, so it fixes the order of the fields and not just what
    // Packed() returns. For 2024, which is 0x07E8, the third byte is 0xE8 and the fourth 0x07.
    std::memcpy(bytes, &d, 4);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[1], 3);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 2024);
    EXPECT_EQ(d.Packed(), Packed(5, 3, 2024));
    // The two texts differ in their separators: Text() writes slashes, DateToText dots.
    EXPECT_EQ(d.Text(), "05/03/2024");
    EXPECT_EQ(DateToText(d.Packed()), "05.03.2024");
}

TEST(TDate1Test, FromCalendarAndLocalTime) {
    EXPECT_EQ(TDate1(2024y / March / 5).Packed(), Packed(5, 3, 2024));
    // The fields of LocalTime run from year to millisecond, so 2026, 1, 5 is 5 January.
    EXPECT_EQ(TDate1(LocalTime{2026, 1, 5, 10, 0, 0, 0}).Packed(), Packed(5, 1, 2026));
}

// ---- packed times ----

TEST(TTime1Test, TextAndNoTime) {
    // No time is -1 and not 0, because 0 is a real time, midnight.
    EXPECT_EQ(TimeToText(-1), "--:--:--");
    EXPECT_EQ(TimeToText(PackedTime(9, 5, 7)), "09:05:07");
    EXPECT_EQ(Time(9, 5, 7).Packed(), PackedTime(9, 5, 7));
    // Milliseconds are dropped, not rounded: 59.999 seconds stay 59.
    EXPECT_EQ(TTime1(LocalTime{2026, 1, 5, 13, 4, 59, 999}).Text(), "13:04:59");
}

// A field carries when adding one makes it exactly 60, or 24 for hours. Second 59 reaches 60 and
// carries, but 70 becomes 71 and stays; in 10:75:59 the seconds carry, yet minute 76 does not pass
// on to the hour.
TEST(TTime1Test, TickCarriesIntoMinutesHoursAndWrapsAtMidnight) {
    const struct {
        int32_t before, after;
    } cases[] = {
        {PackedTime(23, 59, 59), PackedTime(0, 0, 0)},
        {PackedTime(10, 59, 59), PackedTime(11, 0, 0)},
        {PackedTime(10, 0, 59), PackedTime(10, 1, 0)},
        {PackedTime(10, 0, 58), PackedTime(10, 0, 59)},
        // A field past its limit counts on; only reaching the limit carries.
        {PackedTime(10, 0, 70), PackedTime(10, 0, 71)},
        {PackedTime(10, 75, 59), PackedTime(10, 76, 0)},
        {PackedTime(25, 59, 59), PackedTime(26, 0, 0)},
    };
    for (const auto& c : cases) {
        TTime1 t(c.before);
        t.Tick();
        EXPECT_EQ(t.Packed(), c.after) << TimeToText(c.before);
    }
}

TEST(TTime1Test, SubTime1BorrowsFieldByField) {
    // 5 - 10 gives -5, so 60 is added and a minute borrowed: 55. The minutes are then 0 - 1 - 59 =
    // -60, which becomes 0 with an hour borrowed, and the hours 10 - 1 - 9 = 0.
    EXPECT_EQ(SubTime1(Time(10, 0, 5), Time(9, 59, 10)).Packed(), PackedTime(0, 0, 55));
    EXPECT_EQ(SubTime1(Time(12, 30, 30), Time(10, 15, 10)).Packed(), PackedTime(2, 15, 20));
    // A later b leaves negative hours.
    const TTime1 back = SubTime1(Time(10, 0, 0), Time(10, 0, 1));
    // Only the hour goes negative: -1 hour plus 59 minutes and 59 seconds is the true difference
    // of -1 second. The fields must be read together to get the sign right.
    EXPECT_EQ(back.Hour, -1);
    EXPECT_EQ(back.Minute, 59);
    EXPECT_EQ(back.Second, 59);
}

TEST(TTime1Test, SecondsBetweenIgnoresDatesAndMilliseconds) {
    EXPECT_EQ(SecondsBetween({2026, 1, 5, 9, 0, 0, 900}, {2026, 1, 5, 10, 1, 2, 0}), 3662);
    // Two minutes across midnight come out as 60 - 86340 = -86280, since only the times of day are
    // subtracted. A caller that may cross midnight has to add 86400 to get 120.
    EXPECT_EQ(SecondsBetween({2026, 1, 5, 23, 59, 0, 0}, {2026, 1, 6, 0, 1, 0, 0}), -86280);
}

// ---- the server date ----

TEST_F(DateTimeTest, DaysToServerDateCountsWholeDays) {
    testenv::SetServerDate(Packed(1, 3, 2024));
    EXPECT_EQ(DaysToServerDate(Packed(28, 2, 2024)), 2);  // over 29 February
    EXPECT_EQ(DaysToServerDate(Packed(1, 3, 2024)), 0);
    // The span contains 29 February 2024, hence 366 and not 365. A date after the server's gives a
    // negative count.
    EXPECT_EQ(DaysToServerDate(Packed(1, 3, 2023)), 366);
    EXPECT_EQ(DaysToServerDate(Packed(11, 3, 2024)), -10);
}

TEST_F(DateTimeTest, DaysToServerDateRefusesInvalidDates) {
    testenv::SetServerDate(Packed(1, 3, 2024));
    EXPECT_THROW(DaysToServerDate(0), Exception);
    // The value packs without complaint but is no day of the calendar, so the conversion throws
    // instead of sliding into March.
    EXPECT_THROW(DaysToServerDate(Packed(31, 2, 2024)), Exception);
    EXPECT_THROW(DaysToServerDate(Packed(1, 13, 2024)), Exception);
    testenv::SetServerDate(0);  // no time letter yet
    EXPECT_THROW(DaysToServerDate(Packed(1, 3, 2024)), Exception);
}

TEST_F(DateTimeTest, ServerDateMinusDays) {
    testenv::SetServerDate(Packed(1, 3, 2024));
    EXPECT_EQ(ServerDateMinusDays(1), Packed(29, 2, 2024));
    // One day back is 29 February, and 26 more lead to the 3rd.
    EXPECT_EQ(ServerDateMinusDays(27), Packed(3, 2, 2024));
    // A negative count goes forward: 31 days after 1 March is 1 April.
    EXPECT_EQ(ServerDateMinusDays(-31), Packed(1, 4, 2024));
    EXPECT_EQ(ServerDateMinusDays(366), Packed(1, 3, 2023));
    testenv::SetServerDate(0);
    EXPECT_THROW(ServerDateMinusDays(1), Exception);
}

TEST_F(DateTimeTest, ServerNowTextJoinsDateAndTime) {
    // SetUp has left both at 0: that is no date, hence the dashes, but it is a valid time,
    // midnight.
    EXPECT_EQ(ServerNowText(), "--.--.---- 00:00:00");
    testenv::SetServerDate(Packed(7, 11, 2025));
    testenv::SetServerTime(PackedTime(8, 3, 1));
    EXPECT_EQ(ServerNowText(), "07.11.2025 08:03:01");
}

// ---- texts of the local clock and of calendar dates ----

TEST_F(DateTimeTest, LocalClockTexts) {
    // All five texts read the installed clock, so a fixed moment gives fixed texts; the half
    // second is dropped.
    clock_.Set({2024, 2, 9, 7, 5, 3, 500});
    EXPECT_EQ(SysTimeText(), "07:05:03");
    EXPECT_EQ(TimeNowText(), "07:05:03");
    EXPECT_EQ(CurTimeText(), "07:05:03");
    EXPECT_EQ(TodayText(), "09.02.2024");
    EXPECT_EQ(NowText(), "09.02.2024 07:05:03");
}

TEST(DateTextTest, FixedFormatsOfCalendarDates) {
    EXPECT_EQ(FormatDateDots(2024y / March / 5), "05.03.2024");
    EXPECT_EQ(FormatDateDots(1999y / December / 31), "31.12.1999");
    EXPECT_EQ(FormatDateYmd(2024y / March / 5), "24-03-05");
    // The year keeps its leading zero, so 2000 gives "00".
    EXPECT_EQ(FormatDateYmd(2000y / January / 1), "00-01-01");
}

// ---- leap years on the trading date ----

struct LeapCase {
    int32_t tradeDate;
    // ahead is the answer expected of IsLeapYearAhead, year that of IsLeapYear, both for the same
    // trading date.
    bool ahead, year;
};

class LeapYearTest : public DateTimeTest, public ::testing::WithParamInterface<LeapCase> {};

TEST_P(LeapYearTest, OnTheTradingDate) {
    EXPECT_EQ(IsLeapYearAhead(GetParam().tradeDate), GetParam().ahead);
    EXPECT_EQ(IsLeapYear(GetParam().tradeDate), GetParam().year);
}

// Up to 29 February the trading year's own February counts, from 1 March the next year's: 1 March
// 2023 looks at 2024, 28 February 2023 at 2023. The year 1900 must be taken as it is; moved up a
// century, as TDate1 does with 1975, it would become 2000 and count as a leap year.
INSTANTIATE_TEST_SUITE_P(Cases, LeapYearTest,
                         ::testing::Values(LeapCase{Packed(1, 3, 2023), true, false},
                                           LeapCase{Packed(1, 3, 2024), false, true},
                                           LeapCase{Packed(29, 2, 2024), true, true},  // no 29 February 2025
                                           LeapCase{Packed(28, 2, 2024), true, true},
                                           LeapCase{Packed(28, 2, 2023), false, false},
                                           LeapCase{Packed(15, 6, 1900), false, false},
                                           LeapCase{Packed(15, 6, 2000), false, true}));

TEST_F(DateTimeTest, LeapTestsNeedATradingDate) {
    EXPECT_THROW(IsLeapYearAhead(0), Exception);
    EXPECT_THROW(IsLeapYear(0), Exception);
}

// ---- edit checks ----

class EditCheckTest : public DateTimeTest {
protected:
    // Catches the box a bad entry brings up, so that the tests can count the boxes and compare
    // their texts.
    testenv::FakeMessageBoxes boxes_;
    testenv::FakeSystemLog log_;
};

TEST_F(EditCheckTest, BadTimeEdits) {
    // Hours run from 0 to 23 and minutes from 0 to 59. Blanks around the digits are accepted; a
    // sign, a letter or a decimal point makes the entry bad.
    const struct {
        const char *hours, *minutes;
        bool bad;
    } cases[] = {
        {"10", "30", false}, {"0", "0", false}, {"23", "59", false}, {" 9", "5 ", false},
        {"24", "00", true},  {"23", "60", true}, {"1a", "00", true}, {"-1", "0", true},
        {"12", "3.5", true},
    };
    for (const auto& c : cases) {
        // The fake collects boxes over the whole loop, so each case has to start from an empty
        // list for the count to be 0 or 1.
        boxes_.shown.clear();
        EXPECT_EQ(BadTimeEdits(c.hours, c.minutes), c.bad) << c.hours << ":" << c.minutes;
        ASSERT_EQ(boxes_.shown.size(), c.bad ? 1u : 0u);
        if (c.bad) {
            EXPECT_EQ(boxes_.shown[0].text, Str(767));
            EXPECT_EQ(boxes_.shown[0].caption, Str(736));
            EXPECT_EQ(boxes_.shown[0].flags, unsigned(MB_OK));
        }
    }
}

struct DateEditCase {
    // The texts stand in the order BadDateEdits takes them, year first, unlike Packed, which
    // starts with the day.
    const char *year, *month, *day;
    int32_t tradeDate;
    bool bad;
};

class BadDateEditsTest : public EditCheckTest, public ::testing::WithParamInterface<DateEditCase> {};

TEST_P(BadDateEditsTest, JudgesTheDate) {
    const DateEditCase& c = GetParam();
    // With the flag off, a bad date is reported with text 766; the other outcomes have a test of
    // their own below.
    bool externOrder = false;
    EXPECT_EQ(BadDateEdits(c.year, c.month, c.day, c.tradeDate, externOrder, false), c.bad);
    ASSERT_EQ(boxes_.shown.size(), c.bad ? 1u : 0u);
    if (c.bad) {
        EXPECT_EQ(boxes_.shown[0].text, Str(766));
        EXPECT_EQ(boxes_.shown[0].caption, Str(736));
    }
}

// Typed years are accepted from 1900 to 2100 and are not completed: "24" is bad here, although
// SetYear would make it 2024. Day 29 in February passes when the trading date has a leap day
// ahead, and day 30 fails in any case.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDateEditsTest,
    ::testing::Values(DateEditCase{"2024", "3", "15", kAhead, false},
                      DateEditCase{"2024", " 3", "5 ", kAhead, false},
                      DateEditCase{"1900", "1", "1", kAhead, false},
                      DateEditCase{"2100", "12", "31", kAhead, false},
                      DateEditCase{"2024", "1", "32", kAhead, true},
                      DateEditCase{"2024", "1", "0", kAhead, true},
                      DateEditCase{"2024", "1", "", kAhead, true},
                      DateEditCase{"2024", "1", "1a", kAhead, true},
                      DateEditCase{"2024", "13", "1", kAhead, true},
                      DateEditCase{"2024", "-1", "1", kAhead, true},
                      DateEditCase{"1899", "1", "1", kAhead, true},
                      DateEditCase{"2101", "1", "1", kAhead, true},
                      DateEditCase{"24", "1", "1", kAhead, true},
                      DateEditCase{"2024", "4", "30", kAhead, false},
                      DateEditCase{"2024", "4", "31", kAhead, true},
                      DateEditCase{"2024", "6", "31", kAhead, true},
                      DateEditCase{"2024", "9", "31", kAhead, true},
                      DateEditCase{"2024", "11", "31", kAhead, true},
                      DateEditCase{"2024", "12", "31", kAhead, false},
                      DateEditCase{"2024", "2", "30", kAhead, true},      // in every year
                      DateEditCase{"2023", "2", "28", kNoneAhead, false},
                      DateEditCase{"2024", "2", "29", kAhead, false},
                      DateEditCase{"2024", "2", "29", kNoneAhead, true},  // judged by the trading date
                      DateEditCase{"2024", "2", "29", Packed(29, 2, 2024), false},
                      // The year typed does not decide February's length: the trading date does.
                      DateEditCase{"2023", "2", "29", kAhead, false},
                      DateEditCase{"2025", "2", "29", Packed(29, 2, 2024), false},
                      DateEditCase{"2100", "2", "29", kAhead, false},
                      DateEditCase{"2100", "2", "30", kAhead, true}));

TEST_F(EditCheckTest, AGoodDateNeedsNoTradingDateOutsideFebruary) {
    bool externOrder = false;
    // A trading date of 0 would throw if it were asked, so the plain answer proves that it is not
    // needed for May.
    EXPECT_FALSE(BadDateEdits("2024", "5", "29", 0, externOrder, false));
}

TEST_F(EditCheckTest, AnyFebruaryTextAsksTheTradingDateEvenWhenItsPartsAreBad) {
    // Before the trading date is known (0) it is no date: every month-2 text
    // raises the date conversion's error, whatever its day or year holds.
    const struct {
        const char *year, *day;
    } cases[] = {{"2024", "1"}, {"2024", "29"}, {"2024", "30"}, {"2024", "x"}, {"1899", "10"}, {"", ""}};
    for (const auto& c : cases) {
        bool externOrder = true;
        EXPECT_THROW(BadDateEdits(c.year, "2", c.day, 0, externOrder, false), Exception) << c.year << "-2-" << c.day;
        EXPECT_TRUE(externOrder) << "the flag is left as it was";
    }
    // The exception leaves the check before any box is shown. This has to be tested before the
    // March call below, which does bring one up.
    EXPECT_TRUE(boxes_.shown.empty());
    // Another month never asks it, bad day or not.
    bool externOrder = false;
    EXPECT_TRUE(BadDateEdits("2024", "3", "32", 0, externOrder, false));
}

TEST_F(EditCheckTest, ExternOrderDecidesTheMessageAndIsClearedOnError) {
    // With the flag off the usual text 766 appears whatever showExtern says. With the flag on,
    // showExtern chooses between text 874 and no box at all. A bad date clears the flag in each
    // case, also when nothing is shown, so a caller that still needs it must read it before the
    // call.
    const struct {
        bool externOrder, showExtern;
        const char* day;
        int message;  // 0: no box
        bool flagAfter;
    } cases[] = {
        {false, false, "32", 766, false},
        {false, true, "32", 766, false},
        {true, true, "32", 874, false},
        {true, false, "32", 0, false},
        {true, true, "15", 0, true},  // a good date leaves the flag to its setter
        {false, true, "15", 0, false},
    };
    for (const auto& c : cases) {
        boxes_.shown.clear();
        // The check changes the flag through a reference, so it gets a copy and the table stays as
        // written.
        bool flag = c.externOrder;
        BadDateEdits("2024", "3", c.day, kAhead, flag, c.showExtern);
        EXPECT_EQ(flag, c.flagAfter);
        ASSERT_EQ(boxes_.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes_.shown[0].text, Str(c.message));
        }
    }
}
