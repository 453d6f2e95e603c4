#pragma once
// The price, yield and volume arithmetic of bonds and bills: price from
// yield and back, the valuation price for collateral and the valuation
// table, money and contract volumes, the 30/360 calendar and the compact
// payment-date list. Pure functions over the figures they read (TBondTerms),
// so that the instrument, the grid's yield columns and the answers to
// outside programs share one computation, and tests need no items.
//
// The results go to outside trading programs as they are, so the arithmetic
// never hangs and never publishes garbage: a computation that cannot be made
// (a date that is no date, a zero discount factor, a division by zero, a
// walk of payment dates that would not end, a result that is not finite)
// gives 0.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

//! What the arithmetic reads of an instrument, its trading parameters, its
//! group and sector, and the session.
struct TBondTerms {
    // The instrument.
    std::int32_t CloseDate = 0;
    std::int32_t StopDate = 0;
    double CuponTax = 0;
    double PayCnt = 0;
    std::int32_t NextPayDate = 0;
    std::int32_t NoAccrualDate = 0;
    std::int32_t NoAccrualTime = 0;
    double AccInt = 0;
    double Kurs = 0;
    double koeff0 = 0;
    double KorrSwiftCnt = 0;
    double KorrSwiftPrc = 0;
    double AverPrice = 0;
    double MarketPrice = 0;
    std::int32_t DaysLeft = 0;
    bool Blocked = false;
    bool DatesBase = false;
    bool Razm = false;
    bool Obrat = false;
    bool VolDoh = false;
    //! The payment dates of the list's entries, first to last (DateEntry 1..n);
    //! read only while DatesBase is on.
    std::vector<std::int32_t> PaymentDates;
    // Its trading parameters.
    bool CuponBox = false;
    int Basis = 0;
    double SwiftDiv = 0;
    std::uint32_t Atom = 0;
    // Its group and sector.
    bool IndexLess1 = false;
    //! The sector has closing dates.
    bool Clearing = false;
    //! The instrument lies in a sector.
    bool HasSector = false;
    // The session: trading date, settlement date, server time of day.
    std::int32_t TradeDate = 0;
    std::int32_t SettleDate = 0;
    std::int32_t ServerTime = 0;
};

//! A row of a valuation group.
struct TValuationRow {
    std::uint32_t NGroup = 0;
    std::uint32_t Ndays = 0;
    double Nyield = 0;
    double KoefA = 0;
    double KoefB = 0;
    double Ndiskont1 = 0;
    double Ndiskont2 = 0;
    double Ndiskont3 = 0;
    //! 0 yield, 1 coefficients, 2 weighted-average price, 3 manual valuation.
    int Nway = 0;
    //! Reserve days the pledge checks subtract from the days to maturity.
    std::uint32_t Rdays = 0;
    //! The sector of the valuation group and its instrument group (0: none).
    std::uint32_t SectorId = 0;
    std::uint32_t GroupId = 0;
};

namespace instrmath {

//! The most passes of the yield iteration.
constexpr int MaxPasses = 1000;

//! Days from t to u by the 30/360 rule, on the packed parts alone.
int Days360(std::int32_t t, std::int32_t u);
//! The date n days of the 30/360 calendar before a packed date, on the
//! packed parts alone (a 30 February may come out); 29 February becomes
//! 1 March unless a 29 February lies within the year after the trading date.
std::int32_t Days360Back(std::int32_t date, int n, bool leapYearAhead);
//! The twelve months after the trading date hold 366 days (a trading date of
//! 29 February counts); false for a trading date that is no date.
bool LeapYearAhead(std::int32_t tradeDate);

//! The compact list (three base-36 characters a date) written out: each
//! character as two digits (or more, for characters beyond base 36), each
//! group of three closed by ";". A shorter tail is dropped.
std::string UnpackDates(std::string_view compact);
//! The written-out list packed again, entry by entry (six numbers of two
//! digits, one character each).
std::string PackDates(std::string_view expanded);
//! The number of whole entries of 14 characters closed by ";".
int DateEntryCount(std::string_view expanded);
//! The first date of entry k (from 1), packed with the year 2000 + yy; 0
//! for k outside 1..DateEntryCount or digits that are no number.
std::int32_t DateEntry(std::string_view expanded, int k);
//! The six two-digit numbers of entry k (day, month, year twice); zeros
//! outside the list.
std::array<int, 6> DateEntryPair(std::string_view expanded, int k);
//! Every entry's first date, in order.
std::vector<std::int32_t> PaymentDates(std::string_view expanded);

//! A double turned into an int, held at the int's bounds (NaN gives 0).
int SaturatingInt(double value);
//! The contract-count correction over the whole part of the count divisor,
//! over 1 when the divisor is 0. A divisor whose whole part is 0 although
//! it is not (between -1 and 1) gives 0: there is nothing to divide by.
double CountFactor(double korrSwiftCnt, double swiftDiv);
//! A volume kept at three decimals: written with six, cut after the third.
//! A volume beyond 1e15 has no thousandths to cut and is returned as it is;
//! one beyond every number raises Exception, as its computation's overflow.
double CutVolume(double value);

}  // namespace instrmath

//! The price (percent of nominal) of a yield in percent; 0 when none.
double PriceFromDohod(const TBondTerms& terms, double yield);
//! The yield in percent of a price; the argument itself for instruments
//! whose prices are yields; 0 when none.
double DohodFromPrice(const TBondTerms& terms, double price);
//! The valuation price by a valuation row (none: 0): payment dates up to
//! the cut-off (0: none) are left out, the discount by term applies unless
//! noDiscount; four decimals.
double ValuationPrice(const TBondTerms& terms, const TValuationRow* row, std::int32_t cutoff, int term,
                      bool noDiscount);
//! The row of a valuation group that applies to an instrument with so many
//! days left: the shortest term that covers them, a later row of method 2
//! or 3 whatever its term. None for group 0.
const TValuationRow* FindMprice(std::span<const TValuationRow> rows, std::uint32_t group, std::int32_t daysLeft);
//! Whole days from the trading date to the closing date; 0 when the
//! instrument has no closing date or no sector with closing dates. Raises
//! Exception for a closing date (or trading date) that is no date.
int DaysToMaturity(const TBondTerms& terms);
//! The same without exceptions, for the hot paths: false (days 0) where
//! DaysToMaturity raises.
bool TryDaysToMaturity(std::int32_t closeDate, std::int32_t tradeDate, bool sectorWithClosingDates, int& days);

// Volumes, three decimals.
double CalcVolume(const TBondTerms& terms, std::uint32_t quantity, double priceOrYield);
double CalcDirtyVolume(const TBondTerms& terms, std::uint32_t quantity, double priceOrYield);
double CalcRateVolume(const TBondTerms& terms, std::uint32_t quantity, double priceOrYield);
double CalcContractVolume(const TBondTerms& terms, std::uint32_t quantity);
