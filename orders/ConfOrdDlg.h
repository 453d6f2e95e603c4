#pragma once
// The order confirmation (TConfOrdDlg): the order repeated in large type on
// its direction's colour with the price-band warning; Cancel is the default
// and focused button, so Enter refuses. The crediting form (TOrdKredit) has
// its layout and two more lines; nothing shows it.
#include "core/FormState.h"
#include "orders/FormLooks.h"

class QLabel;
class QPushButton;

class TConfOrdDlg : public TEntryForm {
    Q_OBJECT
public:
    explicit TConfOrdDlg(QWidget* parent = nullptr);
    //! Shows the state's texts and colours modally; 1 OK, 2 Cancel and Escape.
    int Run(const TFormState& state);

protected:
    void showEvent(QShowEvent* event) override;
    QLabel* Line(const char* name, const QString& text, int size);
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

class TOrdKredit final : public TConfOrdDlg {
    Q_OBJECT
public:
    explicit TOrdKredit(QWidget* parent = nullptr);
};
