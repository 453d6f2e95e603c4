/*
 * Lets the user pick the missing half of a new right, its object for a known owner or its owner
 * for a known object, and then opens the rights dialog. In both models the first box picks a kind,
 * and Fill lists the matching items while recording their numbers and window type. Changed refills
 * that list whenever the kind changes. ShowModal repeats the form until an entry is chosen, and
 * OpenRight finds owner and object again by number before handing over.
 */
#include "admin/model/RightChoiceModels.h"

#include "admin/model/AdminEdits.h"
#include "admin/model/RightDlgModel.h"
#include "core/Column.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/Rights.h"

namespace {

// The system areas in the order of their entries.
constexpr std::uint32_t kSystemAreas[] = {1, 3, 4, 5};
// The one kind with no window behind it: RightKindWndType turns it into 0, and its entries come
// from kSystemAreas.
constexpr int kSystemKind = 33;

// The items of a window type with their column texts, in the window's
// order; an item without that column is left out.
void ListItems(int wndType, int colCode, int objType, std::vector<std::uint32_t>& ids, std::vector<std::string>& names) {
    const TWndInfo* info = GetWndInfo(wndType, false);
    if (!info) return;
    for (TItem* item : info->Items()) {
        // An objType of 0 takes items of every type.
        if (objType && item->ObjType() != objType) continue;
        const TColumn1* col = item->FindCol(colCode);
        // Skipped before either list grows, so ids and names keep the same length and one index
        // fits both.
        if (!col) continue;
        ids.push_back(item->ObjID);
        names.push_back(col->Text());
    }
}

// The chosen entry of a list, or -1 after the user has been told to choose.
int Chosen(IFormView& view, const std::string& list, std::size_t count) {
    const int chosen = view.Values().Choice(list);
    // With an empty list no index passes, so the user can only change the kind or cancel.
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < count) return chosen;
    MsgBox(Str(744), "");
    view.Focus(list);
    return -1;
}

// The rights dialog for the owner and the object chosen, both found again
// by number: one gone meanwhile is told and ends the choice.
int OpenRight(TRightDlgModel& right, int ownerWnd, std::uint32_t ownerId, int objWnd, std::uint32_t objId) {
    // Window type 0 stands for a system area, which is no item and has nothing to look up.
    if (objWnd && !FindAgain(objWnd, objId)) return 2;
    TItem* owner = FindAgain(ownerWnd, ownerId);
    return owner ? right.ShowNew(*owner, objWnd, objId) : 2;
}

}  // namespace

// The order matters: the form's entry number indexes this list, and entry 0 is chosen at the
// start. For owner type 10, entry 1 is kind 33, a system area.
std::vector<TRightObjectKind> RightObjectKinds(int ownerType) {
    const TRightObjectKind market{Str(51), 17}, sector{Str(52), 15}, system{Str(50), kSystemKind},
        instrument{Str(54), 48}, account{Str(68), 23}, firms{"Фирмы", 34};
    switch (ownerType) {
        case 6: return {market, sector, system, instrument, account};
        case 7:
        case 9:
        case 87:
        case 88: return {market, sector, instrument, account, firms};
        case 10: return {market, system, instrument, account};
        case 34: return {market, sector, instrument, account};
        default: throw Exception("Wrong Owner Type in TRtObjectDlg::SetupDialog()");
    }
}

// Every kind offered by RightObjectKinds needs a case here. ShowModal catches exceptions only
// around RightObjectKinds, not around Fill, which calls this.
int RightKindWndType(int kind) {
    switch (kind) {
        case 15: return wtSectors;
        case 17: return wtMarkets;
        case 21: return wtCashAccounts;
        case 23: return wtTrdAccounts;
        case 34: return wtFirms;
        case 48: return wtInstruments;
        case kSystemKind: return 0;
        default: throw Exception("Wrong ObjType->ItemIndex in TRtObjectDlg::FillObjList()");
    }
}

int TRtObjectDlgModel::ShowModal(TItem& owner) {
    try {
        kinds_ = RightObjectKinds(owner.ObjType());
    } catch (const Exception& e) {
        MsgBox(e.what());
        return 2;
    }
    // Window type and number are taken before the form runs, as the owner may be gone when it
    // closes.
    const int ownerWnd = owner.WndType();
    const std::uint32_t ownerId = owner.ObjID;
    TFormState state;
    state.SetCaption("form", Str(453));
    state.SetCaption("ObjType", Str(454));
    state.SetCaption("L_ObjList", Str(455));
    TFormValues values;
    lists_.clear();
    for (const TRightObjectKind& kind : kinds_) lists_["ObjType"].push_back(kind.caption);
    values.choices["ObjType"] = 0;
    // Fills the second list for entry 0 before Setup, so the form opens with both lists ready.
    Fill(0, values);
    view_.Setup(state, lists_, values);
    view_.Focus("ObjType");
    int chosen = -1;
    // OK without a valid entry shows the form again, and any answer other than 1 leaves with 2.
    while (chosen < 0) {
        if (view_.Exec(*this) != 1) return 2;
        chosen = Chosen(view_, "ObjList", objects_.size());
    }
    // Copied out before the lists are cleared. The window type in wndType_ still belongs to the
    // last kind filled.
    const std::uint32_t objectId = objects_[static_cast<std::size_t>(chosen)];
    objects_.clear();
    lists_.clear();
    return OpenRight(right_, ownerWnd, ownerId, wndType_, objectId);
}

