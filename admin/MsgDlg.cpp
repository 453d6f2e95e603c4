/*
 * Builds the message form from Qt widgets and carries data between it and the model. Setup puts a
 * look onto the widgets, Exec runs the form, and the getters read back what the user left there.
 * Setup, SetText, Focus and Exec create the form through Form() when there is none yet, while the
 * getters then answer with empty values. Message text has CRLF line ends on the model's side and
 * plain \n inside the editor.
 */
#include "admin/MsgDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/Str.h"
#include "ui/Help.h"
#include "ui/QtControls.h"
#include "ui/QtText.h"

namespace {

// Kept in place when hidden, so that nothing moves while the user types.
void KeepRoom(QWidget* widget) {
    // sizePolicy() returns a copy, so the changed policy has to be set back to take effect.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace

TMsgForm::TMsgForm(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("MsgDlg");
    L_NickName = new QLabel;
    L_NickName->setObjectName("L_NickName");
    L_NickName->setTextFormat(Qt::PlainText);
    NickName = new QLineEdit;
    NickName->setObjectName("NickName");
    // The limit also cuts text set by code: a longer nick given to Setup is shown, and read back
    // by Nick(), as its first 10 characters.
    NickName->setMaxLength(10);
    L_NickName->setBuddy(NickName);
    Time = new QLineEdit;
    Time->setObjectName("Time");
    Time->setReadOnly(true);
    Time->setMaximumWidth(80);
    Type = new RadioGroup;
    Type->setObjectName("Type");
    Modal = new QCheckBox;
    Modal->setObjectName("Modal");
    Certain = new QCheckBox;
    Certain->setObjectName("Certain");
    Critical = new QCheckBox("Critical");
    Critical->setObjectName("Critical");
    Text = new QPlainTextEdit;
    Text->setObjectName("Text");
    Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text->setMinimumSize(420, 160);
    for (QWidget* w : {static_cast<QWidget*>(L_NickName), static_cast<QWidget*>(NickName),
                       static_cast<QWidget*>(Time), static_cast<QWidget*>(Modal), static_cast<QWidget*>(Certain),
                       static_cast<QWidget*>(Critical)})
        KeepRoom(w);

    auto* grid = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(L_NickName);
    top->addWidget(NickName, 1);
    top->addWidget(Time);
    grid->addLayout(top, 0, 0, 1, 2);
    // The radio group spans three rows so that the three check boxes can stand beside it, one to a
    // row.
    grid->addWidget(Type, 1, 0, 3, 1);
    grid->addWidget(Modal, 1, 1);
    grid->addWidget(Certain, 2, 1);
    grid->addWidget(Critical, 3, 1);
    grid->addWidget(Text, 4, 0, 1, 2);
    btnReply = new QPushButton;
    btnReply->setObjectName("btnReply");
    // Push buttons in a QDialog are auto-default, so a focused one would take Enter for itself.
    // Turning this off here and on the buttons below leaves Enter to Button1.
    btnReply->setAutoDefault(false);
    KeepRoom(btnReply);
    Button1 = ResultButton("Button1", "OK", mrOk);
    Button2 = ResultButton("Button2", Q(Str(731)), mrCancel);
    Button1->setDefault(true);
    Button2->setAutoDefault(false);
    KeepRoom(Button2);
    Button3 = ResultButton("Button3", Q(Str(80)), 0);
    Button3->setAutoDefault(false);
    HelpButton(*Button3, 1210);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReply);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(Type, &RadioGroup::itemIndexChanged, this, [this] { UpdateAddressee(); });
}

void TMsgForm::UpdateAddressee() {
    // Index 2 is the third kind, which Setup offers only with allOffered. Composing with index 2
    // hides the label and the edit, while a received message of that kind keeps both in view.
    const bool visible = showing || Type->ItemIndex() != 2;
    L_NickName->setVisible(visible);
    NickName->setVisible(visible);
}

// The model gets this view before form_ is constructed, so its constructor may keep the reference
// but must not call back into it.
TMsgDlg::TMsgDlg(TSessionContext& context, IMsgDlgHost& host) : model_(context, *this, host) {}

// form_ is declared after model_ and so is destroyed first, ending the connections whose lambdas
// use model_.
TMsgDlg::~TMsgDlg() = default;

TMsgForm& TMsgDlg::Form() {
    if (form_) return *form_;
    form_ = std::make_unique<TMsgForm>();
    // The template notices: reached by their keys only.
    for (int n = 1; n <= 5; ++n) {
        auto* action = new QAction(form_.get());
        action->setObjectName(QString("Msg%1").arg(n));
        // The codes of the digit keys are consecutive, so n = 3 gives the action Msg3 the keys
        // Ctrl+3.
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + n)));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, form_.get(), [this, n] { model_.Template(n); });
        // An action's shortcut fires only once the action has been added to a widget.
        form_->addAction(action);
    }
    QObject::connect(form_->btnReply, &QPushButton::clicked, form_.get(), [this] { model_.Reply(); });
    return *form_;
}

