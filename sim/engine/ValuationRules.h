#pragma once
// The exchange's rule for a valuation group beyond who may write it: the
// group values the instruments of a sector it names, optionally of one of
// that sector's instrument groups. A group naming no sector, or an
// instrument group of another sector, is refused (1002), created or changed.
#include <cstdint>

#include "sim/engine/Store.h"

namespace sim {

//! 0, or the refusal of a valuation group of that sector and instrument
//! group (0: the whole sector).
std::uint16_t ValuationGroupRefusal(Store& store, std::uint32_t sectorId, std::uint32_t groupId);

}  // namespace sim
