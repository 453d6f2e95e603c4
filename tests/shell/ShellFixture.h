/*
 * SetUp builds a TMainForm on the fixture's engine, options, settings, grid factory and player,
 * all of which the window uses by reference or pointer and which must therefore outlive it. A test
 * sets the fakes' public fields, often through LogIn, and adds groups and items with Root and Add.
 * It then acts through A() or Timer(), lets queued events run with Settle(), and reads the
 * records, such as engine.calls or a StubGrid's log. TearDown undoes this from the window
 * downwards, and the seams and globals are reset so that nothing reaches the next test.
 */
#pragma once
// The main window over fakes: an engine whose facts a test sets and whose
// requests it records, grid windows that record what they are told, a
// settings file of the test's own, and the desktop's seams answered
// (dialogs, Shift, the end of the process).
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMenu>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "shell/CmdLine.h"
#include "grids/GridHost.h"
#include "grids/GridWindow.h"
#include "shell/MainForm.h"
#include "shell/ShellEngine.h"
#include "shell/ShellSeams.h"
#include "shell/Sounds.h"
#include "core/ItemReg.h"
#include "tests/support/TestEnv.h"
#include "tests/support/NullShell.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

//! A player that records what it is given to play.
class FakePlayer : public ISoundPlayer {
public:
    // Does not set playing: whether a sound is still running is up to the test.
    void Play(const std::string& file) override {
        played.push_back(file);
        current = file;
    }
    bool IsPlaying() const override { return playing; }
    const std::string& CurrentFile() const override { return current; }
    std::vector<std::string> played;
    std::string current;
    bool playing = false;
};

//! An engine whose state the test sets; it records what it is asked.
class FakeEngine : public testenv::NullShellEngine {
public:
    bool IsConnected() const override { return connected; }
    int ConnState() const override { return connState; }
    void SetConnState(int s) override { connState = s; }
    std::size_t QueuedBytes() const override { return queued; }
    bool IsSessionPassword(const std::string& typed) const override { return typed == sessionPassword; }
    void MIConnectClick() override { calls.push_back("connect"); }
    void MIDisconnectClick() override { calls.push_back("disconnect"); }
    void Logout() override { calls.push_back("logout"); }
    void CancelLogin() override { calls.push_back("cancel login"); }
    void SettingsConfirmed(bool changed) override { calls.push_back(changed ? "confirmed, open" : "confirmed"); }
    void SetSocketLog(bool on) override { calls.push_back(on ? "socket log on" : "socket log off"); }
    // Hands over the counts and zeroes frames and bytes, so a second call reports only what the
    // test has set since. Other fields of traffic keep their values.
    TrafficCounts TakeTraffic() override {
        TrafficCounts t = traffic;
        traffic.frames = 0;
        traffic.bytes = 0;
        return t;
    }
    int64_t ConnectedAtMs() const override { return connectedAt; }
    void UpdateRowColor(TItem& item) override { recoloured.push_back(item.ObjID); }
    void SendRefresh() override { calls.push_back("refresh"); }
    void SendShutdown() override { calls.push_back("shutdown"); }
    void SendUpdCalendar() override { calls.push_back("calendar"); }
    void SendClearAccounts() override { calls.push_back("clear accounts"); }
    void SendPrivateData(int32_t account) override { calls.push_back("private data " + std::to_string(account)); }
    void ShowServerFiles() override { calls.push_back("server files"); }
    void ShowLocalDocuments() override { calls.push_back("local documents"); }
    void SendDealReport(const TDealReportRequest& request) override {
        // The market and the number of deals form the entry: three deals on market 5 read "deal
        // report 5 3".
        calls.push_back("deal report " + std::to_string(request.marketId) + " " + std::to_string(request.deals.size()));
    }
    void SendTraffic(double rate) override { rates.push_back(rate); }
    void AskFirstPending() override { calls.push_back("ask"); }
    SessionFacts Session() const override { return session; }
    // Keeps the callback without running it. A test ends the first load by calling loadFinished()
    // itself.
    void SetLoadFinished(std::function<void()> done) override { loadFinished = std::move(done); }
    std::optional<UserFacts> FindUserByNick(const std::string& nick) const override {
        const auto it = users.find(nick);
        if (it == users.end()) return std::nullopt;
        return it->second;
    }
    std::optional<int32_t> LastCalendarDay() const override { return lastCalendarDay; }
    void RebuildValuationTable() override { calls.push_back("valuation"); }
    std::vector<StripEntry> StripMessages() const override { return messages; }
    uint64_t StripMessagesVersion() const override { return messagesVersion; }
    bool HideOtherFirmsDetails() override { return hideDone; }
    // Returns 0 for an item without an entry; NewQuote makes the entry.
    int32_t QuoteFirmId(const TItem& item) const override {
        const auto it = quoteFirm.find(item.ObjID);
        return it == quoteFirm.end() ? 0 : it->second;
    }
    bool AskNewPassword() override {
        calls.push_back("ask new password");
        return newPasswordAccepted;
    }
    void ChangeOwnPassword() override { calls.push_back("change own password"); }
    // The exception takes precedence over operatorRight, so a test can see how the window copes
    // with a user whose rights cannot be read.
    bool OperatorMayStopAll() const override {
        if (operatorWithoutRights) throw Exception("Wrong this in TItemGroup::GetCount()");
        return operatorRight;
    }
    std::optional<std::vector<uint32_t>> InstrumentIds() const override { return instrumentIds; }
    std::optional<std::pair<int, bool>> InstrumentState(uint32_t id) const override {
        const auto it = instruments.find(id);
        if (it == instruments.end()) return std::nullopt;
        return it->second;
    }
    // Recorded before onStateChange runs, so the callback can already see the entry. The
    // instruments map is not changed here; a test that wants the new state to show sets it in the
    // callback.
    void SendItemState(uint32_t id, int state) override {
        stateChanges.push_back({int(id), state});
        if (onStateChange) onStateChange();
    }
    void SendMessageToAll(const std::string& text) override { messagesToAll.push_back(text); }
    // The same facts answer for whichever item is asked about.
    InstrumentFacts Facts(const TItem&) const override { return instrumentFacts; }
    void Command(TItem&, InstrumentCommand c) override { commands.push_back(c); }
    // Must be called from inside a catch block, because the bare throw raises the current
    // exception again and ends the program if there is none. An Exception becomes a "guard: "
    // entry in calls; one of another type passes on to the caller.
    bool HandleException() override {
        try {
            throw;
        } catch (const Exception& e) {
            calls.push_back("guard: " + e.Message());
        }
        return true;
    }

