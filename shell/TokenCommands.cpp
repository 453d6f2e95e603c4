#include "shell/TokenCommands.h"

#include "core/Str.h"
#include "net/UsbToken.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"

void RegisterTokenCommands(TMainForm& main, TUsbToken& token, const MainFormSettings& options) {
    main.RegisterCommand("MISSLDiskette", [&main] {
        KeysStore = 0;
        main.UpdateMenuItems();
    });
    main.RegisterCommand("MISSLIKEY", [&main] {
        KeysStore = 1;
        main.UpdateMenuItems();
    });
    // The token must take the password before the connection is asked for;
    // a refusal (USBException) reaches the connection's guard.
    main.SetTokenLogin([&token, &options](const std::string& password) {
        token.SetModule(options.TokenModule);
        token.USBSetLogin(password, false);
        token.USBLogin();
        token.USBLogout();
    });
}
