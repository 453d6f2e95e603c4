/*
 * Judges a request by object type first, then by the requester's kind, and only then picks the
 * error code from the operation, returning zero at the first step that finds nothing to object to.
 */
#include "sim/engine/ReferenceRights.h"

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/UserKinds.h"

namespace sim {

namespace {

constexpr int kCurrency = 50;
constexpr int kValuationGroup = 84;
using namespace kinds;

// Markets, sectors, groups of instruments, instruments, scheduled commands
// and calendar days.
bool IsStaffReference(int type) {
    switch (type) {
    case 15: case 17: case 46: case 48: case 63: case 64: case 91: case 105: return true;
    default: return false;
    }
}

}  // namespace

std::uint16_t ReferenceRefusal(const Requester& who, int type, int oper) {
    if (type != kCurrency && type != kValuationGroup && !IsStaffReference(type)) return 0;
    if (who.kind == kNoUser || StaffOrAdministrator(who.kind)) return 0;
    // An operation other than create, change or delete passes, even for a user kind refused the
    // others.
    switch (oper) {
    case kCreateRequest: return kErrMayNotCreate;
    case kChangeRequest: return kErrMayNotChange;
    case kDeleteRequest: return kErrMayNotDelete;
    default: return 0;
    }
}

}  // namespace sim
