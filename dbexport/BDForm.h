#pragma once
// The export's parameters form over its model (dbexport/model/ExportForm.h):
// the database alias and the names of the main and the archive schema.
// Ok gives 1, Cancel, Escape and the close box 2. The captions are Russian
// whatever the language; no button is the default. The alias stands first
// but comes third in the tab order.
#include "core/FormValues.h"
#include "ui/Dlg.h"

class QLineEdit;

class TBDForm final : public TDlg, public IFormView {
    Q_OBJECT
public:
    explicit TBDForm(QWidget* parent = nullptr);

    // IFormView: the edits by their object names (Alias, Ts, Rodiv); the
    // form has no boxes to fill.
    void Setup(const TFormState& state, const TFormLists& lists, const TFormValues& values) override;
    int Exec(IFormHandler& handler) override;
    TFormValues Values() const override;
    void Focus(const std::string& name) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DesignCaptions();
    QLineEdit* Edit(const std::string& name) const;
    void Changed(const std::string& name);

    QLineEdit* alias_;
    QLineEdit* mainSchema_;
    QLineEdit* archiveSchema_;
    TFormState state_;
    IFormHandler* handler_ = nullptr;
};
