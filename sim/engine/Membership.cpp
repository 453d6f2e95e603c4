/*
 * Answers from the stored objects whether a trade account is shown to a requester and whether the
 * requester may change or withdraw an order. Both tests begin with the kinds that need no lookup
 * and return at the first rule that decides. The order test calls the account test, so widening
 * who sees an account also widens who may touch its orders.
 */
#include "sim/engine/Membership.h"

#include "sim/engine/UserKinds.h"

namespace sim {

namespace {

using namespace kinds;

std::uint32_t U(std::int64_t v) { return static_cast<std::uint32_t>(v); }

// 0 means no organisation: no firm, a firm not held, or a type without OrganId.
std::uint32_t OrganOfFirm(const Store& store, std::uint32_t firmId) {
    const Object* firm = firmId ? store.Find(firmId) : nullptr;
    return firm && firm->def->Find("OrganId") >= 0 ? U(firm->Int("OrganId")) : 0;
}

// The organisation is a broker's client naming the firm as its broker.
bool ClientOf(const Store& store, std::uint32_t organId, std::uint32_t brokerFirm) {
    const Object* organ = organId ? store.Find(organId) : nullptr;
    if (!organ || organ->def->Find("BrokerFirmId") < 0) return false;
    return organ->Int("Internet") != 0 && U(organ->Int("BrokerFirmId")) == brokerFirm;
}

// A missing field reads as 0, so callers rule out 0 before taking two equal ids for a match.
std::uint32_t Field(const Object& o, const char* name) { return o.def->Find(name) >= 0 ? U(o.Int(name)) : 0; }

}  // namespace

bool SeesAccount(const Store& store, const Object& account, const Member& who) {
    if (who.kind == kNoUser) return true;
    if (StaffOrAdministrator(who.kind)) return true;
    const std::uint32_t organ = Field(account, "OrganId");
    if (who.kind == kConfirming) return organ != 0 && organ == who.organId;
    if (who.firmId == 0) return false;
    if (organ != 0 && organ == OrganOfFirm(store, who.firmId)) return true;
    return who.kind == kBroker && ClientOf(store, organ, who.firmId);
}

bool MayTouchOrder(const Store& store, const Object& order, const Member& who) {
    if (who.kind == kNoUser) return true;
    if (Staff(who.kind)) return true;
    // Administrators keep the users, not the trading.
    if (who.kind == kAdministrator) return false;
    // Tried before the firm rules because a confirming user has firmId 0 and would stop at the
    // next check.
    if (const Object* account = store.Find(Field(order, "TrdAccId")); account && SeesAccount(store, *account, who))
        return true;
    if (who.firmId == 0) return false;
    if (const Object* user = store.Find(Field(order, "UserId")); user && Field(*user, "FirmId") == who.firmId) return true;
    return Field(order, "FromFirmId") == who.firmId || Field(order, "ToFirmId") == who.firmId;
}

}  // namespace sim
