/*
 * Runs the valuation group dialog from filling its two lists, through checking the edits, to
 * sending a create or a change. The bound controls carry the values: ItemToControls loads an
 * existing group into them, TakeNumbers checks and tidies them, and ShowModal adds the chosen
 * sector and group before the item is created or compared. Each list has a vector of item numbers
 * in the order of the names shown, through which a selected row is turned back into an item.
 * FillGroups filters by the bound sector number, so that number has to be set before it runs.
 */
#include "orders/model/MpriceDlgModel.h"

#include <optional>

#include "core/Common.h"
#include "core/EditNumber.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/Valuation.h"
#include "orders/model/EntryEdits.h"

namespace {

constexpr std::uint32_t kHighestWhole = 4294967295u;
constexpr double kHighestDiscount = 100;

//! The row of a number in a list, -1 when it is not there.
int RowOf(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return static_cast<int>(i);
    return -1;
}

//! The number of a list's row; 0 for no row.
std::uint32_t IdAt(const std::vector<std::uint32_t>& ids, int row) {
    // The row is tested as an int before the cast, which would turn -1 into a huge index. Callers
    // take the 0 as nothing chosen.
    return row >= 0 && row < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(row)] : 0;
}

}  // namespace

TMpriceDlgModel::TMpriceDlgModel(IMpriceDlgView& view, const TMpriceDlgBinding& binding) : view_(view), b_(binding) {
    // Tested once here, since the other methods use the bound pointers without testing them again.
    if (!b_.NGroup || !b_.Ndays || !b_.Nyield || !b_.Ndiskont1 || !b_.Rdays || !b_.Nway || !b_.SectorId ||
        !b_.GroupId || !b_.KoefA || !b_.KoefB || !b_.Ndiskont2 || !b_.Ndiskont3)
        throw Exception("TMpriceDlgModel: the binding lacks a control");
}

void TMpriceDlgModel::FillSectors() {
    sectors_.clear();
    std::vector<std::string> names;
    if (const TWndInfo* sectors = GetWndInfo(wtSectors, false))
        for (int i = 0; i < sectors->Count(); ++i) {
            const TItem* sector = sectors->Item(i);
            sectors_.push_back(sector->ObjID);
            names.push_back(sector->Name());
        }
    // A bound sector that is not in the list gives row -1, so nothing is selected.
    view_.ShowList("SListBox", names, RowOf(sectors_, static_cast<std::uint32_t>(*b_.SectorId)));
}

void TMpriceDlgModel::FillGroups() {
    groups_.clear();
    std::vector<std::string> names;
    const auto sectorId = static_cast<std::uint32_t>(*b_.SectorId);
    if (const TWndInfo* groups = GetWndInfo(wtGroups, false))
        for (int i = 0; i < groups->Count(); ++i) {
            const TItem* group = groups->Item(i);
            const TItem* owner = group->Group() ? group->Group()->Owner() : nullptr;
            // A group belongs to the sector that owns its item group; one without an owner is left
            // out. Skipping before both push_backs keeps numbers and names on the same rows.
            if (!owner || owner->ObjID != sectorId) continue;
            groups_.push_back(group->ObjID);
            names.push_back(group->Name());
        }
    view_.ShowList("GListBox", names, RowOf(groups_, static_cast<std::uint32_t>(*b_.GroupId)));
}

// The sector number is stored first because FillGroups reads it. GroupId is left alone, so going
// back to the earlier sector selects its group again.
void TMpriceDlgModel::SectorChosen(int row) {
    *b_.SectorId = static_cast<std::int32_t>(IdAt(sectors_, row));
    FillGroups();
}

