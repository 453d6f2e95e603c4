// The grid window: construction, fills, the row notices, the caption,
// paging, search and the timers.
#include "grids/ChildWin.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVarLengthArray>
#include <QVBoxLayout>

#include "core/Column.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/MainServices.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "grids/GridCells.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"
#include "market/InstrOwner.h"
#include "market/Accounts.h"
#include "market/Instrument.h"
#include "market/Transit.h"
#include "ui/QtText.h"

namespace {

TWndInfo* Required(TWndInfo* info) {
    if (!info) throw Exception("NULL WndInfo in TMDIChild constructor");
    return info;
}

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t n) {
    size_t pos = 0, count = 0;
    while (pos < text.size() && count < n) {
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        pos += b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        ++count;
    }
    return text.substr(0, std::min(pos, text.size()));
}

}  // namespace

// ---------------------------------------------------------------- construction

TMDIChild::TMDIChild(IGridHost& host, uint32_t ownerFilter, TItemGroup* group, TWndInfo* info, QWidget* parent)
    : QWidget(parent),
      host_(host),
      info_(Required(info)),
      group_(group),
      groupId_(group ? group->GID : 0),
      ownerFilter_(ownerFilter),
      wndType_(info->Type()),
      favourites_(group && group->GID == FavouritesGid) {
    setObjectName(QStringLiteral("MDIChild%1").arg(wndType_));
    model_ = new TGridModel(wndType_, this);
    BuildWidgets();
    model_->SetFonts(font());
    model_->SetRowNumbers([this](const TItem* item) {
        // Each item shows its place in the window's list, also where a
        // filter leaves gaps; a sheet numbers its own instruments.
        if (favourites_) return model_->RowOf(item) + 1;
        return IndexOf(item) + 1;
    });
    model_->Context() = CellContext();
    BuildColumns();
    BuildMenus();
    BuildTabs();
    SetMenuCaption();
    // No column is sorted yet; quotes windows never show the indicator.
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->horizontalHeader()->setSortIndicatorShown(wndType_ != wtQuots && wndType_ != wtDirQuots);

    refillTimer_.setObjectName("RefillTimer");
    captionTimer_.setObjectName("CaptionTimer");
    childTimer_.setObjectName("ChildTimer");
    countDown_.setObjectName("CountDown");
    refillTimer_.setSingleShot(true);
    connect(&refillTimer_, &QTimer::timeout, this, [this] {
        if (refillDue_) FillGrid(FillKeep);
    });
    captionTimer_.setSingleShot(true);
    captionTimer_.setInterval(TGridModel::FlushMs);
    connect(&captionTimer_, &QTimer::timeout, this, [this] {
        if (captionDirty_) UpdateCaption();
    });
    connect(model_, &TGridModel::Flushed, this, [this] {
        if (captionDirty_) UpdateCaption();
    });
    childTimer_.setInterval(2000);
    connect(&childTimer_, &QTimer::timeout, this, &TMDIChild::ChildTimerTimer);
    childTimer_.start();
    countDown_.setInterval(1000);
    connect(&countDown_, &QTimer::timeout, this, &TMDIChild::CountDownTimer);
    // The count-down has work in the market-maker quotes window alone.
    if (wndType_ == wtMMQuots) countDown_.start();

    if (wndType_ == wtPosAccounts) RebuildInstrumentNames();
    FillGrid(FillFirst);
    SetText();
}

TMDIChild::~TMDIChild() {
    // The grid and its model are children, freed after this window's own
    // members: the grid goes first, and the model calls nothing of the
    // window any more, so that no paint or header reads a window half gone.
    delete grid_;
    grid_ = nullptr;
    model_->SetRowNumbers({});
    model_->Context().instrumentNames = {};
    model_->Context().instrumentDivMillion = {};
}