// One form serves message after message, so ticks, read-only flags and colours left by the
// previous one are set again here, not assumed.
void TMsgDlg::Setup(const TMsgDlgLook& look) {
    TMsgForm& f = Form();
    f.setWindowTitle(Q(Str(71)));
    f.showing = look.showing;
    f.L_NickName->setText(Q(Str(look.showing ? 485 : 486)));
    f.NickName->setText(Q(look.nick));
    f.NickName->setReadOnly(look.nickReadOnly);
    f.Type->setTitle(Q(Str(487)));
    QStringList kinds{Q(Str(488)), Q(Str(489))};
    if (look.allOffered) kinds << Q(Str(490));
    f.Type->SetItems(kinds);
    // The items must be in place first: index 2 has an entry to select only after the third kind
    // was added.
    f.Type->SetItemIndex(look.kind);
    f.Type->setEnabled(!look.showing);
    f.Modal->setText(Q(Str(491)));
    f.Certain->setText(Q(Str(492)));
    for (QCheckBox* mark : {f.Modal, f.Certain}) mark->setChecked(false);
    // A shown message ticks the box as it came; the box stays where the
    // last composing put it: shown to the staff, hidden from the others.
    f.Critical->setChecked(look.showing && look.red);
    f.Modal->setVisible(!look.showing && look.staffMarks);
    f.Modal->setEnabled(!look.showing);
    if (!look.showing) f.Critical->setVisible(look.staffMarks);
    f.Certain->setVisible(!look.showing);
    f.Time->setVisible(look.showing);
    f.Time->setText(Q(look.time));
    SetText(look.text);
    f.Text->setReadOnly(look.showing);
    QPalette palette = f.Text->palette();
    // The ordinary colour comes from the form's palette, because the editor's own may still hold
    // the red of an earlier message.
    palette.setColor(QPalette::Text, look.red ? QColor(0xFF, 0, 0) : f.palette().color(QPalette::Text));
    f.Text->setPalette(palette);
    f.btnReply->setText(Q(Str(194)));
    f.btnReply->setVisible(look.replyVisible);
    f.Button2->setVisible(!look.showing);
    // Called directly because showing can change while the selected kind stays the same, so the
    // index signal alone would not be enough.
    f.UpdateAddressee();
}

int TMsgDlg::Exec() { return Form().exec(); }

// Without a form, this and the getters below give an empty text, 0 or false; asking never creates
// the form.
std::string TMsgDlg::Nick() const { return form_ ? form_->NickName->text().toStdString() : std::string(); }
int TMsgDlg::Kind() const { return form_ ? form_->Type->ItemIndex() : 0; }
bool TMsgDlg::Urgent() const { return form_ && form_->Modal->isChecked(); }
bool TMsgDlg::Critical() const { return form_ && form_->Critical->isChecked(); }
bool TMsgDlg::Certain() const { return form_ && form_->Certain->isChecked(); }

std::string TMsgDlg::Text() const {
    if (!form_) return std::string();
    QString text = form_->Text->toPlainText();
    // The editor separates lines with a single \n, so "a\nb" grows from 3 to 4 characters here. A
    // length taken from the result counts both characters of each line end.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}

void TMsgDlg::SetText(const std::string& text) {
    QString lines = Q(text);
    // Only whole \r\n pairs are folded; a lone \r is passed on as it is.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Form().Text->setPlainText(lines);
}

void TMsgDlg::Focus(const std::string& name) {
    TMsgForm& f = Form();
    if (name == "NickName") f.NickName->setFocus();
    else if (name == "Text") f.Text->setFocus();
    else f.Button1->setFocus();
}