    bool connected = false;
    int connState = 0;
    std::size_t queued = 0;
    std::string sessionPassword;
    TrafficCounts traffic;
    int64_t connectedAt = -1;
    //! The items whose row colour was made again, in order.
    std::vector<uint32_t> recoloured;
    SessionFacts session;
    //! What the main window runs when a login's first load has ended.
    std::function<void()> loadFinished;
    std::map<std::string, UserFacts> users;
    std::optional<int32_t> lastCalendarDay;
    std::vector<StripEntry> messages;
    //! A test moves it with each change of `messages`.
    uint64_t messagesVersion = 0;
    bool hideDone = false;
    std::map<uint32_t, int32_t> quoteFirm;
    bool newPasswordAccepted = false;
    bool operatorRight = false;
    //! The operator's user item has no group of rights.
    bool operatorWithoutRights = false;
    //! None: there is no list of instruments.
    std::optional<std::vector<uint32_t>> instrumentIds;
    std::map<uint32_t, std::pair<int, bool>> instruments;
    std::function<void()> onStateChange;
    InstrumentFacts instrumentFacts;

    // A single list for requests of many kinds, so a test can check their order among each other.
    // Requests with data to compare, such as rates or state changes, have lists of their own.
    std::vector<std::string> calls;
    std::vector<double> rates;
    std::vector<std::array<int, 2>> stateChanges;
    std::vector<std::string> messagesToAll;
    std::vector<InstrumentCommand> commands;
};

//! An item of a window type with a name and nothing else.
template <TWndType W>
class ShellItem : public TItem {
public:
    ShellItem(uint32_t objId, TItemGroup* group, std::string name) : TItem(objId, group), name(std::move(name)) {}
    TWndType WndType() const override { return W; }
    std::string Name() const override { return name; }
    std::string name;
};

