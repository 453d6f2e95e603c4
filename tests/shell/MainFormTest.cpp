// The main window: its timers, title, captions, menu states by connection,
// login and user kind, the command line, the exit check and the commands
// that decide something themselves.
#include <set>
#include <stdexcept>
#include <tuple>

#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QImage>
#include <QToolButton>

#include "core/ApplicationTitle.h"
#include "core/Common.h"
#include "core/WndInfo.h"
#include "market/Users.h"
#include "platform/Paths.h"
#include "shell/CmdLine.h"
#include "shell/MenuRules.h"
#include "shell/Startup.h"
#include "shell/UserRights.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/SessionState.h"

namespace {

// One row per timer. The name is the timer's Qt object name, which the lookup needs letter for
// letter, ms is its interval, and on tells whether it runs in a newly made window.
struct TimerCase {
    const char* name;
    int ms;
    bool on;
};

class MainFormTimers : public ShellFixture, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(MainFormTimers, HaveTheirPeriodsAndStartStates) {
    // A timer is found by its object name and not by a member, so renaming one in the window
    // without changing the table ends its case at the assertion. The assertion also keeps the next
    // lines from using a null pointer.
    auto* timer = main->findChild<QTimer*>(GetParam().name);
    ASSERT_NE(timer, nullptr) << GetParam().name;
    EXPECT_EQ(timer->interval(), GetParam().ms);
    // No trade library is bound here, so its timer is off for good.
    const bool on = std::string(GetParam().name) == "DllTimer" ? false : GetParam().on;
    // The row for DllTimer says true, but the expected value was replaced by false above. Its
    // interval of 200 ms is still checked, so the timer has to exist even where it does not run.
    EXPECT_EQ(timer->isActive(), on);
}

// The last argument turns the timer's name into the case's name, so a failure is reported under
// the timer it concerns. The names must therefore differ and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MainFormTimers,
    // The clock runs from the start: the status bar tells the connection's
    // state before any connection too.
    ::testing::Values(TimerCase{"UpdateTimer", 300, true}, TimerCase{"ClockTimer", 1000, true},
                      TimerCase{"InstrTimer", 1000, true}, TimerCase{"UpdErrTimer", 500, true},
                      TimerCase{"ConnTimer", 600, false}, TimerCase{"Timer1", 60000, false},
                      TimerCase{"TranTimer", 700, false}, TimerCase{"Timer2", 30000, false},
                      TimerCase{"DllTimer", 200, true}, TimerCase{"RCLinkList", 60000, true},
                      TimerCase{"RepoTimer", 1000, true}, TimerCase{"GetMessage", 100, true},
                      TimerCase{"MessageTimer", 20, false}, TimerCase{"messahe_btn_timer", 300, true}),
    [](const auto& info) { return std::string(info.param.name); });

using MainFormTest = ShellFixture;

// The first check is made with the session still empty: without a nick and a server the title is
// text 1 alone, with no dash or "on" left behind.
TEST_F(MainFormTest, TheTitleIsTheCaptionAloneWithNickServerAndTestMark) {
    EXPECT_EQ(main->windowTitle().toStdString(), Str(1));
    engine.session.loginNick = "trader";
    engine.session.serverName = "DEMO";
    engine.session.testSystem = true;
    // The three session fields are plain data that nobody watches. The title changes when
    // SetCaption() is called, which reads them and adds the nick, the server and the mark of a
    // test system in that order.
    main->SetCaption();
    EXPECT_EQ(main->windowTitle().toStdString(), "Рабочее место участника торгов - trader on DEMO (ТЕСТОВАЯ СИСТЕМА)");
    EXPECT_TRUE(QApplication::applicationDisplayName().toStdString().find("Orlune") == std::string::npos);
    // The program's own name is where the window system names the program.
    EXPECT_EQ(main->windowIconText().toStdString(), "Orlune Client version 2.53");
}

// The instruments' row colours, once a second: a tick colours one slice of
// them and leaves the rest to the next turns of the event loop; the pass
// reaches every instrument once, in the list's order, and a tick that comes
// during a pass leaves it to go on.
TEST_F(MainFormTest, TheInstrumentPassColoursEveryInstrumentOnceASliceATurn) {
    // The real timer is stopped so that the ticks are the ones made by hand below. A tick of its
    // own during the event loop could start another pass and add instruments to the record.
    Timer("InstrTimer").stop();
    Root(40, wtInstruments);
    // Two full slices and 7 more make a pass of three turns, the last of them short. This covers
    // both the handing on from slice to slice and the end of a list that is no multiple of the
    // slice.
    const uint32_t count = uint32_t(TMainForm::InstrSlice) * 2 + 7;
    for (uint32_t id = 1; id <= count; ++id) ASSERT_NE(NewInstrument(40, id, "I" + std::to_string(id)), nullptr);
    // The expected order is read from the window's own list of instruments, not assumed to be the
    // order of creation, so the test holds whatever order that list keeps.
    const TWndInfo* list = TableWndInfo(wtInstruments, false);
    ASSERT_NE(list, nullptr);
    std::vector<uint32_t> order;
    for (int i = 0; i < list->Count(); ++i) order.push_back(list->Item(i)->ObjID);
    ASSERT_EQ(order.size(), count);
    engine.recoloured.clear();
    // The first slice is coloured inside the call itself, before the event loop runs. The second
    // call finds the pass under way and adds nothing, so the count stays at one slice and does not
    // go to two.
    main->InstrTimerEvent();
    EXPECT_EQ(engine.recoloured.size(), TMainForm::InstrSlice);
    main->InstrTimerEvent();
    EXPECT_EQ(engine.recoloured.size(), TMainForm::InstrSlice);
    // Each turn of the loop lets the pass take its next slice. The limit of 50 turns makes a pass
    // that has stalled fail at the comparison below instead of hanging the test.
    for (int turn = 0; turn < 50 && engine.recoloured.size() < count; ++turn) QApplication::processEvents();
    // The loop above stops as soon as the count is reached. Settling afterwards gives a pass that
    // runs too far the chance to show itself, as the comparison then finds extra entries.
    Settle();
    EXPECT_EQ(engine.recoloured, order);
    // The next tick begins a new pass from the first instrument.
    main->InstrTimerEvent();
    // The record was not cleared, so the new slice lies behind the first pass: its first entry has
    // the index count and must be the list's first instrument again.
    ASSERT_EQ(engine.recoloured.size(), count + TMainForm::InstrSlice);
    EXPECT_EQ(engine.recoloured[count], order.front());
}

