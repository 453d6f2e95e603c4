#pragma once
// The order dialogs in the program: made with the main window, before the
// field lists are built (their controls are bound then), installed for the
// orders, deals and instruments, and given to the trade library's feed as
// its order entry. They read the session and the settings through the main
// window.
#include <memory>

#include "orders/model/OrderEntry.h"
#include "shell/TradeFeed.h"

class TMainForm;
class TOrderForms;

class TOrderEntryLink final : public IOrderEntryHost, public ITradeFeedEntry {
public:
    //! Makes and installs the dialogs, in the session the program runs,
    //! and hands the feed its entry.
    TOrderEntryLink(TMainForm& main, TSessionContext& context);
    ~TOrderEntryLink() override;
    TOrderEntryLink(const TOrderEntryLink&) = delete;
    TOrderEntryLink& operator=(const TOrderEntryLink&) = delete;

    TOrderForms& Dialogs() { return *dialogs_; }

    // IOrderEntryHost
    TSessionContext& Context() const override { return context_; }
    bool LoggedIn() const override;
    bool FirstUpdatePending() const override;
    std::int32_t ServerDate() const override;
    std::int32_t ServerTime() const override;
    std::int32_t TradeDate() const override;
    bool ConfirmOrders() const override;
    bool OrdersToFile() const override;
    bool ShowMoErrors() const override;
    std::string OrderFilesFolder() const override;

    // ITradeFeedEntry (LoggedIn above answers both)
    std::optional<int32_t> PutExternOrder(const ExternOrder& order) override;
    std::optional<int32_t> PutExternSatisfy(int32_t orderNo, int8_t direction, int32_t quantity, int8_t depoSection,
                                            const std::string& account, double price) override;
    std::optional<int32_t> PutExternTransit(int32_t instrumentId, int8_t direction, int32_t quantity, int32_t key,
                                            const std::string& account, double price) override;

private:
    TMainForm& main_;
    TSessionContext& context_;
    std::unique_ptr<TOrderForms> dialogs_;
};
