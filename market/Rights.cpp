/*
 * Handles access rights held by users and firms: their fields and columns, who may add one, and
 * their sort order. A right does not store its owner; it reaches it through the group it sits in,
 * and the owner's object type then decides which flag columns, checks and ordering apply. AddItem
 * works from the active window's group rather than from this item, and passes the owner to the
 * object dialog once the checks succeed.
 */
#include "market/Rights.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/RootGroups.h"
#include "core/ScalarOptions.h"
#include "core/Session.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"
#include "market/Firms.h"
#include "market/Users.h"

using namespace fieldflags;

namespace {

// Without a session this gives an empty nick, which OwnRight matches to nobody.
std::string LoginNickNow() {
    const TSession* session = CurrentSession();
    return session ? session->State.LoginNick : std::string();
}

}  // namespace

TRightOwnerKind RightOwnerKind(int ownerType) {
    switch (ownerType) {
    case 6:
    case 10: return TRightOwnerKind::Operator;
    case 7:
    case 9:
    case 87:
    case 88: return TRightOwnerKind::Trader;
    case 34: return TRightOwnerKind::Firm;
    default: return TRightOwnerKind::Other;
    }
}

// An owner that is not a user, such as a firm, never matches, and the empty-nick test keeps a user
// with a blank NickName from matching when nobody is logged in.
bool OwnRight(const TItem& owner, const std::string& loginNick) {
    const auto* user = dynamic_cast<const TUser*>(&owner);
    return user && !loginNick.empty() && user->NickName == loginNick;
}

bool OwnRightNow(const TItem& owner) { return OwnRight(owner, LoginNickNow()); }

void TRight::DefineOptions() {
    TItem::DefineOptions();
    const TRightDlgBinding& d = AdminDialogs().RightDlg();
    TOpList& l = *Options();
    l.Emplace<TRtOption>(&TRight::RightsByte, &TRight::OwnerObjType, d.Rights, f15);
    l.Emplace<TIDOption>(&TRight::ObjectId, d.ObjectId, f3);
    l.Emplace<TCharOption>(&TRight::ObjWndType, d.ObjectWndType, f3);
}

void TRight::DefineColumns() {
    TItem::DefineColumns();
    RightsByte = 0;
    AddCol(std::make_unique<TRtObjColumn>(&ObjectId, ColShowAlways, this));
    // Both level columns read the same byte through different masks: 0x26 gives 0x02 under 0x03
    // and 0x04 under 0x0C, and its 0x20 bit is left to the flag columns below.
    AddCol(std::make_unique<TRt3Column>(37, ColShowAlways, TByteField(&RightsByte), 0x03));
    AddCol(std::make_unique<TRt3Column>(38, ColShowAlways, TByteField(&RightsByte), 0x0C));
    // The prototype has no owner and lists every kind's flag columns.
    const TItemGroup* group = Group();
    // A group without an owner yields Other and so adds no flag columns, unlike having no group at
    // all. Bit 0x20 appears under a different column code for each owner kind, so the kind must be
    // settled first.
    const TRightOwnerKind kind =
        group && group->Owner() ? RightOwnerKind(group->Owner()->ObjType()) : TRightOwnerKind::Other;
    const bool all = !group;
    if (all || kind == TRightOwnerKind::Firm)
        AddCol(std::make_unique<TRt2Column>(42, ColShowAlways, TByteField(&RightsByte), 0x20));
    if (all || kind == TRightOwnerKind::Trader) {
        AddCol(std::make_unique<TRt2Column>(41, ColShowAlways, TByteField(&RightsByte), 0x20));
        AddCol(std::make_unique<TRt2Column>(179, ColShowAlways, TByteField(&RightsByte), 0x40));
    }
    // Of the two operator types just 6 has this flag; type 10 gets none. The kind test must come
    // first, because it proves that the group and its owner exist.
    if (all || (kind == TRightOwnerKind::Operator && group->Owner()->ObjType() == 6))
        AddCol(std::make_unique<TRt2Column>(39, ColShowAlways, TByteField(&RightsByte), 0x20));
}

TItem* TRight::Owner() const {
    const TItemGroup* group = Group();
    if (!group) throw Exception("NULL OutGrp in TRight::Owner()");
    return group->Owner();
}

int TRight::OwnerObjType() const {
    const TItem* owner = Owner();
    if (!owner) throw Exception("NULL pOwner in TRight::OwnerType()");
    return owner->ObjType();
}

std::uint16_t TRight::OwnerType() const {
    const TItemGroup* group = Group();
    return group && group->Owner() ? group->Owner()->ObjType() : 0;
}

TItem* TRight::Object() const {
    // The cast keeps window types above 127 positive where char is signed; 200 would otherwise be
    // looked up as -56.
    return ObjWndType != 0 ? FindItem(static_cast<unsigned char>(ObjWndType), ObjectId) : nullptr;
}