//! A grid window that records what it is told.
class StubGrid : public QWidget, public IGridWindow {
public:
    // Keeps the group's GID and not its pointer, with 0 standing for a window without a group. The
    // group can then be freed before the window without leaving a dangling pointer here.
    StubGrid(TWndInfo* info, TItemGroup* group)
        : info(info), type(info ? info->Type() : 0), key(group ? group->GID : 0) {
        setWindowTitle(QString("Stub %1").arg(type));
        itemMenu = new QMenu(QString("Item %1").arg(type), this);
        // The object name lets a test find the menu by window type, for example MM1Item14. The
        // menu is a child of the grid and is deleted with it.
        itemMenu->setObjectName(QString("MM1Item%1").arg(type));
    }
    int WndType() const override { return type; }
    uint32_t GroupKey() const override { return key; }
    std::string WindowKey() const override {
        // The group is looked up at each call. Without one, or after it has been freed, the key is
        // the type number alone, such as "14".
        if (TItemGroup* g = key ? FindGroup(key) : nullptr) return g->Path();
        return std::to_string(type);
    }
    // A window without a group shows all groups, and accepts a null one too; otherwise the GIDs
    // must match.
    bool ShowsGroup(const TItemGroup* group) const override { return key == 0 || (group && group->GID == key); }
    void ItemAdded(TItem*) override { log.push_back("added"); }
    void ItemChanged(TItem*) override { log.push_back("changed"); }
    void ItemDeleted(TItem*) override { log.push_back("deleted"); }
    void LinkedChanged(int wndType, uint32_t objId) override {
        log.push_back("linked " + std::to_string(wndType) + ":" + std::to_string(objId));
    }
    void Refill() override { log.push_back("refill"); }
    // The entry is written first, so nothing of this object is touched after its frame has closed.
    // Without a parent the call is only recorded.
    void CloseChild(bool save) override {
        log.push_back(save ? "close saved" : "close");
        if (QWidget* frame = parentWidget()) frame->close();
    }
    void CloseByUser() override {
        // When closing by the user is switched off, the call leaves no entry in the log either.
        if (ClosesByUser()) CloseChild(true);
    }
    bool ClosesByUser() const override { return closesByUser; }
    void SetText() override {}
    void SetMenuCaption() override {}
    QMenu* ItemMenu() const override { return itemMenu; }
    int HelpContext() const override { return 120; }
    bool RefillPending() const override { return refillPending; }
    void BeforeInvalidate() override { log.push_back("invalidate"); }
    void SaveLayout() override {}
    void RecolorGrid() override { log.push_back("recolor"); }
    TItem* CurrentItem() const override { return current; }
    void SetCurrentRow(int row) override { log.push_back("row " + std::to_string(row)); }
    void SetQuotCaption(const std::string& text, bool fixing) override {
        log.push_back(std::string(fixing ? "fixing " : "auction ") + text);
    }

    TWndInfo* info;
    int type;
    uint32_t key;
    bool refillPending = false;
    //! Window/Close closes it, as the windows of a group do.
    bool closesByUser = true;
    TItem* current = nullptr;
    QMenu* itemMenu;
    std::vector<std::string> log;
};

class StubGridFactory : public IGridWindowFactory {
public:
    // The Qt parent owns the window. made holds plain pointers in order of creation, so an entry
    // may be used only as long as its window lives.
    IGridWindow* Create(TWndInfo* info, TItemGroup* group, int, QWidget* parent) override {
        auto* grid = new StubGrid(info, group);
        grid->setParent(parent);
        made.push_back(grid);
        return grid;
    }
    std::vector<StubGrid*> made;
};

