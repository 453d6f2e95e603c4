// The grid window as a person uses it: the paging panel and its field, the
// search footer, sorting by a header click, captions, the column layout
// kept in the settings, the favourites' sheets, the menus per window type
// and user kind, and the keys through the real widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "core/RootGroups.h"
#include "grids/ColumnDialogs.h"
#include "grids/GridMenuState.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"
#include "tests/grids/GridFakes.h"
#include "tests/support/SessionState.h"

namespace {

using gridtest::Column;
using gridtest::GridFixture;
using gridtest::GridItem;
using gridtest::RowIds;

class GridWindow : public GridFixture {
protected:
    //! A group of orders numbered 1..n in that order.
    TItemGroup* Orders(int n, uint32_t gid = 100) {
        TItemGroup* g = MakeGroup(gid, wtOrders);
        for (int i = 1; i <= n; ++i) Add(*g, uint32_t(i), i);
        return g;
    }
    //! Types into a widget and presses a key, through the real events.
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(w, key, mods); }
    //! Opens a popup menu by `open` and, inside it, triggers its entry of that name.
    static void ChooseFromPopup(const char* menuName, const char* entry, const std::function<void()>& open) {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            chosen = true;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), menuName);
            QAction* found = nullptr;
            for (QAction* a : menu->actions())
                if (a->objectName() == entry) found = a;
            ASSERT_NE(found, nullptr) << entry;
            EXPECT_TRUE(found->isVisible() && found->isEnabled()) << entry;
            found->trigger();
            menu->close();
        });
        open();
        // A popup that does not run a loop of its own is chosen from here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return chosen; }, 30000));
    }
    //! Shows the window and gives its grid the focus.
    static void Focus(TMDIChild& w) {
        w.show();
        w.activateWindow();
        // Focus events only reach a widget of the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
        w.Grid()->setFocus();
        QApplication::processEvents();
    }
};

// ---------------------------------------------------------------- pages

TEST_F(GridWindow, PagesOfAThousandRows) {
    Orders(2000);
    auto w = Open(wtOrders);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(w->PageCount(), 2);
    EXPECT_FALSE(w->PagePanel()->isHidden());
    EXPECT_EQ(w->PageMemo()->text(), "1 / 2");
    EXPECT_EQ(w->Model()->RowCountOfItems(), 1000);
    w->findChild<QToolButton*>("NextBtn")->click();
    EXPECT_EQ(RowIds(*w).front(), 1001u);
    EXPECT_EQ(w->Model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "1001");
    w->findChild<QToolButton*>("FirstBtn")->click();
    EXPECT_EQ(RowIds(*w).front(), 1u);
    w->findChild<QToolButton*>("LastBtn")->click();
    EXPECT_EQ(w->PageIndex(), 1);
    w->findChild<QToolButton*>("PrevBtn")->click();
    EXPECT_EQ(w->PageIndex(), 0);
}

// Items that go leave the page shown as it was, past the last page too:
// it shows nothing, and the paging buttons move from it as they compute.
// Once one page is left its panel goes, and the window shows that page.
TEST_F(GridWindow, APagePastTheLastIsKeptWhileThePanelShows) {
    TItemGroup* orders = Orders(2001);
    auto w = Open(wtOrders, orders);
    auto button = [&](const char* name) { w->findChild<QToolButton*>(name)->click(); };
    button("LastBtn");
    ASSERT_EQ(w->PageMemo()->text(), "3 / 3");
    Delete(*orders, 1);
    w->ChildTimerTimer();
    Settle(w.get());
    EXPECT_EQ(w->PageIndex(), 2);
    EXPECT_EQ(w->PageMemo()->text(), "3 / 2");
    EXPECT_FALSE(w->PagePanel()->isHidden());
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>{});
    button("NextBtn");
    EXPECT_EQ(w->PageIndex(), 2) << "no page after the last";
    button("PrevBtn");
    EXPECT_EQ(w->PageIndex(), 1);
    EXPECT_EQ(RowIds(*w).front(), 1002u);
    for (uint32_t id = 2; id <= 1001; ++id) Delete(*orders, id);
    w->ChildTimerTimer();
    Settle(w.get());
    EXPECT_EQ(w->PageCount(), 1);
    EXPECT_TRUE(w->PagePanel()->isHidden());
    EXPECT_EQ(w->PageIndex(), 0) << "with the panel gone no button would reach the rows";
    EXPECT_EQ(RowIds(*w).size(), 1000u);
}

TEST_F(GridWindow, ThePageFieldTakesDigitsAndEnterOnly) {
    Orders(2000);
    auto w = Open(wtOrders);
    Focus(*w);
    QLineEdit* memo = w->PageMemo();
    memo->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(memo->text(), "") << "entering empties it";
    QTest::keyClicks(memo, "a3");
    EXPECT_EQ(memo->text(), "3") << "letters are swallowed";
    Key(memo, Qt::Key_Return);
    EXPECT_EQ(w->PageIndex(), 0) << "page 3 of 2 is refused";
    EXPECT_EQ(memo->text(), "1 / 2");
    memo->setFocus();
    memo->clear();
    QTest::keyClicks(memo, "2");
    Key(memo, Qt::Key_Enter);
    EXPECT_EQ(w->PageIndex(), 1);
    EXPECT_EQ(RowIds(*w).front(), 1001u);
    EXPECT_EQ(memo->text(), "2 / 2");
}

TEST_F(GridWindow, ThousandItemsAreOnePageAndTheLastOfAFullPageIsRedrawn) {
    TItemGroup* orders = Orders(1000);
    auto w = Open(wtOrders, orders);
    EXPECT_EQ(w->PageCount(), 1);
    EXPECT_TRUE(w->PagePanel()->isHidden());
    auto* last = static_cast<GridItem*>(orders->FindById(1000));
    last->cells[3] = "42";
    Change(*last);
    Settle(w.get());
    EXPECT_EQ(Column(*w, 3).back(), "42");
    Add(*orders, 1001, 1001);
    Settle(w.get());
    EXPECT_EQ(w->PageCount(), 2);
    EXPECT_EQ(w->PageMemo()->text(), "1 / 2");
}

// ---------------------------------------------------------------- search

TEST_F(GridWindow, TheSearchFooterFiltersByThePositionOneColumn) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    const char* names[] = {"Abc", "cab", "abd", "xyz", "ABE"};
    for (uint32_t id = 1; id <= 5; ++id) Add(*orders, id, int(id), "", [&](GridItem& i) { i.cells[3] = names[id - 1]; });
    auto w = Open(wtOrders, orders);
    Focus(*w);
    EXPECT_TRUE(w->SearchFooter()->isHidden());
    Key(w->Grid(), Qt::Key_F3);
    EXPECT_FALSE(w->SearchFooter()->isHidden());
    EXPECT_TRUE(w->SearchEdit()->hasFocus());
    QTest::keyClicks(w->SearchEdit(), "ab");
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3, 5}));
    QTest::keyClicks(w->SearchEdit(), "c");
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>{1}) << "a longer text narrows";
    // Delete typed in the footer edits its text; no question about the row.
    Key(w->SearchEdit(), Qt::Key_Backspace);
    Key(w->SearchEdit(), Qt::Key_Home);
    Key(w->SearchEdit(), Qt::Key_Delete);
    EXPECT_EQ(w->SearchEdit()->text(), "b");
    EXPECT_TRUE(boxes.shown.empty());
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>{}) << "nothing begins with b";
    Key(w->Grid(), Qt::Key_F3);
    EXPECT_FALSE(w->SearchFooter()->isHidden()) << "F3 with the footer shown does nothing";
    w->findChild<QToolButton*>("SearchClose")->click();
    Settle(w.get());
    EXPECT_TRUE(w->SearchFooter()->isHidden());
    EXPECT_EQ(w->Model()->RowCountOfItems(), 5);
    EXPECT_EQ(w->SearchText(), "");
}

