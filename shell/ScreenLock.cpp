/*
 * Covers the screen with an application-modal form until the password callback accepts the text
 * typed. Each show starts a new lock with the flag reset and the edit empty; the button and Enter
 * both lead to BitBtn1Click, which sets the flag before it ends the dialog.
 */
#include "shell/ScreenLock.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "core/Common.h"
#include "shell/ShellSeams.h"

TFSSaver::TFSSaver(std::function<bool(const QString&)> matches, QWidget* parent)
    : THeldDlg(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), matches_(std::move(matches)) {
    setObjectName("FSSaver");
    setWindowTitle("Доступ заблокирован");
    setWindowModality(Qt::ApplicationModal);
    Label1 = new QLabel("Доступ заблокирован", this);
    Label1->setObjectName("Label1");
    Label1->move(8, 8);
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Label1->setFont(bold);
    Label1->adjustSize();
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->resize(289, 97);
    L_Password = new QLabel("Пароль:", Panel1);
    L_Password->setObjectName("L_Password");
    L_Password->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    L_Password->setGeometry(8, 22, 70, 21);
    QFont labelFont = L_Password->font();
    labelFont.setBold(true);
    L_Password->setFont(labelFont);
    Password = new QLineEdit(Panel1);
    Password->setObjectName("Password");
    Password->setEchoMode(QLineEdit::Password);
    Password->setGeometry(86, 22, 190, 21);
    BitBtn1 = new QPushButton("Ок", Panel1);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setFont(labelFont);
    BitBtn1->setGeometry(106, 58, 80, 25);
    // With auto-default on, Enter in the edit could also click the button, and one key press would
    // try the password twice.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFSSaver::BitBtn1Click);
    connect(Password, &QLineEdit::returnPressed, this, &TFSSaver::BitBtn1Click);
}

void TFSSaver::showEvent(QShowEvent* event) {
    unlocked_ = false;
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    // Must follow setGeometry, as it centres by the new size: on a 1920x1080 screen the 289x97
    // panel goes to 960 - 144 = 816 and 540 - 48 = 492.
    Panel1->move(width() / 2 - Panel1->width() / 2, height() / 2 - Panel1->height() / 2);
    Password->clear();
    Password->setFocus();
    THeldDlg::showEvent(event);
}

void TFSSaver::BitBtn1Click() {
    // A missing callback counts as a wrong password; calling an empty std::function would throw.
    if (matches_ && matches_(Password->text())) {
        unlocked_ = true;
        done(mrOk);
        return;
    }
    AppMsgBox("Неверный пароль!", "Ошибка", MB_OK);
}
