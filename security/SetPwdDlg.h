#pragma once
// The set-password form and the dialog that runs it: the model with its
// form, which is made the first time it is shown.
#include <functional>
#include <memory>
#include <string>

#include "security/model/SetPwdDlgModel.h"
#include "ui/Dlg.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TSetPwdForm : public TDlg {
    Q_OBJECT
public:
    explicit TSetPwdForm(QWidget* parent = nullptr);

    QLabel* L_Enter;
    QLineEdit* Enter;
    QLabel* L_Confirm;
    QLineEdit* Confirm;
    QLabel* Label1;
    QLineEdit* Old;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
};

class TSetPwdDlg final : public ISetPwdDlgView {
public:
    explicit TSetPwdDlg(std::function<bool()> testSystem);
    ~TSetPwdDlg() override;
    TSetPwdDlg(const TSetPwdDlg&) = delete;
    TSetPwdDlg& operator=(const TSetPwdDlg&) = delete;

    TSetPwdDlgModel& Model() { return model_; }
    const TSetPwdDlgModel& Model() const { return model_; }
    //! The form, made on first use.
    TSetPwdForm& Form();

    void Prepare(const std::string& caption, bool oldEnabled) override;
    int Exec() override;
    std::string Entered() const override;
    std::string Confirmed() const override;
    std::string Old() const override;

private:
    TSetPwdDlgModel model_;
    std::unique_ptr<TSetPwdForm> form_;
};
