/*
 * Decides whether a new object of an account type may be created, testing the type and the
 * requester's kind before it searches the store for a taken name.
 */
#include "sim/engine/AccountRules.h"

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/UserKinds.h"

namespace sim {

namespace {

constexpr int kCashAccount = 21;
constexpr int kTradeAccountType = 23;
constexpr std::uint32_t kTradeAccountsGid = 19;
using namespace kinds;

}  // namespace

std::uint16_t AccountRefusal(const Store& store, const Requester& who, const TypeDef& t, const Values& v) {
    if (t.code != kCashAccount && t.code != kTradeAccountType) return 0;
    if (who.kind == 0) return 0;
    if (who.kind != kRoot && who.kind != kOperator && who.kind != kBroker) return kErrNoRights;
    if (t.code != kTradeAccountType || who.kind == kRoot) return 0;
    const std::string& name = v.Str(t, t.Find("Name"));
    // Without the group there is nothing to compare with, so the name counts as free. Members the
    // store cannot find or that are of another type are passed over.
    if (const Group* accounts = store.FindGroup(kTradeAccountsGid))
        for (std::uint32_t id : accounts->members)
            if (const Object* a = store.Find(id); a && a->Type() == kTradeAccountType && a->Str("Name") == name)
                return kErrDuplicateName;
    return 0;
}

}  // namespace sim
