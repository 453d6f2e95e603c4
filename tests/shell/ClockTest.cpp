// The one-second clock and the status bar: the panels' texts, the server
// clock, the windows a user finds open, the checks it runs once, the
// please-wait dialog and the blinking of a lost connection.
#include <algorithm>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "market/TradingLists.h"
#include "platform/Clock.h"
#include "shell/ChildFrame.h"
#include "shell/PasswordDlg.h"
#include "shell/StatusPanel.h"
#include "shell/StatusTexts.h"
#include "shell/Waiting.h"
#include "tests/shell/ShellFixture.h"
#include "tests/shell/TradeLibraryFixture.h"
#include "tests/support/PlainChild.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace {

// ---------------------------------------------------------------- texts

TEST(StatusTexts, TrafficGroupsDigitsAndMarksTheFirstLoad) {
    EXPECT_EQ(TrafficText(12, 3456, false), "Traffic: (12) 3 456");
    EXPECT_EQ(TrafficText(12, 3456, true), "Traffic: (12) 3 456!");
    EXPECT_EQ(TrafficText(0, 0, false), "Traffic: (0) 0");
    EXPECT_EQ(TrafficText(1000, 1234567890123LL, false), "Traffic: (1 000) 1 234 567 890 123");
}

TEST(StatusTexts, ConnectionTimeCountsOnPastMidnightAndNeverBackwards) {
    EXPECT_EQ(ConnectionTimeText(0), "Connection time: 00:00:00");
    EXPECT_EQ(ConnectionTimeText(3723000), "Connection time: 01:02:03");
    EXPECT_EQ(ConnectionTimeText((25 * 3600 + 1) * 1000LL), "Connection time: 25:00:01");
    EXPECT_EQ(ConnectionTimeText(-5000), "Connection time: 00:00:00");
}

TEST(StatusTexts, TheRateOfAConnectionOfNoSecondsCountsOneSecond) {
    EXPECT_DOUBLE_EQ(TrafficRate(1024, 0), 8.0);
    EXPECT_DOUBLE_EQ(TrafficRate(1024, 1), 8.0);
    EXPECT_DOUBLE_EQ(TrafficRate(10240, 10), 8.0);
    // Past 2 GiB of a long session.
    EXPECT_GT(TrafficRate(int64_t(3) << 31, 3600), 0.0);
}

struct SessionTextCase {
    int kind, keysStore;
    const char* text;
};

class ConnStatusTexts : public ::testing::TestWithParam<SessionTextCase> {};

