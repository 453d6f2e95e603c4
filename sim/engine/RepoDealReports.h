#pragma once
// The document lines of the signed reports of repo deals (DOS-866, CR LF,
// without the footer): twenty lines a repo deal, fifteen a deal of the
// automatic repo market. The repo lines carry the risk level of the deal
// and the compensation payments its obligation has had paid (zero without
// one); the payments' percents are not simulated (zero).
#include <string>
#include <vector>

#include "sim/engine/Store.h"

namespace sim {

std::string RepoDealReportLines(const Store& store, const std::vector<const Object*>& deals);
std::string AutoRepoDealReportLines(const Store& store, const std::vector<const Object*>& deals);

}  // namespace sim
