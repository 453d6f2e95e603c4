#pragma once
// Organisations: the legal entities behind firms, confirming users and trade
// accounts, with their registration and bank details, their depository
// account, the settlement flags and, for a broker's client, the broker's
// firm. The server replicates them in root group 3; staff edit them, and
// anyone who sees them may send the central depository a query for one of
// their trade accounts.
#include <cstdint>
#include <optional>
#include <string>

#include "core/CurrentUser.h"
#include "core/Item.h"

class TOrgan final : public TItem, public IFirmCode {
public:
    static constexpr std::uint16_t Type = 44;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtOrgans; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 3; }
    TItem* Organ() const override { return const_cast<TOrgan*>(this); }
    void DefineOptions() override;
    //! By name (column 2).
    void DefineColumns() override;
    //! The firms of the organisation.
    void DefaultAction() override;
    std::optional<std::string> DefaultActionCaption() const override;
    //! 1 "Найти счет в ЦД": the central depository's query.
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    // IFirmCode: what names the files of a user with no firm (a confirming
    // user) is the organisation's registration number, as a firm's is its
    // registration code.
    std::string FirmCode() const override { return BankAcc; }
    bool FizikFlag() const override { return false; }

    std::string OrganName;
    std::string Address;
    //! The registration number.
    std::string BankAcc;
    //! The taxpayer number.
    std::string RNN;
    //! The settlement (bank) account.
    std::string OpAcc;
    //! A client of a broker.
    char Internet = 0;
    //! The broker's firm of a client; 0 when none.
    std::int32_t BrokerFirmId = 0;
    std::string DepoAcc;
    //! The two-character firm code.
    std::string Brok2;
    char AccessDeny = 0;
    //! The trade-account code of a depository query: sent, never read back.
    std::string SearchName;
    //! Settlement flags: an unfair participant, the second depository's position.
    char Unfair = 0;
    char posMSPD = 0;
};

//! The organisation class.
void RegisterOrganClasses();
