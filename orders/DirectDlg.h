#pragma once
// TDirectDlg: the direct order dialog's form, and TDirSatDlg: the form that
// meets a direct order. Their widgets carry the names the models' states
// and the direct order's field list know them by; the models
// (TDirectDlgModel, TDirSatDlgModel) do the rest. One of each for the run.
// Buttons only close the forms: the checks and the send run after the
// modal loop has returned.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "orders/OrderViewForm.h"
#include "orders/model/DirSatDlgModel.h"
#include "orders/model/DirectDlgModel.h"
#include "ui/FormLooks.h"
#include "ui/QtControls.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class TNumberEdit;

//! What the two forms share: the frame around the instrument's name, the
//! memo and the bill's parameters, and a loop that fits the form first.
class TDirectForm : public TOrderViewForm {
    Q_OBJECT
public:
    explicit TDirectForm(QWidget* parent);

    // IOrderDlgView (the confirmation and the timer are not used).
    int Exec() override;
    int Confirm() override { return 1; }

protected:
    //! The layout both forms share: Panel1 with the instrument's name over
    //! a body grid whose first cell is Panel2 and its field grid.
    struct Parts {
        QVBoxLayout* outer = nullptr;
        QFrame* panel1 = nullptr;
        QVBoxLayout* p1 = nullptr;
        QGridLayout* body = nullptr;
        QFrame* panel2 = nullptr;
        QGridLayout* fields = nullptr;
    };
    Parts MakeFrame();
    QPlainTextEdit* Memo(const char* name, QWidget* parent);
    //! The bill's parameters, in a group box named GroupBox1.
    void BillBox(QGridLayout* grid, int row, QWidget* parent);
    IMemoCtl* MemoCtl() { return &memo_.front(); }
    //! The depot section's choice comes and goes with the direction: it
    //! keeps its room while hidden, so that nothing below it moves.
    RadioGroup* Razdel(QWidget* parent);

private:
    std::deque<QtMemoCtl> memo_;
};

class TDirectDlg final : public TDirectForm {
    Q_OBJECT
public:
    TDirectDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TDirectDlg() override;
    TDirectDlgModel& Model() { return *model_; }
    void Apply() override;

private:
    void Build();
    void Wire();
    TDirectDlgControls Controls();

    std::unique_ptr<TDirectDlgModel> model_;
    QComboBox* trdAcc_ = nullptr;
    QComboBox* firm_ = nullptr;
};

class TDirSatDlg final : public TDirectForm {
    Q_OBJECT
public:
    TDirSatDlg(TDirectDlgModel& direct, IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TDirSatDlg() override;
    TDirSatDlgModel& Model() { return *model_; }
    void Apply() override;

private:
    void Build();
    TDirSatDlgControls Controls();

    std::unique_ptr<TDirSatDlgModel> model_;
    QComboBox* trdAcc_ = nullptr;
};
