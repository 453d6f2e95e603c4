#pragma once
// The dialog providers of the features whose forms are not the order entry's
// and that do not install their own yet: the staff's administration (with the
// accounts' dialogs) and messages. The program makes them
// before the field lists are built; they are installed into the context in
// force while they live.
#include <functional>
#include <string>

#include "core/InstalledPart.h"
#include "shell/Administration.h"
#include "shell/UserMessages.h"

class TFeatureDialogs {
public:
    //! testSystem: whether the server is a test system; options: the user's options.
    TFeatureDialogs(std::function<bool()> testSystem, const MainFormSettings& options);

private:
    TAdministration administration_;
    TMessageDialogs messages_;
    TInstalledPart<IAdminDialogs> admin_;
    TInstalledPart<IAccountDialogs> accounts_;
    TInstalledPart<IMessageDialogs> messagesInstalled_;
};
