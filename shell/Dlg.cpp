/*
 * Builds the common frame of the dialogs with fixed coordinates, the button row below the panels.
 * OK and Cancel end in accept and reject, which close with the class's own result numbers.
 */
#include "shell/Dlg.h"

#include <QFrame>
#include <QPushButton>

TDlg::TDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("TDlg");
    // The form's client area; the dialog may grow when a derived one needs it.
    setMinimumSize(425, 273);
    resize(425, 273);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(8, 8, 409, 225);
    // A child of Panel1, so its position counts from there: (8, 8) here is (16, 16) in the dialog.
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    Panel2->setGeometry(8, 8, 393, 209);
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(112, 240, 97, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(216, 240, 97, 25);
    Button3 = new QPushButton("Help", this);
    Button3->setObjectName("Button3");
    Button3->setGeometry(320, 240, 97, 25);
    // Qt makes buttons in a dialog auto-default, so a focused one would take Enter. Switching that
    // off for Help and Cancel leaves Enter with OK wherever the focus is among the buttons.
    Button3->setAutoDefault(false);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TDlg::accept);
    connect(Button2, &QPushButton::clicked, this, &TDlg::reject);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
}