TEST_P(ConnStatusTexts, NameTheKindOfSession) {
    EXPECT_EQ(ConnStatusText(GetParam().kind, GetParam().keysStore), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConnStatusTexts,
                         ::testing::Values(SessionTextCase{0, 1, " Connected: TCP session."},
                                           SessionTextCase{1, 1, " Connected: SSL session."},
                                           SessionTextCase{2, 0, " Connected: SSL session (new client)"},
                                           SessionTextCase{10, 0, " Connected: Try to create SSL session.. (key-file)"},
                                           SessionTextCase{10, 1, " Connected: Try to create SSL session.. (ikey)"},
                                           SessionTextCase{5, 1, " Connected: "}));

// While connected, the last panel tells the login's stage alone (the kind
// beside it may be an earlier login's, and one panel speaks one language).
struct ConnectedTextCase {
    int kind;
    const char* stage;
    const char* text;
};

class ConnectedStatusTexts : public ::testing::TestWithParam<ConnectedTextCase> {};

// A stage is told alone, in the user's language; without one the panel
// names the session's kind.
TEST_P(ConnectedStatusTexts, TellTheStateOfThisConnectionOnly) {
    const ConnectedTextCase& c = GetParam();
    EXPECT_EQ(ConnectedStatusText(c.kind, 0, c.stage), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ConnectedStatusTexts,
    ::testing::Values(
        ConnectedTextCase{10, "Соединение установлено, вход не выполнен", "Соединение установлено, вход не выполнен"},
        ConnectedTextCase{1, "Соединение установлено, вход не выполнен", "Соединение установлено, вход не выполнен"},
        ConnectedTextCase{10, "Установление SSL-соединения", "Установление SSL-соединения"},
        ConnectedTextCase{1, "", " Connected: SSL session."},
        ConnectedTextCase{10, "", " Connected: Try to create SSL session.. (key-file)"},
        ConnectedTextCase{0, "", " Connected: TCP session."}));

TEST(StatusTexts, TheLoadTextWaitsForAnSslSessionsKeys) {
    LangRus = 1;
    EXPECT_EQ(LoadStatusText(0, 0, true), Str(789));
    EXPECT_EQ(LoadProgressText(12345, 40), "получено объектов: 12 345");
    EXPECT_EQ(LoadProgressText(0, 1), "получено объектов: 0");
    EXPECT_EQ(LoadProgressText(5, 0), "");
    EXPECT_EQ(LoadStatusText(0, 0, false), Str(790));
    EXPECT_EQ(LoadStatusText(0, 1, false), "");
    EXPECT_EQ(LoadStatusText(1, 1, false), Str(790));
}

TEST(StatusTexts, CalendarDaysOfAnEmptyCalendarAreNone) {
    const int32_t trade = MakeDate1(10, 3, 2026);
    EXPECT_EQ(CalendarDaysLeft(std::nullopt, trade), 0);
    EXPECT_TRUE(CalendarWarningDue(CalendarDaysLeft(std::nullopt, trade)));
    EXPECT_EQ(CalendarDaysLeft(MakeDate1(15, 3, 2026), trade), 5);
    EXPECT_TRUE(CalendarWarningDue(5));
    EXPECT_EQ(CalendarDaysLeft(MakeDate1(16, 3, 2026), trade), 6);
    EXPECT_FALSE(CalendarWarningDue(6));
    EXPECT_EQ(CalendarDaysLeft(MakeDate1(1, 3, 2026), trade), -9);
    EXPECT_EQ(CalendarDaysLeft(MakeDate1(1, 3, 2026), 0), 0);
    EXPECT_EQ(CalendarWarningText(5), "Внимание!!! Вам необходимо обновить календарь! \n\r Осталось 5 дней.");
}

TEST(StatusTexts, DefaultWindowsByUserKind) {
    EXPECT_EQ(DefaultWindowTypes(utItrader), (std::vector<int>{4, 15, 14, 33, 23}));
    EXPECT_EQ(DefaultWindowTypes(utBroker), (std::vector<int>{4, 15, 14, 33, 29, 30, 23}));
    EXPECT_EQ(DefaultWindowTypes(utTrader), (std::vector<int>{4, 15, 14, 33, 29, 30}));
}

// ---------------------------------------------------------------- the clock

class ClockTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        previousClock_ = InstallPart(&TProgramParts::Clock, &clock);
        clock.Advance(100000);
    }
    void TearDown() override {
        InstallPart(&TProgramParts::Clock, previousClock_);
        ShellFixture::TearDown();
    }
    //! Connected and logged in, the first load over.
    void Live(int kind) {
        LogIn(kind);
        engine.connectedAt = clock.MonotonicMs();
        main->OnConnected();
    }
    QString Panel(int i) const { return main->PanelText(i); }

    FakeClock clock;

private:
    IClock* previousClock_ = nullptr;
};

TEST_F(ClockTest, TheServerClockTicksAndThePanelsShowIt) {
    Live(utTrader);
    testenv::SetServerDate(MakeDate1(31, 12, 2025));
    testenv::SetServerTime((23 << 16) | (59 << 8) | 59);
    engine.traffic = {12, 3456, 3456};
    clock.Advance(3723000);
    main->ClockTimerEvent();
    EXPECT_EQ(ServerTime(), 0);
    EXPECT_EQ(ServerDate(), MakeDate1(31, 12, 2025));
    EXPECT_EQ(Panel(0), "Server time: 00:00:00");
    EXPECT_EQ(Panel(1), "Server date: 31.12.2025");
    EXPECT_EQ(Panel(2), "Connection time: 01:02:03");
    EXPECT_EQ(Panel(3), "Traffic: (12) 3 456");
    EXPECT_EQ(main->ConnStatusText(), " Connected: TCP session.");
    EXPECT_EQ(main->LoadStatusText(), Str(790));
}

// The order dialog's automatic re-submission runs at the refresh interval
// of the connection settings, set again at each connection.
TEST_F(ClockTest, EachConnectionGivesTheOrderDialogTheRefreshInterval) {
    QSignalSpy periods(main.get(), &TMainForm::OrderTimerInterval);
    options.UpdateTime = 7;
    Live(utTrader);
    options.UpdateTime = 600;
    main->OnConnected();
    ASSERT_EQ(periods.size(), 2);
    EXPECT_EQ(periods[0][0].toInt(), 7000);
    EXPECT_EQ(periods[1][0].toInt(), 600000);
}

