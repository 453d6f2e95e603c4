// The grid windows' rows under the item framework's notices: every model
// under QAbstractItemModelTester while adds, changes, deletions, refills,
// pages and sorts come in a seeded random order; the page always the slice
// of the window's order it should be; the current item kept; changes
// coalesced; nothing drawn while a full update holds windows back; rows of
// deleted items gone before the items are freed; an item made where a
// deleted one was never taken for it; one item moving to its sorted place
// costs a row's removal and insertion, never a sort of the whole list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>
#include <QSignalSpy>
#include <QVarLengthArray>

#include "core/ColumnLink.h"
#include "core/ItemMemory.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"
#include "tests/grids/GridFakes.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace {

using gridtest::Column;
using gridtest::GridFixture;
using gridtest::GridItem;
using gridtest::RowIds;

class GridRows : public GridFixture {
protected:
    //! The numbers the page of a window over a list should show now.
    static std::vector<uint32_t> Expected(const TMDIChild& w) {
        std::vector<uint32_t> ids;
        const int start = w.PageIndex() * GridPageSize;
        for (int i = start; i < std::min(w.ItemCount(), start + GridPageSize); ++i) ids.push_back(w.ItemAt(i)->ObjID);
        return ids;
    }
    //! A firms group; firms of organisation 50 or 60 are added with AddFirm.
    TItemGroup* Firms() {
        organs_[0].ObjID = 50;
        organs_[1].ObjID = 60;
        return MakeGroup(4, wtFirms);
    }
    void AddFirm(TItemGroup& firms, uint32_t id, int key, uint32_t organ) {
        Add(firms, id, key, "", [&](GridItem& i) { i.organ = &organs_[organ == 50 ? 0 : 1]; });
    }
    //! True when `rows` lies in `all` in the same order.
    static bool InOrder(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& all) {
        size_t at = 0;
        for (uint32_t id : rows) {
            while (at < all.size() && all[at] != id) ++at;
            if (at == all.size()) return false;
            ++at;
        }
        return true;
    }

private:
    GridItem organs_[2] = {GridItem(nullptr, wtOrgans, 1), GridItem(nullptr, wtOrgans, 1)};
};

TEST_F(GridRows, RandomNoticesKeepEveryPageExact) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    TItemGroup* other = MakeGroup(101, wtOrders);
    std::mt19937 random(20240611);
    uint32_t next = 1;
    std::vector<uint32_t> live;
    for (int i = 0; i < 1100; ++i) {
        Add(*orders, next, int(random() % 5000));
        live.push_back(next++);
    }
    auto whole = Open(wtOrders);
    auto grouped = Open(wtOrders, orders);
    QAbstractItemModelTester wholeTester(whole->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester groupTester(grouped->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int step = 0; step < 400; ++step) {
        const int op = int(random() % 10);
        if (op < 4) {
            TItemGroup* into = random() % 4 == 0 ? other : orders;
            Add(*into, next, int(random() % 5000));
            if (into == orders) live.push_back(next);
            ++next;
        } else if (op < 6 && !live.empty()) {
            const size_t k = random() % live.size();
            orders->DeleteById(live[k], true);
            live.erase(live.begin() + long(k));
        } else if (op < 8 && !live.empty()) {
            auto* item = static_cast<GridItem*>(orders->FindById(live[random() % live.size()]));
            item->cells[3] = std::to_string(random() % 100);
            Change(*item);
        } else if (op == 8) {
            for (TMDIChild* w : {whole.get(), grouped.get()}) w->SetPage(int(random() % 2));
        } else {
            grouped->SortByColumn(int(random() % 3));
        }
        Settle(whole.get());
        Settle(grouped.get());
        // Between fills a page may lack rows that deletions pulled up, never
        // hold a wrong one or one out of order.
        ASSERT_TRUE(InOrder(RowIds(*whole), Expected(*whole))) << "step " << step;
        if (step % 25 == 0) {
            for (TMDIChild* w : {whole.get(), grouped.get()}) {
                w->ChildTimerTimer();
                Settle(w);
            }
            ASSERT_EQ(RowIds(*whole), Expected(*whole)) << "step " << step;
            std::vector<uint32_t> sortedExpected = Expected(*grouped), rows = RowIds(*grouped);
            std::sort(sortedExpected.begin(), sortedExpected.end());
            std::sort(rows.begin(), rows.end());
            ASSERT_EQ(rows, sortedExpected) << "step " << step;
        }
    }
}

