/*
 * Builds a dialog from rows of cell definitions and carries values both ways between its controls
 * and a handler. The constructor makes and wires the widgets and files their names by kind; later
 * code finds a control by its object name, so controls that hold values need distinct names. Setup
 * fills the lists before the values, because a choice is an index into its entries, and Exec lends
 * the handler for one modal run. During that run a user's action goes through Changed, which reads
 * the values, lets the handler alter them and the state, and puts both back without starting a
 * second round.
 */
#include "ui/ValueForm.h"

#include <algorithm>

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include "core/Str.h"

#include "ui/Help.h"
#include "ui/NumberEdit.h"
#include "ui/QtText.h"

namespace {

// A widget keeps its room while hidden.
void KeepRoom(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// An edit's limit holds for what is typed: a longer text the model gives is
// shown whole (never cut), and the limit comes back as the text shortens.
constexpr const char* kTypedLimit = "typedLimit";

// With a typed limit of 5, a model text of 8 characters raises the maximum to 8; deleting down to
// 6 lowers it to 6, and at 4 it is 5 again. An edit without the property reads 0 here and is left
// alone.
void FitLimit(QLineEdit& edit, qsizetype length) {
    const int typed = edit.property(kTypedLimit).toInt();
    if (typed > 0) edit.setMaxLength(std::max(typed, static_cast<int>(length)));
}

// A full edit refuses what is typed into it: it says how much it holds,
// rather than dropping the characters without a word.
class FullEditNotice final : public QObject {
public:
    using QObject::QObject;

protected:
    // Only watches: each path returns false, so the edit still handles the key itself and does the
    // refusing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || edit->isReadOnly()) return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            qsizetype adds = 0;
            // A paste counts the clipboard's whole length, which the key's own text would not
            // tell.
            if (key->matches(QKeySequence::Paste))
                adds = QGuiApplication::clipboard()->text().size();
            else if (!key->text().isEmpty() && key->text().front().isPrint())
                adds = key->text().size();
            // Selected text is replaced, so it does not count. In a full edit of 5 with 2
            // selected, typing one character gives 5 - 2 + 1 = 4 and fits, while pasting 4 gives 7
            // and is refused.
            refused_ = adds > 0 && edit->text().size() - edit->selectedText().size() + adds > edit->maxLength();
        } else if (event->type() == QEvent::KeyRelease && refused_) {
            // Told once the key is up: a tip shown at the press would go
            // with the key's release.
            refused_ = false;
            // The typed limit is told, not maxLength(), which may stand higher for a while after a
            // long text from the model.
            const int most = edit->property(kTypedLimit).toInt();
            QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                               QString::fromStdString(Lang("Не более ", "At most ") + std::to_string(most) +
                                                      Lang(" знаков", " characters")),
                               edit);
        }
        return false;
    }

private:
    // Carries the verdict from the key's press to its release.
    bool refused_ = false;
};

// An edit of codes takes digits and capital letters.
QLineEdit* NewCodeEdit() {
    auto* code = new TNumberEdit;
    // Backspace is let through by name, or the filter would stop it as well. A small letter is
    // refused, not turned into a capital.
    code->filter = [](char& key) { return key == '\b' || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); };
    return code;
}

// A number edit: a comma typed is the decimal point; letters, and a sign
// where the number has none, are not typed.
QLineEdit* NewNumberEdit(bool sign) {
    auto* number = new TNumberEdit;
    number->filter = [sign](char& key) {
        // The key comes by reference, so the comma is rewritten in place; this has to precede the
        // test, which does not list a comma.
        if (key == ',') key = '.';
        return key == '\b' || key == '.' || key == ' ' || (sign && key == '-') || (key >= '0' && key <= '9');
    };
    return number;
}

int WidthOr(const TCellDef& cell, int otherwise) { return cell.width > 0 ? cell.width : otherwise; }

}  // namespace

// A caption that is not set leaves the present one standing, and a caption for other kinds of
// control, such as an edit, is passed over.
void ApplyFormLooks(QWidget& form, const TFormState& state) {
    for (const auto& [name, looks] : state.All()) {
        QWidget* w = name == "form" ? &form : form.findChild<QWidget*>(Q(name));
        if (!w) continue;
        // The form's own visibility is left to exec(): hiding a modal dialog would end its loop.
        if (w != &form) w->setVisible(looks.visible);
        w->setEnabled(looks.enabled);
        if (!looks.caption) continue;
        if (w == &form) w->setWindowTitle(Q(*looks.caption));
        else if (auto* label = qobject_cast<QLabel*>(w)) label->setText(Q(*looks.caption));
        else if (auto* check = qobject_cast<QCheckBox*>(w)) check->setText(Q(*looks.caption));
        else if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(Q(*looks.caption));
    }
}

