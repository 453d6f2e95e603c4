/*
 * Decides whether a requester may create, change or delete a firm or an organisation, answering 0
 * or an error code. Staff rights are tried first; a broker gets through only where the
 * organisation concerned is a client of its own firm, and one shared test settles that. Objects of
 * other types get 0 here, which means no objection from these rules. A further function lists the
 * ids tied to a firm that is being deleted; like the rest it only reads the store.
 */
#include "sim/engine/FirmRules.h"

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/UserKinds.h"

namespace sim {

namespace {

constexpr int kFirm = 34;
constexpr int kOrganisation = 44;
constexpr std::uint32_t kFirmsGid = 4;
constexpr std::uint32_t kUsersGid = 5;
constexpr std::uint32_t kCashAccountsGid = 21;
using namespace kinds;

// The organisation of that number is a client of the broker's firm.
bool ClientOfBroker(const Store& store, const Requester& who, std::int64_t organId) {
    const Object* organ = store.Find(static_cast<std::uint32_t>(organId));
    return who.kind == kBroker && organ && organ->Type() == kOrganisation && organ->Int("Internet") != 0 &&
           static_cast<std::uint32_t>(organ->Int("BrokerFirmId")) == who.firmId;
}

// Rights come before existence: a broker that names an unknown organisation fails the client test
// and gets kErrNoRights, so only staff and administrators can be told kErrWrongOrganisation.
std::uint16_t NewFirmRefusal(const Store& store, const Requester& who, const TypeDef& t, const Values& v) {
    const std::int64_t organId = v.Int(t, t.Find("OrganId"));
    if (!StaffOrAdministrator(who.kind) && !ClientOfBroker(store, who, organId)) return kErrNoRights;
    const Object* organ = store.Find(static_cast<std::uint32_t>(organId));
    if (!organ || organ->Type() != kOrganisation) return kErrWrongOrganisation;
    const std::string& nick = v.Str(t, t.Find("NickName"));
    if (const Group* firms = store.FindGroup(kFirmsGid))
        for (std::uint32_t id : firms->members)
            if (const Object* f = store.Find(id); f && f->Type() == kFirm && f->Str("NickName") == nick)
                return kErrDuplicateName;
    return 0;
}

}  // namespace

std::uint16_t MemberCreateRefusal(const Store& store, const Requester& who, const TypeDef& t, const Values& v) {
    if (who.kind == 0) return 0;
    if (t.code == kOrganisation) return StaffOrAdministrator(who.kind) ? 0 : kErrNoRights;
    if (t.code == kFirm) return NewFirmRefusal(store, who, t, v);
    return 0;
}

std::uint16_t MemberChangeRefusal(const Store& store, const Requester& who, const Object& o, const Mask& mask) {
    if (who.kind == kNoUser || StaffOrAdministrator(who.kind)) return 0;
    if (o.Type() == kOrganisation) {
        // The central depository's query: the code alone.
        const int query = o.def->Find("SearchName");
        // One field besides SearchName refuses the whole change; an empty mask passes.
        for (int bit : mask.Bits())
            if (bit != query) return kErrNoRights;
        return 0;
    }
    if (o.Type() == kFirm) return ClientOfBroker(store, who, o.Int("OrganId")) ? 0 : kErrNoRights;
    return 0;
}

std::uint16_t MemberDeleteRefusal(const Store& store, const Requester& who, const Object& o) {
    if (who.kind == kNoUser || Staff(who.kind)) return 0;
    if (o.Type() == kOrganisation) return kErrNoRights;
    if (o.Type() == kFirm) return ClientOfBroker(store, who, o.Int("OrganId")) ? 0 : kErrNoRights;
    return 0;
}

// Users come first, then cash accounts, each in the order of its group. Members whose type has no
// FirmId are skipped, and an object that is not a firm gives an empty list.
std::vector<std::uint32_t> GoesWith(const Store& store, const Object& o) {
    std::vector<std::uint32_t> ids;
    if (o.Type() != kFirm) return ids;
    for (const std::uint32_t gid : {kUsersGid, kCashAccountsGid})
        if (const Group* g = store.FindGroup(gid))
            for (std::uint32_t id : g->members)
                if (const Object* member = store.Find(id);
                    member && member->def->Find("FirmId") >= 0 && member->Int("FirmId") == o.id)
                    ids.push_back(id);
    return ids;
}

}  // namespace sim
