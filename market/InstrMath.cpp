#include "market/InstrMath.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/Rounding.h"
#include "platform/CodePage.h"

using namespace std::chrono;

namespace {

//! A computation that cannot be made; the public functions answer 0.
struct Fail {};

// Every figure is worked out in extended precision (the 80-bit long double
// of x86-64) and handed out as a double. Worked in doubles, each step rounds
// on its own and the figure can land on the other side of a half-cent:
// 20793 x 4.4265 x 40 / 52 is 70800.16499999..., not 70800.16500000....
using Ext = long double;

int YearOf(std::int32_t p) { return p >> 16; }
int MonthOf(std::int32_t p) { return (p >> 8) & 0xFF; }
int DayOf(std::int32_t p) { return p & 0xFF; }

std::int32_t Pack(int y, int m, int d) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(m) << 8 |
                                     static_cast<std::uint32_t>(d));
}

//! The day number of a packed date that is a real date of years 1..9999.
bool TryDayNumber(std::int32_t p, long& out) {
    const int y = YearOf(p);
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(MonthOf(p))}, day{static_cast<unsigned>(DayOf(p))}};
    if (y < 1 || y > 9999 || !ymd.ok()) return false;
    out = sys_days{ymd}.time_since_epoch().count();
    return true;
}

long DayNumber(std::int32_t p) {
    long n = 0;
    if (!TryDayNumber(p, n)) throw Fail{};
    return n;
}

std::int32_t FromDayNumber(Ext n) {
    if (!std::isfinite(n) || std::fabs(n) > 4e6) throw Fail{};
    const year_month_day ymd{sys_days{days{static_cast<long>(std::floor(n))}}};
    const int y = static_cast<int>(ymd.year());
    if (y < 1 || y > 9999) throw Fail{};
    return Pack(y, static_cast<int>(static_cast<unsigned>(ymd.month())), static_cast<int>(static_cast<unsigned>(ymd.day())));
}

Ext Finite(Ext v) {
    if (!std::isfinite(v)) throw Fail{};
    return v;
}

//! A figure handed out: a double, which a figure beyond its range is not.
double Figure(Ext v) {
    const auto d = static_cast<double>(Finite(v));
    if (!std::isfinite(d)) throw Fail{};
    return d;
}

//! The year length of the zero-coupon and of the coupon formulas.
Ext ZeroCouponYear(int basis, bool leap) {
    switch (basis) {
    case 0: return 365;
    case 1: return 360;
    case 2: return 360;
    case 3: return 364;
    case 4: return 365;
    case 5: return leap ? 366 : 365;
    default: return 364;
    }
}

Ext CouponYear(int basis, bool leap) { return basis == 2 ? 364 : ZeroCouponYear(basis, leap); }

//! Days from t to u: 30/360 for basis 1, else calendar days.
Ext DayCount(int basis, std::int32_t t, std::int32_t u) {
    if (basis == 1) return instrmath::Days360(t, u);
    return static_cast<Ext>(DayNumber(u) - DayNumber(t));
}

//! The payments a year of the formulas: PayCnt, or 2 for 0. A count that
//! would walk forwards or not at all fails.
Ext PaymentsAYear(const TBondTerms& t) {
    const Ext n = t.PayCnt != 0 ? t.PayCnt : 2.0;
    if (!(n > 0) || !std::isfinite(n)) throw Fail{};
    return n;
}

struct Walk {
    Ext F = 0;   //!< the flows
    Ext PV = 0;  //!< their present value (of the dates after the cut-off)
    Ext lastS = 0;
    bool discounted = false;
};

