/*
 * Decides whether a requester may make, change or remove a user, answering 0 or a refusal code and
 * leaving the store as it is. Requesters of kind 0 pass every check. For the rest the requester's
 * kind decides, and for brokers BrokersUser also compares the organisations behind the firms.
 * Password fields are judged by MaySetPassword and other fields by MayManage, so a change that
 * mixes them must pass both. The two Stamp functions edit the values handed to them.
 */
#include "sim/engine/UserRules.h"

#include "sim/engine/AccountRules.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/UserKinds.h"

namespace sim {

namespace {

constexpr int kFirmType = 34;
constexpr int kRootType = 5;
constexpr std::uint32_t kUsersGid = 5;
using namespace kinds;

// The organisation of a firm, 0 when either is unknown.
std::int64_t OrganOf(const Store& store, std::int64_t firmId) {
    const Object* firm = firmId > 0 ? store.Find(static_cast<std::uint32_t>(firmId)) : nullptr;
    return firm && firm->Type() == kFirmType ? firm->Int("OrganId") : 0;
}

// A broker's user: an internet trader or a broker of a firm of the
// organisation of the broker's own firm, or of an organisation that names
// the broker's firm as its broker.
bool BrokersUser(const Store& store, const Requester& who, int type, std::int64_t firmId) {
    if (UserKindOfType(type) != kItrader && UserKindOfType(type) != kBroker) return false;
    const std::int64_t own = OrganOf(store, who.firmId);
    const std::int64_t theirs = OrganOf(store, firmId);
    // Must come before the comparison: if the broker's own organisation is unknown too, 0 == 0
    // would pass as the same one.
    if (theirs == 0) return false;
    if (theirs == own) return true;
    const Object* organ = store.Find(static_cast<std::uint32_t>(theirs));
    // A client organisation needs both marks. With Internet set and BrokerFirmId 30, its users
    // belong to brokers of firm 30 and not to those of firm 31, even if both firms share an
    // organisation.
    return organ && organ->Int("Internet") != 0 && organ->Int("BrokerFirmId") == who.firmId;
}

// Walks the whole users group and compares exactly, so nicks that differ in case are different
// nicks.
bool NickTaken(const Store& store, const std::string& nick) {
    const Group* users = store.FindGroup(kUsersGid);
    if (!users) return false;
    for (std::uint32_t id : users->members)
        if (const Object* u = store.Find(id); u && IsUserType(u->Type()) && u->Str("NickName") == nick) return true;
    return false;
}

// True for an empty mask. A name the type lacks matches no bit.
bool CarriesOnly(const Object& user, const Mask& mask, std::initializer_list<const char*> fields) {
    for (int bit : mask.Bits()) {
        bool listed = false;
        for (const char* f : fields) listed = listed || bit == user.def->Find(f);
        if (!listed) return false;
    }
    return true;
}

bool Carries(const Object& user, const Mask& mask, const char* field) { return mask.Get(user.def->Find(field)); }

// Who may set a user's password.
bool MaySetPassword(const Store& store, const Requester& who, const Object& user) {
    if (who.userId == user.id || who.kind == kRoot || who.kind == kAdministrator) return true;
    const int kind = UserKindOfType(user.Type());
    // Relies on the numeric order of the kinds: a trader (3) passes, while root (1) and another
    // operator (2) do not. Operators reach their own password through the first test.
    if (who.kind == kOperator) return kind > kOperator;
    return who.kind == kBroker && kind == kItrader && BrokersUser(store, who, user.Type(), user.Int("FirmId"));
}

// Who may change or remove a user otherwise.
bool MayManage(const Store& store, const Requester& who, const Object& user) {
    if (who.kind == kRoot) return true;
    if (StaffOrAdministrator(who.kind)) return user.Type() != kRootType;
    // A type without a FirmId counts as firm 0, whose organisation is unknown, so a broker is
    // refused.
    return who.kind == kBroker && who.userId != user.id &&
           BrokersUser(store, who, user.Type(), user.def->Find("FirmId") >= 0 ? user.Int("FirmId") : 0);
}

}  // namespace

std::uint16_t NewUserRefusal(const Store& store, const Requester& who, const TypeDef& t, const Values& v) {
    if (t.code == kFirmType) {
        if (who.kind != 0 && v.Str(t, t.Find("NickName")) == kReservedNick) return kErrReservedFirmNick;
        return 0;
    }
    if (!IsUserType(t.code) || who.kind == 0) return 0;
    const bool may = who.kind == kRoot || (StaffOrAdministrator(who.kind) && t.code != kRootType) ||
                     (who.kind == kBroker && BrokersUser(store, who, t.code, v.Int(t, t.Find("FirmId"))));
    // Rights come before the nick checks, so a requester without them is not told whether a nick
    // is taken.
    if (!may) return kErrNoRights;
    const std::string& nick = v.Str(t, t.Find("NickName"));
    if (nick == kReservedNick) return kErrReservedUserNick;
    if (NickTaken(store, nick)) return kErrDuplicateName;
    return 0;
}

std::uint16_t UserChangeRefusal(const Store& store, const Requester& who, const Object& user, const Mask& mask) {
    if (!IsUserType(user.Type()) || who.kind == 0) return 0;
    const bool password = Carries(user, mask, "PwdDigestLo") || Carries(user, mask, "PwdDigestHi") ||
                          Carries(user, mask, "PassStore");
    if (password && !MaySetPassword(store, who, user)) return kErrNoRights;
    // Ends here for a pure password change, since MayManage would refuse a trader who changes his
    // own. PwdDate is not in the list, so a mask already stamped by StampPasswordDate would go on
    // to MayManage.
    if (CarriesOnly(user, mask, {"PwdDigestLo", "PwdDigestHi", "PassStore"})) return 0;
    if (!MayManage(store, who, user)) return kErrNoRights;
    // A broker administrator is named by the exchange's staff.
    if (who.kind == kBroker && user.def->Find("Admin") >= 0 && Carries(user, mask, "Admin")) return kErrNoRights;
    return 0;
}

std::uint16_t UserDeleteRefusal(const Store& store, const Requester& who, const Object& user) {
    if (!IsUserType(user.Type()) || who.kind == 0) return 0;
    return MayManage(store, who, user) ? 0 : kErrNoRights;
}

void StampPasswordDate(const TypeDef& t, Values& v, Mask& mask, std::int32_t date) {
    const int digest = t.Find("PwdDigestLo"), when = t.Find("PwdDate");
    if (digest < 0 || when < 0 || !mask.Get(digest)) return;
    v.SetInt(t, when, date);
    // Without this bit the new date would sit in the values but not count as part of the change.
    mask.Set(when);
}

void StampRegistration(const TypeDef& t, Values& v, std::int32_t time, std::int32_t date) {
    const int regTime = t.Find("RegTime"), regDate = t.Find("RegDate");
    // The date alone decides: a request with a RegTime but a RegDate of 0 gets both replaced.
    if (regTime < 0 || regDate < 0 || v.Int(t, regDate) != 0) return;
    v.SetInt(t, regTime, time);
    v.SetInt(t, regDate, date);
}

}  // namespace sim
