#pragma once
// The terminal's item model against the simulator's store: the same groups,
// the same objects in them and, field by field, the same values. The
// simulator's side is copied on its own thread (Snapshot), the comparison
// runs on the terminal's.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/engine/Simulator.h"

namespace e2e {

//! What one session of the simulator may see of its store.
struct StoreSnapshot {
    struct Group {
        int wnd = 0;
        std::uint32_t owner = 0;
        std::vector<sim::Object> objects;  //!< live objects, secrets of other users blanked
    };
    std::map<std::uint32_t, Group> groups;
};

//! The simulator's store as the newest session of `nick` sees it.
StoreSnapshot Snapshot(sim::Simulator& simulator, const std::string& nick);

//! The differences between the terminal's groups and items and the store,
//! one line each ("group 8: item 1001 missing", "item 1001 (TCurr) field
//! UstKurs: 1 here, 2 on the server"); empty when they agree. Objects of
//! types without a class here are left out: the terminal drops them.
//! Reading the server's values brings the items to them, so that a second
//! call finds nothing more.
std::vector<std::string> ReplicaDifferences(const StoreSnapshot& server);

}  // namespace e2e