// Rows inserted above the cursor: most windows leave the cursor on its row,
// now another item's; a window sorted by the user, and the windows of trade
// accounts, deals, orders, repo obligations and market makers' quotes keep
// the item that was current. A refill leaves the cursor on the row selected
// last.
TEST_F(GridRows, AnInsertAboveKeepsTheCurrentRowOrItsItemByWindowType) {
    struct Case {
        const char* name;
        int wndType;
        bool sorted;
        int row;          // the current row after the inserts
        uint32_t item;    // and its item
    };
    const Case cases[] = {
        {"InstrumentsKeepTheRow", wtInstruments, false, 5, 4},
        {"FirmsKeepTheRow", wtFirms, false, 5, 4},
        {"InstrumentsSortedByTheUserKeepTheItem", wtInstruments, true, 7, 6},
        {"OrdersKeepTheItem", wtOrders, false, 7, 6},
        {"DealsKeepTheItem", wtDeals, false, 7, 6},
        {"TradeAccountsKeepTheItem", wtTrdAccounts, false, 7, 6},
    };
    uint32_t gid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TItemGroup* group = nullptr;
        if (c.wndType == wtDeals) {
            group = MakeMarketChain(gid, gid).deals;
            gid += 10;
        } else {
            group = MakeGroup(gid++, c.wndType);
        }
        const auto named = [](int key) {
            char text[8];
            std::snprintf(text, sizeof text, "n%03d", key);
            return std::string(text);
        };
        for (uint32_t id = 1; id <= 10; ++id) Add(*group, id, int(id) * 10, named(int(id) * 10));
        auto w = Open(c.wndType, group);
        if (c.sorted) w->SortByColumn(ColIndexOf(w->Model()->Columns(), 2));
        w->SetCurrentRow(5);
        ASSERT_EQ(w->CurrentItem()->ObjID, 6u);
        Add(*group, 50, 5, named(5));
        Add(*group, 51, 15, named(15));
        Settle(w.get());
        ASSERT_EQ(RowIds(*w).size(), 12u);
        EXPECT_EQ(w->CurrentRow(), c.row);
        EXPECT_EQ(w->CurrentItem()->ObjID, c.item);
        if (c.wndType == wtInstruments) {
            EXPECT_EQ(host.curInstrId, c.item) << "the buy and sell keys act on the row's";
        }
        w->Refill();
        Settle(w.get());
        EXPECT_EQ(w->CurrentRow(), c.row) << "a refill";
        EXPECT_EQ(w->CurrentItem()->ObjID, c.item) << "a refill";
        w.reset();
        DropGroup(group);
    }
}

// A row removed at or above the current row moves the current row up by
// one, the current row itself included; a row below leaves it. The first
// row has none above it: the next one takes its place.
TEST_F(GridRows, ARowDeletedAtOrAboveTheCurrentOneMovesTheCurrentRowUp) {
    struct Case {
        int current;
        uint32_t deleted;
        uint32_t currentItem;
        int currentRow;
    };
    const Case cases[] = {
        {3, 5, 4, 3}, {3, 2, 4, 2}, {3, 4, 3, 2}, {0, 1, 2, 0}, {4, 5, 4, 3},
    };
    for (const Case& c : cases) {
        TItemGroup* orders = MakeGroup(100, wtOrders);
        for (uint32_t id = 1; id <= 5; ++id) Add(*orders, id, int(id));
        auto w = Open(wtOrders, orders);
        w->SetCurrentRow(c.current);
        Delete(*orders, c.deleted);
        ASSERT_NE(w->CurrentItem(), nullptr) << c.deleted;
        EXPECT_EQ(w->CurrentItem()->ObjID, c.currentItem) << c.deleted;
        EXPECT_EQ(w->CurrentRow(), c.currentRow) << c.deleted;
        EXPECT_TRUE(w->RefillOnTimer()) << c.deleted;
        w->ChildTimerTimer();
        Settle(w.get());
        EXPECT_EQ(w->CurrentItem()->ObjID, c.currentItem) << "the refill keeps it, " << c.deleted;
        w.reset();
        DropGroup(orders);
    }
}

TEST_F(GridRows, ADeletionEmptiesOnlyTheRowOfItsOwnItem) {
    TItemGroup* firms = Firms();
    AddFirm(*firms, 1, 1, 50);
    AddFirm(*firms, 2, 2, 60);
    auto w = Open(wtFirms, nullptr, 50);
    ASSERT_EQ(RowIds(*w), std::vector<uint32_t>{1});
    Delete(*firms, 2);
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>{1}) << "another item's deletion leaves the one row alone";
    Delete(*firms, 1);
    EXPECT_EQ(w->Model()->RowCountOfItems(), 0);
    EXPECT_EQ(w->Model()->rowCount(), 1) << "an empty window keeps one blank row";
    EXPECT_EQ(w->Model()->index(0, 0).data().toString(), " ");
}

