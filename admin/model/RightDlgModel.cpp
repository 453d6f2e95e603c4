#include "admin/model/RightDlgModel.h"

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Firms.h"
#include "market/Rights.h"
#include "market/TradingSupport.h"
#include "market/Users.h"

namespace {

constexpr const char* kFlags[] = {"Bit4", "Bit5", "Bit6", "Bit7"};

bool Usable(const TFormState& state, const char* name) { return state.Visible(name) && state.Enabled(name); }

void WrongObject() { throw Exception("Wrong pObj->WndType in TRightDlg::SetupDialog()"); }

TItemGroup* RightsGroupOf(TItem& owner) {
    if (auto* user = dynamic_cast<TUser*>(&owner)) return user->RightsGroup;
    if (auto* firm = dynamic_cast<TFirm*>(&owner)) return firm->RightsGroup;
    return nullptr;
}

}  // namespace

std::string SystemAreaName(std::uint32_t id) {
    switch (id) {
        case 1: return Str(46);
        case 3: return Str(47);
        case 4: return Str(48);
        case 5: return Str(49);
        default: throw Exception("Wrong ObjID in TRightDlg::SetObjName()");
    }
}

namespace {

// A flag box shown with its caption, usable or not.
void Offer(TFormState& s, const char* name, std::string caption, bool enabled) {
    s.Show(name, true);
    s.Enable(name, enabled);
    s.SetCaption(name, std::move(caption));
}

void ThreeLevels(TRightLayout& layout) {
    layout.viewEntries = 3;
    layout.modifyEntries = 3;
}

// A right of an operator or an administrator.
void LayoutOfStaffRight(TRightLayout& layout, int ownerType, int w, std::uint32_t objectId) {
    TFormState& s = layout.state;
    const bool root = IsRootUser();
    s.Enable("View", root);
    s.Enable("Modify", root);
    if (w == 0) {
        // "Transit orders" is offered to whoever opens the right; only
        // the levels and "Add Only" are kept for root.
        if (objectId >= 3 && objectId <= 5) {
            Offer(s, "Bit5", Str(460), root);
            Offer(s, "Bit7", "Транзитные приказы", true);
        } else if (objectId != 1) {
            SystemAreaName(objectId);
        }
        return;
    }
    const bool known = w == wtMarkets || w == wtInstruments || w == wtCashAccounts || w == wtTrdAccounts ||
                       (ownerType == 6 && w == wtSectors);
    if (!known) WrongObject();
    if (ownerType == 6 && (w == wtInstruments || w == wtSectors)) ThreeLevels(layout);
}

// A right of a firm's user: a trader, a confirming user, an outside
// program's user or a broker.
void LayoutOfUserRight(TRightLayout& layout, int w, bool staff) {
    TFormState& s = layout.state;
    const bool grant = staff || IsBrokUser();
    s.Enable("View", grant);
    s.Enable("Modify", grant);
    if (w == 0) throw Exception("NULL pObj in TRightDlg::SetupDialog()");
    if (w == wtMarkets) {
        ThreeLevels(layout);
        Offer(s, "Bit5", Str(462), grant);
        // Transit orders are offered to whoever opens a market's right.
        Offer(s, "Bit7", "Транзитные приказы", true);
    } else if (w == wtFirms || w == wtSectors || w == wtInstruments) {
        if (w == wtFirms) s.Show("View", false);
        ThreeLevels(layout);
    } else if (w != wtCashAccounts && w != wtTrdAccounts) {
        WrongObject();
    }
}

// A right of a firm.
void LayoutOfFirmRight(TRightLayout& layout, int w, bool staff) {
    TFormState& s = layout.state;
    s.Enable("View", staff || IsBrokUser());
    s.Enable("Modify", staff || IsBrokUser());
    if (w == 0) throw Exception("NULL pObj in TRightDlg::SetupDialog()");
    if (w != wtMarkets && w != wtSectors && w != wtInstruments && w != wtCashAccounts && w != wtTrdAccounts)
        WrongObject();
    if (w != wtCashAccounts && w != wtTrdAccounts) ThreeLevels(layout);
    // On an instrument both flags are offered to whoever opens the right.
    if (w == wtInstruments) {
        Offer(s, "Bit5", Str(461), true);
        Offer(s, "Bit6", "Маркет мейкер", true);
    }
}

}  // namespace

TRightLayout RightLayout(int ownerType, int w, std::uint32_t objectId) {
    TRightLayout layout;
    TFormState& s = layout.state;
    s.SetCaption("form", Str(457));
    s.SetCaption("View", Str(458));
    s.SetCaption("Modify", Str(459));
    // Every set-up starts afresh: a flag box is shown only where the
    // owner's and the object's kinds give it a meaning and a caption.
    for (const char* name : kFlags) {
        s.Show(name, false);
        s.Enable(name, false);
    }
    const bool staff = IsRootOrOper() || IsAdminUser();
    switch (ownerType) {
        case 6:
        case 10: LayoutOfStaffRight(layout, ownerType, w, objectId); break;
        case 7:
        case 9:
        case 87:
        case 88: LayoutOfUserRight(layout, w, staff); break;
        case 34: LayoutOfFirmRight(layout, w, staff); break;
        default: throw Exception("Wrong OwnerType in TRightDlg::SetupDialog()");
    }
    return layout;
}

