/*
 * Decides whether a requester may create, change or delete currencies and valuation groups, giving
 * 0 for yes or the refusal code of that operation.
 */
#include "sim/core/ReferenceRights.h"

#include "sim/core/Exchange.h"
#include "sim/core/Protocol.h"

namespace sim {

namespace {

constexpr int kCurrency = 50;
constexpr int kValuationGroup = 84;
constexpr int kRoot = 1;
constexpr int kOperator = 2;
constexpr int kAdministrator = 8;

}  // namespace

std::uint16_t ReferenceRefusal(const Requester& who, int type, int oper) {
    if (type != kCurrency && type != kValuationGroup) return 0;
    // Kind 0 passes like the three named kinds; other kinds go on to the switch.
    if (who.kind == 0 || who.kind == kRoot || who.kind == kOperator || who.kind == kAdministrator) return 0;
    switch (oper) {
    case kCreateRequest: return kErrMayNotCreate;
    case kChangeRequest: return kErrMayNotChange;
    case kDeleteRequest: return kErrMayNotDelete;
    default: return 0;
    }
}

}  // namespace sim
