/*
 * Keeps the parameters of the valuation groups in a flat list and derives the valuation table from
 * them. When a group is read, its row in the list is refreshed, the generation count moves and the
 * host is asked to rebuild. The rebuild hands FillValuationTable to the root groups; it makes one
 * TMtable per instrument with a group number, and the constructor of TMtable does the valuing.
 * Rows with a zero price are dropped. The list is shared through the session context and may be
 * absent, so each use tests for it.
 */
#include "market/Valuation.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/CompoundOptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Option.h"
#include "core/RootGroups.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"

using namespace fieldflags;

namespace {

//! The current instrument of a number, none when there is none.
const TInstrument* FindInstrument(std::uint32_t id) { return dynamic_cast<const TInstrument*>(FindItem(wtInstruments, id)); }

}  // namespace

// ---------------------------------------------------------------- the list

int TMpriceList::IndexOf(const TMprice& group) const {
    // Groups are matched by address, not by number, so two groups with equal parameters remain
    // separate entries.
    const auto it = std::find(items_.begin(), items_.end(), &group);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMpriceList::Append(TMprice& group) {
    // A second append of the same group is ignored, which keeps one entry for each group.
    if (IndexOf(group) >= 0) return;
    items_.push_back(&group);
    // Called from the constructor, this stores a row of default values; ReadFrom replaces it once
    // the fields have arrived. Growing the vector can invalidate a span taken earlier from Rows.
    rows_.push_back(group.Row());
}

void TMpriceList::Remove(const TMprice& group) {
    const int i = IndexOf(group);
    if (i < 0) return;
    // Both vectors lose the same index, because entry i of one describes entry i of the other.
    // Removing index 1 of three moves index 2 down to 1 in both.
    items_.erase(items_.begin() + i);
    rows_.erase(rows_.begin() + i);
}

void TMpriceList::Refresh(const TMprice& group) {
    const int i = IndexOf(group);
    // Overwritten in place, so the order and any span over the rows stay valid.
    if (i >= 0) rows_[static_cast<std::size_t>(i)] = group.Row();
}

// ---------------------------------------------------------------- valuation groups

TMprice::TMprice(std::uint32_t objId, TItemGroup* group) : TItem(objId, group) {
    if (objId == 0) return;
    if (TMpriceList* list = MpriceList()) {
        list->Append(*this);
        // Remembers that this object joined a list, so prototypes and groups numbered 0 skip the
        // list work later.
        listed_ = true;
    }
}

TMprice::~TMprice() {
    // The list is fetched again instead of being kept as a pointer, since it may no longer be
    // installed. Without this removal the list would keep a dangling pointer.
    if (listed_)
        if (TMpriceList* list = MpriceList()) list->Remove(*this);
}

TValuationRow TMprice::Row() const {
    TValuationRow row;
    row.NGroup = NGroup;
    row.Ndays = Ndays;
    row.Nyield = Nyield;
    row.KoefA = KoefA;
    row.KoefB = KoefB;
    row.Ndiskont1 = Ndiskont1;
    row.Ndiskont2 = Ndiskont2;
    row.Ndiskont3 = Ndiskont3;
    // Whether plain char is signed depends on the platform; the cast fixes the sign before the
    // value is widened or compared.
    row.Nway = static_cast<signed char>(Nway);
    row.Rdays = Rdays;
    row.SectorId = SectorId;
    row.GroupId = GroupId;
    return row;
}

// The options follow the order in which the fields are declared, with the second and third
// discounts at the end, not the order of the columns.
void TMprice::DefineOptions() {
    TItem::DefineOptions();
    const TMpriceDlgBinding& d = AdminDialogs().MpriceDlg();
    TOpList& list = *Options();
    list.Emplace<TUINTOption>(&TMprice::NGroup, d.NGroup, f31);
    list.Emplace<TUINTOption>(&TMprice::Ndays, d.Ndays, f31);
    list.Emplace<TFix4Option>(&TMprice::Nyield, d.Nyield, f31);
    list.Emplace<TUINTOption>(&TMprice::Ndiskont1, d.Ndiskont1, f31);
    list.Emplace<TUINTOption>(&TMprice::Rdays, d.Rdays, f31);
    list.Emplace<TRadioOption>(&TMprice::Nway, d.Nway, f31);
    list.Emplace<TIDOption>(&TMprice::SectorId, d.SectorId, f31);
    list.Emplace<TIDOption>(&TMprice::GroupId, d.GroupId, f31);
    list.Emplace<TFix4Option>(&TMprice::KoefA, d.KoefA, f31);
    list.Emplace<TFix4Option>(&TMprice::KoefB, d.KoefB, f31);
    list.Emplace<TUINTOption>(&TMprice::Ndiskont2, d.Ndiskont2, f31);
    list.Emplace<TUINTOption>(&TMprice::Ndiskont3, d.Ndiskont3, f31);
}

void TMprice::DefineColumns() {
    TItem::DefineColumns();
    // Matches the ten columns added below; the two coefficients have none.
    ReserveColumns(10);
    AddCol(std::make_unique<TUINTColumn>(5, ColShowAlways, false, &NGroup, 10));
    AddCol(std::make_unique<TUINTColumn>(33, ColShowAlways, false, &Ndays, 15));
    AddCol(std::make_unique<TFix4Column>(175, false, ColShowAlways, this, &Nyield));
    AddCol(std::make_unique<TUINTColumn>(181, ColShowAlways, false, &Ndiskont1, 15));
    AddCol(std::make_unique<TUINTColumn>(182, ColShowAlways, false, &Ndiskont2, 15));
    AddCol(std::make_unique<TUINTColumn>(183, ColShowAlways, false, &Ndiskont3, 15));
    AddCol(std::make_unique<TUINTColumn>(187, ColShowAlways, false, &Rdays, 15));
    AddCol(std::make_unique<TLinkColumn>(7, nullptr, nullptr, ColShowAlways, this, 2, &SectorId, wtSectors, 12));
    AddCol(std::make_unique<TLinkColumn>(8, nullptr, nullptr, ColShowAlways, this, 2, &GroupId, wtGroups, 12));
    // Nway indexes the letters: 0 shows Y, 1 shows K, 2 shows M and 3 shows H.
    AddCol(std::make_unique<TCharColumn>(188, ColShowAlways, "YKMH", &Nway));
}

void TMprice::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // The row must be refreshed before the rebuild is requested, because instruments are valued
    // from the list's rows and would otherwise use the old parameters.
    if (listed_)
        if (TMpriceList* list = MpriceList()) list->Refresh(*this);
    LinkColumnsRelink(GroupId);
    LinkColumnsRelink(SectorId);
    // Counted even for a group that is not listed. A rebuild counts again, so one read can move
    // the generation by more than one; compare it for equality, not by distance.
    if (TMpriceList* list = MpriceList()) list->Changed();
    MarketHost().RebuildValuationTable();
}

