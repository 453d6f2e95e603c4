#pragma once
// What an instrument reads of the items in its sub-groups: the orders, the
// quotation lines and the deals. Their classes implement these; the
// instrument finds them in its groups and never keeps them across a modal
// wait (it keeps their numbers).
#include <cstdint>
#include <string>

class IInstrumentOrder {
public:
    virtual ~IInstrumentOrder() = default;
    //! The server's order number.
    virtual std::uint32_t OrderNumber() const = 0;
    //! The outside program's key of an order from the trade library.
    virtual std::int32_t OrderOrd() const = 0;
    virtual double OrderPrice() const = 0;
    virtual std::uint32_t OrderQuantity() const = 0;
    //! The quantity a limit order shows in the quotation lines.
    virtual std::uint32_t OrderQuotQuantity() const = 0;
    virtual std::uint32_t OrderRestQuantity() const = 0;
    //! The order waits for its confirmation or the confirmation was refused.
    virtual bool ConfirmationPending() const = 0;
    //! The logged-in user may withdraw the order (the rule of the orders
    //! window's command, which an outside program's request follows too).
    virtual bool MayWithdraw() const = 0;
    //! Sends the user's withdrawal of the order (a nested wait for its
    //! answer), under the order's own outside key.
    virtual void Withdraw() = 0;
    //! Sends the withdrawal an outside program asked for (a nested wait for
    //! its answer), answered to the trade library under the request's key.
    virtual void WithdrawFor(std::int32_t key) = 0;
    //! The order's confirmation command for an outside program's request,
    //! answered to the trade library under key; false when nothing was sent
    //! (the order waits for no confirmation, the user may not confirm, the
    //! kind has no such command).
    virtual bool ConfirmFor(std::int32_t key) = 0;
};

class IQuotLine {
public:
    virtual ~IQuotLine() = default;
    virtual double QuotPrice() const = 0;
    virtual std::int32_t QuotBuyVolume() const = 0;
    virtual std::int32_t QuotSellVolume() const = 0;
    //! The rest of the terminal's own orders at the price.
    virtual std::int32_t QuotRest() const = 0;
    //! The quotation window's call-auction or fixing caption, with the
    //! instrument's forced close time.
    virtual void SetCaption(std::int32_t forcedCloseTime) = 0;
};

class IDealRow {
public:
    virtual ~IDealRow() = default;
    //! 0 done.
    virtual int DealState() const = 0;
    //! The firm of the deal's trade account.
    virtual std::uint32_t DealFirmId() const = 0;
    virtual std::uint32_t DealTrdAccId() const = 0;
    //! 0 an exchange deal, 1 a direct or repo deal.
    virtual int DealKind() const = 0;
    //! 0 buy.
    virtual int DealDirection() const = 0;
    virtual std::uint32_t DealQuantity() const = 0;
    virtual double DealPrice() const = 0;
    virtual std::uint32_t DealSerial() const = 0;
    virtual std::string DealAccountName() const = 0;
    virtual std::string DealUserNick() const = 0;
    //! A direct deal, with a partner firm and settlements.
    virtual bool IsDirectDeal() const = 0;
    virtual std::string DealPartnerFirm() const = 0;
    virtual std::string DealSettleDateText() const = 0;
    virtual std::string DealSettlementsText() const = 0;
};
