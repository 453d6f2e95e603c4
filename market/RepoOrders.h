#pragma once
// Repo orders: a sale or purchase now at the opening price and the reverse
// deal on the closing date at the closing price, possibly secured by a
// collateral instrument (automatic repo). Entered by one firm, maybe
// addressed to another, met by an answering repo order or declined. On an
// automatic-repo market the price is the repo rate itself and the live
// repo orders count in the quotation lines. TDelRepoOrder is the removed form.
#include <cstdint>
#include <optional>
#include <string>

#include "market/OrderDialogs.h"
#include "market/Orders.h"

class TSector;

class TRepoOrder : public TOrder {
public:
    static constexpr std::uint16_t Type = 77;
    using TOrder::TOrder;
    //! Updates its quotation line once more (unless the instrument goes).
    ~TRepoOrder() override;

    std::uint16_t ObjType() const override { return Type; }
    bool IsActive() const override;
    //! The firm that entered the order.
    std::uint32_t EnteringFirmId() const override { return FromFirmId; }
    //! Purple when addressed to a firm, maroon otherwise.
    std::uint32_t RowColor() const override { return ToFirmId ? 0x800080 : 0x000080; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads; another firm's trade account is not kept (except for exchange
    //! staff); writes the record, joins OrderList and updates its line.
    void ReadFrom(ILetterFields& letter, int mode) override;
    std::optional<std::string> DefaultActionCaption() const override;
    void DefaultAction() override;
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    //! A repo order has no confirmation command.
    bool ConfirmFor(std::int32_t) override { return false; }
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    void OnActionFailed() override;
    std::string YieldText() const override { return GetOpeningYield(); }
    std::string ClassName() const override { return "TRepoOrder"; }
    std::optional<TTradeLogRecord> RemovalRecord() const override;
    OrderRecord Record(const std::string& account) const override;

    //! Fills this order as the answer to the order given; raises Exception
    //! "NULL AOrder in TRepoOrder::Satisfy()" without one.
    void Satisfy(const TRepoOrder* order);
    void Decline();
    //! Whole days from the trading date to the closing date; 0 for a
    //! closing date that is no date.
    int DaysToClose() const;
    //! The yield of the opening and closing prices, percent a year.
    double CalcOpeningYield() const;
    //! The yield text; on an automatic-repo market the rate itself.
    std::string GetOpeningYield() const;
    bool Tradable() const;

    std::uint32_t FromFirmId = 0;
    std::uint32_t ToFirmId = 0;
    double ClosePrice = 0;
    std::int32_t CloseDate = 0;
    char CurrGrp = 0;
    std::uint32_t CollInstrId = 0;
    std::uint32_t ZalogCnt = 0;
    std::uint32_t QuotId = 0;
    double RepoTax = 0;
    double CloseVolume = 0;
    double SupportKoeff = 0;
    double RiskLevel = 0;
    std::uint32_t AnsweredId = 0;

protected:
    //! A live repo order counts (on an automatic-repo market).
    TPricedOrder Priced() const override;

private:
    //! The market of the order's instrument runs automatic repo.
    bool OnKredMarket() const;
    //! The order has no sector, or is an addressless order of an
    //! automatic-repo market: it is not met here.
    bool Unmeetable() const;
    TDlgShow RepoShow(int mode) const;
};

class TDelRepoOrder final : public TRemovedOrder<TRepoOrder> {
public:
    static constexpr std::uint16_t Type = 78;
    using TRemovedOrder::TRemovedOrder;
    std::uint16_t ObjType() const override { return Type; }
    bool IsActive() const override { return false; }
};
