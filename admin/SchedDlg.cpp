#include "admin/SchedDlg.h"

std::unique_ptr<TValueForm> MakeSchedForm() {
    using C = TCellDef;
    // The date's three parts in a row, narrow, the rest of the row empty;
    // the choice below them.
    auto form = std::make_unique<TValueForm>(
        "SchedDlg",
        std::initializer_list<TRowDef>{
            {{C::Edit, "Day", "", 0, 32}, {C::Edit, "Month", "", 0, 32}, {C::Edit, "Year", "", 0, 48},
             {C::Label, "L_Date", "", 0, 1}},
            {{.kind = C::Radio, .name = "Holiday", .span = 4}},
        },
        nullptr, false);
    form->setWindowTitle("Dialog");
    return form;
}