TEST_F(MainFormTest, TheIntervalStaysWithinOneToSixHundredSeconds) {
    // Both ends are tested at the limit and one step outside it: 0 and -7 become 1, 601 becomes
    // 600, while 1, 30 and 600 are kept as given. The first element names std::pair so that the
    // type of the whole list can be deduced.
    for (auto [given, kept] : {std::pair{0, 1}, {-7, 1}, {1, 1}, {30, 30}, {600, 600}, {601, 600}}) {
        main->SetInterval(given);
        EXPECT_EQ(main->Options().UpdateTime, kept) << given;
    }
}

// Until a user's own settings are loaded the refresh interval is 3 s: the
// connection dialog offers it and a connection hands it to the order dialog.
TEST_F(MainFormTest, BeforeAUsersSettingsTheRefreshIntervalIsThreeSeconds) {
    EXPECT_EQ(main->Options().UpdateTime, 3);
    // The spy must be there before OnConnected(), because it records only what is emitted after
    // its creation. The option is in seconds and the signal in milliseconds, hence 3 becomes 3000.
    QSignalSpy periods(main.get(), &TMainForm::OrderTimerInterval);
    main->OnConnected();
    ASSERT_EQ(periods.size(), 1);
    EXPECT_EQ(periods[0][0].toInt(), 3000);
    // The user's own value, the key's default for a new user.
    LogIn(utTrader, "newcomer");
    // Choosing the user in the settings is what moves the value from 3 to 5. The window's options
    // show it without a further call from the test.
    settings->SetUser("newcomer");
    EXPECT_EQ(main->Options().UpdateTime, 5);
}

TEST_F(MainFormTest, TheServerTimeIsLoggedForTheFirstTimeOnly) {
    // The time is packed with the hours from bit 16, the minutes from bit 8 and the seconds below,
    // so this call means 10:20:30. It is logged because no time was known before; the call one
    // second later is not.
    main->SetTime(MakeDate1(5, 1, 2026), (10 << 16) | (20 << 8) | 30);
    main->SetTime(MakeDate1(5, 1, 2026), (10 << 16) | (20 << 8) | 31);
    // Zero for date and time puts the clock back to the state without a server time. The next
    // call, 11:00:00, is thus a first time again and gives the second line of the log.
    main->SetTime(0, 0);
    main->SetTime(MakeDate1(5, 1, 2026), (11 << 16));
    EXPECT_EQ(sysLog.lines, (std::vector<std::string>{"Server time 10:20:30", "Server time 11:00:00"}));
}

// A first server time of midnight is a first time like any other; the next
// one is logged too, the time still being 0.
TEST_F(MainFormTest, AFirstServerTimeOfMidnightIsLogged) {
    // Midnight packs to 0, the same value that stands for no time yet. The line for 00:00:00 is
    // written, the stored time is still 0, so 00:00:01 is logged as well, and from then on the
    // value differs from 0 and 00:00:02 is not.
    main->SetTime(MakeDate1(5, 1, 2026), 0);
    main->SetTime(MakeDate1(5, 1, 2026), 1);
    main->SetTime(MakeDate1(5, 1, 2026), 2);
    EXPECT_EQ(sysLog.lines, (std::vector<std::string>{"Server time 00:00:00", "Server time 00:00:01"}));
}

TEST_F(MainFormTest, TheCommandLineReplacesHostPortIntervalAndInfoPath) {
    // The four switches mix the accepted forms: slash or dash, with or without a colon. The port
    // loses the letter behind its digits, 1531x giving 1531, and the interval of 900 passes
    // through the same limit as SetInterval() and ends at 600.
    const char* argv[] = {"client", "/H:10.0.0.9", "-P1531x", "/T:900", "-I/opt/info"};
    SetCommandLine(5, argv);
    // The window is made anew after the command line is set, since the one made by the fixture was
    // built without these arguments.
    MakeWindow();
    EXPECT_EQ(main->Options().Host, "10.0.0.9");
    EXPECT_EQ(main->Options().Port, "1531");
    EXPECT_EQ(main->Options().UpdateTime, 600);
    EXPECT_EQ(main->Options().InfoPath, "/opt/info");
}

// ---------------------------------------------------------------- menus

struct MenuCase {
    const char* name;
    bool connected, loggedIn;
    int kind;
    // When set, one child window is opened before the menus are computed, which is what the
    // entries of the window menu depend on.
    bool windows;
    // Expected states by object name. Elements missing from a map are not checked, so a case lists
    // just what it is about.
    std::map<std::string, bool> enabled, visible;
};

class MainFormMenus : public ShellFixture, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MainFormMenus, FollowTheSessionAndTheWindows) {
    const MenuCase& c = GetParam();
    // The state is written straight into the session and no login is run, so combinations such as
    // logged in but not connected can be set up. Nothing is recomputed until UpdateMenuItems(),
    // which must come after the child window is opened.
    engine.connected = c.connected;
    engine.session.loggedIn = c.loggedIn;
    testenv::SetUserType(uint8_t(c.kind));
    if (c.windows) main->OpenChild(4);
    main->UpdateMenuItems();
    auto widget = [this](const std::string& name) -> QWidget* {
        return main->findChild<QToolButton*>(QString::fromStdString(name));
    };
    // A name may belong to a menu entry or to a toolbar button, and one table serves both. The
    // entry is looked for first, then the button; a name found as neither is reported as a
    // failure, so a misspelt row can't pass unnoticed.
    for (const auto& [name, on] : c.enabled) {
        if (QAction* a = main->Action(name.c_str()))
            EXPECT_EQ(a->isEnabled(), on) << name;
        else if (QWidget* w = widget(name))
            EXPECT_EQ(w->isEnabled(), on) << name;
        else
            ADD_FAILURE() << "no element " << name;
    }
    // Visibility is expected of menu entries alone, so here a missing action ends the case at
    // once, without a look at the buttons.
    for (const auto& [name, on] : c.visible) {
        QAction* a = main->Action(name.c_str());
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->isVisible(), on) << name;
    }
}

// MIConnect and its button SBtnAf have the same state, opposite to MIDisconnect. The set also
// serves the case of a root user whose connection is gone, which shows that being logged in
// enables none of these by itself.
const std::map<std::string, bool> kOffline{{"MIConnect", true}, {"SBtnAf", true}, {"MIDisconnect", false},
                                           {"MILogin", false},  {"MISend", false}, {"SelectBtn", false},
                                           {"SendBtn", false},  {"FeedBack", false}, {"MIOShowMsgs", false},
                                           {"MIOUserSetup", false}, {"MIDealSound", false}};
// No part registers the message dialog here: its entry and button stay disabled.
const std::map<std::string, bool> kOnline{{"MIConnect", false}, {"SBtnAf", false}, {"MIDisconnect", true},
                                          {"MILogin", true},
                                          {"SelectBtn", true},   {"MISend", false},  {"SendBtn", false},
                                          {"FeedBack", true},
                                          {"MIOShowMsgs", true}, {"MIDealSound", true}};
