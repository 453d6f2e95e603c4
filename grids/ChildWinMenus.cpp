// The grid window's menus, keys and mouse, its commands, the column
// commands and the favourites' sheets.
#include <algorithm>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>

#include "core/Common.h"
#include "core/Item.h"
#include "core/ItemDeletion.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/ColumnDialogs.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"
#include "market/Instrument.h"
#include "market/TradingItems.h"
#include "ui/QtText.h"

namespace {

//! The market whose repo-ness the window's deals report leaves aside.
constexpr uint32_t kAnyRepoMarket = 1354624;
//! Deals a report carries at most.
constexpr int kReportDeals = 200;
//! The object type code of repo deals.
constexpr uint16_t kRepoDealType = 79;

// Deals that implement IDealRow are reported under their deal serial; for other items the cast
// gives null and ObjID takes its place.
TDealReportEntry DealReportEntry(const TItem& deal) {
    const auto* row = dynamic_cast<const IDealRow*>(&deal);
    return TDealReportEntry{deal.GID, row ? row->DealSerial() : deal.ObjID};
}

//! A deal goes in the report of the request's market and of its kind (any
//! kind on the market whose repo-ness the report leaves aside).
bool ReportedWith(const TItem& deal, const TDealReportRequest& request) {
    const TItem* market = deal.OwnerOfType(wtMarkets);
    // A deal without an owning market is left out, even when the request's marketId is 0 because
    // the current deal has no market either.
    if (!market || market->ObjID != request.marketId) return false;
    // With request.repo true, a deal of type 79 passes and one of another type fails; with repo
    // false it is the other way round. On market 1354624 both pass.
    return request.marketId == kAnyRepoMarket || (deal.ObjType() == kRepoDealType) == request.repo;
}

QString SheetRefusal() {
    return LangRus == 1 ? QString::fromUtf8("Такое имя листа нельзя сохранить")
                        : QStringLiteral("The sheet name cannot be stored");
}

//! The key of an item command (1 to 10): Ctrl with its digit.
QKeySequence CommandKey(int n) { return QKeySequence(Qt::CTRL | (Qt::Key_0 + n % 10)); }

}  // namespace

// ---------------------------------------------------------------- building