class ShellFixture : public ::testing::Test {
protected:
    // gtest calls this before each test. The command line and seams are cleared first, so the
    // window starts without options or answers left by an earlier test.
    void SetUp() override {
        SetCommandLine(0, nullptr);
        ResetSeams();
        // Records the exit code, so a test can check that the program would end while the test
        // process goes on.
        Seams().endProcess = [this](int code) { endCodes.push_back(code); };
        // Reads the member at each call, so a test can press or release a key at any time by
        // assigning modifiers.
        Seams().modifiers = [this] { return modifiers; };
        LangRus = 1;
        KeysStore = 1;
        settings = std::make_unique<TSettings>(dir.path() + "ZARQ.ini");
        MakeWindow();
    }
    void TearDown() override {
        // The window goes first, since it still uses the groups, the window table and the settings
        // released below.
        main.reset();
        while (!roots_.empty()) {
            // Groups are freed last made first. One that the test has deleted itself must have
            // been passed to ForgetRoot, or it would be deleted twice here.
            delete roots_.back();
            roots_.pop_back();
        }
        FreeWndInfoTable();
        settings.reset();
        // The seams set in SetUp capture this fixture and must not remain after it is gone.
        ResetSeams();
        LangRus = 1;
    }
    // A test may call this again to get a window that starts from changed options or settings.
    void MakeWindow() {
        // Without this the new window would be built while the old one still exists, as the
        // assignment below destroys the old one only afterwards.
        main.reset();
        TMainForm::Services s;
        s.settings = settings.get();
        s.grids = &grids;
        s.player = &player;
        main = std::make_unique<TMainForm>(engine.Interfaces(), options, s);
        main->resize(1200, 800);
        main->show();
    }
    //! Logs in a user of a kind (connected, registered).
    void LogIn(int kind, const std::string& nick = "trader") {
        // Only changes what the engine, the session state and the options will answer. The window
        // is not notified, so a test still has to trigger whatever makes it look.
        engine.connected = true;
        engine.session.loggedIn = true;
        engine.session.loginNick = nick;
        engine.session.sessionId = 7;
        testenv::SetUserType(uint8_t(kind));
        options.User = nick;
    }
    QAction* A(const char* name) const {
        QAction* a = main->Action(name);
        // ASSERT_NE works only in functions that return void, so a missing action is reported with
        // its name and null is returned.
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    //! A root group the fixture frees.
    TItemGroup* Root(uint32_t gid, int wndType) {
        roots_.push_back(new TItemGroup(gid, wndType, nullptr));
        return roots_.back();
    }
    //! A root group the test has freed itself.
    void ForgetRoot(TItemGroup* group) { std::erase(roots_, group); }
    //! An item joining a group.
    template <TWndType W>
    TItem* Add(uint32_t gid, uint32_t id, const std::string& name) {
        // A group with this gid must exist already, for instance from Root, because the result of
        // FindGroup is used without a check.
        auto* item = new ShellItem<W>(id, FindGroup(gid), name);
        // A result other than 0 means that the group did not take the item, so it is deleted here
        // and the test gets null.
        if (FindGroup(gid)->Add(item) != 0) {
            delete item;
            return nullptr;
        }
        return item;
    }
    TItem* NewInstrument(uint32_t gid, uint32_t id, const std::string& name) {
        return Add<wtInstruments>(gid, id, name);
    }
    //! A market-maker quote of a firm.
    TItem* NewQuote(uint32_t gid, uint32_t id, uint32_t firm) {
        // The firm is entered before the item joins, so it is known if adding the item makes the
        // window ask for it.
        engine.quoteFirm[id] = int32_t(firm);
        return Add<wtMMQuots>(gid, id, "quote " + std::to_string(id));
    }
    //! One of the window's timers, by its name.
    QTimer& Timer(const char* name) const {
        // Found by object name among the window's children, so renaming a timer in the window
        // breaks the tests that use it.
        auto* timer = main->findChild<QTimer*>(name);
        EXPECT_NE(timer, nullptr) << name;
        return *timer;
    }
    //! Runs what was queued for after the current event.
    static void Settle() {
        // Several passes, because an event handled in one may queue another.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    //! The session whose state holds the user's kind and the server's clock.
    testenv::ContextSession login;
    // Declared before settings and so destroyed after it: the settings file lies in this folder.
    testenv::TempDir dir;
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog sysLog;
    FakeEngine engine;
    StubGridFactory grids;
    FakePlayer player;
    //! The settings' values the window binds (the program's in the running program).
    MainFormSettings options;
    std::unique_ptr<TSettings> settings;
    std::unique_ptr<TMainForm> main;
    std::vector<int> endCodes;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

private:
    // The groups made by Root, owned by the fixture until TearDown or ForgetRoot.
    std::vector<TItemGroup*> roots_;
};
