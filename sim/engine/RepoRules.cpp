/*
 * Compares closing terms field by field, holding prices equal when they are less than 1e-9 apart
 * so that floating-point noise cannot split equal terms.
 */
#include "sim/engine/RepoRules.h"

#include <cmath>

namespace sim {

bool RepoTermsDiffer(const Object& met, const TypeDef& t, const Values& answer) {
    return std::fabs(met.Real("ClosePrice") - answer.Real(t, t.Find("ClosePrice"))) >= 1e-9 ||
           met.Int("CloseDate") != answer.Int(t, t.Find("CloseDate")) ||
           met.Int("CurrGrp") != answer.Int(t, t.Find("CurrGrp"));
}

bool ProlongationsAgree(const Object& obligation, std::int64_t asked) {
    // A zero date counts as none given, so two sides both at zero do not agree.
    return obligation.Int("SellerStatus") == asked && obligation.Int("BuyerStatus") == asked &&
           obligation.Int("SellerProlongDate") != 0 &&
           obligation.Int("SellerProlongDate") == obligation.Int("BuyerProlongDate") &&
           std::fabs(obligation.Real("SellerProlongPrice") - obligation.Real("BuyerProlongPrice")) < 1e-9;
}

}  // namespace sim
