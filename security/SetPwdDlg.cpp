/*
 * Asks for a new password twice and, where it is enabled, for the old one. The dialog object is
 * the view its model works through: Prepare sets the caption and the old-password field, Exec runs
 * the form, and the getters read what was typed. The form is built on first need and kept between
 * runs, so its fields have to be emptied explicitly.
 */
#include "security/SetPwdDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


namespace {

QLineEdit* PasswordEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // Longer input is cut at 64 characters, pasted text included.
    edit->setMaxLength(64);
    return edit;
}

QLabel* NamedLabel(const char* name, const char* text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

}  // namespace

TSetPwdForm::TSetPwdForm(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("SetPwdDlg");
    L_Enter = NamedLabel("L_Enter", "Enter new password:");
    Enter = PasswordEdit("Enter");
    L_Confirm = NamedLabel("L_Confirm", "Confirm new password:");
    Confirm = PasswordEdit("Confirm");
    Label1 = NamedLabel("Label1", "Enter old password:");
    Old = PasswordEdit("Old");
    L_Enter->setBuddy(Enter);
    L_Confirm->setBuddy(Confirm);
    Label1->setBuddy(Old);

    auto* grid = new QGridLayout(this);
    grid->addWidget(L_Enter, 0, 0);
    grid->addWidget(Enter, 0, 1);
    grid->addWidget(L_Confirm, 1, 0);
    grid->addWidget(Confirm, 1, 1);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(Old, 2, 1);
    grid->setColumnMinimumWidth(1, 180);
    OKBtn = ResultButton("OKBtn", "OK", mrOk);
    CancelBtn = ResultButton("CancelBtn", "Cancel", mrCancel);
    OKBtn->setDefault(true);
    // Keeps Cancel from becoming the default button when it gets the focus, so that Enter still
    // means OK.
    CancelBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setTabOrder(Enter, Confirm);
    setTabOrder(Confirm, Old);
    setTabOrder(Old, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

void TSetPwdForm::showEvent(QShowEvent* event) {
    TDlg::showEvent(event);
    // This runs when the form appears, after Exec has set the focus, and so has the last word:
    // typing starts in Old when it is enabled, otherwise in Enter.
    if (Old->isEnabled()) {
        Old->clear();
        Old->setFocus();
    } else {
        Enter->setFocus();
    }
}

// The model gets this object as its view before form_ is constructed, so its constructor must not
// call back into the view.
TSetPwdDlg::TSetPwdDlg(std::function<bool()> testSystem) : model_(*this, std::move(testSystem)) {}

TSetPwdDlg::~TSetPwdDlg() = default;

TSetPwdForm& TSetPwdDlg::Form() {
    if (!form_) form_ = std::make_unique<TSetPwdForm>();
    return *form_;
}

void TSetPwdDlg::Prepare(const std::string& caption, bool oldEnabled) {
    TSetPwdForm& f = Form();
    f.setWindowTitle(QString::fromStdString(caption));
    f.Old->setEnabled(oldEnabled);
    // White when the old password can be typed, silver when not.
    QPalette palette = f.Old->palette();
    palette.setColor(QPalette::Base, oldEnabled ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC0, 0xC0, 0xC0));
    f.Old->setPalette(palette);
    // showEvent clears only an enabled field, so a password left from an earlier run is removed
    // here.
    if (!oldEnabled) f.Old->clear();
}

int TSetPwdDlg::Exec() {
    TSetPwdForm& f = Form();
    // The old password is not touched here: Prepare clears it when disabled, showEvent when
    // enabled.
    f.Enter->clear();
    f.Confirm->clear();
    f.Enter->setFocus();
    return f.exec();
}

// The texts stay readable after Exec because the form is kept; before the first form exists the
// answer is empty, and asking does not build one.
std::string TSetPwdDlg::Entered() const { return form_ ? form_->Enter->text().toStdString() : std::string(); }
std::string TSetPwdDlg::Confirmed() const { return form_ ? form_->Confirm->text().toStdString() : std::string(); }
std::string TSetPwdDlg::Old() const { return form_ ? form_->Old->text().toStdString() : std::string(); }
