#pragma once
// The currency dialog: its model with its form, which is made the first
// time it is shown.
#include <memory>

#include "admin/model/CurrDlgModel.h"
#include "ui/ValueForm.h"

//! The form, laid out.
std::unique_ptr<TValueForm> MakeCurrForm();

class TCurrDlg {
public:
    TCurrDlg() : form_(MakeCurrForm), model_(form_) {}

    TCurrDlgModel& Model() { return model_; }
    const TCurrDlgModel& Model() const { return model_; }
    TValueForm& Form() { return form_.Form(); }

private:
    TFormOnDemand form_;
    TCurrDlgModel model_;
};
