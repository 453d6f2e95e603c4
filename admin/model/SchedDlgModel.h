#pragma once
// The calendar day dialog without its widgets: a day's date, shown and
// never changed, and whether it is a working day or a holiday, which the
// exchange staff switch. An OK that changes nothing sends nothing.
#include <cstdint>
#include <string>

#include "admin/model/ValueControls.h"
#include "market/MarketDialogs.h"

class TItem;

//! What the calendar day form shows.
struct TSchedLook {
    std::string day, month, year;
    //! 0 a working day, 1 a holiday.
    int holiday = 0;
    //! The choice can be switched (the exchange staff).
    bool switchable = false;
};

//! The form of the calendar day dialog.
class ISchedDlgView {
public:
    virtual ~ISchedDlgView() = default;
    virtual void Setup(const TSchedLook& look) = 0;
    //! Shows the form modally: 1 OK, 2 Cancel.
    virtual int Exec() = 0;
    //! The choice left in the form: 0 working day, 1 holiday.
    virtual int Holiday() const = 0;
};

class TSchedDlgModel {
public:
    explicit TSchedDlgModel(ISchedDlgView& view);
    //! The same over the controls of a binding made elsewhere (every
    //! pointer set); they must outlive the model.
    TSchedDlgModel(ISchedDlgView& view, const TSchedDlgBinding& binding);
    TSchedDlgModel(const TSchedDlgModel&) = delete;
    TSchedDlgModel& operator=(const TSchedDlgModel&) = delete;

    //! What the day's fields bind.
    const TSchedDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a day: 1 after OK (the switch sent when there
    //! was one), 2 cancelled or the day gone meanwhile.
    int ShowModal(TItem& day);

private:
    ISchedDlgView& view_;
    TTextValue day_, month_, year_;
    TRadioValue holiday_{2};
    TSchedDlgBinding binding_;
};