void TMDIChild::BuildMenus() {
    // The menus and actions are children of the window, so Qt deletes them with it and nothing
    // here frees them.
    itemMenu_ = new QMenu(this);
    itemMenu_->setObjectName("MM1Item");
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName("PopupMenu1");
    subWinMenu_ = new QMenu(this);
    subWinMenu_->setObjectName("MM1SubWinMenu");
    pmOther1Menu_ = new QMenu(this);
    pmOther18Menu_ = new QMenu(this);

    // The position is the shared index of this class's menus: mm_, the entry names and the state's
    // entries all use it, so an action's slot must match its place in the menu.
    for (int pos = 0; pos < MenuEntryCount; ++pos) {
        auto* a = new QAction(this);
        a->setObjectName(Q("MM1" + MenuEntryName(pos)));
        a->setSeparator(MenuIsSeparator(pos));
        // The keys are the window's own (below); the menus only show them.
        a->setShortcutContext(Qt::WidgetShortcut);
        mm_[size_t(pos)] = a;
        itemMenu_->addAction(a);
        if (pos == mpSubWin) a->setMenu(subWinMenu_);
        // Separators run nothing, and the sub-window entry opens a submenu whose own actions call
        // RunEntry with their index.
        if (!MenuIsSeparator(pos) && pos != mpSubWin)
            connect(a, &QAction::triggered, this, [this, pos] { RunEntry(pos, -1, false); });
        // These two entries can carry a submenu in the context menu but not in the window menu. A
        // QAction holds one submenu setting for every menu it is in, so the context menu gets its
        // own twin action.
        if (pos == mpOther1 || pos == mpOther18) {
            auto* twin = new QAction(this);
            twin->setObjectName(Q("PM1" + MenuEntryName(pos)));
            twin->setShortcutContext(Qt::WidgetShortcut);
            popupMenu1_->addAction(twin);
            (pos == mpOther1 ? pmOther1_ : pmOther18_) = twin;
            connect(twin, &QAction::triggered, this, [this, pos] { RunEntry(pos, -1, true); });
        } else {
            // The other entries are the same QAction in both menus, so one update of text,
            // visibility and enabling serves both.
            popupMenu1_->addAction(a);
        }
    }
    mm_[mpDef]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    mm_[mpAdd]->setShortcut(QKeySequence(Qt::Key_Insert));
    mm_[mpDel]->setShortcut(QKeySequence(Qt::Key_Delete));
    mm_[mpHelp]->setShortcut(QKeySequence(Qt::Key_F1));
    mm_[mpOpt]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    // Command 10 shows Ctrl+0, since CommandKey takes the number modulo 10.
    for (int n = 1; n <= 10; ++n) mm_[size_t(MenuPosOfCommand(n))]->setShortcut(CommandKey(n));
    for (int i = 0; i < 10; ++i) {
        auto* a = new QAction(this);
        // Names and keys count from 1 while the index passed to RunEntry counts from 0: i = 0 is
        // Alt+1, and i = 9 is Alt+0 with the name MM1SubWin0.
        a->setObjectName(QStringLiteral("MM1SubWin%1").arg((i + 1) % 10));
        a->setShortcut(QKeySequence(Qt::ALT | (Qt::Key_0 + (i + 1) % 10)));
        a->setShortcutContext(Qt::WidgetShortcut);
        subWinMenu_->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { RunEntry(mpSubWin, i); });
        subWin_[size_t(i)] = a;
    }

    // The window's keys: always armed, each runs its entry when the menu
    // would show it enabled at that moment.
    auto key = [this](std::initializer_list<QKeySequence> keys, std::function<void()> run) {
        auto* a = new QAction(this);
        a->setShortcuts(QList<QKeySequence>(keys));
        // This context lets the key fire while the focus is in the window or in a child such as
        // the grid. The addAction below is needed too: Qt ignores the shortcut of an action that
        // belongs to no widget.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, std::move(run));
        addAction(a);
    };
    // Qt gives the main Return key and the keypad's Enter different codes, so both are listed.
    key({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}, [this] { RunEntry(mpDef); });
    key({QKeySequence(Qt::Key_Insert)}, [this] { RunEntry(mpAdd); });
    key({QKeySequence(Qt::Key_Delete)}, [this] { RunEntry(mpDel); });
    key({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)}, [this] { RunEntry(mpOpt); });
    for (int n = 1; n <= 10; ++n) key({CommandKey(n)}, [this, n] { RunEntry(MenuPosOfCommand(n)); });
    for (int i = 0; i < 10; ++i)
        key({QKeySequence(Qt::ALT | (Qt::Key_0 + (i + 1) % 10))}, [this, i] { RunEntry(mpSubWin, i); });

    // The state is worked out when a menu opens, not kept up to date in between. The flag tells
    // whether the context menu's twin entries and their submenus must be rebuilt as well.
    connect(itemMenu_, &QMenu::aboutToShow, this, [this] { ApplyMenuState(MenuState(), false); });
    connect(popupMenu1_, &QMenu::aboutToShow, this, [this] { ApplyMenuState(MenuState(), true); });

    popupMenu2_ = new QMenu(this);
    popupMenu2_->setObjectName("PopupMenu2");
    auto column = [this](QAction*& a, const char* name, std::function<void()> run) {
        a = popupMenu2_->addAction(QString());
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(run));
    };
    // clickedCol_ is read when the entry is chosen; HeaderMenuAt stores it before it opens this
    // menu.
    column(colHide_, "PM2ColHide", [this] { HideColumn(clickedCol_); });
    column(colShow_, "PM2ColShow", [this] { ShowHiddenColumns(); });
    column(arrCols_, "PM2ArrCols", [this] { ArrangeColumns(); });
    column(byDefault_, "PM2ByDefault", [this] { ColumnsByDefault(); });
    column(bySearch_, "PM2BySearch", [this] { ToggleSearch(); });
    arrCols_->setVisible(false);

    tabMenu_ = new QMenu(this);
    tabMenu_->setObjectName("tab_menu");
    addTab_ = tabMenu_->addAction(QString());
    addTab_->setObjectName("add_tab");
    changeTab_ = tabMenu_->addAction(QString());
    changeTab_->setObjectName("change_tab");
    delTab_ = tabMenu_->addAction(QString());
    delTab_->setObjectName("del_tab");
    connect(addTab_, &QAction::triggered, this, &TMDIChild::AddSheet);
    connect(changeTab_, &QAction::triggered, this, &TMDIChild::RenameSheet);
    connect(delTab_, &QAction::triggered, this, [this] { DeleteSheet(tabPanel_->currentIndex()); });
}

