#include "shell/KeyCommands.h"

#include "core/Str.h"
#include "shell/MainForm.h"

void RegisterKeyCommands(TMainForm& main, std::function<void(bool forAnotherUser)> generate) {
    // The key store is a setting the key folder follows (KeyFolder); the
    // menu's radio items show it.
    main.RegisterCommand("MISSLDiskette", [&main] {
        KeysStore = 0;
        main.UpdateMenuItems();
    });
    main.RegisterCommand("MISSLIKEY", [&main] {
        KeysStore = 1;
        main.UpdateMenuItems();
    });
    main.RegisterCommand("MIGenOwnKeys", [generate] { generate(false); });
    main.RegisterCommand("MIGenKeysFNC", [generate] { generate(true); });
}
