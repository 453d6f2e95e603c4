#include "shell/UserRights.h"

#include "core/ItemGroup.h"
#include "core/Session.h"
#include "market/Rights.h"
#include "market/Users.h"

bool TUserRights::OperatorMayStopAll() const {
    const TSession* session = CurrentSession();
    return session && MayStopAll(session->RootGroups.FindUserByNick(session->State.LoginNick));
}

bool TUserRights::MayStopAll(const TItem* user) {
    // The rights are counted in the user's own group: none raises.
    if (const auto* u = dynamic_cast<const TUser*>(user)) (void)GroupCount(u->RightsGroup);
    return HoldsStopRight(user);
}