TEST_F(GridRows, InsertsRespectTheOwnerFilter) {
    TItemGroup* firms = Firms();
    AddFirm(*firms, 1, 10, 50);
    auto w = Open(wtFirms, nullptr, 50);
    AddFirm(*firms, 2, 5, 60);
    AddFirm(*firms, 3, 20, 50);
    AddFirm(*firms, 4, 1, 50);
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{4, 1, 3}));
}

TEST_F(GridRows, ChangesAreCoalescedIntoOneSignalPerRun) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    std::vector<GridItem*> items;
    for (uint32_t id = 1; id <= 10; ++id) items.push_back(Add(*orders, id, int(id)));
    auto w = Open(wtOrders, orders);
    Settle(w.get());
    QSignalSpy changed(w->Model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 50; ++i) Change(*items[2]);
    EXPECT_EQ(changed.count(), 0) << "nothing before the frame";
    w->Model()->Flush();
    ASSERT_EQ(changed.count(), 1);
    for (int r : {1, 2, 3, 7}) Change(*items[size_t(r)]);
    changed.clear();
    w->Model()->Flush();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 3);
    EXPECT_EQ(changed[1][0].toModelIndex().row(), 7);
}

TEST_F(GridRows, AFullUpdateHoldsTheWindowsBackUntilOneRefill) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    GridItem* first = Add(*orders, 1, 1);
    auto w = Open(wtOrders, orders);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    testenv::ContextSession& session = ownSession_;
    session.StartFullUpdate(*orders);
    desk.pleaseWaitClosed = false;
    QSignalSpy inserted(w->Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(w->Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(w->Model(), &QAbstractItemModel::modelReset);
    for (uint32_t id = 2; id <= 20; ++id) Add(*orders, id, int(id));
    Change(*first);
    w->Refill();
    Settle(w.get());
    EXPECT_EQ(inserted.count() + changed.count() + reset.count(), 0);
    EXPECT_TRUE(w->RefillPending());
    session.EndFullUpdate(*orders);
    desk.pleaseWaitClosed = true;
    w->Refill();
    Settle(w.get());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(w->Model()->RowCountOfItems(), 20);
}

// A row of the instruments or quotes windows that comes back from grey asks
// for the please-wait form (once the notice is over) and is not redrawn for
// it; the current row alone is, in the current row's colours. The row takes
// its colour when it is next drawn, and its changes redraw it from then on.
// While a full update holds the windows back, the row of a deleted item
// goes at once all the same: the item is freed right after its notice, and
// a row left would read it when painted or clicked.
TEST_F(GridRows, ADeletedItemsRowGoesAtOnceWhileTheWindowIsHeldBack) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    for (uint32_t id = 1; id <= 3; ++id) Add(*orders, id, int(id));
    auto w = Open(wtOrders, orders);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    testenv::ContextSession& session = ownSession_;
    session.StartFullUpdate(*orders);
    desk.pleaseWaitClosed = false;
    Delete(*orders, 2);
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3}));
    Add(*orders, 4, 4);
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3})) << "nothing else is drawn";
    EXPECT_TRUE(w->RefillPending());
    session.EndFullUpdate(*orders);
    desk.pleaseWaitClosed = true;
}

TEST_F(GridRows, ARowComingBackFromGreyAsksForThePleaseWaitAndIsNotRedrawn) {
    for (const int wndType : {wtInstruments, wtQuots}) {
        TItemGroup* group = MakeGroup(100, wndType);
        GridItem* first = Add(*group, 1, 1, "X", [](GridItem& i) { i.colour = ClSilver; });
        GridItem* second = Add(*group, 2, 2, "Y", [](GridItem& i) { i.colour = ClSilver; });
        auto w = Open(wndType, group);
        w->SetCurrentRow(0);
        Settle(w.get());
        host.pleaseWaits = 0;
        ASSERT_EQ(w->Model()->ShownColor(1), ClGrey);
        QSignalSpy changed(w->Model(), &QAbstractItemModel::dataChanged);
        second->colour = 0;
        Change(*second);
        Change(*second);
        EXPECT_EQ(host.pleaseWaits, 0) << "never from inside the notice";
        Settle(w.get());
        EXPECT_EQ(host.pleaseWaits, 1) << wndType;
        EXPECT_EQ(changed.count(), 0) << "the row is not redrawn, " << wndType;
        EXPECT_EQ(w->Model()->ShownColor(1), ClGrey) << wndType;
        // The current row is drawn again.
        first->colour = 0;
        Change(*first);
        Settle(w.get());
        ASSERT_EQ(changed.count(), 1) << wndType;
        EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
        EXPECT_EQ(w->Model()->ShownColor(0), ClBlack) << wndType;
        EXPECT_EQ(host.pleaseWaits, 2) << wndType;
        // Drawn, the row shows its colour; its next change redraws it.
        w->Model()->CellLook(1, 0);
        EXPECT_EQ(w->Model()->ShownColor(1), ClBlack) << wndType;
        changed.clear();
        Change(*second);
        Settle(w.get());
        EXPECT_EQ(changed.count(), 1) << wndType;
        EXPECT_EQ(host.pleaseWaits, 2) << wndType;
        w.reset();
        DropGroup(group);
    }
}

