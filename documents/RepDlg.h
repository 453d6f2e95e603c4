#pragma once
// TRepDlg: the report description form ("Reports"): the code (at most three
// characters) and the description (at most 240).
#include <memory>

#include "documents/model/RepDlgModel.h"
#include "market/ReportDescs.h"
#include "ui/Dlg.h"
#include "ui/QtControls.h"

class QLineEdit;

class TRepDlg final : public TDlg, public IRepDlgView {
    Q_OBJECT
public:
    explicit TRepDlg(QWidget* parent = nullptr);

    int Exec() override { return exec(); }
    const TRepDlgBinding& Binding() const { return binding_; }

    QLineEdit* Code = nullptr;
    QLineEdit* Desc = nullptr;

private:
    QtEditCtl codeCtl_;
    QtEditCtl descCtl_;
    TRepDlgBinding binding_;
};

//! The documents feature's dialogs: the report description form and its
//! model (made when first shown, once the item classes are registered).
class TReportForms final : public IReportDialogs {
public:
    TReportForms();
    ~TReportForms() override;
    TReportForms(const TReportForms&) = delete;
    TReportForms& operator=(const TReportForms&) = delete;

    const TRepDlgBinding& RepDlg() const override { return form_->Binding(); }
    void ShowRepDlg(std::uint32_t editedId) override;
    TRepDlg& Form() { return *form_; }

private:
    std::unique_ptr<TRepDlg> form_;
    std::unique_ptr<TRepDlgModel> model_;
};
