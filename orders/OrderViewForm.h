#pragma once
// The form around an order dialog's model: what every such model asks of
// its view (the focus, a posted call, the state shown, the modal loop) goes
// through the form base. The derived form builds its widgets and applies
// the model's state to them.
#include <functional>
#include <string>
#include <utility>

#include "orders/model/OrderDlgModel.h"
#include "ui/ModelForm.h"

class TOrderViewForm : public TModelForm, public IOrderDlgView {
public:
    using TModelForm::TModelForm;

    //! The state applied, then the modal loop.
    int Exec() override {
        Apply();
        return exec();
    }
    void Focus(const std::string& name, bool select) override { FocusControl(name, select); }
    void Post(std::function<void()> call) override { PostCall(std::move(call)); }

protected:
    void Refresh() override { Apply(); }
};