// The coupon cash flows from the last payment date back to the reference
// date. A computed calendar step must move back, so that no server figure
// makes the walk run for ever; a payment-date list is walked entry by entry
// down to entry 0, in whatever order its dates come.
Walk CashFlows(const TBondTerms& t, std::int32_t ref, Ext y, std::int32_t cutoff) {
    Ext n = PaymentsAYear(t);
    const bool leap = instrmath::LeapYearAhead(t.TradeDate);
    const int basis = t.Basis;
    const Ext B = CouponYear(basis, leap);
    const int count = t.DatesBase ? static_cast<int>(t.PaymentDates.size()) : 0;
    auto entry = [&](int k) -> std::int32_t { return k >= 1 && k <= count ? t.PaymentDates[k - 1] : 0; };
    const std::int32_t last = t.DatesBase ? entry(count) : t.CloseDate;
    std::int32_t p = last;
    int k = count - 1;
    bool half = false;
    Walk w;
    while (p > ref) {
        const Ext tf = half ? 365.0 / 182 : 365.0 / 183;
        // The payments a year from the length of this period; the first
        // entry of the list has no period before it and keeps the count.
        // A period of no days has no count (a repeated date), and one that
        // runs backwards (dates out of order) would give negative coupons.
        if (t.DatesBase && basis == 0 && entry(k) != 0) {
            n = Finite(Ext(365) / static_cast<Ext>(DayNumber(entry(k + 1)) - DayNumber(entry(k))));
            if (!(n > 0)) throw Fail{};
        }
        const Ext d = DayCount(basis, ref, p);
        const Ext m = basis == 4 ? tf : n;
        // A yield of -100 % a period or below has no discount factor.
        if (!(y / m + 1 > 0)) throw Fail{};
        const Ext v = 1 / (y / m + 1);
        const Ext f = t.CuponTax / m + (p == last ? 100 : 0);
        const Ext S = std::pow(v, d / B * m);
        if (S == 0 || !std::isfinite(S)) throw Fail{};
        w.F += f;
        if (p > cutoff) {
            w.PV += f * S;
            w.lastS = S;
            w.discounted = true;
        }
        if (basis == 4) half = !half;
        std::int32_t next;
        if (t.DatesBase) {
            p = entry(k--);
            continue;
        }
        if (basis == 4) {
            next = FromDayNumber(static_cast<Ext>(DayNumber(p) - (half ? 182 : 183)));
        } else if (basis == 1) {
            const int step = instrmath::SaturatingInt(static_cast<double>(360 / n));
            if (step <= 0) throw Fail{};
            next = instrmath::Days360Back(p, step, leap);
        } else {
            next = FromDayNumber(static_cast<Ext>(DayNumber(p)) - B / n);
        }
        if (next >= p) throw Fail{};
        p = next;
    }
    return w;
}

// The coupon of the current period is not received when the register date
// (NoAccrualFrom) has passed and the payment is still ahead. `timed`: the
// register date counts only once its time of day has come.
void ExCoupon(const TBondTerms& t, std::int32_t ref, bool timed, bool fromFlows, Walk& w) {
    // Without a register date (0) the bond is never ex-coupon; a payment on
    // the reference date is behind it already (the walk holds only later
    // dates), so the coupon taken off would be the next period's.
    if (t.NoAccrualDate == 0 || t.NextPayDate == t.NoAccrualDate || t.NextPayDate <= ref || t.NoAccrualDate > ref)
        return;
    if (timed && !(t.NoAccrualDate < ref || t.ServerTime >= t.NoAccrualTime)) return;
    // Without a discounted flow there is no discount factor: nothing to take.
    if (!w.discounted) return;
    const Ext c = t.CuponTax / PaymentsAYear(t);
    w.PV -= c * w.lastS;
    if (fromFlows) w.F -= c;
}

bool NoCloseYear(const TBondTerms& t) { return t.CloseDate < 0x10000; }
bool Stopped(const TBondTerms& t) { return t.StopDate != 0 && t.StopDate <= t.SettleDate; }

// The days from the trading date to the closing date that value a
// security: 30/360 days for that basis whatever the sector, calendar days
// only in a sector with closing dates; none without a closing date.
Ext DaysToClose(const TBondTerms& t) {
    if (NoCloseYear(t)) return 0;
    if (t.Basis == 1) return instrmath::Days360(t.TradeDate, t.CloseDate);
    return t.Clearing ? DayCount(t.Basis, t.TradeDate, t.CloseDate) : 0;
}

Ext RateFactor(const TBondTerms& t) {
    if (t.koeff0 == 0) return t.Kurs;
    Ext r = Ext(t.Kurs) / t.koeff0;
    if (r < 1 && t.IndexLess1) r = 1;
    return r;
}

