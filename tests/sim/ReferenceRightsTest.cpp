// Who may change currencies and valuation groups: the exchange staff;
// anyone else is refused with the code of the request.
#include <gtest/gtest.h>

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/ReferenceRights.h"

namespace {

using namespace sim;

struct ReferenceRightsCase {
    int kind;  // the login answer's user kind; 0 the simulator's own callers
    std::uint16_t create, change, remove;
};

class ReferenceRights : public ::testing::TestWithParam<ReferenceRightsCase> {};

TEST_P(ReferenceRights, CurrenciesAndValuationGroupsAreTheStaffs) {
    Requester who;
    who.kind = GetParam().kind;
    for (int type : {50, 84}) {
        EXPECT_EQ(ReferenceRefusal(who, type, kCreateRequest), GetParam().create) << type;
        EXPECT_EQ(ReferenceRefusal(who, type, kChangeRequest), GetParam().change) << type;
        EXPECT_EQ(ReferenceRefusal(who, type, kDeleteRequest), GetParam().remove) << type;
    }
    // Other classes are left to their own rules.
    EXPECT_EQ(ReferenceRefusal(who, 53, kCreateRequest), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReferenceRights,
                         ::testing::Values(ReferenceRightsCase{0, 0, 0, 0}, ReferenceRightsCase{1, 0, 0, 0}, ReferenceRightsCase{2, 0, 0, 0},
                                           ReferenceRightsCase{8, 0, 0, 0},
                                           ReferenceRightsCase{3, kErrMayNotCreate, kErrMayNotChange, kErrMayNotDelete},
                                           ReferenceRightsCase{4, kErrMayNotCreate, kErrMayNotChange, kErrMayNotDelete},
                                           ReferenceRightsCase{6, kErrMayNotCreate, kErrMayNotChange, kErrMayNotDelete},
                                           ReferenceRightsCase{7, kErrMayNotCreate, kErrMayNotChange, kErrMayNotDelete}));

}  // namespace