void TMDIChild::BuildWidgets() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    tabPanel_ = new QTabBar(this);
    tabPanel_->setObjectName("tab_panel");
    tabPanel_->setExpanding(false);
    tabPanel_->setDrawBase(true);
    tabPanel_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabPanel_->hide();
    column->addWidget(tabPanel_);

    pagePanel_ = new QWidget(this);
    pagePanel_->setObjectName("PagePanel");
    auto* paging = new QHBoxLayout(pagePanel_);
    paging->setContentsMargins(2, 1, 2, 1);
    paging->setSpacing(2);
    auto button = [&](QToolButton*& b, const char* name, const char* text, const char* hint) {
        b = new QToolButton(pagePanel_);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        paging->addWidget(b);
    };
    button(firstBtn_, "FirstBtn", "|<", "Первая  страница");
    button(prevBtn_, "PrevBtn", "<", "Предыдущая  страница");
    pageMemo_ = new QLineEdit(pagePanel_);
    pageMemo_->setObjectName("PageMemo");
    pageMemo_->setToolTip(QString::fromUtf8("Текущая страница"));
    pageMemo_->setAlignment(Qt::AlignCenter);
    pageMemo_->setFixedWidth(100);
    pageMemo_->installEventFilter(this);
    paging->addWidget(pageMemo_);
    button(nextBtn_, "NextBtn", ">", "Следующая  страница");
    button(lastBtn_, "LastBtn", ">|", "Последняя страница");
    paging->addStretch(1);
    pagePanel_->hide();
    column->addWidget(pagePanel_);
    connect(firstBtn_, &QToolButton::clicked, this, [this] { TurnPage(0); });
    connect(prevBtn_, &QToolButton::clicked, this, [this] {
        if (pageIndex_ > 0) TurnPage(pageIndex_ - 1);
    });
    connect(nextBtn_, &QToolButton::clicked, this, [this] {
        if (pageIndex_ < pageCount_ - 1) TurnPage(pageIndex_ + 1);
    });
    connect(lastBtn_, &QToolButton::clicked, this, [this] { TurnPage(pageCount_ - 1); });

    grid_ = new TGridView(paint_, this);
    grid_->setObjectName("sgList");
    // The window's keyboard is its grid's: a window given the focus puts
    // it on its rows, never on an edit of a panel it keeps hidden.
    setFocusProxy(grid_);
    grid_->setModel(model_);
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    column->addWidget(grid_, 1);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid()) return;
                selectedRow_ = current.row();
                UpdateCurInstr();
            });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && model_->LiveItem(index.row())) RunEntry(mpDef);
    });
    connect(grid_, &QWidget::customContextMenuRequested, this, &TMDIChild::ContextMenuAt);
    connect(grid_->Header(), &QWidget::customContextMenuRequested, this, &TMDIChild::HeaderMenuAt);
    connect(grid_->Header(), &TGridHeader::ButtonClicked, this, [this](int logical) {
        clickedCol_ = logical;
        HideColumn(logical);
    });
    connect(grid_->Header(), &QHeaderView::sectionClicked, this, &TMDIChild::SortByColumn);
    connect(grid_->Header(), &QHeaderView::sectionMoved, this, [this] {
        if (!applyingLayout_) layoutDirty_ = true;
    });
    connect(grid_->Header(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (applyingLayout_ || size <= 0) return;
        TColList& list = model_->EditColumns();
        if (logical >= 0 && size_t(logical) < list.size()) list[size_t(logical)].CurWidth = std::max(size, MinColWidth);
        layoutDirty_ = true;
    });

    searchFooter_ = new QWidget(this);
    searchFooter_->setObjectName("SearchFooter");
    auto* search = new QHBoxLayout(searchFooter_);
    search->setContentsMargins(2, 1, 2, 1);
    search->setSpacing(4);
    searchClose_ = new QToolButton(searchFooter_);
    searchClose_->setObjectName("SearchClose");
    searchClose_->setText(QString::fromUtf8("×"));
    searchClose_->setAutoRaise(true);
    search->addWidget(searchClose_);
    searchEdit_ = new QLineEdit(searchFooter_);
    searchEdit_->setObjectName("SearchEdit");
    search->addWidget(searchEdit_, 1);
    findNext_ = new QPushButton(searchFooter_);
    findNext_->setObjectName("FindNext");
    findPrev_ = new QPushButton(searchFooter_);
    findPrev_->setObjectName("FindPrev");
    highlight_ = new QCheckBox(searchFooter_);
    highlight_->setObjectName("Highlight");
    matchCase_ = new QCheckBox(searchFooter_);
    matchCase_->setObjectName("MatchCase");
    for (QWidget* w : {static_cast<QWidget*>(findNext_), static_cast<QWidget*>(findPrev_),
                       static_cast<QWidget*>(highlight_), static_cast<QWidget*>(matchCase_)})
        search->addWidget(w);
    searchFooter_->hide();
    column->addWidget(searchFooter_);
    connect(searchEdit_, &QLineEdit::textChanged, this, &TMDIChild::SearchChanged);
    connect(searchClose_, &QToolButton::clicked, this, &TMDIChild::CloseSearch);
    connect(findNext_, &QPushButton::clicked, this, [this] { FindInPage(true); });
    connect(findPrev_, &QPushButton::clicked, this, [this] { FindInPage(false); });
    auto repaintMarks = [this] {
        paint_.highlight = highlight_->isChecked() ? searchEdit_->text() : QString();
        paint_.matchCase = matchCase_->isChecked();
        grid_->viewport()->update();
    };
    connect(highlight_, &QCheckBox::toggled, this, repaintMarks);
    connect(matchCase_, &QCheckBox::toggled, this, repaintMarks);
    connect(searchEdit_, &QLineEdit::textChanged, this, repaintMarks);
}

void TMDIChild::BuildTabs() {
    if (favourites_) {
        if (TItemGroup* g = Group()) g->SortFavourites();
        for (const std::string& sheet : host_.LoadTabs()) tabPanel_->addTab(Q(sheet));
        tabPanel_->setMovable(true);
        tabPanel_->setTabsClosable(true);
        tabPanel_->show();
        connect(tabPanel_, &QTabBar::tabMoved, this, [this] { SaveTabPositions(); });
        connect(tabPanel_, &QTabBar::tabCloseRequested, this, &TMDIChild::DeleteSheet);
        connect(tabPanel_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            const int tab = tabPanel_->tabAt(pos);
            if (tab >= 0 && tab != tabPanel_->currentIndex()) tabPanel_->setCurrentIndex(tab);
            tabMenu_->popup(tabPanel_->mapToGlobal(pos));
        });
    } else if (wndType_ == wtDeals) {
        for (const char* sheet : {DealSheetAll, DealSheetT0, DealSheetT2}) tabPanel_->addTab(sheet);
        tabPanel_->show();
    }
    if (tabPanel_->isVisible() || favourites_ || wndType_ == wtDeals) {
        tabPanel_->setVisible(true);
        if (wndType_ == wtDeals) sheet_ = DealSheetAll;
        connect(tabPanel_, &QTabBar::currentChanged, this, &TMDIChild::SwitchSheet);
    }
}

