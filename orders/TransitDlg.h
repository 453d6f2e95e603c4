#pragma once
// TTransitDlg: the transit order dialog's form. Its widgets carry the names
// the model's state and the transit order's field list know them by; the
// model (TTransitDlgModel) does the rest. One for the run. Buttons only
// close the form: the checks and the send run after the modal loop has
// returned. The form is wider while the pledge box is shown.
#include <memory>

#include "orders/OrderViewForm.h"
#include "orders/model/TransitDlgModel.h"

class QComboBox;
class TConfOrdDlg;

class TTransitDlg final : public TOrderViewForm {
    Q_OBJECT
public:
    TTransitDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TTransitDlg() override;
    TTransitDlgModel& Model() { return *model_; }

    // IOrderDlgView
    int Exec() override;
    int Confirm() override;
    void Apply() override;

private:
    void Build();
    void Wire();
    TTransitDlgControls Controls();

    std::unique_ptr<TTransitDlgModel> model_;
    std::unique_ptr<TConfOrdDlg> confirm_;
    QComboBox* firm_ = nullptr;
    QComboBox* trdAcc_ = nullptr;
    QComboBox* nins_ = nullptr;
};