// While the first update runs a window that is not held back places the
// rows that come by one refill after them, never one by one.
TEST_F(GridRows, RowsAddedDuringTheFirstUpdateComeByARefill) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    Add(*orders, 1, 1);
    auto w = Open(wtOrders, orders);
    QSignalSpy inserted(w->Model(), &QAbstractItemModel::rowsInserted);
    host.firstUpdatePending = true;
    for (uint32_t id = 2; id <= 4; ++id) Add(*orders, id, int(id));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_TRUE(w->RefillScheduled());
    host.firstUpdatePending = false;
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(GridRows, SortedInsertsUseTheHeaderSortsComparison) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    const char* prices[] = {"999.00", "1 000.50", "5.00", "nan"};
    for (uint32_t id = 1; id <= 4; ++id) Add(*orders, id, int(id), "", [&](GridItem& i) { i.cells[16] = prices[id - 1]; });
    auto w = Open(wtOrders, orders);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int price = ColIndexOf(w->Model()->Columns(), 16);
    w->SortByColumn(price);
    EXPECT_EQ(Column(*w, 16), (std::vector<std::string>{"nan", "5.00", "999.00", "1 000.50"}));
    Add(*orders, 5, 0, "", [](GridItem& i) { i.cells[16] = "999"; });
    Add(*orders, 6, 9, "", [](GridItem& i) { i.cells[16] = "2 000"; });
    EXPECT_EQ(Column(*w, 16), (std::vector<std::string>{"nan", "5.00", "999.00", "999", "1 000.50", "2 000"}));
    w->SortByColumn(price);
    EXPECT_EQ(Column(*w, 16).front(), "2 000") << "a second click sorts descending";
}

TEST_F(GridRows, RowsOfItemsTheListNoLongerHoldsLeaveAtTheRepaint) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    for (uint32_t id = 1; id <= 3; ++id) Add(*orders, id, int(id));
    auto w = Open(wtOrders);
    TWndInfo* list = GetWndInfo(wtOrders, false);
    TItem* second = orders->FindById(2);
    list->RemoveItem(second, false);
    MainServices().DoChildInvalidate(wtOrders, 100);
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(list->Add(second), 0);
}

TEST_F(GridRows, AGroupThatGoesTakesItsRowsBeforeItsItems) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    for (uint32_t id = 1; id <= 3; ++id) Add(*orders, id, int(id));
    auto whole = Open(wtOrders);
    auto grouped = Open(wtOrders, orders);
    QAbstractItemModelTester tester(whole->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    DropGroup(orders);
    EXPECT_EQ(whole->Model()->RowCountOfItems(), 0);
    EXPECT_EQ(grouped->Model()->RowCountOfItems(), 0);
    EXPECT_EQ(grouped->ItemCount(), 0) << "a group that is gone has no items";
    Settle(whole.get());
    EXPECT_EQ(whole->Caption().toStdString(), Title(wtOrders) + ": 0");
}

TEST_F(GridRows, AGroupResetClosesGroupWindowsAndRefillsTheOthers) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    Add(*orders, 1, 1);
    auto whole = Open(wtOrders);
    auto grouped = Open(wtOrders, orders);
    grouped->show();
    MainServices().DoChildAction(caGroupReset, orders, nullptr);
    EXPECT_TRUE(whole->RefillScheduled());
    EXPECT_TRUE(grouped->isVisible()) << "closed from the event loop, not inside the notice";
    Settle();
    EXPECT_FALSE(grouped->isVisible());
}

