#pragma once
// Valuation groups and the valuation table.
//
// The server replicates the exchange's valuation groups (TMprice, root group
// 11): for a valuation group number, a sector and optionally an instrument
// group, how the pledge value of its instruments is found (a fixed yield, a
// curve a*ln(days)+b, the weighted average price or a manual valuation) and
// three discounts by pledge term. From them the terminal derives on its own
// one row (TMtable, root group 22) for every instrument that has a valuation
// group and a valuation price: the valuation table, which the repo, repo
// satisfaction and transit dialogs take their pledge lists from.
//
// The valuation group list (MpriceList) holds every live valuation group
// built from the server, in the order they came, together with a copy of
// each one's parameters as a TValuationRow: the instruments read those rows
// as one contiguous span on every valuation, without walking the items. A
// group joins the list when it is made for a group, refreshes its row when
// it is read and leaves when it is freed, so the list never holds a freed
// group and empties with the groups at logout. The program makes one list
// for the session and installs it; without one the groups keep no list.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Item.h"
#include "market/InstrMath.h"

class TMprice;
class TRootGroups;

class TMpriceList {
public:
    const std::vector<TMprice*>& Items() const { return items_; }
    //! The parameters of the groups, in the same order.
    std::span<const TValuationRow> Rows() const { return rows_; }
    void Append(TMprice& group);
    void Remove(const TMprice& group);
    //! The group's row takes its fields again.
    void Refresh(const TMprice& group);
    //! Counts the changes that free or revalue the valuation table's rows:
    //! every rebuild and every valuation group read. A dialog that lists
    //! pledges keeps the count it filled its list at and refuses an order
    //! once the count has moved.
    std::uint64_t Generation() const { return generation_; }
    void Changed() { ++generation_; }

private:
    int IndexOf(const TMprice& group) const;

    std::vector<TMprice*> items_;
    std::vector<TValuationRow> rows_;
    std::uint64_t generation_ = 0;
};

//! The list of the context in force; nullptr while none is installed.
TMpriceList* MpriceList();
//! The valuation table's generation (TMpriceList::Generation); 0 while no
//! list is installed.
inline std::uint64_t ValuationGeneration() {
    const TMpriceList* list = MpriceList();
    return list ? list->Generation() : 0;
}

//! A valuation group row.
class TMprice final : public TItem {
public:
    static constexpr std::uint16_t Type = 84;
    static constexpr std::uint32_t RootGid = 11;
    //! A prototype.
    explicit TMprice(TOpList* options) : TItem(options) {}
    //! A group read from the server joins the list; one the terminal makes
    //! for a create request (number 0) is no group yet and does not.
    TMprice(std::uint32_t objId, TItemGroup* group);
    ~TMprice() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtGroupParams; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == RootGid; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads, relinks the sector and group columns that show its ids, and
    //! has the valuation table rebuilt.
    void ReadFrom(ILetterFields& letter, int mode) override;
    void CopyFrom(const TItem* source) override;
    void Clear() override;
    //! The valuation group dialog for a new group.
    void AddItem() override;
    //! The valuation group dialog for this group.
    void Properties() override;
    //! Add and Properties for the staff and the administrators.
    bool Offers(TItemEntry entry, int n = 0) const override;

    //! The parameters as the valuations read them.
    TValuationRow Row() const;

    std::uint32_t NGroup = 0;
    std::uint32_t Ndays = 0;
    double Nyield = 0;
    std::uint32_t Ndiskont1 = 0;
    std::uint32_t Rdays = 0;
    //! 0 yield, 1 coefficients, 2 weighted average price, 3 manual valuation.
    char Nway = 0;
    std::uint32_t SectorId = 0;
    std::uint32_t GroupId = 0;
    double KoefA = 0;
    double KoefB = 0;
    std::uint32_t Ndiskont2 = 0;
    std::uint32_t Ndiskont3 = 0;

private:
    bool listed_ = false;
};

//! A row of the valuation table: one instrument valued by its valuation
//! group. Made by the terminal alone, never sent.
class TMtable final : public TItem {
public:
    static constexpr std::uint16_t Type = 86;
    static constexpr std::uint32_t RootGid = 22;
    explicit TMtable(TOpList* options) : TItem(options) {}
    //! The row of the instrument of that number, computed now (zeros when
    //! there is no such instrument).
    TMtable(std::uint32_t instrumentId, TItemGroup* group);

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtValuation; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == RootGid; }
    //! No fields travel: not even the two leading ones.
    void DefineOptions() override {}
    void DefineColumns() override;

    //! The short name of the row's instrument; "" when there is none.
    std::string InstrName() const;

    std::uint32_t InstrId = 0;
    std::uint32_t GroupNum = 0;
    double Yield = 0;
    std::uint32_t Diskont1 = 0;
    std::uint32_t Diskont2 = 0;
    std::uint32_t Diskont3 = 0;
    std::int32_t DaysLeft = 0;
    double ValPrice = 0;
    double CurPrice = 0;
    std::string ExtCode;
    std::uint32_t SectorId = 0;
    std::uint32_t GroupId = 0;
    //! Set on the first row when the table was rebuilt; the dialogs that
    //! list pledges clear it when they fill their lists and refuse an order
    //! while it is set.
    std::uint8_t TableChanged = 0;
};

//! Rebuilds the valuation table of the registry's root group 22 from the
//! current instruments (see TRootGroups::RebuildValuationTable).
void RebuildValuationTable(TRootGroups& roots);
//! Fills an empty valuation table: a row for each current instrument that
//! has a valuation group number (its own, else its group's) and a non-zero
//! valuation price; the first row is marked changed.
void FillValuationTable(TItemGroup& table);

//! The two valuation classes.
void RegisterValuationClasses();
