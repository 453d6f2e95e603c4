#include "dbexport/BDForm.h"

#include <QPushButton>

namespace {

QLabel* Label(QWidget* parent, const char* name, const char* text, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    // Wider than designed: the labels' font here is larger than the form's
    // was, and the edits begin at 104 all the same.
    label->setGeometry(8, top, 94, 21);
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, int top) {
    auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
    edit->setObjectName(name);
    edit->setGeometry(104, top, 105, 21);
    return edit;
}

}  // namespace

TBDForm::TBDForm(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("BDForm");
    setWindowTitle(QString::fromUtf8("Экспорт в БД"));
    Label3 = Label(this, "Label3", "Альяс сервера:", 8);
    Alias = Edit(this, "Alias", "ZARQ", 8);
    Label1 = Label(this, "Label1", "Основная схема:", 40);
    Ts = Edit(this, "Ts", "TS", 40);
    Label2 = Label(this, "Label2", "Архивная схема:", 72);
    Rodiv = Edit(this, "Rodiv", "RODIV", 72);
    Button1 = ResultButton("Button1", QStringLiteral("Ok"), mrOk);
    Button1->setGeometry(8, 112, 73, 25);
    Button2 = ResultButton("Button2", QStringLiteral("Cancel"), mrCancel);
    Button2->setGeometry(136, 113, 73, 25);
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(Ts, Rodiv);
    setTabOrder(Rodiv, Alias);
    setTabOrder(Alias, Button1);
    setTabOrder(Button1, Button2);
    setFixedSize(220, 150);
}
