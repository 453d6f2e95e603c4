#pragma once
// The password step that finishes a change of the user's own keys. The new
// key file is protected by the password typed in the key form, so once the
// certificate request has gone the login password on the server becomes
// that password: the set-password dialog sends it without a form, and once
// the server has taken it the user is told to log in again with it (the
// program goes on running when the change began from the Keys menu, and
// ends otherwise). The same notice ends a first login's password change.
#include <functional>
#include <string>

#include "net/KeyState.h"

class TItem;
struct TSetPwdCall;

//! What the key change needs of the session and the windows.
class IKeyChangeHost {
public:
    virtual ~IKeyChangeHost() = default;
    //! The user item of a nick; null when no user has it.
    virtual TItem* FindUserByNick(const std::string& nick) = 0;
    //! Runs the set-password dialog for the user as the call says (its
    //! `answered` may be told later, from the event loop); the dialog's
    //! result, 1 when the change was sent.
    virtual int SetPassword(TItem& user, TSetPwdCall& call) = 0;
    //! The session has registered at least once.
    virtual bool WasRegistered() const = 0;
    //! The key form is open.
    virtual bool KeyFormOpen() const = 0;
    //! Adds a protocol line to the open key form.
    virtual void KeyFormLine(const std::string& line) = 0;
    virtual int SessionKind() const = 0;
    virtual void SetSessionKind(int kind) = 0;
    virtual bool PasswordIsSet() const = 0;
    //! Empties the temporary key folders and ends the program with the code.
    virtual void EndProgram(int code) = 0;
};

//! The clock's step while a key change is pending: the new password is
//! set on the server through the dialog in direct mode, the pending change
//! and its password are cleared, and AfterChangeKeys follows the server's
//! acceptance. Nothing when no change is pending; raises when no user has
//! the key owner's nick ("Change passw: sNewKeysOwnerNick == NULL").
void FinishKeyChange(KeyState& keys, IKeyChangeHost& host);

//! Keys for another user (the user dialog, the users' command): the key
//! form runs for the nick (runForm returns once it is closed). When the
//! form made the keys and sent their certificate request, the password
//! chosen there becomes the owner's first password: the set-password dialog
//! sends it in direct mode to the user whose nick the form recorded, and it
//! is forgotten. Nothing more when the form sent no request. Raises when no
//! user has the recorded nick ("Change passw: sNewKeysOwnerNick == NULL").
void GenerateKeysForUser(KeyState& keys, IKeyChangeHost& host, const std::string& nick,
                         const std::function<void(const std::string&)>& runForm);

//! After the password step: nothing before the session's first
//! registration; with the key form open, its last line and the notice;
//! otherwise the notice only after a plain TCP login's first password.
void AfterChangeKeys(KeyState& keys, IKeyChangeHost& host);

//! Tells the user to log in again with the new password and, unless the
//! key change asked to keep running, ends the program (exit code 0). The
//! next connection sets up an SSL session again.
void AfterFirstPasswordChange(const KeyState& keys, IKeyChangeHost& host);
