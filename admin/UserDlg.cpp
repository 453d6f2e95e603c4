/*
 * Lays out the user form as one table on a grid of five columns, from the identity down to two
 * hint lines. Wide controls span the columns beside their label, while the parts of dates and
 * times take one column each and so line up from row to row.
 */
#include "admin/UserDlg.h"

std::unique_ptr<TValueForm> MakeUserForm() {
    using C = TCellDef;
    // Column 0 holds the labels, 1 to 3 the parts of a date, 4 the rest.
    constexpr int Part = 56, Year = 64, Labels = 220;
    // A row such as NickName fills 1 + 4 columns and a hint takes all 5. A C::None cell holds the
    // label column empty, so that Day falls under Hours and cbStrade under cbTerminal; without it
    // the row would start one column too far left. The span of 3 on cbTerminal covers columns 1 to
    // 3 and puts cbFix in column 4.
    auto form = std::make_unique<TValueForm>(
        "UserDlg",
        std::initializer_list<TRowDef>{
            {{C::Label, "L_NickName", "ID:", 0, Labels}, {C::Edit, "NickName", "", 10, 0, 4}},
            {{C::Radio, "UserType", "", 0, 0, 5, 3}},
            {{C::Label, "L_UserName"}, {C::Edit, "UserName", "", 60, 0, 4}},
            {{C::Label, "L_Firm"}, {C::Choice, "Firm", "", 0, 0, 4}},
            {{C::Label, "L_Organ"}, {C::Choice, "Organ", "", 0, 0, 4}},
            {{C::Check, "CheckBoxSSLOnly"}, {C::Check, "CheckBoxGenerateKeys", "", 0, 0, 4}},
            {{C::Check, "Dll"}, {C::Check, "ChgLim", "", 0, 0, 4}},
            {{C::Check, "Admin"}, {C::Check, "Makler", "", 0, 0, 4}},
            {{C::Label, "L_PasswordSetupDate"},
             {C::Edit, "PDay", "", 2, Part},
             {C::Edit, "PMonth", "", 2, Part},
             {C::Edit, "PYear", "", 4, Year}},
            {{C::Label, "L_DaysToChangePassword"}, {C::Edit, "DaysToChange", "", 6, Part}},
            {{C::Label, "KLabel"},
             {C::Edit, "KDay", "", 0, Part},
             {C::Edit, "KMonth", "", 0, Part},
             {C::Edit, "KYear", "", 0, Year}},
            {{C::Label, "Registered"}, {C::Edit, "Hours", "", 0, Part}, {C::Edit, "Minutes", "", 0, Part}},
            {{C::None},
             {C::Edit, "Day", "", 0, Part},
             {C::Edit, "Month", "", 0, Part},
             {C::Edit, "Year", "", 0, Year}},
            {{C::Label, "Registrator"}, {C::Edit, "Author", "", 10, 0, 4}},
            {{C::Label, "GroupBox1", "Способы подключения"},
             {C::Check, "cbTerminal", "Терминал", 0, 0, 3},
             {C::Check, "cbFix", "FIX"}},
            {{C::None}, {C::Check, "cbStrade", "STrade", 0, 0, 3}, {C::Check, "cbMtrade", "MTrade"}},
            {{C::None}, {C::Check, "cbAcclib", "Библ. доступа", 0, 0, 3}},
            {{C::Label, "lblHint1", "", 0, 0, 5}},
            {{C::Label, "lblHint2", "", 0, 0, 5}},
        });
    form->AddHelp(1130);
    return form;
}
