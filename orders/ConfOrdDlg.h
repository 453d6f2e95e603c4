#pragma once
// The confirmations shown before an order is sent: the order repeated in
// large white letters on its direction's colour; Cancel is the default and
// focused button, so Enter refuses. TConfOrdDlg shows one order with the
// price-band warning; the crediting form (TOrdKredit) has its layout and
// two more lines, and nothing shows it.
#include "core/FormState.h"
#include "ui/Dlg.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

//! What the order confirmations share: the buttons, the looks and the run.
class TOrderConfirmForm : public TDlg {
    Q_OBJECT
public:
    explicit TOrderConfirmForm(QWidget* parent = nullptr);
    //! Shows the state's texts and colours modally; 1 OK, 2 Cancel and Escape.
    int Run(const TFormState& state);

protected:
    void showEvent(QShowEvent* event) override;
    //! OK and Cancel (the default), named so, centred in a row.
    QHBoxLayout* ConfirmButtons(const char* okName, const char* cancelName);
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

class TConfOrdDlg : public TOrderConfirmForm {
    Q_OBJECT
public:
    explicit TConfOrdDlg(QWidget* parent = nullptr);

protected:
    QLabel* Line(const char* name, const QString& text, int size);
};

class TOrdKredit final : public TConfOrdDlg {
    Q_OBJECT
public:
    explicit TOrdKredit(QWidget* parent = nullptr);
};