TEST_F(GridWindow, TheSearchFollowsTheSortColumnAndPagesItsResult) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    for (uint32_t id = 1; id <= 1500; ++id)
        Add(*orders, id, int(id), id % 2 ? "Альфа" : "Бета", [&](GridItem& i) { i.cells[3] = std::to_string(id); });
    auto w = Open(wtOrders, orders);
    w->SortByColumn(ColIndexOf(w->Model()->Columns(), 2));
    w->ToggleSearch();
    w->SearchEdit()->setText(QString::fromUtf8("аль"));
    Settle(w.get());
    EXPECT_EQ(w->FilteredCount(), 750);
    EXPECT_EQ(w->PageCount(), 1);
    w->SearchEdit()->setText(QString::fromUtf8("б"));
    Settle(w.get());
    EXPECT_EQ(w->FilteredCount(), 750);
    Add(*orders, 9999, 0, "Бета");
    Settle(w.get());
    EXPECT_EQ(w->FilteredCount(), 751) << "an add while searching refills";
}

// An operator sees other firms' trade accounts as "-"; the search reads the
// column's own text, the accounts' letters, as the other searches do.
TEST_F(GridWindow, TheSearchReadsTheColumnsOwnTextWhereTheRowsShowADash) {
    testenv::SetUserType(utOperator);
    TItemGroup* orders = MakeGroup(100, wtOrders);
    const char* accounts[] = {"ACC1", "BCC2", "ACC3"};
    for (uint32_t id = 1; id <= 3; ++id) Add(*orders, id, int(id), "", [&](GridItem& i) { i.cells[24] = accounts[id - 1]; });
    auto w = Open(wtOrders, orders);
    const int column = ColIndexOf(w->Model()->Columns(), 24);
    w->SortByColumn(column);
    ASSERT_EQ(Column(*w, 24), (std::vector<std::string>{"-", "-", "-"}));
    w->ToggleSearch();
    const std::pair<const char*, std::vector<uint32_t>> searches[] = {
        {"A", {1, 3}}, {"b", {2}}, {"-", {}}, {"ACC3", {3}}};
    for (const auto& [text, found] : searches) {
        w->SearchEdit()->setText(QString::fromUtf8(text));
        Settle(w.get());
        EXPECT_EQ(RowIds(*w), found) << text;
    }
    EXPECT_EQ(Column(*w, 24), std::vector<std::string>{"-"}) << "the rows still show the dash";
}

// A search over every item of the window finds them in window order,
// whatever the window is over.
struct SearchCase {
    const char* name;
    bool grouped;
    int hideEvery;  //!< every n-th item of the group not shown; 0: all shown
};

class SearchWindows : public GridWindow, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchWindows, TheSearchWalksTheWindowsItemsInTheirOrder) {
    const SearchCase& param = GetParam();
    TItemGroup* orders = MakeGroup(100, wtOrders);
    TItemGroup* other = MakeGroup(101, wtOrders);
    // Keys out of number order, and more items than one chunk of a list holds.
    for (uint32_t id = 1; id <= 2600; ++id)
        Add(id % 5 ? *orders : *other, id, int((id * 7919) % 2601), "", [&](GridItem& i) {
            i.cells[3] = (id % 3 ? "a" : "b") + std::to_string(id);
            i.shown = param.hideEvery == 0 || id % uint32_t(param.hideEvery) != 0;
        });
    auto w = Open(wtOrders, param.grouped ? orders : nullptr);
    std::vector<uint32_t> expected;
    for (int i = 0; i < w->ItemCount(); ++i) {
        const auto* item = static_cast<const GridItem*>(w->ItemAt(i));
        if (item->cells.at(3).starts_with("a")) expected.push_back(item->ObjID);
    }
    ASSERT_GT(expected.size(), size_t(GridPageSize));
    w->ToggleSearch();
    w->SearchEdit()->setText("A");
    Settle(w.get());
    EXPECT_EQ(w->FilteredCount(), int(expected.size()));
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>(expected.begin(), expected.begin() + GridPageSize));
    w->SetPage(1);
    const auto second = expected.begin() + GridPageSize;
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>(second, second + std::min<long>(GridPageSize, expected.end() - second)));
}

INSTANTIATE_TEST_SUITE_P(Windows, SearchWindows,
                         ::testing::Values(SearchCase{"WholeType", false, 0}, SearchCase{"Group", true, 0},
                                           SearchCase{"GroupWithHiddenItems", true, 7},
                                           SearchCase{"WholeTypeWithHiddenItems", false, 7}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- captions

TEST_F(GridWindow, CaptionsCountOkMessagesAndNeverTakeServerTextAsAPattern) {
    TItemGroup* depo = MakeGroup(9, wtDepository);
    Add(*depo, 1, 1, "a", [](GridItem& i) { i.cells[57] = "Ok"; });
    Add(*depo, 2, 2, "b", [](GridItem& i) { i.cells[57] = "Error"; });
    auto w = Open(wtDepository, depo);
    EXPECT_EQ(w->Caption().toStdString(), Title(wtDepository) + ": 2, OK: 1");

    TItemGroup* owners = MakeGroup(2, wtMarkets);
    GridItem* owner = Add(*owners, 5, 1, "100% %s %d %n");
    TItemGroup* quotes = MakeGroup(300, wtQuots, owner);
    Add(*quotes, 6, 1);
    auto q = Open(wtQuots, quotes);
    EXPECT_EQ(q->Caption().toStdString(), Title(wtQuots) + ": 1: 100% %s %d %n");
    q->SetQuotCaption("до 15:00 %d", true);
    EXPECT_EQ(q->Caption().toStdString(), "Фиксинг: 1 : 100% %s %d %n до 15:00 %d");
    q->SetQuotCaption("", false);
    EXPECT_EQ(q->Caption().toStdString(), Title(wtQuots) + ": 1: 100% %s %d %n");

    TItemGroup* empty = MakeGroup(301, wtQuots, owner);
    auto e = Open(wtQuots, empty);
    EXPECT_EQ(e->Caption().toStdString(), Title(wtQuots) + ": 0: 100% %s %d %n");
    EXPECT_EQ(e->Model()->rowCount(), 1);
}

TEST_F(GridWindow, TheMessagesWindowSitsAtTheBottomOfTheArea) {
    const QRect r = TMDIChild::MessagesWindowRect({1200, 1000, 800});
    EXPECT_EQ(r, QRect(0, 800 - 125 - 90, 1195, 181));
    EXPECT_EQ(TMDIChild::MessagesWindowRect({1000, 700, 600}).height(), 156) << "an eighth, but at least 100";
    MakeGroup(6, wtMessages);
    QMdiArea area;
    area.resize(1200, 800);
    auto* w = new TMDIChild(host, 0, nullptr, GetWndInfo(wtMessages, true));
    QMdiSubWindow* sub = area.addSubWindow(w);
    area.show();
    sub->show();
    QApplication::processEvents();
    EXPECT_EQ(sub->geometry(), QRect(0, 585, 1195, 181));
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
}

// ---------------------------------------------------------------- sorting

TEST_F(GridWindow, AHeaderClickSortsThePageAndKeepsTheCurrentItem) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    const char* prices[] = {"999.00", "1 000.50", "12.00"};
    for (uint32_t id = 1; id <= 3; ++id) Add(*orders, id, int(id), "", [&](GridItem& i) { i.cells[16] = prices[id - 1]; });
    auto w = Open(wtOrders, orders);
    Focus(*w);
    w->SetCurrentRow(0);
    QHeaderView* header = w->Grid()->horizontalHeader();
    const int column = ColIndexOf(w->Model()->Columns(), 16);
    const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section.center() - QPoint(10, 0));
    EXPECT_EQ(Column(*w, 16), (std::vector<std::string>{"12.00", "999.00", "1 000.50"}));
    EXPECT_EQ(w->CurrentItem()->ObjID, 1u);
    w->Refill();
    Settle(w.get());
    EXPECT_EQ(Column(*w, 16), (std::vector<std::string>{"12.00", "999.00", "1 000.50"})) << "fills sort again";
}

