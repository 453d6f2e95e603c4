#pragma once
// The deal confirmation dialog (TConfirmDlg): the deal's instrument,
// direction, price and quantity, and the question. It sends nothing; its
// caller confirms the deal on 1, after finding it again.
#include "market/OrderDialogs.h"
#include "ui/Dlg.h"

class QLabel;
class QLineEdit;
class RadioGroup;

class TConfirmDlg final : public TDlg {
    Q_OBJECT
public:
    explicit TConfirmDlg(QWidget* parent = nullptr);
    //! The dialog for a deal: 1 confirm, 2 not. A deal that is no longer
    //! there is said (Str 821) and answered 2; no deal at all raises.
    int ShowModal(const TDlgItem& deal);
    //! Fills the form from a deal (a deal without an instrument shows "???").
    void Setup(const TItem& deal);

private:
    QLabel* Instrument;
    RadioGroup* Direction;
    QLabel* L_Price;
    QLineEdit* Price;
    QLabel* L_Quantity;
    QLineEdit* Quantity;
    QLabel* Question;
};
