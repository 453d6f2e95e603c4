#pragma once
// Firms as the trading objects read them: the members of the exchange that
// direct orders and quotations are addressed to. The server replicates them
// in root group 4; the terminal keeps what they say and shows it. Nothing
// here edits a firm: its dialog and commands belong to the administration.
#include <cstdint>
#include <string>

#include "core/CurrentUser.h"
#include "core/Item.h"
#include "market/TradingSupport.h"

class TFirm final : public TItem, public IFirmItem, public IFirmCode {
public:
    static constexpr std::uint16_t Type = 34;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtFirms; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 4; }
    TItem* Firm() const override { return const_cast<TFirm*>(this); }
    //! The organisation of root group 3 the firm belongs to; none when it is not held.
    TItem* Organ() const override;
    void DefineOptions() override;
    //! The nick (column 2), the organisation and the registration code; a
    //! firm sorts by its nick.
    void DefineColumns() override;

    // IFirmItem
    std::string FirmNickName() const override { return NickName; }
    //! That of the firm's organisation when it is a broker's client.
    std::uint32_t BrokerFirmId() const override;

    // IFirmCode
    //! The registration code.
    std::string FirmCode() const override { return LongCode; }
    bool FizikFlag() const override { return Fizik != 0; }

    std::int32_t RightsGid = 0;
    TItemGroup* RightsGroup = nullptr;
    std::uint32_t OrganId = 0;
    std::string NickName;
    std::string LongCode;
    std::uint32_t ClearingFirmId = 0;
    char Fizik = 0;
    std::int32_t TradeKinds = 0;
};

//! The firm classes.
void RegisterFirmClasses();
