#pragma once
// The calendar day dialog without its widgets: a day's date, shown and
// never changed, and whether it is a working day or a holiday, which the
// user switches and the server judges. An OK that changes nothing sends
// nothing.
#include <cstdint>
#include <string>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AdminDialogs.h"

class TItem;

//! The calendar day form by its controls' names: Day, Month and Year, shown
//! and never typed, and Holiday (0 a working day, 1 a holiday).
class TSchedDlgModel final : private IFormHandler {
public:
    explicit TSchedDlgModel(IFormView& view);
    //! The same over the controls of a binding made elsewhere (every
    //! pointer set); they must outlive the model.
    TSchedDlgModel(IFormView& view, const TSchedDlgBinding& binding);
    TSchedDlgModel(const TSchedDlgModel&) = delete;
    TSchedDlgModel& operator=(const TSchedDlgModel&) = delete;

    //! What the day's fields bind.
    const TSchedDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a day: 1 after OK (the switch sent when there
    //! was one), 2 cancelled or the day gone meanwhile.
    int ShowModal(TItem& day);

private:
    //! The choice depends on nothing: it is read at OK.
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;

    IFormView& view_;
    TTextValue day_, month_, year_;
    TRadioValue holiday_{2};
    TSchedDlgBinding binding_;
};