void TMprice::CopyFrom(const TItem* source) {
    TItem::CopyFrom(source);
    // Keeps the copy in the list equal to the fields, as Clear does too. Unlike ReadFrom, neither
    // moves the generation nor asks for a rebuild.
    if (listed_)
        if (TMpriceList* list = MpriceList()) list->Refresh(*this);
}

void TMprice::Clear() {
    TItem::Clear();
    if (listed_)
        if (TMpriceList* list = MpriceList()) list->Refresh(*this);
}

void TMprice::AddItem() { AdminDialogs().ShowMpriceDlg(nullptr); }

void TMprice::Properties() { AdminDialogs().ShowMpriceDlg(this); }

bool TMprice::Offers(TItemEntry entry, int n) const {
    // Who may add a group is the window's rule; any row shows its dialog.
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

// ---------------------------------------------------------------- the table

TMtable::TMtable(std::uint32_t instrumentId, TItemGroup* group) : TItem(instrumentId, group), InstrId(instrumentId) {
    const TInstrument* instrument = FindInstrument(instrumentId);
    // Only InstrId is set in this case; the other fields keep their defaults.
    if (!instrument) return;
    ExtCode = instrument->ExtCode;
    const TValuationRow* row = instrument->FindMprice();
    // With no group row the price stays 0, and that is what makes FillValuationTable leave the row
    // out.
    if (!row) return;
    ValPrice = instrument->ValuationPrice(0, 0, false);
    CurPrice = instrument->Spare8;
    DaysLeft = instrument->DaysLeft;
    // The figures are copied from the group's row, so a later change of the group does not reach
    // this object; a rebuild makes new rows instead.
    GroupNum = row->NGroup;
    Yield = row->Nyield;
    Diskont1 = static_cast<std::uint32_t>(row->Ndiskont1);
    Diskont2 = static_cast<std::uint32_t>(row->Ndiskont2);
    Diskont3 = static_cast<std::uint32_t>(row->Ndiskont3);
    SectorId = row->SectorId;
    GroupId = row->GroupId;
}

void TMtable::DefineColumns() {
    TItem::DefineColumns();
    // One place for each of the nine columns below; ExtCode, SectorId and GroupId are kept without
    // a column.
    ReserveColumns(9);
    AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, this, 2, &InstrId, wtInstruments, 15));
    AddCol(std::make_unique<TFix4Column>(189, true, ColShowAlways, this, &ValPrice));
    AddCol(std::make_unique<TFix4Column>(231, true, ColShowAlways, this, &CurPrice));
    AddCol(std::make_unique<TUINTColumn>(5, ColShowAlways, false, &GroupNum, 10));
    AddCol(std::make_unique<TFix4Column>(175, false, ColShowAlways, this, &Yield));
    AddCol(std::make_unique<TUINTColumn>(181, ColShowAlways, false, &Diskont1, 15));
    AddCol(std::make_unique<TUINTColumn>(182, ColShowAlways, false, &Diskont2, 15));
    AddCol(std::make_unique<TUINTColumn>(183, ColShowAlways, false, &Diskont3, 15));
    // DaysLeft is signed, hence the signed column under the code that TMprice uses for its
    // unsigned Ndays.
    AddCol(std::make_unique<TIntColumn>(33, ColShowAlways, ColKindSigned, &DaysLeft, 15));
    // Code 9 is the instrument's column, the first one added above.
    SetSortCol(9);
}

