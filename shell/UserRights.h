#pragma once
// The users' rights as the session serves them: the right of an operator to
// stop all trading sessions.

class TUserRights {
public:
    //! The logged-in operator holds a right of his own whose rights byte is 1.
    bool OperatorMayStopAll() const;
};
