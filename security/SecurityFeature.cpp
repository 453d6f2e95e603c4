#include "security/SecurityFeature.h"

#include "core/CommandRegistry.h"
#include "core/SessionContext.h"
#include "security/KeyCommands.h"

TSecurityFeature::TSecurityFeature(TSessionContext& context, const TSecurityHost& host)
    : context_(context),
      dialogs_(host.testSystem, host.generateKeysForUser),
      previous_(InstallPart(&TSessionParts::SecurityDialogs, &dialogs_, context_)) {}

TSecurityFeature::~TSecurityFeature() { InstallPart(&TSessionParts::SecurityDialogs, previous_, context_); }

std::unique_ptr<TSecurityFeature> RegisterSecurity(TCommandRegistry& commands, TSessionContext& context,
                                                   const TSecurityHost& host) {
    RegisterKeyCommands(commands, host.generateKeys, host.storeChosen);
    return std::make_unique<TSecurityFeature>(context, host);
}