TValueForm::TValueForm(const char* objectName, std::initializer_list<TRowDef> rows, QWidget* parent, bool keepRoom)
    : TDlg(parent, Frame::None), keepRoom_(keepRoom) {
    setObjectName(objectName);
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const TRowDef& cells : rows) {
        int column = 0;
        for (const TCellDef& cell : cells) {
            const int span = cell.span > 0 ? cell.span : 1;
            // An empty cell makes no widget, but its span still moves the column on: spans 1, 2
            // and 1 start at columns 0, 1 and 3.
            if (QWidget* widget = MakeCell(cell)) {
                widget->setObjectName(cell.name);
                if (keepRoom_) KeepRoom(widget);
                grid->addWidget(widget, row, column, 1, span);
            }
            column += span;
        }
        ++row;
    }
    buttons_ = ButtonRow({{"Button1", "OK", mrOk}, {"Button2", "Cancel", mrCancel}});
    // Here row is one past the last row of cells. The buttons span at least four columns, even on
    // a narrower form.
    grid->addLayout(buttons_, row, 0, 1, std::max(4, grid->columnCount()));
}

QWidget* TValueForm::MakeCell(const TCellDef& cell) {
    switch (cell.kind) {
        case TCellDef::None: return nullptr;
        case TCellDef::Label: return MakeLabel(cell);
        case TCellDef::Edit:
        case TCellDef::Code:
        case TCellDef::Number:
        case TCellDef::Unsigned: return MakeEdit(cell);
        case TCellDef::Check: return MakeCheck(cell);
        case TCellDef::Choice: return MakeChoice(cell);
        case TCellDef::Radio: return MakeRadio(cell);
        case TCellDef::List: return MakeList(cell);
    }
    return nullptr;
}

QWidget* TValueForm::MakeLabel(const TCellDef& cell) {
    auto* label = new QLabel(QString::fromUtf8(cell.text));
    // Left to itself, QLabel guesses the format and could take a text with tags for markup.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(WidthOr(cell, 110));
    // A long caption takes more lines rather than the form's width.
    label->setWordWrap(cell.wrap);
    return label;
}

QWidget* TValueForm::MakeEdit(const TCellDef& cell) {
    QLineEdit* edit = cell.kind == TCellDef::Code       ? NewCodeEdit()
                      : cell.kind == TCellDef::Number   ? NewNumberEdit(true)
                      : cell.kind == TCellDef::Unsigned ? NewNumberEdit(false)
                                                        : new QLineEdit;
    if (cell.maxLength > 0) {
        edit->setMaxLength(cell.maxLength);
        // The limit is kept apart as well, because FitLimit moves maxLength() and needs the first
        // figure to come back to.
        edit->setProperty(kTypedLimit, cell.maxLength);
        // The edit is the filter's parent and deletes it.
        edit->installEventFilter(new FullEditNotice(edit));
    }
    // A width of 40 is fixed, 100 is a minimum of 100, and 0 gives a minimum of 160.
    if (cell.width > 0 && cell.width < 100) edit->setFixedWidth(cell.width);
    else edit->setMinimumWidth(WidthOr(cell, 160));
    const std::string name = cell.name;
    // textEdited comes from the user's editing and not from setText(). The limit is fitted first,
    // so it follows the shortened text before the handler answers.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, name] {
        FitLimit(*edit, edit->text().size());
        Changed(name);
    });
    edits_.push_back(name);
    return edit;
}

QWidget* TValueForm::MakeCheck(const TCellDef& cell) {
    auto* check = new QCheckBox(QString::fromUtf8(cell.text));
    const std::string name = cell.name;
    // clicked, unlike toggled, is not sent when setChecked() changes the box.
    connect(check, &QCheckBox::clicked, this, [this, name] { Changed(name); });
    checks_.push_back(name);
    return check;
}