//! The contract-count correction, before it is handed out as a double.
Ext CountFactorExt(double korrSwiftCnt, double swiftDiv) {
    if (swiftDiv == 0) return korrSwiftCnt;
    const int divisor = instrmath::SaturatingInt(swiftDiv);
    return divisor == 0 ? 0 : Ext(korrSwiftCnt) / divisor;
}

Ext QuantityFactor(const TBondTerms& t) { return CountFactorExt(t.KorrSwiftCnt, t.SwiftDiv); }

//! A volume handed out: a double, cut to three decimals.
double Volume(Ext v) { return instrmath::CutVolume(static_cast<double>(v)); }

}  // namespace

namespace instrmath {

double CountFactor(double korrSwiftCnt, double swiftDiv) {
    return static_cast<double>(CountFactorExt(korrSwiftCnt, swiftDiv));
}

int Days360(std::int32_t t, std::int32_t u) {
    int d1 = DayOf(t);
    int d2 = DayOf(u);
    if (d1 > 30) d1 = 30;
    if (d2 == 31) d2 = 30;
    return 360 * (YearOf(u) - YearOf(t)) + 30 * (MonthOf(u) - MonthOf(t)) + (d2 - d1);
}

std::int32_t Days360Back(std::int32_t date, int n, bool leapYearAhead) {
    int y = YearOf(date);
    const int m = MonthOf(date);
    const int d = DayOf(date);
    if (d > n) return Pack(y, m, d - n);
    const int d0 = d < 30 ? d : 30;
    const int q = (n - d0) / 30;
    const int r = (n - d0) % 30;
    int month = m - q - 1;
    // A step of more than a year (fewer than one payment a year) spans
    // more than one year: as many as it takes to bring the month back.
    if (month < 1) {
        const int years = (12 - month) / 12;
        month += 12 * years;
        y -= years;
    }
    // A date before the calendar's first year lies before every date: it
    // stays at year 0, since a year further back would not fit the packed
    // date's 16 bits and could come out as a date ahead.
    if (y < 0) y = 0;
    int day = 30 - r;
    if (month == 2 && day == 29 && !leapYearAhead) {
        month = 3;
        day = 1;
    }
    return Pack(y, month, day);
}

bool LeapYearAhead(std::int32_t tradeDate) {
    try {
        const long from = DayNumber(tradeDate);
        const year_month_day trade{sys_days{days{from}}};
        const year_month_day later = trade + years(1);
        if (!later.ok()) return true;  // 29 February has no day a year later
        return (sys_days{later} - sys_days{trade}).count() != 365;
    } catch (const Fail&) {
        return false;
    }
}

std::string UnpackDates(std::string_view compact) {
    // One server character, one byte, as the list was written.
    const std::string bytes = FromUtf8(CodePage::Win1251, compact);
    std::string out;
    out.reserve(bytes.size() / 3 * 7);
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        for (std::size_t j = i; j < i + 3; ++j) {
            const auto c = static_cast<unsigned char>(bytes[j]);
            if (c >= '0' && c <= '9') {
                out += '0';
                out += static_cast<char>(c);
            } else {
                out += std::to_string(static_cast<int>(c) - 55);
            }
        }
        out += ';';
    }
    return out;
}

