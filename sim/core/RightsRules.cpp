/*
 * Decides whether a requester may act on a rights object, answering 0 or a refusal code. The
 * right's group leads to its owner, and MayGrant weighs the requester's kind against that owner's
 * type. For brokers the OrganOf functions also compare organisations. A new right is then checked
 * against those already in the group.
 */
#include "sim/core/RightsRules.h"

#include <algorithm>
#include <iterator>

#include "sim/core/Exchange.h"
#include "sim/core/Protocol.h"

namespace sim {

namespace {

constexpr int kRight = 36;
constexpr int kRoot = 1;
constexpr int kOperator = 2;
constexpr int kBroker = 6;
constexpr int kAdministrator = 8;
constexpr int kOperatorUser = 6;
constexpr int kAdministratorUser = 10;
constexpr int kConfirmingUser = 9;
constexpr int kFirm = 34;

// The organisation of a firm, 0 when unknown.
std::int64_t OrganOfFirm(const Store& store, std::int64_t firmId) {
    const Object* firm = firmId ? store.Find(static_cast<std::uint32_t>(firmId)) : nullptr;
    return firm && firm->Type() == kFirm ? firm->Int("OrganId") : 0;
}

// The organisation a rights owner belongs to: a firm's, a confirming
// user's own, a trading user's firm's.
std::int64_t OrganOfOwner(const Store& store, const Object& owner) {
    if (owner.Type() == kFirm) return owner.Int("OrganId");
    if (owner.Type() == kConfirmingUser) return owner.Int("OrganId");
    if (owner.def->Find("FirmId") >= 0) return OrganOfFirm(store, owner.Int("FirmId"));
    return 0;
}

bool MayGrant(const Store& store, const Requester& who, const Object& owner) {
    const int type = owner.Type();
    // Root and anything else that is neither a user kind with rights nor a
    // firm holds none.
    constexpr int owners[] = {kOperatorUser, 7, kConfirmingUser, kAdministratorUser, 87, 88, kFirm};
    if (std::find(std::begin(owners), std::end(owners), type) == std::end(owners)) return false;
    // Rights of operator and administrator users are left to root alone.
    const bool staffsOwner = type == kOperatorUser || type == kAdministratorUser;
    switch (who.kind) {
        case kRoot: return true;
        case kOperator:
        case kAdministrator: return !staffsOwner;
        case kBroker: {
            if (staffsOwner) return false;
            const std::int64_t mine = OrganOfFirm(store, who.firmId);
            // Organisation 0 means unknown; without the first test two unknown ones would count as
            // the same.
            return mine != 0 && OrganOfOwner(store, owner) == mine;
        }
        default: return false;
    }
}

}  // namespace

std::uint16_t RightsRefusal(const Store& store, const Requester& who, int type, std::uint32_t gid,
                            const Values* created) {
    if (type != kRight || who.kind == 0) return 0;
    const Group* group = store.FindGroup(gid);
    const Object* owner = group && group->owner ? store.Find(group->owner) : nullptr;
    if (!owner) return kErrNoRights;
    // Comes before MayGrant, so owners get this code whatever their non-zero kind.
    if (owner->id == who.userId) return kErrOwnRights;
    if (!MayGrant(store, who, *owner)) return kErrNoRights;
    // Without values there is no new right to compare, so the duplicate search is skipped.
    if (!created) return 0;
    const TypeDef& t = *store.catalogue().Find(kRight);
    const std::int64_t object = created->Int(t, t.Find("ObjectId"));
    const std::int64_t wnd = created->Int(t, t.Find("ObjWndType"));
    // Both ObjectId and ObjWndType must match; the same object with another ObjWndType is a
    // separate right.
    for (std::uint32_t id : group->members)
        if (const Object* r = store.Find(id);
            r && r->Type() == kRight && r->Int("ObjectId") == object && r->Int("ObjWndType") == wnd)
            return kErrRightsExist;
    return 0;
}

}  // namespace sim
