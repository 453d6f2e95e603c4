#pragma once
// The organisation dialog: its model with its form, which is made the first
// time it is shown.
#include "admin/model/OrganDlgModel.h"
#include "ui/ValueForm.h"

//! The form, laid out: the properties page and the query page.
std::unique_ptr<TValueForm> MakeOrganForm();

class TOrganDlg {
public:
    TOrganDlg() : form_(MakeOrganForm), model_(form_) {}

    TOrganDlgModel& Model() { return model_; }
    const TOrganDlgModel& Model() const { return model_; }
    TValueForm& Form() { return form_.Form(); }

private:
    TFormOnDemand form_;
    TOrganDlgModel model_;
};
