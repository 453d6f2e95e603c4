#pragma once
// TNtradeDlg: the market-maker obligation dialog's form over its model
// (TNtradeDlgModel); it stays on top. One form for the run.
#include <deque>
#include <memory>

#include "orders/model/NtradeDlgModel.h"
#include "ui/ModelForm.h"
#include "ui/QtControls.h"

class QComboBox;

class TNtradeDlg final : public TModelForm, public IOrderDlgView {
    Q_OBJECT
public:
    TNtradeDlg(IOrderEntryHost& host, QWidget* parent = nullptr);
    ~TNtradeDlg() override;

    TNtradeDlgModel& Model() { return *model_; }

    // IOrderDlgView
    int Exec() override;
    int Confirm() override { return 1; }
    void Apply() override;
    void Focus(const std::string& name, bool select) override { FocusControl(name, select); }
    void Post(std::function<void()> call) override { PostCall(std::move(call)); }
    void SetTimer(bool) override {}

protected:
    void Refresh() override { Apply(); }

private:
    std::unique_ptr<TNtradeDlgModel> model_;
    QComboBox* firm_ = nullptr;
    QComboBox* instr_ = nullptr;
};