// Gathers what the window, the host and the session know into TMenuInputs and leaves the decisions
// to BuildItemMenuState. Both the opening menus and RunEntry call it, so what a menu shows and
// what a key may run follow the same rules.
TItemMenuState TMDIChild::MenuState() const {
    TMenuInputs in;
    in.wndType = wndType_;
    in.favouritesWindow = favourites_;
    in.any = ItemCount() > 0;
    in.firstRowHasItem = model_->LiveItem(0) != nullptr;
    in.userKind = ::UserType();
    in.isOperMakler = host_.IsOperMakler();
    in.isBrokAdmin = host_.IsBrokAdmin();
    in.sessionKind = host_.SessionKind();
    in.firstUpdatePending = host_.FirstUpdatePending();
    in.userFirmId = host_.UserFirmId();
    // A throw in here ends the block but not the menu: inputs set before it stay, the later ones
    // keep their initial values. If CanDelete throws, canAdd is still the value just read.
    try {
        in.canAdd = info_->CanAdd();
        in.canDelete = info_->CanDelete();
        // In the users window adding also depends on the item that would do it: without such an
        // item, or when it does not offer AddItem, the entry is refused.
        if (wndType_ == wtUsers) {
            const TItem* maker = AddItemTarget();
            in.addRefused = !maker || !maker->Offers(TItemEntry::AddItem);
        }
    } catch (...) {
    }
    in.sheets = host_.LoadTabs();
    return BuildItemMenuState(in, CurrentItem());
}

// Copies a computed state onto the actions. It overwrites text, visibility and enabling on each
// call, so nothing is left from the item that was current before.
void TMDIChild::ApplyMenuState(const TItemMenuState& state, bool contextMenu) {
    for (int pos = 0; pos < MenuEntryCount; ++pos) {
        const TMenuEntryState& e = state.entries[size_t(pos)];
        QAction* a = mm_[size_t(pos)];
        if (!MenuIsSeparator(pos)) {
            // A command whose caption is "-" is a separator line: a plain
            // one, without a text or a key that would make it a heading.
            const bool line = e.caption == "-";
            a->setSeparator(line);
            a->setText(line ? QString() : Q(e.caption));
            // The key is taken off while the entry is a line and put back once it has a real
            // caption again. The window's working keys are separate actions and are not touched
            // here.
            if (const int n = MenuCommandOf(pos); n >= 1 && n <= 10) a->setShortcut(line ? QKeySequence() : CommandKey(n));
        }
        a->setVisible(e.visible);
        a->setEnabled(e.enabled);
    }
    for (int i = 0; i < 10; ++i) {
        // The ten actions are fixed and the surplus is hidden: with three sub-windows, indexes 0
        // to 2 are shown and 3 to 9 are hidden with an empty text. Sub-windows past the tenth get
        // no entry.
        const bool shown = size_t(i) < state.subWindows.size();
        subWin_[size_t(i)]->setVisible(shown);
        subWin_[size_t(i)]->setEnabled(shown);
        subWin_[size_t(i)]->setText(shown ? Q(state.subWindows[size_t(i)].first) : QString());
    }
    if (contextMenu) ApplyTwinEntries(state);
}

