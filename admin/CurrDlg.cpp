#include "admin/CurrDlg.h"

std::unique_ptr<TValueForm> MakeCurrForm() {
    using C = TCellDef;
    // The labels take their captions from the model, the rate's keeps its
    // design text; the edits stand in one column at least 300 wide, which
    // reaches to the buttons' right edge.
    const auto edit = [](C::Kind kind, const char* name, int maxLength) {
        return C{.kind = kind, .name = name, .maxLength = maxLength, .width = 300, .span = 3};
    };
    return std::make_unique<TValueForm>(
        "CurrDlg",
        std::initializer_list<TRowDef>{
            {{C::Label, "L_Name", "", 0, 1}, edit(C::Edit, "Name", 10)},
            {{C::Label, "L_FullNameRus", "", 0, 1}, edit(C::Edit, "FullNameRus", 60)},
            {{C::Label, "L_FullNameEng", "", 0, 1}, edit(C::Edit, "FullNameEng", 60)},
            {{C::Label, "L_UstKurs", "Устанавленный курс:", 0, 1}, edit(C::Edit, "UstKurs", 24)},
        },
        nullptr, false);
}
