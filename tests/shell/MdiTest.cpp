// The grid windows in the MDI area: opening and finding them, the
// placements that the settings file keeps, the default tiling, the changes
// the windows are told about, and the Window menu.
#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <QCheckBox>
#include <QMdiArea>
#include <QPointer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QtCharts/QLineSeries>

#include "core/RootGroups.h"
#include "core/Session.h"
#include "market/ChartItems.h"
#include "shell/Charts.h"
#include "shell/ChildFrame.h"
#include "shell/DefaultTiling.h"
#include "tests/support/PlainChild.h"
#include "shell/LogWindows.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/SessionState.h"

namespace {

using MdiTest = ShellFixture;

StubGrid* Stub(IGridWindow* grid) { return dynamic_cast<StubGrid*>(grid); }

TEST_F(MdiTest, AskingTwiceShowsTheSameWindowAndAFilterMakesANewOne) {
    IGridWindow* first = main->OpenChild(15);
    ASSERT_NE(first, nullptr);
    QPointer<QWidget> firstWidget(dynamic_cast<QWidget*>(first));
    EXPECT_EQ(main->OpenChild(15), first);
    EXPECT_EQ(grids.made.size(), 1u);
    EXPECT_EQ(main->SubWindows().size(), 1u);
    EXPECT_NE(main->OpenChild(15, nullptr, 0, 1), nullptr);
    EXPECT_EQ(grids.made.size(), 2u);
    EXPECT_TRUE(firstWidget.isNull());
    EXPECT_EQ(main->SubWindows().size(), 1u);
}

TEST_F(MdiTest, TheFavouritesAreTheInstrumentsWindowOfTheirGroup) {
    Root(FavouritesGid, wtFavourites);
    IGridWindow* favourites = main->OpenChild(wtFavourites);
    ASSERT_NE(favourites, nullptr);
    EXPECT_EQ(favourites->WndType(), wtInstruments);
    EXPECT_EQ(favourites->GroupKey(), FavouritesGid);
    EXPECT_EQ(main->Child(wtInstruments, FavouritesGid), favourites);
    EXPECT_EQ(main->Child(wtInstruments, 0), nullptr);
}

struct ClosedCase {
    int sessionKind;
    bool passwordIsSet;
};

class MdiClosed : public ShellFixture, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(MdiClosed, NothingOpensWhileTheSessionMayNotShowWindows) {
    engine.session.sessionKind = GetParam().sessionKind;
    engine.session.passwordIsSet = GetParam().passwordIsSet;
    EXPECT_EQ(main->OpenChild(4), nullptr);
    EXPECT_TRUE(main->SubWindows().empty());
}

INSTANTIATE_TEST_SUITE_P(Sessions, MdiClosed,
                         ::testing::Values(ClosedCase{2, true}, ClosedCase{10, true}, ClosedCase{0, false}));

TEST_F(MdiTest, ChildrenAreCountedTopmostFirst) {
    IGridWindow* a = main->OpenChild(4);
    IGridWindow* b = main->OpenChild(15);
    EXPECT_EQ(main->Child(0), b);
    EXPECT_EQ(main->Child(1), a);
    EXPECT_EQ(main->Child(2), nullptr);
    EXPECT_EQ(main->Child(-1), nullptr);
    EXPECT_EQ(main->ActiveGrid(), b);
}

// The filtered list of market-maker quotes belongs to the window that shows
// it: opening any other window leaves it alone.
TEST_F(MdiTest, OpeningAnotherWindowKeepsTheFilteredQuotesOfAnOpenOne) {
    Root(700, wtMMQuots);
    NewQuote(700, 1, 2001);
    NewQuote(700, 2, 2002);
    NewQuote(700, 3, 2001);
    StubGrid* filtered = Stub(main->OpenChild(wtMMQuots, nullptr, 0, 2001));
    ASSERT_NE(filtered, nullptr);
    ASSERT_TRUE(filtered->info->IsFiltered());
    EXPECT_EQ(filtered->info->Count(), 2);
    main->OpenChild(wtInstruments);
    main->OpenChild(wtOrders);
    ASSERT_EQ(FilteredMMList(), filtered->info);
    EXPECT_EQ(filtered->info->Count(), 2);
    // Its window goes, and the list with it.
    main->OpenChild(wtMMQuots, nullptr, 0, 1);
    EXPECT_EQ(FilteredMMList(), nullptr);
}

// While a filtered window of market-maker quotes is open, every new quote
// shows the window again for its own firm: made again over that firm's
// quotes, over all of them for a key of 1, simply brought up for a key of 0.
// Once no filtered list is left a new quote shows nothing.
TEST_F(MdiTest, ANewQuoteShowsTheWindowAgainForItsFirm) {
    Root(700, wtMMQuots);
    NewQuote(700, 1, 2001);
    NewQuote(700, 2, 2002);
    StubGrid* filtered = Stub(main->OpenChild(wtMMQuots, nullptr, 0, 2001));
    ASSERT_NE(filtered, nullptr);
    ASSERT_EQ(filtered->info->Count(), 1);
    auto ids = [](const StubGrid* grid) {
        std::set<uint32_t> shown;
        for (int i = 0; i < grid->info->Count(); ++i) shown.insert(grid->info->Item(i)->ObjID);
        return shown;
    };

    NewQuote(700, 3, 2002);
    ASSERT_EQ(grids.made.size(), 2u);
    StubGrid* other = grids.made.back();
    EXPECT_EQ(main->Child(wtMMQuots, 0), other);
    EXPECT_EQ(main->SubWindows().size(), 1u);
    ASSERT_TRUE(other->info->IsFiltered());
    EXPECT_EQ(ids(other), (std::set<uint32_t>{2, 3}));

    NewQuote(700, 4, 2002);
    ASSERT_EQ(grids.made.size(), 3u);
    EXPECT_EQ(ids(grids.made.back()), (std::set<uint32_t>{2, 3, 4}));

    NewQuote(700, 5, 0);
    EXPECT_EQ(grids.made.size(), 3u) << "key 0: the open window is brought up as it is";
    EXPECT_EQ(ids(grids.made.back()), (std::set<uint32_t>{2, 3, 4}));

    NewQuote(700, 6, 1);
    ASSERT_EQ(grids.made.size(), 4u);
    EXPECT_FALSE(grids.made.back()->info->IsFiltered());
    EXPECT_EQ(FilteredMMList(), nullptr);
    EXPECT_EQ(main->SubWindows().size(), 1u);

    NewQuote(700, 7, 2001);
    EXPECT_EQ(grids.made.size(), 4u) << "no filtered list: nothing is shown again";
}

TEST_F(MdiTest, ChangesReachTheGroupsWindowAndTheFavourites) {
    Root(40, wtInstruments);
    Root(FavouritesGid, wtFavourites);
    TItem* instrument = NewInstrument(40, 2001, "KZTK");
    StubGrid* group = Stub(main->OpenChild(4, FindGroup(40)));
    StubGrid* favourites = Stub(main->OpenChild(33));
    StubGrid* orders = Stub(main->OpenChild(15));
    group->log.clear();
    favourites->log.clear();
    main->DoChildAction(caItemChanged, FindGroup(40), instrument);
    EXPECT_EQ(group->log, std::vector<std::string>{"changed"});
    EXPECT_EQ(favourites->log, std::vector<std::string>{"changed"});
    EXPECT_TRUE(orders->log.empty());
    EXPECT_THROW(main->DoChildAction(TChildAction(7), FindGroup(40), instrument), Exception);
}

// The main window keeps the windows notices go to as they open and close: a
// window gone is told nothing more, one opened again is. The change of an
// item that rows show through link columns reaches every open window, which
// finds those rows itself.
TEST_F(MdiTest, NoticesReachTheWindowsOpenNowAndALinkedChangeEveryOne) {
    Root(40, wtInstruments);
    TItem* instrument = NewInstrument(40, 2001, "KZTK");
    StubGrid* instruments = Stub(main->OpenChild(4));
    StubGrid* orders = Stub(main->OpenChild(15));
    StubGrid* deals = Stub(main->OpenChild(wtDeals));
    for (StubGrid* grid : {instruments, orders, deals}) grid->log.clear();
    main->DoLinkedChange(*instrument);
    const std::vector<std::string> linked{"linked 4:2001"};
    for (StubGrid* grid : {instruments, orders, deals}) EXPECT_EQ(grid->log, linked);

    for (TChildFrame* frame : main->GridFrames())
        if (frame->Grid() == instruments) delete frame;
    orders->log.clear();
    main->DoChildAction(caItemChanged, FindGroup(40), instrument);
    main->DoLinkedChange(*instrument);
    EXPECT_EQ(orders->log, linked);
    StubGrid* again = Stub(main->OpenChild(4));
    again->log.clear();
    main->DoChildAction(caItemChanged, FindGroup(40), instrument);
    EXPECT_EQ(again->log, std::vector<std::string>{"changed"});
    EXPECT_EQ(orders->log, linked) << "an instrument's row is no order's";
}

TEST_F(MdiTest, AGroupResetClosesItsWindowsAndRefillsTheTypesOnes) {
    Root(40, wtInstruments);
    Root(41, wtInstruments);
    StubGrid* all = Stub(main->OpenChild(4));
    const QPointer<StubGrid> grouped = Stub(main->OpenChild(4, FindGroup(40)));
    StubGrid* other = Stub(main->OpenChild(4, FindGroup(41)));
    all->log.clear();
    other->log.clear();
    main->DoChildAction(caGroupReset, FindGroup(40), nullptr);
    // Hidden at once; closed once the call that let the group's rows go is
    // over, never destroyed under its caller.
    ASSERT_FALSE(grouped.isNull());
    EXPECT_FALSE(grouped->isVisible());
    Settle();
    EXPECT_TRUE(grouped.isNull());
    EXPECT_EQ(all->log, std::vector<std::string>{"refill"});
    EXPECT_TRUE(other->log.empty());
    EXPECT_EQ(main->Child(4, 40), nullptr);
    EXPECT_EQ(main->GridFrames().size(), 2u);
}

// The valuation table is made again whenever an instrument, a group or a
// valuation row changes: an open table window stays and starts again at its
// first row, whichever group it shows; other windows hear nothing of it.
TEST_F(MdiTest, ARebuiltValuationTableKeepsItsWindowsAtTheirFirstRow) {
    TSessionState state;
    TRootGroups roots(state);
    roots.AddGroup(gidValuation, wtValuation);
    Add<wtValuation>(gidValuation, 1005, "MEKKAM12");
    StubGrid* table = Stub(main->OpenChild(wtValuation));
    main->OpenChild(wtValuation, FindGroup(gidValuation));
    StubGrid* orders = Stub(main->OpenChild(15));
    for (StubGrid* grid : {table, orders}) grid->log.clear();
    roots.RebuildValuationTable([this](TItemGroup& fresh) { Add<wtValuation>(fresh.GID, 1006, "MOM048"); });
    Settle();
    EXPECT_EQ(main->Child(wtValuation, 0), table);
    // The old row leaves, the window goes to its first row, the new row comes.
    const auto at = [&](const char* told) { return std::find(table->log.begin(), table->log.end(), told); };
    ASSERT_NE(at("row 0"), table->log.end());
    EXPECT_LT(at("deleted"), at("row 0"));
    EXPECT_LT(at("row 0"), at("added"));
    EXPECT_NE(at("added"), table->log.end());
    EXPECT_EQ(main->Child(wtValuation, gidValuation), nullptr) << "the old group's own window went with it";
    EXPECT_TRUE(orders->log.empty());
    roots.Clear();
}

TEST_F(MdiTest, InvalidationReachesTheKeysWindowsAndThoseWithoutAGroup) {
    Root(40, wtInstruments);
    Root(41, wtInstruments);
    StubGrid* all = Stub(main->OpenChild(4));
    StubGrid* mine = Stub(main->OpenChild(4, FindGroup(40)));
    StubGrid* other = Stub(main->OpenChild(4, FindGroup(41)));
    main->DoChildInvalidate(4, 40);
    EXPECT_EQ(all->log, std::vector<std::string>{"invalidate"});
    EXPECT_EQ(mine->log, std::vector<std::string>{"invalidate"});
    EXPECT_TRUE(other->log.empty());
    main->DoChildInvalidate(4, 0);
    EXPECT_EQ(other->log, std::vector<std::string>{"invalidate"});
}

// ---------------------------------------------------------------- placements

struct PlacementCase {
    const char* name;
    ChildShow show;
    bool fromMaximized;
};

class MdiPlacements : public ShellFixture, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(MdiPlacements, RoundTripThroughTheSettingsText) {
    main->OpenChild(15);
    auto* frame = main->GridFrames().front();
    frame->showNormal();
    frame->setGeometry(30, 40, 320, 210);
    if (GetParam().fromMaximized) frame->showMaximized();
    if (GetParam().show == ChildShow::Minimized) frame->showMinimized();
    if (GetParam().show == ChildShow::Maximized) frame->showMaximized();
    const WindowPlacement saved = frame->Placement();
    EXPECT_EQ(saved.rcNormalPosition, (WindowPlacement::Rect{30, 40, 350, 250}));
    WindowPlacement read;
    ASSERT_TRUE(PlacementFromHex(PlacementToHex(saved), read));
    EXPECT_EQ(read, saved);

