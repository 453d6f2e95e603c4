#pragma once
// The currency form and the dialog that runs it: the model with its form,
// which is made the first time it is shown.
#include <memory>
#include <string>

#include "admin/model/CurrDlgModel.h"
#include "ui/Dlg.h"

class QLabel;
class QLineEdit;

class TCurrForm : public TDlg {
    Q_OBJECT
public:
    explicit TCurrForm(QWidget* parent = nullptr);

    QLabel* L_Name;
    QLineEdit* Name;
    QLabel* L_FullNameRus;
    QLineEdit* FullNameRus;
    QLabel* L_FullNameEng;
    QLineEdit* FullNameEng;
    QLabel* L_UstKurs;
    QLineEdit* UstKurs;
};

class TCurrDlg final : public ICurrDlgView {
public:
    TCurrDlg();
    ~TCurrDlg() override;
    TCurrDlg(const TCurrDlg&) = delete;
    TCurrDlg& operator=(const TCurrDlg&) = delete;

    TCurrDlgModel& Model() { return model_; }
    const TCurrDlgModel& Model() const { return model_; }
    //! The form, made on first use.
    TCurrForm& Form();

    void Setup(const TCurrTexts& texts, bool newCurrency, bool staff) override;
    int Exec() override;
    TCurrTexts Texts() const override;
    void Focus(const std::string& name) override;

private:
    TCurrDlgModel model_;
    std::unique_ptr<TCurrForm> form_;
};
