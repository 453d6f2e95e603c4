/*
 * Decides whether a user may create, change or delete a right kept in its owner's group.
 * RightsRefusal finds the owner through the group and lets MayGrant weigh the requester against
 * it; for a create it then matches the rights byte with the shape from ShapeOf and looks for a
 * duplicate. RightsChangeRefusal begins with that same call and then judges the new byte against
 * the one held. The order of the tests fixes which code is returned when several would apply.
 */
#include "sim/engine/RightsRules.h"

#include <algorithm>
#include <iterator>

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/UserKinds.h"

namespace sim {

namespace {

using namespace kinds;

constexpr int kRight = 36;
constexpr int kOperatorUser = 6;
constexpr int kAdministratorUser = 10;
constexpr int kConfirmingUser = 9;
constexpr int kFirm = 34;

// The organisation of a firm, 0 when unknown.
std::int64_t OrganOfFirm(const Store& store, std::int64_t firmId) {
    const Object* firm = firmId ? store.Find(static_cast<std::uint32_t>(firmId)) : nullptr;
    // The id may name an object of another type, whose OrganId must not be taken for a firm's.
    return firm && firm->Type() == kFirm ? firm->Int("OrganId") : 0;
}

// The organisation a rights owner belongs to: a firm's, a confirming
// user's own, a trading user's firm's.
std::int64_t OrganOfOwner(const Store& store, const Object& owner) {
    if (owner.Type() == kFirm) return owner.Int("OrganId");
    if (owner.Type() == kConfirmingUser) return owner.Int("OrganId");
    // Not every type has a FirmId; a negative index means the field is absent, so it is looked up
    // before it is read.
    if (owner.def->Find("FirmId") >= 0) return OrganOfFirm(store, owner.Int("FirmId"));
    return 0;
}

bool MayGrant(const Store& store, const Requester& who, const Object& owner) {
    const int type = owner.Type();
    // Root and anything else that is neither a user kind with rights nor a
    // firm holds none.
    constexpr int owners[] = {kOperatorUser, 7, kConfirmingUser, kAdministratorUser, 87, 88, kFirm};
    if (std::find(std::begin(owners), std::end(owners), type) == std::end(owners)) return false;
    // Rights of these two owner kinds are left to root: the other kinds that may grant are turned
    // away by this flag.
    const bool staffsOwner = type == kOperatorUser || type == kAdministratorUser;
    switch (who.kind) {
        case kRoot: return true;
        case kOperator:
        case kAdministrator: return !staffsOwner;
        case kBroker: {
            if (staffsOwner) return false;
            const std::int64_t mine = OrganOfFirm(store, who.firmId);
            // Zero means unknown, and two unknowns must not match: without the test a broker whose
            // firm is not found could grant to any non-staff owner that also yields 0.
            return mine != 0 && OrganOfOwner(store, owner) == mine;
        }
        default: return false;
    }
}

// Object window types of rights.
constexpr std::int64_t kSystem = 0;
constexpr std::int64_t kMarket = 1;
constexpr std::int64_t kSector = 2;
constexpr std::int64_t kInstrument = 4;
constexpr std::int64_t kCashAccount = 6;
constexpr std::int64_t kTradeAccount = 7;
constexpr std::int64_t kFirmObject = 10;

// What an owner may hold on an object: its view and its modify level each
// below `levels` (0: no rights at all on such an object), and `flags`.
struct RightsShape {
    // A level passes when it is below this: 2 admits 0 and 1, 3 admits 0 to 2. Zero refuses even
    // level 0, so the empty shape rejects a new right whose byte is all zero.
    unsigned levels = 0;
    unsigned flags = 0;
};

// The owner's kind is chosen first, then the window type, and a pair not listed gets the empty
// shape. The object id counts only for system areas.
RightsShape ShapeOf(int ownerType, std::int64_t wnd, std::int64_t objectId) {
    switch (ownerType) {
        case kOperatorUser:
        case kAdministratorUser:
            switch (wnd) {
                case kSystem:
                    if (objectId == 1) return {2, 0};
                    if (objectId >= 3 && objectId <= 5) return {2, 0x60};
                    return {};
                case kSector:
                    return ownerType == kOperatorUser ? RightsShape{3, 0} : RightsShape{};
                case kInstrument: return {ownerType == kOperatorUser ? 3u : 2u, 0};
                case kMarket:
                case kCashAccount:
                case kTradeAccount: return {2, 0};
                default: return {};
            }
        case 7:
        case kConfirmingUser:
        case 87:
        case 88:
            switch (wnd) {
                case kMarket: return {3, 0x60};
                case kSector:
                case kInstrument:
                case kFirmObject: return {3, 0};
                case kCashAccount:
                case kTradeAccount: return {2, 0};
                default: return {};
            }
        case kFirm:
            switch (wnd) {
                case kInstrument: return {3, 0x60};
                case kMarket:
                case kSector: return {3, 0};
                case kCashAccount:
                case kTradeAccount: return {2, 0};
                default: return {};
            }
        default: return {};
    }
}

// The owner's byte of a rights long.
unsigned RightsByteOf(int ownerType, std::int64_t rights) {
    // Byte 0, the lowest, serves the owner types not tested below. For a firm 0x23000000 gives
    // 0x23; for a confirming user 0x00010000 gives 1.
    int byte = 0;
    if (ownerType == 7 || ownerType == 87 || ownerType == 88) byte = 1;
    else if (ownerType == kConfirmingUser) byte = 2;
    else if (ownerType == kFirm) byte = 3;
    return (static_cast<std::uint32_t>(rights) >> (8 * byte)) & 0xFF;
}

// Whether a rights byte holds only what the shape allows; with the byte
// the right held before (`before` >= 0), only its changed parts count.
bool Fits(const RightsShape& shape, unsigned rights, int before) {
    // The XOR keeps the bits in which the two bytes differ, so a two-bit level counts as changed
    // when either bit does.
    const auto changed = [&](unsigned part) { return before < 0 || ((rights ^ static_cast<unsigned>(before)) & part); };
    // Bits 0-1 and bits 2-3 each hold a level. With levels 3 and flags 0x60, 0x29 passes (levels 1
    // and 2, flag 0x20), while 0x2C fails because its second level is 3.
    if (changed(0x03) && (rights & 3) >= shape.levels) return false;
    if (changed(0x0C) && ((rights >> 2) & 3) >= shape.levels) return false;
    for (const unsigned flag : {0x20u, 0x40u, 0x80u})
        if ((rights & flag) && changed(flag) && !(shape.flags & flag)) return false;
    return true;
}

}  // namespace

std::uint16_t RightsRefusal(const Store& store, const Requester& who, int type, std::uint32_t gid,
                            const Values* created) {
    if (type != kRight || who.kind == 0) return 0;
    const Group* group = store.FindGroup(gid);
    const Object* owner = group && group->owner ? store.Find(group->owner) : nullptr;
    if (!owner) return kErrNoRights;
    // Comes before MayGrant, so a requester who is the owner gets this code even where MayGrant
    // would refuse too.
    if (owner->id == who.userId) return kErrOwnRights;
    if (!MayGrant(store, who, *owner)) return kErrNoRights;
    // Without values there is no byte to judge here; a change has its own check in
    // RightsChangeRefusal.
    if (!created) return 0;
    const TypeDef& t = *store.catalogue().Find(kRight);
    const std::int64_t object = created->Int(t, t.Find("ObjectId"));
    const std::int64_t wnd = created->Int(t, t.Find("ObjWndType"));
    if (!Fits(ShapeOf(owner->Type(), wnd, object), RightsByteOf(owner->Type(), created->Int(t, t.Find("Rights"))),
              -1))
        return kErrRightsSet;
    // Both fields must match: the same ObjectId under another window type is another object.
    for (std::uint32_t id : group->members)
        if (const Object* r = store.Find(id);
            r && r->Type() == kRight && r->Int("ObjectId") == object && r->Int("ObjWndType") == wnd)
            return kErrRightsExist;
    return 0;
}

std::uint16_t RightsChangeRefusal(const Store& store, const Requester& who, const Object& changed,
                                  const Values& values, const Mask& mask) {
    // The null keeps the create checks out: with values passed, the duplicate search could find
    // the very right being changed and refuse it.
    if (const std::uint16_t refused = RightsRefusal(store, who, changed.Type(), changed.gid, nullptr)) return refused;
    if (changed.Type() != kRight || who.kind == 0) return 0;
    const int field = changed.Field("Rights");
    if (!mask.Get(field)) return 0;
    // Neither lookup is tested because the call above has already refused a right without a group
    // or owner; this line must stay after it.
    const int ownerType = store.Find(store.FindGroup(changed.gid)->owner)->Type();
    const RightsShape shape = ShapeOf(ownerType, changed.Int("ObjWndType"), changed.Int("ObjectId"));
    // Lets a part already held stand: going from 0x81 to 0x82 judges only the low level, not the
    // unchanged 0x80.
    const unsigned before = RightsByteOf(ownerType, changed.Int("Rights"));
    return Fits(shape, RightsByteOf(ownerType, values.Int(*changed.def, field)), static_cast<int>(before))
               ? 0
               : kErrRightsSet;
}

}  // namespace sim
