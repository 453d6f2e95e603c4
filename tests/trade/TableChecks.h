#pragma once
// Checks of a table as a whole, for tests that stop or kill writers at any
// moment: the index agrees with the rows, and the exports agree with each
// other (counts, rows by number, the walk in key order, lookups by key).
#include <string>

#include "tests/trade/TradeApi.h"
#include "trade/TradeLibrary.h"

namespace tradetest {

//! Repairs what a killed holder left (any call does), then compares every
//! table's index with its rows under the table's lock: "" when they agree,
//! else the first difference.
std::string IndexProblems(trade::Library& lib);

//! "" when the deal, order or instrument table is whole and its exports
//! agree; else the first disagreement. Rows are those of faketerm.
std::string DealsAgree(const TradeApi& api);
std::string OrdersAgree(const TradeApi& api);
std::string InstrumentsAgree(const TradeApi& api);

}  // namespace tradetest
