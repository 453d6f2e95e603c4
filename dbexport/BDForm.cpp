#include "dbexport/BDForm.h"

#include <algorithm>

#include <QPushButton>

namespace {

QLabel* Label(QWidget* parent, const char* name, const char* text, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(8, top, label->sizeHint().width(), 21);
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
    // The edits stand right of the widest label: the font here is larger
    // than the one the form was designed with.
    int right = 104;
    for (QLabel* label : {Label1, Label2, Label3}) right = std::max(right, 8 + label->width() + 8);
    for (QLineEdit* edit : {Alias, Ts, Rodiv}) edit->move(right, edit->y());
    Button2->move(right + 105 - 73, 113);
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(Ts, Rodiv);
    setTabOrder(Rodiv, Alias);
    setTabOrder(Alias, Button1);
    setTabOrder(Button1, Button2);
    setFixedSize(right + 105 + 11, 150);
}
