/*
 * Shows one calendar day and lets the user switch it between working day and holiday. ShowModal
 * copies the day into the bound controls, builds the form from them, and after OK writes the
 * choice back and sends a change only if the mask of differences is not empty.
 */
#include "admin/model/SchedDlgModel.h"

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/Mask.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"

TSchedDlgModel::TSchedDlgModel(IFormView& view) : view_(view) {
    binding_.Day = &day_;
    binding_.Month = &month_;
    binding_.Year = &year_;
    binding_.Holiday = &holiday_;
}

TSchedDlgModel::TSchedDlgModel(IFormView& view, const TSchedDlgBinding& binding) : view_(view), binding_(binding) {
    if (!binding_.Day || !binding_.Month || !binding_.Year || !binding_.Holiday)
        throw Exception("TSchedDlgModel: the binding lacks a control");
}

int TSchedDlgModel::ShowModal(TItem& day) {
    // The day is kept by number: letters read while the form is up may
    // change it or take it away.
    const std::uint32_t id = day.ObjID;
    // The bound controls are read just below, so the day must be put into them first.
    day.ItemToControls();
    TFormState state;
    for (const char* part : {"Day", "Month", "Year"}) state.Enable(part, false);
    TFormValues values;
    values.texts = {{"Day", binding_.Day->Text()}, {"Month", binding_.Month->Text()}, {"Year", binding_.Year->Text()}};
    values.choices["Holiday"] = binding_.Holiday->ItemIndex() == 1 ? 1 : 0;
    view_.Setup(state, {{"Holiday", {"Рабочий", "Выходной"}}}, values);
    const int result = view_.Exec(*this);
    if (result != 1) return result;
    // From here on only the day found again by its number is used, not the reference passed in.
    TItem* found = FindItem(wtSchedule, id);
    if (!found) {
        MsgBox(Str(821), "");
        return 2;
    }
    // The server decides who may switch a day.
    binding_.Holiday->SetItemIndex(view_.Values().Choice("Holiday") == 1 ? 1 : 0);
    TMask mask;
    found->ChangedMask(mask);
    mask.SetPos(0);
    if (!mask.IsEmpty()) SendChange(*found);
    return 1;
}

void TSchedDlgModel::Changed(const std::string&, TFormValues&, TFormState&) {}
