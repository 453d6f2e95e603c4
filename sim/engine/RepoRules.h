#pragma once
// The exchange's rules for repo orders beyond those every order shares: an
// answer meets a repo order only on the same terms of its closing leg.
#include "sim/engine/Catalogue.h"
#include "sim/engine/Store.h"

namespace sim {

//! The answer (the values of a create request of type t) differs from the
//! met repo order in its close price, close date or currency.
bool RepoTermsDiffer(const Object& met, const TypeDef& t, const Values& answer);

//! Both sides of a repo obligation have asked for a prolongation (side
//! status `asked`) with the same new close date and price: they agree.
bool ProlongationsAgree(const Object& obligation, std::int64_t asked);

}  // namespace sim