void TRtObjectDlgModel::Changed(const std::string& name, TFormValues& values, TFormState& state) {
    // Only a new kind refills the list. Doing so for a choice in ObjList would reset that very
    // choice to -1.
    if (name != "ObjType") return;
    Fill(values.Choice("ObjType"), values);
    view_.Setup(state, lists_, values);
}

void TRtObjectDlgModel::Fill(int entry, TFormValues& values) {
    objects_.clear();
    std::vector<std::string>& names = lists_["ObjList"];
    names.clear();
    // The old index would point at an unrelated object in the new list, so the user has to choose
    // again.
    values.choices["ObjList"] = -1;
    wndType_ = -1;
    if (entry < 0 || static_cast<std::size_t>(entry) >= kinds_.size()) return;
    wndType_ = RightKindWndType(kinds_[static_cast<std::size_t>(entry)].kind);
    // System areas have no window to list, so their fixed numbers and names are entered directly.
    if (wndType_ == 0) {
        for (std::uint32_t id : kSystemAreas) {
            objects_.push_back(id);
            names.push_back(SystemAreaName(id));
        }
        return;
    }
    ListItems(wndType_, 2, 0, objects_, names);
}

int TRtSelectDlgModel::ShowModal(TItem& object) {
    const int objWnd = object.WndType();
    const std::uint32_t objId = object.ObjID;
    TFormState state;
    TFormValues values;
    lists_.clear();
    lists_["RtOwnerType"] = {Str(59), Str(58)};
    // Entry 2, the operators, exists only for a market. Fill relies on this order of entries.
    if (objWnd == wtMarkets) lists_["RtOwnerType"].push_back(Str(56));
    values.choices["RtOwnerType"] = 0;
    // Also sets ownerWnd_, which the lookup after the form needs.
    Fill(0, values);
    view_.Setup(state, lists_, values);
    view_.Focus("RtOwnerType");
    TItem* owner = nullptr;
    while (!owner) {
        if (view_.Exec(*this) != 1) return 2;
        const int chosen = Chosen(view_, "RtOwnerList", owners_.size());
        if (chosen < 0) continue;
        owner = FindAgain(ownerWnd_, owners_[static_cast<std::size_t>(chosen)]);
        // An owner gone meanwhile ends the dialog, whereas a missing choice above only repeats it.
        if (!owner) return 2;
    }
    // Kept as type and number because OpenRight looks up the owner once more, together with the
    // object.
    const int ownerWnd = owner->WndType();
    const std::uint32_t ownerId = owner->ObjID;
    owners_.clear();
    lists_.clear();
    return OpenRight(right_, ownerWnd, ownerId, objWnd, objId);
}

void TRtSelectDlgModel::Changed(const std::string& name, TFormValues& values, TFormState& state) {
    if (name != "RtOwnerType") return;
    // Fill changes both the member lists and the form's values, so Setup has to follow with the
    // two together.
    Fill(values.Choice("RtOwnerType"), values);
    view_.Setup(state, lists_, values);
}

void TRtSelectDlgModel::Fill(int entry, TFormValues& values) {
    owners_.clear();
    std::vector<std::string>& names = lists_["RtOwnerList"];
    names.clear();
    values.choices["RtOwnerList"] = -1;
    // Firms by their names; traders and operators by their login nicks.
    constexpr int kTrader = 7, kOperator = 6;
    // The numbers are the positions in the RtOwnerType list built by ShowModal.
    switch (entry) {
        case 0:
            ownerWnd_ = wtFirms;
            ListItems(wtFirms, 2, 0, owners_, names);
            break;
        case 1:
        case 2:
            ownerWnd_ = wtUsers;
            // Traders and operators share the users window and are told apart by object type:
            // entry 1 keeps type 7, entry 2 type 6.
            ListItems(wtUsers, 3, entry == 1 ? kTrader : kOperator, owners_, names);
            break;
        // Leaves ownerWnd_ as it was, which has no effect because the empty owner list lets no
        // choice through.
        default: break;
    }
}
