/*
 * Fills the currency form from the TCurr prototype and, after OK, turns what was typed into a
 * create or an edit request. ShowModal loads the prototype, hands the bound controls' texts to
 * CurrLook, which decides captions, enabled edits and focus, and runs the form until Take accepts
 * it. Take writes the accepted values into the same controls, so binding_ carries data both ways.
 * A cancelled form returns 2 before anything is sent.
 */
#include "admin/model/CurrDlgModel.h"

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/EditNumber.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Currency.h"

namespace {

constexpr std::uint32_t kCurrenciesGid = 8;

}  // namespace

TCurrLook CurrLook(const TCurrTexts& texts, bool newCurrency, bool staff) {
    TCurrLook look;
    look.state.SetCaption("form", Str(482));
    look.state.SetCaption("L_Name", Str(204));
    look.state.SetCaption("L_FullNameRus", Str(483));
    look.state.SetCaption("L_FullNameEng", Str(484));
    look.state.Enable("Name", newCurrency);
    look.state.Enable("FullNameRus", staff);
    look.state.Enable("FullNameEng", staff);
    look.values.texts = {{"Name", texts.name},
                         {"FullNameRus", texts.fullNameRus},
                         {"FullNameEng", texts.fullNameEng},
                         {"UstKurs", texts.rate}};
    // A new currency starts at Name even for the staff. For an existing one the staff start at
    // FullNameRus and others at UstKurs, the one edit no Enable call above touches.
    look.focus = newCurrency ? "Name" : staff ? "FullNameRus" : "UstKurs";
    return look;
}

TCurrDlgModel::TCurrDlgModel(IFormView& view) : view_(view) {
    binding_.Name = &name_;
    binding_.FullNameRus = &fullNameRus_;
    binding_.FullNameEng = &fullNameEng_;
    binding_.UstKurs = &rate_;
}

TCurrDlgModel::TCurrDlgModel(IFormView& view, const TCurrDlgBinding& binding) : view_(view), binding_(binding) {
    if (!binding_.Name || !binding_.FullNameRus || !binding_.FullNameEng || !binding_.UstKurs)
        throw Exception("TCurrDlgModel: the binding lacks a control");
}

int TCurrDlgModel::ShowModal(TItem* currency) {
    auto* proto = dynamic_cast<TCurr*>(TItemReg::Prototype(TCurr::Type));
    if (!proto) throw Exception("NULL pCurr in TCurrDlg constructor");
    // The currency is kept by number: letters read while the form is up may
    // change it or take it away.
    const std::uint32_t id = currency ? currency->ObjID : 0;
    // The order matters: the prototype takes the currency's fields, ItemToControls passes them to
    // the controls, and only then are the controls' texts read for the form.
    proto->CopyFrom(currency);
    proto->ItemToControls();
    const TCurrDlgBinding& b = binding_;
    const TCurrLook look = CurrLook({b.Name->Text(), b.FullNameRus->Text(), b.FullNameEng->Text(), b.UstKurs->Text()},
                                    id == 0, IsRootOrOper());
    view_.Setup(look.state, {}, look.values);
    view_.Focus(look.focus);
    if (!RunUntilValid(view_, *this, [this](const TFormValues& typed) { return Take(typed); })) return 2;
    // The id alone decides: an item whose ObjID is 0 is created like a new currency.
    return id == 0 ? SendCreate(TCurr::Type, FindGroup(kCurrenciesGid)) : SendEdited(wtCurrencies, id);
}

void TCurrDlgModel::Changed(const std::string&, TFormValues&, TFormState&) {}

std::optional<TCheckFailure> TCurrDlgModel::Take(const TFormValues& typed) {
    // Parsed before any control is written, so a refused rate leaves the bound controls as they
    // were.
    const std::optional<double> rate = ParseEditNumber(typed.Text("UstKurs"), true, true);
    if (!rate) return TCheckFailure{WrongNumberText(), "UstKurs"};
    binding_.Name->SetText(typed.Text("Name"));
    // Only the staff edit the names; the others' edits keep what was shown.
    if (IsRootOrOper()) {
        binding_.FullNameRus->SetText(typed.Text("FullNameRus"));
        binding_.FullNameEng->SetText(typed.Text("FullNameEng"));
    }
    binding_.UstKurs->SetText(FloatToTrimText(*rate, true));
    return std::nullopt;
}
