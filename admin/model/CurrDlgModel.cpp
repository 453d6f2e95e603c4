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

TCurrDlgModel::TCurrDlgModel(ICurrDlgView& view) : view_(view) {
    binding_.Name = &name_;
    binding_.FullNameRus = &fullNameRus_;
    binding_.FullNameEng = &fullNameEng_;
    binding_.UstKurs = &rate_;
}

TCurrDlgModel::TCurrDlgModel(ICurrDlgView& view, const TCurrDlgBinding& binding) : view_(view), binding_(binding) {
    if (!binding_.Name || !binding_.FullNameRus || !binding_.FullNameEng || !binding_.UstKurs)
        throw Exception("TCurrDlgModel: the binding lacks a control");
}

int TCurrDlgModel::ShowModal(TItem* currency) {
    auto* proto = dynamic_cast<TCurr*>(TItemReg::Prototype(TCurr::Type));
    if (!proto) throw Exception("NULL pCurr in TCurrDlg constructor");
    // The currency is kept by number: letters read while the form is up may
    // change it or take it away.
    const std::uint32_t id = currency ? currency->ObjID : 0;
    proto->CopyFrom(currency);
    proto->ItemToControls();
    const TCurrDlgBinding& b = binding_;
    view_.Setup({b.Name->Text(), b.FullNameRus->Text(), b.FullNameEng->Text(), b.UstKurs->Text()}, id == 0,
                IsRootOrOper());
    for (;;) {
        if (view_.Exec() != 1) return 2;
        if (TakeTexts()) break;
    }
    return id == 0 ? SendCreate(TCurr::Type, FindGroup(kCurrenciesGid)) : SendEdited(wtCurrencies, id);
}

bool TCurrDlgModel::TakeTexts() {
    const TCurrTexts t = view_.Texts();
    const std::optional<double> rate = ParseEditNumber(t.rate, true, false);
    if (!rate) {
        MsgBox(WrongNumberText(), "");
        view_.Focus("UstKurs");
        return false;
    }
    binding_.Name->SetText(t.name);
    // Only the staff edit the names; the others' edits keep what was shown.
    if (IsRootOrOper()) {
        binding_.FullNameRus->SetText(t.fullNameRus);
        binding_.FullNameEng->SetText(t.fullNameEng);
    }
    binding_.UstKurs->SetText(FloatToTrimText(*rate, true));
    return true;
}
