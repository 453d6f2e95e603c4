#pragma once
// The calendar day form and the dialog that runs it: the model with its
// form, which is made the first time it is shown.
#include <memory>

#include "admin/model/SchedDlgModel.h"
#include "ui/Dlg.h"

class QLineEdit;
class RadioGroup;

class TSchedForm : public TDlg {
    Q_OBJECT
public:
    explicit TSchedForm(QWidget* parent = nullptr);

    QLineEdit* Day;
    QLineEdit* Month;
    QLineEdit* Year;
    RadioGroup* Holiday;
};

class TSchedDlg final : public ISchedDlgView {
public:
    TSchedDlg();
    ~TSchedDlg() override;
    TSchedDlg(const TSchedDlg&) = delete;
    TSchedDlg& operator=(const TSchedDlg&) = delete;

    TSchedDlgModel& Model() { return model_; }
    const TSchedDlgModel& Model() const { return model_; }
    //! The form, made on first use.
    TSchedForm& Form();

    void Setup(const TSchedLook& look) override;
    int Exec() override;
    int Holiday() const override;

private:
    TSchedDlgModel model_;
    std::unique_ptr<TSchedForm> form_;
};
