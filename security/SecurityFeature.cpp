/*
 * Wires the Keys menu's commands and puts the dialogs into the session context.
 */
#include "security/SecurityFeature.h"

#include "core/CommandRegistry.h"
#include "security/KeyCommands.h"

// dialogs_ is declared before installed_, so it is built first and is still there while installed_
// is being destroyed.
TSecurityFeature::TSecurityFeature(TSessionContext& context, const TSecurityHost& host)
    : dialogs_(host.testSystem, host.generateKeysForUser),
      installed_(&TSessionParts::SecurityDialogs, &dialogs_, context) {}

std::unique_ptr<TSecurityFeature> RegisterSecurity(TCommandRegistry& commands, TSessionContext& context,
                                                   const TSecurityHost& host) {
    RegisterKeyCommands(commands, host.generateKeys, host.storeChosen);
    return std::make_unique<TSecurityFeature>(context, host);
}