void TRight::Properties() { AdminDialogs().ShowRightDlg(*this); }

void TRight::AddItem() {
    std::uint32_t gid = 0;
    if (!MainServices().ActiveChild(gid) || gid == 0) return;
    TItemGroup* group = FindGroup(gid);
    TItem* owner = group ? group->Owner() : nullptr;
    if (!owner) return;
    const int type = owner->ObjType();
    // Role checks by owner kind: firm rights need a root, operator or broker user, operator rights
    // need root, and trader owners go straight on to the user checks below. A refused role returns
    // silently, while an unknown owner type raises.
    switch (RightOwnerKind(type)) {
    case TRightOwnerKind::Trader: break;
    case TRightOwnerKind::Firm:
        if (!IsRootOrOper() && !IsBrokUser()) return;
        break;
    case TRightOwnerKind::Operator:
        if (!IsRootUser()) return;
        break;
    case TRightOwnerKind::Other: throw Exception("Wrong Owner Type in TRight::AddItem()");
    }
    // Type 34 is a firm, so the checks on a user owner are skipped for it. The dynamic_cast here
    // is also what makes the later static_cast valid.
    if (type != 34) {
        if (!dynamic_cast<const TUser*>(owner)) return;
        if (OwnRightNow(*owner)) {
            MsgBox(Str(750), "", MB_OK);
            return;
        }
        if (IsBrokUser()) {
            // A broker adds rights only for the users of its own organisation.
            const auto* user = static_cast<const TUser*>(owner);
            const TItemGroup* firms = FindGroup(gidFirms);
            const TItem* firm = firms && user->FirmId() ? firms->FindById(user->FirmId()) : nullptr;
            const TItem* organ = firm ? firm->Organ() : nullptr;
            const auto* mine = dynamic_cast<const TFirm*>(CurrentFirm());
            // A gap anywhere in the chain from user to firm to organisation counts as a foreign
            // organisation. A user with FirmId 0, for instance, leaves organ null and raises here.
            if (!organ || !mine || organ->ObjID != mine->OrganId) throw Exception(Str(900));
        }
    }
    AdminDialogs().ShowRtObjectDlg(*owner);
}

bool TRight::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

int TRight::Compare(const TItem& other, int colCode) const {
    const auto* right = dynamic_cast<const TRight*>(&other);
    if (!right) throw Exception("Wrong Item type in TRight::Compare()");
    const TItem* owner = Group() ? Group()->Owner() : nullptr;
    const TItem* otherOwner = right->Group() ? right->Group()->Owner() : nullptr;
    // Rights outside an owner's group (a prototype's copy) sort as items.
    if (!owner || !otherOwner) return TItem::Compare(other, colCode);
    // Different owners are ordered by their own comparison on column 0, which keeps the rights of
    // one owner together.
    if (owner != otherOwner) return owner->Compare(*otherOwner, 0);
    const auto byId = [&] { return ObjectId < right->ObjectId ? -1 : 1; };
    switch (RightOwnerKind(owner->ObjType())) {
    case TRightOwnerKind::Operator: return byId();
    case TRightOwnerKind::Trader:
    case TRightOwnerKind::Firm: {
        const TItem* mine = Object();
        const TItem* theirs = right->Object();
        // An object that cannot be found has no market or sector to compare, so the object ids
        // decide.
        if (!mine || !theirs) return byId();
        // Market is compared before sector. The same market on both sides moves on to the sector,
        // and a difference at either level settles the order. If one object has no owner at a
        // level, the base comparison on column 0 decides.
        for (const int level : {static_cast<int>(wtMarkets), static_cast<int>(wtSectors)}) {
            const TItem* a = mine->OwnerOfType(level);
            const TItem* b = theirs->OwnerOfType(level);
            if (!a || !b) return TItem::Compare(other, 0);
            if (a != b) return a->Compare(*b, 0);
        }
        return mine->WndType() < theirs->WndType() ? -1 : 1;
    }
    case TRightOwnerKind::Other: break;
    }
    throw Exception("Wrong Owner type in TRight::Compare()");
}

// The whole byte must equal 1, so 0x21 does not count although its low two bits are also 1. The
// object of the right is not looked at.
bool HoldsStopRight(const TItem* item) {
    const auto* user = dynamic_cast<const TUser*>(item);
    if (!user || !user->RightsGroup) return false;
    for (const TItem* right : user->RightsGroup->Items())
        if (const auto* r = dynamic_cast<const TRight*>(right); r && static_cast<unsigned char>(r->RightsByte) == 1)
            return true;
    return false;
}

void RegisterRightClasses() { TItemReg::Register(std::make_unique<TReg<TRight>>()); }