TEST_F(GridRows, ARowsCellsReadTheItemLiveAndNeverAFreedOne) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    GridItem* item = Add(*orders, 1, 1, "A");
    auto w = Open(wtOrders, orders);
    item->cells[2] = "B";
    EXPECT_EQ(Column(*w, 2), std::vector<std::string>{"B"});
    item->cells[3] = "!";
    EXPECT_EQ(Column(*w, 3), std::vector<std::string>{"-"}) << "a column that raises shows a dash";
    // A row whose item the list no longer holds under its number shows dashes.
    TWndInfo* list = GetWndInfo(wtOrders, false);
    list->RemoveItem(item, false);
    EXPECT_EQ(Column(*w, 2), std::vector<std::string>{"-"});
    EXPECT_EQ(w->Model()->LiveItem(0), nullptr);
    EXPECT_EQ(w->Model()->index(0, 1).data(Qt::ForegroundRole), QVariant());
    EXPECT_EQ(list->Add(item), 0);
}

// The painter reads a cell in one go: it must show what the roles give.
struct LookCase {
    const char* name;
    std::function<void(GridItem&)> setUp;
    //! The list no longer holds the item once the window shows it.
    bool gone = false;
    //! No item: the blank row of an empty page.
    bool none = false;
};

class GridLooks : public GridRows, public ::testing::WithParamInterface<LookCase> {};