std::string TMtable::InstrName() const {
    // Looked up on each call, so the name follows the current instrument and becomes empty once
    // that is gone.
    const TInstrument* instrument = FindInstrument(InstrId);
    return instrument ? instrument->Name() : std::string();
}

// ---------------------------------------------------------------- rebuilding

void FillValuationTable(TItemGroup& table) {
    // With no window information for instruments the table simply stays empty.
    if (const TWndInfo* instruments = TableWndInfo(wtInstruments, false)) {
        // Each instrument is valued once, by its row: the row of one whose
        // valuation price is 0 is not kept. (The row's price is the
        // instrument's valuation price when a valuation group values it,
        // and 0 when none does, as that price is then.) Adding rows to the
        // table leaves the instruments' list as it is.
        for (int i = 0; i < instruments->Count(); ++i) {
            const auto* instrument = dynamic_cast<const TInstrument*>(instruments->Item(i));
            // Skipping instruments without a group number here saves making a row that would only
            // be dropped.
            if (!instrument || instrument->ValuationGroup() == 0) continue;
            // The row takes the instrument's id as its own, and the constructor reached through
            // the registry computes the price. RegisterValuationClasses must therefore have run
            // before.
            TItemPtr row = TItemReg::NewItem(TMtable::Type, instrument->ObjID, &table);
            if (const auto* computed = dynamic_cast<const TMtable*>(row.get()); computed && computed->ValPrice != 0)
                table.Adopt(row);
        }
    }
    // Done after the loop, when the first row is settled; the count guards Item(0) on an empty
    // table.
    if (table.GetCount() > 0)
        if (auto* first = dynamic_cast<TMtable*>(table.Item(0))) first->TableChanged = 1;
}

void RebuildValuationTable(TRootGroups& roots) {
    // Counted first: an empty new table sets no row's mark.
    if (TMpriceList* list = MpriceList()) list->Changed();
    // The filler expects an empty table, so it is passed to the root groups, which supply one, and
    // not called on the old rows.
    roots.RebuildValuationTable(FillValuationTable);
}

void RegisterValuationClasses() {
    TItemReg::Register(std::make_unique<TReg<TMprice>>());
    TItemReg::Register(std::make_unique<TReg<TMtable>>());
}

// Asked of the session context on every call, so the answer follows the context in force; callers
// must test for null.
TMpriceList* MpriceList() { return SessionContext().MpriceList(); }
