#pragma once
// TRepoSatDlg: the form that meets a repo order. Its widgets carry the
// names the model's state knows them by; the model (TRepoSatDlgModel) does
// the rest. One for the run. Buttons only close the form: the checks and
// the send run after the modal loop has returned.
#include <memory>

#include "orders/OrderViewForm.h"
#include "orders/model/RepoSatDlgModel.h"

class QComboBox;

class TRepoSatDlg final : public TOrderViewForm {
    Q_OBJECT
public:
    TRepoSatDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TRepoSatDlg() override;
    TRepoSatDlgModel& Model() { return *model_; }

    // IOrderDlgView (no confirmation, no timer).
    int Exec() override;
    int Confirm() override { return 1; }
    void Apply() override;

private:
    void Build();
    void Wire();
    TRepoSatDlgControls Controls();

    std::unique_ptr<TRepoSatDlgModel> model_;
    QComboBox* trdAcc_ = nullptr;
    QComboBox* nins_ = nullptr;
};
