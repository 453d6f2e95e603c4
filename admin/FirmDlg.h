#pragma once
// The firm dialog: its model with its form, which is made the first time
// it is shown.
#include "admin/model/FirmDlgModel.h"
#include "ui/ValueForm.h"

//! The form, laid out.
std::unique_ptr<TValueForm> MakeFirmForm();

class TFirmDlg {
public:
    TFirmDlg() : form_(MakeFirmForm), model_(form_) {}

    TFirmDlgModel& Model() { return model_; }
    const TFirmDlgModel& Model() const { return model_; }
    TValueForm& Form() { return form_.Form(); }

private:
    TFormOnDemand form_;
    TFirmDlgModel model_;
};
