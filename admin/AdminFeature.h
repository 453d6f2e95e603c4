#pragma once
// The staff's administration and the users' messages as the program starts
// them: their dialogs as the session context's providers for as long as the
// feature lives, and the send-message command and button.
#include <functional>
#include <memory>

#include "admin/Administration.h"
#include "admin/MessageDialogs.h"
#include "core/InstalledPart.h"

class TCommandRegistry;

//! What the feature needs of the program around it.
struct TAdminHost {
    //! The server is a test system (any password passes).
    std::function<bool()> testSystem;
    //! True when a command must wait for the end of the first full update
    //! (the user was told): the command then does nothing.
    std::function<bool()> firstUpdateGuard;
    //! The dialogs of other folders that the administration answers for.
    IAdminBorrowedDialogs* borrowed = nullptr;
    //! What the message dialog needs of the program.
    IMsgDlgHost* messages = nullptr;
};

class TAdminFeature {
public:
    TAdminFeature(TSessionContext& context, const TAdminHost& host);

    TAdministration& Administration() { return administration_; }
    TMessageDialogs& Messages() { return messages_; }

private:
    TAdministration administration_;
    TMessageDialogs messages_;
    TInstalledPart<IAdminDialogs> adminInstalled_;
    TInstalledPart<IAccountDialogs> accountsInstalled_;
    TInstalledPart<IMessageDialogs> messagesInstalled_;
};

//! Registers the send-message command and button and makes the feature's
//! providers the context's; they go with the answer.
std::unique_ptr<TAdminFeature> RegisterAdministration(TCommandRegistry& commands, TSessionContext& context,
                                                      const TAdminHost& host);
