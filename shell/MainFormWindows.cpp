// The main window's grid windows: opening, finding, telling them about
// changes, placing, arranging and closing them, and the Window menu's list.
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QVarLengthArray>

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "shell/ChildFrame.h"
#include "shell/DefaultTiling.h"
#include "shell/LogWindows.h"
#include "shell/MainForm.h"

namespace {

// A filtered list of market-maker quotes belongs to the one window that
// shows it and goes with it, never with the next window that opens.
class FilteredListOwner : public QObject {
public:
    FilteredListOwner(std::unique_ptr<TWndInfo> list, QObject* parent) : QObject(parent), list_(std::move(list)) {}

private:
    std::unique_ptr<TWndInfo> list_;
};

}  // namespace

std::vector<QMdiSubWindow*> TMainForm::SubWindows() const {
    const auto list = mdi_->subWindowList(QMdiArea::StackingOrder);
    return std::vector<QMdiSubWindow*>(list.rbegin(), list.rend());
}

std::vector<TChildFrame*> TMainForm::GridFrames() const {
    std::vector<TChildFrame*> frames;
    for (QMdiSubWindow* w : SubWindows())
        if (auto* frame = qobject_cast<TChildFrame*>(w)) frames.push_back(frame);
    return frames;
}

IGridWindow* TMainForm::Child(int index) const {
    const auto windows = SubWindows();
    if (index < 0 || index >= int(windows.size())) return nullptr;
    auto* frame = qobject_cast<TChildFrame*>(windows[size_t(index)]);
    return frame ? frame->Grid() : nullptr;
}

IGridWindow* TMainForm::Child(int wndType, uint32_t groupKey) const {
    for (TChildFrame* frame : GridFrames())
        if (frame->Grid()->WndType() == wndType && frame->Grid()->GroupKey() == groupKey) return frame->Grid();
    return nullptr;
}

IGridWindow* TMainForm::ActiveGrid() const {
    auto* frame = qobject_cast<TChildFrame*>(mdi_->activeSubWindow());
    return frame ? frame->Grid() : nullptr;
}

bool TMainForm::ActiveChild(uint32_t& gid) const {
    IGridWindow* grid = ActiveGrid();
    if (!grid) return false;
    gid = grid->GroupKey();
    return true;
}

TChildFrame* TMainForm::FrameOf(const IGridWindow* grid) const {
    for (TChildFrame* frame : GridFrames())
        if (frame->Grid() == grid) return frame;
    return nullptr;
}

bool TMainForm::WindowsAllowed(const SessionFacts& session) {
    return session.sessionKind != 2 && session.sessionKind != 10 && session.passwordIsSet;
}

IGridWindow* TMainForm::OpenChild(int wndType, TItemGroup* group, int subIndex, int filter) {
    if (!WindowsAllowed(engine_.facts.Session())) return nullptr;
    if (wndType == wtFavourites) return OpenChild(wtInstruments, FindGroup(FavouritesGid), 0, 0);
    const uint32_t key = group ? group->GID : 0;
    for (TChildFrame* frame : GridFrames()) {
        IGridWindow* grid = frame->Grid();
        if (grid->WndType() != wndType || grid->GroupKey() != key) continue;
        if (filter == 0) {
            frame->showNormal();
            BringToFront(*frame);
            return grid;
        }
        // Gone at once, with the filtered list it may own, before the new one is made.
        delete frame;
    }
    TWndInfo* info = GetWndInfo(wndType, true);
    std::unique_ptr<TWndInfo> filtered;
    if (filter > 1 && wndType == wtMMQuots) {
        filtered = std::make_unique<TWndInfo>();
        if (TWndInfo* all = TableWndInfo(wtMMQuots, false))
            for (int i = 0; i < all->Count(); ++i)
                if (engine_.facts.QuoteFirmId(*all->Item(i)) == filter) filtered->Add(all->Item(i));
        info = filtered.get();
        subIndex = 0;
    }
    IGridWindow* grid = grids_->Create(info, group, subIndex, nullptr);
    auto* widget = dynamic_cast<QWidget*>(grid);
    if (!widget) return nullptr;
    auto* frame = new TChildFrame(grid, widget);
    if (filtered) new FilteredListOwner(std::move(filtered), frame);
    openGrids_.push_back({grid->WndType(), grid->GroupKey() == FavouritesGid && grid->WndType() == wtInstruments, frame});
    connect(frame, &QObject::destroyed, this, [this, frame] {
        std::erase_if(openGrids_, [frame](const OpenGrid& open) { return open.frame == frame; });
    });
    mdi_->addSubWindow(frame);
    frame->setWindowTitle(widget->windowTitle());
    PlaceNewChild(*frame);
    frame->show();
    BringToFront(*frame);
    grid->SetText();
    UpdateMenuItems();
    return grid;
}

