#pragma once
// The calendar day dialog: its model with its form, which is made the first
// time it is shown.
#include <memory>

#include "admin/model/SchedDlgModel.h"
#include "ui/ValueForm.h"

//! The form, laid out.
std::unique_ptr<TValueForm> MakeSchedForm();

class TSchedDlg {
public:
    TSchedDlg() : form_(MakeSchedForm), model_(form_) {}

    TSchedDlgModel& Model() { return model_; }
    const TSchedDlgModel& Model() const { return model_; }
    TValueForm& Form() { return form_.Form(); }

private:
    TFormOnDemand form_;
    TSchedDlgModel model_;
};