TEST_F(ClockTest, ALostConnectionStopsTheClockAndBlinksRed) {
    Live(utTrader);
    testenv::SetServerTime(0x0A0000);
    main->ClockTimerEvent();
    const QString time = Panel(0);
    engine.connected = false;
    engine.session.loggedIn = false;
    main->ClockTimerEvent();
    EXPECT_FALSE(Timer("ClockTimer").isActive());
    EXPECT_TRUE(Timer("ConnTimer").isActive());
    EXPECT_EQ(Panel(4), " DISCONNECTED !!!");
    EXPECT_EQ(Panel(2), "");
    EXPECT_EQ(Panel(3), "");
    EXPECT_EQ(main->AlertColor(), 0x0000FFu);
    const QColor before = main->statusBar()->palette().color(QPalette::Window);
    main->ConnTimerTimer();
    EXPECT_EQ(main->statusBar()->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    EXPECT_TRUE(main->statusBar()->font().bold());
    main->ConnTimerTimer();
    EXPECT_EQ(main->statusBar()->palette().color(QPalette::Window), before);
}

TEST_F(ClockTest, TheDrawnPanelsStaySilverWhileTheBarBlinks) {
    Live(utTrader);
    main->ClockTimerEvent();
    engine.connected = false;
    engine.session.loggedIn = false;
    main->ClockTimerEvent();
    main->ConnTimerTimer();
    ASSERT_EQ(main->statusBar()->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    for (int panel : {4, 5}) {
        QImage image(40, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        main->StatusBarDrawPanel(panel, painter, image.rect());
        painter.end();
        // A corner no text or picture reaches.
        EXPECT_EQ(QColor(image.pixel(39, 15)), QColor(0xC0, 0xC0, 0xC0)) << panel;
    }
}

// After a lost connection the bar blinks bold: each panel still holds its
// text whole.
TEST_F(ClockTest, TheBlinkingBarsBoldTextsFitTheirPanels) {
    Live(utTrader);
    testenv::SetServerDate(MakeDate1(28, 12, 2026));
    testenv::SetServerTime((18 << 16) | (37 << 8) | 58);
    engine.traffic = {888, 888888, 888888};
    clock.Advance(88 * 3600 * 1000LL);
    main->ClockTimerEvent();
    std::vector<QString> texts;
    for (int i = 0; i < 4; ++i) texts.push_back(Panel(i));
    engine.connected = false;
    engine.session.loggedIn = false;
    main->ClockTimerEvent();
    main->ConnTimerTimer();
    ASSERT_TRUE(main->statusBar()->font().bold());
    for (int i = 0; i < 4; ++i) {
        const auto* panel = main->findChild<QWidget*>(QString("Panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->font().bold());
        // The frame's pixel and the text's margins on either side.
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(texts[size_t(i)]) + 7, panel->width()) << texts[size_t(i)].toStdString();
    }
}

// The last panel, which takes the rest of the bar, holds the whole of a
// login's stage on a screen as wide as people use; on a narrower one a
// text that does not fit ends in "…" and is there whole as the tool tip.
TEST_F(ClockTest, TheLastPanelHoldsItsTextOrSaysThatItIsShortened) {
    main->resize(1600, 1000);
    Settle();
    LogIn(utTrader);
    engine.session.loggedIn = false;
    engine.session.sessionId = 0;
    engine.session.sessionKind = 10;
    engine.connState = 2;
    engine.session.connectionStage = "Соединение установлено, вход не выполнен";
    main->ClockTimerEvent();
    auto* panel = main->findChild<TStatusPanel*>("Panel5");
    ASSERT_NE(panel, nullptr);
    const QString text = QString::fromStdString(main->ConnStatusText());
    // The icon's place and the margins.
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(text) + 20, panel->width()) << text.toStdString();
    panel->grab();
    EXPECT_EQ(panel->Shown(), text);
    EXPECT_EQ(panel->toolTip(), "");

    main->resize(1200, 800);
    Settle();
    engine.connState = 3;
    engine.session.connectionStage = "Ожидание сертификата пользователя от сервера";
    main->ClockTimerEvent();
    const QString longer = QString::fromStdString(main->ConnStatusText());
    panel->grab();
    ASSERT_GT(panel->fontMetrics().horizontalAdvance(longer) + 20, panel->width()) << "the case of a text too long";
    EXPECT_TRUE(panel->Shown().endsWith(QChar(0x2026))) << panel->Shown().toStdString();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->Shown()) + 20, panel->width());
    EXPECT_EQ(panel->toolTip(), longer);
}

// A connection that no login stands on yet (a login given up, or the new
// connection of a broken one) shows no load: not the one that ran, nor
// one ended; the run's traffic report waits for a load that ends.
TEST_F(ClockTest, ANewConnectionWithoutALoginShowsNoLoad) {
    Live(utTrader);
    engine.session.firstUpdatePending = true;
    main->ClockTimerEvent();
    ASSERT_EQ(main->LoadStatusText(), Str(789));
    // The load is given up; the next connection has no login yet.
    engine.session.loggedIn = false;
    engine.session.sessionId = 0;
    engine.session.firstUpdatePending = false;
    main->ClockTimerEvent();
    EXPECT_EQ(main->LoadStatusText(), "");
    EXPECT_EQ(Panel(3), "");
    EXPECT_TRUE(engine.rates.empty());
    EXPECT_FALSE(Timer("Timer1").isActive());
}

// The green of a load just ended goes with its connection: the load of the
// next login is not shown in it.
TEST_F(ClockTest, TheEmphasisOfAnEndedLoadGoesWithItsConnection) {
    Live(utTrader);
    main->ClockTimerEvent();
    ASSERT_TRUE(Timer("Timer1").isActive());
    main->ShowDisconnected("Соединение с сервером разорвано");
    EXPECT_FALSE(Timer("Timer1").isActive());
}

TEST_F(ClockTest, TheFirstTickAfterTheLoadRestoresTheSavedWindowsOnce) {
    Live(utTrader);
    settings->SetUser("trader");
    settings->IniFile().EraseSection("trader_Desktop_View");
    settings->IniFile().WriteInteger("trader_Desktop_View", "14", 1);
    settings->IniFile().WriteInteger("trader_Desktop_View", "4|999", 1);
    settings->IniFile().WriteInteger("trader_Desktop_View", "23", 1);
    settings->DesktopWindowList = settings->IniFile().ReadSection("trader_Desktop_View");
    // A group whose path is a bare number: its key is the group's.
    TItemGroup* transit = Root(777, 23);
    EnterGroupPath("23", *transit);
    engine.session.firstUpdatePending = true;
    main->ClockTimerEvent();
    EXPECT_TRUE(main->GridFrames().empty());
    engine.session.firstUpdatePending = false;
    main->ClockTimerEvent();
    EXPECT_TRUE(main->DesktopRestored());
    // The type key opens its window; a sub-group that does not exist opens
    // nothing; a key a group has opens the group's window.
    EXPECT_NE(main->Child(14, 0), nullptr);
    EXPECT_NE(main->Child(23, 777), nullptr);
    EXPECT_EQ(main->Child(23, 0), nullptr);
    EXPECT_EQ(main->GridFrames().size(), 2u);
    EXPECT_EQ(main->WaitText(), Str(795));
}

// The next login's desktop is the one the user left: each window where it
// was, and one over another as they were (the window left at the bottom
// came back on top of the others).
TEST_F(ClockTest, TheSavedWindowsComeBackInTheirPlacesAndStacking) {
    Live(utTrader);
    settings->SetUser("trader");
    const int types[] = {9, 4, 15, 14};
    for (int type : types) main->OpenChild(type);
    // The users' window fills the area and lies under the others.
    main->SubWindows().back()->setGeometry(0, 0, 600, 400);
    main->SubWindows().front()->setGeometry(30, 40, 300, 200);
    std::vector<std::pair<int, QRect>> left;
    for (TChildFrame* frame : main->GridFrames()) left.emplace_back(frame->WndType(), frame->geometry());
    ASSERT_EQ(left.size(), 4u);
    ASSERT_EQ(left.back().first, 9);
    main->SetDesktopRestored(true);  // the windows on screen are the desktop
    settings->SaveAllChildren();
    for (TChildFrame* frame : main->GridFrames()) delete frame;
    main->SetDesktopRestored(false);  // the next login
    settings->DesktopWindowList = settings->IniFile().ReadSection("trader_Desktop_View");
    main->ClockTimerEvent();
    std::vector<std::pair<int, QRect>> back;
    for (TChildFrame* frame : main->GridFrames()) back.emplace_back(frame->WndType(), frame->geometry());
    EXPECT_EQ(back, left);
}

// Once the first full update is over, the market-maker quotes window opens
// again over every quote, once a run: one over a single instrument's quotes
// gives way to it.
TEST_F(ClockTest, AfterTheLoadTheMarketMakerQuotesWindowOpensAgainOverEveryQuote) {
    Live(utTrader);
    Root(700, wtMMQuots);
    NewQuote(700, 1, 2001);
    NewQuote(700, 2, 2002);
    QPointer<QWidget> filtered(dynamic_cast<QWidget*>(main->OpenChild(wtMMQuots, nullptr, 0, 2001)));
    ASSERT_FALSE(filtered.isNull());
    auto quoteWindows = [&] {
        const auto frames = main->GridFrames();
        return std::count_if(frames.begin(), frames.end(), [](const TChildFrame* f) { return f->WndType() == wtMMQuots; });
    };
    engine.session.firstUpdatePending = true;
    main->ClockTimerEvent();
    EXPECT_FALSE(filtered.isNull());
    engine.session.firstUpdatePending = false;
    main->ClockTimerEvent();
    EXPECT_TRUE(filtered.isNull());
    ASSERT_EQ(quoteWindows(), 1);
    auto* reopened = dynamic_cast<StubGrid*>(main->Child(wtMMQuots, 0));
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->info->IsFiltered());
    EXPECT_EQ(reopened->info->Count(), 2);
    EXPECT_EQ(FilteredMMList(), nullptr);
    main->ClockTimerEvent();
    EXPECT_EQ(main->Child(wtMMQuots, 0), reopened) << "once a run";
}

