#include "shell/TokenCommands.h"

#include "net/UsbToken.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"

void RegisterTokenCommands(TMainForm& main, TUsbToken& token, const MainFormSettings& options) {
    // The token must take the password before the connection is asked for;
    // a refusal (USBException) reaches the connection's guard.
    main.SetTokenLogin([&token, &options](const std::string& password) {
        token.SetModule(options.TokenModule);
        token.SetFactoryAdminPassword(options.TokenAdminPassword);
        token.USBSetLogin(password, false);
        token.USBLogin();
        token.USBLogout();
    });
}
