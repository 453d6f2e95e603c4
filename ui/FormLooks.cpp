/*
 * Applies a model's plain state records to live Qt widgets and adds a few looks that several forms
 * share. ApplyFormState finds each widget by its name, settles its room, visibility and enabling,
 * then passes it to SetCaption and SetLooks, which choose the setter by the widget's Qt class.
 * State colours go through ColorOf, and colours the state leaves out come from the style's
 * standard palette rather than from what the widget wore before.
 */
#include "ui/FormLooks.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Str.h"
#include "ui/Captions.h"
#include "ui/QtControls.h"

// The marks are matched as whole values before any byte is split off. A plain colour has red in
// its lowest byte: 0x000080FF gives red 255, green 128, blue 0. Bits above the third byte are
// ignored.
QColor ColorOf(std::uint32_t color, const QPalette& palette) {
    switch (color) {
    case entrycolors::ButtonFace: return palette.color(QPalette::Button);
    case entrycolors::WindowText: return palette.color(QPalette::WindowText);
    case entrycolors::InfoBackground: return palette.color(QPalette::ToolTipBase);
    default: return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                           static_cast<int>((color >> 16) & 0xFF));
    }
}

namespace {

// The order of the tests matters: a QPushButton is also a QAbstractButton, so testing the general
// class first would skip FollowLanguage. The window title comes last, for a window that is none of
// the kinds above; any other widget keeps what it shows.
void SetCaption(QWidget& w, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(&w)) label->setText(text);
    // A model that writes a standard caption writes it as the language says.
    else if (auto* push = qobject_cast<QPushButton*>(&w)) push->setText(FollowLanguage(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(&w)) button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(&w)) group->setTitle(text);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(&w)) edit->setPlainText(text);
    else if (w.isWindow()) w.setWindowTitle(text);
}

void SetLooks(QWidget& w, const TCtlState& s) {
    QPalette palette = w.palette();
    // Taken from the style because the widget's own palette may still hold colours of an earlier
    // state; a state without a colour must bring back the standard one.
    const QPalette defaults = w.style() ? w.style()->standardPalette() : QPalette();
    const bool edit = qobject_cast<QLineEdit*>(&w) || qobject_cast<QPlainTextEdit*>(&w);
    // Edits draw their letters with Text on Base, other widgets with WindowText on Window, so the
    // roles to write depend on the kind.
    const QPalette::ColorRole text = edit ? QPalette::Text : QPalette::WindowText;
    const QPalette::ColorRole back = edit ? QPalette::Base : QPalette::Window;
    // The letters take the state's colour while the control works; a
    // disabled one writes as the style writes disabled controls, so that it
    // never looks as if it took input. A label takes no input: it keeps its
    // colour (an order's heading, white on its direction's colour, in a view).
    const bool button = qobject_cast<QAbstractButton*>(&w) != nullptr;
    const bool label = qobject_cast<QLabel*>(&w) != nullptr;
    // With the colour 0x000000FF a line edit gets red letters in the active and inactive groups
    // and the style's colour in the disabled one; a label gets red in all three.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor letters = s.color && (group != QPalette::Disabled || label) ? ColorOf(*s.color, defaults)
                                                                                 : defaults.color(group, text);
        palette.setColor(group, text, letters);
        // Push buttons draw their caption with ButtonText, while check boxes and radio buttons
        // commonly use WindowText, so a button gets both roles.
        if (button)
            palette.setColor(group, QPalette::ButtonText,
                             group == QPalette::Disabled ? defaults.color(group, QPalette::ButtonText) : letters);
    }
    if (s.background) {
        palette.setColor(back, ColorOf(*s.background, defaults));
        // A child widget does not paint its Window colour by itself; without the fill flag the
        // background would stay unseen on a label.
        w.setAutoFillBackground(true);
    } else {
        palette.setColor(back, defaults.color(back));
    }
    w.setPalette(palette);
    QFont font = w.font();
    // Setting a font makes the widget work out its size again, so it is done only when the weight
    // really changes.
    if (font.bold() != s.bold) {
        font.setBold(s.bold);
        w.setFont(font);
    }
    if (auto* line = qobject_cast<QLineEdit*>(&w)) line->setReadOnly(s.readOnly);
}

}  // namespace

void ApplyFormState(QWidget& form, const TFormState& state) {
    for (const auto& [name, s] : state.All()) {
        // A name without a matching widget is skipped, so a state may name controls that this form
        // does not have.
        QWidget* w = name == "form" ? &form : form.findChild<QWidget*>(QString::fromStdString(name));
        if (!w) continue;
        // Set before the visibility, so that the layout already knows whether to keep the gap when
        // the widget is hidden below.
        if (s.keepsRoom && w->sizePolicy().retainSizeWhenHidden() != *s.keepsRoom) {
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(*s.keepsRoom);
            w->setSizePolicy(policy);
        }
        // The form's own visibility is left alone: applying a state neither opens nor closes the
        // dialog.
        if (w != &form) w->setVisible(s.visible);
        w->setEnabled(s.enabled);
        if (s.caption) SetCaption(*w, QString::fromStdString(*s.caption));
        SetLooks(*w, s);
    }
}

void TranslateRadios(QWidget& form, std::initializer_list<TRadioTexts> radios) {
    for (const TRadioTexts& radio : radios) {
        auto* group = form.findChild<RadioGroup*>(radio.name);
        const QStringList items{QString::fromStdString(Str(radio.first)), QString::fromStdString(Str(radio.second))};
        if (!group || group->Items() == items) continue;
        // Read before SetItems, which resets the index to -1.
        const int index = group->ItemIndex();
        // Holds back both signals of the swap, the one for -1 and the one for the restored index.
        const QSignalBlocker quiet(group);
        group->SetItems(items);
        group->SetItemIndex(index);
    }
}

// Reaches labels at any depth, but only those that exist at the call. Setting the role without a
// group colours disabled labels too.
void WhiteLabels(QWidget& form) {
    for (QLabel* label : form.findChildren<QLabel*>()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }
}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto [button, arrow] : {std::pair{up_, Qt::UpArrow}, std::pair{down_, Qt::DownArrow}}) {
        button->setArrowType(arrow);
        // While a button is held Qt repeats its clicked signal, so each repeat becomes one more
        // step.
        button->setAutoRepeat(true);
        // With no margins or spacing the two buttons make a column 16 wide and 22 high.
        button->setFixedSize(16, 11);
        // A click on an arrow leaves the focus where it was, so it sets off no focus-out handler
        // of an edit.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    connect(up_, &QToolButton::clicked, this, [this] { Q_EMIT step(true); });
    connect(down_, &QToolButton::clicked, this, [this] { Q_EMIT step(false); });
}