QWidget* TValueForm::MakeChoice(const TCellDef& cell) {
    auto* box = new QComboBox;
    box->setMinimumWidth(WidthOr(cell, 160));
    // Keeps a long entry from widening the box and, with it, the form.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const std::string name = cell.name;
    // activated comes from the user's choice, even of the entry already shown, and not from
    // setCurrentIndex().
    connect(box, &QComboBox::activated, this, [this, name] { Changed(name); });
    choices_.push_back(name);
    return box;
}

QWidget* TValueForm::MakeRadio(const TCellDef& cell) {
    auto* group = new QGroupBox(QString::fromUtf8(cell.text));
    auto* buttons = new QButtonGroup(group);
    // The group box bears the cell's name, so the button group takes a suffix; FillRadio, Values,
    // Show and Focus look for it under that name.
    buttons->setObjectName(QString::fromUtf8(cell.name) + "Buttons");
    // The layout installs itself on the group box; FillRadio takes it from there to place the
    // buttons.
    new QGridLayout(group);
    const std::string name = cell.name;
    connect(buttons, &QButtonGroup::idClicked, this, [this, name] { Changed(name); });
    radios_.push_back(name);
    // At least 1, since FillRadio divides by it.
    radioColumns_[name] = cell.columns > 0 ? cell.columns : 1;
    return group;
}

QWidget* TValueForm::MakeList(const TCellDef& cell) {
    auto* list = new QListWidget;
    list->setMinimumWidth(WidthOr(cell, 200));
    const std::string name = cell.name;
    // This signal also comes when code moves the row, so Setup and Show block the list's signals
    // while they change it.
    connect(list, &QListWidget::currentRowChanged, this, [this, name] { Changed(name); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    lists_.push_back(name);
    return list;
}

// A second call does nothing, so the first context stays.
void TValueForm::AddHelp(int context) {
    if (Button3) return;
    Button3 = ResultButton("Button3", "Help", 0);
    // Otherwise Help would become the default button when focused, and Enter would press it.
    Button3->setAutoDefault(false);
    buttons_->addWidget(Button3);
    HelpButton(*Button3, context);
}

// A button's id is its entry's index, so a second filling renames the buttons already there and
// makes just those still lacking.
void TValueForm::FillRadio(const std::string& name, const std::vector<std::string>& entries) {
    auto* group = findChild<QGroupBox*>(Q(name));
    auto* buttons = group ? group->findChild<QButtonGroup*>(Q(name + "Buttons")) : nullptr;
    if (!buttons) return;
    auto* layout = static_cast<QGridLayout*>(group->layout());
    const int columns = radioColumns_[name];
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        QAbstractButton* button = buttons->button(i);
        if (!button) {
            button = new QRadioButton(group);
            button->setObjectName(Q(name + std::to_string(i)));
            buttons->addButton(button, i);
            // With 2 columns, entry 3 goes to row 1, column 1.
            layout->addWidget(button, i / columns, i % columns);
        }
        button->setText(Q(entries[static_cast<std::size_t>(i)]));
        button->setVisible(true);
    }
    // A button once made stays (it may be the one being clicked), hidden
    // while its group has fewer entries; the buttons stand at the top.
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->id(button) >= static_cast<int>(entries.size())) button->setVisible(false);
    layout->setRowStretch(layout->rowCount(), 1);
}

void TValueForm::Setup(const TFormState& state, const TFormLists& lists, const TFormValues& values) {
    for (const auto& [name, entries] : lists) {
        // Radio groups come first: they are neither list widgets nor combo boxes, and the lookups
        // below would miss them.
        if (std::find(radios_.begin(), radios_.end(), name) != radios_.end()) {
            FillRadio(name, entries);
            continue;
        }
        if (auto* list = findChild<QListWidget*>(Q(name))) {
            const QSignalBlocker quiet(list);
            list->clear();
            for (const std::string& entry : entries) list->addItem(Q(entry));
            list->setCurrentRow(-1);
            continue;
        }
        auto* box = findChild<QComboBox*>(Q(name));
        if (!box) continue;
        const QSignalBlocker quiet(box);
        box->clear();
        for (const std::string& entry : entries) box->addItem(Q(entry));
        // A combo box selects its first entry when filled from empty. Resetting to -1 leaves
        // nothing chosen unless the values name a choice.
        box->setCurrentIndex(-1);
    }
    // The form keeps its own copy, which the handler goes on altering from one change to the next.
    state_ = state;
    Show(values);
    ApplyFormLooks(*this, state_);
    // With keepRoom_ a hidden control still holds its place, so there is no room to give back.
    if (!keepRoom_) adjustSize();
}

