#pragma once
// Records of orders and deals that wait to be written into the trade
// library: the session's lists and order host over the library of a test,
// with the flush that the host is asked for held back, so that only what
// writes them on its own way finds them in the tables.
#include <functional>
#include <vector>

#include "core/SessionContext.h"
#include "market/TradingLists.h"
#include "shell/MarketBindings.h"
#include "shell/WorkDLL.h"

class WaitingRecords {
public:
    explicit WaitingRecords(TWorkDLL& dll)
        : previous_(InstallPart(&TSessionParts::TradingLists, &lists_)),
          host_([&dll] { return &dll; }, [this](std::function<void()> work) { held_.push_back(std::move(work)); }) {}
    ~WaitingRecords() { InstallPart(&TSessionParts::TradingLists, previous_); }
    WaitingRecords(const WaitingRecords&) = delete;
    WaitingRecords& operator=(const WaitingRecords&) = delete;

    //! An order's and a deal's records arrive, as their reads hand them over
    //! (the deal numbered as its row).
    void Arrive(std::int32_t orderNo, std::int32_t dealRow) {
        OrderRecord order{};
        order.instrumentId = 3;
        order.exchangeOrderNo = orderNo;
        if (lists_.Tables().PutOrder(order)) lists_.NoteWaiting();
        DealRecord deal{};
        deal.instrumentId = 3;
        deal.dealNo = deal.rowId = dealRow;
        if (lists_.Tables().PutDeal(deal)) lists_.NoteWaiting();
    }
    //! The flushes asked for and not run.
    std::size_t Held() const { return held_.size(); }

private:
    TTradingLists lists_;
    TTradingLists* previous_;
    std::vector<std::function<void()>> held_;
    TSessionOrderHost host_;
};
