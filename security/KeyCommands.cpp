/*
 * Ties four menu command names to handlers: two switch the global key store and report the change,
 * two open key generation.
 */
#include "security/KeyCommands.h"

#include "core/CommandRegistry.h"
#include "core/Str.h"

void RegisterKeyCommands(TCommandRegistry& commands, const std::function<void(bool forAnotherUser)>& generate,
                         const std::function<void()>& storeChosen) {
    // The key store is a setting the key folder follows (KeyFolder).
    commands.Register("MISSLDiskette", [storeChosen] {
        // Written before the callback, so that whatever it refreshes reads the new store.
        KeysStore = 0;
        storeChosen();
    });
    commands.Register("MISSLIKEY", [storeChosen] {
        KeysStore = 1;
        storeChosen();
    });
    commands.Register("MIGenOwnKeys", [generate] { generate(false); });
    commands.Register("MIGenKeysFNC", [generate] { generate(true); });
}
