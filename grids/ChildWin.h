#pragma once
// TMDIChild: the one list window of the program. It shows the items of one
// window type, or of one group of them, one row per item and one column per
// display column, a page of at most 1000 rows at a time, and follows the
// server's updates row by row: the main window tells it of every item that
// comes, changes or goes, and of groups that are reset, through its
// IGridWindow.
//
// The grid is a table view over TGridModel, which holds the page shown. A
// change only marks its row (painted at the next frame); an add finds its
// place on the page by the items' order; a deletion takes its row out at
// once, since the item is freed right after. Whatever needs the whole page
// built again (a search, the last page, paged kinds of windows, many
// deletions) is only scheduled: the fill runs from the event loop, never
// inside a notice, no sooner after the last one than four times what that
// one took.
//
// The window also has the tabs of the favourites' user sheets and of the
// deals' settlement kinds, the paging panel, the search footer, the sort by
// a header click, the column layout kept in the settings file, the item
// menu with its context twin and keys, and the export to files.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "core/Exceptions.h"
#include "core/SlicedPass.h"
#include "grids/ColInfo.h"
#include "grids/ColumnLayout.h"
#include "grids/DealSheetIndex.h"
#include "grids/GridCells.h"
#include "grids/GridExport.h"
#include "grids/GridHost.h"
#include "grids/GridMenuState.h"
#include "grids/GridView.h"
#include "grids/GridWindow.h"

class QAction;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;
class TGridModel;
class TItem;
class TItemGroup;
class TWndInfo;

class TMDIChild : public QWidget, public IGridWindow {
    Q_OBJECT
public:
    //! Fill modes: the first fill, a refill keeping the layout, a fill with
    //! the default layout (written to the section).
    static constexpr int FillFirst = 2;
    static constexpr int FillKeep = 3;
    static constexpr int FillDefault = 0;
    //! The row-number column's width.
    static constexpr int NumColWidth = 45;

    //! A window over the list of a window type (info), of one group of it
    //! or of all its items; the owner filter narrows firms and users
    //! windows to one organisation or firm. A null list raises Exception
    //! "NULL WndInfo in TMDIChild constructor".
    TMDIChild(IGridHost& host, uint32_t ownerFilter, TItemGroup* group, TWndInfo* info, QWidget* parent = nullptr);
    ~TMDIChild() override;

    // ---- IGridWindow: what the main window asks
    int WndType() const override { return wndType_; }
    uint32_t GroupKey() const override { return groupId_; }
    //! The group's path, or the window type as text.
    std::string WindowKey() const override;
    bool ShowsGroup(const TItemGroup* group) const override;
    void ItemAdded(TItem* item) override;
    void ItemChanged(TItem* item) override;
    void ItemDeleted(TItem* item) override;
    //! An item that rows may show through link columns changed (an
    //! instrument, an account): the rows of the page that show it are
    //! redrawn as if they had changed.
    void LinkedChanged(int wndType, uint32_t objId) override;
    //! A full fill, scheduled.
    void Refill() override;
    void CloseChild(bool saveLayout) override;
    //! Window/Close: closes, saving, windows of a group or an owner but the favourites.
    void CloseByUser() override;
    bool ClosesByUser() const override;
    void SetText() override;
    void SetMenuCaption() override;
    QMenu* ItemMenu() const override { return itemMenu_; }
    int HelpContext() const override;
    bool RefillPending() const override { return refillPending_; }
    //! Rows whose item the list no longer holds leave at once (a group's
    //! items freed in bulk are told only by a repaint).
    void BeforeInvalidate() override;
    void SaveLayout() override;
    void RecolorGrid() override;
    TItem* CurrentItem() const override;
    //! The quote windows' call-auction and fixing caption; an empty text
    //! gives the window its own caption again.
    void SetQuotCaption(const std::string& text, bool fixing) override;

    // ---- export
    //! "Экспорт в файл": the save dialog, then the export.
    void ExportToFile();
    //! The export to a file in a form (TExportFilter) without the dialog.
    void ExportToFile(const std::string& fileName, int filter);
    //! The numbers of every item in window order (every page, no search).
    std::vector<uint32_t> ItemIds() const;
    //! The page as the grid shows it: visible columns in their order, with
    //! the row numbers.
    TTableExport GridTable() const;

