#pragma once
// TRepoDlg: the repo order dialog's form. Its widgets carry the names the
// model's state and the repo order's field list know them by; the model
// (TRepoDlgModel) does the rest. One for the run. Buttons only close the
// form: the checks and the send run after the modal loop has returned.
#include <memory>

#include "orders/OrderViewForm.h"
#include "orders/model/RepoDlgModel.h"

class QComboBox;
class TConfOrdDlg;

class TRepoDlg final : public TOrderViewForm {
    Q_OBJECT
public:
    TRepoDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TRepoDlg() override;
    TRepoDlgModel& Model() { return *model_; }

    // IOrderDlgView
    int Exec() override;
    int Confirm() override;
    void Apply() override;

private:
    void Build();
    void Wire();
    TRepoDlgControls Controls();

    std::unique_ptr<TRepoDlgModel> model_;
    std::unique_ptr<TConfOrdDlg> confirm_;
    QComboBox* trdAcc_ = nullptr;
    QComboBox* firm_ = nullptr;
    QComboBox* nins_ = nullptr;
};
