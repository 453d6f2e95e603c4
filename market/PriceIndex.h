#pragma once
// The terminal's own orders of one instrument by price, as its quotation
// lines count them: the live limit orders with their quotation quantity and
// rest, and the live repo orders with their quantity and rest (these count
// on an automatic-repo market, the others everywhere else). Orders that wait
// for their confirmation or whose confirmation was refused are not counted.
//
// Each order keeps what it put in (TPricedOrder) and takes it out again when
// it changes or goes, so a quotation line's sums cost a search whatever the
// number of orders.
#include <cstdint>
#include <map>

#include "core/ItemMemory.h"

//! What one order put into the index of its instrument.
struct TPricedOrder {
    enum Kind : std::uint8_t { None, Limit, Repo };
    Kind kind = None;
    double price = 0;
    std::uint32_t quantity = 0;
    std::uint32_t rest = 0;
    bool operator==(const TPricedOrder&) const = default;
};

class TPriceIndex {
public:
    //! An entry whose price is no number is not held (nor taken out).
    void Add(const TPricedOrder& entry);
    void Remove(const TPricedOrder& entry);
    //! Replaces what an order put in by what it puts in now, at the same
    //! price: the level's sums move in place. False (nothing done) when the
    //! prices differ, either entry is none or not held, or the level is not
    //! held.
    bool Move(const TPricedOrder& before, const TPricedOrder& now);
    //! The sums at a price (equal within 0.00001) of the repo orders or of
    //! the limit orders.
    void Sum(double price, bool repo, std::uint32_t& quantity, std::uint32_t& rest) const;
    bool Empty() const { return levels_.empty(); }

private:
    struct Level {
        std::uint32_t limitQuantity = 0, limitRest = 0, repoQuantity = 0, repoRest = 0;
        std::uint32_t orders = 0;
        //! Adds (sign 1) or takes out (sign -1) an entry's sums.
        void Count(const TPricedOrder& e, std::uint32_t sign);
    };
    // Levels come and go with the orders: their nodes live in the items' pool.
    std::map<double, Level, std::less<double>, ItemAllocator<std::pair<const double, Level>>> levels_;
};
