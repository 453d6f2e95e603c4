#pragma once
// TOrderDlg: the limit and market order dialog's form. Its widgets carry
// the names the model's state and the order classes' field lists know
// them by; the model (TOrderDlgModel) does the rest. One form for the run.
//
// Buttons only close the form (done): the checks and the sending run after
// the modal loop has returned, so a second click or a held Enter meets a
// hidden form, a message box or the waiting form, never a second send.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include <QSize>
#include <string>

#include "orders/OrderViewForm.h"
#include "orders/model/OrderDlgModel.h"
#include "ui/FormLooks.h"
#include "ui/QtControls.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TConfOrdDlg;
class TNumberEdit;

class TOrderDlg final : public TOrderViewForm, public ITimedView {
    Q_OBJECT
public:
    TOrderDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TOrderDlg() override;

    TOrderDlgModel& Model() { return *model_; }
    TConfOrdDlg& Confirmation() { return *confirm_; }

    // IOrderDlgView
    int Exec() override;
    int Confirm() override;
    void Behind(const std::function<void()>& box) override;
    void Apply() override;
    // ITimedView
    void SetTimer(bool on) override;

    //! The automatic re-submission's period, from the connection settings'
    //! refresh interval; 0 or less: the re-submission never runs.
    void SetTimerInterval(int ms);

    //! Where the form's top left corner is kept (the user's settings,
    //! which outlive the form): taken when it is hidden, applied when it is
    //! shown; `none` in both: no place kept yet.
    void KeepPlaceIn(std::int32_t& top, std::int32_t& left, std::int32_t none);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TOrderDlgControls Controls();
    void Build();
    void Wire();
    void WireChanges();
    void WireExpiry();
    void WirePrice();
    void WireVolumes();
    void WireFocusEdits();
    void KeepOnScreen();
    //! The form opens at the size its call's contents ask for and keeps it
    //! while the call lasts.
    void KeepSizeOfCall();

    std::unique_ptr<TOrderDlgModel> model_;
    std::unique_ptr<TConfOrdDlg> confirm_;
    QTimer* timer_ = nullptr;
    bool timerOn_ = false;
    std::int32_t* keptTop_ = nullptr;
    std::int32_t* keptLeft_ = nullptr;
    std::int32_t noPlace_ = 0;
    QComboBox* trdAcc_ = nullptr;
    //! The call the form was sized for, and its size.
    std::uint64_t sizedCall_ = 0;
    QSize callSize_;
};