namespace {

//! The number of two characters at `at`, -1 when they are not two digits.
int TwoDigits(std::string_view text, std::size_t at) {
    if (at + 2 > text.size()) return -1;
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

std::string PackDates(std::string_view expanded) {
    std::string bytes;
    for (int k = 1; k <= DateEntryCount(expanded); ++k)
        for (int number : DateEntryPair(expanded, k)) bytes += static_cast<char>(number <= 9 ? number + 48 : number + 55);
    return ToUtf8(CodePage::Win1251, bytes);
}

int DateEntryCount(std::string_view expanded) {
    int k = 0;
    while (expanded.size() >= 14u * static_cast<unsigned>(k + 1) && expanded[14u * static_cast<unsigned>(k + 1) - 1] == ';')
        ++k;
    return k;
}

std::int32_t DateEntry(std::string_view expanded, int k) {
    if (k < 1 || k > DateEntryCount(expanded)) return 0;
    const std::size_t at = 14u * static_cast<unsigned>(k - 1);
    const int d = TwoDigits(expanded, at);
    const int m = TwoDigits(expanded, at + 2);
    const int y = TwoDigits(expanded, at + 4);
    if (d < 0 || m < 0 || y < 0) return 0;
    return Pack(2000 + y, m, d);
}

std::array<int, 6> DateEntryPair(std::string_view expanded, int k) {
    std::array<int, 6> numbers{};
    if (k < 1 || k > DateEntryCount(expanded)) return numbers;
    const std::size_t at = 14u * static_cast<unsigned>(k - 1);
    constexpr std::size_t offsets[] = {0, 2, 4, 7, 9, 11};
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = std::max(0, TwoDigits(expanded, at + offsets[i]));
    return numbers;
}

std::vector<std::int32_t> PaymentDates(std::string_view expanded) {
    std::vector<std::int32_t> dates;
    const int count = DateEntryCount(expanded);
    dates.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) dates.push_back(DateEntry(expanded, k));
    return dates;
}

int SaturatingInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

double CutVolume(double value) {
    // A volume beyond every number is the overflow of its computation.
    if (std::isnan(value)) throw Exception("Invalid floating point operation");
    if (std::isinf(value)) throw Exception("Floating point overflow");
    // Beyond what three decimals of a text can hold the volume has no
    // thousandths to cut: it is what it is.
    if (std::fabs(value) > 1e15) return value;
    std::string text = FixedText(value, 6) + "0000";
    const std::size_t point = text.find('.');
    if (point != std::string::npos) text.resize(point + 4);
    return StrToD(text);
}

}  // namespace instrmath

double PriceFromDohod(const TBondTerms& t, double yield) {
    try {
        if (Stopped(t) || NoCloseYear(t)) return 0;
        const bool leap = instrmath::LeapYearAhead(t.TradeDate);
        if (!t.CuponBox) {
            const Ext d = DayCount(t.Basis, t.SettleDate, t.CloseDate);
            const Ext base = d * yield / (ZeroCouponYear(t.Basis, leap) * 100) + 1;
            if (!(base > 0)) return 0;  // no price discounts at such a yield
            return Figure(100 / base);
        }
        Walk w = CashFlows(t, t.SettleDate, Ext(yield) * 0.01, 0);
        // The price of a yield is ex-coupon from the register day on,
        // whatever its time; the yield of a price waits for the register time.
        ExCoupon(t, t.SettleDate, false, false, w);
        return Figure(w.PV);
    } catch (const Fail&) {
        return 0;
    }
}

double DohodFromPrice(const TBondTerms& t, double price) {
    if (t.VolDoh || t.Obrat) return price;
    try {
        if (Stopped(t) || NoCloseYear(t)) return 0;
        const bool leap = instrmath::LeapYearAhead(t.TradeDate);
        if (!t.CuponBox) {
            const Ext d = DayCount(t.Basis, t.SettleDate, t.CloseDate);
            return Figure((100 - Ext(price)) / price / d * ZeroCouponYear(t.Basis, leap) * 100);
        }
        // The yield whose flows are worth the full price, by the secant step
        // from 100 %. The walk of every pass covers the whole list, also when
        // its first payment date lies after the settlement date.
        const Ext target = Ext(price) + t.AccInt;
        Ext y = 1;
        for (int pass = 0; pass < instrmath::MaxPasses; ++pass) {
            Walk w = CashFlows(t, t.SettleDate, y, 0);
            ExCoupon(t, t.SettleDate, true, true, w);
            y = w.F == w.PV ? 0 : Finite((w.F - target) * y / (w.F - w.PV));
            if (std::fabs(target - w.PV) <= 0.00001) break;
        }
        return Figure(100 * y);
    } catch (const Fail&) {
        return 0;
    }
}

