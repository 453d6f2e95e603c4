#include "admin/FirmDlg.h"

std::unique_ptr<TValueForm> MakeFirmForm() {
    using C = TCellDef;
    // A broker sees neither the registration code nor the trade kinds: the
    // form takes the room of what it shows.
    auto form = std::make_unique<TValueForm>(
        "FirmDlg",
        std::initializer_list<TRowDef>{
            {{C::Label, "L_Organ"}, {C::Choice, "Organ", "", 0, 280}},
            {{C::Label, "L_NickName"}, {C::Edit, "NickName", "", 13}},
            {{C::Label, "L_LongCode"}, {C::Edit, "LongCode", "", 13}},
            {{}, {C::Choice, "ClearingFirm"}, {C::Check, "ClearingFirmEnabled"}},
            {{C::Check, "Fizik"}},
            {{C::Check, "cbStrade", "STrade"}, {C::Check, "cbMtrade", "MTrade"}},
        },
        nullptr, false);
    form->AddHelp(1120);
    return form;
}