int TValueForm::Exec(IFormHandler& handler) {
    // The handler is borrowed for the run alone; with the pointer null, before and after it,
    // Changed does nothing.
    handler_ = &handler;
    const int result = exec();
    handler_ = nullptr;
    return result;
}

// Combo boxes, radio groups and lists share the choices map, and each gives -1 when nothing is
// chosen. Labels hold no value and are left out.
TFormValues TValueForm::Values() const {
    TFormValues values;
    for (const std::string& name : edits_)
        if (auto* edit = findChild<QLineEdit*>(Q(name))) values.texts[name] = edit->text().toStdString();
    for (const std::string& name : checks_)
        if (auto* check = findChild<QCheckBox*>(Q(name))) values.checks[name] = check->isChecked();
    for (const std::string& name : choices_)
        if (auto* box = findChild<QComboBox*>(Q(name))) values.choices[name] = box->currentIndex();
    for (const std::string& name : radios_)
        if (auto* buttons = findChild<QButtonGroup*>(Q(name + "Buttons"))) values.choices[name] = buttons->checkedId();
    for (const std::string& name : lists_)
        if (auto* list = findChild<QListWidget*>(Q(name))) values.choices[name] = list->currentRow();
    return values;
}

void TValueForm::Show(const TFormValues& values) {
    for (const auto& [name, text] : values.texts) {
        auto* edit = findChild<QLineEdit*>(Q(name));
        // An equal text is not set again: setText() would move the cursor to the end and drop the
        // undo history while the user types.
        if (!edit || edit->text() == Q(text)) continue;
        const QSignalBlocker quiet(edit);
        // The limit has to be raised before the text is set, or setText() would cut it.
        FitLimit(*edit, Q(text).size());
        edit->setText(Q(text));
    }
    for (const auto& [name, checked] : values.checks) {
        auto* check = findChild<QCheckBox*>(Q(name));
        if (!check || check->isChecked() == checked) continue;
        const QSignalBlocker quiet(check);
        check->setChecked(checked);
    }
    for (const auto& [name, index] : values.choices) {
        if (auto* buttons = findChild<QButtonGroup*>(Q(name + "Buttons"))) {
            if (buttons->checkedId() == index) continue;
            // No button checked is a choice too: the group lets go for it.
            buttons->setExclusive(false);
            for (QAbstractButton* button : buttons->buttons()) {
                const QSignalBlocker quiet(button);
                // An index that no button has, such as -1, unchecks them all. An exclusive group
                // would refuse to uncheck its checked button.
                button->setChecked(buttons->id(button) == index);
            }
            buttons->setExclusive(true);
            continue;
        }
        if (auto* list = findChild<QListWidget*>(Q(name))) {
            if (list->currentRow() == index) continue;
            const QSignalBlocker quiet(list);
            list->setCurrentRow(index);
            continue;
        }
        auto* box = findChild<QComboBox*>(Q(name));
        if (!box || box->currentIndex() == index) continue;
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    }
}

// Values and state go to the handler together, and whatever it alters in them is shown on return.
// Show touches just the controls that differ, so the one being worked in is normally left
// undisturbed.
void TValueForm::Changed(const std::string& name) {
    if (!handler_) return;
    TFormValues values = Values();
    handler_->Changed(name, values, state_);
    Show(values);
    ApplyFormLooks(*this, state_);
}

void TValueForm::Focus(const std::string& name) {
    QWidget* widget = findChild<QWidget*>(Q(name));
    if (!widget) return;
    // A radio group takes the focus on its chosen button, or its first.
    if (auto* buttons = findChild<QButtonGroup*>(Q(name + "Buttons"))) {
        // In a group with no buttons yet, button(0) is null and the group box itself is given the
        // focus.
        QAbstractButton* button = buttons->checkedButton() ? buttons->checkedButton() : buttons->button(0);
        if (button) widget = button;
    }
    widget->setFocus();
    // The old text is selected so that typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

TFormOnDemand::~TFormOnDemand() = default;

// The first call makes the form and later calls return the same one, so its contents last between
// uses. make_ has to return a form, as the result is dereferenced at once. Values() does not come
// through here and answers with empty values until the form exists.
TValueForm& TFormOnDemand::Form() {
    if (!form_) form_ = make_();
    return *form_;
}
