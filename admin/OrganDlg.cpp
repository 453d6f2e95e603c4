/*
 * Describes the organisation form as a table of rows, then sets two of its check boxes apart in a
 * titled group box and adds help.
 */
#include "admin/OrganDlg.h"

#include "admin/CheckGroup.h"

// Each call makes a new form that the caller owns. TOrganDlg passes the function itself, not its
// result.
std::unique_ptr<TValueForm> MakeOrganForm() {
    using C = TCellDef;
    // Only one page shows at a time: the form takes the room of the page shown.
    auto form = std::make_unique<TValueForm>(
        "OrganDlg",
        std::initializer_list<TRowDef>{
            {{C::Label, "L_Name"}, {C::Edit, "Name", "", 80, 320}},
            {{C::Label, "L_Address"}, {C::Edit, "Address", "", 200, 320}},
            {{C::Label, "L_BankAcc"}, {C::Edit, "BankAcc", "", 50, 320}},
            {{C::Label, "L_RNN", "PHH"}, {C::Edit, "RNN", "", 20}},
            {{C::Label, "Label1", "Расч. счет:"}, {C::Edit, "OpAcc", "", 100, 320}},
            {{C::Label, "L_DepoAcc"}, {C::Edit, "DepoAcc", "", 5}},
            {{C::Check, "AccessDeny"}, {C::Check, "Internet", "Брокер"}, {C::Choice, "IFirm"}},
            {{C::Check, "Unfair", "Недобросовестный участник"}, {C::Check, "posMSPD", "Позиция МСПД"}},
            {{C::Label, "Label2", "Код фирм:"}, {C::Edit, "Brok2", "", 2}},
            {{C::Label, "L_Query", "Отправка запроса в Центральный депозитарий"}},
            {{C::Label, "L_SearchName", "Код торгового счета:"}, {C::Code, "SearchName", "", 10}},
        },
        nullptr, false);
    // The names must match the two cells in the table above, and the form has to be built before
    // they can be gathered.
    IntoGroupBox(*form, {"Unfair", "posMSPD"}, "GroupBox3", "Параметры Т+2");
    form->AddHelp(1110);
    return form;
}
