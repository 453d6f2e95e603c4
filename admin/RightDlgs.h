#pragma once
// The rights dialogs: the rights dialog itself, the choice of a new right's
// object and the choice of its owner, with their forms, each made the first
// time it is shown.
#include "admin/model/RightChoiceModels.h"
#include "admin/model/RightDlgModel.h"
#include "ui/ValueForm.h"

//! The forms, laid out.
std::unique_ptr<TValueForm> MakeRightForm();
std::unique_ptr<TValueForm> MakeRtObjectForm();
std::unique_ptr<TValueForm> MakeRtSelectForm();

class TRightDlgs {
public:
    TRightDlgs()
        : rightForm_(MakeRightForm), objectForm_(MakeRtObjectForm), selectForm_(MakeRtSelectForm), right_(rightForm_),
          object_(objectForm_, right_), select_(selectForm_, right_) {}

    TRightDlgModel& Right() { return right_; }
    const TRightDlgModel& Right() const { return right_; }
    TRtObjectDlgModel& Object() { return object_; }
    TRtSelectDlgModel& Select() { return select_; }
    TValueForm& RightForm() { return rightForm_.Form(); }
    TValueForm& ObjectForm() { return objectForm_.Form(); }
    TValueForm& SelectForm() { return selectForm_.Form(); }

private:
    TFormOnDemand rightForm_, objectForm_, selectForm_;
    TRightDlgModel right_;
    TRtObjectDlgModel object_;
    TRtSelectDlgModel select_;
};
