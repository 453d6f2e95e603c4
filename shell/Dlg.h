#pragma once
// The dialog base of the option dialogs: a framed panel with a lowered
// inner panel that the derived dialog fills, and OK, Cancel and Help in one
// row below. Results are the program's numbers: 1 OK (Enter), 2 Cancel (Esc
// or the close box); Help closes nothing.
#include <QDialog>

class QFrame;
class QPushButton;

class TDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TDlg(QWidget* parent = nullptr);

    QPushButton* Button1;  //!< "OK"
    QPushButton* Button2;  //!< "Cancel"
    QPushButton* Button3;  //!< "Help"
    QFrame* Panel1;
    QFrame* Panel2;        //!< where a derived dialog puts its controls

    //! Enter: OK.
    void accept() override { done(mrOk); }
    //! Esc and the close box: Cancel.
    void reject() override { done(mrCancel); }
};
