#include "shell/UserRights.h"

#include "core/Session.h"
#include "market/Rights.h"

bool TUserRights::OperatorMayStopAll() const {
    const TSession* session = CurrentSession();
    return session && HoldsStopRight(session->RootGroups.FindUserByNick(session->State.LoginNick));
}
