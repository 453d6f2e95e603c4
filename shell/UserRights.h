#pragma once
// The users' rights as the session serves them: the right of an operator to
// stop all trading sessions.

class TItem;

class TUserRights {
public:
    //! The logged-in operator holds a right of his own whose rights byte is 1.
    bool OperatorMayStopAll() const;
    //! The user item holds a right of its own whose rights byte is 1; none
    //! for no item. A user item without its group of rights is a
    //! consistency error, raised.
    static bool MayStopAll(const TItem* user);
};
