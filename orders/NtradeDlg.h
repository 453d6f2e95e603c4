#pragma once
// TNtradeDlg: the market-maker obligation dialog's form over its model
// (TNtradeDlgModel); it stays on top. One form for the run.
#include <deque>
#include <memory>

#include "orders/OrderViewForm.h"
#include "orders/model/NtradeDlgModel.h"
#include "ui/QtControls.h"

class QComboBox;

class TNtradeDlg final : public TOrderViewForm {
    Q_OBJECT
public:
    TNtradeDlg(IOrderEntryHost& host, QWidget* parent = nullptr);
    ~TNtradeDlg() override;

    TNtradeDlgModel& Model() { return *model_; }

    // IOrderDlgView
    int Confirm() override { return 1; }
    void Apply() override;

private:
    std::unique_ptr<TNtradeDlgModel> model_;
    QComboBox* firm_ = nullptr;
    QComboBox* instr_ = nullptr;
};
