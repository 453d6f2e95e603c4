#pragma once
// The market tree: markets own sectors, sectors own groups, groups own
// instruments. Each level is an item that owns a sub-group of the next level,
// made when the server first describes the item. TInstrOwner is the common
// base of the four levels (instruments are in market/Instrument.h): the
// names, the user's selection ("active") carried up and down the tree with
// counts of active children, the refresh of the sub-groups, the window of the
// children, and the commands exchange staff send to markets and sectors.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"
#include "market/TradeParams.h"

class TInstrOwner : public TItem {
public:
    //! A prototype: no parent.
    explicit TInstrOwner(TOpList* options);
    //! A live owner: its parent is the owner item of its group, when that is
    //! an instrument owner; sorted by name.
    TInstrOwner(std::uint32_t objId, TItemGroup* group);
    //! An active owner that leaves takes itself out of its parent's count of
    //! active children (without deactivating the parent: the tree may be
    //! going away).
    ~TInstrOwner() override;

    //! The window type of the owner's children (0: none).
    virtual int ChildWndType() const = 0;
    //! The trading parameters of a sector or an instrument; none otherwise.
    virtual const TTradeParams* TradeParams() const { return nullptr; }
    //! Has the owner's sub-groups refreshed: an active market or sector all
    //! of them, an inactive one only its child group.
    void RefreshSubGroups() override;

    bool IsAvailable() const override;
    //! Default while active, silver otherwise.
    std::uint32_t RowColor() const override;
    //! The placeholders, then (except for instruments) the child group.
    void DefineOptions() override;
    void DefineColumns() override;
    void SetGroupId(std::uint32_t gid) override;
    void SetGroup(TItemGroup* group) override;
    void CopyFrom(const TItem* source) override;
    //! Its own group or the group of any owner above it.
    bool BelongsTo(std::uint32_t gid) const override;
    //! Selecting an owner selects the owners above it; deselecting the last
    //! active child of an owner deselects that owner.
    void SetActive(bool flag) override;
    //! Opens the window of the child group.
    void DefaultAction() override;
    std::optional<std::string> DefaultActionCaption() const override;
    void DoAction(int n) override;
    void AddItem() override;
    void Properties() override;
    std::optional<std::string> ActName(int n) const override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    //! Selects (or deselects) every instrument below the owner.
    void SetActiveTree(bool flag);
    //! The full name in the user's language.
    std::string FullName() const;
    TInstrOwner* Parent() const { return parent_; }
    //! Moves on whenever an owner takes another parent or goes: what was
    //! found by walking up the tree holds while it stays.
    static std::uint64_t TreeVersion() { return treeVersion_; }
    //! Moves on whenever what decides a deal's tab besides the tree changes
    //! (an instrument's margin trading, a group's settlement days): what was
    //! worked out from them holds while it stays.
    static std::uint64_t TermsVersion() { return termsVersion_; }
    static void TermsChanged() { ++termsVersion_; }

    TItemGroup* ChildGroup = nullptr;
    std::int32_t ActiveChildren = 0;
    //! The parent's number, shown by the parent link column.
    std::uint32_t ParentNumber = 0;
    std::uint32_t ChildGid = 0;
    std::string FullNameRus;
    std::string FullNameEng;
    //! The short name (column 2).
    std::string ShortName;

protected:
    //! Schedules the refresh of every group of the sub-group chain.
    void RefreshAllSubGroups();
    //! Appends the descriptors of the full names and the short name.
    void DefineNames(int fullLength, int shortLength);

private:
    void TakeParentOfGroup();
    void SetParent(TInstrOwner* parent);

    TInstrOwner* parent_ = nullptr;
    static inline std::uint64_t treeVersion_ = 1;
    static inline std::uint64_t termsVersion_ = 1;
};

//! What a market or sector command sends.
struct TOwnerCommand {
    int n;           //!< the context command
    int caption;     //!< Str id
    bool confirm;    //!< asks first (yes/no, no as default)
    char value;      //!< the command value sent
};