void TMainForm::BringToFront(QMdiSubWindow& frame) {
    mdi_->setActiveSubWindow(&frame);
    // The window takes the keyboard as well. While the main window waits
    // for the focus (a box has just gone; the window system gives the focus
    // back a moment later) the focus then goes where it was given last: left
    // to the area it stays in the window that had it, which comes back over
    // this one. The window's own last focus is kept where it is visible.
    QWidget* target = frame.widget() ? frame.widget() : &frame;
    if (QWidget* inner = target->focusWidget(); inner && inner->isVisible()) target = inner;
    target->setFocus(Qt::OtherFocusReason);
}

void TMainForm::PlaceNewChild(TChildFrame& frame) {
    const QSize area = mdi_->viewport()->size();
    const int W = area.width(), H = area.height();
    frame.resize(std::min(W * 2 / 3, 640), std::min(H / 2, 360));
    auto place = [&](const TileRect& r) {
        // An area not laid out yet has no size to fit into.
        const TileRect fit = W > 0 && H > 0 ? FitInside(r, W, H) : r;
        frame.SetNormalGeometry(QRect(fit.left, fit.top, fit.width, fit.height));
    };
    // A saved placement comes back inside the area too: the desktop of
    // another screen, or of a larger window, may have put it anywhere.
    if (LoadChild(frame)) {
        const QRect saved = frame.NormalGeometry().isValid() ? frame.NormalGeometry() : frame.geometry();
        place({saved.left(), saved.top(), saved.width(), saved.height()});
        return;
    }
    const QRect now = frame.geometry();
    if (const auto tile = DefaultTiling(frame.WindowKey(), ::UserType(), W, H, {now.left(), now.top(), now.width(), now.height()})) {
        place(*tile);
        return;
    }
    // No place of its own: a cascade inside the area, never where the MDI
    // area would put it past its right edge.
    place(CascadePlace(int(mdi_->subWindowList().size()) - 1, now.width(), now.height(), W, H));
}

void TMainForm::OpenWindow(TItemGroup& group, bool testSavedList) {
    if (testSavedList && !Settings->IsDesktopWindow(group.Path())) return;
    ShowChild(group.WndType(), &group, 0, 0);
}

void TMainForm::showTransitIfNeed() {
    const auto frames = GridFrames();
    if (frames.size() != 3 || SubWindows().size() != 3) return;
    for (TChildFrame* frame : frames) {
        const int type = frame->Grid()->WndType();
        if (type != wtInstruments && type != wtDeals && type != wtOrders) return;
    }
    ShowChild(wtTransit, nullptr, 0, 0);
}

void TMainForm::DoChildAction(TChildAction action, TItemGroup* group, TItem* item) {
    if (action < caItemAdded || action > caGroupReset) throw Exception("Wrong Action in DoChildAction()");
    // The current instrument going, alone or with its group, is forgotten
    // before anything can use it.
    if ((action == caItemDeleted && item && item == curInstr_) ||
        (action == caGroupReset && curInstr_ && group == curInstrGroup_)) {
        SetCurInstrQuietly(nullptr);
        QueueOnce([this] { UpdateMenuItems(); });
    }
    int type = group && group->WndInfo() ? group->WndInfo()->Type() : 0;
    if (item && item->WndType() == wtPrelimOrders) type = wtPrelimOrders;
    // Only the windows that show the group are held, picked before any of
    // them is told (a group reset closes windows while the walk goes on).
    const bool toFavourites = type == wtFavourites || (item && item->WndType() == wtInstruments);
    QVarLengthArray<QPointer<TChildFrame>, 8> frames;
    for (const OpenGrid& open : openGrids_)
        if ((open.favourites && toFavourites) || (open.wndType == type && open.frame->Grid()->ShowsGroup(group)))
            frames.append(open.frame);
    for (const QPointer<TChildFrame>& frame : frames) {
        if (!frame) continue;
        IGridWindow* grid = frame->Grid();
        switch (action) {
            case caItemAdded: grid->ItemAdded(item); break;
            case caItemChanged: grid->ItemChanged(item); break;
            case caItemDeleted: grid->ItemDeleted(item); break;
            case caGroupReset:
                if (grid->GroupKey() != 0) {
                    CloseLater(frame);
                } else {
                    grid->Refill();
                }
                break;
        }
    }
}

