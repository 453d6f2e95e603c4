#pragma once
// The market's part of a session context: the lists that outlive every item
// of the session (orders, deals and repo obligations; the valuation groups;
// the market-maker obligations; the scheduled commands). The engine makes
// them with its context; they enter it then and leave it at their end, after
// the items that joined them have gone.
#include "core/SessionContext.h"
#include "market/ChartItems.h"
#include "market/Commands.h"
#include "market/Ntrade.h"
#include "market/TradingLists.h"
#include "market/Valuation.h"

class TSessionLists {
public:
    explicit TSessionLists(TSessionContext& context);
    ~TSessionLists();
    TSessionLists(const TSessionLists&) = delete;
    TSessionLists& operator=(const TSessionLists&) = delete;

    TTradingLists Trading;
    TMpriceList Mprices;
    TNtradeList Ntrades;
    TCommandList Commands;
    //! The chart points and days; they put themselves into the context.
    TChartLists Charts;

private:
    TSessionContext& context_;
    TSessionParts previous_;
};