// ---------------------------------------------------------------- layouts

TEST_F(GridWindow, AHiddenColumnStaysHiddenAfterReopeningAndDefaultsBringItBack) {
    TItemGroup* orders = Orders(3);
    const int price = 2;  // code 16: the third column
    {
        auto w = Open(wtOrders, orders);
        QHeaderView* header = w->Grid()->horizontalHeader();
        header->resizeSection(0, 123);
        header->moveSection(header->visualIndex(3), 0);
        w->HideColumn(price);
        EXPECT_TRUE(w->Grid()->isColumnHidden(price));
        w->CloseChild(true);
    }
    EXPECT_EQ(host.placementsSaved, 1);
    const std::string section = "trader15";
    EXPECT_EQ(host.ini[section]["Vsb16"], 1);
    EXPECT_EQ(host.ini[section]["Vsb2"], 0);
    EXPECT_EQ(host.ini[section]["Pos1"], 4) << "entry 3 moved to the front";
    EXPECT_EQ(host.ini[section]["Col2"], 123) << "the width of the column at position 2";
    auto again = Open(wtOrders);
    EXPECT_TRUE(again->Grid()->isColumnHidden(price)) << "a window of the type without a group shares the section";
    EXPECT_EQ(again->Grid()->horizontalHeader()->logicalIndex(0), 3);
    EXPECT_EQ(again->Grid()->columnWidth(0), 123);
    again->ColumnsByDefault();
    EXPECT_FALSE(again->Grid()->isColumnHidden(price));
    EXPECT_EQ(again->Grid()->horizontalHeader()->logicalIndex(0), 0);
    EXPECT_EQ(host.ini[section]["Vsb16"], 0);
    EXPECT_EQ(host.ini[section]["Pos1"], 1);
}

TEST_F(GridWindow, BrokenLayoutsAreReadAsFarAsTheyMakeSense) {
    Orders(1);
    const std::string section = "trader15";
    host.ini[section] = {{"Pos1", 3}, {"Pos2", 3}, {"Pos3", 99}, {"Pos4", 0}, {"Col1", 0}, {"Col2", 4}, {"Vsb2", 7}};
    auto w = Open(wtOrders);
    const QHeaderView* header = w->Grid()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), 2) << "the first good position";
    EXPECT_EQ(header->logicalIndex(1), 0) << "the rest in their default order";
    EXPECT_EQ(header->logicalIndex(2), 1);
    EXPECT_GE(w->Grid()->columnWidth(2), MinColWidth);
    EXPECT_FALSE(w->Grid()->isColumnHidden(0)) << "only 1 hides";
}

// The row numbers are as wide as the section says, whatever their texts
// measure, and the cells start right after them.
struct NumberWidthCase {
    const char* name;
    int saved;  //!< "Col0" in the section, 0 for none
    int width;
};

class NumberWidths : public GridWindow, public ::testing::WithParamInterface<NumberWidthCase> {};