// The quotes window that opens again after the load takes the place of the
// one it replaces: the windows the user left over it stay over it, and the
// window that was active stays active.
TEST_F(ClockTest, TheReopenedQuotesWindowKeepsItsPlaceInTheStack) {
    Live(utTrader);
    Root(700, wtMMQuots);
    NewQuote(700, 1, 2001);
    main->SetDesktopRestored(true);
    for (int type : {int(wtMMQuots), 9, 4}) main->OpenChild(type);
    auto stack = [&] {
        std::vector<int> types;
        for (TChildFrame* frame : main->GridFrames()) types.push_back(frame->WndType());
        return types;
    };
    // The user puts the quotes at the bottom and works in the instruments.
    for (int type : {int(wtMMQuots), 9, 4})
        for (TChildFrame* frame : main->GridFrames())
            if (frame->WndType() == type) {
                frame->raise();
                if (type == 4) frame->mdiArea()->setActiveSubWindow(frame);
            }
    ASSERT_EQ(stack(), (std::vector<int>{4, 9, wtMMQuots}));
    QPointer<QWidget> before(main->GridFrames().back());
    main->ClockTimerEvent();
    EXPECT_TRUE(before.isNull()) << "opened again";
    EXPECT_EQ(stack(), (std::vector<int>{4, 9, wtMMQuots}));
    ASSERT_NE(main->ActiveGrid(), nullptr);
    EXPECT_EQ(main->ActiveGrid()->WndType(), 4);
}

