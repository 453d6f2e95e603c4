/*
 * Builds the administration and the message dialogs, makes them the session context's providers
 * and registers the commands that open a new message.
 */
#include "admin/AdminFeature.h"

#include "core/CommandRegistry.h"
#include "market/MessageDialogs.h"

// host.borrowed and host.messages must be set, as both are dereferenced here. The installed parts
// are declared last and so are destroyed before the objects they point to.
TAdminFeature::TAdminFeature(TSessionContext& context, const TAdminHost& host)
    : administration_(context, host.testSystem, *host.borrowed),
      messages_(context, *host.messages),
      adminInstalled_(&TSessionParts::AdminDialogs, &administration_, context),
      accountsInstalled_(&TSessionParts::AccountDialogs, &administration_, context),
      messagesInstalled_(&TSessionParts::MessageDialogs, &messages_, context) {}

std::unique_ptr<TAdminFeature> RegisterAdministration(TCommandRegistry& commands, TSessionContext& context,
                                                      const TAdminHost& host) {
    auto feature = std::make_unique<TAdminFeature>(context, host);
    // A new message, once the first load is over when the user waits for it.
    for (const char* name : {"MISend", "SendBtn"})
        commands.Register(name, [guard = host.firstUpdateGuard, &context] {
            // The guard is a copy, but the context is held by reference and must outlive the
            // command.
            if (!guard()) context.MessageDialogs().ShowMsgDlg(std::string(), 0);
        });
    return feature;
}