TEST_P(NumberWidths, TheRowNumbersKeepTheirWidthOnEveryPage) {
    Orders(2000);
    if (GetParam().saved) host.ini["trader15"]["Col0"] = GetParam().saved;
    auto w = Open(wtOrders);
    w->resize(600, 400);
    w->show();
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        w->SetPage(page);
        QApplication::processEvents();
        const QHeaderView* numbers = w->Grid()->verticalHeader();
        EXPECT_EQ(numbers->width(), GetParam().width);
        EXPECT_EQ(w->Grid()->viewport()->x(), numbers->x() + numbers->width());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NumberWidths,
                         ::testing::Values(NumberWidthCase{"Default", 0, TMDIChild::NumColWidth},
                                           NumberWidthCase{"Wider", 80, 80},
                                           NumberWidthCase{"NarrowerThanTheNumbers", 12, 12},
                                           NumberWidthCase{"BelowTheLeast", 3, MinColWidth}),
                         [](const ::testing::TestParamInfo<NumberWidthCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(GridWindow, LayoutsAreWrittenOnlyWhenTheyChange) {
    TItemGroup* orders = Orders(3);
    auto w = Open(wtOrders, orders);
    const int before = host.fileWrites;
    for (int i = 0; i < 5; ++i) {
        w->Refill();
        Settle(w.get());
    }
    EXPECT_EQ(host.fileWrites, before) << "refills write nothing of an unchanged layout";
    w->Grid()->horizontalHeader()->resizeSection(1, 77);
    w->Refill();
    Settle(w.get());
    EXPECT_EQ(host.fileWrites, before + 1);
    EXPECT_EQ(host.ini["trader15"]["Col2"], 77);
}

TEST_F(GridWindow, OwnersKeepSeparateSections) {
    TItemGroup* instruments = MakeGroup(200, wtInstruments);
    GridItem* a = Add(*instruments, 1, 1, "KZTK");
    GridItem* b = Add(*instruments, 2, 2, "KCEL");
    TItemGroup* ordersA = MakeGroup(201, wtOrders, a);
    TItemGroup* ordersB = MakeGroup(202, wtOrders, b);
    auto wa = Open(wtOrders, ordersA);
    auto wb = Open(wtOrders, ordersB);
    EXPECT_EQ(wa->ColumnSection(), "trader15KZTK");
    EXPECT_EQ(wb->ColumnSection(), "trader15KCEL");
    EXPECT_EQ(wa->WindowKey(), ordersA->Path());
    auto whole = Open(wtOrders);
    EXPECT_EQ(whole->WindowKey(), "15");
}

TEST_F(GridWindow, AColumnAClassGainedIsShownWhateverTheOneBeforeIt) {
    Orders(1);
    host.ini["trader15"] = {{"Vsb2", 0}, {"Vsb3", 1}, {"Vsb16", 0}};
    auto w = Open(wtOrders);
    EXPECT_TRUE(w->Grid()->isColumnHidden(1));
    EXPECT_FALSE(w->Grid()->isColumnHidden(ColIndexOf(w->Model()->Columns(), 25))) << "no key: shown";
}

TEST_F(GridWindow, TheHeadersButtonAndItsMenuHideColumns) {
    Orders(2);
    auto w = Open(wtOrders);
    Focus(*w);
    QHeaderView* header = w->Grid()->horizontalHeader();
    const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    const QPoint button = TGridHeader::ButtonRect(section).center();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(w->Grid()->isColumnHidden(0));
    EXPECT_EQ(w->SortColumn(), -1) << "the button does not sort";
    // A right click on the header: the column menu with its hide entry enabled.
    const QRect second(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height());
    ChooseFromPopup("PopupMenu2", "PM2ColHide", [&] { Q_EMIT header->customContextMenuRequested(second.center()); });
    EXPECT_TRUE(w->Grid()->isColumnHidden(1));
}

TEST_F(GridWindow, EveryTitleFitsBesideItsHideButton) {
    Orders(1);
    auto w = Open(wtOrders);
    QHeaderView* header = w->Grid()->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    for (int c = 0; c < w->Model()->columnCount(); ++c) {
        const QString title = w->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QRect section(0, 0, header->sectionSize(c), header->height());
        EXPECT_GE(section.width(), metrics.horizontalAdvance(title) + TGridHeader::ButtonRect(section).width() + 4)
            << title.toStdString();
    }
}

// The header is told of titles when they read otherwise, and then shows
// the new ones.
struct TitleCase {
    const char* name;
    int language;  //!< LangRus when the texts are set again
    int signals;
};

class Titles : public GridWindow, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, TheHeaderHearsOfTitlesThatReadOtherwise) {
    Orders(1);
    auto w = Open(wtOrders);
    const TGridModel& model = *w->Model();
    auto titles = [&] {
        std::vector<std::string> all;
        for (int c = 0; c < model.columnCount(); ++c)
            all.push_back(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
        return all;
    };
    const std::vector<std::string> before = titles();
    QSignalSpy told(&model, &QAbstractItemModel::headerDataChanged);
    LangRus = GetParam().language;
    w->SetText();
    EXPECT_EQ(told.count(), GetParam().signals);
    const std::vector<std::string> after = titles();
    EXPECT_EQ(after != before, GetParam().signals > 0);
    for (int c = 0; c < model.columnCount(); ++c)
        EXPECT_EQ(after[size_t(c)], ColumnTitle(model.Columns()[size_t(c)].ColId));
}

INSTANTIATE_TEST_SUITE_P(Languages, Titles,
                         ::testing::Values(TitleCase{"SameLanguage", 1, 0}, TitleCase{"OtherLanguage", 0, 1}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- sheets

class Favourites : public GridWindow {
protected:
    void SetUp() override {
        GridWindow::SetUp();
        instruments = MakeGroup(200, wtInstruments);
        favourites = MakeGroup(FavouritesGid, wtFavourites);
        for (uint32_t id = 1; id <= 4; ++id) {
            GridItem* item = Add(*instruments, id, int(id), "I" + std::to_string(id));
            item->SetFavouriteFlag(true);
            favourites->AddFavourite(item);
        }
        host.tabs = {"Банки", "Лист 2"};
        host.sheets = {{1, "Банки"}, {2, "Лист 2"}, {3, "Банки"}};
    }
    TItemGroup* instruments = nullptr;
    TItemGroup* favourites = nullptr;
};

TEST_F(Favourites, EachSheetShowsItsInstruments) {
    auto w = Open(wtInstruments, favourites);
    ASSERT_EQ(w->TabPanel()->count(), 2);
    EXPECT_EQ(w->Sheet(), "Банки");
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(w->ColumnSection(), "trader4Банки");
    w->TabPanel()->setCurrentIndex(1);
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>{2});
    EXPECT_EQ(w->ColumnSection(), "trader4Лист 2");
}

TEST_F(Favourites, AddingProposesANameNoSheetHas) {
    host.tabs = {"Лист 2", "Лист 3"};
    auto w = Open(wtInstruments, favourites);
    w->AddSheet();
    EXPECT_EQ(w->TabPanel()->tabText(2).toStdString(), "Лист 4");
    EXPECT_EQ(host.positions["Лист 4"], 2);
}

TEST_F(Favourites, RenamingRefusesDuplicatesAndNamesTheSettingsCannotKeep) {
    auto w = Open(wtInstruments, favourites);
    w->show();
    struct Case {
        const char* typed;
        const char* sheet;
        size_t boxes;
    };
    // The sheet's own name, in another letter case or unchanged, is taken too.
    const Case cases[] = {{"лист 2", "Банки", 1}, {"a]b", "Банки", 2}, {"Tabs", "Банки", 3}, {"", "Банки", 3},
                          {"БАНКИ", "Банки", 4},  {"Банки", "Банки", 5}, {"Новый", "Новый", 5}};
    for (const Case& c : cases) {
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TChangeTab*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->tab_name->setText(QString::fromUtf8(c.typed));
            dlg->OK->click();
        });
        w->RenameSheet();
        EXPECT_EQ(w->TabPanel()->tabText(0).toStdString(), c.sheet) << c.typed;
        EXPECT_EQ(boxes.shown.size(), c.boxes) << c.typed;
    }
    for (size_t box : {0u, 3u, 4u}) EXPECT_EQ(boxes.shown[box].text, Str(804)) << box;
    EXPECT_EQ(host.sheets[1], "Новый");
    EXPECT_EQ(w->Sheet(), "Новый");
}

TEST_F(Favourites, ARenamedSheetKeepsItsColumnLayout) {
    auto w = Open(wtInstruments, favourites);
    w->show();
    const int hidden = 1;
    w->HideColumn(hidden);
    w->Grid()->horizontalHeader()->resizeSection(0, 140);
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TChangeTab*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->tab_name->setText(QString::fromUtf8("Новый"));
        dlg->OK->click();
    });
    w->RenameSheet();
    ASSERT_EQ(w->Sheet(), "Новый");
    w->Refill();
    Settle(w.get());
    EXPECT_EQ(w->ColumnSection(), "trader4Новый");
    EXPECT_TRUE(w->Grid()->isColumnHidden(hidden)) << "the hidden column stays hidden";
    w->CloseChild(true);
    auto again = Open(wtInstruments, favourites);
    EXPECT_EQ(again->Sheet(), "Новый");
    EXPECT_TRUE(again->Grid()->isColumnHidden(hidden)) << "and after reopening";
    EXPECT_EQ(again->Grid()->columnWidth(0), 140);
}

TEST_F(Favourites, DeletingASheetAsksAndTakesItsInstrumentsOffTheFavourites) {
    auto w = Open(wtInstruments, favourites);
    w->show();
    boxes.answers = {IDNO};
    w->DeleteSheet(0);
    EXPECT_EQ(w->TabPanel()->count(), 2) << "No keeps the sheet";
    boxes.answers = {IDYES};
    w->DeleteSheet(0);
    EXPECT_EQ(boxes.shown.back().text, Str(797));
    EXPECT_EQ(w->TabPanel()->count(), 1);
    EXPECT_EQ(host.removed, std::vector<std::string>{"Банки"});
    EXPECT_EQ(w->Sheet(), "Лист 2");
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>{2});
    EXPECT_EQ(host.positions["Лист 2"], 0);
    boxes.answers = {IDYES};
    w->DeleteSheet(0);
    EXPECT_EQ(w->TabPanel()->count(), 0) << "the last sheet leaves no tabs";
}

// ---------------------------------------------------------------- menus and keys

struct MenuCase {
    const char* what;
    int userKind;
    int wndType;
    int pos;
    bool visible;
    bool enabled;
    bool operMakler = false;
    int sessionKind = 1;
};