// Brings the two twin actions in line with the state and rebuilds their submenus, which depend on
// the current item and the sheets.
void TMDIChild::ApplyTwinEntries(const TItemMenuState& state) {
    auto twin = [&](QAction* a, QMenu* subs, int pos, auto fill) {
        const TMenuEntryState& e = state.entries[size_t(pos)];
        a->setText(e.caption == "-" ? QString() : Q(e.caption));
        a->setSeparator(e.caption == "-");
        // The twin shows the key of its command as the window menu's entry does.
        if (const int n = MenuCommandOf(pos); n >= 1 && n <= 10) a->setShortcut(e.caption == "-" ? QKeySequence() : CommandKey(n));
        a->setVisible(e.visible);
        a->setEnabled(e.enabled);
        // The entries made by addAction below belong to the submenu, so clear() deletes them
        // together with their connections; without it they would pile up at each opening.
        subs->clear();
        fill(subs);
        // An empty submenu is detached, which makes the twin an ordinary entry that runs its
        // command. OtherClicked relies on this when it tests menu().
        a->setMenu(subs->isEmpty() ? nullptr : subs);
    };
    twin(pmOther1_, pmOther1Menu_, mpOther1, [&](QMenu* subs) {
        for (const auto& [n, caption] : state.other1Subs) {
            QAction* s = subs->addAction(Q(caption));
            s->setObjectName(QStringLiteral("PM1Other1_%1").arg(n));
            // Here sub is a command number, which OtherClicked hands to DoItemCommand. The capture
            // is written n = n because n is a structured binding.
            connect(s, &QAction::triggered, this, [this, n = n] { RunEntry(mpOther1, n, true); });
        }
    });
    twin(pmOther18_, pmOther18Menu_, mpOther18, [&](QMenu* subs) {
        for (size_t j = 0; j < state.other18Subs.size(); ++j) {
            QAction* s = subs->addAction(Q(state.other18Subs[j]));
            s->setObjectName(QStringLiteral("PM1Other18_%1").arg(j));
            // Here sub is a sheet's index from 0, which PutOnSheet looks up in the host's list of
            // tabs; the captions must therefore keep that list's order.
            connect(s, &QAction::triggered, this, [this, j] { RunEntry(mpOther18, int(j), true); });
        }
    });
}

// ---------------------------------------------------------------- running entries

void TMDIChild::RunEntry(int pos, int sub, bool contextMenu) {
    if (pos < 0 || pos >= MenuEntryCount) return;
    // The state is computed afresh for each run, since a key can arrive without a menu having been
    // opened. An entry that is hidden or disabled at this moment does nothing.
    const TItemMenuState state = MenuState();
    const TMenuEntryState& e = state.entries[size_t(pos)];
    if (!e.visible || !e.enabled) return;
    TItem* item = CurrentItem();
    // Every command below may run a modal loop in which this window goes.
    switch (pos) {
        case mpDef:
            if (item) item->DefaultAction();
            return;
        case mpSubWin:
            // The index is checked against the sub-windows of the fresh state, so Alt+5 on an item
            // with three of them has no effect.
            if (sub >= 0 && size_t(sub) < state.subWindows.size()) ShowSubWindow(sub);
            return;
        case mpAdd: AddItemCommand(); return;
        case mpDel: DeleteItemCommand(); return;
        case mpHelp: host_.ContextHelp(HelpContext()); return;
        case mpOpt:
            if (item) item->Properties();
            return;
        case mpOther20: ShowAccountData(); return;
        default: break;
    }
    // What remains are the numbered item commands; a position without a number, such as a
    // separator, ends here.
    if (MenuCommandOf(pos) == 0) return;
    OtherClicked(pos, sub, contextMenu);
}

void TMDIChild::OtherClicked(int pos, int sub, bool contextMenu) {
    const int n = MenuCommandOf(pos);
    // The meaning of sub depends on the entry: a command number from 1 for the first, a sheet
    // index from 0 for the eighteenth, and -1 when no submenu entry was chosen. Hence the test is
    // > 0 here and >= 0 below.
    if (n == 1 && contextMenu && sub > 0) {
        DoItemCommand(sub);
        return;
    }
    if (n == 18 && sub >= 0) {
        PutOnSheet(sub);
        return;
    }
    // The twin was triggered itself although it has a submenu, so no choice was made and nothing
    // runs. From the window menu or a key the same commands go on to DoItemCommand.
    if (contextMenu && ((n == 1 && pmOther1_->menu()) || (n == 18 && pmOther18_->menu()))) return;
    // In the deals window commands 3 and 4 are answered by the window instead of the item: 3
    // reports the current deal, 4 the deals of the list.
    if (wndType_ == wtDeals && (n == 3 || n == 4)) {
        DealReport(n == 4);
        return;
    }
    DoItemCommand(n);
}

