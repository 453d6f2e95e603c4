#pragma once
// The Keys menu of the main window: where the keys are kept (key files or
// the token), the user's own keys, and the keys of a new client.
#include <functional>

class TCommandRegistry;

//! Registers the Keys menu's handlers: `generate` opens the key form (true:
//! for a new client); `storeChosen` follows a change of the key store (the
//! menu's radio items show it).
void RegisterKeyCommands(TCommandRegistry& commands, const std::function<void(bool forAnotherUser)>& generate,
                         const std::function<void()>& storeChosen);
