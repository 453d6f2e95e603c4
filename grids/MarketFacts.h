#pragma once
// What the cells read of the trading objects' accounts: the position
// account's instrument code, money flags, divisor and its own values, and
// the trade account's confirmation flags, collateral and initial margin.
#include "grids/GridCells.h"

class TMarketFacts final : public IGridFacts {
public:
    std::optional<TPosAccFacts> PosAccount(const TItem& item) const override;
    std::optional<TTrdAccFacts> TrdAccount(const TItem& item) const override;
    //! The obligations this window lists carry no count-down fields (those
    //! belong to the order entry's quotes): the time-out cell keeps its text.
    std::optional<TMMQuoteFacts> MMQuote(const TItem&) const override { return std::nullopt; }
};