class TMarket final : public TInstrOwner {
public:
    static constexpr std::uint16_t Type = 17;
    //! The bit of the command descriptor.
    static constexpr int CommandBit = 10;
    using TInstrOwner::TInstrOwner;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtMarkets; }
    int ChildWndType() const override { return wtSectors; }
    std::uint32_t ClassMask() const override { return 0x0F003F0F; }
    //! Only the root group of markets.
    bool BelongsTo(std::uint32_t gid) const override { return gid == 2; }
    void DefineOptions() override;
    void DefineColumns() override;
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;

    //! 2 futures, 1 stock, 0 other.
    int Kind() const;

    char Stock = 0;
    std::string MarketCode;
    std::string AcntCode;
    //! The market runs automatic repo.
    char Kred = 0;
    char Command = 0;
    char FuturesChk = 0;
    char ServerFlag = 0;
    char AvtMM = 0;
    //! The prototype's copy is the variable the command descriptor sends.
    char CommandToSend = 0;
};

//! Steps through the trade accounts of one firm.
struct TFirmTrdAccIter {
    int index = 0;
    TItem* current = nullptr;
    TItem* firm = nullptr;
};

class TSector final : public TInstrOwner {
public:
    static constexpr std::uint16_t Type = 15;
    //! The bit of the command descriptor.
    static constexpr int CommandBit = 7;
    using TInstrOwner::TInstrOwner;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtSectors; }
    int ChildWndType() const override { return wtGroups; }
    std::uint32_t ClassMask() const override { return 0x0F000F05; }
    const TTradeParams* TradeParams() const override { return &Params; }
    void DefineOptions() override;
    void DefineColumns() override;
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;

    //! The next trade account of the iterator's firm among all trade
    //! accounts; false at the end. Without the group of trade accounts it
    //! raises Exception "Wrong this in TItemGroup::GetCount()".
    bool NextFirmTrdAcc(TFirmTrdAccIter& it) const;

    std::string AccCode;
    char BLimOrderEnabled = 0;
    char Frank = 0;
    char NewFrank = 0;
    char newrules = 0;
    std::uint32_t RepoRestrict = 0;
    char SpecTChk = 0;
    char SwopChk = 0;
    char StopStock = 0;
    std::uint32_t StopStockPers = 0;
    std::uint32_t FrankPers = 0;
    std::uint32_t AuctPers = 0;
    std::uint32_t TimeOut = 0;
    char DelaySettl = 0;
    TItemGroup* RepoGroup = nullptr;
    TTradeParams Params;
    std::uint32_t RandomFrank = 0;
    std::uint32_t RepoGid = 0;
    char Command = 0;
    char Blocked = 0;
    char ClearingWay = 0;
    char SecurityChar = 0;
    //! The sector's instruments have closing dates.
    char Clearing = 1;
    char Opening = 1;
    char Depoex = 0;
    std::uint32_t OrdWait = 0;
    std::uint32_t Nmax = 0;
    char specType = 0;
    char CommandToSend = 0;
};

class TGroup final : public TInstrOwner {
public:
    static constexpr std::uint16_t Type = 46;
    using TInstrOwner::TInstrOwner;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtGroups; }
    int ChildWndType() const override { return wtInstruments; }
    //! Every sub-group, active or not.
    void RefreshSubGroups() override;
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads, then has the valuation table rebuilt (the valuation group may
    //! have changed).
    void ReadFrom(ILetterFields& letter, int mode) override;

    //! Some instrument of the group has margin trading on and repo netting off.
    bool HasFlaggedInstrument() const;

    //! Signed, as its edit shows it.
    char SwiftCode = 0;
    std::uint32_t MarketGroup = 0;
    char ChkObj = 0;
    char IndexLess1 = 0;
    char Category1 = 0;
    std::uint32_t StopCat1 = 0;
    std::uint8_t tplus_sec = 0;
    char ServerByte = 0;
};
