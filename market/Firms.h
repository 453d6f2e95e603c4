#pragma once
// Firms: the members of the exchange that trade, that direct orders and
// quotations are addressed to. Each belongs to an organisation and may name
// a clearing firm. The server replicates them in root group 4; the staff
// create and edit them, and a broker creates firms for its clients'
// organisations, in the firm dialog.
#include <cstdint>
#include <optional>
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
    //! A broker's client firms stand out for the broker.
    std::uint32_t RowColor() const override;
    //! The users of the firm.
    void DefaultAction() override;
    std::optional<std::string> DefaultActionCaption() const override;
    //! 1 a message to the firm, 2 the firm's market-maker quotes.
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    void AddItem() override;
    void Properties() override;
    //! Asks first: the server deletes the firm's users and accounts with it.
    void RequestDelete() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    //! A client of the firm with that number: the firm's organisation is a
    //! client of that broker firm (or, not a broker's client, the number is 0).
    bool IsClientOf(std::uint32_t firmId) const;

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