// After a logout ("Разорвать соединение") the next login's first load
// brings the user's saved desktop back, not the default windows; the
// please-wait form is up meanwhile and goes as soon as the load has ended,
// without waiting for the clock. Nothing opens while nobody is logged in.
TEST_F(ClockTest, ALoginAfterALogoutBringsTheDesktopBackBehindThePleaseWaitForm) {
    Live(utTrader);
    settings->SetUser("trader");
    settings->IniFile().EraseSection("trader_Desktop_View");
    for (const char* key : {"9", "10"}) settings->IniFile().WriteInteger("trader_Desktop_View", key, 1);
    auto open = [&] {
        std::vector<int> types;
        for (TChildFrame* frame : main->GridFrames()) types.push_back(frame->WndType());
        std::sort(types.begin(), types.end());
        return types;
    };
    main->ClockTimerEvent();
    ASSERT_EQ(open(), (std::vector<int>{9, 10}));

    // The logout closes the session's windows; the socket goes.
    main->SessionWindowsClosed();
    engine.session.loggedIn = false;
    Settle();
    EXPECT_TRUE(main->GridFrames().empty());
    engine.session.firstUpdatePending = false;
    main->ClockTimerEvent();
    EXPECT_TRUE(main->GridFrames().empty()) << "nobody is logged in";

    // The next login registers and loads.
    engine.session.loggedIn = true;
    engine.session.firstUpdatePending = true;
    engine.session.fullUpdateRunning = true;
    main->Progress();
    EXPECT_TRUE(main->PleaseWaitWindow()->isVisible());
    EXPECT_EQ(main->WaitText(), Str(789));
    EXPECT_FALSE(main->Hidden()) << "the windows hold back their work";
    main->ClockTimerEvent();
    EXPECT_TRUE(main->GridFrames().empty()) << "no default windows during the load";
    engine.session.firstUpdatePending = false;
    engine.session.fullUpdateRunning = false;
    ASSERT_TRUE(engine.loadFinished);
    engine.loadFinished();
    Settle();
    EXPECT_FALSE(main->PleaseWaitWindow()->isVisible());
    EXPECT_TRUE(main->Hidden());
    EXPECT_EQ(open(), (std::vector<int>{9, 10}));
    main->ClockTimerEvent();
    EXPECT_EQ(open(), (std::vector<int>{9, 10}));
}

struct DefaultWindowsCase {
    int kind;
    bool passwordIsSet;
    std::vector<int> types;
};

class ClockDefaultWindows : public ClockTest, public ::testing::WithParamInterface<DefaultWindowsCase> {};

TEST_P(ClockDefaultWindows, OpenWhileNoWindowIsOpen) {
    Live(GetParam().kind);
    Root(FavouritesGid, wtFavourites);
    engine.session.passwordIsSet = GetParam().passwordIsSet;
    main->SetDesktopRestored(true);
    main->ClockTimerEvent();
    std::vector<int> opened;
    for (TChildFrame* f : main->GridFrames()) opened.push_back(f->WndType());
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, GetParam().types);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClockDefaultWindows,
                         ::testing::Values(DefaultWindowsCase{utItrader, true, {4, 4, 14, 15, 23}},
                                           DefaultWindowsCase{utBroker, true, {4, 4, 14, 15, 23, 29, 30}},
                                           DefaultWindowsCase{utTrader, false, {}}));

