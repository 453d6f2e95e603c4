/*
 * Hands the settings' current module and factory administrator password to the token.
 */
#include "security/model/TokenSettings.h"

#include "net/UsbToken.h"

void UseTokenSettings(TUsbToken& token, const TTokenSettings& settings) {
    token.SetModule(settings.module);
    token.SetFactoryAdminPassword(settings.adminPassword);
}
