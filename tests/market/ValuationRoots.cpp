/*
 * Builds a registry with one root group over a session state of its own, for Rebuild to remake the
 * table in and Logout to empty.
 */
#include "tests/market/ValuationRoots.h"

#include "core/Item.h"
#include "core/RootGroups.h"
#include "core/Session.h"
#include "market/Valuation.h"

namespace markettest {

ValuationRoots::ValuationRoots(TGroupRefresh* refresh)
    : state_(std::make_unique<TSessionState>()), roots_(std::make_unique<TRootGroups>(*state_, refresh)) {
    roots_->AddGroup(gidValuation, wtValuation);
}

// Defaulted here, where the types behind the unique_ptr members are complete.
ValuationRoots::~ValuationRoots() = default;

void ValuationRoots::Rebuild() { RebuildValuationTable(*roots_); }

void ValuationRoots::Logout() { roots_->Clear(); }

}  // namespace markettest