class Menus : public GridWindow, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(Menus, EntriesPerWindowTypeAndUserKind) {
    const MenuCase& c = GetParam();
    TItemGroup* group = MakeGroup(100, c.wndType);
    GridItem* item = Add(*group, 1, 1, "x");
    item->actions = {{1, "One"}, {3, "Three"}, {4, "Four"}, {18, "На лист"}};
    TMenuInputs in;
    in.wndType = c.wndType;
    in.any = in.firstRowHasItem = true;
    in.userKind = c.userKind;
    in.isOperMakler = c.operMakler;
    in.sessionKind = c.sessionKind;
    in.sheets = {"Лист 1"};
    const TItemMenuState state = BuildItemMenuState(in, item);
    EXPECT_EQ(state.entries[size_t(c.pos)].visible, c.visible) << c.what;
    if (c.visible) {
        EXPECT_EQ(state.entries[size_t(c.pos)].enabled, c.enabled) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Menus,
    ::testing::Values(MenuCase{"operator sees the account command on orders", utOperator, wtOrders, mpOther20, true, true},
                      MenuCase{"so does root on repo obligations", utRoot, wtRepoInfo, mpOther20, true, true},
                      MenuCase{"not an operator with the broker mark", utOperator, wtOrders, mpOther20, false, false, true},
                      MenuCase{"a trader does not", utTrader, wtOrders, mpOther20, false, false},
                      MenuCase{"nor does anyone on instruments", utRoot, wtInstruments, mpOther20, false, false},
                      MenuCase{"deal reports for a trader", utTrader, wtDeals, mpOther1 + 2, true, true},
                      MenuCase{"not without a session kind", utTrader, wtDeals, mpOther1 + 3, true, false, false, 0},
                      MenuCase{"no deal reports for staff", utRoot, wtDeals, mpOther1 + 3, true, false},
                      MenuCase{"commands elsewhere are plain", utRoot, wtOrders, mpOther1 + 2, true, true},
                      MenuCase{"commands without a caption are hidden", utTrader, wtOrders, mpOther1 + 1, false, false},
                      MenuCase{"put on a sheet", utTrader, wtInstruments, mpOther18, true, true},
                      MenuCase{"a separator after the commands", utTrader, wtOrders, mpBrk2, true, true},
                      MenuCase{"help always", utTrader, wtOrders, mpHelp, true, true},
                      MenuCase{"properties enabled with items", utTrader, wtOrders, mpOpt, true, true}));

// A shown entry is enabled whether or not the current item's class carries
// its work out: the entry runs the item's own operation, which does its
// work or nothing.
struct CarriedCase {
    const char* what;
    TItemEntry entry;
    int n;
    int pos;
    int done;  //!< what the item's operation records when it runs
};

class NotCarried : public GridWindow, public ::testing::WithParamInterface<CarriedCase> {};

TEST_P(NotCarried, AnEntryTheItemDoesNotCarryOutIsEnabledAndRunsTheItemsOperation) {
    const CarriedCase& c = GetParam();
    TItemGroup* orders = MakeGroup(100, wtOrders);
    GridItem* item = Add(*orders, 1, 1, "x");
    item->actions = {{3, "Three"}};
    item->defaultCaption = "Open";
    item->notCarried = {{c.entry, c.n}};
    TMenuInputs in;
    in.wndType = wtOrders;
    in.any = in.firstRowHasItem = in.canAdd = true;
    const TMenuEntryState e = BuildItemMenuState(in, item).entries[size_t(c.pos)];
    EXPECT_TRUE(e.visible) << c.what;
    EXPECT_TRUE(e.enabled) << c.what;
    auto w = Open(wtOrders, orders);
    w->SetCurrentRow(0);
    w->RunEntry(c.pos);
    // "Создать..." shows where the user may add the window's items.
    const bool shown = c.pos != mpAdd || GetWndInfo(wtOrders, false)->CanAdd();
    EXPECT_EQ(item->done, shown ? std::vector<int>{c.done} : std::vector<int>{}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NotCarried,
    ::testing::Values(CarriedCase{"the default action", TItemEntry::DefaultAction, 0, mpDef, 0},
                      CarriedCase{"a command", TItemEntry::Command, 3, mpOther1 + 2, 3},
                      CarriedCase{"a new item", TItemEntry::AddItem, 0, mpAdd, -2},
                      CarriedCase{"the properties", TItemEntry::Properties, 0, mpOpt, -1}));

TEST_F(GridWindow, PuttingOnASheetIsOfferedOutsideTheFavouritesOnly) {
    TItemGroup* group = MakeGroup(100, wtInstruments);
    GridItem* item = Add(*group, 1, 1, "x");
    item->actions = {{18, "На лист"}};
    TMenuInputs in;
    in.wndType = wtInstruments;
    in.any = in.firstRowHasItem = true;
    in.sheets = {"A", "B"};
    EXPECT_EQ(BuildItemMenuState(in, item).other18Subs, in.sheets);
    in.favouritesWindow = true;
    EXPECT_TRUE(BuildItemMenuState(in, item).other18Subs.empty());
    in.favouritesWindow = false;
    item->SetFavouriteFlag(true);
    EXPECT_TRUE(BuildItemMenuState(in, item).other18Subs.empty());
    in.sheets.clear();
    EXPECT_FALSE(BuildItemMenuState(in, item).entries[mpOther18].visible);
}

TEST_F(GridWindow, AnEmptyWindowOffersNeitherCommandsNorDeletion) {
    TItemGroup* markets = MakeGroup(2, wtMarkets);
    auto w = Open(wtMarkets, markets);
    const TItemMenuState s = w->MenuState();
    for (int pos : {int(mpDef), int(mpSubWin), int(mpOther1), int(mpDel), int(mpBrk2)}) EXPECT_FALSE(s.entries[size_t(pos)].visible) << pos;
    EXPECT_TRUE(s.entries[mpOpt].visible);
    EXPECT_FALSE(s.entries[mpOpt].enabled);
}

// A window without rows still shows its columns' titles, so that it does
// not look broken.
TEST_F(GridWindow, AnEmptyWindowShowsItsColumnsTitles) {
    TItemGroup* markets = MakeGroup(2, wtMarkets);
    ASSERT_EQ(markets->GetCount(), 0);
    auto w = Open(wtMarkets, markets);
    ASSERT_GT(w->Model()->columnCount(), 0);
    EXPECT_FALSE(w->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty());
    EXPECT_FALSE(w->Grid()->horizontalHeader()->isHidden());
}

// A window opened while nobody is logged in (after a logout) has no columns
// to show; once a user has logged in, its next fill gives it the columns
// that user sees, laid out as the user left them, and writes nothing of
// the empty list over that layout.
TEST_F(GridWindow, AWindowOpenedLoggedOutTakesTheColumnsOfTheNextLogin) {
    Orders(3);
    host.ini["trader15"] = {{"Vsb3", 1}};
    testenv::SetUserType(0);
    auto w = Open(wtOrders);
    EXPECT_EQ(w->Model()->columnCount(), 0);
    w->Refill();
    Settle(w.get());
    EXPECT_EQ(host.ini["trader15"]["Vsb3"], 1);
    testenv::SetUserType(utTrader);
    w->Refill();
    Settle(w.get());
    ASSERT_GT(w->Model()->columnCount(), 0);
    EXPECT_TRUE(w->Grid()->isColumnHidden(ColIndexOf(w->Model()->Columns(), 3)));
    EXPECT_FALSE(w->Grid()->isColumnHidden(ColIndexOf(w->Model()->Columns(), 2)));
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(w->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty(), false);
}

TEST_F(GridWindow, ThreeSubGroupsGiveThreeSubWindowsAndAltFourNothing) {
    TItemGroup* markets = MakeGroup(2, wtMarkets);
    GridItem* market = Add(*markets, 1, 1, "M");
    for (uint32_t i = 0; i < 3; ++i) market->AddSubGroup(new TItemGroup(500 + i, i == 0 ? wtSectors : wtOrders, market));
    auto w = Open(wtMarkets, markets);
    Focus(*w);
    w->SetCurrentRow(0);
    const TItemMenuState s = w->MenuState();
    ASSERT_EQ(s.subWindows.size(), 3u);
    EXPECT_EQ(s.subWindows[0].first, Title(wtSectors));
    Key(w->Grid(), Qt::Key_2, Qt::AltModifier);
    Key(w->Grid(), Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(desk.shown, (std::vector<std::pair<int, uint32_t>>{{wtOrders, 501}}));
}

// Alt+1 opens the first sub-group of the current item in its own window,
// from the grid or the search footer; an item without sub-groups opens none.
TEST_F(GridWindow, AltOneOpensTheCurrentItemsFirstSubWindow) {
    TItemGroup* markets = MakeGroup(2, wtMarkets);
    GridItem* market = Add(*markets, 1, 1, "M");
    market->AddSubGroup(new TItemGroup(500, wtSectors, market));
    market->AddSubGroup(new TItemGroup(501, wtOrders, market));
    Add(*markets, 2, 2, "Bare");
    auto w = Open(wtMarkets, markets);
    Focus(*w);
    struct Case {
        int row;
        bool fromSearch;
        std::vector<std::pair<int, uint32_t>> shown;
    };
    const Case cases[] = {{0, false, {{wtSectors, 500}}}, {1, false, {}}, {0, true, {{wtSectors, 500}}}};
    for (const Case& c : cases) {
        desk.shown.clear();
        w->SetCurrentRow(c.row);
        if (c.fromSearch && w->SearchFooter()->isHidden()) w->ToggleSearch();
        Key(c.fromSearch ? static_cast<QWidget*>(w->SearchEdit()) : w->Grid(), Qt::Key_1, Qt::AltModifier);
        EXPECT_EQ(desk.shown, c.shown) << "row " << c.row << (c.fromSearch ? " from the search footer" : "");
    }
    EXPECT_EQ(w->SearchEdit()->text(), "") << "the key is not typed into the footer";
}

// Connecting the current instrument (Ctrl+Return, "Подключить") changes
// what may be traded on it: the main window hears of it again and sets its
// trade commands; a mere update of the row does not bother it.
TEST_F(GridWindow, ConnectingTheCurrentInstrumentSetsTheCommandsAgain) {
    TItemGroup* instruments = MakeGroup(100, wtInstruments);
    GridItem* instrument = Add(*instruments, 1, 1, "KZTK");
    auto w = Open(wtInstruments, instruments);
    w->SetCurrentRow(0);
    ASSERT_EQ(host.curInstrId, 1u);
    const int told = host.curInstrTold;
    w->ItemChanged(instrument);
    EXPECT_EQ(host.curInstrTold, told) << "an update of the row";
    instrument->SetActive(true);
    w->ItemChanged(instrument);
    EXPECT_EQ(host.curInstrTold, told + 1);
    EXPECT_EQ(host.curInstr, instrument);
}

// A window made active tells the main window its current instrument at
// once, though the area still names the window before it as its active one
// while the windows hear of the change: after a withdrawal left the orders
// window without a current row, going back to the instrument's row (the
// same row, no new choice) gives the trade commands their instrument back.
TEST_F(GridWindow, AWindowMadeActiveTellsItsInstrumentAtOnce) {
    struct AreaHost final : gridtest::FakeHost {
        const QMdiArea* area = nullptr;
        bool IsActiveChild(const QWidget* w) const override {
            return area && area->activeSubWindow() && area->activeSubWindow() == w->parentWidget();
        }
    };
    AreaHost areaHost;
    QMdiArea area;
    areaHost.area = &area;
    TItemGroup* instruments = MakeGroup(100, wtInstruments);
    GridItem* kztk = Add(*instruments, 1, 1, "KZTK");
    TItemGroup* orders = Orders(1, 200);
    auto* list = new TMDIChild(areaHost, 0, instruments, GetWndInfo(wtInstruments, true));
    auto* book = new TMDIChild(areaHost, 0, orders, GetWndInfo(wtOrders, true));
    QMdiSubWindow* listWindow = area.addSubWindow(list);
    QMdiSubWindow* bookWindow = area.addSubWindow(book);
    area.show();
    listWindow->show();
    bookWindow->show();
    area.setActiveSubWindow(listWindow);
    list->SetCurrentRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return areaHost.curInstr == kztk; }));
    area.setActiveSubWindow(bookWindow);
    // The withdrawn order's row went, and with it the main window's instrument.
    areaHost.SetCurInstr(nullptr);
    area.setActiveSubWindow(listWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return areaHost.curInstr == kztk; }));
    areaHost.area = nullptr;
}