    delete frame;
    main->OpenChild(15);
    auto* again = main->GridFrames().front();
    again->SetPlacement(read);
    EXPECT_EQ(again->NormalGeometry(), QRect(30, 40, 320, 210));
    EXPECT_EQ(again->isMinimized(), GetParam().show == ChildShow::Minimized);
    EXPECT_EQ(again->isMaximized(), GetParam().show == ChildShow::Maximized);
    EXPECT_EQ(again->Placement().showCmd, saved.showCmd);
    EXPECT_EQ(again->Placement().flags, saved.flags);
    if (GetParam().show == ChildShow::Normal) {
        EXPECT_EQ(again->geometry(), QRect(30, 40, 320, 210));
    }
}

INSTANTIATE_TEST_SUITE_P(States, MdiPlacements,
                         ::testing::Values(PlacementCase{"Normal", ChildShow::Normal, false},
                                           PlacementCase{"Minimized", ChildShow::Minimized, false},
                                           PlacementCase{"MinimizedFromMaximized", ChildShow::Minimized, true},
                                           PlacementCase{"Maximized", ChildShow::Maximized, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChildPlacement, AWindowFromAnotherScreenComesBackWithinReach) {
    WindowPlacement far;
    far.showCmd = 1;
    far.rcNormalPosition = {5000, 3000, 5400, 3300};
    const QRect r = NormalRectOf(far, QSize(1000, 700));
    EXPECT_EQ(r.size(), QSize(400, 300));
    EXPECT_LT(r.left(), 1000);
    EXPECT_LT(r.top(), 700);
    WindowPlacement above = far;
    above.rcNormalPosition = {-900, -50, -500, 250};
    const QRect s = NormalRectOf(above, QSize(1000, 700));
    EXPECT_GT(s.right(), 0);
    EXPECT_EQ(s.top(), 0);
}

TEST(ChildPlacement, ShowCommandsMapOntoTheThreeStates) {
    for (auto [cmd, show] : {std::pair{1, ChildShow::Normal}, {2, ChildShow::Minimized}, {3, ChildShow::Maximized},
                             {6, ChildShow::Minimized}, {7, ChildShow::Minimized}, {0, ChildShow::Normal},
                             {9, ChildShow::Normal}}) {
        WindowPlacement p;
        p.showCmd = cmd;
        EXPECT_EQ(ShowOf(p), show) << cmd;
    }
}

TEST_F(MdiTest, AWindowSavedByOneLoginReopensWhereItWas) {
    LogIn(utTrader);
    settings->SetUser("trader");
    main->OpenChild(15);
    main->GridFrames().front()->setGeometry(11, 12, 300, 200);
    main->SetDesktopRestored(true);  // the windows on screen are the desktop
    settings->SaveAllChildren();
    delete main->GridFrames().front();
    main->OpenChild(15);
    EXPECT_EQ(main->GridFrames().front()->geometry(), QRect(11, 12, 300, 200));
    EXPECT_TRUE(settings->IsDesktopWindow("15"));
}

struct TilingCase {
    const char* key;
    int kind;
    std::optional<TileRect> rect;
};

class DefaultTilingTest : public ::testing::TestWithParam<TilingCase> {};

TEST_P(DefaultTilingTest, PlacesByKeyAndUserKind) {
    // 1000 × 800: rows of 200, or 160 for brokers.
    EXPECT_EQ(DefaultTiling(GetParam().key, GetParam().kind, 1000, 800, {7, 9, 50, 50}), GetParam().rect);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultTilingTest,
    ::testing::Values(TilingCase{"4", utTrader, TileRect{0, 0, 495, 195}},
                      TilingCase{"15", utTrader, TileRect{0, 400, 495, 195}},
                      TilingCase{"15", utItrader, TileRect{0, 400, 990, 195}},
                      TilingCase{"8", utItrader, TileRect{0, 400, 990, 195}},
                      TilingCase{"4", utItrader, TileRect{0, 0, 495, 195}},
                      TilingCase{"14", utTrader, TileRect{0, 600, 990, 195}},
                      TilingCase{"14", utBroker, TileRect{0, 640, 990, 155}},
                      TilingCase{"13|5", utTrader, TileRect{7, 9, 400, 300}},
                      TilingCase{"9", utRoot, TileRect{0, 0, 990, 795}},
                      TilingCase{"8", utBroker, TileRect{0, 320, 990, 155}},
                      TilingCase{"8", utTrader, std::nullopt},
                      TilingCase{"23", utItrader, TileRect{0, 200, 990, 195}},
                      TilingCase{"23", utBroker, TileRect{0, 320, 990, 155}},
                      TilingCase{"29", utTrader, TileRect{0, 200, 990, 195}},
                      TilingCase{"29", utItrader, std::nullopt},
                      TilingCase{"30", utTrader, TileRect{500, 400, 490, 195}},
                      TilingCase{"33", utTrader, TileRect{500, 0, 490, 195}},
                      TilingCase{"22", utTrader, std::nullopt}));

// The first login's windows of each user kind lie side by side, none over
// another.
TEST(DefaultTilingOfTheFirstLogin, LeavesNoWindowUnderAnother) {
    const std::pair<int, std::vector<std::string>> kinds[] = {
        {utItrader, {"14", "23", "4", "8", "33"}},
        {utBroker, {"14", "15", "23", "29", "30", "4", "33"}},
        {utTrader, {"14", "15", "29", "30", "4", "33"}}};
    for (const auto& [kind, keys] : kinds) {
        std::vector<QRect> tiles;
        for (const std::string& key : keys) {
            const std::optional<TileRect> t = DefaultTiling(key, kind, 1000, 800, {});
            ASSERT_TRUE(t.has_value()) << kind << " " << key;
            const QRect r(t->left, t->top, t->width, t->height);
            for (const QRect& other : tiles) EXPECT_FALSE(r.intersects(other)) << kind << " " << key;
            tiles.push_back(r);
        }
    }
}

TEST_F(MdiTest, AWindowWithoutASavedPlacementTakesItsTile) {
    testenv::SetUserType(utTrader);
    main->OpenChild(4);
    const QSize area = main->MdiArea()->viewport()->size();
    EXPECT_EQ(main->GridFrames().front()->geometry(),
              QRect(0, 0, area.width() / 2 - 5, area.height() / 4 - 5));
}

// A window opens where the user sees it whole: its tile, its saved place
// or a cascade step, each fitted into the visible area.
struct FitCase {
    TileRect in;
    TileRect out;
};

class FitInsideTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitInsideTest, TheRectangleLiesInsideTheArea) { EXPECT_EQ(FitInside(GetParam().in, 1000, 700), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Rects, FitInsideTest,
    ::testing::Values(FitCase{{10, 20, 300, 200}, {10, 20, 300, 200}},      // inside: unchanged
                      FitCase{{900, 20, 300, 200}, {700, 20, 300, 200}},    // past the right edge
                      FitCase{{-50, 650, 300, 200}, {0, 500, 300, 200}},    // left of it and below
                      FitCase{{5, 5, 1600, 900}, {0, 0, 1000, 700}},        // larger than the area
                      FitCase{{5000, 3000, 400, 300}, {600, 400, 400, 300}}));  // another screen

TEST(CascadePlace, StepsDownAndBackToTheCornerBeforeLeavingTheArea) {
    EXPECT_EQ(CascadePlace(0, 400, 300, 1000, 700), (TileRect{0, 0, 400, 300}));
    EXPECT_EQ(CascadePlace(2, 400, 300, 1000, 700), (TileRect{48, 48, 400, 300}));
    for (int n = 0; n < 100; ++n) {
        const TileRect r = CascadePlace(n, 400, 300, 1000, 700);
        EXPECT_LE(r.left + r.width, 1000) << n;
        EXPECT_LE(r.top + r.height, 700) << n;
    }
    EXPECT_EQ(CascadePlace(0, 1200, 900, 1000, 700), (TileRect{0, 0, 1000, 700}));
}

TEST_F(MdiTest, WindowsWithoutATileAndSavedOnesOpenInsideTheArea) {
    LogIn(utTrader);
    settings->SetUser("trader");
    const QRect area(QPoint(0, 0), main->MdiArea()->viewport()->size());
    ASSERT_FALSE(area.isEmpty());
    for (int type : {4, 15, 16, 14, 7, 6}) main->OpenChild(type);
    for (TChildFrame* frame : main->GridFrames())
        EXPECT_TRUE(area.contains(frame->geometry())) << frame->WindowKey() << " at " << frame->geometry().x() << ","
                                                      << frame->geometry().y();
    // A window saved far to the right comes back inside.
    TChildFrame* orders = main->GridFrames().front();
    const std::string key = orders->WindowKey();
    orders->setGeometry(area.width() - 20, 10, 300, 200);
    main->SetDesktopRestored(true);  // the windows on screen are the desktop
    settings->SaveAllChildren();
    delete orders;
    main->OpenChild(std::stoi(key));
    EXPECT_TRUE(area.contains(main->GridFrames().front()->geometry()));
}

// The active window's item menu joins the bar after the main window's own
// menus: theirs stay where they are whichever window is active.
TEST_F(MdiTest, TheActiveWindowsMenuComesAfterTheMainWindowsOwn) {
    LogIn(utTrader);
    auto bar = [&] {
        std::vector<std::string> names;
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible() && a->menu()) names.push_back(a->menu()->objectName().toStdString());
        return names;
    };
    main->OpenChild(4);
    const std::vector<std::string> withInstruments = bar();
    ASSERT_FALSE(withInstruments.empty());
    EXPECT_EQ(withInstruments.back(), "MM1Item4");
    main->OpenChild(15);
    std::vector<std::string> withOrders = bar();
    EXPECT_EQ(withOrders.back(), "MM1Item15");
    withOrders.pop_back();
    std::vector<std::string> own = withInstruments;
    own.pop_back();
    EXPECT_EQ(withOrders, own);
    EXPECT_EQ(own.back(), "MHelp");
}

// A menu closed with Esc leaves the bar holding the keyboard: the window
// the user came from gets it back, so that its keys (keypad *, the arrows)
// work again.
TEST_F(MdiTest, TheKeyboardGoesBackToTheWindowAfterAMenuCloses) {
    LogIn(utTrader);
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 30000));
    QPointer<QWidget> grid = dynamic_cast<QWidget*>(main->OpenChild(15));
    ASSERT_NE(grid, nullptr);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 30000));
    main->menuBar()->setFocus(Qt::MenuBarFocusReason);
    ASSERT_TRUE(main->menuBar()->hasFocus());
    Q_EMIT main->findChild<QMenu*>("MOptions")->aboutToHide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid || grid->hasFocus(); }, 30000));
    ASSERT_NE(grid, nullptr) << "the window went with the menu";
}