void TMainForm::CloseLater(TChildFrame* frame) {
    // Hidden at once; closed once the call that let its rows go is over.
    frame->hide();
    QMetaObject::invokeMethod(frame, [frame] { frame->Grid()->CloseChild(false); }, Qt::QueuedConnection);
}

void TMainForm::SetChildrenRow(int wndType, int row) {
    // A window made current passes its instrument on, which may reach the
    // window list: the windows are picked first.
    QVarLengthArray<QPointer<TChildFrame>, 8> frames;
    for (const OpenGrid& open : openGrids_)
        if (open.wndType == wndType) frames.append(open.frame);
    for (const QPointer<TChildFrame>& frame : frames)
        if (frame) frame->Grid()->SetCurrentRow(row);
}

void TMainForm::DoChildInvalidate(int wndType, uint32_t gid) {
    QVarLengthArray<QPointer<TChildFrame>, 8> frames;
    for (const OpenGrid& open : openGrids_)
        if (open.wndType == wndType) frames.append(open.frame);
    for (const QPointer<TChildFrame>& frame : frames) {
        if (!frame) continue;
        IGridWindow* grid = frame->Grid();
        if (gid == 0 || grid->GroupKey() == 0 || grid->GroupKey() == gid) {
            grid->BeforeInvalidate();
            if (auto* w = dynamic_cast<QWidget*>(grid)) w->update();
        }
    }
}

void TMainForm::DoLinkedChange(TItem& item) {
    // Each window finds the rows it shows the item in by itself: an
    // instrument changes with every trade, and its orders and deals are
    // many more than the rows any window shows.
    const int type = item.WndType();
    const uint32_t id = item.ObjID;
    QVarLengthArray<QPointer<TChildFrame>, 8> frames;
    for (const OpenGrid& open : openGrids_) frames.append(open.frame);
    for (const QPointer<TChildFrame>& frame : frames)
        if (frame) frame->Grid()->LinkedChanged(type, id);
}

void TMainForm::SetQuotCaption(uint32_t gid, const std::string& text, bool fixing) {
    for (const OpenGrid& open : openGrids_)
        if (open.wndType == wtQuots && open.frame->Grid()->GroupKey() == gid) {
            open.frame->Grid()->SetQuotCaption(text, fixing);
            return;
        }
}

void TMainForm::ReshowMMQuotes(TItem& quote) {
    // The window follows the firm of the newest quote: made again over that
    // firm's quotes, or over all of them for a key of 1.
    ShowChild(wtMMQuots, nullptr, 0, engine_.facts.QuoteFirmId(quote));
}

void TMainForm::ReopenMMQuoteWindows() {
    std::vector<QPointer<TChildFrame>> windows;
    for (const OpenGrid& open : openGrids_)
        if (open.wndType == wtMMQuots) windows.emplace_back(open.frame);
    const QPointer<QMdiSubWindow> active = mdi_->activeSubWindow();
    // Opening one closes the others of the kind: one window stays. It takes
    // the place of the one it replaces: the windows left over it stay over
    // it, and the window the user works in keeps the keyboard.
    for (QPointer<TChildFrame>& frame : windows) {
        if (!frame) continue;
        const auto stack = mdi_->subWindowList(QMdiArea::StackingOrder);
        std::vector<QPointer<QMdiSubWindow>> above;
        for (qsizetype i = stack.indexOf(frame.data()) + 1; i > 0 && i < stack.size(); ++i) above.emplace_back(stack[i]);
        delete frame.data();
        ShowChild(wtMMQuots, nullptr, 0, 1);
        // The area keeps its active window over one raised under it: the
        // user's window is made active again before the others go back.
        if (active) mdi_->setActiveSubWindow(active);
        for (const QPointer<QMdiSubWindow>& w : above)
            if (w) w->raise();
    }
    if (active) BringToFront(*active);
}