void TMDIChild::SwitchSheet(int tab) {
    if (tab < 0) return;
    sheet_ = tabPanel_->tabText(tab).toStdString();
    FillGrid(FillKeep);
}

bool TMDIChild::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) ConnectSubWindow();
    return QWidget::event(e);
}

void TMDIChild::ConnectSubWindow() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub == subWindow_) return;
    subWindow_ = sub;
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if ((before & Qt::WindowActive) != (now & Qt::WindowActive)) SetActiveState(now & Qt::WindowActive);
    });
    if (wndType_ == wtMessages) {
        // The messages window has no close box and sits at the bottom of the area.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->installEventFilter(this);
    }
    sub->setWindowTitle(windowTitle());
}

void TMDIChild::SetActiveState(bool active) {
    paint_.windowActive = active;
    if (active) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->isMinimized()) sub->showNormal();
        // The area says which child is active only once every child has
        // heard of the change, and the main window, told meanwhile, may
        // forget the instrument while it has no active child: this one
        // tells its instrument once the change is complete.
        QMetaObject::invokeMethod(this, [this] { UpdateCurInstr(true); }, Qt::QueuedConnection);
    }
    grid_->viewport()->update();
}

TCellContext TMDIChild::CellContext() const {
    TCellContext ctx;
    ctx.wndType = wndType_;
    ctx.userKind = ::UserType();
    ctx.allTradeAccountsShown = host_.AllTradeAccountsShown();
    ctx.serverTime = host_.ServerTime();
    ctx.facts = host_.Facts();
    if (wndType_ == wtPosAccounts) {
        ctx.instrumentNames = [this](const std::string& code) { return InstrumentNames(code); };
        ctx.instrumentDivMillion = [this](const std::string& code) { return millionCodes_.count(code) > 0; };
    }
    return ctx;
}

// ---------------------------------------------------------------- what the main window asks

std::string TMDIChild::WindowKey() const {
    if (TItemGroup* g = Group()) return g->Path();
    return std::to_string(wndType_);
}

bool TMDIChild::ShowsGroup(const TItemGroup* group) const {
    if (!group) return false;
    if (groupId_) return group->GID == groupId_;
    return info_->HasGroup(group->GID);
}

TItemGroup* TMDIChild::Group() const {
    // A group that is gone (reset while its window waits to close) is none.
    if (!group_) return nullptr;
    const auto& groups = GroupMap();
    const auto it = groups.find(groupId_);
    return it != groups.end() && it->second == group_ ? group_ : nullptr;
}

int TMDIChild::HelpContext() const { return info_->HelpContext(); }

void TMDIChild::SetMenuCaption() {
    try {
        itemMenu_->setTitle(Q(ElementName(wndType_)));
    } catch (...) {
        itemMenu_->setTitle(QString::number(wndType_));
    }
}

void TMDIChild::SetText() {
    SetMenuCaption();
    model_->TitlesChanged();
    searchClose_->setToolTip(Q(Str(203)));
    highlight_->setToolTip(Q(Str(201)));
    findNext_->setToolTip(Q(Str(197)));
    findPrev_->setToolTip(Q(Str(199)));
    findNext_->setText(Q(Str(196)));
    findPrev_->setText(Q(Str(198)));
    highlight_->setText(Q(Str(200)));
    matchCase_->setText(Q(Str(202)));
    colHide_->setText(Q(Str(186)));
    colShow_->setText(Q(Str(187)));
    arrCols_->setText(Q(Str(188)));
    byDefault_->setText(Q(Str(189)));
    bySearch_->setText(Q(Str(195)));
    addTab_->setText(Q(Str(801)));
    changeTab_->setText(Q(Str(803)));
    delTab_->setText(Q(Str(802)));
    ApplyMenuState(MenuState(), false);
    UpdateCaption();
    Refill();
}

void TMDIChild::Refill() { ScheduleRefill(); }

void TMDIChild::RunScheduledRefill() {
    if (refillDue_) FillGrid(FillKeep);
}

void TMDIChild::ScheduleRefill() {
    refillDue_ = true;
    if (refillTimer_.isActive()) return;
    // A window whose fills are costly refills less often: at most a fifth
    // of the time goes to them.
    qint64 wait = 0;
    if (sinceRefill_.isValid()) wait = std::clamp<qint64>(4 * refillCostMs_ - sinceRefill_.elapsed(), 0, 2000);
    refillTimer_.start(int(wait));
}