void TMDIChild::DoItemCommand(int n) {
    TItem* item = CurrentItem();
    // A command for which the item gives no ActName is not run.
    if (item && item->ActName(n)) item->DoAction(n);
}

void TMDIChild::ShowSubWindow(int i) {
    TItem* item = CurrentItem();
    // The index is checked again against the item itself, because RunEntry tested it against the
    // list in the menu state.
    if (!item || i < 0 || i >= item->SubGroupCount()) return;
    if (TItemGroup* group = item->SubGroup(i)) MainServices().ShowChild(group->WndType(), group, 0, 0);
}

TItem* TMDIChild::AddItemTarget() const {
    // Finds the item that will carry out an addition: the current one if there is one, otherwise
    // the first registered prototype, in code order, whose window type matches. The prototype is
    // what lets an empty window add its first item. The favourites window and a session that is
    // not logged in get null.
    if (favourites_ || !host_.LoggedIn()) return nullptr;
    if (TItem* item = CurrentItem()) return item;
    for (unsigned code = 0; code < TItemReg::TableSize; ++code)
        if (TItem* proto = TItemReg::Prototype(code); proto && proto->WndType() == wndType_) return proto;
    return nullptr;
}

void TMDIChild::AddItemCommand() {
    if (TItem* maker = AddItemTarget()) maker->AddItem();
}

void TMDIChild::DeleteItemCommand() {
    const TItem* item = CurrentItem();
    if (!item || !MayDelete(*item)) return;
    // The question is a nested loop: the row may go and another item take
    // its place (even its address). Only the same number is deleted.
    const uint32_t id = item->ObjID;
    // QPointer turns null when the window is destroyed during the question, so it is tested before
    // CurrentItem() touches the window again.
    const QPointer<TMDIChild> self(this);
    if (MsgBox(Str(776), "", MB_YESNO | MB_ICONQUESTION) != IDYES || !self) return;
    TItem* now = CurrentItem();
    // If the question was asked about item 15 and the current row now holds item 16, nothing is
    // deleted.
    if (now && now->ObjID == id) now->RequestDelete();
}

void TMDIChild::ShowAccountData() {
    TItem* item = CurrentItem();
    if (!item) return;
    // The flag is set before the row is marked dirty, so the refill that follows already sees it.
    item->ConfShown = true;
    // The row shows another text now: a search's result is made anew.
    ++notices_;
    host_.SendPrivateData(item->ObjID);
    model_->MarkDirty(model_->RowOf(item));
    ScheduleRefill();
}

void TMDIChild::DealReport(bool all) {
    // The box only informs; the report goes on afterwards. With 250 rows the user sees it and the
    // first 200 rows are considered, while with exactly 200 there is no box.
    if (all && ItemCount() > kReportDeals) {
        const QPointer<TMDIChild> self(this);
        MsgBox("Максимальное количество сделок в отчете - 200", "Внимание", MB_OK | MB_ICONINFORMATION);
        if (!self) return;
    }
    // The market and the kind come from the deal current after the box (its
    // loop may have let deals go); without one there is nothing to report.
    TItem* deal = CurrentItem();
    if (!deal) return;
    const TItem* market = deal->OwnerOfType(wtMarkets);
    TDealReportRequest request;
    // Both fields come from the current deal and, in the long report, decide which other deals may
    // join it.
    request.marketId = market ? market->ObjID : 0;
    request.repo = deal->ObjType() == kRepoDealType;
    if (!all) {
        // The current deal needs no ReportedWith test, as the request was made from it.
        request.deals.push_back(DealReportEntry(*deal));
    } else {
        // The window's first items in its order.
        const int count = std::min(ItemCount(), kReportDeals);
        for (int i = 0; i < count; ++i) {
            const TItem* d = ItemAt(i);
            if (d && ReportedWith(*d, request)) request.deals.push_back(DealReportEntry(*d));
        }
    }
    host_.SendDealReport(request);
}

void TMDIChild::PutOnSheet(int sheet) {
    TItem* item = CurrentItem();
    // The sheets are read again when the command runs, and the range test covers a list that has
    // become shorter than the submenu showed.
    const std::vector<std::string> sheets = host_.LoadTabs();
    if (!item || sheet < 0 || size_t(sheet) >= sheets.size()) return;
    // The item's sheet is noted in the window and with the host before the action runs, so the
    // action finds it already recorded.
    sheets_[item->ObjID] = sheets[size_t(sheet)];
    host_.SaveIDInstrInTab(sheets[size_t(sheet)], item->ObjID);
    item->DoAction(18);
}

