/*
 * Keeps a count, starting at 1, that each DealTermsChanged call raises.
 */
#include "market/DealTerms.h"

namespace {

std::uint64_t version = 1;

}  // namespace

std::uint64_t DealTermsVersion() { return version; }

void DealTermsChanged() { ++version; }
