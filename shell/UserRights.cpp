#include "shell/UserRights.h"

bool TUserRights::OperatorMayStopAll() const {
    notBuilt_.Asked("an operator's right to stop all sessions");
    return false;
}
