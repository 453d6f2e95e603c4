#pragma once
// TBOrderDlg: the two-sided order dialog's form over its model
// (TBOrderDlgModel), and TConfBOrderDlg, its confirmation: both sides on
// their colours, Cancel the default and focused button. One of each for
// the run. The buttons only close the form; the checks and the sending
// run after its loop has returned.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "orders/ConfOrdDlg.h"
#include "orders/OrderViewForm.h"
#include "orders/model/BOrderDlgModel.h"
#include "ui/QtControls.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class TNumberEdit;

class TConfBOrderDlg final : public TOrderConfirmForm {
    Q_OBJECT
public:
    explicit TConfBOrderDlg(QWidget* parent = nullptr);
};

class TBOrderDlg final : public TOrderViewForm {
    Q_OBJECT
public:
    TBOrderDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TBOrderDlg() override;

    TBOrderDlgModel& Model() { return *model_; }
    TConfBOrderDlg& Confirmation() { return *confirm_; }

    // IOrderDlgView
    int Confirm() override;
    void Apply() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    //! The three spread kinds as one choice.
    class SpreadKind final : public IRadioCtl {
    public:
        explicit SpreadKind(QButtonGroup* group) : group_(group) {}
        int ItemIndex() const override;
        void SetItemIndex(int index) override;
        int Count() const override { return 3; }

    private:
        QButtonGroup* group_;
    };

    void Build();
    void Wire();

    std::unique_ptr<TBOrderDlgModel> model_;
    std::unique_ptr<TConfBOrderDlg> confirm_;
    std::unique_ptr<SpreadKind> spreadKind_;
    QButtonGroup* spreads_ = nullptr;
    QComboBox* trdAcc_ = nullptr;
    QComboBox* bTrdAcc_ = nullptr;
};