TEST_F(GridWindow, KeysOfTheWindowThroughTheRealWidgets) {
    TItemGroup* orders = MakeGroup(100, wtOrders);
    GridItem* item = Add(*orders, 1, 1, "x");
    item->actions = {{1, "One"}, {10, "Ten"}};
    item->defaultCaption = "Open";
    auto w = Open(wtOrders, orders);
    Focus(*w);
    w->SetCurrentRow(0);
    Key(w->Grid(), Qt::Key_1, Qt::ControlModifier);
    Key(w->Grid(), Qt::Key_0, Qt::ControlModifier);
    Key(w->Grid(), Qt::Key_2, Qt::ControlModifier);
    Key(w->Grid(), Qt::Key_Return, Qt::ControlModifier);
    Key(w->Grid(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(item->done, (std::vector<int>{1, 10, 0, -1}));
    // The keypad's trading keys, only while the main window allows them;
    // refused, they do nothing.
    Key(w->Grid(), Qt::Key_Asterisk, Qt::KeypadModifier);
    host.enabled = {TGridTradeKey::Buy, TGridTradeKey::TwoSided};
    Key(w->Grid(), Qt::Key_Asterisk, Qt::KeypadModifier);
    Key(w->Grid(), Qt::Key_Minus, Qt::KeypadModifier);
    Key(w->Grid(), Qt::Key_Slash, Qt::KeypadModifier);
    Key(w->Grid(), Qt::Key_Asterisk);
    EXPECT_EQ(host.trades, (std::vector<TGridTradeKey>{TGridTradeKey::Buy, TGridTradeKey::TwoSided}));
    // Insert, from the grid and from the search footer.
    testenv::SetUserType(utRoot);
    Key(w->Grid(), Qt::Key_Insert);
    w->ToggleSearch();
    Key(w->SearchEdit(), Qt::Key_Insert);
    const long adds = GetWndInfo(wtOrders, false)->CanAdd() ? 2 : 0;
    EXPECT_EQ(std::count(item->done.begin(), item->done.end(), -2), adds);
}

TEST_F(GridWindow, DeleteAsksAndDeletesOnlyTheSameItemStillCurrent) {
    testenv::SetUserType(utRoot);
    TItemGroup* orders = Orders(3);
    auto w = Open(wtOrders, orders);
    Focus(*w);
    if (!GetWndInfo(wtOrders, false)->CanDelete()) GTEST_SKIP() << "root may not delete orders here";
    w->SetCurrentRow(1);
    auto* second = static_cast<GridItem*>(orders->FindById(2));
    boxes.answers = {IDNO};
    Key(w->Grid(), Qt::Key_Delete);
    EXPECT_EQ(boxes.shown.back().text, Str(776));
    EXPECT_FALSE(second->deleteAsked);
    // The row goes while the question is open; the row above is current then.
    boxes.answers = {IDYES};
    boxes.whileOpen = [&] { Delete(*orders, 2); };
    Key(w->Grid(), Qt::Key_Delete);
    auto* first = static_cast<GridItem*>(orders->FindById(1));
    EXPECT_EQ(w->CurrentItem(), first);
    EXPECT_FALSE(first->deleteAsked) << "the item current after the question is another one";
    boxes.whileOpen = {};
    boxes.answers = {IDYES};
    const size_t asked = boxes.shown.size();
    Key(w->Grid(), Qt::Key_Delete);
    EXPECT_EQ(boxes.shown.size(), asked + 1) << "the question is asked of the current item";
    EXPECT_TRUE(first->deleteAsked);
}

// When the current row goes away (an order withdrawn, a row deleted by the
// server), the row above it is current: its item's commands and the Del key
// act on it, and the window's refills keep it.
TEST_F(GridWindow, AfterTheCurrentRowGoesTheRowAboveIsCurrent) {
    testenv::SetUserType(utRoot);
    TItemGroup* orders = Orders(3);
    for (uint32_t id = 1; id <= 3; ++id) static_cast<GridItem*>(orders->FindById(id))->actions = {{1, "One"}};
    auto w = Open(wtOrders, orders);
    Focus(*w);
    w->SetCurrentRow(1);
    ASSERT_EQ(w->CurrentItem()->ObjID, 2u);
    Delete(*orders, 2);
    ASSERT_TRUE(w->Grid()->currentIndex().isValid());
    ASSERT_NE(w->CurrentItem(), nullptr);
    EXPECT_EQ(w->CurrentItem()->ObjID, 1u);
    const TItemMenuState s = w->MenuState();
    EXPECT_TRUE(s.entries[size_t(MenuPosOfCommand(1))].visible);
    Key(w->Grid(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(static_cast<GridItem*>(orders->FindById(1))->done, std::vector<int>{1});
    // The focus leaves and comes back; the window is filled again.
    w->Grid()->clearFocus();
    w->Grid()->setFocus();
    QApplication::processEvents();
    w->FillGrid(TMDIChild::FillKeep);
    ASSERT_NE(w->CurrentItem(), nullptr);
    EXPECT_EQ(w->CurrentItem()->ObjID, 1u);
    EXPECT_EQ(static_cast<GridItem*>(orders->FindById(3))->done, std::vector<int>{});
    // A key the user presses picks another row.
    Key(w->Grid(), Qt::Key_Down);
    ASSERT_NE(w->CurrentItem(), nullptr);
    EXPECT_EQ(w->CurrentItem()->ObjID, 3u);
}

// A row asked of a window whose rows are gone (a table made again) is the
// current one once the rows come, also when they come by a later refill.
TEST_F(GridWindow, ARowAskedOfAnEmptyWindowIsCurrentOnceItsRowsCome) {
    TItemGroup* orders = Orders(3);
    auto w = Open(wtOrders);
    w->SetCurrentRow(1);
    for (uint32_t id = 1; id <= 3; ++id) Delete(*orders, id);
    EXPECT_EQ(w->CurrentItem(), nullptr);
    w->SetCurrentRow(0);
    host.firstUpdatePending = true;  // the rows are held back for a refill
    for (uint32_t id = 4; id <= 6; ++id) Add(*orders, id, int(id));
    host.firstUpdatePending = false;
    w->FillGrid(TMDIChild::FillKeep);
    ASSERT_NE(w->CurrentItem(), nullptr);
    EXPECT_EQ(w->CurrentItem()->ObjID, 4u);
}

// The valuation table is made again from the instruments, whose order is
// not the table's: its rows (the instruments' own numbers again) arrive at
// their sorted places one by one. The window then starts at its first row,
// also when the user sorted it by a column, whichever row was current.
TEST_F(GridWindow, ARebuiltValuationTableStartsAtItsFirstRow) {
    TSessionState state;
    TRootGroups roots(state);
    roots.AddGroup(gidValuation, wtValuation);
    // The instruments' order, and each row's place (key) in the table.
    const std::pair<uint32_t, int> instruments[] = {{1005, 3}, {1001, 1}, {1006, 6}, {1002, 2}, {1004, 5}, {1003, 4}};
    const auto fill = [&](TItemGroup& table) {
        for (const auto& [id, key] : instruments) Add(table, id, key, "V" + std::to_string(key));
    };
    fill(*FindGroup(gidValuation));
    auto w = Open(wtValuation);
    Focus(*w);
    const std::vector<uint32_t> tableOrder{1001, 1002, 1005, 1003, 1004, 1006};
    for (const bool sorted : {false, true}) {
        std::vector<uint32_t> rows = tableOrder;
        if (sorted) {
            // By the name column, twice: from the last name to the first.
            w->SortByColumn(0);
            w->SortByColumn(0);
            std::reverse(rows.begin(), rows.end());
        }
        w->SetCurrentRow(4);
        ASSERT_EQ(w->CurrentRow(), 4);
        roots.RebuildValuationTable(fill);
        EXPECT_EQ(w->CurrentRow(), 0) << sorted;
        Settle(w.get());
        EXPECT_EQ(RowIds(*w), rows) << sorted;
        EXPECT_EQ(w->CurrentRow(), 0) << sorted;
        ASSERT_NE(w->CurrentItem(), nullptr);
        EXPECT_EQ(w->CurrentItem()->ObjID, rows[0]) << sorted;
        // The next row down is the second.
        Key(w->Grid(), Qt::Key_Down);
        EXPECT_EQ(w->CurrentItem()->ObjID, rows[1]) << sorted;
    }
    // A row that comes later, alone, leaves the current item current.
    const uint32_t current = w->CurrentItem()->ObjID;
    Add(*FindGroup(gidValuation), 1007, 7, "V7");
    QApplication::processEvents();
    EXPECT_EQ(RowIds(*w).size(), 7u);
    EXPECT_EQ(w->CurrentItem()->ObjID, current);
    roots.Clear();
}

// An item may narrow the deletion its window type allows: an order of
// another firm. Its Del entry is disabled and the key asks nothing.
TEST_F(GridWindow, DeletionAnItemRefusesIsDisabledAndAsksNothing) {
    testenv::SetUserType(utRoot);
    TItemGroup* orders = Orders(1);
    auto* item = static_cast<GridItem*>(orders->FindById(1));
    item->mayDelete = false;
    auto w = Open(wtOrders, orders);
    Focus(*w);
    w->SetCurrentRow(0);
    TMenuInputs in;
    in.wndType = wtOrders;
    in.any = in.firstRowHasItem = in.canDelete = true;
    const TMenuEntryState e = BuildItemMenuState(in, item).entries[mpDel];
    EXPECT_TRUE(e.visible);
    EXPECT_FALSE(e.enabled);
    item->mayDelete = true;
    EXPECT_TRUE(BuildItemMenuState(in, item).entries[mpDel].enabled);
    item->mayDelete = false;
    const size_t asked = boxes.shown.size();
    w->RunEntry(mpDel);
    EXPECT_EQ(boxes.shown.size(), asked);
    EXPECT_FALSE(item->deleteAsked);
}

// A command captioned "-" is a plain line in both menus: no text and no
// key that would make a heading of it; a command with a caption there again
// gets its key back.
TEST_F(GridWindow, ACommandCaptionedDashIsAPlainLine) {
    TItemGroup* orders = Orders(2);
    static_cast<GridItem*>(orders->FindById(1))->actions = {{2, "Two"}, {3, "-"}, {4, "Four"}};
    static_cast<GridItem*>(orders->FindById(2))->actions = {{3, "Three"}};
    auto w = Open(wtOrders, orders);
    auto* line = w->findChild<QAction*>("MM1Other3");
    ASSERT_NE(line, nullptr);
    for (const char* menu : {"MM1Item", "PopupMenu1"}) {
        w->SetCurrentRow(w->Model()->RowOfId(1));
        Q_EMIT w->findChild<QMenu*>(menu)->aboutToShow();
        EXPECT_TRUE(line->isSeparator()) << menu;
        EXPECT_TRUE(line->text().isEmpty()) << menu;
        EXPECT_TRUE(line->shortcut().isEmpty()) << menu;
        w->SetCurrentRow(w->Model()->RowOfId(2));
        Q_EMIT w->findChild<QMenu*>(menu)->aboutToShow();
        EXPECT_FALSE(line->isSeparator()) << menu;
        EXPECT_EQ(line->text(), "Three") << menu;
        EXPECT_EQ(line->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3)) << menu;
    }
}

// The context menu's first command has an entry of its own (it may carry
// sub-entries): it shows the command's key, Ctrl+1, as the window menu does.
TEST_F(GridWindow, TheContextMenuShowsTheKeyOfCommandOne) {
    TItemGroup* orders = Orders(1);
    static_cast<GridItem*>(orders->FindById(1))->actions = {{1, "One"}};
    auto w = Open(wtOrders, orders);
    w->SetCurrentRow(0);
    Q_EMIT w->PopupMenu1()->aboutToShow();
    auto* twin = w->findChild<QAction*>("PM1Other1");
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(w->PopupMenu1()->actions().contains(twin));
    EXPECT_EQ(twin->text(), "One");
    EXPECT_EQ(twin->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(w->MenuAction(mpOther1)->shortcut(), twin->shortcut());
}

TEST_F(GridWindow, TheContextMenuOpensOnDataRowsOnly) {
    TItemGroup* orders = Orders(2);
    static_cast<GridItem*>(orders->FindById(2))->actions = {{2, "Two"}};
    auto w = Open(wtOrders, orders);
    Focus(*w);
    const QRect cell = w->Grid()->visualRect(w->Model()->index(1, 0));
    ChooseFromPopup("PopupMenu1", "MM1Other2", [&] { Q_EMIT w->Grid()->customContextMenuRequested(cell.center()); });
    EXPECT_EQ(w->CurrentItem()->ObjID, 2u);
    EXPECT_EQ(static_cast<GridItem*>(orders->FindById(2))->done, std::vector<int>{2});
    Q_EMIT w->Grid()->customContextMenuRequested(QPoint(w->Grid()->viewport()->width() - 2, w->Grid()->viewport()->height() - 2));
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "outside the cells nothing opens";
}

TEST_F(GridWindow, TheAccountCommandAsksForTheItemsDataAndUnmasksIt) {
    testenv::SetUserType(utOperator);
    TItemGroup* orders = MakeGroup(100, wtOrders);
    Add(*orders, 7, 1, "x", [](GridItem& i) { i.cells[24] = "ACC"; });
    auto w = Open(wtOrders, orders);
    w->SetCurrentRow(0);
    EXPECT_EQ(Column(*w, 24), std::vector<std::string>{"-"});
    w->RunEntry(mpOther20);
    EXPECT_EQ(host.privateData, std::vector<uint32_t>{7});
    EXPECT_EQ(Column(*w, 24), std::vector<std::string>{"ACC"});
    host.operMakler = true;
    EXPECT_FALSE(w->MenuState().entries[mpOther20].visible);
}

// The report of the window's deals: above 200 items in the window a box says
// so; of the window's first 200 items (in its order), the deals of the
// current deal's market go. A row clicked with Ctrl changes nothing of it.
TEST_F(GridWindow, TheWindowsDealReportTakesItsFirstTwoHundredItemsOfTheCurrentMarket) {
    struct Case {
        const char* name;
        uint32_t first;   // deals of the first market, numbered from 1000
        uint32_t second;  // deals of the second market after them, from 5000
        int current;      // the current row
        bool box;
        std::vector<uint32_t> reported;  // first, last and count
    };
    const Case cases[] = {
        {"AllOfOneMarket", 250, 0, 0, true, {1000, 1199, 200}},
        {"ExactlyTwoHundred", 200, 0, 3, false, {1000, 1199, 200}},
        {"TheSecondMarketsWithinTheFirstTwoHundred", 150, 60, 160, true, {5000, 5049, 50}},
        {"TheFirstMarketOfAFewDeals", 10, 5, 2, false, {1000, 1009, 10}},
        {"TheSecondMarketOfAFewDeals", 10, 5, 12, false, {5000, 5004, 5}},
    };
    uint32_t gid = 400, id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t firstMarket = id, secondMarket = id + 10;
        const gridtest::TMarketChain one = MakeMarketChain(gid, firstMarket);
        const gridtest::TMarketChain two = MakeMarketChain(gid + 10, secondMarket);
        gid += 20;
        id += 20;
        const auto withReports = [](GridItem& i) { i.actions = {{3, "R"}, {4, "All"}}; };
        for (uint32_t k = 0; k < c.first; ++k) Add(*one.deals, 1000 + k, int(k), "", withReports);
        for (uint32_t k = 0; k < c.second; ++k) Add(*two.deals, 5000 + k, int(1000 + k), "", withReports);
        auto w = Open(wtDeals);
        Focus(*w);
        w->SetCurrentRow(c.current);
        QTest::mouseClick(w->Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          w->Grid()->visualRect(w->Model()->index(c.current + 1, 0)).center());
        w->SetCurrentRow(c.current);
        boxes.shown.clear();
        w->RunEntry(MenuPosOfCommand(4));
        ASSERT_EQ(host.reports.size(), 1u);
        const TDealReportRequest& report = host.reports[0];
        ASSERT_FALSE(report.deals.empty());
        EXPECT_EQ(report.deals.front().number, c.reported[0]);
        EXPECT_EQ(report.deals.back().number, c.reported[1]);
        EXPECT_EQ(report.deals.size(), size_t(c.reported[2]));
        EXPECT_EQ(report.marketId, c.current < int(c.first) ? firstMarket : secondMarket);
        ASSERT_EQ(boxes.shown.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes.shown.back().text, "Максимальное количество сделок в отчете - 200");
            EXPECT_EQ(boxes.shown.back().caption, "Внимание");
        }
        // The current deal's own report names that deal alone.
        w->RunEntry(MenuPosOfCommand(3));
        ASSERT_EQ(host.reports.size(), 2u);
        ASSERT_EQ(host.reports[1].deals.size(), 1u);
        EXPECT_EQ(host.reports[1].deals[0].number, w->CurrentItem()->ObjID);
        host.reports.clear();
        w.reset();
        for (TItemGroup* g : {one.deals, two.deals}) DropGroup(g);
    }
}

// The automatic repo market's deals have their reports as the others do.
TEST_F(GridWindow, TheAutomaticRepoMarketsDealAsksForItsReport) {
    const gridtest::TMarketChain chain = MakeMarketChain(400, 1354624);
    Add(*chain.deals, 10, 1, "", [](GridItem& i) { i.actions = {{3, "R"}, {4, "All"}}; });
    auto w = Open(wtDeals, chain.deals);
    w->SetCurrentRow(0);
    EXPECT_TRUE(w->MenuState().entries[size_t(MenuPosOfCommand(3))].enabled);
    w->RunEntry(MenuPosOfCommand(3));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].marketId, 1354624u);
}

TEST_F(GridWindow, FourMakesEveryShownFavouriteActive) {
    TItemGroup* instruments = MakeGroup(200, wtInstruments);
    TItemGroup* favourites = MakeGroup(FavouritesGid, wtFavourites);
    for (uint32_t id = 1; id <= 2; ++id) {
        GridItem* item = Add(*instruments, id, int(id));
        item->SetFavouriteFlag(true);
        favourites->AddFavourite(item);
    }
    host.tabs = {"A"};
    host.sheets = {{1, "A"}, {2, "A"}};
    auto w = Open(wtInstruments, favourites);
    Focus(*w);
    Key(w->Grid(), Qt::Key_F4);
    EXPECT_TRUE(instruments->FindById(1)->IsActive());
    EXPECT_TRUE(instruments->FindById(2)->IsActive());
}

}  // namespace