double ValuationPrice(const TBondTerms& t, const TValuationRow* row, std::int32_t cutoff, int term, bool noDiscount) {
    if (t.Blocked) return 0;
    Ext raw = 0;
    double discount = 0;
    if (row) {
        if (t.DaysLeft <= 0 && row->Nway < 2) return 0;
        discount = term <= 30 ? row->Ndiskont1 : term <= 60 ? row->Ndiskont2 : row->Ndiskont3;
        try {
            const bool leap = instrmath::LeapYearAhead(t.TradeDate);
            const Ext D = DaysToClose(t);
            Ext y = 0;
            switch (row->Nway) {
            case 0: y = Ext(row->Nyield) * 0.01; break;
            case 1: y = (row->KoefA * (D > 0 ? std::log(D) : 0) + row->KoefB) * 0.01; break;
            case 2: raw = Ext(t.AverPrice) + t.AccInt; break;
            case 3: raw = Ext(t.MarketPrice) + t.AccInt; break;
            default: break;
            }
            if (y != 0) {
                if (!t.CuponBox) {
                    const Ext B = ZeroCouponYear(t.Basis, leap);
                    raw = B * 100 / (D * y + B);
                } else {
                    Walk w = CashFlows(t, t.TradeDate, y, cutoff);
                    ExCoupon(t, t.TradeDate, true, false, w);
                    raw = w.PV;
                }
            }
            raw = Finite(raw);
        } catch (const Fail&) {
            raw = 0;
        }
    }
    Ext value = RateFactor(t) * raw * t.KorrSwiftPrc;
    if (!noDiscount) value -= value * discount / 100;
    const auto figure = static_cast<double>(value);
    return std::isfinite(figure) ? RoundDigits(figure, 4) : 0;
}

const TValuationRow* FindMprice(std::span<const TValuationRow> rows, std::uint32_t group, std::int32_t daysLeft) {
    if (group == 0) return nullptr;
    std::uint32_t best = 2147483647u;
    const TValuationRow* found = nullptr;
    for (const TValuationRow& row : rows) {
        if (row.NGroup != group) continue;
        if ((daysLeft <= static_cast<std::int64_t>(row.Ndays) && row.Ndays < best) || row.Nway >= 2) {
            best = row.Ndays;
            found = &row;
        }
    }
    return found;
}

bool TryDaysToMaturity(std::int32_t closeDate, std::int32_t tradeDate, bool sectorWithClosingDates, int& days) {
    days = 0;
    if (closeDate < 0x10000 || !sectorWithClosingDates) return true;
    if (DayOf(closeDate) == 0) closeDate |= 1;
    long close = 0, trade = 0;
    if (!TryDayNumber(closeDate, close) || !TryDayNumber(tradeDate, trade)) return false;
    days = static_cast<int>(close - trade);
    return true;
}

int DaysToMaturity(const TBondTerms& t) {
    int days = 0;
    if (!TryDaysToMaturity(t.CloseDate, t.TradeDate, t.HasSector && t.Clearing, days))
        throw Exception("Invalid date in DaysToMaturity");
    return days;
}

double CalcVolume(const TBondTerms& t, std::uint32_t quantity, double price) {
    const Ext K = QuantityFactor(t);
    if (t.Razm) return Volume(K * quantity * t.Atom);
    const Ext x = t.VolDoh ? Ext(PriceFromDohod(t, price)) - t.AccInt : Ext(price);
    return Volume(K * quantity * (RateFactor(t) * (x + t.AccInt) * t.KorrSwiftPrc) * t.Atom + 0.0000001);
}

double CalcDirtyVolume(const TBondTerms& t, std::uint32_t quantity, double price) {
    const Ext K = QuantityFactor(t);
    if (t.Razm) return Volume(K * quantity * t.Atom);
    const Ext x = t.VolDoh ? PriceFromDohod(t, price) : price;
    return Volume(K * quantity * x * t.Atom);
}

double CalcRateVolume(const TBondTerms& t, std::uint32_t quantity, double price) {
    const Ext K = QuantityFactor(t);
    if (t.Razm) return Volume(K * quantity * t.Atom);
    const Ext x = t.VolDoh ? PriceFromDohod(t, price) : price;
    return Volume(K * quantity * x * t.KorrSwiftPrc * t.Kurs * t.Atom);
}

double CalcContractVolume(const TBondTerms& t, std::uint32_t quantity) {
    return Volume(QuantityFactor(t) * quantity * t.Atom);
}