TEST_F(ClockTest, TheCalendarWarningComesOnceAfterTheTick) {
    Live(utOperator);
    engine.session.tradeDate = MakeDate1(10, 3, 2026);
    engine.lastCalendarDay = MakeDate1(15, 3, 2026);
    main->ClockTimerEvent();
    EXPECT_TRUE(boxes.shown.empty());  // the tick returns first
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, CalendarWarningText(5));
    main->ClockTimerEvent();
    Settle();
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ClockTest, AnEmptyCalendarWarnsWithNoDaysLeft) {
    Live(utRoot);
    engine.session.tradeDate = MakeDate1(10, 3, 2026);
    main->ClockTimerEvent();
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, CalendarWarningText(0));
}

TEST_F(ClockTest, AUserWithoutTheTerminalRightIsShownOutWithZero) {
    Live(utTrader);
    engine.users["trader"] = UserFacts{false};
    main->ClockTimerEvent();
    EXPECT_FALSE(Timer("ClockTimer").isActive());
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, NoTerminalRightText);
    EXPECT_EQ(endCodes, std::vector<int>{0});
}

TEST_F(ClockTest, TheRightIsNotCheckedForStaffOrDuringTheFirstLoad) {
    for (int kind : {utRoot, utOperator}) {
        Live(kind);
        engine.users["trader"] = UserFacts{false};
        main->ClockTimerEvent();
        Settle();
        EXPECT_TRUE(endCodes.empty()) << kind;
    }
    Live(utTrader);
    engine.session.firstUpdatePending = true;
    main->ClockTimerEvent();
    Settle();
    EXPECT_TRUE(endCodes.empty());
}

TEST_F(ClockTest, TheTrafficReportGoesOnceWithARateOfAtLeastOneSecond) {
    Live(utTrader);
    engine.traffic = {3, 300, 2048};
    main->ClockTimerEvent();
    ASSERT_EQ(engine.rates.size(), 1u);
    EXPECT_DOUBLE_EQ(engine.rates[0], 16.0);
    EXPECT_TRUE(Timer("Timer1").isActive());
    main->ClockTimerEvent();
    EXPECT_EQ(engine.rates.size(), 1u);
}

TEST_F(ClockTest, ThePleaseWaitDialogComesWithoutALoopAndGoesWhenTheUpdateEnds) {
    Live(utTrader);
    main->SetDesktopRestored(true);
    // No update runs: the dialog is closed before anyone asks for it.
    main->ClockTimerEvent();
    EXPECT_TRUE(main->Hidden());
    main->OpenChild(15);
    auto* grid = dynamic_cast<StubGrid*>(main->Child(15, 0));
    grid->refillPending = true;
    engine.session.fullUpdateRunning = true;
    main->RequestPleaseWait();
    main->ClockTimerEvent();  // returns: no nested loop
    EXPECT_TRUE(main->PleaseWaitWindow()->isVisible());
    EXPECT_EQ(main->PleaseWaitWindow()->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(main->Hidden());
    main->PleaseWaitWindow()->close();  // the user cannot close it
    EXPECT_TRUE(main->PleaseWaitWindow()->isVisible());
    engine.session.fullUpdateRunning = false;
    grid->log.clear();
    main->ClockTimerEvent();
    EXPECT_FALSE(main->PleaseWaitWindow()->isVisible());
    EXPECT_TRUE(main->Hidden());
    EXPECT_EQ(grid->log, std::vector<std::string>{"refill"});
}

// A slow first load can be given up from the please-wait form: after a
// "yes" the login is cancelled and the form goes; a "no" changes nothing.
TEST_F(ClockTest, ThePleaseWaitFormCancelsTheLoginWhenTheUserSaysSo) {
    Live(utTrader);
    engine.session.fullUpdateRunning = true;
    main->StartPleaseWait();
    ASSERT_TRUE(main->PleaseWaitWindow()->isVisible());
    for (const int answer : {IDNO, IDYES}) {
        boxes.answers = {answer};
        main->PleaseWaitWindow()->CancelBtn->click();
    }
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "cancel login"), 1);
    EXPECT_FALSE(main->PleaseWaitWindow()->isVisible());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
}