    // ---- items
    int ItemCount() const;
    TItem* ItemAt(int index) const;
    //! The item's window position, -1 when absent.
    int IndexOf(const TItem* item) const;
    int FilteredCount() const { return filteredCount_; }
    //! The row made current (also by clicks). Asked of a window that has
    //! no rows (its table made again), the row is the current one as the
    //! rows come in the same turn of the event loop, and at the next fill.
    void SetCurrentRow(int row) override;
    //! The grid's current row, -1 when there is none.
    int CurrentRow() const;
    //! Passes the current row's instrument to the main window when it is
    //! another than this window passed last (always with `force`).
    void UpdateCurInstr(bool force = false);
    bool IsFavouritesWindow() const { return favourites_; }
    TItemGroup* Group() const;
    TWndInfo* Info() const { return info_; }
    uint32_t OwnerFilter() const { return ownerFilter_; }

    // ---- columns
    //! Entry i; another raises Exception "Wrong ACol in TMDIChild::ColInfo()".
    const TColInfo& ColInfo(int i) const;
    //! The code of entry i; another raises EMDIChildWrongCol.
    int ColumnIdAt(int i) const;
    //! The grid column (1-based, 0 the row numbers) showing a code: `start`
    //! when it does, else the first from 1; -1 when none.
    int GridColumnOf(int start, int code) const;
    TColList GetColList() const;
    void SetColList(const TColList& list);
    void ColumnsChanged() {}
    //! Hides and shows the grid's columns as the list says; the count shown.
    int ApplyColumnVisibility();
    //! The section the layout is kept in now.
    const std::string& ColumnSection() const { return section_; }

    // ---- state (the paging, search and sorting controls, and tests)
    void FillGrid(int mode);
    int PageIndex() const { return pageIndex_; }
    int PageCount() const { return pageCount_; }
    //! The page shown (from 0), kept within the pages there are.
    void SetPage(int index);
    //! What a paging button does: the page (as the button computed it) is
    //! filled when it is another one; nothing while there is one page.
    void TurnPage(int index);
    const std::string& Sheet() const { return sheet_; }
    const std::string& SearchText() const { return searchText_; }
    int SortColumn() const { return sortColumn_; }
    QString Caption() const { return windowTitle(); }
    bool RefillScheduled() const { return refillDue_; }
    //! Runs a scheduled fill now.
    void RunScheduledRefill();
    bool RefillOnTimer() const { return refillOnTimer_; }
    //! The 2-second and the 1-second timers' work.
    void ChildTimerTimer();
    void CountDownTimer();
    //! The sheet an instrument is on as the window last read it.
    std::string SheetOf(const TItem* item) const;

    // ---- commands
    TItemMenuState MenuState() const;
    //! Runs an entry of the item menu (as its action does), with a sub-entry
    //! where it has them; nothing unless the entry is shown and enabled.
    void RunEntry(int pos, int sub = -1, bool contextMenu = false);
    void DoItemCommand(int n);
    void ShowSubWindow(int i);
    void SortByColumn(int column);
    void HideColumn(int logical);
    void ShowHiddenColumns();
    void ArrangeColumns();
    void ColumnsByDefault();
    void ToggleSearch();
    void AddSheet();
    void RenameSheet();
    void DeleteSheet(int tab);
    void FindInPage(bool forward);

    // ---- widgets, for the column dialogs and tests
    TGridModel* Model() const { return model_; }
    TGridView* Grid() const { return grid_; }
    QTabBar* TabPanel() const { return tabPanel_; }
    QWidget* PagePanel() const { return pagePanel_; }
    QLineEdit* PageMemo() const { return pageMemo_; }
    QWidget* SearchFooter() const { return searchFooter_; }
    QLineEdit* SearchEdit() const { return searchEdit_; }
    QMenu* PopupMenu1() const { return popupMenu1_; }
    QMenu* PopupMenu2() const { return popupMenu2_; }
    QMenu* TabMenu() const { return tabMenu_; }
    QAction* MenuAction(int pos) const { return mm_[size_t(pos)]; }
    const TGridPaintState& PaintState() const { return paint_; }

