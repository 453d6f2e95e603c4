#pragma once
// The user dialog: its model with its form, which is made the first time it
// is shown.
#include <functional>

#include "admin/model/UserDlgModel.h"
#include "ui/ValueForm.h"

//! The form, laid out: identity and kind, firm or organisation, the
//! password's and the certificate's dates, the registration and the ways
//! to connect.
std::unique_ptr<TValueForm> MakeUserForm();

class TUserDlg {
public:
    //! testSystem: whether the server is a test system.
    TUserDlg(TSessionContext& context, std::function<bool()> testSystem)
        : form_(MakeUserForm), model_(context, form_, std::move(testSystem)) {}

    TUserDlgModel& Model() { return model_; }
    const TUserDlgModel& Model() const { return model_; }
    TValueForm& Form() { return form_.Form(); }

private:
    TFormOnDemand form_;
    TUserDlgModel model_;
};
