#pragma once
// What decides the tab of the deals window a deal is on, besides the
// instruments' tree (TInstrOwner::TreeVersion): an instrument's margin
// trading and its group's settlement days. The count moves on whenever one
// of them changes, so that what was worked out from them holds while it
// stays.
#include <cstdint>

std::uint64_t DealTermsVersion();
void DealTermsChanged();
