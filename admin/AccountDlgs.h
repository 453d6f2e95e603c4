#pragma once
// The cash, trade and position account dialogs: each model with its form,
// which is made the first time it is shown.
#include <cstdint>
#include <functional>
#include <memory>

#include "admin/ValueForm.h"
#include "admin/model/CashAccDlgModel.h"
#include "admin/model/PosAccDlgModel.h"
#include "admin/model/TrdAccDlgModel.h"

//! A form made when it is first needed.
class TFormOnDemand final : public IFormView {
public:
    explicit TFormOnDemand(std::function<std::unique_ptr<TValueForm>()> make) : make_(std::move(make)) {}
    ~TFormOnDemand() override;
    TValueForm& Form();

    void Setup(const TFormState& state, const TFormLists& lists, const TFormValues& values) override {
        Form().Setup(state, lists, values);
    }
    int Exec(IFormHandler& handler) override { return Form().Exec(handler); }
    TFormValues Values() const override { return form_ ? form_->Values() : TFormValues{}; }
    void Focus(const std::string& name) override { Form().Focus(name); }

private:
    std::function<std::unique_ptr<TValueForm>()> make_;
    std::unique_ptr<TValueForm> form_;
};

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
