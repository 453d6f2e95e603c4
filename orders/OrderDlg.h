#pragma once
// TOrderDlg: the limit and market order dialog's form. Its widgets carry
// the names the model's state and the order classes' field lists know
// them by; the model (TOrderDlgModel) does the rest. One form for the run.
//
// Buttons only close the form (done): the checks and the sending run after
// the modal loop has returned, so a second click or a held Enter meets a
// hidden form, a message box or the waiting form, never a second send.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "market/OrderDlgModel.h"
#include "orders/FormLooks.h"
#include "ui/QtControls.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TConfOrdDlg;
class TNumberEdit;

class TOrderDlg final : public TEntryForm, public IOrderDlgView {
    Q_OBJECT
public:
    TOrderDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TOrderDlg() override;

    TOrderDlgModel& Model() { return *model_; }
    TConfOrdDlg& Confirmation() { return *confirm_; }

    // IOrderDlgView
    int Exec() override;
    int Confirm() override;
    void Apply() override;
    void Focus(const std::string& name, bool select) override;
    void Post(std::function<void()> call) override;
    void SetTimer(bool on) override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TNumberEdit* Edit(const char* name, QWidget* parent);
    QLabel* Label(const char* name, const QString& text, QWidget* parent);
    RadioGroup* Radio(const char* name, const QString& title, const QStringList& items, QWidget* parent);
    QCheckBox* Check(const char* name, const QString& text, QWidget* parent);
    TOrderDlgControls Controls();
    void Build();
    void Wire();
    //! Runs a handler of the model, then shows what it changed; nested
    //! signals of the controls it writes run no handler of their own.
    template <class F>
    void Handle(F&& f);
    //! A focus-out check: shown after the focus has settled, then the focus
    //! goes back to the edit.
    void CheckOnExit(TNumberEdit* edit, std::function<std::optional<TCheckFailure>()> check);
    void SyncAccounts();
    void KeepOnScreen();

    std::unique_ptr<TOrderDlgModel> model_;
    std::unique_ptr<TConfOrdDlg> confirm_;
    std::deque<QtEditCtl> edits_;
    std::deque<QtCheckCtl> checks_;
    //! The controls the model reads, by the widgets' names.
    std::map<std::string, ITextCtl*> editCtl_;
    std::map<std::string, ICheckCtl*> checkCtl_;
    QTimer* timer_ = nullptr;
    QComboBox* trdAcc_ = nullptr;
    std::string pendingFocus_;
    bool pendingSelect_ = false;
    bool handling_ = false;
    bool exitChecking_ = false;
};
