#pragma once
// Direct (negotiated) orders: one firm addresses an order on an instrument
// to another firm, which meets it with an answering order of the opposite
// direction or declines it. The order carries the settlement terms and, for
// bills of exchange, the bill's parameters. TDelDirOrder is the removed form.
#include <cstdint>
#include <optional>
#include <string>

#include "market/Orders.h"

class TDirOrder : public TOrder {
public:
    static constexpr std::uint16_t Type = 55;
    using TOrder::TOrder;

    std::uint16_t ObjType() const override { return Type; }
    //! Addressed to the logged-in user's firm.
    bool IsActive() const override;
    //! The firm that entered the order.
    std::uint32_t EnteringFirmId() const override { return FromFirmId; }
    std::uint32_t RowColor() const override { return 0x008000; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads; another firm's trade account is not kept; joins OrderList and
    //! writes the record.
    void ReadFrom(ILetterFields& letter, int mode) override;
    std::optional<std::string> DefaultActionCaption() const override;
    //! Meets the order in the satisfaction dialog, or declines it there.
    void DefaultAction() override;
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    //! A direct order has no confirmation command.
    bool ConfirmFor(std::int32_t) override { return false; }
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    std::optional<TTradeLogRecord> RemovalRecord() const override;
    OrderRecord Record(const std::string& account) const override;

    //! Fills this order as the answer to the order given; raises Exception
    //! "NULL AOrder in TDirOrder::Satisfy()" without one.
    void Satisfy(const TDirOrder* order);
    //! The decline request (state 8, or 16 for exchange staff), then its record.
    void Decline();
    //! The instrument exists, is not blocked and trades.
    bool Tradable() const;

    std::uint32_t FromFirmId = 0;
    std::uint32_t ToFirmId = 0;
    std::int32_t PayDate = 0;
    char Settlement = 0;
    std::string v_date;
    std::string v_place;
    std::string v_dop;
    double v_proc = 0;
    std::string v_aval;
    std::string v_nom;
    std::uint32_t AnsweredId = 0;
};

class TDelDirOrder final : public TRemovedOrder<TDirOrder> {
public:
    static constexpr std::uint16_t Type = 61;
    using TRemovedOrder::TRemovedOrder;
    std::uint16_t ObjType() const override { return Type; }
    bool IsActive() const override { return false; }
};

//! The order's firm fields and record lines shared by direct and repo orders.
namespace negotiated {
//! The record of a withdrawal or decline: number, direction, the entering
//! user, a firm, price, quantity and instrument ("???" for what is missing).
TTradeLogRecord LogRecord(const TOrder& order, int kind, std::uint32_t firmId);
//! The firm's name, "???" when it is unknown.
std::string FirmName(std::uint32_t firmId);
//! The state a decline asks for: 16 for exchange staff, else 8.
std::int32_t DeclineState();
//! The shared order fields of an order addressed to another firm: `own`
//! names its own dialog's controls; the rest, the average price and the
//! transit number are the order dialog's, and price, quantity and rest are
//! sent with a create only.
TOrderFieldBindings OrderFields(TOrderFieldBindings own);
//! The library row's counterparty: the nick of the firm the order is
//! addressed to; "---" stays when it names none the terminal knows.
void PutAddressee(OrderRecord& r, std::uint32_t toFirmId);
}  // namespace negotiated
