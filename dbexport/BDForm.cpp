/*
 * Lays out a fixed-size dialog of three edits and two buttons by hand and lets a handler react
 * while the user types. Each edit's object name is its field key, which Edit, Values, Setup and
 * Focus all rely on. Exec lends the handler for the length of the dialog; a keystroke then goes
 * through Changed to the handler, and Setup writes the resulting texts and state back.
 */
#include "dbexport/BDForm.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dbexport/model/ExportForm.h"
#include "ui/QtText.h"
#include "ui/ValueForm.h"

namespace {

QLabel* Label(QWidget* parent, const char* name, const char* text, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    // The width comes from the size hint, so the constructor can measure the label before the form
    // is shown.
    label->setGeometry(8, top, label->sizeHint().width(), 21);
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, int top) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(104, top, 105, 21);
    return edit;
}

}  // namespace

TBDForm::TBDForm(QWidget* parent) : TDlg(parent, Frame::None) {
    using namespace dbexport;
    setObjectName("BDForm");
    setWindowTitle(QString::fromUtf8("Экспорт в БД"));
    QLabel* aliasLabel = Label(this, "Label3", "Альяс сервера:", 8);
    // The leading :: picks the helper above, which the member Edit would otherwise hide.
    alias_ = ::Edit(this, exportfields::Alias, 8);
    QLabel* mainLabel = Label(this, "Label1", "Основная схема:", 40);
    mainSchema_ = ::Edit(this, exportfields::MainSchema, 40);
    QLabel* archiveLabel = Label(this, "Label2", "Архивная схема:", 72);
    archiveSchema_ = ::Edit(this, exportfields::ArchiveSchema, 72);
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    CloseWith(Button1, mrOk);
    Button1->setGeometry(8, 112, 73, 25);
    Button2 = new QPushButton(this);
    Button2->setObjectName("Button2");
    CloseWith(Button2, mrCancel);
    Button2->setGeometry(136, 113, 73, 25);
    DesignCaptions();
    // The edits stand right of the widest label: the font here is larger
    // than the one the form was designed with.
    int right = 104;
    // Takes the label's left margin of 8, its width and a gap of 8: a widest label of 100 gives
    // 116, while labels up to 88 wide leave the column at 104.
    for (QLabel* label : {mainLabel, archiveLabel, aliasLabel}) right = std::max(right, 8 + label->width() + 8);
    for (QLineEdit* edit : {alias_, mainSchema_, archiveSchema_}) {
        edit->move(right, edit->y());
        const std::string name = edit->objectName().toStdString();
        // textEdited fires for the user's typing but not for setText, so Setup can write texts
        // back without calling Changed again.
        connect(edit, &QLineEdit::textEdited, this, [this, name] { Changed(name); });
    }
    // Keeps the button's right edge in line with the edits': for right = 116 it starts at 148 and
    // ends at 221, and the form is 232 wide.
    Button2->move(right + 105 - 73, 113);
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(mainSchema_, archiveSchema_);
    setTabOrder(archiveSchema_, alias_);
    setTabOrder(alias_, Button1);
    setTabOrder(Button1, Button2);
    setFixedSize(right + 105 + 11, 150);
}

// The buttons read "Ok" and "Cancel" whatever the language: the dialog
// base gives standard captions the language's words when the form shows or
// the language changes, and this puts the form's own back after it.
void TBDForm::DesignCaptions() {
    Button1->setText(QStringLiteral("Ok"));
    Button2->setText(QStringLiteral("Cancel"));
}

void TBDForm::showEvent(QShowEvent* event) {
    DesignCaptions();
    TDlg::showEvent(event);
}

void TBDForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) DesignCaptions();
    TDlg::changeEvent(event);
}

QLineEdit* TBDForm::Edit(const std::string& name) const {
    for (QLineEdit* edit : {alias_, mainSchema_, archiveSchema_})
        if (edit->objectName() == Q(name)) return edit;
    return nullptr;
}

// Names without an edit are skipped, and edits not named in values keep their text. An equal text
// is not set again, since setText would move the cursor to the end while the user types.
void TBDForm::Setup(const TFormState& state, const TFormLists&, const TFormValues& values) {
    for (const auto& [name, text] : values.texts)
        if (QLineEdit* edit = Edit(name); edit && edit->text() != Q(text)) edit->setText(Q(text));
    state_ = state;
    ApplyFormLooks(*this, state_);
}

// The handler is borrowed only until exec returns; outside that time Changed does nothing.
int TBDForm::Exec(IFormHandler& handler) {
    handler_ = &handler;
    const int result = exec();
    handler_ = nullptr;
    return result;
}

TFormValues TBDForm::Values() const {
    TFormValues values;
    for (const QLineEdit* edit : {alias_, mainSchema_, archiveSchema_})
        values.texts[edit->objectName().toStdString()] = edit->text().toStdString();
    return values;
}

void TBDForm::Focus(const std::string& name) {
    if (QLineEdit* edit = Edit(name)) {
        edit->setFocus();
        edit->selectAll();
    }
}

void TBDForm::Changed(const std::string& name) {
    if (!handler_) return;
    TFormValues values = Values();
    handler_->Changed(name, values, state_);
    // Passes state_ itself, so Setup's assignment must stand a self-assignment.
    Setup(state_, {}, values);
}