// ---------------------------------------------------------------- keys and mouse

bool TMDIChild::HandleKey(QKeyEvent* e) {
    // Returns true for a key that is used up. The keypad modifier separates the keypad's *, - and
    // / from the same characters on the main keys; other keypad keys return false and keep their
    // usual effect.
    if (e->modifiers() & Qt::KeypadModifier) {
        TGridTradeKey key;
        switch (e->key()) {
            case Qt::Key_Asterisk: key = TGridTradeKey::Buy; break;
            case Qt::Key_Minus: key = TGridTradeKey::Sell; break;
            case Qt::Key_Slash: key = TGridTradeKey::TwoSided; break;
            default: return false;
        }
        // The key does what the main window's button would, only while that
        // button is enabled; otherwise nothing.
        if (host_.TradeCommandEnabled(key)) host_.RunTradeCommand(key);
        return true;
    }
    if (e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier) {
        // F3 opens the search but does not close it: with the footer visible, the key is used up
        // without effect.
        if (!searchFooter_->isVisible()) ToggleSearch();
        return true;
    }
    if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) {
        if (favourites_) {
            // The numbers are collected first and the items looked up again one by one, so
            // SetActive does not run inside the walk over the model, and an item that has gone
            // meanwhile is skipped.
            std::vector<uint32_t> ids;
            model_->ForEachLive([&ids](int, TItem* item) { ids.push_back(item->ObjID); });
            for (uint32_t id : ids)
                if (TItem* item = FindItem(wtInstruments, id)) item->SetActive(true);
        }
        return true;
    }
    return false;
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* e) {
    // The page field has its own rules: it empties when entered or clicked and gets its content
    // back when the focus leaves. These events still reach the field, because the branch returns
    // false.
    if (watched == pageMemo_) {
        switch (e->type()) {
            case QEvent::FocusIn:
            case QEvent::MouseButtonPress: pageMemo_->clear(); break;
            case QEvent::FocusOut: RestorePageMemo(); break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(e);
                // Backspace and digits without Ctrl or Alt are left to the field. Other keys go to
                // PageMemoKey and stop there, so typed letters do not get into the field.
                if (key->key() == Qt::Key_Backspace || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9 &&
                                                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))))
                    return false;
                PageMemoKey(key);
                return true;
            }
            default: break;
        }
        return false;
    }
    // The filter sees the grid's keys before the grid does; a key used by HandleKey must not also
    // move or edit something there.
    if (watched == grid_ && e->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(e))) return true;
    if (e->type() == QEvent::Show && watched == parentWidget() && wndType_ == wtMessages) {
        auto* sub = static_cast<QWidget*>(watched);
        sub->setFixedSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The place is computed at each showing, so it follows the main window's size at that
        // time; the fixed size set last keeps it from being resized.
        const QRect place = MessagesWindowRect(host_.ClientGeometry());
        sub->setGeometry(place);
        sub->setFixedSize(place.size());
    }
    return QWidget::eventFilter(watched, e);
}

void TMDIChild::keyPressEvent(QKeyEvent* e) {
    // Covers keys that reach the window itself instead of the grid, with the same handling.
    if (!HandleKey(e)) QWidget::keyPressEvent(e);
}

QRect TMDIChild::MessagesWindowRect(const TClientGeometry& g) {
    // The height is an eighth of the client height, but at least 100 before the additions. With
    // clientHeight 1000, areaHeight 900 and clientWidth 1280, h is 125 and the rectangle starts at
    // (0, 685), 1275 wide and 181 high. With clientHeight 600 the eighth is 75, so h is 100.
    const int h = std::max(g.clientHeight / 8, 100);
    return QRect(0, g.areaHeight - h - 90, std::max(0, g.clientWidth - 5), h + 56);
}

