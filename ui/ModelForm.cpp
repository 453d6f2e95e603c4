/*
 * Makes a form's named controls and times its checks and focus changes around the event loop. Work
 * that must wait for the current event goes through a zero timer bound to the form, so it is
 * dropped if the form is destroyed first. A check runs inside Handle, so the widgets are refreshed
 * before its failure is shown.
 */
#include "ui/ModelForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "core/Common.h"
#include "ui/NumberEdit.h"

TNumberEdit* TModelForm::Edit(const char* name, QWidget* parent) {
    auto* edit = new TNumberEdit(parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(editWidth);
    // The map keeps a pointer into the deque, which stays valid because emplace_back on a deque
    // never moves existing elements; a vector would break it.
    editCtl_[name] = &edits_.emplace_back(edit);
    return edit;
}

QLabel* TModelForm::Label(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

RadioGroup* TModelForm::Radio(const char* name, const QString& title, const QStringList& items, QWidget* parent) {
    auto* group = new RadioGroup(title, parent);
    group->setObjectName(name);
    group->SetItems(items);
    return group;
}

QCheckBox* TModelForm::Check(const char* name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    checkCtl_[name] = &checks_.emplace_back(box);
    return box;
}

void TModelForm::CheckOnExit(QLineEdit* edit, std::function<std::optional<TCheckFailure>()> check) {
    QTimer::singleShot(0, this, [this, edit, check = std::move(check)] {
        // Drops a check that comes due while another one's box is still open, or after the form
        // was hidden.
        if (exitChecking_ || !isVisible()) return;
        exitChecking_ = true;
        // The check runs after the next edit was entered and selected: a
        // value it writes there (a price worked out from a date) stays
        // selected, so what the user types replaces it instead of going
        // after it.
        auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // An empty edit counts as wholly selected too, since both texts are empty, so a value
        // written into it ends up selected.
        const bool nextWhole = next && next != edit && next->selectedText() == next->text();
        std::optional<TCheckFailure> failure;
        // If another handler is already running, Handle skips the check and failure stays empty.
        Handle([&] { failure = check(); });
        if (!failure && nextWhole && next == QApplication::focusWidget() && next->selectedText() != next->text())
            next->selectAll();
        if (failure) {
            MsgBox(failure->text, "");
            if (!failure->focus.empty()) {
                edit->setFocus();
                if (failure->select) edit->selectAll();
            }
        }
        exitChecking_ = false;
    });
}

void TModelForm::FocusControl(const std::string& name, bool select) {
    // Kept even when the focus is given at once, so a later show focuses the same control again.
    pendingFocus_ = name;
    pendingSelect_ = select;
    if (!isVisible()) return;
    if (auto* w = findChild<QWidget*>(QString::fromStdString(name))) {
        w->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && select) edit->selectAll();
    }
}

void TModelForm::PostCall(std::function<void()> call) { QTimer::singleShot(0, this, std::move(call)); }

void TModelForm::SyncBox(QComboBox& box, const std::vector<TAccountEntry>& entries, int index) {
    // Refilling would reset the current index and signal it, so equal lists are left as they are.
    bool same = box.count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < box.count(); ++i)
        same = box.itemText(i) == QString::fromStdString(entries[static_cast<std::size_t>(i)].name);
    if (!same) {
        box.clear();
        for (const TAccountEntry& e : entries) box.addItem(QString::fromStdString(e.name));
    }
    box.setCurrentIndex(index);
}

void TModelForm::showEvent(QShowEvent* event) {
    TDlg::showEvent(event);
    if (!pendingFocus_.empty()) FocusControl(pendingFocus_, pendingSelect_);
}