// A request whose answer does not come says, after a few seconds, how long
// the server has been silent and offers to stop waiting; the wait ends at
// once then (the request stays sent). The next wait starts quiet.
TEST_F(ClockTest, TheWaitingFormTellsASilentServerAndLetsTheUserStopWaiting) {
    TWaitingForm* form = main->WaitingForm();
    bool returned = false;
    QTimer::singleShot(0, [&] {
        clock.Advance(TWaitingForm::SilentMs - 1000);
        form->Tick();
        EXPECT_FALSE(form->StopBtn->isVisible()) << "an answer may come any moment";
        clock.Advance(3000);
        form->Tick();
        EXPECT_TRUE(form->lblWhy->isVisible());
        EXPECT_TRUE(form->lblWhy->text().startsWith(QString::fromUtf8("Сервер не отвечает 7 с.")))
            << form->lblWhy->text().toStdString();
        ASSERT_TRUE(form->StopBtn->isVisible());
        EXPECT_EQ(form->StopBtn->text(), QString::fromUtf8("Не ждать"));
        EXPECT_FALSE(returned);
        form->StopBtn->click();
    });
    form->ShowText(QString::fromUtf8("Обработка операции. Пожалуйста, подождите..."));
    returned = true;
    EXPECT_FALSE(form->isVisible());
    QTimer::singleShot(0, [&] {
        form->Tick();
        EXPECT_FALSE(form->StopBtn->isVisible());
        EXPECT_FALSE(form->lblWhy->isVisible());
        form->Close();
    });
    form->ShowText(QString::fromUtf8("Обработка операции. Пожалуйста, подождите..."));
}

// The status bar of a login under way says what it waits for; of a lost
// connection, at once, that it is lost and why.
TEST_F(ClockTest, TheStatusBarSaysWhatTheLoginWaitsForAndWhyTheConnectionWent) {
    Live(utTrader);
    engine.session.sessionKind = 10;
    engine.session.connectionStage = "Ожидание сертификата пользователя от сервера";
    main->ClockTimerEvent();
    EXPECT_EQ(main->ConnStatusText(), "Ожидание сертификата пользователя от сервера");
    engine.session.connectionStage.clear();
    main->ShowDisconnected("Соединение с сервером прервано");
    EXPECT_EQ(main->PanelText(4), DisconnectedText);
    EXPECT_EQ(main->ConnStatusText(), "- Соединение с сервером прервано");
    EXPECT_TRUE(Timer("ConnTimer").isActive());
    // While down, the blink follows what comes next.
    engine.connected = false;
    engine.session.lostReason = "Соединение с сервером прервано";
    engine.session.connectionStage = "Новая попытка соединения через 2 с";
    main->ConnTimerTimer();
    EXPECT_EQ(main->ConnStatusText(), "- Соединение с сервером прервано. Новая попытка соединения через 2 с");
}

TEST_F(ClockTest, AForcedPasswordChangeIsAskedUntilItIsAccepted) {
    Live(utTrader);
    engine.users["trader"] = UserFacts{true};
    engine.session.passwordIsSet = false;
    // The user logged in with the initial password.
    QTimer::singleShot(0, [this] {
        auto* dlg = main->findChild<TPasswordDlg*>();
        ASSERT_NE(dlg, nullptr);
        QTest::keyClicks(dlg->Password, "old");
        QTest::keyClick(dlg->Password, Qt::Key_Return);
    });
    ASSERT_EQ(main->ShowPasswordDlg("trader", {}).result, 1);
    main->ClockTimerEvent();
    Settle();
    main->ClockTimerEvent();
    Settle();
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "ask new password"), 2);
    engine.newPasswordAccepted = true;
    main->ClockTimerEvent();
    Settle();
    main->ClockTimerEvent();
    Settle();
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "ask new password"), 3);
}

// The load goes on behind the first login's welcome box, so the user's item
// can arrive while the box is still up: the password dialog waits for the
// box, never opens over it.
TEST_F(ClockTest, TheForcedPasswordChangeWaitsForTheWelcomeBox) {
    Live(utTrader);
    engine.users["trader"] = UserFacts{true};
    engine.session.passwordIsSet = false;
    engine.session.welcomeBoxOpen = true;
    main->ClockTimerEvent();
    Settle();
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "ask new password"), 0);
    engine.session.welcomeBoxOpen = false;
    main->ClockTimerEvent();
    Settle();
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "ask new password"), 1);
}

// In an SSL session a user with the first password gets no window and no
// password dialog: a box says why and how to change it, once in the run.
// Over plain TCP the password dialog asks instead, and a user with a
// password of his own is told nothing.
struct FirstPasswordCase {
    const char* name;
    int sessionKind;
    bool passwordIsSet;
    bool told;
};

class ClockFirstPassword : public ClockTest, public ::testing::WithParamInterface<FirstPasswordCase> {};