TEST_P(GridLooks, ACellReadInOneGoShowsWhatItsRolesGive) {
    const LookCase& param = GetParam();
    TItemGroup* orders = MakeGroup(100, wtOrders);
    GridItem* item = nullptr;
    if (!param.none) {
        item = Add(*orders, 1, 1, "A");
        for (const gridtest::ColSpec& spec : gridtest::SpecsOf(wtOrders))
            item->cells[spec.code] = "text " + std::to_string(spec.code);
        param.setUp(*item);
    }
    auto w = Open(wtOrders, orders);
    TWndInfo* list = GetWndInfo(wtOrders, false);
    if (param.gone) list->RemoveItem(item, false);
    const TGridModel& model = *w->Model();
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_GT(model.columnCount(), 2);
    for (int c = 0; c < model.columnCount(); ++c) {
        SCOPED_TRACE(c);
        const QModelIndex cell = model.index(0, c);
        const TGridModel::TCellLook look = model.CellLook(0, c);
        EXPECT_EQ(look.text, cell.data(Qt::DisplayRole).toString());
        EXPECT_EQ(look.align, cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>());
        EXPECT_EQ(look.bold, cell.data(Qt::FontRole).value<QFont>().bold());
        const QVariant colour = cell.data(Qt::ForegroundRole);
        EXPECT_EQ(look.colour, colour.isValid() ? colour.value<QColor>() : QColor());
        EXPECT_EQ(look.picture >= 0, cell.data(Qt::DecorationRole).isValid());
    }
    if (param.gone) {
        EXPECT_EQ(model.CellLook(0, 1).text, QStringLiteral("-"));
        EXPECT_EQ(list->Add(item), 0);
    }
    if (param.none) {
        EXPECT_EQ(model.CellLook(0, 1).text, QStringLiteral(" "));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, GridLooks,
    ::testing::Values(LookCase{"Plain", [](GridItem&) {}},
                      LookCase{"Coloured", [](GridItem& i) { i.colour = 0x0000FF; }},
                      LookCase{"Silver", [](GridItem& i) { i.colour = ClSilver; }},
                      LookCase{"Available", [](GridItem& i) { i.available = true; }},
                      LookCase{"Raising", [](GridItem& i) { i.cells[3] = "!"; }},
                      LookCase{"EmptyText", [](GridItem& i) { i.cells[2] = ""; }},
                      LookCase{"Gone", [](GridItem&) {}, true},
                      LookCase{"NoItem", [](GridItem&) {}, false, true}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- rows showing other items

// Orders 1-10 of one group, shown whole: 1-5 show instrument 7 through a
// link column, 6-8 instrument 8, 9 and 10 none.
class GridLinks : public GridRows {
public:
    void SetUp() override {
        GridRows::SetUp();
        orders = MakeGroup(100, wtOrders);
        for (uint32_t id = 1; id <= 10; ++id) AddLinked(id, id <= 5 ? 7 : id <= 8 ? 8 : 0);
        window = Open(wtOrders, orders);
        tester = std::make_unique<QAbstractItemModelTester>(window->Model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        tester.reset();
        window.reset();
        GridRows::TearDown();
    }
    GridItem* AddLinked(uint32_t id, uint32_t instrument) {
        return Add(*orders, id, int(id), "", [instrument](GridItem& i) {
            i.linked = instrument;
            i.AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, &i, 2, &i.linked,
                                                   wtInstruments, 10));
        });
    }
    GridItem* Order(uint32_t id) { return static_cast<GridItem*>(orders->FindById(id)); }
    //! The numbers of the rows that show an item, in ascending order.
    std::vector<uint32_t> Showing(int wndType, uint32_t objId) const {
        QVarLengthArray<int, 16> rows;
        window->Model()->RowsShowing(wndType, objId, rows);
        std::vector<uint32_t> ids;
        for (int row : rows) ids.push_back(window->Model()->IdOfRow(row));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void Change(GridItem& item) { GridRows::Change(item); }
    void Delete(uint32_t id) { GridRows::Delete(*orders, id); }

    TItemGroup* orders = nullptr;
    std::unique_ptr<TMDIChild> window;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

struct LinkCase {
    const char* name;
    std::function<void(GridLinks&)> step;
    std::vector<uint32_t> showing7, showing8;
};

class GridLinkRows : public GridLinks, public ::testing::WithParamInterface<LinkCase> {};

// Whatever the page went through, the model names exactly the rows whose
// link columns show an item of a window type and number.
TEST_P(GridLinkRows, TheRowsShowingAnItemAreKnownThroughEveryChangeOfThePage) {
    GetParam().step(*this);
    Settle(window.get());
    EXPECT_EQ(Showing(wtInstruments, 7), GetParam().showing7);
    EXPECT_EQ(Showing(wtInstruments, 8), GetParam().showing8);
    EXPECT_TRUE(Showing(wtFirms, 7).empty()) << "the same number of another window type";
    EXPECT_TRUE(Showing(wtInstruments, 99).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, GridLinkRows,
    ::testing::Values(
        LinkCase{"AsFilled", [](GridLinks&) {}, {1, 2, 3, 4, 5}, {6, 7, 8}},
        LinkCase{"AnOrderAdded", [](GridLinks& t) { t.AddLinked(11, 7); }, {1, 2, 3, 4, 5, 11}, {6, 7, 8}},
        LinkCase{"AnOrderDeleted", [](GridLinks& t) { t.Delete(3); }, {1, 2, 4, 5}, {6, 7, 8}},
        LinkCase{"ThePageSortedDescending",
                 [](GridLinks& t) {
                     t.window->SortByColumn(0);
                     t.window->SortByColumn(0);
                 },
                 {1, 2, 3, 4, 5},
                 {6, 7, 8}},
        LinkCase{"AnOrderToldItShowsAnotherInstrument",
                 [](GridLinks& t) {
                     t.Order(1)->linked = 8;
                     t.Change(*t.Order(1));
                 },
                 {2, 3, 4, 5},
                 {1, 6, 7, 8}},
        LinkCase{"ThePageFilledAgain",
                 [](GridLinks& t) {
                     t.Order(2)->linked = 8;
                     t.window->Refill();
                 },
                 {1, 3, 4, 5},
                 {2, 6, 7, 8}},
        LinkCase{"EveryOrderGoneAndOneComing",
                 [](GridLinks& t) {
                     for (uint32_t id = 1; id <= 10; ++id) t.Delete(id);
                     t.AddLinked(12, 8);
                 },
                 {},
                 {12}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows showing more links than a row keeps in place (an order showing its
// instrument, firm and user) move on inserts and removals in the middle of
// the page and on a sort: each keeps its own links, and nothing they held is
// lost on the way (the address sanitizer's leak check sees that).
TEST_F(GridLinks, RowsOfManyLinksMoveWithTheirLinks) {
    auto addThreeLinks = [&](uint32_t id, int key) {
        return Add(*orders, id, key, "", [id](GridItem& i) {
            i.linked = id;
            const std::pair<int, int> links[] = {{301, wtInstruments}, {302, wtFirms}, {303, wtUsers}};
            for (const auto& [code, type] : links)
                i.AddCol(std::make_unique<TLinkColumn>(code, nullptr, nullptr, ColShowAlways, &i, 2, &i.linked, type, 10));
        });
    };
    for (uint32_t id = 21; id <= 30; ++id) addThreeLinks(id, int(id));
    Settle(window.get());
    addThreeLinks(31, 0);  // sorts first: every row after it moves
    Delete(25);
    Delete(1);
    window->SortByColumn(0);
    window->SortByColumn(0);
    Settle(window.get());
    for (int type : {wtInstruments, wtFirms, wtUsers}) {
        EXPECT_EQ(Showing(type, 31), std::vector<uint32_t>{31});
        EXPECT_EQ(Showing(type, 30), std::vector<uint32_t>{30});
        EXPECT_TRUE(Showing(type, 25).empty());
    }
}

// The change of an instrument redraws the rows that show it at the next
// frame, one signal for the run, and nothing for an item no row shows.
TEST_F(GridLinks, ALinkedItemsChangeRedrawsItsRowsAtTheNextFrame) {
    TItemGroup* instruments = MakeGroup(200, wtInstruments);
    GridItem* seven = Add(*instruments, 7, 1);
    GridItem* other = Add(*instruments, 99, 2);
    Settle(window.get());
    QSignalSpy changed(window->Model(), &QAbstractItemModel::dataChanged);
    MainServices().DoLinkedChange(*seven);
    EXPECT_EQ(changed.count(), 0) << "nothing before the frame";
    window->Model()->Flush();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 4);
    changed.clear();
    MainServices().DoLinkedChange(*other);
    window->Model()->Flush();
    EXPECT_EQ(changed.count(), 0);
}

// A column that does not know yet what window type it shows (a right's
// object) is found by its number whatever the type, until its row goes.
TEST_F(GridLinks, AColumnNotKnowingItsWindowTypeIsFoundByItsNumber) {
    Add(*orders, 20, 20, "", [](GridItem& i) {
        i.linked = 7;
        i.AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, &i, 2, &i.linked, 0, 10));
    });
    EXPECT_EQ(Showing(wtInstruments, 7), (std::vector<uint32_t>{1, 2, 3, 4, 5, 20}));
    EXPECT_EQ(Showing(wtFirms, 7), std::vector<uint32_t>{20});
    Delete(20);
    EXPECT_TRUE(Showing(wtFirms, 7).empty());
    EXPECT_EQ(Showing(wtInstruments, 7), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(GridLinks, ALinkedChangeDuringAFullUpdateWaitsForTheRefill) {
    testenv::ContextSession& session = ownSession_;
    session.StartFullUpdate(*orders);
    desk.pleaseWaitClosed = false;
    QSignalSpy changed(window->Model(), &QAbstractItemModel::dataChanged);
    window->LinkedChanged(wtInstruments, 7);
    Settle(window.get());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(window->RefillPending());
    session.EndFullUpdate(*orders);
    desk.pleaseWaitClosed = true;
}

// ---------------------------------------------------------------- an item made where a deleted one was

// The item framework hands a freed block of a size to the next item of that
// size: an item deleted and one made at once share the address. The window
// tells them apart by number.
class GridReuse : public GridRows {
protected:
    //! Deletes an item and makes another of the same class at once: in the
    //! same block, unless the sanitizer keeps every block apart.
    GridItem* Reborn(TItemGroup& group, uint32_t oldId, uint32_t newId, int key) {
        const void* old = group.FindById(oldId);
        Delete(group, oldId);
        GridItem* item = Add(group, newId, key, "new");
        if constexpr (!ZARQ_ITEM_MEMORY_BYPASS) {
            EXPECT_EQ(static_cast<const void*>(item), old) << "the block is reused";
        }
        return item;
    }
};

TEST_F(GridReuse, TheDeleteQuestionNeverDeletesTheItemMadeInTheQuestionsPlace) {
    testenv::SetUserType(utRoot);
    TItemGroup* orders = MakeGroup(100, wtOrders);
    Add(*orders, 1, 1, "old");
    auto w = Open(wtOrders, orders);
    if (!GetWndInfo(wtOrders, false)->CanDelete()) GTEST_SKIP() << "root may not delete orders here";
    GridItem* reborn = nullptr;
    boxes.answers = {IDYES};
    boxes.whileOpen = [&] { reborn = Reborn(*orders, 1, 2, 1); };
    w->RunEntry(mpDel);
    ASSERT_NE(reborn, nullptr);
    ASSERT_EQ(w->CurrentItem(), reborn) << "the new item is the current one, at the old one's address";
    EXPECT_FALSE(reborn->deleteAsked) << "asked about item 1, never item 2";
    boxes.whileOpen = {};
    boxes.answers = {IDYES};
    w->RunEntry(mpDel);
    EXPECT_TRUE(reborn->deleteAsked) << "asked about item 2 itself";
}

TEST_F(GridReuse, TheRowsOfAnItemMadeWhereADeletedOneWasAreItsOwn) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    for (uint32_t id = 1; id <= 3; ++id) Add(*orders, id, int(id) * 10, "item" + std::to_string(id));
    auto w = Open(wtOrders, orders);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    GridItem* reborn = Reborn(*orders, 2, 9, 35);
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3, 9}));
    EXPECT_EQ(Column(*w, 2), (std::vector<std::string>{"item1", "item3", "new"}));
    Settle(w.get());
    QSignalSpy changed(w->Model(), &QAbstractItemModel::dataChanged);
    reborn->cells[3] = "77";
    Change(*reborn);
    w->Model()->Flush();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2) << "the new item's row, not the old one's";
    EXPECT_EQ(Column(*w, 3)[2], "77");
    Delete(*orders, 9);
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3}));
    w->Refill();
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3}));
}

