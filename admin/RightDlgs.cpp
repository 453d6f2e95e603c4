/*
 * Describes three forms as tables of rows, each function returning a new form that its caller
 * owns. The two choice forms share one shape, a radio group beside a list.
 */
#include "admin/RightDlgs.h"

// The check boxes stand two to a row in the order Bit5, Bit6, Bit7, Bit4, so their place on screen
// does not follow their numbers.
std::unique_ptr<TValueForm> MakeRightForm() {
    using C = TCellDef;
    // Each right lays the dialog out anew: it takes the room of what it shows.
    auto form = std::make_unique<TValueForm>(
        "RightDlg",
        std::initializer_list<TRowDef>{
            {{C::Label, "ObjName"}},
            {{C::Radio, "View"}, {C::Radio, "Modify"}},
            {{C::Check, "Bit5"}, {C::Check, "Bit6"}},
            {{C::Check, "Bit7"}, {C::Check, "Bit4"}},
        },
        nullptr, false);
    form->AddHelp(1140);
    return form;
}

std::unique_ptr<TValueForm> MakeRtObjectForm() {
    using C = TCellDef;
    // The empty first cell moves the label into the second column, so that it stands above the
    // list.
    return std::make_unique<TValueForm>("RtObjectDlg",
                                        std::initializer_list<TRowDef>{
                                            {{C::None}, {C::Label, "L_ObjList"}},
                                            {{C::Radio, "ObjType"}, {C::List, "ObjList", "", 0, 260}},
                                        });
}

std::unique_ptr<TValueForm> MakeRtSelectForm() {
    using C = TCellDef;
    // Unlike the object form, this one gives the captions of its label and radio group in the
    // table.
    return std::make_unique<TValueForm>("RtSelectDlg",
                                        std::initializer_list<TRowDef>{
                                            {{C::None}, {C::Label, "Label1", "Select Rights Owner:"}},
                                            {{C::Radio, "RtOwnerType", "Rights Owner Type:"},
                                             {C::List, "RtOwnerList", "", 0, 260}},
                                        });
}
