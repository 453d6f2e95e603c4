/*
 * Builds the login dialog once and readies it again before each showing: captions set, passwords
 * wiped, token field shown or hidden, focus placed. ShowModal runs that preparation, then the
 * modal loop, and on OK may hand a password to TokenLogin. An event filter on the inputs and
 * buttons handles Alt+X and Enter before the widgets do. The typed passwords stay in the fields
 * after the loop ends, until the next preparation, an explicit wipe or the destructor.
 */
#include "shell/PasswordDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <openssl/crypto.h>

#include "core/Str.h"

// The field's text shares the field's own buffer: it is zeroed where it
// lies, so that the field frees no copy of the password. A text that is no
// buffer of its own (a literal) holds nothing typed.
void WipeField(QLineEdit& field) {
    const QString text = field.text();
    // The const text and constData() keep Qt from detaching; a detach would make a fresh copy, and
    // the zeros would land there instead of in the field's buffer.
    if (text.data_ptr().isMutable())
        OPENSSL_cleanse(const_cast<QChar*>(text.constData()), std::size_t(text.size()) * sizeof(QChar));
    // This must follow the wipe, since it makes the field let go of the old buffer. Eight
    // characters, for example, are 16 bytes to zero.
    field.setText(QString());
}

TPasswordDlg::TPasswordDlg(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("PasswordDlg");
    Label2 = new QLabel("ID:");
    Label2->setObjectName("Label2");
    UserName = new QLineEdit;
    UserName->setObjectName("UserName");
    L_Password = new QLabel;
    L_Password->setObjectName("L_Password");
    Password = new QLineEdit;
    Password->setObjectName("Password");
    Password->setEchoMode(QLineEdit::Password);
    LabelPasswordIkey = new QLabel;
    LabelPasswordIkey->setObjectName("LabelPasswordIkey");
    EditPasswordIKey = new QLineEdit;
    EditPasswordIKey->setObjectName("EditPasswordIKey");
    EditPasswordIKey->setEchoMode(QLineEdit::Password);
    OffInstrum = new QCheckBox("Не подключать инструменты");
    OffInstrum->setObjectName("OffInstrum");

    Notice = new QLabel;
    Notice->setObjectName("Notice");
    Notice->setWordWrap(true);
    Notice->setStyleSheet("color: #B00000;");
    Notice->hide();

    // The widgets were made without a parent; adding them to the dialog's layout makes the dialog
    // their owner.
    auto* grid = new QGridLayout(this);
    grid->addWidget(Notice, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(UserName, 1, 1);
    grid->addWidget(L_Password, 2, 0);
    grid->addWidget(Password, 2, 1);
    grid->addWidget(LabelPasswordIkey, 3, 0);
    grid->addWidget(EditPasswordIKey, 3, 1);
    grid->addWidget(OffInstrum, 4, 0, 1, 2);
    // Made after the fields so that Tab reaches them last.
    OKBtn = ResultButton("OKBtn", "OK", mrOk);
    CancelBtn = ResultButton("CancelBtn", "Cancel", mrCancel);
    ButtonSettings = ResultButton("ButtonSettings", "Settings", mrSettings);
    // QDialog buttons are auto-default unless told otherwise; with that off, Enter has no button
    // to press until the event filter makes OK the default.
    for (QPushButton* b : {OKBtn, CancelBtn, ButtonSettings}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(ButtonSettings);
    grid->addLayout(buttons, 5, 0, 1, 2);
    setMinimumWidth(320);

    // Keys go to the focused child first, so a filter on the dialog alone would miss those that a
    // child consumes.
    for (QWidget* w : std::initializer_list<QWidget*>{UserName, Password, EditPasswordIKey, OffInstrum, OKBtn,
                                                      CancelBtn, ButtonSettings})
        w->installEventFilter(this);
}

void TPasswordDlg::Prepare(bool usbPasswordTheSame) {
    // Kept for ShowModal, which picks the token's password by it after the loop.
    usbSame_ = usbPasswordTheSame;
    setWindowTitle(QString::fromStdString(Str(510)));
    L_Password->setText(QString::fromStdString(Str(509)));
    LabelPasswordIkey->setText(Lang("Пароль IKey:", "IKey password:"));
    WipePasswords();
    LabelPasswordIkey->setVisible(!usbPasswordTheSame);
    EditPasswordIKey->setVisible(!usbPasswordTheSame);
    if (!UserName->text().isEmpty())
        Password->setFocus();
    else
        UserName->setFocus();
}

TPasswordDlg::~TPasswordDlg() { WipePasswords(); }

void TPasswordDlg::WipePasswords() {
    WipeField(*Password);
    WipeField(*EditPasswordIKey);
}

void TPasswordDlg::SetNotice(const QString& text) {
    Notice->setText(text);
    Notice->setVisible(!text.isEmpty());
}

// While reconnection is suspended the dialog is neither prepared nor shown, so the fields keep
// their contents.
int TPasswordDlg::ShowModal(bool reconnectSuspended, bool usbPasswordTheSame) {
    if (reconnectSuspended) return mrCancel;
    Prepare(usbPasswordTheSame);
    const int result = exec();
    // An unset TokenLogin is skipped, as calling an empty std::function throws. When the two
    // passwords are the same the token field was hidden, so the login password is passed.
    if (result == mrOk && KeysStore == 1 && TokenLogin) TokenLogin(usbSame_ ? Password->text() : EditPasswordIKey->text());
    return result;
}

bool TPasswordDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_X && (key->modifiers() & Qt::AltModifier)) {
            QApplication::quit();
            return true;
        }
        // Typing in an edit makes Enter confirm the dialog.
        if (watched == UserName || watched == Password || watched == EditPasswordIKey) {
            // Any key in an edit does this, even Tab, and OK then remains the default after the
            // focus moves on.
            OKBtn->setDefault(true);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                done(mrOk);
                return true;
            }
        }
    }
    return TDlg::eventFilter(watched, event);
}