TEST_F(GridReuse, TheMainWindowHearsOfAnInstrumentMadeWhereItsCurrentOneWas) {
    TItemGroup* instruments = MakeGroup(200, wtInstruments);
    Add(*instruments, 1, 1);
    auto w = Open(wtInstruments, instruments);
    w->SetCurrentRow(0);
    ASSERT_EQ(host.curInstrId, 1u);
    GridItem* reborn = Reborn(*instruments, 1, 2, 1);
    EXPECT_EQ(w->CurrentItem(), reborn);
    EXPECT_EQ(host.curInstrId, 2u) << "the first item of an empty window becomes current";
    EXPECT_EQ(host.curInstr, reborn);
}

// ---------------------------------------------------------------- moving to a sorted place

// A thousand orders of one group in two windows: one in the list's order,
// one sorted by a header click on the price.
class GridResort : public GridRows {
public:
    void SetUp() override {
        GridRows::SetUp();
        orders = MakeGroup(100, wtOrders);
        for (uint32_t id = 1; id <= 1000; ++id)
            Add(*orders, id, int(id), "", [id](GridItem& i) { i.cells[16] = std::to_string(id * 7 % 1000) + ".00"; });
        plain = Open(wtOrders, orders);
        sorted = Open(wtOrders, orders);
        sorted->SortByColumn(ColIndexOf(sorted->Model()->Columns(), 16));
        Settle(plain.get());
        Settle(sorted.get());
    }
    void TearDown() override {
        plain.reset();
        sorted.reset();
        GridRows::TearDown();
    }
    using GridRows::Change;
    GridItem* Order(uint32_t id) { return static_cast<GridItem*>(orders->FindById(id)); }
    //! The sorted window's prices as numbers.
    std::vector<double> Prices() const {
        std::vector<double> prices;
        for (const std::string& text : Column(*sorted, 16)) prices.push_back(TextToNumber(text));
        return prices;
    }