TFormValues RightsToForm(std::uint8_t rights, const TRightLayout& layout) {
    TFormValues values;
    // Two bits a level: the fourth value has no entry and reads as the first.
    const int view = (rights & 3) % 3;
    const int modify = ((rights >> 2) & 3) % 3;
    values.choices["View"] = view < layout.viewEntries ? view : -1;
    values.choices["Modify"] = modify < layout.modifyEntries ? modify : -1;
    values.checks["Bit4"] = (rights & 0x10) != 0;
    values.checks["Bit5"] = (rights & 0x20) != 0;
    values.checks["Bit6"] = (rights & 0x40) != 0;
    values.checks["Bit7"] = (rights & 0x40) != 0;
    return values;
}

std::uint8_t RightsFromForm(std::uint8_t stored, const TRightLayout& layout, const TFormValues& values,
                            bool fresh) {
    unsigned rights = stored;
    const auto level = [&](const char* name, int shift, int entries) {
        const int chosen = values.Choice(name);
        if ((fresh || Usable(layout.state, name)) && chosen >= 0 && chosen < entries)
            rights = (rights & ~(3u << shift)) | (static_cast<unsigned>(chosen) << shift);
    };
    level("View", 0, layout.viewEntries);
    level("Modify", 2, layout.modifyEntries);
    const auto flag = [&](const char* name, unsigned bit) {
        if (Usable(layout.state, name)) rights = values.Checked(name) ? (rights | bit) : (rights & ~bit);
    };
    flag("Bit4", 0x10);
    flag("Bit5", 0x20);
    flag("Bit6", 0x40);
    flag("Bit7", 0x40);
    return static_cast<std::uint8_t>(rights);
}

TRightDlgModel::TRightDlgModel(IFormView& view) : view_(view) { binding_ = {this, objectId_, objWndType_}; }

TRightDlgModel::TRightDlgModel(IFormView& view, const TRightDlgBinding& variables) : view_(view) {
    if (!variables.ObjectId || !variables.ObjectWndType)
        throw Exception("TRightDlgModel: the binding lacks a variable");
    objectId_ = variables.ObjectId;
    objWndType_ = variables.ObjectWndType;
    binding_ = {this, objectId_, objWndType_};
}

int TRightDlgModel::RightOwnerType() const {
    if (ownerType_ == 0) throw Exception("NULL pOwner in TRightDlg::SetupDialog()");
    return ownerType_;
}

int TRightDlgModel::ShowModal(TItem& item) {
    try {
        auto* right = dynamic_cast<TRight*>(&item);
        if (!right) throw Exception("Wrong Item Type in RightDlg constructor");
        TItem* owner = right->Owner();
        if (!owner) throw Exception("NULL pOwner in TRightDlg::SetupDialog()");
        LoadPrototype(TRight::Type, right, "Wrong Item Type in RightDlg constructor");
        // An object the terminal does not hold is named as the rights
        // window's column names it. The staff's rights keep the layout of
        // the object's kind; a firm's or a firm's user's right always needs
        // its object and cannot be laid out without it.
        const TItem* object = right->Object();
        const int ownerType = owner->ObjType();
        const bool staffOwner = ownerType == 6 || ownerType == 10;
        const int objWndType = object || staffOwner ? static_cast<unsigned char>(right->ObjWndType) : 0;
        const std::string name = object ? ColText(object, 2) : ColText(right, 27);
        return Run(right->ObjID, *owner, objWndType, right->ObjectId, name);
    } catch (const Exception& e) {
        // A right the dialog cannot lay out ends the dialog, not the session.
        MsgBox(e.what());
        return 2;
    }
}

int TRightDlgModel::ShowNew(TItem& owner, int objWndType, std::uint32_t objectId) {
    try {
        LoadPrototype(TRight::Type, nullptr, "Wrong Item Type in RightDlg constructor");
        *objectId_ = static_cast<std::int32_t>(objectId);
        *objWndType_ = static_cast<char>(objWndType);
        const std::string name = objWndType ? ColText(FindItem(objWndType, objectId), 2) : SystemAreaName(objectId);
        return Run(0, owner, objWndType, objectId, name);
    } catch (const Exception& e) {
        MsgBox(e.what());
        return 2;
    }
}

int TRightDlgModel::Run(std::uint32_t rightId, TItem& owner, int objWndType, std::uint32_t objectId,
                        const std::string& objName) {
    ownerType_ = owner.ObjType();
    TRightLayout layout = RightLayout(ownerType_, objWndType, objectId);
    TFormState& state = layout.state;
    TFormValues values = RightsToForm(rights_, layout);
    if (!rightId && IsBrokUser()) {
        values.choices["View"] = 1;
        values.choices["Modify"] = 1;
        values.checks["Bit5"] = true;
        values.checks["Bit7"] = true;
    }
    state.SetCaption("ObjName", objName);
    TFormLists lists;
    lists["View"] = {Str(464), Str(467)};
    lists["Modify"] = {Str(464), Str(465)};
    if (layout.viewEntries > 2) lists["View"].push_back(Str(468));
    if (layout.modifyEntries > 2) lists["Modify"].push_back(Str(466));
    const int ownerWnd = owner.WndType();
    const std::uint32_t ownerId = owner.ObjID;
    view_.Setup(state, lists, values);
    if (Usable(state, "View")) view_.Focus("View");
    if (view_.Exec(*this) != 1) return 2;
    rights_ = RightsFromForm(rights_, layout, view_.Values(), rightId == 0);
    TItem* ownerNow = FindAgain(ownerWnd, ownerId);
    if (!ownerNow) return 2;
    if (rightId) return SendEdited(wtRights, rightId);
    return SendCreate(TRight::Type, RightsGroupOf(*ownerNow));
}