void TMDIChild::CloseChild(bool saveLayout) {
    saveLayoutOnClose_ = saveLayout;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TMDIChild::CloseByUser() {
    if (ClosesByUser()) CloseChild(true);
}

bool TMDIChild::ClosesByUser() const { return (groupId_ != 0 || ownerFilter_ != 0) && !favourites_; }

void TMDIChild::closeEvent(QCloseEvent* e) {
    if (saveLayoutOnClose_) {
        host_.SavePlacement(this);
        SaveLayout();
    }
    saveLayoutOnClose_ = false;
    refillTimer_.stop();
    childTimer_.stop();
    countDown_.stop();
    e->accept();
}

void TMDIChild::BeforeInvalidate() {
    // Items freed in bulk (a group's items) are told by a repaint alone.
    bool gone = false;
    for (int row = model_->RowCountOfItems() - 1; row >= 0; --row)
        if (model_->StoredItem(row) && !model_->LiveItem(row)) {
            model_->RemoveRow(row);
            gone = true;
        }
    if (gone) {
        MarkCaption();
        ScheduleRefill();
    }
}

void TMDIChild::RecolorGrid() {
    paint_.gradationOff = host_.GradationOff();
    grid_->viewport()->update();
}

TItem* TMDIChild::CurrentItem() const {
    if (ItemCount() == 0) return nullptr;
    return model_->LiveItem(CurrentRow());
}

// ---------------------------------------------------------------- items

int TMDIChild::ItemCount() const {
    if (groupId_ == 0) return info_->Count();
    TItemGroup* g = Group();
    if (!g) return 0;
    return groupId_ == gidTrdAccounts ? info_->Count() : g->ShownCount();
}

TItem* TMDIChild::ItemAt(int index) const {
    if (index < 0) return nullptr;
    if (groupId_ == 0 || groupId_ == gidTrdAccounts) return index < info_->Count() ? info_->Item(index) : nullptr;
    TItemGroup* g = Group();
    if (!g) return nullptr;
    // Most groups show every item they list: then the list's own order.
    if (g->ShownCount() == g->GetCount()) return index < g->GetCount() ? g->Item(index) : nullptr;
    return g->ShownItemAt(index);
}

int TMDIChild::IndexOf(const TItem* item) const {
    if (!item) return -1;
    if (groupId_ == 0 || groupId_ == gidTrdAccounts) return info_->IndexOf(item);
    TItemGroup* g = Group();
    if (!g) return -1;
    if (!favourites_) return g->ShownIndexOf(item);
    // The favourites window counts the items on its sheet.
    int before = 0;
    const std::string sheet = sheet_;
    for (TItem* other : g->Items()) {
        if (other == item) return before;
        const auto it = sheets_.find(other->ObjID);
        if (it != sheets_.end() && it->second == sheet) ++before;
    }
    return 0;
}

std::string TMDIChild::SheetOf(const TItem* item) const {
    if (!item) return NoSheet;
    const auto it = sheets_.find(item->ObjID);
    return it == sheets_.end() ? std::string(NoSheet) : it->second;
}

int TMDIChild::CurrentRow() const {
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TMDIChild::SetCurrentRow(int row) {
    if (row < 0) return;
    // A window whose rows went (its table made again) is filled row by row
    // in the same turn of the event loop: the row asked stays the current
    // one while they come, wherever the first of them is placed.
    askedRow_ = model_->RowCountOfItems() == 0 ? row : -1;
    if (askedRow_ >= 0) QTimer::singleShot(0, this, [this] { askedRow_ = -1; });
    MakeCurrent(row);
}

void TMDIChild::MakeCurrent(int row) {
    if (row >= model_->rowCount()) {
        // No such row yet: the next fill makes it current.
        selectedRow_ = row;
        return;
    }
    const int column = std::max(0, grid_->currentIndex().column());
    const QModelIndex index = model_->index(row, std::min(column, std::max(0, model_->columnCount() - 1)));
    grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectedRow_ = row;
    UpdateCurInstr();
}

void TMDIChild::UpdateCurInstr(bool force) {
    if (!host_.IsActiveChild(this)) return;
    TItem* current = CurrentItem();
    TItem* instrument = nullptr;
    try {
        switch (wndType_) {
            case wtInstruments: instrument = current; break;
            case wtPosAccounts:
            case wtRepoInfo:
            case wtMMQuots: instrument = current ? current->OwnerInstrument() : nullptr; break;
            case wtTransit:
                if (const auto* transit = dynamic_cast<const TTransit*>(current))
                    instrument = FindItem(wtInstruments, transit->InstrumentId);
                break;
            default:
                if (current) {
                    instrument = current->OwnerOfType(wtInstruments);
                } else if (TItemGroup* g = Group(); g && g->Owner() && g->Owner()->WndType() == wtInstruments) {
                    instrument = g->Owner();
                }
        }
    } catch (...) {
        instrument = nullptr;
    }
    // The main window hears of the instrument when this window's changes
    // (or the window becomes the active one), not at every update of its row.
    const uint32_t id = instrument ? instrument->ObjID : 0;
    // Connecting or disconnecting the instrument changes what may be
    // traded on it: the main window's commands are set again.
    const bool active = instrument && instrument->IsActive();
    if (!force && instrument == curInstr_ && id == curInstrId_ && active == curInstrActive_) return;
    curInstr_ = instrument;
    curInstrId_ = id;
    curInstrActive_ = active;
    host_.SetCurInstr(instrument);
}

// ---------------------------------------------------------------- fills

bool TMDIChild::HoldBack() const { return SessionContext().FullUpdateRunning() && !MainServices().Hidden(); }

bool TMDIChild::FilteredView() const {
    return (ownerFilter_ != 0 && (wndType_ == wtUsers || wndType_ == wtFirms)) ||
           (wndType_ == wtDeals && sheet_ != NoSheet && sheet_ != DealSheetAll) || favourites_;
}

int TMDIChild::SourceCount() const { return searchText_.empty() ? ItemCount() : filteredCount_; }

void TMDIChild::RebuildSearch() {
    const std::string upper = UpperText(searchText_);
    const int sortCode = sortColumn_ >= 0 && size_t(sortColumn_) < model_->Columns().size()
                             ? model_->Columns()[size_t(sortColumn_)].ColId
                             : 0;
    TItemGroup* g = Group();
    auto find = [&](uint32_t id) -> TItem* { return g ? g->FindById(id) : info_->FindById(id); };
    std::vector<uint32_t> result;
    const TCellContext& cells = model_->Context();
    TSearchBatch batch(cells, sortCode, upper, result);
    if (!filteredFor_.empty() && upper.starts_with(filteredFor_) && filteredStamp_ == notices_ &&
        filteredSortCode_ == sortCode) {
        // Nothing changed since, and a longer text only narrows the result.
        for (uint32_t id : filtered_)
            if (const TItem* item = find(id)) batch.Offer(item);
    } else if (groupId_ == 0 || groupId_ == gidTrdAccounts) {
        // Every item in window order (ItemAt's), walked along the list.
        for (const TItem* item : info_->Items()) batch.Offer(item);
    } else if (g) {
        const bool all = g->ShownCount() == g->GetCount();
        for (const TItem* item : g->Items())
            if (all || item->IsShown()) batch.Offer(item);
    }
    batch.Flush();
    filtered_ = std::move(result);
    filteredFor_ = upper;
    filteredStamp_ = notices_;
    filteredSortCode_ = sortCode;
    filteredCount_ = int(filtered_.size());
}

std::vector<TItem*> TMDIChild::BuildPage() {
    std::vector<TItem*> rows;
    filteredCount_ = 0;
    const int count = ItemCount();
    if (count == 0) return rows;
    TItemGroup* g = Group();
    if (!searchText_.empty()) RebuildSearch();
    const int n = searchText_.empty() ? count : filteredCount_;
    if (wndType_ == wtDeals)
        PageOfDeals(rows, g, n);
    else if (favourites_)
        PageOfSheet(rows, g, n);
    else
        PageOfList(rows, g, n);
    return rows;
}

TItem* TMDIChild::PageSource(TItemGroup* g, int i) const {
    if (searchText_.empty()) return ItemAt(i);
    const uint32_t id = filtered_[size_t(i)];
    return g ? g->FindById(id) : info_->FindById(id);
}

void TMDIChild::PageOfDeals(std::vector<TItem*>& rows, TItemGroup* g, int n) {
    // The tab's deals are numbered from 1 and the page takes its stretch of
    // them; the page count stays that of every deal of the window.
    const int start = pageIndex_ * GridPageSize;
    if (groupId_ == 0 && searchText_.empty()) {
        // Over every deal the tab's own index gives the page.
        dealSheet_.Ensure(*info_, sheet_);
        const int count = dealSheet_.Count();
        for (int k = start; k < std::min(count, start + GridPageSize); ++k) rows.push_back(dealSheet_.At(k));
        return;
    }
    // A search's result, or one instrument's deals: what the page is chosen
    // from was walked already, or is that instrument's alone.
    int accepted = 0;
    for (int i = 0; i < n && accepted < start + GridPageSize; ++i) {
        TItem* item = PageSource(g, i);
        if (!item || !DealOnSheet(*item, sheet_)) continue;
        ++accepted;
        if (accepted > start) rows.push_back(item);
    }
}

void TMDIChild::PageOfSheet(std::vector<TItem*>& rows, TItemGroup* g, int n) {
    sheets_ = host_.InstrumentSheets();
    for (int i = 0; i < n; ++i) {
        TItem* item = PageSource(g, i);
        if (item && SheetOf(item) == sheet_) rows.push_back(item);
    }
}

void TMDIChild::PageOfList(std::vector<TItem*>& rows, TItemGroup* g, int n) {
    if (!searchText_.empty()) pageCount_ = PageCountOf(filteredCount_);
    const int start = pageIndex_ * GridPageSize;
    const int end = std::min(start + GridPageSize, n);
    for (int i = start; i < end; ++i) {
        TItem* item = PageSource(g, i);
        if (item && PassesOwnerFilter(*item, wndType_, ownerFilter_)) rows.push_back(item);
    }
}

void TMDIChild::FillGrid(int mode) {
    refillDue_ = false;
    refillTimer_.stop();
    QElapsedTimer cost;
    cost.start();
    pageCount_ = PageCountOf(ItemCount());
    if (HoldBack()) {
        refillPending_ = true;
        UpdatePagePanel();
        return;
    }
    ColumnsForUser();
    model_->Context() = CellContext();
    paint_.gradationOff = host_.GradationOff();
    if (favourites_ && sheet_ == NoSheet && tabPanel_->count() > 0)
        sheet_ = tabPanel_->tabText(std::max(0, tabPanel_->currentIndex())).toStdString();
    const int remembered = selectedRow_;
    std::vector<TItem*> rows = BuildPage();
    if (pageIndex_ > 0 && pageCount_ == 1) {
        // One page left: the paging panel goes, and with it every way back
        // to the rows from a page past the last; the window shows its page.
        pageIndex_ = 0;
        rows = BuildPage();
    }
    UpdatePagePanel();
    model_->ResetRows(rows);

    const std::string section = SectionNow();
    if (mode == FillDefault) {
        section_ = section;
        WriteLayout();
    } else if (mode == FillFirst || section != section_) {
        if (layoutDirty_ && !section_.empty()) WriteLayout();
        section_ = section;
        LoadLayout();
    } else if (layoutDirty_) {
        WriteLayout();
    }
    if (sortColumn_ >= 0) model_->sort(sortColumn_, sortOrder_);
    // The row asked of the window while its rows were gone, else the row
    // selected last, whichever item the fill put there.
    const int asked = askedRow_;
    int row = remembered >= 0 && remembered < model_->rowCount() ? remembered : 0;
    if (asked >= 0) row = std::min(asked, std::max(0, model_->rowCount() - 1));
    SetCurrentRow(row);
    UpdateCaption();
    refillCostMs_ = cost.elapsed();
    sinceRefill_.restart();
}

void TMDIChild::SetPage(int index) {
    if (pageCount_ <= 1) return;
    TurnPage(std::clamp(index, 0, pageCount_ - 1));
}

void TMDIChild::TurnPage(int index) {
    if (pageCount_ == 1 || index == pageIndex_) return;
    pageIndex_ = index;
    FillGrid(FillKeep);
}

void TMDIChild::UpdatePagePanel() {
    pageMemo_->setText(Q(PageText(pageIndex_, pageCount_)));
    pagePanel_->setVisible(pageCount_ != 1);
}

// ---------------------------------------------------------------- the row notices

void TMDIChild::ItemAdded(TItem* item) {
    ++notices_;
    if (HoldBack()) {
        refillPending_ = true;
        dealSheet_.Invalidate();
        return;
    }
    if (wndType_ == wtDeals) dealSheet_.Added(*info_, item);
    if (favourites_) {
        const std::string sheet = host_.FindTabOfInstr(item->ObjID);
        sheets_[item->ObjID] = sheet;
        if (sheet == NoSheet || tabPanel_->count() == 0 ||
            sheet != tabPanel_->tabText(tabPanel_->currentIndex()).toStdString())
            return;
        // A new favourite is told twice: as an instrument of its group and as
        // a member of the favourites. It takes one row.
        if (model_->RowOf(item) >= 0) return;
    }
    const bool onSheet = wndType_ != wtDeals || DealOnSheet(*item, sheet_);
    pageCount_ = PageCountOf(ItemCount());
    MarkCaption();
    if (!searchText_.empty() || (pageCount_ > 1 && pageIndex_ == pageCount_ - 1)) {
        ScheduleRefill();
        return;
    }
    // An item the fill would leave out stays out (owner filter, deal tab).
    if (!PassesOwnerFilter(*item, wndType_, ownerFilter_)) return;
    if (!onSheet) return;
    if (host_.FirstUpdatePending()) {
        // Rows are placed afresh once the first update is over.
        ScheduleRefill();
        return;
    }
    switch (wndType_) {
        case wtSectors:
        case wtGroups:
        case wtTrdAccounts:
        case wtUsers:
        case wtInactiveOrders:
        case wtValuation:
            if (pageCount_ > 1) {
                ScheduleRefill();
                return;
            }
            break;
        case wtPosAccounts:
            if (!groupId_) return;
            break;
        default: break;
    }
    const int current = CurrentRow();
    InsertItem(item);
    KeepCurrentAcrossInsert(current);
    if (wndType_ == wtCommands) selectedRow_ = std::max(0, model_->RowOf(item));
    CurrentAfterInsert(item);
    UpdateCurInstr();
}

bool TMDIChild::InsertKeepsCurrentItem() const {
    if (sortColumn_ >= 0) return true;
    switch (wndType_) {
        case wtCashAccounts:
        case wtTrdAccounts:
        case wtDeals:
        case wtOrders:
        case wtRepoInfo:
        case wtMMQuots: return true;
        default: return false;
    }
}

void TMDIChild::KeepCurrentAcrossInsert(int before) {
    const int now = CurrentRow();
    if (now < 0 || now == before) return;
    if (InsertKeepsCurrentItem())
        selectedRow_ = now;  // the row went down with its item
    else if (before >= 0 && before < model_->rowCount())
        MakeCurrent(before);  // the cursor stays on its row, whichever item is there now
}

void TMDIChild::CurrentAfterInsert(const TItem* item) {
    // The first item of an empty window is its current one: the only row
    // there is, which nobody can take for another. A row asked of the empty
    // window stays current while the rows come, whichever goes before it.
    if (model_->RowCountOfItems() == 1 && model_->LiveItem(0) == item)
        MakeCurrent(0);
    else if (askedRow_ >= 0 && askedRow_ < model_->RowCountOfItems() && CurrentRow() != askedRow_)
        MakeCurrent(askedRow_);
}

void TMDIChild::InsertItem(TItem* item) {
    const int rows = model_->RowCountOfItems();
    if (FilteredView() && pageCount_ > 1) {
        // Positions of a filtered page are not those of the list.
        ScheduleRefill();
        return;
    }
    TItem* entering = item;
    int place = -1;
    if (FilteredView())
        place = FilteredPlace(item, rows);
    else if (!PlaceOnPage(item, rows, entering, place))
        return;
    if (sortColumn_ >= 0) {
        const Qt::SortOrder order = wndType_ == wtQuots ? Qt::AscendingOrder : sortOrder_;
        place = model_->SortedPlace(entering, sortColumn_, order);
    }
    model_->InsertRow(place, entering);
}

int TMDIChild::FilteredPlace(const TItem* item, int rows) const {
    // The rows are in window order: the place after the last row before it.
    const int p = IndexOf(item);
    int lo = 0, hi = rows;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (IndexOf(model_->LiveItem(mid)) < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TMDIChild::PlaceOnPage(TItem* item, int rows, TItem*& entering, int& place) {
    const int p = IndexOf(item);
    const int start = pageIndex_ * GridPageSize;
    if (p < 0 || p >= start + GridPageSize) return false;
    if (p < start) entering = ItemAt(start);
    if (!entering) return false;
    if (rows >= GridPageSize) {
        // The item the insert pushes off the page leaves it.
        const int off = model_->RowOf(ItemAt(start + GridPageSize));
        if (off >= 0)
            model_->RemoveRow(off);
        else
            model_->RemoveRow(model_->RowCountOfItems() - 1);
    }
    place = p < start ? 0 : p - start;
    if (place > model_->RowCountOfItems()) {
        ScheduleRefill();
        return false;
    }
    return true;
}

void TMDIChild::ItemChanged(TItem* item) {
    ++notices_;
    if (HoldBack()) {
        refillPending_ = true;
        return;
    }
    if (favourites_ && SheetOf(item) != sheet_) return;
    const int row = model_->RowOf(item);
    if (row < 0) return;
    // The item may show another instrument or account now.
    model_->RowLinksChanged(row);
    RowChanged(row, *item);
}

void TMDIChild::LinkedChanged(int wndType, uint32_t objId) {
    // A search may match what link columns show: its result is made anew.
    ++notices_;
    QVarLengthArray<int, 16> rows;
    model_->RowsShowing(wndType, objId, rows);
    if (rows.isEmpty()) return;
    if (HoldBack()) {
        refillPending_ = true;
        return;
    }
    for (const int row : rows)
        if (TItem* item = model_->LiveItem(row)) RowChanged(row, *item);
}

void TMDIChild::RowChanged(int row, TItem& item) {
    if ((wndType_ == wtInstruments || wndType_ == wtQuots) && model_->ShownColor(row) == ClGrey &&
        item.RowColor() != ClSilver) {
        // A row that comes back from grey may mean a full refresh runs: the
        // main window shows its please-wait dialog again, after this notice.
        // The row is not redrawn for it; the current row alone is, in the
        // current row's colours.
        if (!pleaseWaitPosted_) {
            pleaseWaitPosted_ = true;
            QMetaObject::invokeMethod(this, [this] {
                pleaseWaitPosted_ = false;
                host_.RequestPleaseWait();
            }, Qt::QueuedConnection);
        }
        if (row == CurrentRow()) {
            model_->MarkDirty(row);
            UpdateCurInstr();
        }
        return;
    }
    model_->MarkDirty(row);
    if (wndType_ == wtDepository) MarkCaption();
    if (row == CurrentRow()) UpdateCurInstr();
}

void TMDIChild::ItemDeleted(TItem* item) {
    ++notices_;
    MarkCaption();
    dealSheet_.Removed(item);
    // The row goes at once, held back or not: the item is freed after this.
    int row = model_->RowOf(item);
    if (row < 0 && pageIndex_ > 0 && searchText_.empty() && !FilteredView()) {
        // An item before the page pulls the page's first row onto the page
        // before it; the next fill brings the row that follows.
        const int start = pageIndex_ * GridPageSize;
        const int p = IndexOf(item);
        if (p >= 0 && p < start) {
            row = model_->RowOf(ItemAt(start));
            if (row >= 0) {
                model_->RemoveRow(row);
                refillOnTimer_ = true;
            }
            row = -1;
        }
    }
    if (info_->IsFiltered()) info_->RemoveItem(item, false);
    if (row < 0) return;
    const int current = CurrentRow();
    const bool several = model_->RowCountOfItems() > 1;
    model_->RemoveRow(row);
    if (several) refillOnTimer_ = true;
    // A row removed at or above the current one moves the current row up by
    // one, the current row itself included; the first row stays the first.
    if (several && current >= 0 && row <= current) MakeCurrent(std::max(0, current - 1));
    UpdateCurInstr();
}

// ---------------------------------------------------------------- caption

void TMDIChild::MarkCaption() {
    captionDirty_ = true;
    if (!captionTimer_.isActive()) captionTimer_.start();
}

void TMDIChild::UpdateCaption() {
    captionDirty_ = false;
    const int n = model_->RowCountOfItems() > 0 ? ItemCount() : 0;
    std::string title;
    try {
        title = Title(favourites_ ? wtFavourites : wndType_);
    } catch (...) {
        title = std::to_string(wndType_);
    }
    title += ": " + std::to_string(n);
    if (wndType_ == wtDepository) AppendOkCount(title);
    AppendOwner(title);
    if (quotCaption_) title = FirstChars(captionPrefix_ + ": " + std::to_string(n) + captionSuffix_, 255);
    const QString caption = Q(title);
    if (caption != windowTitle()) {
        setWindowTitle(caption);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(caption);
    }
    UpdatePagePanel();
}

void TMDIChild::AppendOkCount(std::string& title) {
    okCount_ = 0;
    model_->ForEachLive([this](int, TItem* item) {
        const TColumn1* col = item->FindCol(57);
        try {
            if (col && col->Text() == "Ok") ++okCount_;
        } catch (...) {
        }
    });
    if (okCount_) title += ", OK: " + std::to_string(okCount_);
}

void TMDIChild::AppendOwner(std::string& title) const {
    TItemGroup* g = Group();
    TItem* owner = g ? g->Owner() : nullptr;
    if (!owner) return;
    title += ": ";
    try {
        if (wndType_ != wtPosAccOpers) {
            title += owner->Name();
            return;
        }
        if (TItem* account = owner->OwnerOfType(wtTrdAccounts)) title += account->Name() + ": ";
        if (const TColumn1* col = owner->FindCol(9)) title += col->Text();
    } catch (...) {
    }
}

void TMDIChild::SetQuotCaption(const std::string& text, bool fixing) {
    // Asked at every update of the instrument and of its lines: a caption
    // that stays as it is is not made again.
    if (text.empty()) {
        if (!quotCaption_) return;
        quotCaption_ = false;
    } else {
        // The server's texts are only ever appended, never read as a pattern.
        std::string prefix = fixing ? "Фиксинг" : "Аукцион";
        std::string suffix;
        TItemGroup* g = Group();
        if (g && g->Owner()) suffix = " : " + g->Owner()->Name();
        suffix += " " + text;
        if (quotCaption_ && prefix == captionPrefix_ && suffix == captionSuffix_) return;
        captionPrefix_ = std::move(prefix);
        captionSuffix_ = std::move(suffix);
        quotCaption_ = true;
    }
    UpdateCaption();
}

// ---------------------------------------------------------------- timers

void TMDIChild::ChildTimerTimer() {
    if (refillOnTimer_) {
        refillOnTimer_ = false;
        ScheduleRefill();
    }
    // The names are made anew in slices of the instruments; the window
    // shows the last whole set meanwhile.
    if (wndType_ == wtPosAccounts && namesPass_.Start()) {
        nextNames_.clear();
        nextMillionCodes_.clear();
        NamesSliceRun();
    }
    UpdateCaption();
}

void TMDIChild::NamesSliceRun() {
    if (!NamesSlice()) QTimer::singleShot(0, this, [this] { NamesSliceRun(); });
}

void TMDIChild::CountDownTimer() {
    if (wndType_ != wtMMQuots) return;
    model_->Context().serverTime = host_.ServerTime();
    const int column = ColIndexOf(model_->Columns(), 246);
    model_->MarkColumnDirty(column);
}

void TMDIChild::RebuildInstrumentNames() {
    namesPass_.Stop();
    namesPass_.Start();
    nextNames_.clear();
    nextMillionCodes_.clear();
    for (bool over = false; !over;) over = NamesSlice();
}

bool TMDIChild::NamesSlice() {
    // A whole rebuild took the place of the pass this slice belonged to.
    if (!namesPass_.Running()) return true;
    // The list is found afresh each slice: a logout may have freed it since.
    const TWndInfo* instruments = TableWndInfo(wtInstruments, false);
    const bool over = !instruments || namesPass_.Slice(std::size_t(instruments->Count()), [&](std::size_t i) {
        const auto* instrument = dynamic_cast<const TInstrument*>(instruments->Item(int(i)));
        if (!instrument) return;
        if (DivIsMillion(*instrument)) nextMillionCodes_.insert(instrument->ExtCode);
        if (instrument->ExtCode.empty()) return;
        std::string& names = nextNames_[instrument->ExtCode];
        if (!names.empty()) names += " / ";
        names += instrument->ShortName;
    });
    if (!over) return false;
    namesPass_.Stop();
    instrumentNames_.swap(nextNames_);
    millionCodes_.swap(nextMillionCodes_);
    nextNames_.clear();
    nextMillionCodes_.clear();
    return true;
}

std::string TMDIChild::InstrumentNames(const std::string& extCode) const {
    const auto it = instrumentNames_.find(extCode);
    return it == instrumentNames_.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------- paging field and search

void TMDIChild::RestorePageMemo() {
    pageCount_ = PageCountOf(SourceCount());
    UpdatePagePanel();
}

void TMDIChild::PageMemoKey(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const auto page = PageOfEntry(pageMemo_->text().toStdString(), pageCount_);
        if (page) {
            pageIndex_ = *page;
            FillGrid(FillKeep);
        }
        RestorePageMemo();
        grid_->setFocus();
    }
}

void TMDIChild::SearchChanged(const QString& text) {
    searchText_ = text.toStdString();
    pageIndex_ = 0;
    if (ignoreSearchChange_) {
        ignoreSearchChange_ = false;
        return;
    }
    ScheduleRefill();
}

void TMDIChild::CloseSearch() {
    searchText_.clear();
    {
        const QSignalBlocker quiet(searchEdit_);
        searchEdit_->clear();
    }
    paint_.highlight.clear();
    pageIndex_ = 0;
    searchFooter_->hide();
    FillGrid(FillKeep);
    ignoreSearchChange_ = true;
    grid_->setFocus();
}

void TMDIChild::ToggleSearch() {
    if (searchFooter_->isVisible()) {
        CloseSearch();
        return;
    }
    searchFooter_->show();
    ignoreSearchChange_ = false;
    searchEdit_->setFocus();
}

void TMDIChild::FindInPage(bool forward) {
    const QString text = searchEdit_->text();
    if (text.isEmpty()) return;
    const Qt::CaseSensitivity cs = matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int rows = model_->RowCountOfItems();
    for (int row = CurrentRow() + (forward ? 1 : -1); row >= 0 && row < rows; row += forward ? 1 : -1)
        for (int c = 0; c < model_->columnCount(); ++c)
            if (!grid_->isColumnHidden(c) && model_->index(row, c).data().toString().contains(text, cs)) {
                SetCurrentRow(row);
                grid_->scrollTo(model_->index(row, c));
                return;
            }
}