void TMDIChild::ContextMenuAt(const QPoint& pos) {
    const QModelIndex index = grid_->indexAt(pos);
    if (!index.isValid()) return;
    clickedCol_ = index.column();
    // A row without a live item gets no menu, except when the model has no items at all: the menu
    // must still open in an empty window so that something can be added.
    if (!model_->LiveItem(index.row()) && model_->RowCountOfItems() != 0) return;
    // The row becomes current before the menu opens, because the state computed on opening is that
    // of CurrentItem().
    SetCurrentRow(index.row());
    QPoint at = grid_->viewport()->mapToGlobal(pos);
    if (favourites_) at.ry() += 26;
    popupMenu1_->popup(at);
}

void TMDIChild::HeaderMenuAt(const QPoint& pos) {
    // The logical index is stored, not the position on screen, as HideColumn uses it as an index
    // into the column list. Beside the sections it is -1 and no menu opens.
    clickedCol_ = grid_->Header()->logicalIndexAt(pos);
    if (clickedCol_ < 0) return;
    colHide_->setEnabled(true);
    QPoint at = grid_->Header()->mapToGlobal(pos);
    if (favourites_) at.ry() += 26;
    popupMenu2_->popup(at);
}

// ---------------------------------------------------------------- sorting and columns

void TMDIChild::SortByColumn(int column) {
    if (column < 0 || size_t(column) >= model_->Columns().size()) return;
    const TItem* current = CurrentItem();
    // The current item is remembered by number, because its row changes with the sort; 0 means
    // there was none.
    sortItem_ = current ? current->ObjID : 0;
    // Must come before sortColumn_ is replaced, since it compares with the old one. Repeated
    // clicks on column 3 give ascending, descending, ascending; a click on another column starts
    // with ascending.
    sortOrder_ = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = column;
    grid_->Header()->setSortIndicator(column, sortOrder_);
    model_->sort(column, sortOrder_);
    if (sortItem_) {
        const int row = model_->RowOfId(sortItem_);
        if (row >= 0) SetCurrentRow(row);
    }
}

void TMDIChild::HideColumn(int logical) {
    TColList& list = model_->EditColumns();
    if (logical < 0 || size_t(logical) >= list.size()) return;
    // The list is changed first and ApplyColumnVisibility then carries it over to the grid; the
    // dirty flag records that the layout differs from the saved one.
    SetColVisible(list, size_t(logical), false);
    ApplyColumnVisibility();
    layoutDirty_ = true;
}

void TMDIChild::ShowHiddenColumns() {
    if (TColShowDlg::Run(this) == TColShowDlg::mrOk) layoutDirty_ = true;
}

void TMDIChild::ArrangeColumns() {
    if (TColumnDlg::Run(this) == TColumnDlg::mrOk) layoutDirty_ = true;
}

void TMDIChild::ColumnsByDefault() {
    // The order matters: LayoutOfList reads the widths and places from the list, so the list must
    // hold the defaults before the layout is made from it and applied.
    RestoreDefaultColumns(model_->EditColumns());
    ApplyLayout(LayoutOfList(model_->Columns(), NumColWidth));
    ApplyColumnVisibility();
    FillGrid(FillDefault);
}

// ---------------------------------------------------------------- sheets

void TMDIChild::AddSheet() {
    if (!favourites_) return;
    std::vector<std::string> sheets;
    for (int i = 0; i < tabPanel_->count(); ++i) sheets.push_back(tabPanel_->tabText(i).toStdString());
    const std::string name = NewSheetName(sheets, Str(798));
    // Taken before the tab is added, so it is the new tab's index: with three tabs the new one
    // gets position 3.
    const int position = tabPanel_->count();
    tabPanel_->addTab(Q(name));
    host_.SaveTab(name, position);
}

