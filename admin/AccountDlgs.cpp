#include "admin/AccountDlgs.h"

namespace {

using C = TCellDef;

TCellDef Lbl(const char* name, const char* text = "") { return {C::Label, name, text}; }
TCellDef Chk(const char* name, const char* text) { return {C::Check, name, text}; }
TCellDef Num(const char* name) { return {C::Number, name, "", 24}; }

}  // namespace

std::unique_ptr<TValueForm> MakeCashAccForm() {
    auto form = std::make_unique<TValueForm>(
        "CashAccDlg", std::initializer_list<TRowDef>{
                          {Lbl("L_Firm"), {C::Choice, "Firm"}},
                          {Lbl("L_Name"), {C::Edit, "Name", "", 15}},
                          {Lbl("L_Sect"), {C::Choice, "MarktType"}},
                          {Lbl("Label2"), Num("InPos"), Lbl("L_InPos")},
                          {Chk("UseBuyLimit", ""), Num("BuyLimit"), Lbl("L_BuyLim")},
                          {Chk("UseOPLimit", ""), Num("OPLimit"), Lbl("L_OPLim")},
                          {Chk("l_surmlim", ""), Num("SurmLim"), Lbl("l_surmlim_val")},
                          {Chk("l_insurmlim", ""), Num("InsurmLim"), Lbl("l_insurmlim_val")},
                      });
    form->AddHelp(1160);
    return form;
}

std::unique_ptr<TValueForm> MakeTrdAccForm() {
    // The ID takes twelve characters typed; a longer one an organisation
    // gives is shown whole and refused at OK rather than cut. The account's
    // codes stand in a column of their own, each with its label.
    auto form = std::make_unique<TValueForm>(
        "TrdAccDlg", std::initializer_list<TRowDef>{
                         {Lbl("L_Organ"), {C::Choice, "Organ"}, {}, Chk("IRS", "")},
                         {Lbl("L_Name", "ID:"), {C::Edit, "Name", "", 12}, Lbl("L_ACCKIND"),
                          {C::Choice, "ACCKIND", "", 0, 300}},
                         {Lbl("L_Sect"), {C::Choice, "MarktType"}, Lbl("L_HOLDTYPE"), {C::Choice, "HOLDTYPE", "", 0, 300}},
                         {Chk("ReqConfirm", "Требует подтверждения"), Chk("Avtomat", "Автомат"), Lbl("L_ACCTYPE"),
                          {C::Choice, "ACCTYPE", "", 0, 300}},
                         {Chk("Blocked", "Заблокирован"), Chk("ShowPos", "Показывать позиции"), Lbl("L_SECO"),
                          {C::Choice, "SECO", "", 0, 300}},
                         {Chk("Own", "Собственный"), Chk("ChkPos", "Проверка позиций"), Lbl("L_STAT"),
                          {C::Choice, "STAT", "", 0, 300}},
                         {Chk("MngPos", "Управляемая позиция"), Chk("ChkPosInstr", "Проверка позиций по бумагам")},
                         {Chk("posMSPD", "Позиция МСПД"), Chk("KomissionContract", "Договор комиссии")},
                         {Chk("ChkObj", "Проверка объекта авторепо"), Chk("ChkLim", "Проверка лимитов")},
                     });
    form->AddHelp(1170);
    return form;
}

std::unique_ptr<TValueForm> MakePosAccForm() {
    auto form = std::make_unique<TValueForm>(
        "PosAccDlg", std::initializer_list<TRowDef>{
                         {Lbl("L_TrdAcc"), {C::Edit, "TrdAcc"}},
                         {Lbl("L_Instrument"), {C::Choice, "Instrument"}},
                         {Lbl("Label2", "Входящая позиция"), Num("InPos"), Lbl("L_InPos")},
                         {Lbl("L_IBAN", "IBAN (ИИК)"), {C::Edit, "IBAN"}},
                         {Lbl("L_FreeRestPos", "Нераспределенный остаток"), {C::Edit, "FreeRestPos"}},
                     });
    form->AddHelp(1180);
    return form;
}

TAccountDlgs::TAccountDlgs()
    : cashForm_(MakeCashAccForm),
      tradeForm_(MakeTrdAccForm),
      positionForm_(MakePosAccForm),
      cash_(cashForm_),
      trade_(tradeForm_),
      position_(positionForm_) {}
