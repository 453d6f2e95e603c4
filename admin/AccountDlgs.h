#pragma once
// The cash, trade and position account dialogs: each model with its form,
// which is made the first time it is shown.
#include <cstdint>
#include <memory>

#include "admin/model/CashAccDlgModel.h"
#include "admin/model/PosAccDlgModel.h"
#include "admin/model/TrdAccDlgModel.h"
#include "ui/ValueForm.h"

//! The forms, laid out.
std::unique_ptr<TValueForm> MakeCashAccForm();
std::unique_ptr<TValueForm> MakeTrdAccForm();
std::unique_ptr<TValueForm> MakePosAccForm();

class TAccountDlgs {
public:
    TAccountDlgs();

    TCashAccDlgModel& Cash() { return cash_; }
    TTrdAccDlgModel& Trade() { return trade_; }
    TPosAccDlgModel& Position() { return position_; }
    const TCashAccDlgModel& Cash() const { return cash_; }
    const TTrdAccDlgModel& Trade() const { return trade_; }
    const TPosAccDlgModel& Position() const { return position_; }
    TValueForm& CashForm() { return cashForm_.Form(); }
    TValueForm& TradeForm() { return tradeForm_.Form(); }
    TValueForm& PositionForm() { return positionForm_.Form(); }

private:
    TFormOnDemand cashForm_, tradeForm_, positionForm_;
    TCashAccDlgModel cash_;
    TTrdAccDlgModel trade_;
    TPosAccDlgModel position_;
};
