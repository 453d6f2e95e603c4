#pragma once
// The dialog providers of the features whose forms are not the order entry's
// and that do not install their own yet: the staff's administration (with the
// accounts' dialogs), messages, and the documents. The program makes them
// before the field lists are built; they are installed into the context in
// force while they live.
#include <functional>
#include <string>

#include "documents/RepDlg.h"
#include "shell/Administration.h"
#include "shell/UserMessages.h"

class TFeatureDialogs {
public:
    //! testSystem: whether the server is a test system; options: the user's options.
    TFeatureDialogs(std::function<bool()> testSystem, const MainFormSettings& options);
    ~TFeatureDialogs();
    TFeatureDialogs(const TFeatureDialogs&) = delete;
    TFeatureDialogs& operator=(const TFeatureDialogs&) = delete;

private:
    TAdministration administration_;
    TMessageDialogs messages_;
    TReportForms reports_;
    IAdminDialogs* previousAdmin_;
    IAccountDialogs* previousAccounts_;
    IMessageDialogs* previousMessages_;
    IReportDialogs* previousReports_;
};
