/*
 * Checks a valuation group's sector and instrument group ids against the store.
 */
#include "sim/engine/ValuationRules.h"

#include "sim/engine/Protocol.h"

namespace sim {

namespace {

constexpr int kSector = 15;
constexpr int kInstrumentGroup = 46;

}  // namespace

std::uint16_t ValuationGroupRefusal(Store& store, std::uint32_t sectorId, std::uint32_t groupId) {
    const Object* sector = store.Find(sectorId);
    if (!sector || sector->Type() != kSector) return kErrWrongId;
    if (groupId == 0) return 0;
    const Object* group = store.Find(groupId);
    if (!group || group->Type() != kInstrumentGroup) return kErrWrongId;
    // Ownership is looked up through the group's gid, so an instrument group owned by sector 7 is
    // refused for sector 9.
    const Object* owner = store.OwnerOf(group->gid);
    return owner && owner->id == sectorId ? 0 : kErrWrongId;
}

}  // namespace sim