// A chart opens whole inside the area, however small the area is: its
// design size is larger than many screens leave for it.
TEST_F(MdiTest, AChartOpensWholeInsideTheArea) {
    Root(40, wtInstruments);
    TItem* instrument = NewInstrument(40, 2001, "KZTK");
    ASSERT_NE(instrument, nullptr);
    main->resize(1000, 600);
    Settle();
    const QRect area(QPoint(0, 0), main->MdiArea()->viewport()->size());
    ASSERT_LT(area.height(), 640);
    TCharts charts;
    for (int i = 0; i < 3; ++i) charts.Open(*main->MdiArea(), *instrument, "KZTK");
    for (QMdiSubWindow* frame : main->MdiArea()->subWindowList())
        EXPECT_TRUE(area.contains(frame->geometry())) << frame->geometry().y() << "+" << frame->geometry().height();
}

// A chart opens empty, whatever deals of its instrument the session still
// holds from before: only what the server sends for the new chart is drawn.
// The instrument is the chart's all the same, for the rebuilds that follow.
TEST_F(MdiTest, AChartOpensEmptyOverTheDealsStoredBeforeIt) {
    Root(40, wtInstruments);
    TItem* instrument = NewInstrument(40, 2001, "KZTK");
    ASSERT_NE(instrument, nullptr);
    TChartLists lists;
    TItemGroup* deals = Root(16, wtGraf);
    std::vector<std::unique_ptr<TGraf>> stored;
    for (std::int32_t minute : {0, 3}) {
        stored.push_back(std::make_unique<TGraf>(7001 + static_cast<std::uint32_t>(minute), deals));
        stored.back()->InstrumentId = 2001;
        stored.back()->Price = 100 + minute;
        stored.back()->Volume = 5;
        stored.back()->Time = 10 << 16 | minute << 8 | 10;
    }
    TCharts charts;
    auto* chart = dynamic_cast<TGrafOpt*>(charts.Open(*main->MdiArea(), *instrument, "KZTK"));
    ASSERT_NE(chart, nullptr);
    chart->Flush();
    EXPECT_EQ(chart->InstrumentId(), 2001u);
    EXPECT_EQ(chart->PriceLine()->count(), 0);
    chart->Mins->setValue(2);
    EXPECT_EQ(chart->PriceLine()->count(), 1);
    chart->parentWidget()->close();
    Settle();
}

