#pragma once
// The users' rights as the session serves them: the right of an operator to
// stop all trading sessions. Not built yet: asking says so once in the system
// log and answers no, and the commands that need a right are disabled.
#include "core/NotBuilt.h"

class TUserRights {
public:
    //! The logged-in operator has a right of rights byte 1 (never yet).
    bool OperatorMayStopAll() const;

private:
    TNotBuilt notBuilt_{"Users' rights"};
};
