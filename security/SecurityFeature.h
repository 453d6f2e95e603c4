#pragma once
// The security feature as the program starts it: the Keys menu's commands,
// and the dialog provider of keys, passwords and signatures in the session
// context for as long as the feature lives.
#include <functional>
#include <memory>
#include <string>

#include "core/InstalledPart.h"
#include "security/Security.h"

class TCommandRegistry;

//! What the feature needs of the program around it.
struct TSecurityHost {
    //! The server is a test system (any password passes).
    std::function<bool()> testSystem;
    //! The session's key form: the user's own keys or, with
    //! forAnotherUser, a new client's (the Keys menu).
    std::function<void(bool forAnotherUser)> generateKeys;
    //! Another user's keys and first password (the user dialog's).
    std::function<void(const std::string& nick)> generateKeysForUser;
    //! The key store was chosen: the menus show it.
    std::function<void()> storeChosen;
};

//! The feature's provider: the context's while it lives; it puts the
//! earlier one back when it goes.
class TSecurityFeature {
public:
    TSecurityFeature(TSessionContext& context, const TSecurityHost& host);

private:
    TSecurityDialogs dialogs_;
    TInstalledPart<ISecurityDialogs> installed_;
};

//! Registers the Keys menu's commands and makes the feature's provider the
//! context's; the provider goes with the answer.
std::unique_ptr<TSecurityFeature> RegisterSecurity(TCommandRegistry& commands, TSessionContext& context,
                                                   const TSecurityHost& host);