void TMainForm::CloseGrpWindows() {
    for (TChildFrame* frame : GridFrames())
        if (frame->Grid()->GroupKey() != 0) QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::CloseAllWindows() {
    // The system log as a child window is asked too: its own close only
    // minimises it.
    for (QMdiSubWindow* w : SubWindows()) QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::UpdateWndGroups(int wndType) {
    for (TChildFrame* frame : GridFrames()) {
        IGridWindow* grid = frame->Grid();
        if (grid->WndType() != wndType || grid->GroupKey() == 0) continue;
        if (TItemGroup* group = FindGroup(grid->GroupKey())) engine_.actions.ScheduleRefresh(*group);
    }
}

// ---------------------------------------------------------------- Window menu

void TMainForm::MIWCascadeClick() { mdi_->cascadeSubWindows(); }

void TMainForm::MIWTileClick() { mdi_->tileSubWindows(); }

void TMainForm::MIWArrMinClick() {
    // Icons along the bottom, left to right.
    int x = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow* w : SubWindows()) {
        if (!w->isMinimized()) continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

void TMainForm::MIWMinAllClick() {
    const auto windows = SubWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->showMinimized();
}

void TMainForm::MIWCloseClick() {
    if (IGridWindow* grid = ActiveGrid())
        grid->CloseByUser();
    else if (QMdiSubWindow* w = mdi_->activeSubWindow())
        w->close();
}

void TMainForm::MIWCloseAllClick() { CloseAllWindows(); }

void TMainForm::RebuildWindowList() {
    for (QAction* a : windowList_) {
        const std::string name = a->objectName().toStdString();
        commands_.Register(name, {});
        actions_.erase(name);
        ruleEnabled_.erase(name);
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowList_.clear();
    const auto list = mdi_->subWindowList();
    for (int i = 0; i < list.size(); ++i) {
        QMdiSubWindow* w = list[i];
        // A title from the server may hold "&", which the menu would take for a key.
        QString title = w->windowTitle();
        QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(title.replace('&', "&&")));
        a->setObjectName(QString("WindowListItem%1").arg(i + 1));
        // Only the active window carries a mark, no empty boxes beside the others.
        a->setCheckable(w == mdi_->activeSubWindow());
        a->setChecked(a->isCheckable());
        QPointer<QMdiSubWindow> target(w);
        actions_[a->objectName().toStdString()] = a;
        Wire(a, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            BringToFront(*target);
        });
        windowList_.push_back(a);
    }
}

void TMainForm::MenuClosed() {
    QTimer::singleShot(0, this, [this] {
        QMenuBar* bar = menuBar();
        if (QApplication::activePopupWidget() || !bar->hasFocus()) return;
        // The focus taken from the bar ends its keyboard mode. No key is
        // sent for it: an Esc the bar does not take would reach the window's
        // own shortcuts (Esc closes the active window).
        if (QMdiSubWindow* sub = mdi_->activeSubWindow(); sub && sub->widget()) sub->widget()->setFocus(Qt::OtherFocusReason);
        else setFocus(Qt::OtherFocusReason);
    });
}

void TMainForm::MergeItemMenu() {
    // The active grid window's item menu joins the bar after the main
    // window's own menus, so that theirs never move under the mouse as
    // windows become active.
    QMenu* wanted = nullptr;
    if (IGridWindow* grid = ActiveGrid()) wanted = grid->ItemMenu();
    if (mergedMenu_ && mergedMenu_ == wanted && mergedAction_) return;
    // A window freed with its menu took the menu's entry off the bar: only a
    // menu still there is taken off.
    if (mergedMenu_) menuBar()->removeAction(mergedMenu_->menuAction());
    mergedAction_ = nullptr;
    mergedMenu_ = wanted;
    if (!wanted) return;
    menuBar()->addMenu(wanted);
    mergedAction_ = wanted->menuAction();
    connect(wanted, &QMenu::aboutToHide, this, &TMainForm::MenuClosed, Qt::UniqueConnection);
}
