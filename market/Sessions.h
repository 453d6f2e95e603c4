#pragma once
// Trading sessions of an instrument: one item per session, continuous
// trading or an auction, with its date, times, counts and prices. The
// server keeps them in the instrument's session group; the terminal shows
// them, and staff may close an open one through its instrument.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"

class TSesn : public TItem {
public:
    using TItem::TItem;

    TWndType WndType() const override { return wtSessions; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! Open.
    bool IsActive() const override { return Closed == 0; }
    //! Blue while open.
    std::uint32_t RowColor() const override { return Closed ? 0 : 0xFF0000; }
    //! 1 "Закрыть сессию" for staff while the session is open.
    std::optional<std::string> ActName(int n) const override;
    //! Asks for the owning instrument's trading state "closed"; the session
    //! itself is never sent.
    void DoAction(int n) override;
    //! 0 continuous trading, 1 an auction.
    virtual char Kind() const = 0;

    std::int32_t SesDate = 0;
    std::int32_t OpenTime = 0;
    std::int32_t CloseTime = 0;
    std::uint32_t Orders = 0;
    std::uint32_t Deals = 0;
    std::uint32_t Count6 = 0;
    std::uint32_t Count7 = 0;
    std::uint32_t FirmsOrders = 0;
    std::uint32_t FirmsDeals = 0;
    char Closed = 0;
    //! The kind byte the type column shows.
    char KindByte = 0;
    //! The owning instrument's number, for its column.
    std::uint32_t InstrumentId = 0;
};

class TTrdSesn final : public TSesn {
public:
    static constexpr std::uint16_t Type = 67;
    explicit TTrdSesn(TOpList* options) : TSesn(options) {}
    TTrdSesn(std::uint32_t objId, TItemGroup* group) : TSesn(objId, group) { KindByte = 0; }

    std::uint16_t ObjType() const override { return Type; }
    char Kind() const override { return 0; }
    void DefineOptions() override;
    void DefineColumns() override;

    double OpenPrice = 0;
    double FirstPrice = 0;
    std::int32_t FirstQty = 0;
    double LastPrice = 0;
    std::int32_t LastQty = 0;
    double MinPrice = 0;
    std::int32_t MinQty = 0;
    double MaxPrice = 0;
    std::int32_t MaxQty = 0;
    std::uint32_t TotalQty = 0;
    double TotalVol = 0;
    std::uint32_t Extra = 0;
    double ExtraAmount = 0;
    double Ask = 0;
    double Bid = 0;
};

class TAucSesn final : public TSesn {
public:
    static constexpr std::uint16_t Type = 68;
    explicit TAucSesn(TOpList* options) : TSesn(options) {}
    TAucSesn(std::uint32_t objId, TItemGroup* group) : TSesn(objId, group) { KindByte = 1; }

    std::uint16_t ObjType() const override { return Type; }
    char Kind() const override { return 1; }
    void DefineOptions() override;
    void DefineColumns() override;

    double MarketPrice = 0;
    std::int32_t MarketQty = 0;
    double MarketVol = 0;
};

//! The session classes.
void RegisterSessionClasses();
