#pragma once
// The password changes that the main window starts. The engine of the
// program implements it; tests fake it. Plain C++: no Qt.
#include <string>

//! The password changes the main window starts.
class IPasswordEngine {
public:
    virtual ~IPasswordEngine() = default;

    //! The forced change of an initial password: the password dialog asks
    //! with the session's password as the old one; true when it ended OK.
    virtual bool AskNewPassword() = 0;
    //! The user changes his own password: the password dialog asks for the
    //! old one, which must be the session's. Raises when the logged-in user
    //! is not among the users.
    virtual void ChangeOwnPassword() = 0;
    //! Sets the password after a key change without asking, then finishes it.
    virtual void FinishKeyChange() = 0;
};
