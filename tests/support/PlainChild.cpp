/*
 * Fills a list widget with item names, from one group or, with group key 0, from the whole table
 * of a window type. Each add, change or delete notice leads to a full refill, so no row is tracked
 * by item. Captions go to the widget and, when it sits in an MDI frame, to the frame too.
 */
#include "tests/support/PlainChild.h"

#include <QMdiSubWindow>

#include "core/ItemGroup.h"
#include "core/WndInfo.h"

// The initialisers of titleType_ and key_ read wndType_, so it must stay declared first. Without a
// group, type 4 gives key "4" and group key 0.
TPlainChild::TPlainChild(TWndInfo* info, TItemGroup* group, QWidget* parent)
    : QListWidget(parent),
      wndType_(info ? info->Type() : 0),
      titleType_(group ? group->WndType() : wndType_),
      groupKey_(group ? group->GID : 0),
      key_(group ? group->Path() : std::to_string(wndType_)) {
    setObjectName(QStringLiteral("Grid%1").arg(wndType_));
    SetText();
    Refill();
}

bool TPlainChild::ShowsGroup(const TItemGroup* group) const {
    return groupKey_ == 0 || (group && group->GID == groupKey_);
}

void TPlainChild::ItemDeleted(TItem* item) {
    // The item leaves after this call: drop its row now, without reading it.
    (void)item;
    Refill();
}

// The group is looked up by key on each call, so one no longer found leaves the list empty instead
// of showing the whole table.
void TPlainChild::Refill() {
    clear();
    if (groupKey_ != 0) {
        if (TItemGroup* group = FindGroup(groupKey_))
            for (int i = 0; i < group->GetCount(); ++i)
                if (TItem* item = group->Item(i); item && item->IsShown())
                    addItem(QString::fromStdString(item->Name()));
        return;
    }
    if (TWndInfo* info = TableWndInfo(wndType_, false))
        for (int i = 0; i < info->Count(); ++i) addItem(QString::fromStdString(info->Item(i)->Name()));
}

void TPlainChild::CloseChild(bool) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TPlainChild::SetText() {
    std::string title;
    try {
        title = Title(titleType_);
    } catch (const std::exception&) {
        // A type that Title() throws for is captioned with its number.
        title = std::to_string(wndType_);
    }
    setWindowTitle(QString::fromStdString(title));
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(windowTitle());
}

// Empty text restores the normal title. The row count is taken now: 3 rows and "X" with fixing
// give "Фиксинг: 3 X", which a later refill leaves as it is.
void TPlainChild::SetQuotCaption(const std::string& text, bool fixing) {
    if (text.empty()) return SetText();
    setWindowTitle(QString::fromStdString((fixing ? "Фиксинг: " : "Аукцион: ") + std::to_string(count()) + " " + text));
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(windowTitle());
}

int TPlainChild::HelpContext() const { return wndType_ == 4 ? 130 : 120; }

IGridWindow* PlainChildFactory::Create(TWndInfo* info, TItemGroup* group, int, QWidget* parent) {
    return new TPlainChild(info, group, parent);
}