bool TMpriceDlgModel::TakeNumbers() {
    struct Whole {
        ITextCtl* edit;
        const char* name;
        bool discount;
    };
    const Whole wholes[] = {{b_.NGroup, "NGroup", false},      {b_.Ndays, "Ndays", false},
                            {b_.Ndiskont1, "Ndiskont1", true}, {b_.Ndiskont2, "Ndiskont2", true},
                            {b_.Ndiskont3, "Ndiskont3", true}, {b_.Rdays, "Rdays", false}};
    // All edits are checked before any is written back, so a refusal leaves every text as the user
    // typed it.
    for (const Whole& w : wholes) {
        const std::optional<double> value = ParseEditNumber(w.edit->Text(), false, false);
        if (!value || *value > kHighestWhole) {
            MsgBox(WrongNumberText(), "");
            view_.Focus(w.name);
            return false;
        }
        // A discount of 100 passes and 101 is refused; the other whole numbers have just the
        // 32-bit bound.
        if (w.discount && *value > kHighestDiscount) {
            MsgBox(Lang("Дисконт не может быть больше 100 %", "A discount cannot be above 100 %"), "");
            view_.Focus(w.name);
            return false;
        }
    }
    struct Fraction {
        ITextCtl* edit;
        const char* name;
    };
    const Fraction fractions[] = {{b_.Nyield, "Nyield"}, {b_.KoefA, "KoefA"}, {b_.KoefB, "KoefB"}};
    for (const Fraction& f : fractions)
        if (!ParseEditNumber(f.edit->Text(), true, true)) {
            MsgBox(WrongNumberText(), "");
            view_.Focus(f.name);
            return false;
        }
    // Sent as read: plain digits, whatever groups or blanks were typed.
    for (const Whole& w : wholes)
        w.edit->SetText(std::to_string(static_cast<std::uint64_t>(*ParseEditNumber(w.edit->Text(), false, false))));
    // Each text has passed the same parse with the same flags above, so the optional holds a value
    // here.
    for (const Fraction& f : fractions) f.edit->SetText(FloatToTrimText(*ParseEditNumber(f.edit->Text(), true, true), true));
    return true;
}

int TMpriceDlgModel::ShowModal(TItem* group) {
    // The cast gives null for a prototype that does not exist as well as for one of another class,
    // so both raise.
    if (!dynamic_cast<TMprice*>(TItemReg::Prototype(TMprice::Type)))
        throw Exception("Wrong Item Type in MpriceDlg constructor");
    const std::uint32_t id = group ? group->ObjID : 0;
    if (group) group->ItemToControls();
    // The lists come after ItemToControls, because they preselect by the sector and group numbers
    // bound to the item's fields.
    FillSectors();
    FillGroups();
    for (;;) {
        const int result = view_.Exec();
        if (result != 1) return result;
        const int sector = view_.Selected("SListBox");
        if (IdAt(sectors_, sector) == 0) {
            MsgBox("Select a sector, please!", "");
            view_.Focus("SListBox");
            continue;
        }
        // TakeNumbers has already told the user and set the focus, so the form is simply shown
        // again.
        if (!TakeNumbers()) continue;
        *b_.SectorId = static_cast<std::int32_t>(IdAt(sectors_, sector));
        *b_.GroupId = static_cast<std::int32_t>(IdAt(groups_, view_.Selected("GListBox")));
        break;
    }
    if (id == 0) {
        // The valuation groups' group sends through its own session.
        TItemGroup* groups = FindGroup(TMprice::RootGid);
        IProtocolServices* protocol = groups ? groups->Context().ProtocolServices() : nullptr;
        if (!groups || !protocol) return 2;
        TItemPtr created = TItemReg::NewItem(TMprice::Type, 0, groups);
        if (!created) return 2;
        // The item is filled before it is moved into the request; after the move it must not be
        // used.
        created->ControlsToItem();
        protocol->ProcCrtAction(std::move(created), {});
        return 1;
    }
    // The pointer handed in is not used again, since it may no longer be valid after the modal
    // loop.
    TItem* found = FindItem(wtGroupParams, id);
    if (!found) {
        MsgBox(Str(821), "");
        return 2;
    }
    // The comparison is with the item as it stands now, including what arrived while the form was
    // open.
    if (entryedits::ChangeToSend(*found)) SendChange(*found);
    return 1;
}
