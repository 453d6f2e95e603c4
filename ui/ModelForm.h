#pragma once
// A form over a dialog model: the model's handlers run through Handle
// (nested signals of the controls it writes run none of their own, and the
// form shows the model's state afterwards), focus-out checks run once the
// focus has settled, and a focus asked for while the form is hidden is
// given when it shows; choice boxes follow the model's entries. The form's
// named controls are made here, and the adapters of its edits and check
// boxes kept for the model's bindings.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/FormState.h"
#include "ui/Dlg.h"
#include "ui/QtControls.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TNumberEdit;

class TModelForm : public TDlg {
    Q_OBJECT
public:
    explicit TModelForm(QWidget* parent = nullptr) : TDlg(parent, Frame::None) {}

protected:
    //! The model's state onto the widgets.
    virtual void Refresh() = 0;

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
        Refresh();
    }
    //! A focus-out check: its failure is shown after the focus has settled
    //! (a box from the focus-out would start another), then the focus goes
    //! back to the edit.
    void CheckOnExit(QLineEdit* edit, std::function<std::optional<TCheckFailure>()> check);
    //! Focuses a child by name, selecting an edit's text; a hidden form
    //! gives the focus when it shows.
    void FocusControl(const std::string& name, bool select);
    void PostCall(std::function<void()> call);
    //! The box lists the entries (refilled only when they differ) with one chosen.
    static void SyncBox(QComboBox& box, const std::vector<TAccountEntry>& entries, int index);

    void showEvent(QShowEvent* event) override;

    //! A named number edit no wider than editWidth, with its adapter.
    TNumberEdit* Edit(const char* name, QWidget* parent);
    QLabel* Label(const char* name, const QString& text, QWidget* parent);
    RadioGroup* Radio(const char* name, const QString& title, const QStringList& items, QWidget* parent);
    //! A named check box, with its adapter.
    QCheckBox* Check(const char* name, const QString& text, QWidget* parent);
    //! The adapter of an edit or check box made here; none raises.
    ITextCtl* EditCtl(const std::string& name) { return editCtl_.at(name); }
    ICheckCtl* CheckCtl(const std::string& name) { return checkCtl_.at(name); }
    IRadioCtl* RadioCtl(const char* name) { return findChild<RadioGroup*>(name); }

    int editWidth = 130;

private:
    std::deque<QtEditCtl> edits_;
    std::deque<QtCheckCtl> checks_;
    //! The controls the model reads, by the widgets' names.
    std::map<std::string, ITextCtl*> editCtl_;
    std::map<std::string, ICheckCtl*> checkCtl_;
    std::string pendingFocus_;
    bool pendingSelect_ = false;
    bool handling_ = false;
    bool exitChecking_ = false;
};
