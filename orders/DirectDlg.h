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

#include "market/DirSatDlgModel.h"
#include "market/DirectDlgModel.h"
#include "orders/FormLooks.h"
#include "ui/QtControls.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class TNumberEdit;

//! What the two forms share: named edits bound to control adapters, the
//! view calls of a model, handlers that run one at a time.
class TDirectForm : public TEntryForm, public IOrderDlgView {
    Q_OBJECT
public:
    explicit TDirectForm(QWidget* parent);

    // IOrderDlgView (the confirmation and the timer are not used).
    int Exec() override;
    int Confirm() override { return 1; }
    void Focus(const std::string& name, bool select) override;
    void Post(std::function<void()> call) override;
    void SetTimer(bool) override {}

protected:
    //! The layout both forms share: Panel1 with the instrument's name over
    //! a body grid whose first cell is Panel2 and its field grid.
    struct Frame {
        QVBoxLayout* outer = nullptr;
        QFrame* panel1 = nullptr;
        QVBoxLayout* p1 = nullptr;
        QGridLayout* body = nullptr;
        QFrame* panel2 = nullptr;
        QGridLayout* fields = nullptr;
    };
    Frame MakeFrame();
    void showEvent(QShowEvent* event) override;
    TNumberEdit* Edit(const char* name, QWidget* parent);
    QLabel* Label(const char* name, const QString& text, QWidget* parent);
    RadioGroup* Radio(const char* name, const QString& title, const QStringList& items, QWidget* parent);
    QPlainTextEdit* Memo(const char* name, QWidget* parent);
    //! The bill's parameters, in a group box named GroupBox1.
    void BillBox(QGridLayout* grid, int row, QWidget* parent);
    //! The buttons by name, caption and modal result, under the panel.
    void Buttons(std::initializer_list<std::pair<const char*, int>> buttons);
    ITextCtl* EditCtl(const char* name) { return editCtl_.at(name); }
    IRadioCtl* RadioCtl(const char* name) { return findChild<RadioGroup*>(name); }
    IMemoCtl* MemoCtl() { return &memo_.front(); }
    //! Runs a handler of the model, then shows what it changed; nested
    //! signals of the controls it writes run no handler of their own.
    template <class F>
    void Handle(F&& f) {
        if (handling_) return;
        handling_ = true;
        try {
            f();
        } catch (...) {
            handling_ = false;
            throw;
        }
        handling_ = false;
        Apply();
    }
    //! The combo box's entries as the model lists them, the chosen one current.
    static void Sync(QComboBox* box, const std::vector<TAccountEntry>& entries, int index);
    //! The radio groups' choices in the user's language.
    void Translate(std::initializer_list<std::tuple<const char*, int, int>> radios);
    //! A focus-out check, shown after the focus has settled.
    void CheckOnExit(TNumberEdit* edit, std::function<std::optional<TCheckFailure>()> check);

private:
    std::deque<QtEditCtl> edits_;
    std::deque<QtMemoCtl> memo_;
    std::map<std::string, ITextCtl*> editCtl_;
    std::string pendingFocus_;
    bool pendingSelect_ = false;
    bool handling_ = false;
    bool exitChecking_ = false;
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
