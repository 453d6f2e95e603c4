#pragma once
// The arithmetic of repo orders, in one place for every dialog that enters,
// meets or shows one: the price chain of an ordinary repo (open price from
// the market price and the support coefficient, close price from the rate
// and the term), the effective rate and the yield, the unit close price of
// an automatic repo's pledge, and the pledge count. The open price goes out
// as computed; the close price is grown from the open price rounded to the
// instrument's decimals and is rounded itself, so that an offer and its
// answer compute the same figures. Divisors are tested: a result that
// cannot be computed is none, never an infinity.
#include <cstdint>
#include <optional>

namespace repomath {

//! 366 when the trading date's year has a 29 February, else 365.
int Basis(std::int32_t tradeDate);
//! Whole days from one packed date (year << 16 | month << 8 | day) to
//! another; none when either is no calendar date.
std::optional<int> DaysBetween(std::int32_t from, std::int32_t to);
//! A packed date moved by whole days; none when it is no calendar date or
//! the day reached lies outside the years 1 to 9999.
std::optional<std::int32_t> AddDays(std::int32_t date, int days);

//! The market price raised by the support coefficient (percent), as
//! computed: the open price a repo order sends.
double RaisedPrice(double marketPrice, double supportKoeff);
//! The open price of an ordinary repo as its answer compares it: the
//! raised price rounded to the instrument's decimals.
double OpenPrice(double marketPrice, double supportKoeff, int decimals);
//! The close price of an ordinary repo: the open price (rounded to the
//! decimals first) grown by the rate (percent a year) over the days,
//! rounded to the decimals.
double ClosePrice(double open, double rate, int days, int basis, int decimals);
//! The rate the two prices give over the days, percent a year; none for an
//! open price or a term of 0.
std::optional<double> RealRate(double open, double close, int days, int basis);
//! The yield of the two prices on a 365-day year, percent; none for an open
//! price of 0 or a term that is not positive.
std::optional<double> Yield(double open, double close, int days);

//! The close price of one pledge unit of an automatic repo: the pledge
//! price grown by the rate (percent) over the days on a 365-day year, to
//! four decimals.
double PledgeUnitClose(double pledgePrice, double rate, int days);
//! The contract factor: the correction of the quantity divided by the
//! whole part of the divisor, which may be below zero (a divisor whose whole
//! part is 0 divides by 1).
double ContractFactor(double korrSwiftCnt, double swiftDiv);
//! The contract's amount: factor x quantity x atom (in 64 bits: a large
//! quantity does not wrap).
double ContractAmount(double factor, std::int64_t quantity, std::int64_t atom);
//! The amount the pledge must cover where it is counted in whole units of
//! money: the contract's amount cut to a whole number.
double PledgeAmount(double factor, std::int64_t quantity, std::int64_t atom);
//! Pledge units of the valuation price that cover the amount, rounded up,
//! counted on the four-decimal values so that an exact multiple does not
//! take one unit more; none for a price that is not above 0.
std::optional<std::int64_t> PledgeCount(double amount, double price);

}  // namespace repomath
