#pragma once
// The dialog providers of the features whose forms are not the order entry's:
// the staff's administration (with the accounts' dialogs), keys and
// signatures, messages, and the documents. The program makes them before the field lists
// are built; they are installed into the context in force while they live.
#include <functional>
#include <string>

#include "documents/RepDlg.h"
#include "security/Security.h"
#include "shell/Administration.h"
#include "shell/UserMessages.h"

class TFeatureDialogs {
public:
    //! testSystem: whether the server is a test system; generateKeys: makes
    //! another user's keys (the session's key form); options: the user's options.
    TFeatureDialogs(std::function<bool()> testSystem, std::function<void(const std::string&)> generateKeys,
                    const MainFormSettings& options);
    ~TFeatureDialogs();
    TFeatureDialogs(const TFeatureDialogs&) = delete;
    TFeatureDialogs& operator=(const TFeatureDialogs&) = delete;

private:
    TAdministration administration_;
    TSecurityDialogs security_;
    TMessageDialogs messages_;
    TReportForms reports_;
    IAdminDialogs* previousAdmin_;
    IAccountDialogs* previousAccounts_;
    ISecurityDialogs* previousSecurity_;
    IMessageDialogs* previousMessages_;
    IReportDialogs* previousReports_;
};