TEST_P(ClockFirstPassword, OverSslTheUserIsToldWhyNothingOpens) {
    Live(utTrader);
    engine.users["trader"] = UserFacts{true};
    engine.session.sessionKind = GetParam().sessionKind;
    engine.session.passwordIsSet = GetParam().passwordIsSet;
    for (int i = 0; i < 3; ++i) {
        main->ClockTimerEvent();
        Settle();
    }
    const auto told = std::count_if(boxes.shown.begin(), boxes.shown.end(),
                                     [](const auto& box) { return box.text == InitialPasswordOverSslText(true); });
    EXPECT_EQ(told, GetParam().told ? 1 : 0);
    EXPECT_TRUE(main->SubWindows().empty() || GetParam().passwordIsSet);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ClockFirstPassword,
                         ::testing::Values(FirstPasswordCase{"Ssl", 1, false, true},
                                           FirstPasswordCase{"Tcp", 0, false, false},
                                           FirstPasswordCase{"SslOwnPassword", 1, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The way out of a first password over SSL is one that works from there:
// a user who may make his own keys is sent to that command of this very
// session; root, who may not, to the login dialog's settings, the one
// place where the SSL setting can be cleared.
TEST(StatusTexts, TheFirstPasswordTextNamesAWayThatWorksInTheLanguageSet) {
    for (int rus : {1, 0}) {
        LangRus = rus;
        const std::string own = InitialPasswordOverSslText(true);
        EXPECT_NE(own.find("\"" + Str(75) + "\" → \"" + Str(582) + "\" → \"" + Str(587) + "\""), std::string::npos) << own;
        EXPECT_EQ(own.find(Str(524)), std::string::npos) << own;
        const std::string root = InitialPasswordOverSslText(false);
        EXPECT_NE(root.find(Str(524)), std::string::npos) << root;
        EXPECT_NE(root.find("\"" + Str(75) + "\" → \"" + Str(82) + "\""), std::string::npos) << root;
        EXPECT_NE(root.find(std::string("\"") + Lang("Настройки", "Settings") + "\" → \"Параметры ключа\""),
                  std::string::npos) << root;
        EXPECT_EQ(root.find(Str(587)), std::string::npos) << root;
    }
    LangRus = 1;
}

// ---------------------------------------------------------------- the trade library's clock

// A main window of a logged-in trade-library user, on the real library.
class ClockLibrary : public TradeLibraryFixture {
protected:
    void SetUp() override {
        TradeLibraryFixture::SetUp();
        settings = std::make_unique<TSettings>(dir.path() + "ZARQ.ini");
        engine.connected = true;
        engine.session.loggedIn = true;
        TMainForm::Services s;
        s.settings = settings.get();
        s.workDll = &dll();
        s.grids = &grids;
        main = std::make_unique<TMainForm>(engine.Interfaces(), options, s);
    }
    void TearDown() override {
        main.reset();
        TradeLibraryFixture::TearDown();
    }

    testenv::ContextSession login;
    testenv::TempDir dir;
    std::unique_ptr<TSettings> settings;
    FakeEngine engine;
    MainFormSettings options;
    PlainChildFactory grids;
    std::unique_ptr<TMainForm> main;
};

TEST_F(ClockLibrary, PublishesTheServerClockLoadStatusAndNick) {
    engine.session.firstUpdatePending = true;
    options.User = "trader";
    EXPECT_EQ(dll().Functions().getClientVersion(), ClientVersion);
    testenv::SetServerDate(MakeDate1(5, 1, 2026));
    testenv::SetServerTime((9 << 16) | (59 << 8) | 58);
    main->ClockTimerEvent();
    EXPECT_EQ(dll().Functions().getTime(), (9 << 16) | (59 << 8) | 59);
    EXPECT_EQ(dll().Functions().getDate(), MakeDate1(5, 1, 2026));
    EXPECT_EQ(dll().Functions().getLoadStatus(), 1);
    char nick[32] = {};
    dll().Functions().getUserNick(nick, sizeof nick);
    EXPECT_STREQ(nick, "trader");
    engine.session.firstUpdatePending = false;
    main->ClockTimerEvent();
    EXPECT_EQ(dll().Functions().getLoadStatus(), 2);
}

// Records of the load that wait for their batch keep the load going for
// outside programs: "loaded" never comes before the rows.
TEST_F(ClockLibrary, TheLoadEndsForOutsideProgramsOnceItsRowsAreWritten) {
    engine.session.firstUpdatePending = false;
    TTradingLists lists;
    TTradingLists* previous = InstallPart(&TSessionParts::TradingLists, &lists);
    OrderRecord order{};
    order.exchangeOrderNo = 501;
    lists.Tables().PutOrder(order);
    main->ClockTimerEvent();
    EXPECT_EQ(dll().Functions().getLoadStatus(), 1);
    lists.Flush();
    main->ClockTimerEvent();
    EXPECT_EQ(dll().Functions().getLoadStatus(), 2);
    InstallPart(&TSessionParts::TradingLists, previous);
}

}  // namespace