void TMDIChild::RenameSheet() {
    if (!favourites_ || !tabPanel_->isVisible() || tabPanel_->count() == 0) return;
    const int tab = tabPanel_->currentIndex();
    const std::string old = tabPanel_->tabText(tab).toStdString();
    const QPointer<TMDIChild> self(this);
    std::string name = TChangeTab::ShowDlg(old, this);
    if (!self || name == NoSheet) return;
    // The names are read after the dialog, whose loop may have let the tabs change.
    std::vector<std::string> sheets;
    for (int i = 0; i < tabPanel_->count(); ++i) sheets.push_back(tabPanel_->tabText(i).toStdString());
    switch (CheckSheetName(name, sheets)) {
        case SheetNameFault::None: break;
        case SheetNameFault::Duplicate: MsgBox(Str(804), Str(796), MB_ICONERROR); return;
        default: MsgBox(SheetRefusal().toStdString(), Str(796), MB_ICONERROR); return;
    }
    const QString trimmed = Q(name).trimmed();
    name = trimmed.toStdString();
    // The host is asked first; if it refuses, the tab, the item assignments and the current sheet
    // all keep the old name.
    if (!host_.RenameTab(old, name)) {
        MsgBox(SheetRefusal().toStdString(), Str(796), MB_ICONERROR);
        return;
    }
    // Items refer to their sheet by name, so each one on the old sheet has to be renamed too or it
    // would belong to no tab.
    for (auto& [id, sheet] : sheets_)
        if (sheet == old) sheet = name;
    // The tab is found again by its old name. If it has gone, find gives the end, the index equals
    // the tab count and the next line changes nothing.
    const int now = std::find(sheets.begin(), sheets.end(), old) - sheets.begin();
    if (now < tabPanel_->count()) tabPanel_->setTabText(now, trimmed);
    if (sheet_ == old) {
        sheet_ = name;
        // The sheet's columns live in a section named after it: they move
        // with the name, or the next fill would show the defaults.
        section_ = SectionNow();
        WriteLayout();
    }
}

void TMDIChild::DeleteSheet(int tab) {
    if (!favourites_ || !tabPanel_->isVisible() || tab < 0 || tab >= tabPanel_->count()) return;
    // The sheet is the one shown while the question is asked.
    if (tab != tabPanel_->currentIndex()) tabPanel_->setCurrentIndex(tab);
    const std::string name = tabPanel_->tabText(tab).toStdString();
    const QPointer<TMDIChild> self(this);
    if (MsgBox(Str(797), Str(796), MB_YESNO | MB_ICONWARNING) != IDYES || !self) return;
    // The tab is looked up by name after the question, since its index may have shifted; if it no
    // longer exists, nothing is deleted.
    int index = -1;
    for (int i = 0; i < tabPanel_->count(); ++i)
        if (tabPanel_->tabText(i).toStdString() == name) index = i;
    if (index < 0) return;
    // The numbers are copied first, so the loop below does not walk sheets_ while SetFavourite may
    // be causing changes to it.
    std::vector<uint32_t> ids;
    for (const auto& [id, sheet] : sheets_)
        if (sheet == name) ids.push_back(id);
    for (uint32_t id : ids) {
        sheets_[id] = NoSheet;
        if (auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, id))) instrument->SetFavourite(false);
    }
    // SetFavourite runs code outside this window, so the window's existence is checked again
    // before its columns are touched.
    if (!self) return;
    // The defaults are written while section_ has not yet been switched by the refill below, so
    // the layout saved under it does not outlive the sheet.
    RestoreDefaultColumns(model_->EditColumns());
    ApplyLayout(LayoutOfList(model_->Columns(), NumColWidth));
    ApplyColumnVisibility();
    WriteLayout();
    host_.RemoveTab(name);
    {
        // Without the blocker the tab bar would announce a new current tab during the removal,
        // before the positions and sheet_ are in order.
        const QSignalBlocker quiet(tabPanel_);
        tabPanel_->removeTab(index);
    }
    // Tabs behind the removed one move down: after deleting B from A, B, C, the position of C goes
    // from 2 to 1, so the positions are stored anew.
    SaveTabPositions();
    if (tabPanel_->count() > 0) {
        // With the signals blocked nobody else reports the new current tab, so sheet_ is set by
        // hand before the grid is filled for it.
        sheet_ = tabPanel_->tabText(tabPanel_->currentIndex()).toStdString();
        FillGrid(FillKeep);
    } else {
        sheet_ = NoSheet;
    }
}

void TMDIChild::SaveTabPositions() {
    // The old positions are cleared first, then the tabs are saved from 0 in their present order,
    // so no position of a removed or moved tab remains.
    host_.CleanTabPos();
    for (int i = 0; i < tabPanel_->count(); ++i) host_.SaveTab(tabPanel_->tabText(i).toStdString(), i);
}
