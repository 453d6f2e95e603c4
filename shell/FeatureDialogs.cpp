/*
 * One administration object serves both the admin and account dialogs; the installed parts are
 * declared last, so they go first.
 */
#include "shell/FeatureDialogs.h"

TFeatureDialogs::TFeatureDialogs(std::function<bool()> testSystem, const MainFormSettings& options)
    : administration_(std::move(testSystem)),
      messages_(options),
      admin_(&TSessionParts::AdminDialogs, &administration_),
      accounts_(&TSessionParts::AccountDialogs, &administration_),
      messagesInstalled_(&TSessionParts::MessageDialogs, &messages_) {}
