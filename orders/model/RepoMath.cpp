/*
 * Works out repo terms from plain numbers, with no state kept between calls. Packed dates become
 * serial days, so differences and shifts cross months and leap years correctly. The day count and
 * basis feed the close price and, in reverse, the effective rate. The contract factor scales
 * quantity into an amount, which the pledge count then covers.
 */
#include "orders/model/RepoMath.h"

#include <chrono>
#include <cmath>

#include "core/Rounding.h"

namespace repomath {

namespace {

// Splits the packed fields and lets the calendar judge them: 30 February yields none rather than
// rolling into March.
std::optional<std::chrono::sys_days> DayOf(std::int32_t packed) {
    const std::chrono::year_month_day d{std::chrono::year{packed >> 16},
                                        std::chrono::month{static_cast<unsigned>((packed >> 8) & 0xFF)},
                                        std::chrono::day{static_cast<unsigned>(packed & 0xFF)}};
    if (!d.ok()) return std::nullopt;
    return std::chrono::sys_days{d};
}

}  // namespace

int Basis(std::int32_t tradeDate) { return std::chrono::year{tradeDate >> 16}.is_leap() ? 366 : 365; }

std::optional<int> DaysBetween(std::int32_t from, std::int32_t to) {
    const auto a = DayOf(from), b = DayOf(to);
    if (!a || !b) return std::nullopt;
    // Negative when the second date is the earlier one.
    return static_cast<int>((*b - *a).count());
}

std::optional<std::int32_t> AddDays(std::int32_t date, int days) {
    const auto a = DayOf(date);
    if (!a) return std::nullopt;
    // A term that carries the date off the calendar makes no date.
    static constexpr std::chrono::sys_days first{std::chrono::year{1} / 1 / 1};
    static constexpr std::chrono::sys_days last{std::chrono::year{9999} / 12 / 31};
    const std::chrono::sys_days end = *a + std::chrono::days{days};
    if (end < first || end > last) return std::nullopt;
    const std::chrono::year_month_day d{end};
    return static_cast<std::int32_t>(static_cast<int>(d.year()) << 16 | static_cast<unsigned>(d.month()) << 8 |
                                     static_cast<unsigned>(d.day()));
}

double RaisedPrice(double marketPrice, double supportKoeff) { return (supportKoeff * 0.01 + 1) * marketPrice; }

double OpenPrice(double marketPrice, double supportKoeff, int decimals) {
    return RoundPrice(RaisedPrice(marketPrice, supportKoeff), decimals);
}

double ClosePrice(double open, double rate, int days, int basis, int decimals) {
    const double o = RoundPrice(open, decimals);
    // A zero basis would divide by zero, so the price stays ungrown.
    if (basis == 0) return o;
    // Open 100 at 10 percent for 73 days of 365 gives 102.
    return RoundPrice(o + rate * 0.01 * o * days / basis, decimals);
}

std::optional<double> RealRate(double open, double close, int days, int basis) {
    if (open == 0 || days == 0 || !std::isfinite(open) || !std::isfinite(close)) return std::nullopt;
    // Undoes the growth: from 100 to 102 over 73 of 365 days is 10 percent.
    return (close - open) * basis / (open * days) * 100;
}

std::optional<double> Yield(double open, double close, int days) {
    if (open == 0 || days <= 0 || !std::isfinite(open) || !std::isfinite(close)) return std::nullopt;
    return (close - open) / open * 36500 / days;
}

double PledgeUnitClose(double pledgePrice, double rate, int days) {
    return RoundDigits(pledgePrice + pledgePrice * rate * days / 36500, 4);
}

double ContractFactor(double korrSwiftCnt, double swiftDiv) {
    const double whole = std::trunc(swiftDiv);
    // A divisor of 2.7 divides by 2, one of 0.4 by 1.
    return korrSwiftCnt / (whole == 0 ? 1 : whole);
}

double ContractAmount(double factor, std::int64_t quantity, std::int64_t atom) {
    return factor * static_cast<double>(quantity) * static_cast<double>(atom);
}

double PledgeAmount(double factor, std::int64_t quantity, std::int64_t atom) {
    return std::trunc(ContractAmount(factor, quantity, atom));
}

std::optional<std::int64_t> PledgeCount(double amount, double price) {
    // Written as a negation so that a NaN price is refused too.
    if (!(price > 0) || !std::isfinite(price) || !std::isfinite(amount)) return std::nullopt;
    if (amount <= 0) return 0;
    // Valuation prices carry four decimals: in those units both are whole.
    const long long a = std::llround(amount * 10000);
    const long long p = std::llround(price * 10000);
    // A positive price below 0.00005 rounds to zero units and would divide by zero below.
    if (p <= 0) return std::nullopt;
    // Amount 1000 at price 300 leaves a remainder after 3, so 4 units; at 250 exactly 4.
    return static_cast<std::int64_t>(a / p + (a % p != 0 ? 1 : 0));
}

}  // namespace repomath
