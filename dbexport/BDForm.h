#pragma once
// The export's parameters: the database alias and the names of the main
// and the archive schema. Ok gives 1, Cancel, Escape and the close box 2.
// The captions are Russian whatever the language; no button is the
// default. One form serves the program's run, so what the user typed stays
// for the next export.
#include <QLabel>
#include <QLineEdit>

#include "ui/Dlg.h"

class TBDForm : public TDlg {
    Q_OBJECT
public:
    explicit TBDForm(QWidget* parent = nullptr);

    QLineEdit* Ts;     //!< the main schema
    QLineEdit* Rodiv;  //!< the archive schema
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Alias;
    QLabel* Label3;
};
