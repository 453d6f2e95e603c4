/*
 * Builds a login step that applies the settings to the token, then tries the password by logging
 * in and straight out.
 */
#include "security/TokenLogin.h"

#include "net/UsbToken.h"

// The token is held by reference and must outlive the returned function; the settings are copied.
std::function<void(const std::string& password)> TokenLogin(TUsbToken& token, TTokenSettings settings) {
    // A refusal (USBException) reaches the connection's guard.
    return [&token, settings](const std::string& password) {
        UseTokenSettings(token, settings);
        token.USBSetLogin(password, false);
        token.USBLogin();
        token.USBLogout();
    };
}
