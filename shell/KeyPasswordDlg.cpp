/*
 * Builds the whole dialog in the constructor: an explanation naming the key, a masked password
 * line, and the OK and Cancel buttons. Nothing here checks the password or opens the key; the
 * typed text stays in the public Password field, where the caller can read it once the dialog has
 * ended.
 */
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
    // The %1 stays in the sentence until arg() below replaces it, so a translation may put the
    // key's name wherever it fits. For the nick "U1" the name shown is "U1.p8".
    const QString text =
        LangRus == 1 ? QString("Пароль не подходит к ключу %1: проверьте, верно ли он введен. Если пароль входа был "
                               "изменен, ключ открывается прежним паролем, с которым он создан: введите пароль ключа.")
                     : QString("The password does not open the key %1: check that it was typed right. If the login "
                               "password was changed, the key opens with the former password it was made with: enter "
                               "the key's password.");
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
    // Enter presses the default button, and the focus set below starts in Password, so typing the
    // password and pressing Enter is enough.
    OKBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setMinimumWidth(420);
    Password->setFocus();
}
