#pragma once
// A form over a model of the order-entry dialogs: the model's handlers run
// through Handle (nested signals of the controls it writes run none of
// their own, and the form shows the model's state afterwards), focus-out
// checks run once the focus has settled, a focus asked for while the form
// is hidden is given when it shows, and account boxes follow the model's
// entries.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "market/OrderDlgModel.h"
#include "orders/FormLooks.h"

class QComboBox;
class QLineEdit;

class TModelForm : public TEntryForm {
    Q_OBJECT
public:
    explicit TModelForm(QWidget* parent = nullptr) : TEntryForm(parent) {}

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

private:
    std::string pendingFocus_;
    bool pendingSelect_ = false;
    bool handling_ = false;
    bool exitChecking_ = false;
};