// MIRepBreak9 is false in this set and in the next one: it stays hidden from staff too, so it
// can't be used to tell the two kinds of user apart.
const std::map<std::string, bool> kStaffShown{{"MIShutDown", true}, {"MISocketLog", true}, {"N12", true},
                                              {"MIDepoMsg", true},  {"N15", true},         {"MIRepBreak9", false}};
const std::map<std::string, bool> kStaffHidden{{"MIShutDown", false}, {"MISocketLog", false}, {"N12", false},
                                               {"MIDepoMsg", false},  {"N15", false},         {"MIRepBreak9", false}};


// The cases go from no connection through connected to logged in with each kind of user. Operator
// and trader are opposites in the visible entries: the operator gets MIShutDown and
// ShowAllPrivateData, the trader MIDirQuot and MIPosAcc. A broker gets neither of the latter two.
INSTANTIATE_TEST_SUITE_P(
    States, MainFormMenus,
    ::testing::Values(
        MenuCase{"Offline", false, false, 0, false, kOffline, kStaffHidden},
        MenuCase{"ConnectedNotLoggedIn", true, false, 0, false,
                 {{"MIConnect", false}, {"SelectBtn", true}, {"MIOShowMsgs", false}, {"MIWCascade", false}}, kStaffHidden},
        MenuCase{"Root", true, true, utRoot, false, kOnline, kStaffShown},
        MenuCase{"Operator", true, true, utOperator, false, kOnline,
                 {{"MIShutDown", true}, {"MIDirQuot", false}, {"MIPosAcc", false}, {"ShowAllPrivateData", true}}},
        MenuCase{"Trader", true, true, utTrader, false, kOnline,
                 {{"MIShutDown", false}, {"MIDirQuot", true}, {"MIPosAcc", true}, {"ShowAllPrivateData", false}}},
        // No current instrument: the Actions menu is hidden; its reports'
        // submenu stays, its entries hidden.
        MenuCase{"Broker", true, true, utBroker, false, kOnline,
                 {{"MIDirQuot", false}, {"MIPosAcc", false}, {"N20", false}, {"MActions", false}, {"MReports", true},
                  {"MIRepSvodMT", false}}},
        MenuCase{"StaffStaysStaffOnlyWhileConnected", false, true, utRoot, false, kOffline, kStaffHidden},
        MenuCase{"WindowsEnableTheWindowMenu", false, false, 0, true,
                 {{"MIWCascade", true}, {"MIWTile", true}, {"MIWArrMin", true}, {"MIWMinAll", true},
                  {"MIWClose", true}, {"MIWCloseAll", true}, {"MIWExport", true}},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Input and expected result for the rules of the instrument commands: the user's kind, what the
// instrument allows, and the states of the elements the case is about.
struct ActionsCase {
    const char* name;
    int kind;
    InstrumentFacts facts;
    std::map<std::string, bool> visible;
};

class MenuActionsRulesTest : public ::testing::TestWithParam<ActionsCase> {};

// The rules are a plain function from inputs to states by name, so they are tested with no window.
// Connection and login are set for every case; what varies is the user's kind and the instrument.
TEST_P(MenuActionsRulesTest, ShowWhatTheInstrumentAllows) {
    MenuInputs in;
    in.connected = in.loggedIn = true;
    in.userKind = GetParam().kind;
    in.instrument = GetParam().facts;
    const MenuStates states = UpdateMenuItemsRules(in);
    for (const auto& [name, on] : GetParam().visible) {
        const auto it = states.find(name);
        ASSERT_NE(it, states.end()) << name;
        // The Actions menu is hidden where it offers nothing, never disabled.
        if (name == "MActions") {
            EXPECT_NE(it->second.enabled, false);
        }
        // Buttons are disabled and menu entries are hidden when a command is not allowed, so the
        // suffix chooses the field to compare. FixButton ends in "ton" and not in "Btn" and is
        // therefore judged by its visibility.
        if (name.ends_with("Btn"))
            EXPECT_EQ(it->second.enabled, on) << name;
        else
            EXPECT_EQ(it->second.visible, on) << name;
    }
}

// Builds the facts from pointers to members, so a case names the flags it sets and the others keep
// their defaults. The trading state is 0 unless given.
InstrumentFacts Facts(std::initializer_list<bool InstrumentFacts::*> on, int state = 0) {
    InstrumentFacts f;
    for (auto flag : on) f.*flag = true;
    f.tradingState = state;
    return f;
}

// A break is shown when there is something to divide. Buying and selling alone leave MIABreak1
// hidden, and a direct order brings it in. Pausing brings MIABreak2, but for staff only: with the
// same facts a trader sees neither MIPauseSession nor that second break. An order of the repo kind
// is withheld when the instrument is on the repo market itself.
INSTANTIATE_TEST_SUITE_P(
    Instruments, MenuActionsRulesTest,
    ::testing::Values(
        ActionsCase{"BuySellOnlyHidesTheFirstBreak",
                    utTrader,
                    Facts({&InstrumentFacts::canBuy, &InstrumentFacts::canSell}),
                    {{"MIBuy", true}, {"BuyBtn", true}, {"MISell", true}, {"MIABreak1", false}, {"MActions", true}}},
        ActionsCase{"NothingAllowedHidesTheMenu", utTrader, Facts({}), {{"MActions", false}, {"BuyBtn", false}}},
        ActionsCase{"RepoOrdersNotOnTheRepoMarket",
                    utTrader,
                    Facts({&InstrumentFacts::canRepoOrder, &InstrumentFacts::repoMarket, &InstrumentFacts::canBuy}),
                    {{"MIRepoOrder", false}, {"RepoOrderBtn", false}, {"MIBuy", true}}},
        ActionsCase{"SessionCommandsForStaffKeepTheBreaks",
                    utRoot,
                    Facts({&InstrumentFacts::canBuy, &InstrumentFacts::canDirectOrder, &InstrumentFacts::canPause}),
                    {{"MIPauseSession", true}, {"MIABreak1", true}, {"MIABreak2", true}, {"MIOpenTrade", false}}},
        ActionsCase{"SessionCommandsNotForTraders",
                    utTrader,
                    Facts({&InstrumentFacts::canBuy, &InstrumentFacts::canDirectOrder, &InstrumentFacts::canPause}),
                    {{"MIPauseSession", false}, {"MIABreak1", true}, {"MIABreak2", false}}},
        ActionsCase{"FixingStepInStateTwelveForStaff",
                    utOperator,
                    Facts({&InstrumentFacts::canBuy}, 12),
                    {{"Fixingstep1", true}, {"FixButton", true}}},
        ActionsCase{"ReportsNeverShow", utRoot, Facts({&InstrumentFacts::canOpenTrade}),
                    {{"MIRepSvodMT", false}, {"MIRepBreak9", false}, {"MIOpenSpecTrade", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The emergency stop and the companies' information are offered to every
// user: the stop itself does nothing for those it is not for, and the
// information without its path shows nothing.
TEST_F(MainFormTest, TheEmergencyStopAndTheCompaniesInformationAreAlwaysOffered) {
    // Without a path the companies' information has nothing to show, the case in which an entry
    // might be expected to be disabled.
    options.InfoPath.clear();
    // The flag is the operator's right to the stop. Kind 0 means that nobody is logged in, so
    // LogIn() is skipped for it; this pair has to come first, because the later ones leave a user
    // logged in.
    for (auto [kind, right] : {std::pair{0, false}, {utRoot, false}, {utOperator, true}, {utOperator, false},
                               {utTrader, true}, {utBroker, true}}) {
        if (kind != 0) LogIn(kind);
        engine.operatorRight = right;
        main->UpdateMenuItems();
        EXPECT_TRUE(A("MIPauseAll")->isEnabled()) << int(kind) << right;
        EXPECT_TRUE(main->Button("PauseAllBtn")->isEnabled()) << int(kind) << right;
        EXPECT_TRUE(A("MICompanyInfo")->isEnabled()) << int(kind) << right;
    }
}

// A command follows its rules only once a part of the program has given it
// a handler: until then it stays disabled whatever they say, and running it
// does nothing; after, its entry and button run the handler.
TEST_F(MainFormTest, ACommandWithoutAHandlerStaysDisabledUntilOneIsRegistered) {
    LogIn(utTrader);
    main->UpdateMenuItems();
    for (const char* name : {"MISend", "SendBtn", "N15", "N21", "MISSLDiskette", "MISSLIKEY", "MIGenKeysFNC",
                             "MIGenOwnKeys", "SendFile", "N16", "N17", "SpeedButtonGetDocsFromServer"}) {
        // Both answers are false for these names: they have no handler yet, but they are not among
        // the entries declared to have no work either. That second group is enabled by its rules
        // even without a handler, this one is not.
        EXPECT_FALSE(main->Commands().Has(name)) << name;
        EXPECT_FALSE(main->WithoutWork(name)) << name;
    }
    EXPECT_FALSE(A("MISend")->isEnabled());
    EXPECT_FALSE(main->Button("SendBtn")->isEnabled());
    int sent = 0;
    main->RegisterCommand("MISend", [&sent] { ++sent; });
    main->RegisterCommand("SendBtn", [&sent] { ++sent; });
    // Registering sets the states at once: there is no call of UpdateMenuItems() between the
    // registration and these checks. The entry and the button are registered separately under
    // their own names, hence the count of 2 after one use of each.
    EXPECT_TRUE(A("MISend")->isEnabled());
    EXPECT_TRUE(main->Button("SendBtn")->isEnabled());
    A("MISend")->trigger();
    static_cast<QToolButton*>(main->Button("SendBtn"))->click();
    EXPECT_EQ(sent, 2);
    // The rule still decides: disconnected, the entry is disabled again.
    engine.connected = false;
    main->UpdateMenuItems();
    EXPECT_FALSE(A("MISend")->isEnabled());
    // An empty handler takes the registration back. The connection is restored afterwards so that
    // the rule allows the command again, and the entry is disabled for want of a handler alone.
    main->RegisterCommand("MISend", {});
    engine.connected = true;
    main->UpdateMenuItems();
    EXPECT_FALSE(A("MISend")->isEnabled());
}

// The entries that have no work at all stand as their rules say (the login
// entry while connected, the others always) and choosing one does nothing.
TEST_F(MainFormTest, EntriesWithoutWorkStandAsTheirRulesSayAndDoNothing) {
    const char* const entries[] = {"MILogin", "MIOSystemSetup", "Registration", "N11", "MIOpenSpecTrade"};
    main->UpdateMenuItems();
    for (const char* name : entries) {
        EXPECT_TRUE(main->WithoutWork(name)) << name;
        EXPECT_FALSE(main->Commands().Has(name)) << name;
    }
    // Before a connection the login entry is the one that its rule disables; MIOSystemSetup is
    // enabled already. MILogin becomes enabled by the login below.
    EXPECT_FALSE(A("MILogin")->isEnabled());
    EXPECT_TRUE(A("MIOSystemSetup")->isEnabled());
    // Staff on an instrument that may be opened: every one of them is shown.
    LogIn(utRoot);
    // MIOpenSpecTrade depends on the current instrument, so the permission must be set before the
    // instrument is chosen and the menus are computed.
    engine.instrumentFacts.canOpenTrade = true;
    main->OpenChild(wtInstruments, Root(5001, wtInstruments));
    main->SetCurInstr(NewInstrument(5001, 2001, "KZTK"));
    main->UpdateMenuItems();
    // The records are copied after the preparation, which makes calls and opens a window of its
    // own. What differs later can then come only from the triggers.
    const auto calls = engine.calls;
    const auto commands = engine.commands;
    const auto logged = sysLog.lines;
    const int windows = int(main->findChildren<QMdiSubWindow*>().size());
    for (const char* name : entries) {
        // Qt ignores the trigger of a disabled action, so without this check a disabled entry
        // would pass the test for the wrong reason.
        EXPECT_TRUE(A(name)->isEnabled()) << name;
        A(name)->trigger();
    }
    // Work that an entry had put into the event queue would come to light here, before the records
    // are compared.
    Settle();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(engine.calls, calls);
    EXPECT_EQ(engine.commands, commands);
    EXPECT_EQ(sysLog.lines, logged);
    EXPECT_EQ(int(main->findChildren<QMdiSubWindow*>().size()), windows);
    // The current instrument is given up before the fixture is taken down, so the window does not
    // go on pointing at an item while the data goes away.
    main->SetCurInstr(nullptr);
}

// Setting the current instrument sets the commands when it changes; the same
// instrument again leaves them as they are.
TEST_F(MainFormTest, TheMenusFollowTheCurrentInstrumentWhenItChanges) {
    LogIn(utTrader);
    main->OpenChild(wtInstruments, Root(5001, wtInstruments));
    TItem* first = NewInstrument(5001, 2001, "KZTK");
    TItem* second = NewInstrument(5001, 2002, "KCEL");
    main->SetCurInstr(first);
    ASSERT_EQ(main->CurInstr(), first);
    EXPECT_FALSE(A("MIConnect")->isEnabled());
    // The connection is dropped without telling the menus, which makes MIConnect a probe: it stays
    // disabled as long as nothing is recomputed. Setting the same instrument leaves it so, and the
    // second instrument brings the new state in.
    engine.connected = false;
    main->SetCurInstr(first);
    EXPECT_FALSE(A("MIConnect")->isEnabled());
    main->SetCurInstr(second);
    EXPECT_TRUE(A("MIConnect")->isEnabled());
    main->SetCurInstr(nullptr);
}

TEST(MenuActionsRulesTwoSided, NeedsBothSidesASectorThatAllowsItAndNoInternetTrader) {
    MenuInputs in;
    in.connected = in.loggedIn = true;
    in.userKind = utTrader;
    // Starts from the one combination that enables the button, then changes one condition at a
    // time: first the user's kind, then, with the trader restored, the sector. Each refusal thus
    // has a single cause.
    in.instrument = Facts({&InstrumentFacts::canBuy, &InstrumentFacts::canSell, &InstrumentFacts::sectorTwoSided});
    EXPECT_EQ(MenuActionsRules(in).at("SellBuyBtn").enabled, true);
    in.userKind = utItrader;
    EXPECT_EQ(MenuActionsRules(in).at("SellBuyBtn").enabled, false);
    in.userKind = utTrader;
    in.instrument->sectorTwoSided = false;
    EXPECT_EQ(MenuActionsRules(in).at("SellBuyBtn").enabled, false);
}

// As long as the user's own item is not known, an operator is shown N20 too. Once it is known the
// entry goes to root alone, which the last two checks show with the same inputs but for the kind.
TEST(MenuRulesClearAccounts, IsRootsOnceTheUsersOwnItemIsKnown) {
    MenuInputs in;
    in.connected = in.loggedIn = true;
    in.userKind = utOperator;
    EXPECT_EQ(UpdateMenuItemsRules(in).at("N20").visible, true);
    in.currentUserKnown = true;
    EXPECT_EQ(UpdateMenuItemsRules(in).at("N20").visible, false);
    in.userKind = utRoot;
    EXPECT_EQ(UpdateMenuItemsRules(in).at("N20").visible, true);
}

TEST_F(MainFormTest, CaptionsComeFromTheMessageTableInBothLanguages) {
    for (int lang : {1, 0}) {
        // The language is a global that the captions do not watch, so SetText() has to follow each
        // change. Str() is called after the switch, and so both sides of the comparisons are in
        // the same language.
        LangRus = lang;
        main->SetText();
        EXPECT_EQ(A("MIMarkets")->text().toStdString(), Str(95));
        EXPECT_EQ(A("MConnection")->text().toStdString(), Str(75));
        EXPECT_EQ(A("MIFavouriteInstrs")->text().toStdString(), Str(653));
        EXPECT_EQ(main->findChild<QToolButton*>("InstrBtn")->text().toStdString(), Str(98));
        // A caption of ours, not the table's, follows the language too.
        EXPECT_EQ(A("MIShutDown")->text().toStdString(), lang ? "Остановить сервер" : "Shut down the server");
    }
    // The loop ends in English. This caption is the same plain text there and takes no part in the
    // translation.
    EXPECT_EQ(A("MISSLIKEY")->text(), "iKey");
}

// The accounts' buttons carry a letter of the interface's language: no
// Cyrillic letter stands on them in the English interface.
TEST_F(MainFormTest, TheAccountsButtonsLettersFollowTheLanguage) {
    // Icons can't be compared by their content, so each is drawn at 24 by 24 and compared pixel by
    // pixel as an image.
    auto picture = [this](const char* name) {
        return main->findChild<QToolButton*>(name)->icon().pixmap(24, 24).toImage();
    };
    std::map<std::string, QImage> russian;
    for (const char* name : {"SpeedButton1", "SpeedButton5", "SpeedButton6"}) russian[name] = picture(name);
    LangRus = 0;
    main->SetText();
    for (const char* name : {"SpeedButton1", "SpeedButton5", "SpeedButton6"}) EXPECT_NE(picture(name), russian[name]) << name;
    LangRus = 1;
    main->SetText();
    // Switching back must give the very same pixels. This also shows that the difference found in
    // English came from the language and not from drawing the icon again.
    for (const char* name : {"SpeedButton1", "SpeedButton5", "SpeedButton6"}) EXPECT_EQ(picture(name), russian[name]) << name;
}

// Qt runs neither of two actions that claim the same key in the same context but reports it as
// ambiguous, so a doubled key would disable both commands. The map remembers the first owner of
// each key to name both in the message.
TEST_F(MainFormTest, NoKeyIsBoundTwice) {
    std::map<QString, QString> seen;
    for (QAction* a : main->findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts()) {
            const auto [it, fresh] = seen.emplace(key.toString(), a->objectName());
            EXPECT_TRUE(fresh) << key.toString().toStdString() << " on " << it->second.toStdString() << " and "
                               << a->objectName().toStdString();
        }
    }
    // Proves that the loop saw real shortcuts: with no actions found, the checks above would pass
    // on an empty map, while at() throws here.
    EXPECT_EQ(seen.at("F1"), "MIContextHelp");
}

// ---------------------------------------------------------------- commands

TEST_F(MainFormTest, LanguageEntriesSwitchOnlyWhenNotChosenAlready) {
    A("MIOLangEng")->trigger();
    EXPECT_EQ(LangRus, 0);
    EXPECT_EQ(A("MIMarkets")->text().toStdString(), "Markets");
    // Choosing the language already in use leaves it. Were the entry a plain toggle, this second
    // trigger would bring Russian back.
    A("MIOLangEng")->trigger();
    EXPECT_EQ(LangRus, 0);
    A("MIOLangRus")->trigger();
    EXPECT_EQ(A("MIMarkets")->text().toStdString(), "Рынки");
}

TEST_F(MainFormTest, OptionTogglesFlipTheirFlags) {
    LogIn(utTrader);
    // The entries take their states from the session, so they are recomputed after the login; a
    // trigger on a disabled entry would do nothing.
    main->UpdateMenuItems();
    // Each trigger inverts the flag once, so the expected values also tell the starting ones:
    // ShowBest and SaveOptions begin as on, MO as off.
    A("MIShowBest")->trigger();
    EXPECT_FALSE(main->Options().ShowBest);
    A("MI_MO")->trigger();
    EXPECT_TRUE(main->Options().MO);
    EXPECT_TRUE(A("MI_MO")->isChecked());
    A("MIOSaveOnExit")->trigger();
    EXPECT_FALSE(main->Options().SaveOptions);
}

TEST_F(MainFormTest, TheRefreshGoesOutUpToAHundredThousandQueuedBytes) {
    // The limit itself still lets the refresh out and one byte more does not. The single entry in
    // the calls is from the first click; the second leaves a line in the log with the size it
    // found.
    engine.queued = 100000;
    main->MIRefreshClick();
    engine.queued = 100001;
    main->MIRefreshClick();
    EXPECT_EQ(engine.calls, std::vector<std::string>{"refresh"});
    EXPECT_EQ(sysLog.lines.back(), "Can't start update: socket buffer size 100001");
}

TEST_F(MainFormTest, OrderCommandsWaitForTheFirstLoadWhenAsked) {
    LogIn(utTrader);
    main->OpenChild(wtInstruments, Root(5001, wtInstruments));
    main->SetCurInstr(NewInstrument(5001, 2001, "KZTK"));
    ASSERT_NE(main->CurInstr(), nullptr);
    // The refusal needs both the pending first load and the option. The load stays pending in the
    // second half, so it is switching off the option that lets the order through. In the first
    // half the user gets text 788 and no command reaches the engine.
    engine.session.firstUpdatePending = true;
    options.WaitFirstUpd = true;
    main->MIBuyClick();
    EXPECT_EQ(boxes.shown.back().text, Str(788));
    EXPECT_TRUE(engine.commands.empty());
    options.WaitFirstUpd = false;
    main->MIBuyClick();
    EXPECT_EQ(engine.commands, std::vector<InstrumentCommand>{InstrumentCommand::Buy});
    main->SetCurInstr(nullptr);
}

struct HelpCase {
    bool connected, loggedIn, window;
    int context;
};

// Each step adds to the one before: no connection gives context 20, a connection 30, a login 110
// and an open window on top of that 120.
class MainFormHelp : public ShellFixture, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(MainFormHelp, AsksTheContextOfTheMoment) {
    engine.connected = GetParam().connected;
    engine.session.loggedIn = GetParam().loggedIn;
    if (GetParam().window) main->OpenChild(15);
    EXPECT_EQ(main->HelpContext(), GetParam().context);
}

INSTANTIATE_TEST_SUITE_P(Contexts, MainFormHelp,
                         ::testing::Values(HelpCase{false, false, false, 20}, HelpCase{true, false, false, 30},
                                           HelpCase{true, true, false, 110}, HelpCase{true, true, true, 120}));

TEST_F(MainFormTest, ShiftAtTheExitSavesTheOptionsAndStays) {
    LogIn(utTrader);
    // The Shift key is given through the fixture's value, which the exit command asks for the
    // keyboard's state. With it the command shows text 777 and returns before the logout, so the
    // session goes on.
    modifiers = Qt::ShiftModifier;
    main->MIExitClick();
    EXPECT_TRUE(endCodes.empty());
    EXPECT_EQ(boxes.shown.back().text, Str(777));
    EXPECT_TRUE(std::find(engine.calls.begin(), engine.calls.end(), "logout") == engine.calls.end());
}

TEST_F(MainFormTest, ALoggedInUserIsAskedAndNoKeepsTheProgram) {
    LogIn(utTrader);
    boxes.answers = {IDNO};
    main->MIExitClick();
    EXPECT_TRUE(endCodes.empty());
    EXPECT_EQ(boxes.shown.back().text, Str(739));
    // The connection state is checked besides the missing end code: after a Yes it becomes 5, so 0
    // shows that the refusal came before anything of the shutdown was begun.
    EXPECT_EQ(engine.connState, 0);
}

struct ExitCase {
    const char* name;
    int sessionKind;
    int keysStore;
    // A null pointer means that the exit question is the only box. Otherwise the text of the
    // second box must begin with these words; the rest of it is not compared.
    const char* reminder;  // the beginning of the key reminder, or none
};

class MainFormExit : public ShellFixture, public ::testing::WithParamInterface<ExitCase> {};

// The session kind and the place of the keys are set after LogIn(), so that they are the values in
// force when the exit reads them. The boxes come in a fixed order, the question first and the
// reminder second.
TEST_P(MainFormExit, EndsWithZeroAfterLogoutAndTheKeyReminderOfAnSslSession) {
    LogIn(utTrader);
    engine.session.sessionKind = GetParam().sessionKind;
    KeysStore = GetParam().keysStore;
    boxes.answers = {IDYES};
    main->MIExitClick();
    EXPECT_EQ(endCodes, std::vector<int>{0});
    EXPECT_EQ(engine.connState, 5);
    EXPECT_NE(std::find(engine.calls.begin(), engine.calls.end(), "logout"), engine.calls.end());
    if (GetParam().reminder) {
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_TRUE(boxes.shown[1].text.starts_with(GetParam().reminder)) << boxes.shown[1].text;
    } else {
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
}

// A session of kind 0 gets no reminder. Of the two others, the one with KeysStore 0 is told to
// keep the key file and the one with 1 to take out the USB key.
INSTANTIATE_TEST_SUITE_P(Sessions, MainFormExit,
                         ::testing::Values(ExitCase{"PlainTcp", 0, 0, nullptr},
                                           ExitCase{"SslWithKeyFiles", 1, 0, "Пожалуйста, храните ключевой файл"},
                                           ExitCase{"SslWithToken", 2, 1, "Пожалуйста, извлеките USB-ключ"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, TheWindowsCloseRequestTakesTheSameCheck) {
    LogIn(utTrader);
    boxes.answers = {IDNO};
    // A refused close returns false and leaves the window visible. After the Yes the test looks at
    // the end code alone, as that is where the close request and the exit command meet.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    boxes.answers = {IDYES};
    main->close();
    EXPECT_EQ(endCodes, std::vector<int>{0});
}

TEST_F(MainFormTest, AFailedImportLeavesTheProgramRunning) {
    LogIn(utTrader);
    Seams().openFile = [](QWidget*, const QString&, const QString&, const QString&) {
        return QString("/nonexistent/settings.zarq");
    };
    main->MIOImportClick();
    EXPECT_TRUE(endCodes.empty());
    EXPECT_TRUE(boxes.shown.empty()) << "a copy that failed is not told";
    // The second import reads a real file. It ends the program with code 0, unlike the failed one,
    // and the host read back from the settings shows that the imported content has taken the place
    // of the old.
    ASSERT_TRUE(WriteFileAtomically(dir.path() + "other.zarq", "[System]\nHost=10.1.1.1\n"));
    Seams().openFile = [this](QWidget*, const QString&, const QString&, const QString&) {
        return QString::fromStdString(dir.path() + "other.zarq");
    };
    main->MIOImportClick();
    EXPECT_EQ(endCodes, std::vector<int>{0});
    EXPECT_EQ(settings->IniFile().ReadString("System", "Host", ""), "10.1.1.1");
}

// The export copies the file for a logged-in user only; neither that nor a
// copy that fails is told.
TEST_F(MainFormTest, TheExportTellsNothing) {
    std::string target = dir.path() + "out.zarq";
    // The target is captured by reference, so the later assignments change the answer of the file
    // dialog without installing it again.
    Seams().saveFile = [&target](QWidget*, const QString&, const QString&, const QString&) {
        return QString::fromStdString(target);
    };
    std::string bytes;
    main->MIOExportClick();
    EXPECT_FALSE(ReadWholeFile(target, bytes)) << "nobody is logged in";
    LogIn(utTrader);
    // The folder does not exist, so the copy can't be written. The login was made before, which
    // leaves the path as the only cause of the failure.
    target = dir.path() + "no/such/folder.zarq";
    main->MIOExportClick();
    EXPECT_FALSE(ReadWholeFile(target, bytes));
    EXPECT_TRUE(boxes.shown.empty());
    target = dir.path() + "out.zarq";
    main->MIOExportClick();
    EXPECT_TRUE(ReadWholeFile(target, bytes));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainFormTest, ClearingTheAccountsAskedWithCancelSendsNothing) {
    // The answers are used up in order, Cancel for the first click and OK for the second. Only the
    // second sends the command, and the calls hold it once.
    boxes.answers = {IDCANCEL, IDOK};
    main->N20Click();
    EXPECT_TRUE(engine.calls.empty());
    main->N20Click();
    EXPECT_EQ(engine.calls, std::vector<std::string>{"clear accounts"});
    EXPECT_EQ(boxes.shown[0].caption, "Внимание!");
}

// ---------------------------------------------------------------- the emergency stop

class EmergencyStop : public ShellFixture {
protected:
    // Eight instruments, each with its trading state and a flag. The states 3, 27, 18, 19, 20 and
    // 26 are those the stop acts on; instrument 6 repeats state 3 with the flag set and instrument
    // 7 is in state 1, and both must be left alone.
    void SetUp() override {
        ShellFixture::SetUp();
        engine.instrumentIds = {1, 2, 3, 4, 5, 6, 7, 8};
        engine.instruments = {{1, {3, false}},  {2, {27, false}}, {3, {18, false}}, {4, {19, false}},
                              {5, {20, false}}, {6, {3, true}},   {7, {1, false}},  {8, {26, false}}};
    }
};

TEST_F(EmergencyStop, AnOperatorWithoutTheRightGetsNotEvenTheQuestion) {
    // The fixture's operator has no right until a test grants it. The refusal comes before the
    // question, so not even a box is shown.
    LogIn(utOperator);
    main->MIPauseAllClick();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(engine.stateChanges.empty());
}

TEST_F(EmergencyStop, PausesEveryRunningSessionAndTellsEveryone) {
    LogIn(utRoot);
    boxes.answers = {IDYES};
    main->MIPauseAllClick();
    EXPECT_EQ(boxes.shown.at(0).text, Str(751));
    // Each pair is an instrument and its new state, in the order of the list. The new state
    // depends on the old: 3 goes to 5, 27 to 28, 18 to 21, 19 to 22, 20 to 23, and 26 goes to 21
    // as well. Instruments 6 and 7 do not appear.
    EXPECT_EQ(engine.stateChanges,
              (std::vector<std::array<int, 2>>{{1, 5}, {2, 28}, {3, 21}, {4, 22}, {5, 23}, {8, 21}}));
    ASSERT_EQ(engine.messagesToAll.size(), 1u);
    EXPECT_TRUE(engine.messagesToAll[0].starts_with("Извините, по техническим причинам"));
}

TEST_F(EmergencyStop, AnInstrumentGoneDuringAWaitIsPassedOver) {
    LogIn(utRoot);
    boxes.answers = {IDYES};
    // The first answer's nested loop deletes instrument 2.
    engine.onStateChange = [this] {
        engine.onStateChange = nullptr;
        engine.instruments.erase(2);
    };
    main->MIPauseAllClick();
    // One fewer than the six of a full stop. The list of identifiers still holds 2, so each
    // instrument has to be looked up again when its turn comes; the change after instrument 1 is
    // then that of 3.
    EXPECT_EQ(engine.stateChanges.size(), 5u);
    EXPECT_EQ(engine.stateChanges[1], (std::array<int, 2>{3, 21}));
}

// The consistency errors end the command with their texts: nothing is
// sent, not even the message to all.
struct StopErrorCase {
    const char* name;
    int kind;
    bool noInstruments, noRightsGroup;
    // How many boxes were shown before the error was raised, which tells at what point of the
    // command it arose.
    std::size_t questions;
    const char* text;
};

class EmergencyStopErrors : public EmergencyStop, public ::testing::WithParamInterface<StopErrorCase> {};

TEST_P(EmergencyStopErrors, AreRaisedAndSendNothing) {
    const StopErrorCase& c = GetParam();
    LogIn(c.kind);
    // With the right granted, the operator's case can't end in the quiet refusal, so an exception
    // must come from the missing group and not be replaced by an early return.
    engine.operatorRight = true;
    if (c.noInstruments) engine.instrumentIds.reset();
    engine.operatorWithoutRights = c.noRightsGroup;
    boxes.answers = {IDYES};
    try {
        main->MIPauseAllClick();
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.text);
    }
    EXPECT_EQ(boxes.shown.size(), c.questions);
    EXPECT_TRUE(engine.stateChanges.empty());
    EXPECT_TRUE(engine.messagesToAll.empty());
}

// A missing list is noticed after the question was answered, hence one box. The missing group of
// rights is noticed while the right is being looked up, which comes before the question, hence
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmergencyStopErrors,
    ::testing::Values(
        StopErrorCase{"NoInstrumentsList", utRoot, true, false, 1, "NULL pInfo in TMainForm::MIPauseAllClick()"},
        StopErrorCase{"OperatorWithoutRightsGroup", utOperator, false, true, 0, "Wrong this in TItemGroup::GetCount()"}),
    [](const auto& info) { return std::string(info.param.name); });

// The right is looked for in the operator's own group of rights; an item
// without that group is a consistency error, no item no right.
using UserRights = ShellFixture;

TEST_F(UserRights, AUserItemWithoutItsGroupOfRightsIsAnError) {
    // The user item is made directly and given no group of rights. A null pointer, in contrast, is
    // a plain answer of false with no exception.
    const TTradUser oper(31, Root(TUser::UsersGid, wtUsers));
    try {
        (void)TUserRights::MayStopAll(&oper);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong this in TItemGroup::GetCount()");
    }
    EXPECT_FALSE(TUserRights::MayStopAll(nullptr));
}

TEST_F(EmergencyStop, AnswersOtherThanYesSendNothing) {
    LogIn(utOperator);
    // The right is needed to get as far as the question; without it the test would pass on the
    // refusal alone. The one box shown proves that the question was asked.
    engine.operatorRight = true;
    boxes.answers = {IDNO};
    main->MIPauseAllClick();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(engine.stateChanges.empty());
    EXPECT_TRUE(engine.messagesToAll.empty());
}

// The exception boundary around every event: what the main window's own
// events raise of the program's family goes to the connection's guard; the
// rest, and whatever its MDI children and dialogs raise, reaches the
// application's display, which shows the exception's text, and work goes on.
struct GuardCase {
    // A readable name that Receiver() turns into an object of the running window; it also serves
    // as the case's name.
    const char* receiver;
    bool mainWindows;  //!< the receiver is the main window's own
};

class ExceptionBoundary : public ShellFixture, public ::testing::WithParamInterface<GuardCase> {
protected:
    // Objects are looked up when the test runs, since a parameter is made before there is a
    // window. The child and the dialog are created here on demand. An unknown name gives null,
    // which the test's assertion catches.
    QObject* Receiver(const std::string& name) {
        if (name == "main window") return main.get();
        if (name == "menu entry") return A("MIRefresh");
        if (name == "menu") return main->findChild<QMenu*>("MConnection");
        if (name == "tool button") return main->findChild<QToolButton*>("SBtnAf");
        if (name == "message strip") return main->MessageLabel();
        if (name == "MDI child") {
            main->ShowChild(wtInstruments, nullptr, 0, 0);
            return grids.made.empty() ? nullptr : grids.made.back();
        }
        if (name == "dialog") return dialog = new QDialog(main.get());
        if (name == "stranger") return &stranger;
        return nullptr;
    }
    // Runs the given code as if it were the handling of an event for the receiver. The result is
    // true if it came to its end and false if it raised something; the last argument lets the
    // window take the exception for receivers of its own.
    bool Deliver(QObject* receiver, const std::function<void()>& raise) {
        return DeliverGuarded(
            receiver,
            [&] {
                raise();
                return true;
            },
            [this](QObject* r) { return main->GuardEvent(r); });
    }
    // Has no parent, so nothing ties it to the main window.
    QObject stranger;
    QDialog* dialog = nullptr;
};

TEST_P(ExceptionBoundary, TakesTheMainWindowsOwnEventsToTheConnectionsGuard) {
    LogIn(utTrader);
    QObject* receiver = Receiver(GetParam().receiver);
    ASSERT_NE(receiver, nullptr);
    const bool own = GetParam().mainWindows;

    // The same receiver gets three exceptions in turn: one derived kind of the program's family,
    // its general kind and one of the standard library. For an own receiver the first two go to
    // the guard without a box; for others each shows one box and the guard is not called.
    EXPECT_FALSE(Deliver(receiver, [] { throw SignException("bad signature"); }));
    EXPECT_EQ(engine.calls, own ? std::vector<std::string>{"guard: bad signature"} : std::vector<std::string>{});
    EXPECT_EQ(boxes.shown.size(), own ? 0u : 1u);
    // The records are emptied between the steps, so that each comparison is about one exception.
    engine.calls.clear();
    boxes.shown.clear();

    EXPECT_FALSE(Deliver(receiver, [] { throw Exception("bad letter"); }));
    EXPECT_EQ(engine.calls, own ? std::vector<std::string>{"guard: bad letter"} : std::vector<std::string>{});
    if (own) {
        EXPECT_TRUE(boxes.shown.empty());
    } else {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "bad letter");
        EXPECT_EQ(boxes.shown[0].caption, ApplicationTitle);
    }
    engine.calls.clear();
    boxes.shown.clear();

    // Exceptions of no family of the program never reach the guard: the
    // application's display shows them, wherever they were raised.
    sysLog.lines.clear();
    EXPECT_FALSE(Deliver(receiver, [] { throw std::runtime_error("out of range"); }));
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(sysLog.lines, std::vector<std::string>{"out of range"});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "out of range");
    EXPECT_EQ(boxes.shown[0].caption, ApplicationTitle);
    EXPECT_EQ(boxes.shown[0].flags, static_cast<unsigned>(MB_ICONERROR));
    // Only the dialog case has set the pointer; deleting null does nothing. Qt takes a deleted
    // child out of its parent's list, so the window does not delete it a second time.
    delete dialog;
}

INSTANTIATE_TEST_SUITE_P(Receivers, ExceptionBoundary,
                         ::testing::Values(GuardCase{"main window", true}, GuardCase{"menu entry", true},
                                           GuardCase{"menu", true}, GuardCase{"tool button", true},
                                           GuardCase{"message strip", true}, GuardCase{"MDI child", false},
                                           GuardCase{"dialog", false}, GuardCase{"stranger", false}),
                         [](const auto& info) {
                             std::string name = info.param.receiver;
                             // Names of test cases may not hold spaces, so "main window" becomes
                             // "mainwindow".
                             std::erase(name, ' ');
                             return name;
                         });

// The guard is empty here, as there is no window to ask. Even the program's own exceptions then go
// to the display.
TEST(ExceptionBoundaryWithoutWindow, ShowsTheTextOfEveryExceptionAndGoesOn) {
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    QObject receiver;
    EXPECT_TRUE(DeliverGuarded(&receiver, [] { return true; }, {}));
    EXPECT_FALSE(DeliverGuarded(&receiver, []() -> bool { throw SignException("bad signature"); }, {}));
    EXPECT_FALSE(DeliverGuarded(&receiver, []() -> bool { throw Exception("no such row"); }, {}));
    EXPECT_FALSE(DeliverGuarded(&receiver, []() -> bool { throw std::out_of_range("vector"); }, {}));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].text, "bad signature");
    // A SignException is shown under its own name, while the general exception and the one from
    // the standard library have the application's title as caption.
    EXPECT_EQ(boxes.shown[0].caption, "SignException");
    EXPECT_EQ(boxes.shown[1].text, "no such row");
    EXPECT_EQ(boxes.shown[1].caption, ApplicationTitle);
    EXPECT_EQ(boxes.shown[2].text, "vector");
    EXPECT_EQ(boxes.shown[2].caption, ApplicationTitle);
    // What carries no text is logged only.
    EXPECT_FALSE(DeliverGuarded(&receiver, []() -> bool { throw 7; }, {}));
    // The count is still 3 after the thrown number, as no box was added for it. Its trace is the
    // last line of the log, and the first line shows that a SignException is logged with its kind
    // before the text.
    EXPECT_EQ(boxes.shown.size(), 3u);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "SignException: bad signature");
    EXPECT_EQ(log.lines.back(), "Unknown exception");
    // Work goes on: the next event is delivered.
    EXPECT_TRUE(DeliverGuarded(&receiver, [] { return true; }, {}));
}

}  // namespace
