// The price, yield and volume arithmetic on worked cases (trading date
// 14 March 2025, settlement on the trading date, server time 12:00): prices
// and yields to 1e-8, volumes exactly, the 30/360 calendar, the payment-date
// list, and the server figures that must give 0 instead of a hang, a crash
// or a wrong yield.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "market/InstrMath.h"
#include "tests/support/PackedDateTime.h"

namespace {

using instrmath::Days360;
using instrmath::Days360Back;

using testenv::D;
// Checks the bond arithmetic by feeding hand-built terms through price, yield, valuation and
// volume functions and comparing the results with worked figures. Small builders make a discount
// bill, a coupon bond or a bond with a payment list, and With changes single fields on a copy, so
// a case differs from its base only in what it names. The derived constants build on one another
// and must stand in order: C1 before C1e, V1 before V4, V4 before V5. Parameterised tables then
// walk the terms through both directions of the calculation, while single tests cover rounding,
// error raising and bounds. Dates and times are packed integers, with the larger unit in the
// higher bits.
constexpr std::int32_t T(int h, int m) { return h << 16 | m << 8; }
// Packed as year, month and day, this is 0x07E9030E. Most expected figures below count their days
// from it, so moving it changes nearly every worked number.
constexpr std::int32_t Trade = D(2025, 3, 14);

// The neutral base: rate, both correction factors and lot are 1, so a volume is simply price times
// quantity until a case changes a factor. Settlement equals the trading date, so no settlement lag
// enters the day counts.
TBondTerms Bill(std::int32_t close, int basis = 0) {
    TBondTerms t;
    t.CloseDate = close;
    t.Basis = basis;
    t.TradeDate = t.SettleDate = Trade;
    t.ServerTime = T(12, 0);
    t.Kurs = 1;
    t.KorrSwiftCnt = 1;
    t.KorrSwiftPrc = 1;
    t.Atom = 1;
    // Both flags are needed for a day count to the closing date: with either one off,
    // DaysToMaturity gives 0, as its own test shows.
    t.Clearing = t.HasSector = true;
    return t;
}

// Adds coupons to a bill. The tax argument is the yearly coupon in percent, and one payment is
// that figure divided by payCnt: 10 with 2 payments gives 5 per flow. A payCnt of 0 is allowed,
// and on Actual/365 it prices the same as 2.
TBondTerms Bond(std::int32_t close, int basis, double payCnt, double tax) {
    TBondTerms t = Bill(close, basis);
    t.CuponBox = true;
    t.PayCnt = payCnt;
    t.CuponTax = tax;
    return t;
}

// Takes its flows from a packed list instead of stepping back from the closing date. The count
// passed on is 0 because the list supplies the payments. The closing date of 15 June 2026 agrees
// with the last payment date in the lists used below.
TBondTerms DatesBond(const char* compact, int basis) {
    TBondTerms t = Bond(D(2026, 6, 15), basis, 0, 10);
    t.DatesBase = true;
    t.PaymentDates = instrmath::PaymentDates(instrmath::UnpackDates(compact));
    return t;
}

// An end day of 31 counts as 30 whatever the start day is, while the end of February is not raised
// to 30. So 29 February to 31 March is 30 + (30 - 29) = 31, and 28 February to 31 August is 180 +
// 2 = 182. Across years, 14 March 2025 to 15 June 2027 is 27 x 30 + 1 = 811, the exponent's day
// count in the 30/360 coupon cases.
TEST(Days360, CountsByThe30Of360Rule) {
    EXPECT_EQ(Days360(D(2024, 1, 15), D(2024, 3, 31)), 75);
    EXPECT_EQ(Days360(D(2024, 2, 29), D(2024, 3, 31)), 31);
    EXPECT_EQ(Days360(D(2023, 2, 28), D(2023, 8, 31)), 182);
    EXPECT_EQ(Days360(Trade, D(2027, 6, 15)), 811);
    EXPECT_EQ(Days360(Trade, D(2025, 6, 14)), 90);
    EXPECT_EQ(Days360(Trade, D(2026, 8, 31)), 526);
}

// One backward step: n days of the 30/360 calendar from a packed date. The trading date matters
// only through LeapYearAhead, which decides whether a 29 February may come out.
struct Back {
    std::int32_t from;
    int n;
    std::int32_t trade;
    std::int32_t want;
};

class Days360BackCases : public ::testing::TestWithParam<Back> {};

// Compares packed integers rather than calendar dates, because a correct result may be 30
// February, which a conversion to a real date would refuse.
TEST_P(Days360BackCases, StepsBackOnThePackedParts) {
    const Back& b = GetParam();
    EXPECT_EQ(Days360Back(b.from, b.n, instrmath::LeapYearAhead(b.trade)), b.want);
}

// Day 0 becomes day 30 of the month before: 15 January less 45 gives day -30, two borrowed months
// and 30 November. A start on the 31st is not lowered first, so 31 March less 30 is 1 March. In
// the largest step, 2147483647 is 71582788 months and 7 days: the day becomes 15 - 7 = 8 and the
// month June - 4 = February, while the year stops at 0.
INSTANTIATE_TEST_SUITE_P(
    Days360, Days360BackCases,
    ::testing::Values(Back{D(2025, 6, 15), 180, Trade, D(2024, 12, 15)}, Back{D(2025, 6, 30), 90, Trade, D(2025, 3, 30)},
                      Back{D(2025, 1, 15), 45, Trade, D(2024, 11, 30)}, Back{D(2025, 4, 15), 15, Trade, D(2025, 3, 30)},
                      Back{D(2025, 3, 31), 30, Trade, D(2025, 3, 1)},
                      // 30 February: kept as parts, never converted.
                      Back{D(2025, 3, 15), 15, Trade, D(2025, 2, 30)}, Back{D(2025, 5, 30), 90, Trade, D(2025, 2, 30)},
                      // 29 February only when a 29 February lies ahead of the trading date.
                      Back{D(2028, 3, 29), 30, Trade, D(2028, 3, 1)},
                      Back{D(2028, 3, 29), 30, D(2027, 6, 1), D(2028, 2, 29)},
                      // A step of more than a year borrows as many years as it spans.
                      Back{D(2029, 3, 14), 720, Trade, D(2027, 3, 14)}, Back{D(2029, 1, 30), 390, Trade, D(2027, 12, 30)},
                      Back{D(2027, 6, 15), 720000, Trade, D(27, 6, 15)},
                      // Before the first year every date is the same: year 0.
                      Back{D(2027, 6, 15), 2147483647, Trade, D(0, 2, 8)}));

// Each packed character is one two-digit number in base 36, so F6P reads 15, 06, 25. An entry is a
// pair of such dates, which is why a single date counts as 0 entries and two dates as 1. Entries
// are numbered from 1, and numbers outside the range give 0.
TEST(PaymentDates, UnpackPackAndEntries) {
    EXPECT_EQ(instrmath::UnpackDates("F6PFCO"), "150625;151224;");
    // The trailing FC is an incomplete date and is dropped, not padded.
    EXPECT_EQ(instrmath::UnpackDates("F6PFC"), "150625;");
    // The bracket is the character after Z, so it expands to 36; the expansion does not check that
    // the number can be a year, month or day.
    EXPECT_EQ(instrmath::UnpackDates("1A["), "011036;");
    EXPECT_EQ(instrmath::DateEntryCount("150625;"), 0);
    const std::string one = instrmath::UnpackDates("F6PFCO");
    EXPECT_EQ(instrmath::DateEntryCount(one), 1);
    EXPECT_EQ(instrmath::DateEntry(one, 1), 0x07E9060F);
    EXPECT_EQ(instrmath::DateEntry(one, 2), 0);
    EXPECT_EQ(instrmath::DateEntry(one, 0), 0);
    EXPECT_EQ(instrmath::DateEntryPair(one, 1), (std::array<int, 6>{15, 6, 25, 15, 12, 24}));
    EXPECT_EQ(instrmath::PackDates(one), "F6PFCO");
    const std::string four = instrmath::UnpackDates("FCOF6OF6PFCOFCPF6PF6QFCP");
    // PaymentDates keeps the first date of each pair. The eight dates here form four entries, and
    // the second halves, such as 15 June 2024 in the first pair, do not appear in the result.
    EXPECT_EQ(instrmath::PaymentDates(four),
              (std::vector<std::int32_t>{D(2024, 12, 15), D(2025, 6, 15), D(2025, 12, 15), D(2026, 6, 15)}));
}

TEST(PaymentDates, AnyServerTextKeepsTheLayoutSafe) {
    // Characters outside base 36 expand to three digits or a sign; entries
    // then are no dates, never a read past the text.
    for (const char* text : {"z\xc3\xbf\xc3\xbf", "   ", "!!!", "ЖЖЖF6P", "F6PF", ""}) {
        const std::string expanded = instrmath::UnpackDates(text);
        const int count = instrmath::DateEntryCount(expanded);
        // Runs from 0 to count + 1 on purpose, so both numbers just outside the valid range are
        // asked as well. The results are discarded: the case is about reading malformed text, not
        // about its value.
        for (int k = 0; k <= count + 1; ++k) (void)instrmath::DateEntry(expanded, k);
        EXPECT_NO_THROW((void)instrmath::PaymentDates(expanded)) << text;
    }
    EXPECT_EQ(instrmath::UnpackDates(" "), "");
    // A character that is no digit counts as its code less 55, and a blank is 32 - 55 = -23. The
    // minus sign makes the date longer than six digits, so code reading the expanded text may not
    // assume a fixed width.
    EXPECT_EQ(instrmath::UnpackDates("   "), "-23-23-23;");
    // The second date of the pair is sound, but one bad character in the first is enough for the
    // entry to read as 0.
    EXPECT_EQ(instrmath::DateEntry("1x0625;151224;", 1), 0);
}

// One priced case. The argument is a yield in percent when price is true and a price when it is
// false; want is the opposite figure. A want of 0 stands for "no price" or "no yield".
struct Figure {
    const char* name;
    TBondTerms terms;
    bool price;  // PriceFromDohod, else DohodFromPrice
    double argument;
    double want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Figure.
// Without it a failure would print the raw bytes of the structure instead of the case name.
void PrintTo(const Figure& f, std::ostream* os) { *os << f.name; }

class Figures : public ::testing::TestWithParam<Figure> {};

// The tolerance of 1e-8 matches the decimals written in the table. Yields are found by iteration,
// so the worked yield of a rounded price can be 10.0000005361 rather than 10, and the table states
// that figure.
TEST_P(Figures, MatchTheWorkedCase) {
    const Figure& f = GetParam();
    const double got = f.price ? PriceFromDohod(f.terms, f.argument) : DohodFromPrice(f.terms, f.argument);
    EXPECT_NEAR(got, f.want, 1e-8);
}

// Takes the terms by value, so the shared constants stay unchanged, and returns the altered copy.
// The change is any callable that accepts a TBondTerms reference.
TBondTerms With(TBondTerms t, auto change) {
    change(t);
    return t;
}

// 91 days to closing, which makes the bases easy to tell apart: 100 / (1 + 0.10 x 91 / 365) =
// 97.5675, against 97.5345 with 360 and 97.5610 with 364.
const TBondTerms Z1 = Bill(D(2025, 6, 13));
// 549 days to closing. On Actual/365 with two payments the walk steps 183 days, giving flows at
// 549, 366 and 183 days, each discounted by 1.05 to the power days x 2 / 365. That sums to
// 99.9617852764. These are counted days, not the calendar dates 14 September and 14 March.
const TBondTerms C1 = Bond(D(2026, 9, 14), 0, 2, 10);
const TBondTerms C2 = Bond(D(2027, 6, 15), 1, 2, 8);
// The register date has passed while the next payment lies ahead, so the buyer does not get the
// nearest coupon. The price falls by exactly that flow: 5 / 1.05 ^ (183 x 2 / 365) = 4.7612682727,
// from 99.9617852764 to 95.2005170037.
const TBondTerms C1e = With(C1, [](TBondTerms& t) {
    t.NextPayDate = D(2025, 9, 14);
    t.NoAccrualDate = D(2025, 3, 10);
});
// Register date and trading date coincide, and the register time of 15:00 is after the server time
// of 12:00. This is the one situation in which the two directions of the calculation disagree
// about the coupon.
const TBondTerms C1f = With(C1, [](TBondTerms& t) {
    t.NextPayDate = D(2025, 9, 14);
    t.NoAccrualDate = Trade;
    t.NoAccrualTime = T(15, 0);
});

// With accrued interest the two directions are not mirror images: 99 goes in as a clean price and
// yields 8.8847, while that yield gives back 101.5, the price plus 2.5 accrued. On the 364-day
// year the step is 182 days, so a fourth flow falls 3 days after settlement and lifts the price
// from 99.96 to 104.92. A small change of step can therefore move a figure by a whole coupon.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Figures,
    ::testing::Values(
        Figure{"zero_coupon_actual_365", Z1, true, 10, 97.5674953221},
        Figure{"zero_coupon_back", Z1, false, 97.5674953221, 10.0000000000},
        Figure{"zero_coupon_yield_of_98", Z1, false, 98, 8.1856918592},
        Figure{"zero_coupon_30_360", Bill(D(2025, 9, 14), 1), true, 10, 95.2380952381},
        Figure{"zero_coupon_30_360_yield", Bill(D(2025, 9, 14), 1), false, 95, 10.5263157895},
        Figure{"zero_coupon_actual_360", Bill(D(2025, 6, 13), 2), true, 10, 97.5345434842},
        Figure{"zero_coupon_actual_364", Bill(D(2025, 6, 13), 3), true, 10, 97.5609756098},
        Figure{"zero_coupon_actual_actual_leap_ahead",
               With(Bill(D(2027, 6, 13), 5), [](TBondTerms& t) { t.TradeDate = t.SettleDate = D(2027, 3, 14); }),
               true, 10, 97.5739802719},
        Figure{"zero_coupon_actual_actual", Bill(D(2026, 6, 13), 5), true, 10, 88.8943010229},
        Figure{"stopped_price", With(Z1, [](TBondTerms& t) { t.StopDate = Trade; }), true, 10, 0},
        Figure{"stopped_yield", With(Z1, [](TBondTerms& t) { t.StopDate = Trade; }), false, 97, 0},
        Figure{"maturing_today_price", Bill(Trade), true, 10, 100},
        Figure{"maturing_today_yield_divides_by_zero", Bill(Trade), false, 97, 0},
        Figure{"prices_are_yields", With(Z1, [](TBondTerms& t) { t.VolDoh = true; }), false, 97.1234, 97.1234},
        Figure{"reverse_ranking", With(Z1, [](TBondTerms& t) { t.Obrat = true; }), false, 97.1234, 97.1234},
        Figure{"no_closing_date", Bill(0), true, 10, 0},
        Figure{"coupon_actual_365", C1, true, 10, 99.9617852764},
        Figure{"coupon_back", C1, false, 99.9617852764, 10.0000005361},
        Figure{"coupon_yield_of_par", C1, false, 100, 9.9720080345},
        Figure{"coupon_no_payment_count", With(C1, [](TBondTerms& t) { t.PayCnt = 0; }), true, 10, 99.9617852764},
        Figure{"coupon_accrued_yield", With(C1, [](TBondTerms& t) { t.AccInt = 2.5; }), false, 99, 8.8847340774},
        Figure{"coupon_accrued_price", With(C1, [](TBondTerms& t) { t.AccInt = 2.5; }), true, 8.8847340774,
               101.4999996887},
        Figure{"ex_coupon_price", C1e, true, 10, 95.2005170037},
        Figure{"ex_coupon_yield", C1e, false, 95.2005170037, 10.0000005730},
        // On the register day the price of a yield is ex-coupon whatever the
        // time; the yield of a price only once the register time has come.
        Figure{"register_time_not_reached_price", C1f, true, 10, 95.2005170037},
        Figure{"register_time_passed_price", With(C1f, [](TBondTerms& t) { t.ServerTime = T(16, 0); }), true, 10,
               95.2005170037},
        // Without a register date a bond is never ex-coupon.
        Figure{"no_register_date_price", With(C1e, [](TBondTerms& t) { t.NoAccrualDate = 0; }), true, 10,
               99.9617852764},
        Figure{"no_register_date_yield", With(C1e, [](TBondTerms& t) { t.NoAccrualDate = 0; }), false, 99.9617852764,
               10.0000005361},
        // A payment on the settlement date is behind: the next period's
        // coupon is not taken off.
        Figure{"payment_on_the_settlement_date_price", With(C1e, [](TBondTerms& t) { t.NextPayDate = Trade; }), true,
               10, 99.9617852764},
        // Yields with no price: none, never a negative price.
        Figure{"yield_of_minus_300_percent", C1, true, -300, 0},
        Figure{"zero_coupon_yield_below_the_discount_base", Z1, true, -1000, 0},
        Figure{"register_time_not_reached_yield", C1f, false, 100, 9.9720080345},
        Figure{"register_time_passed_yield", With(C1f, [](TBondTerms& t) { t.ServerTime = T(16, 0); }), false, 100,
               6.5403428932},
        Figure{"coupon_30_360_price", C2, true, 9, 99.9569630469},
        Figure{"coupon_30_360_yield", C2, false, 98.5, 9.7445682554},
        Figure{"coupon_half_years", Bond(D(2026, 9, 14), 4, 0, 10), true, 10, 104.9562491322},
        Figure{"coupon_actual_360_uses_364", Bond(D(2026, 9, 14), 2, 2, 10), true, 10, 104.9155894325},
        Figure{"coupon_actual_actual", Bond(D(2027, 3, 14), 5, 1, 12), true, 12, 100.0000000000},
        // Paid every two years: at a payment date and the coupon's yield, par.
        Figure{"coupon_30_360_every_two_years", Bond(D(2029, 3, 14), 1, 0.5, 10), true, 10, 100.0000000000},
        // Paid once in two thousand years: the walk steps back past the
        // settlement date at once, leaving the redemption flow alone,
        // (100 + 8 / 0.0005) / (0.09 / 0.0005 + 1) ^ (811 / 360 x 0.0005).
        Figure{"coupon_30_360_once_in_two_thousand_years", With(C2, [](TBondTerms& t) { t.PayCnt = 0.0005; }), true,
               9, 16006.0014525545},
        // A step beyond the calendar's first year ends the walk the same way.
        Figure{"coupon_30_360_step_beyond_the_calendar", With(C2, [](TBondTerms& t) {
                   // The step would be 360 / 1e-7 = 3.6e9 days, more than an int holds, so this
                   // case depends on the conversion stopping at the int bound instead of wrapping.
                   t.PayCnt = 1e-7;
                   // With 8 percent the single coupon would be 8 / 1e-7 = 80 million and hide the
                   // redemption. At 0 only 100 / 900001 ^ (811 / 360 x 1e-7) remains, just under
                   // 100.
                   t.CuponTax = 0;
               }),
               true, 9, 99.9996911412},
        Figure{"coupon_quarterly", Bond(D(2026, 3, 14), 0, 4, 8), true, 8, 100.0018902918},
        Figure{"dates_base_price", DatesBond("FCOF6OF6PFCOFCPF6PF6QFCP", 0), true, 10, 102.4074662594},
        Figure{"dates_base_yield", DatesBond("FCOF6OF6PFCOFCPF6PF6QFCP", 0), false, 100, 12.1199074444},
        // The list starts after the settlement date: its first entry keeps the
        // payment count instead of failing, and the yield converges.
        Figure{"dates_base_first_entry_ahead_price", DatesBond("F6PFCOFCPF6PF6QFCP", 0), true, 10, 102.4342066905},
        Figure{"dates_base_first_entry_ahead_yield", DatesBond("F6PFCOFCPF6PF6QFCP", 0), false, 100, 12.1437542475},
        Figure{"dates_base_30_360_price", DatesBond("FCOF6OF6PFCOFCPF6PF6QFCP", 1), true, 10, 102.4417364008},
        Figure{"dates_base_30_360_yield", DatesBond("FCOF6OF6PFCOFCPF6PF6QFCP", 1), false, 100, 12.1540999766},
        Figure{"dates_base_30_360_first_entry_ahead_price", DatesBond("F6PFCOFCPF6PF6QFCP", 1), true, 10,
               102.4417364008},
        // The walk that ends on an entry that is no date converges all the
        // same instead of stopping after one pass (21.37 %).
        Figure{"dates_base_30_360_first_entry_ahead_yield", DatesBond("F6PFCOFCPF6PF6QFCP", 1), false, 100,
               12.1540999766},
        // A payment-date list is walked entry by entry in its own order: the
        // same dates out of order give the same flows; a repeated date pays
        // twice. On Actual/365 the periods give the count: one of no days
        // divides by zero and one that runs backwards gives no price.
        Figure{"dates_base_30_360_out_of_order_price", DatesBond("FCOF6OFCPF6PF6PFCOF6QFCP", 1), true, 10,
               102.4417364008},
        Figure{"dates_base_30_360_out_of_order_yield", DatesBond("FCOF6OFCPF6PF6PFCOF6QFCP", 1), false, 100,
               12.1540999766},
        Figure{"dates_base_actual_364_price", DatesBond("FCOF6OF6PFCOFCPF6PF6QFCP", 3), true, 10, 102.3884385901},
        Figure{"dates_base_actual_364_out_of_order_price", DatesBond("FCOF6OFCPF6PF6PFCOF6QFCP", 3), true, 10,
               102.3884385901},
        Figure{"dates_base_30_360_repeated_date_price", DatesBond("FCOF6OF6PFCOF6PFCOFCPF6PF6QFCP", 1), true, 10,
               107.3199143246},
        Figure{"dates_base_out_of_order_price", DatesBond("FCOF6OFCPF6PF6PFCOF6QFCP", 0), true, 10, 0},
        Figure{"dates_base_repeated_date_price", DatesBond("FCOF6OF6PFCOF6PFCOFCPF6PF6QFCP", 0), true, 10, 0},
        // Server figures that must not hang or crash.
        Figure{"more_than_360_payments_on_30_360", With(C2, [](TBondTerms& t) { t.PayCnt = 400; }), true, 9, 0},
        Figure{"more_than_360_payments_on_30_360_yield", With(C2, [](TBondTerms& t) { t.PayCnt = 400; }), false, 98,
               0},
        Figure{"negative_payment_count", With(C1, [](TBondTerms& t) { t.PayCnt = -2; }), true, 10, 0},
        Figure{"not_a_number_payment_count", With(C1, [](TBondTerms& t) { t.PayCnt = std::nan(""); }), true, 10, 0},
        Figure{"infinite_yield_asked", Z1, true, INFINITY, 0},
        Figure{"price_zero_yield", Z1, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Worked in doubles, each step rounds on its own: the price comes out
// 97.567495322106396 and the volume's last thousandth one higher (its
// seventh decimal lands on the half, 15240.0839995, from above).
TEST(Arithmetic, FiguresAreWorkedInExtendedPrecision) {
    // Compared exactly on purpose: the result worked in doubles is the neighbouring double, a
    // difference that any practical tolerance would hide.
    EXPECT_EQ(PriceFromDohod(Z1, 10), 97.567495322106382);
    TBondTerms t = Bill(D(2026, 1, 1));
    t.AccInt = 2.5611;
    t.KorrSwiftPrc = 1.0036;
    EXPECT_EQ(CalcVolume(t, 115, 129.486), 15240.083);
}

// Checks that price and yield undo each other across bases, payment counts, terms and yields. It
// cannot show that a price is right, since an error shared by both directions would cancel; the
// worked table does that.
TEST(Arithmetic, RoundTripsOverAGridOfBonds) {
    for (int basis : {0, 1, 2, 3, 4, 5})
        for (double payCnt : {1.0, 2.0, 4.0, 12.0})
            for (std::int32_t close : {D(2026, 1, 20), D(2029, 7, 31), D(2035, 3, 14)})
                for (double yield : {0.5, 7.25, 18.0, 40.0}) {
                    const TBondTerms t = Bond(close, basis, payCnt, 9);
                    const double price = PriceFromDohod(t, yield);
                    // A price of 0 means the calculation gave none, so the case stops here rather
                    // than reporting a misleading yield difference.
                    ASSERT_GT(price, 0) << basis << " " << payCnt << " " << close << " " << yield;
                    // The iteration stops within 1e-5 of the price; a high yield
                    // moves a little more than that for it.
                    EXPECT_NEAR(DohodFromPrice(t, price), yield, 5e-5)
                        << basis << " " << payCnt << " " << close << " " << yield;
                }
}

// A walk has as many flows as the bond pays: monthly coupons for ninety
// years (1080 flows) price and yield back like any other bond.
TEST(Arithmetic, AWalkTakesEveryFlowOfTheBond) {
    // The yearly coupon equals the yield asked, so the price must lie near par however many flows
    // there are. A walk cut short would lose the late flows and the redemption's share of the
    // price.
    const TBondTerms t = Bond(D(2115, 3, 14), 0, 12, 10);
    const double price = PriceFromDohod(t, 10);
    EXPECT_GT(price, 90);
    EXPECT_LT(price, 110);
    EXPECT_NEAR(DohodFromPrice(t, price), 10, 1e-6);
}

// Quarterly steps of 90 days from 30 May lead to 30 February. Turning that into a calendar date
// would raise, as DaysToMaturity does for the same day, so the walk must keep to packed parts.
TEST(Arithmetic, AQuarterly30Of360BondPayingOnThe30thHasAPrice) {
    // Its walk meets 30 February, which stays parts and is never a date.
    EXPECT_GT(PriceFromDohod(Bond(D(2027, 5, 30), 1, 4, 8), 8), 90);
}

// Counts real calendar days and may be negative once the closing date has passed. A day of 0 reads
// as the first of the month, so June with no day is 79 days away. A date with year 0 gives 0, but
// an impossible day such as 30 February raises.
TEST(Arithmetic, DaysToMaturity) {
    EXPECT_EQ(DaysToMaturity(Bill(D(2025, 6, 14))), 92);
    EXPECT_EQ(DaysToMaturity(Bill(D(2025, 6, 0))), 79);
    EXPECT_EQ(DaysToMaturity(Bill(D(2025, 3, 4))), -10);
    EXPECT_EQ(DaysToMaturity(With(Bill(D(2025, 6, 14)), [](TBondTerms& t) { t.Clearing = false; })), 0);
    EXPECT_EQ(DaysToMaturity(With(Bill(D(2025, 6, 14)), [](TBondTerms& t) { t.HasSector = false; })), 0);
    EXPECT_EQ(DaysToMaturity(Bill(6 << 8 | 14)), 0);
    EXPECT_THROW(DaysToMaturity(Bill(D(2025, 2, 30))), Exception);
}

// The row chosen is the one with the shortest term that still reaches the days asked: for 45 days
// that is 60, not the earlier-listed 90 and not 30. When no term reaches far enough, or the group
// is 0, there is no row.
TEST(Valuation, FindsTheRowOfTheGroup) {
    const std::vector<TValuationRow> rows = {{7, 30, 0, 0, 0, 0, 0, 0, 0}, {7, 90, 0, 0, 0, 0, 0, 0, 0},
                                             {7, 60, 0, 0, 0, 0, 0, 0, 0}, {8, 50, 0, 0, 0, 0, 0, 0, 0}};
    // The result is a pointer into the caller's vector, so it is compared by address and is valid
    // only while that vector keeps its storage.
    EXPECT_EQ(FindMprice(rows, 7, 45), &rows[2]);
    EXPECT_EQ(FindMprice(rows, 7, 100), nullptr);
    EXPECT_EQ(FindMprice(rows, 0, 45), nullptr);
    std::vector<TValuationRow> withManual = rows;
    // The added row's term of 10 would be too short for 45 days; its method alone makes it win. It
    // is added before the lookup, because growing the vector could move the rows.
    withManual.push_back({7, 10, 0, 0, 0, 0, 0, 0, 2});
    EXPECT_EQ(FindMprice(withManual, 7, 45), &withManual[4]) << "a later row of method 2 always wins";
}

// One valuation case. The row's last figure selects the method, cutoff drops flows up to a date,
// term selects which of the row's discounts applies, and noDiscount leaves the discount out.
struct Valued {
    const char* name;
    TBondTerms terms;
    TValuationRow row;
    std::int32_t cutoff;
    int term;
    bool noDiscount;
    double want;
};

void PrintTo(const Valued& v, std::ostream* os) { *os << v.name; }

class Valuations : public ::testing::TestWithParam<Valued> {};

// The expected figures have four decimals yet are held to 1e-8, so the rounding of the result to
// four decimals is part of what is checked.
TEST_P(Valuations, MatchTheWorkedCase) {
    const Valued& v = GetParam();
    EXPECT_NEAR(ValuationPrice(v.terms, &v.row, v.cutoff, v.term, v.noDiscount), v.want, 1e-8);
}

// 22 June 2025 is 100 days after the trading date. DaysLeft is a field of its own and must be set:
// at 0 the valuation gives 0 whatever the closing date says.
const TBondTerms V1 = With(Bill(D(2025, 6, 22)), [](TBondTerms& t) { t.DaysLeft = 100; });
// At 12 percent for 100 days the price is 96.8170. The three discounts 2, 3 and 4 then apply by
// term: 0 takes 2 percent off (94.8806), 45 takes 3 (93.9125) and 61 takes 4 (92.9443).
const TValuationRow Yield12{7, 100, 12, 0, 0, 2, 3, 4, 0};
// Method 1 works the yield out from the days: 1.5 x ln(100) + 8 = 14.9078 percent, which gives 100
// / (1 + 0.149078 x 100 / 365) = 96.0760.
const TValuationRow Coefficients{7, 100, 0, 1.5, 8, 0, 0, 0, 1};
// Method 2 starts from the average price: (99.5 + 1.25) x 520 / 500 = 104.78, less 2 percent is
// 102.6844. The accrued interest is added before the rate ratio is applied.
const TBondTerms V4 = With(V1, [](TBondTerms& t) {
    t.AverPrice = 99.5;
    t.AccInt = 1.25;
    t.Kurs = 520;
    t.koeff0 = 500;
});
// The ratio 480 / 500 = 0.96 is below one. It is used as it stands, 100.75 x 0.96 = 96.72, unless
// IndexLess1 raises it to 1 and leaves 100.75.
const TBondTerms V5 = With(V4, [](TBondTerms& t) { t.Kurs = 480; });
// DaysLeft agrees with C1's 549 days. A cut-off at the end of 2025 removes the flow at 183 days
// and gives the ex-coupon figure 95.2005; a cut-off after the redemption leaves no flow and gives
// 0.
const TBondTerms V8 = With(C1, [](TBondTerms& t) { t.DaysLeft = 549; });

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Valuations,
    ::testing::Values(
        Valued{"yield_term_30", V1, Yield12, 0, 0, false, 94.8806},
        Valued{"yield_term_60", V1, Yield12, 0, 45, false, 93.9125},
        Valued{"yield_term_above", V1, Yield12, 0, 61, false, 92.9443},
        Valued{"yield_no_discount", V1, Yield12, 0, 0, true, 96.8170},
        Valued{"coefficients", V1, Coefficients, 0, 0, true, 96.0760},
        Valued{"coefficients_of_no_days", With(V1, [](TBondTerms& t) {
                   // Without this flag the day count is 0, and the logarithm of 0 days has no
                   // value. The case expects the full 100, while DaysLeft stays above 0 so that
                   // the valuation is not refused earlier.
                   t.Clearing = false;
                   t.DaysLeft = 5;
               }),
               Coefficients, 0, 0, true, 100.0},
        // On the 30/360 basis the days to the closing date are counted in
        // every sector, with closing dates or not.
        Valued{"thirty_360_one_year", With(Bill(D(2026, 3, 14), 1), [](TBondTerms& t) { t.DaysLeft = 365; }),
               {7, 1000, 10, 0, 0, 0, 0, 0, 0}, 0, 0, true, 90.9091},
        Valued{"thirty_360_one_year_without_closing_dates", With(Bill(D(2026, 3, 14), 1), [](TBondTerms& t) {
                   t.DaysLeft = 365;
                   t.Clearing = false;
               }),
               {7, 1000, 10, 0, 0, 0, 0, 0, 0}, 0, 0, true, 90.9091},
        Valued{"average_price", V4, {7, 0, 0, 0, 0, 2, 0, 0, 2}, 0, 0, false, 102.6844},
        Valued{"rate_below_one_raised", With(V5, [](TBondTerms& t) { t.IndexLess1 = true; }),
               {7, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 0, false, 100.75},
        Valued{"rate_below_one", V5, {7, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 0, false, 96.72},
        Valued{"manual", With(V1, [](TBondTerms& t) {
                   t.MarketPrice = 87.65;
                   t.AccInt = 0.35;
               }),
               {7, 0, 0, 0, 0, 0, 0, 0, 3}, 0, 0, false, 88.0},
        Valued{"no_days_left", With(V1, [](TBondTerms& t) { t.DaysLeft = 0; }), Yield12, 0, 0, false, 0},
        Valued{"blocked", With(V1, [](TBondTerms& t) { t.Blocked = true; }), Yield12, 0, 0, false, 0},
        Valued{"no_rate", With(V1, [](TBondTerms& t) { t.Kurs = 0; }), Yield12, 0, 0, false, 0},
        Valued{"coupon", V8, {7, 1000, 10, 0, 0, 0, 0, 0, 0}, 0, 0, true, 99.9618},
        Valued{"coupon_cut_off", V8, {7, 1000, 10, 0, 0, 0, 0, 0, 0}, D(2025, 12, 31), 0, true, 95.2005},
        Valued{"coupon_cut_off_after_every_date", V8, {7, 1000, 10, 0, 0, 0, 0, 0, 0}, D(2027, 1, 1), 0, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Valuation, WithoutARowIsZero) { EXPECT_EQ(ValuationPrice(V1, nullptr, 0, 0, false), 0); }

// One volume case. The meaning of x follows kind: a price for 0, 1 and 2 (a yield where VolDoh is
// set), and unused for 3.
struct Volume {
    const char* name;
    TBondTerms terms;
    int kind;  // 0 money, 1 dirty, 2 rate, 3 contract
    std::uint32_t quantity;
    double x;
    double want;
};

void PrintTo(const Volume& v, std::ostream* os) { *os << v.name; }

class Volumes : public ::testing::TestWithParam<Volume> {};

// Exact equality is meant: the result is rounded at the sixth decimal and then cut at the third.
// So 0.9999996 becomes 1.0, while 1234.56789 becomes 1234.567 and not 1234.568.
TEST_P(Volumes, AreCutAtThreeDecimals) {
    const Volume& v = GetParam();
    double got = 0;
    switch (v.kind) {
    case 0: got = CalcVolume(v.terms, v.quantity, v.x); break;
    case 1: got = CalcDirtyVolume(v.terms, v.quantity, v.x); break;
    case 2: got = CalcRateVolume(v.terms, v.quantity, v.x); break;
    default: got = CalcContractVolume(v.terms, v.quantity); break;
    }
    EXPECT_EQ(got, v.want);
}

const TBondTerms Plain = Bill(D(2026, 1, 1));
// Every factor differs from 1, so a wrong order of steps shows: (98.25 + 2.5) x 520 / 500 x 1.01 x
// 7 x 10 = 7407.946. Adding the accrued interest after the rate ratio would give 7400.876.
const TBondTerms Indexed = With(Plain, [](TBondTerms& t) {
    t.AccInt = 2.5;
    t.Kurs = 520;
    t.koeff0 = 500;
    t.KorrSwiftPrc = 1.01;
    t.Atom = 10;
});

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Volumes,
    ::testing::Values(
        Volume{"plain", Plain, 0, 100, 12.345, 1234.5}, Volume{"cut_not_rounded", Plain, 0, 1, 1234.56789, 1234.567},
        Volume{"a_third", Plain, 0, 3, 0.3333333, 1.0}, Volume{"rounded_at_the_sixth", Plain, 0, 1, 0.9999996, 1.0},
        Volume{"indexed_with_accrued", Indexed, 0, 7, 98.25, 7407.946},
        Volume{"no_rate", With(Plain, [](TBondTerms& t) { t.Kurs = 0; }), 0, 100, 50, 0},
        Volume{"no_quantity_factor", With(Plain, [](TBondTerms& t) { t.KorrSwiftCnt = 0; }), 0, 100, 50, 0},
        Volume{"divisor", With(Plain, [](TBondTerms& t) { t.SwiftDiv = 1000; }), 0, 100000, 2.5, 250.0},
        Volume{"divisor_whole_part", With(Plain, [](TBondTerms& t) { t.SwiftDiv = 2.9; }), 0, 10, 3, 15.0},
        // A divisor whose whole part is 0 leaves nothing to divide by.
        Volume{"divisor_below_one_gives_nothing", With(Plain, [](TBondTerms& t) { t.SwiftDiv = 0.5; }), 0, 10, 3, 0},
        Volume{"divisor_above_minus_one_gives_nothing", With(Plain, [](TBondTerms& t) { t.SwiftDiv = -0.5; }), 0, 10,
               3, 0},
        Volume{"divisor_not_a_number_gives_nothing", With(Plain, [](TBondTerms& t) { t.SwiftDiv = std::nan(""); }), 0,
               10, 3, 0},
        Volume{"placement", With(Plain, [](TBondTerms& t) {
                   t.Razm = true;
                   t.Atom = 10;
               }),
               0, 250, 99.99, 2500.0},
        Volume{"rate_raised_to_one", With(Plain, [](TBondTerms& t) {
                   t.Kurs = 480;
                   t.koeff0 = 500;
                   t.IndexLess1 = true;
               }),
               0, 10, 100, 1000.0},
        Volume{"by_yield", With(Z1, [](TBondTerms& t) { t.VolDoh = true; }), 0, 10, 10, 975.674},
        Volume{"dirty", Plain, 1, 7, 100.75, 705.25},
        Volume{"at_the_rate", With(Plain, [](TBondTerms& t) {
                   t.KorrSwiftPrc = 1.01;
                   t.Kurs = 520;
               }),
               2, 7, 100.75, 370397.3},
        Volume{"contract", With(Plain, [](TBondTerms& t) {
                   t.KorrSwiftCnt = 3;
                   t.SwiftDiv = 2;
                   t.Atom = 10;
               }),
               3, 12, 0, 180.0},
        Volume{"beyond_any_text_is_its_value", With(Plain, [](TBondTerms& t) { t.Atom = 4000000000u; }), 0,
               4000000000u, 1e9, 4000000000.0 * 1e9 * 4000000000.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Arithmetic, NegativeVolumesAreCutTowardsZero) { EXPECT_EQ(instrmath::CutVolume(-1.2345678), -1.234); }

TEST(Arithmetic, AVolumeBeyondThousandthsIsItsValueAndAnOverflowRaises) {
    // At this size a double has no thousandths left to cut, so the value must come back unchanged
    // instead of passing through an integer or text that cannot hold it.
    EXPECT_EQ(instrmath::CutVolume(1e300), 1e300);
    EXPECT_EQ(instrmath::CutVolume(-2.5e20), -2.5e20);
    const struct {
        double volume;
        const char* error;
    } overflows[] = {{INFINITY, "Floating point overflow"},
                     {-INFINITY, "Floating point overflow"},
                     {std::nan(""), "Invalid floating point operation"}};
    for (const auto& c : overflows) {
        try {
            (void)instrmath::CutVolume(c.volume);
            // Reached only when CutVolume returned normally; without it a missing exception would
            // let the case pass unnoticed.
            ADD_FAILURE() << c.volume << ": no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.error) << c.volume;
        }
    }
    // A price and quantity whose volume overflows raise out of the volume.
    TBondTerms t = Bill(D(2026, 1, 1));
    // The product is 4e309, above the largest double of about 1.8e308. Extended precision can hold
    // it on the way, so the overflow shows when the result becomes a double.
    EXPECT_THROW((void)CalcVolume(t, 4000000000u, 1e300), Exception);
}

// Figures beyond the int range stop at its nearest bound, not-a-number gives 0, and fractions are
// dropped towards zero, so -2.9 becomes -2. A plain cast of the first three would be undefined
// behaviour in C++.
TEST(Arithmetic, ServerDoublesBecomeIntsAtTheirBounds) {
    EXPECT_EQ(instrmath::SaturatingInt(1e300), 2147483647);
    EXPECT_EQ(instrmath::SaturatingInt(-1e300), -2147483647 - 1);
    EXPECT_EQ(instrmath::SaturatingInt(std::nan("")), 0);
    EXPECT_EQ(instrmath::SaturatingInt(2.9), 2);
    EXPECT_EQ(instrmath::SaturatingInt(-2.9), -2);
}

}  // namespace