    //! Where the messages window (type 17) sits in the MDI area: along its
    //! bottom, an eighth of the client high (at least 100) and 56 more.
    static QRect MessagesWindowRect(const TClientGeometry& geometry);

Q_SIGNALS:
    //! An export ended: ok, or the reason it failed.
    void ExportFinished(bool ok, const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TExportJob;

    void BuildWidgets();
    void BuildMenus();
    void BuildTabs();
    void ConnectSubWindow();
    void SetActiveState(bool active);
    TCellContext CellContext() const;
    bool HoldBack() const;
    void ScheduleRefill();
    //! The source of the rows: the search's result or every item.
    int SourceCount() const;
    void UpdatePagePanel();
    void UpdateCaption();
    //! The depository's count of rows whose state is "Ok", after the title.
    void AppendOkCount(std::string& title);
    //! The group's owner (a position's account and code), after the title.
    void AppendOwner(std::string& title) const;
    void MarkCaption();
    void InsertItem(TItem* item);
    //! The current row once an item took its row.
    void CurrentAfterInsert(const TItem* item);
    //! Where an item enters a filtered window's rows (they are in window order).
    int FilteredPlace(const TItem* item, int rows) const;
    //! Where an item enters the page and which item does (an item before the
    //! page pushes the page's first one in); false when none enters.
    bool PlaceOnPage(TItem* item, int rows, TItem*& entering, int& place);
    //! What a change of the row's item does once its row is found.
    void RowChanged(int row, TItem& item);
    bool FilteredView() const;
    std::vector<TItem*> BuildPage();
    //! The i-th item of the rows' source: the search's result or the list.
    TItem* PageSource(TItemGroup* group, int i) const;
    //! A page of each kind of window, of the source's first n items.
    void PageOfDeals(std::vector<TItem*>& rows, TItemGroup* group, int n);
    void PageOfSheet(std::vector<TItem*>& rows, TItemGroup* group, int n);
    void PageOfList(std::vector<TItem*>& rows, TItemGroup* group, int n);
    void RebuildSearch();
    //! The column list of the logged-in user's kind, measured in the grid's font.
    void BuildColumns();
    //! A window made while nobody was logged in has no columns: once a user
    //! is, it takes that user's, with the layout read again at the fill.
    void ColumnsForUser();
    //! The layout: the section's name for the present fill, loading and saving.
    std::string SectionNow() const;
    void LoadLayout();
    void WriteLayout();
    void ApplyLayout(const TGridLayout& layout);
    TGridLayout LayoutNow() const;
    void SaveTabPositions();
    //! What position accounts show of their instruments, by external code,
    //! made anew at the window's timer: no cell looks through the instruments.
    void RebuildInstrumentNames();
    //! The next slice of the names' pass; true when the pass is over and
    //! its names are in force.
    bool NamesSlice();
    void NamesSliceRun();
    std::string InstrumentNames(const std::string& extCode) const;
    void MakeCurrent(int row);
    //! An insert at or above the current row leaves the cursor on its row,
    //! but in a window sorted by the user and in the windows of accounts,
    //! deals, orders, repo obligations and market makers' quotes, whose
    //! current item goes down with its row.
    bool InsertKeepsCurrentItem() const;
    void KeepCurrentAcrossInsert(int before);
    void ContextMenuAt(const QPoint& pos);
    void HeaderMenuAt(const QPoint& pos);
    bool HandleKey(QKeyEvent* event);
    void PageMemoKey(QKeyEvent* event);
    void RestorePageMemo();
    void ApplyMenuState(const TItemMenuState& state, bool contextMenu);
    //! The context menu's two entries with submenus of their own.
    void ApplyTwinEntries(const TItemMenuState& state);
    void OtherClicked(int pos, int sub, bool contextMenu);
    void DealReport(bool all);
    void ShowAccountData();
    void PutOnSheet(int sheet);
    //! What makes a new item: the current item, or without one the prototype
    //! of the first registered type of the window's; none in the favourites
    //! window or while nobody is logged in.
    TItem* AddItemTarget() const;
    void AddItemCommand();
    void DeleteItemCommand();
    void SearchChanged(const QString& text);
    void CloseSearch();
    void SwitchSheet(int tab);

    IGridHost& host_;
    TWndInfo* info_;
    TItemGroup* group_;
    uint32_t groupId_;
    uint32_t ownerFilter_;
    int wndType_;
    bool favourites_;

    // State of the fills.
    std::string searchText_;
    std::string upperSearch_;
    //! The search's result as numbers (items are looked up again), and the
    //! text it was made for while nothing changed since.
    std::vector<uint32_t> filtered_;
    std::string filteredFor_;
    uint64_t filteredStamp_ = ~uint64_t(0);
    int filteredSortCode_ = 0;
    uint64_t notices_ = 0;
    int filteredCount_ = 0;
    //! The deals window over every deal: the deals of its tab, in order.
    TDealSheetIndex dealSheet_;
    int pageIndex_ = 0;
    int pageCount_ = 1;
    std::string sheet_ = "0";
    std::map<uint32_t, std::string> sheets_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    uint32_t sortItem_ = 0;
    int selectedRow_ = 0;
    //! The row asked of the window while it had none, -1 for none.
    int askedRow_ = -1;
    int clickedCol_ = -1;
    bool saveLayoutOnClose_ = true;
    bool refillPending_ = false;
    bool refillOnTimer_ = false;
    bool ignoreSearchChange_ = false;
    bool captionDirty_ = false;
    std::string captionPrefix_, captionSuffix_;
    bool quotCaption_ = false;
    int okCount_ = 0;

    // Scheduled fills.
    QTimer refillTimer_;
    bool refillDue_ = false;
    QElapsedTimer sinceRefill_;
    qint64 refillCostMs_ = 0;

    // The layout.
    //! The user kind the columns were made for; 0: nobody was logged in.
    int columnsKind_ = 0;
    std::string section_;
    bool layoutDirty_ = false;
    bool applyingLayout_ = false;

    // Position accounts: the instruments' short names by external code.
    std::map<std::string, std::string> instrumentNames_;
    //! The external codes of the instruments whose divisor is one million.
    std::set<std::string> millionCodes_;
    //! The names' pass of the timer, InstrumentSlice instruments a turn of
    //! the event loop, and what it gathered so far.
    static constexpr std::size_t InstrumentSlice = 500;
    TSlicedPass namesPass_{InstrumentSlice};
    std::map<std::string, std::string> nextNames_;
    std::set<std::string> nextMillionCodes_;

    QPointer<QWidget> subWindow_;
    TItem* curInstr_ = nullptr;
    uint32_t curInstrId_ = 0;
    //! The instrument passed on was connected (active) then.
    bool curInstrActive_ = false;
    TGridPaintState paint_;
    TGridModel* model_ = nullptr;
    TGridView* grid_ = nullptr;
    QTabBar* tabPanel_ = nullptr;
    QWidget* pagePanel_ = nullptr;
    QToolButton *firstBtn_ = nullptr, *prevBtn_ = nullptr, *nextBtn_ = nullptr, *lastBtn_ = nullptr;
    QLineEdit* pageMemo_ = nullptr;
    QWidget* searchFooter_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QToolButton* searchClose_ = nullptr;
    QPushButton *findNext_ = nullptr, *findPrev_ = nullptr;
    QCheckBox *highlight_ = nullptr, *matchCase_ = nullptr;
    QTimer childTimer_, countDown_, captionTimer_;
    bool pleaseWaitPosted_ = false;

    // Menus: the item menu's entries (shared by the context menu but for
    // Other1 and Other18, whose context twins carry sub-entries), the
    // sub-window entries, the column and tab menus.
    QMenu* itemMenu_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QMenu* popupMenu2_ = nullptr;
    QMenu* tabMenu_ = nullptr;
    QMenu* subWinMenu_ = nullptr;
    QMenu* pmOther1Menu_ = nullptr;
    QMenu* pmOther18Menu_ = nullptr;
    std::array<QAction*, MenuEntryCount> mm_{};
    QAction* pmOther1_ = nullptr;
    QAction* pmOther18_ = nullptr;
    std::array<QAction*, 10> subWin_{};
    QAction *colHide_ = nullptr, *colShow_ = nullptr, *arrCols_ = nullptr, *byDefault_ = nullptr, *bySearch_ = nullptr;
    QAction *addTab_ = nullptr, *changeTab_ = nullptr, *delTab_ = nullptr;
};