// Each window keeps the state it was left in: when a maximised window
// closes, or another is picked from the Window list over it, the window that
// comes to the front shows as it was, not maximised in its stead.
TEST_F(MdiTest, TheWindowBelowAMaximisedOneComesBackAsItWas) {
    LogIn(utTrader);
    main->OpenChild(14);
    TChildFrame* deals = main->GridFrames().front();
    const QRect dealsPlace = deals->geometry();
    main->OpenChild(15);
    TChildFrame* orders = main->GridFrames().front();
    ASSERT_NE(orders, deals);
    orders->showMaximized();
    Settle();
    main->MdiArea()->setActiveSubWindow(deals);
    Settle();
    EXPECT_FALSE(deals->isMaximized());
    main->MdiArea()->setActiveSubWindow(orders);
    orders->close();
    Settle();
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), deals);
    EXPECT_FALSE(deals->isMaximized());
    EXPECT_EQ(deals->geometry(), dealsPlace);
}

// Window/Close (Esc) is offered while a window is open; on the main lists,
// which only their close boxes close, it does nothing.
struct WindowCloseCase {
    const char* name;
    bool window;
    bool closes;
};

class MdiWindowClose : public ShellFixture, public ::testing::WithParamInterface<WindowCloseCase> {};

TEST_P(MdiWindowClose, IsOfferedWhileAWindowIsOpen) {
    const WindowCloseCase c = GetParam();
    LogIn(utTrader);
    if (c.window) {
        main->OpenChild(15);
        grids.made.back()->closesByUser = c.closes;
    }
    main->UpdateMenuItems();
    QAction* close = A("MIWClose");
    EXPECT_EQ(close->isEnabled(), c.window);
    close->trigger();
    Settle();
    EXPECT_EQ(main->SubWindows().size(), c.window && !c.closes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, MdiWindowClose,
                         ::testing::Values(WindowCloseCase{"None", false, false},
                                           WindowCloseCase{"MainList", true, false},
                                           WindowCloseCase{"GroupsWindow", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The commands that open windows stay enabled while the session may open
// none (an SSL session being set up or a new client's, a first password):
// they open nothing then.
struct WindowCommandsCase {
    const char* name;
    int sessionKind;
    bool passwordIsSet;
    bool allowed;
};

class MdiWindowCommands : public ShellFixture, public ::testing::WithParamInterface<WindowCommandsCase> {};

TEST_P(MdiWindowCommands, OpenNothingWhileTheSessionMayOpenNoWindow) {
    const WindowCommandsCase c = GetParam();
    LogIn(utRoot);
    engine.session.sessionKind = c.sessionKind;
    engine.session.passwordIsSet = c.passwordIsSet;
    main->UpdateMenuItems();
    for (const char* name : {"MIUsers", "MIFirms", "MIInstrs", "MIOrders", "MIFavouriteInstrs"})
        EXPECT_TRUE(A(name)->isEnabled()) << name;
    for (const char* name : {"InstrBtn", "OrderBtn", "DealBtn", "SpeedButton1", "FavouriteInstrBtn"}) {
        QWidget* button = main->findChild<QWidget*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }
    A("MIUsers")->trigger();
    EXPECT_EQ(main->SubWindows().size(), c.allowed ? 1u : 0u);
    EXPECT_EQ(main->OpenChild(9) != nullptr, c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Sessions, MdiWindowCommands,
                         ::testing::Values(WindowCommandsCase{"Tcp", 0, true, true},
                                           WindowCommandsCase{"Ssl", 1, true, true},
                                           WindowCommandsCase{"SslFirstPassword", 1, false, false},
                                           WindowCommandsCase{"TcpFirstPassword", 0, false, false},
                                           WindowCommandsCase{"SslNewClient", 2, true, false},
                                           WindowCommandsCase{"SslBeingSetUp", 10, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- arranging

class MdiArrange : public ShellFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MdiArrange, EveryCommandWorksWithNoneOneOrManyWindows) {
    const int types[] = {4, 14, 15, 23};
    for (int i = 0; i < GetParam(); ++i) main->OpenChild(types[i]);
    for (auto command : {&TMainForm::MIWCascadeClick, &TMainForm::MIWTileClick, &TMainForm::MIWMinAllClick,
                         &TMainForm::MIWArrMinClick}) {
        EXPECT_NO_THROW((main.get()->*command)());
    }
    for (QMdiSubWindow* w : main->SubWindows()) EXPECT_TRUE(w->isMinimized());
    // The window list: one numbered entry per window.
    QMenu* window = main->findChild<QMenu*>("MWindow");
    Q_EMIT window->aboutToShow();
    EXPECT_EQ(int(main->findChildren<QAction*>(QRegularExpression("^WindowListItem")).size()), GetParam());
    main->MIWCloseAllClick();
    Settle();
    EXPECT_TRUE(main->SubWindows().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, MdiArrange, ::testing::Values(0, 1, 4));

TEST_F(MdiTest, CloseAllMinimisesTheSystemLogWhenItIsAChild) {
    main->OpenChild(4);
    TLogWnd* log = main->LogWnd();
    ASSERT_NE(log, nullptr);
    log->ShowWindow();
    if (log->AlwaysOnTop->isChecked()) log->AlwaysOnTop->click();
    ASSERT_NE(log->ChildFrame(), nullptr);
    main->MIWCloseAllClick();
    Settle();
    // The grid window is gone; the log is still there, minimised.
    ASSERT_EQ(main->SubWindows().size(), 1u);
    EXPECT_EQ(main->SubWindows().front(), log->ChildFrame());
    EXPECT_TRUE(log->ChildFrame()->isMinimized());
}

TEST_F(MdiTest, TheTransitWindowJoinsABareFirstDesktop) {
    for (int type : {4, 14, 15}) main->OpenChild(type);
    main->showTransitIfNeed();
    EXPECT_NE(main->Child(wtTransit, 0), nullptr);
    main->showTransitIfNeed();
    EXPECT_EQ(main->GridFrames().size(), 4u);
}

TEST_F(MdiTest, ThePlainWindowListsTheItemsOfItsGroup) {
    Root(40, wtInstruments);
    NewInstrument(40, 2001, "KZTK");
    NewInstrument(40, 2002, "HSBK");
    PlainChildFactory plain;
    QWidget parent;
    IGridWindow* grid = plain.Create(GetWndInfo(wtInstruments, true), FindGroup(40), 0, &parent);
    auto* list = dynamic_cast<QListWidget*>(grid);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(grid->WindowKey(), FindGroup(40)->Path());
    NewInstrument(40, 2003, "KCEL");
    grid->ItemAdded(nullptr);
    EXPECT_EQ(list->count(), 3);
}

// The main window opens every grid window through the factory it is given;
// it has no windows of its own to fall back on.
TEST(MainFormGrids, WithoutAGridWindowFactoryTheWindowIsNotMade) {
    testenv::TempDir dir;
    TSettings settings(dir.path() + "ZARQ.ini");
    FakeEngine engine;
    MainFormSettings options;
    TMainForm::Services services;
    services.settings = &settings;
    EXPECT_THROW(std::make_unique<TMainForm>(engine.Interfaces(), options, services), std::invalid_argument);
}

// The plain quotation window shows a fixing or auction caption in place of
// its title, and its own title again on an empty one.
TEST_F(MdiTest, ThePlainWindowShowsTheQuotationCaption) {
    Root(41, wtQuots);
    PlainChildFactory plain;
    QWidget parent;
    IGridWindow* grid = plain.Create(GetWndInfo(wtQuots, true), FindGroup(41), 0, &parent);
    auto* widget = dynamic_cast<QWidget*>(grid);
    ASSERT_NE(widget, nullptr);
    const QString title = widget->windowTitle();
    grid->SetQuotCaption("разница: 1 500, шаг: 0.0100", true);
    EXPECT_EQ(widget->windowTitle(), "Фиксинг: 0 разница: 1 500, шаг: 0.0100");
    grid->SetQuotCaption("(15:30:00 - время закрытия)", false);
    EXPECT_EQ(widget->windowTitle(), "Аукцион: 0 (15:30:00 - время закрытия)");
    grid->SetQuotCaption("", false);
    EXPECT_EQ(widget->windowTitle(), title);
}

}  // namespace
