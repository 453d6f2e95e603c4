#include "shell/KeyPasswordDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/Str.h"

TKeyPasswordDlg::TKeyPasswordDlg(const QString& nick, QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("KeyPasswordDlg");
    setWindowTitle(Lang("Пароль ключа", "Key password"));
    const QString key = nick + QString(".p8");
    const QString text =
        LangRus == 1 ? QString("Ключ %1 не открывается паролем входа. Пароль ключа - тот, с которым ключ создан: "
                               "после смены пароля входа это прежний пароль. Введите пароль ключа.")
                     : QString("The key %1 does not open with the login password. The key's password is the one it "
                               "was made with: after a change of the login password, the former one. Enter the key's "
                               "password.");
    Explanation = new QLabel(text.arg(key));
    Explanation->setObjectName("Explanation");
    Explanation->setWordWrap(true);
    Password = new QLineEdit;
    Password->setObjectName("Password");
    Password->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Explanation, 0, 0, 1, 2);
    grid->addWidget(new QLabel(Lang("Пароль ключа:", "Key password:")), 1, 0);
    grid->addWidget(Password, 1, 1);
    OKBtn = ResultButton("OKBtn", "OK", mrOk);
    CancelBtn = ResultButton("CancelBtn", "Cancel", mrCancel);
    OKBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setMinimumWidth(420);
    Password->setFocus();
}
