#pragma once
// The Keys menu of the main window: where the keys are kept (key files or
// the token), the user's own keys, and the keys of a new client.
#include <functional>

class TMainForm;

//! Registers the Keys menu's handlers with the main window; `generate`
//! opens the key form (true: for a new client).
void RegisterKeyCommands(TMainForm& main, std::function<void(bool forAnotherUser)> generate);