    TItemGroup* orders = nullptr;
    std::unique_ptr<TMDIChild> plain, sorted;
};

struct ResortCase {
    const char* name;
    std::function<void(GridResort&)> step;
    //! Sorts of the sorted window's page, rows taken out and put in, per window.
    int sorts;
    int moves;
    //! The most comparisons of items the step may make.
    long compares;
};

class GridResorts : public GridResort, public ::testing::WithParamInterface<ResortCase> {};

TEST_P(GridResorts, OnlyWhatChangedMovesAndNothingSortsTheWholeList) {
    const ResortCase& c = GetParam();
    QSignalSpy sorts(sorted->Model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy plainIn(plain->Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy plainOut(plain->Model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy sortedIn(sorted->Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy sortedOut(sorted->Model(), &QAbstractItemModel::rowsRemoved);
    GridItem::compares = 0;
    c.step(*this);
    const long compares = GridItem::compares;
    Settle(plain.get());
    Settle(sorted.get());
    EXPECT_EQ(sorts.count(), c.sorts);
    EXPECT_EQ(plainIn.count() + plainOut.count(), c.moves);
    EXPECT_EQ(sortedIn.count() + sortedOut.count(), c.moves);
    EXPECT_LE(compares, c.compares) << "a sort of the list would take some ten thousand";
    EXPECT_EQ(RowIds(*plain), Expected(*plain)) << "the plain window shows the list's order";
    const std::vector<double> prices = Prices();
    if (c.sorts > 0) {
        EXPECT_TRUE(std::is_sorted(prices.begin(), prices.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, GridResorts,
    ::testing::Values(
        ResortCase{"AColumnNoRowIsSortedByChanges",
                   [](GridResort& t) {
                       t.Order(500)->cells[3] = "9";
                       t.Change(*t.Order(500));
                   },
                   0, 0, 0},
        ResortCase{"ThePriceTheHeaderSortedByChanges",
                   [](GridResort& t) {
                       t.Order(500)->cells[16] = "0.50";
                       t.Change(*t.Order(500));
                   },
                   0, 0, 0},
        ResortCase{"AnOrderGetsANewSortKey",
                   [](GridResort& t) {
                       t.Order(500)->key = 5000;
                       ASSERT_EQ(t.Order(500)->Resort(), 0);
                   },
                   0, 2, 64},
        ResortCase{"TenOrdersGetNewSortKeys",
                   [](GridResort& t) {
                       for (uint32_t id = 100; id < 110; ++id) {
                           t.Order(id)->key = -int(id);
                           ASSERT_EQ(t.Order(id)->Resort(), 0);
                       }
                   },
                   0, 20, 640},
        ResortCase{"AFill", [](GridResort& t) { t.sorted->Refill(); }, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
