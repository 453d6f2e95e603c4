/*
 * Connects Qt widgets to the control interfaces, whose texts are UTF-8 strings. The edit, check
 * box and memo adapters hold only a widget pointer, while RadioGroup keeps index_ beside the
 * button group and must hold the two in step. Clicks arrive through Clicked, program changes
 * through SetItemIndex.
 */
#include "ui/QtControls.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
}  // namespace

std::string QtEditCtl::Text() const { return ToUtf8(edit_->text()); }

void QtEditCtl::SetText(const std::string& text) { edit_->setText(FromUtf8(text)); }

bool QtCheckCtl::Checked() const { return box_->isChecked(); }

void QtCheckCtl::SetChecked(bool checked) { box_->setChecked(checked); }

// The descriptors count and cut the text with its line breaks as two
// characters each, as the server stores them, so the "\n" of the widget
// becomes "\r\n" before anything else sees the text.
std::string QtMemoCtl::Text() const {
    QString text = memo_->toPlainText();
    // "a\nb" has 3 characters in the widget and leaves here as 4.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return ToUtf8(text);
}

void QtMemoCtl::SetText(const std::string& text) {
    QString lines = FromUtf8(text);
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo_->setPlainText(lines);
}

bool QtMemoCtl::Modified() const { return memo_->document()->isModified(); }

void QtMemoCtl::SetModified(bool modified) { memo_->document()->setModified(modified); }

RadioGroup::RadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
    setLayout(new QVBoxLayout);
    // idClicked fires for the user's clicks but not for setChecked, so SetItemIndex has to emit
    // the change itself.
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::Clicked);
}

void RadioGroup::SetItems(const QStringList& items) {
    for (QAbstractButton* button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The button's id is its item index; Clicked and SetItemIndex both rely on this.
        buttons_->addButton(button, i);
        layout()->addWidget(button);
    }
    // Signalled last, so a handler already sees the new items, and only if something had been
    // selected.
    const bool changed = index_ != -1;
    index_ = -1;
    if (changed) Q_EMIT itemIndexChanged(-1);
}

void RadioGroup::SetItemIndex(int index) {
    // With 3 items, 7 becomes 2 and -5 becomes -1; with no items every index becomes -1.
    index = std::clamp(index, -1, Count() - 1);
    if (index == index_) return;
    index_ = index;
    if (index < 0) {
        // An exclusive group never lets its last checked button go.
        buttons_->setExclusive(false);
        for (QAbstractButton* button : buttons_->buttons()) button->setChecked(false);
        buttons_->setExclusive(true);
    } else {
        buttons_->button(index)->setChecked(true);
    }
    Q_EMIT itemIndexChanged(index_);
}

void RadioGroup::Clicked(int id) {
    // Clicking the selected button again still reports a click, but the index has not changed.
    if (id == index_) return;
    index_ = id;
    Q_EMIT itemIndexChanged(index_);
}
