// The main window: construction, menus, tool panel, status bar, timers,
// captions and the menu states.
#include "shell/MainForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/ApplicationTitle.h"
#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Folders.h"
#include "core/ItemGroup.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "net/KeyFiles.h"
#include "platform/Paths.h"
#include "shell/AboutForms.h"
#include "shell/ChildFrame.h"
#include "shell/CmdLine.h"
#include "shell/ConnDlg.h"
#include "shell/ConnectionEngine.h"
#include "shell/FirmSecDlg.h"
#include "shell/LogMsg.h"
#include "shell/LogWindows.h"
#include "shell/MainFormDesk.h"
#include "shell/MarketBindings.h"
#include "shell/ProtocolLog.h"
#include "shell/QtLanguage.h"
#include "shell/ScreenLock.h"
#include "shell/ShellSeams.h"
#include "shell/Sounds.h"
#include "shell/StatusPanel.h"
#include "shell/TradeBell.h"
#include "shell/TradeFeed.h"
#include "shell/Waiting.h"
#include "shell/WorkDLL.h"
#include "ui/QtText.h"

#ifdef ZARQ_SUPPORT_ADDRESS
const char* const SupportAddress = ZARQ_SUPPORT_ADDRESS;
#else
const char* const SupportAddress = "";
#endif

namespace {

//! The library's questions between two letters of the server; a failure is
//! logged and the next ring or tick tries again.
void AnswerQuestions(TTradeFeed& feed) {
    try {
        feed.AnswerQuestions();
    } catch (const std::exception& e) {
        WriteLog(e.what());
    }
}

// Captions from the message table or the server may hold "&", which a menu
// would take for an accelerator.
QString MenuText(const std::string& s) { return Q(s).replace('&', "&&"); }

// kNoWork: an entry that has no command of its own.
enum : unsigned { kCheck = 1, kSeparator = 2, kSubmenu = 4, kRadio = 8, kHidden = 16, kNoWork = 32 };

}  // namespace

// What the settings store asks of the main window.
struct TMainForm::SettingsHost final : ISettingsHost {
    explicit SettingsHost(TMainForm& w) : w(w) {}
    int UserType() const override { return ::UserType(); }
    std::string LoginNick() const override { return w.Engine().facts.Session().loginNick; }
    bool LoggedIn() const override { return w.Engine().facts.Session().loggedIn; }
    bool Instruments(std::vector<InstrumentMarks>& list) const override {
        TWndInfo* info = TableWndInfo(wtInstruments, false);
        if (!info) return false;
        list.clear();
        for (int i = 0; i < info->Count(); ++i) {
            TItem* item = info->Item(i);
            list.push_back({int32_t(item->ObjID), item->IsActive(), item->IsFavourite()});
        }
        return true;
    }
    std::vector<ISettingsChild*> Children() const override {
        // The topmost window first: the settings save them from the last to
        // the first, so that the bottom one heads the file and a restore in
        // file order builds the stacking up again.
        const auto frames = w.GridFrames();
        return std::vector<ISettingsChild*>(frames.begin(), frames.end());
    }
    bool DesktopRestored() const override { return w.DesktopRestored(); }
    void ShowChild(int wndType) override { w.ShowChild(wndType, nullptr, 0, 0); }
    void ShowTransitIfNeed() override { w.showTransitIfNeed(); }
    TMainForm& w;
};

struct TMainForm::MenuEntry {
    const char* name;
    const char* parent;  //!< the menu it goes into
    int str;             //!< caption from the message table; 0: `text`
    const char* text;
    const char* keys;
    void (TMainForm::*handler)();
    unsigned flags;
};

TMainForm::TMainForm(const ShellEngine& engine, MainFormSettings& options, const Services& services, QWidget* parent)
    : QMainWindow(parent),
      Settings(services.settings),
      engine_(engine),
      options_(options),
      settingsHost_(std::make_unique<SettingsHost>(*this)),
      workDll_(services.workDll),
      market_(services.market),
      grids_(services.grids),
      player_(services.player) {
    setObjectName("MainForm");
    waiting_ = new TWaitingForm(this);
    if (!market_) {
        ownMarket_ = std::make_unique<TSessionFeedMarket>(engine_.facts, engine_.documents);
        market_ = ownMarket_.get();
    }
    if (!grids_) throw std::invalid_argument("TMainForm: no grid window factory");
    waitText_ = Str(789);
    // The end of a login's load is seen at once, not at the clock's next
    // tick: the please-wait form goes and the desktop comes as it ends.
    engine_.facts.SetLoadFinished([this] { QTimer::singleShot(0, this, [this] { TickDesktop(engine_.facts.Session()); }); });

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName("MdiArea");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each window keeps the state it was left in: the window that comes to
    // the front when a maximised one closes (or is picked over it) shows as
    // it was, not maximised in its stead.
    mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    column->addWidget(mdi_, 1);
    messagePanel_ = new QFrame(central);
    messagePanel_->setObjectName("MessagePanel");
    messagePanel_->setFixedHeight(29);
    auto* strip = new QHBoxLayout(messagePanel_);
    strip->setContentsMargins(1, 2, 2, 2);
    strip->setSpacing(2);
    messageLabel_ = new TMessageStrip(messagePanel_);
    strip->addWidget(messageLabel_, 1);
    showMessage_ = new QToolButton(messagePanel_);
    showMessage_->setObjectName("ShowMessage");
    showMessage2_ = new QToolButton(messagePanel_);
    showMessage2_->setObjectName("ShowMessage2");
    for (QToolButton* b : {showMessage_, showMessage2_}) {
        b->setFixedSize(33, 25);
        b->setAutoFillBackground(true);
        strip->addWidget(b);
    }
    showMessage_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    showMessage2_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    showMessage2_->hide();
    RegisterOwn("ShowMessage", &TMainForm::ShowMessageClick);
    RegisterOwn("ShowMessage2", &TMainForm::ShowMessage2Click);
    SetEnabled("ShowMessage2", false);
    connect(showMessage_, &QToolButton::clicked, this, [this] { commands_.Run("ShowMessage"); });
    connect(showMessage2_, &QToolButton::clicked, this, [this] { commands_.Run("ShowMessage2"); });
    connect(messageLabel_, &TMessageStrip::clicked, this, [this] { commands_.Run("ShowMessage"); });
    column->addWidget(messagePanel_);
    setCentralWidget(central);

    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildTimers();
    // They need an SSL session, which the login tells.
    EnableDocumentCommands(false);
    // The program's name where the window system names the program (its
    // taskbar entry, the iconified window), never in the title bar.
    setWindowIconText(QString::fromUtf8(ApplicationTitle));

    lock_ = new TFSSaver(
        [this](const QString& typed) {
            std::string text = SecretUtf8(typed);
            const bool matches = engine_.connection.IsSessionPassword(text);
            WipeString(text);
            return matches;
        },
        this);
    pleaseWait_ = new TPleaseWait(this);
    pleaseWait_->CancelLogin = [this] {
        engine_.connection.CancelLogin();
        ClosePleaseWait();
    };
    logWnd_ = new TLogWnd(this, mdi_);
    log2Wnd_ = new TLog2Wnd(this, DataDir().empty() ? AppDataDir() : DataDir(), AppDataDir() + ProtocolLogFileName);

    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
        MergeItemMenu();
        UpdateMenuItems();
    });
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateMenuItems(); });

    // The constructor's steps: settings, command line, status texts, timers.
    ConfigSetup();
    Settings->SetHost(settingsHost_.get());
    Settings->LoadSystem();
    ApplyCommandLine();
    for (int i = 0; i < 4; ++i) panels_[i]->SetText({});
    // The status bar tells what the connection does from the first moment:
    // the clock's tick says so while it is down too.
    ShowConnectionStage();
    ClockTimer.start();
    UpdateTimer.start();
    if (workDll_ && !workDll_->AttachError().empty()) {
        // A library that could not map its areas answers "no room" to everything.
        WriteLog("Trade library: " + workDll_->AttachError());
        workDll_ = nullptr;
    }
    if (!workDll_) DllTimer.stop();
    if (workDll_) feed_ = std::make_unique<TTradeFeed>(*workDll_, *market_);
    if (feed_) feed_->SetEntry(feedEntry_);
    // A ring runs the tick at once while the service runs; the timer stays.
    if (feed_) {
        bell_ = std::make_unique<TTradeBell>(
            [this] {
                if (DllTimer.isActive()) DllTimerTimer();
            },
            [this] {
                if (DllTimer.isActive()) AnswerQuestions(*feed_);
            });
        // An outside program's question is answered between the letters of a
        // long run of them, not after the run.
        if (bell_->Listening())
            engine_.connection.SetBetweenLetters([this] { bell_->AnswerIfRung(); });
        else
            WriteLog("Trade library: the doorbell of this data folder is taken (another terminal of the folder is "
                     "running?); outside programs are served every 200 ms");
    }
    if (workDll_ && engine_.facts.Session().isDllUser) workDll_->putClientVersion(ClientVersion);
    if (options_.ColorsGrig) Action("MIColorGrid")->setChecked(true);
    InstallPart(&TSessionParts::MainServices, this);
    desk_ = std::make_unique<TMainFormDesk>(*this);
    SetText();
    UpdateMenuItems();
}

TMainForm::~TMainForm() {
    // The widgets go after this body: what they signal on the way out must
    // not reach the half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(mdi_, nullptr, this, nullptr);
    engine_.facts.SetLoadFinished({});
    engine_.connection.SetBetweenLetters({});
    if (&MainServices() == this) InstallPart(&TSessionParts::MainServices, nullptr);
    desk_.reset();
    Settings->SetHost(nullptr);
    // Every grid window goes now, while the list its going is taken out of
    // still stands: a sub-window the area no longer lists (one maximised
    // away, one whose close is pending) would otherwise go after the list.
    while (!openGrids_.empty()) {
        TChildFrame* frame = openGrids_.back().frame;
        openGrids_.pop_back();
        disconnect(frame, nullptr, this, nullptr);
        delete frame;
    }
}

void TMainForm::ConfigSetup() {
    options_.HostList = BuiltInHosts();
    Settings->ConfigSetup(options_);
}

void TMainForm::ApplyCommandLine() {
    std::string value;
    if (ParseCmdOption("Hh", value, kCmdHostLen)) options_.Host = value;
    if (ParseCmdOption("Pp", value, kCmdPortLen)) options_.Port = CmdPortText(value);
    if (ParseCmdOption("Tt", value, kCmdIntervalLen)) {
        options_.CmdInterval = CmdIntervalSeconds(value);
        SetInterval(options_.CmdInterval);
    }
    if (ParseCmdOption("Ii", value, kCmdInfoPathLen)) options_.InfoPath = value;
}

// ---------------------------------------------------------------- menus

void TMainForm::BuildMenus() {
    using M = TMainForm;
    static const MenuEntry entries[] = {
        {"MConnection", nullptr, 75, "", nullptr, nullptr, kSubmenu},
        {"MIConnect", "MConnection", 81, "", nullptr, &M::MIConnectClick, 0},
        {"MIDisconnect", "MConnection", 82, "", nullptr, &M::MIDisconnectClick, 0},
        {"MILogin", "MConnection", 84, "", nullptr, nullptr, kNoWork},
        {"MIConnOpt", "MConnection", 83, "", "Alt+F8", &M::MIConnOptClick, 0},
        {"MISocketLog", "MConnection", 0, "Socket Log", "Alt+F7", &M::MISocketLogClick, kCheck},
        {"N1", "MConnection", 0, "", nullptr, nullptr, kSeparator},
        {"MISend", "MConnection", 89, "", nullptr, nullptr, 0},
        {"SendFile", "MConnection", 0, "Отправить файл на сервер", nullptr, nullptr, 0},
        {"MISSL", "MConnection", 582, "", nullptr, nullptr, kSubmenu},
        {"MISSLStorekeys", "MISSL", 584, "", nullptr, nullptr, kSubmenu},
        {"MISSLDiskette", "MISSLStorekeys", 585, "", nullptr, nullptr, kRadio},
        {"MISSLIKEY", "MISSLStorekeys", 586, "", nullptr, nullptr, kRadio},
        {"MIGenOwnKeys", "MISSL", 587, "", nullptr, nullptr, 0},
        {"N3", "MISSL", 0, "", nullptr, nullptr, kSeparator},
        {"MIGenKeysFNC", "MISSL", 588, "", nullptr, nullptr, 0},
        {"MIChangePassword", "MConnection", 583, "", nullptr, &M::MIChangepasswordClick, 0},
        {"N8", "MConnection", 0, "", nullptr, nullptr, kSeparator},
        {"N16", "MConnection", 90, "", nullptr, nullptr, 0},
        {"N17", "MConnection", 91, "", nullptr, nullptr, 0},
        {"N9", "MConnection", 0, "", nullptr, nullptr, kSeparator},
        {"MIShutDown", "MConnection", 0, "Остановить сервер", nullptr, &M::MIShutDownClick, 0},
        {"MIExit", "MConnection", 85, "", nullptr, &M::MIExitClick, 0},
        {"N15", "MConnection", 0, "Экспорт в БД", nullptr, nullptr, 0},

        {"MView", nullptr, 76, "", nullptr, nullptr, kSubmenu},
        {"MIMktStruc", "MView", 92, "", nullptr, nullptr, kSubmenu},
        {"MIMarkets", "MIMktStruc", 95, "", nullptr, nullptr, 0},
        {"MISectors", "MIMktStruc", 96, "", nullptr, nullptr, 0},
        {"MIGroups", "MIMktStruc", 97, "", nullptr, nullptr, 0},
        {"MIInstrs", "MIMktStruc", 98, "", nullptr, nullptr, 0},
        {"MICurrs", "MIMktStruc", 99, "", nullptr, nullptr, 0},
        {"MIMembers", "MView", 93, "", nullptr, nullptr, kSubmenu},
        {"MIUsers", "MIMembers", 100, "", nullptr, nullptr, 0},
        {"MIFirms", "MIMembers", 101, "", nullptr, nullptr, 0},
        {"MIOrgans", "MIMembers", 102, "", nullptr, nullptr, 0},
        {"MICashAcc", "MIMembers", 103, "", nullptr, nullptr, 0},
        {"N14", "MIMembers", 104, "", "Ctrl+X", nullptr, 0},
        {"MIPosAcc", "MIMembers", 105, "", nullptr, nullptr, 0},
        {"PosAccOperation", "MIMembers", 0, "История зачислений/списаний", nullptr, nullptr, 0},
        {"MIFavouriteInstrs", "MView", 653, "", "Alt+S", nullptr, 0},
        {"N18", "MView", 0, "", nullptr, nullptr, kSeparator},
        {"MIOrders", "MView", 108, "", nullptr, nullptr, 0},
        {"MIDelOrds", "MView", 14, "", "Ctrl+J", nullptr, 0},
        {"MIDeals", "MView", 109, "", nullptr, nullptr, 0},
        {"MIRepoInfo", "MView", 110, "", nullptr, nullptr, 0},
        {"MIDirQuot", "MView", 16, "", nullptr, &M::MIDirQuotClick, 0},
        {"N4", "MView", 177, "", "Ctrl+T", nullptr, 0},
        {"N7", "MView", 180, "", "Ctrl+N", nullptr, 0},
        {"N6", "MView", 178, "", "Ctrl+V", nullptr, 0},
        {"N5", "MView", 179, "", "Ctrl+Z", nullptr, 0},
        {"N51", "MView", 38, "", "Ctrl+K", nullptr, 0},
        {"N19", "MView", 39, "", "Ctrl+L", nullptr, 0},
        {"N13", "MView", 43, "", "Ctrl+E", nullptr, 0},
        {"N10", "MView", 19, "", nullptr, nullptr, 0},
        {"N22", "MView", 0, "", nullptr, nullptr, kSeparator},
        {"MIMsgs", "MView", 111, "", nullptr, &M::MIMsgsClick, 0},
        {"MISchedule", "MView", 112, "", nullptr, nullptr, 0},
        {"MIHistory", "MView", 35, "", nullptr, nullptr, 0},
        {"MIDepoMsg", "MView", 114, "", nullptr, nullptr, 0},
        {"N23", "MView", 0, "", nullptr, nullptr, kSeparator},
        {"MISelect", "MView", 115, "", "F2", &M::MISelectClick, 0},
        {"MIRefresh", "MView", 116, "", nullptr, &M::MIRefreshClick, 0},
        {"N12", "MView", 20, "", nullptr, &M::N12Click, 0},
        {"N20", "MView", 671, "", nullptr, &M::N20Click, 0},
        {"N21", "MView", 259, "", nullptr, nullptr, 0},
        {"ShowAllPrivateData", "MView", 0, "Показать все торговые счета", nullptr, &M::ShowAllPrivateDataClick, 0},

        {"MActions", nullptr, 77, "", nullptr, nullptr, kSubmenu},
        {"MIBuy", "MActions", 117, "", nullptr, &M::MIBuyClick, 0},
        {"MISell", "MActions", 118, "", nullptr, &M::MISellClick, 0},
        {"MIABreak1", "MActions", 0, "", nullptr, nullptr, kSeparator},
        {"MIDirOrder", "MActions", 119, "", nullptr, &M::MIDirOrderClick, 0},
        {"MIRepoOrder", "MActions", 120, "", nullptr, &M::MIRepoOrderClick, 0},
        {"MIRemoveAll", "MActions", 121, "", nullptr, &M::MIRemoveAllClick, 0},
        {"MIABreak2", "MActions", 0, "", nullptr, nullptr, kSeparator},
        {"MIOpenAuction", "MActions", 122, "", nullptr, nullptr, 0},
        {"MIOpenTrade", "MActions", 123, "", nullptr, nullptr, 0},
        {"MIOpenSpecTrade", "MActions", 0, "Открыть торги (первичное разм.)", nullptr, nullptr, kNoWork},
        {"MIPauseSession", "MActions", 124, "", nullptr, nullptr, 0},
        {"MIContinueSession", "MActions", 125, "", nullptr, nullptr, 0},
        {"MICloseSession", "MActions", 126, "", nullptr, nullptr, 0},
        {"Fixingstep1", "MActions", 0, "Fixing step", "F12", nullptr, 0},
        {"MIPauseAll", "MActions", 0, "Экстренное торможение", "F9", &M::MIPauseAllClick, 0},
        {"N11", "MActions", 20, "", nullptr, nullptr, kNoWork},
        {"Registration", "MActions", 0, "Регистрация", nullptr, nullptr, kNoWork},
        {"MReports", "MActions", 22, "", nullptr, nullptr, kSubmenu},
        {"MIRepSvodMT", "MReports", 0, "Св. ведомость по деньгам (торг.)", nullptr, nullptr, 0},
        {"MIRepSvodMD", "MReports", 0, "Св. ведомость по деньгам (прям.)", nullptr, nullptr, 0},
        {"MIRepSvodDT", "MReports", 0, "Св. ведомость по сделкам (торг.)", nullptr, nullptr, 0},
        {"MIRepSvodDD", "MReports", 0, "Св. ведомость по сделкам (прям.)", nullptr, nullptr, 0},
        {"MIRepBreak1", "MReports", 0, "", nullptr, nullptr, kSeparator},
        {"MIRepSvidT", "MReports", 0, "Биржевое свид. по торг. сделкам", nullptr, nullptr, 0},
        {"MIRepSvidD", "MReports", 0, "Биржевое свид. по прям. сделкам", nullptr, nullptr, 0},
        {"MIRepBreak9", "MReports", 0, "", nullptr, nullptr, kSeparator},

        {"MOptions", nullptr, 78, "", nullptr, nullptr, kSubmenu},
        {"MIOLangSelect", "MOptions", 127, "", nullptr, nullptr, kSubmenu},
        {"MIOLangRus", "MIOLangSelect", 128, "", "Ctrl+F12", &M::MIOLangRusClick, kRadio},
        {"MIOLangEng", "MIOLangSelect", 129, "", "Ctrl+F11", &M::MIOLangEngClick, kRadio},
        {"MIOShowMsgs", "MOptions", 130, "", nullptr, nullptr, kCheck},
        {"MIOSystemSetup", "MOptions", 131, "", nullptr, nullptr, kNoWork},
        {"MIOUserSetup", "MOptions", 132, "", nullptr, nullptr, kSubmenu},
        {"MIShowBest", "MIOUserSetup", 173, "", nullptr, nullptr, kCheck},
        {"MI_MO", "MIOUserSetup", 175, "", nullptr, nullptr, kCheck},
        {"MI_ORD", "MIOUserSetup", 176, "", nullptr, nullptr, kCheck},
        {"MIColorGrid", "MIOUserSetup", 0, "Отключить градацию цвета", nullptr, nullptr, kCheck},
        {"ConfirmOrd", "MIOUserSetup", 23, "", nullptr, nullptr, kCheck},
        {"TransitMsg", "MIOUserSetup", 26, "", nullptr, nullptr, kCheck},
        {"Depozit", "MIOUserSetup", 27, "", nullptr, nullptr, kCheck},
        {"MIDealSound", "MIOUserSetup", 174, "", nullptr, &M::MIDealSoundClick, 0},
        {"MIOExport", "MOptions", 133, "", nullptr, &M::MIOExportClick, 0},
        {"MIOImport", "MOptions", 134, "", nullptr, &M::MIOImportClick, 0},
        {"MIOSaveOnExit", "MOptions", 135, "", nullptr, nullptr, kCheck},

        {"MWindow", nullptr, 79, "", nullptr, nullptr, kSubmenu},
        {"MIWExport", "MWindow", 136, "", "Alt+F10", &M::MIWExportClick, 0},
        {"MIWCascade", "MWindow", 137, "", nullptr, &M::MIWCascadeClick, 0},
        {"MIWTile", "MWindow", 138, "", nullptr, &M::MIWTileClick, 0},
        {"MIWArrMin", "MWindow", 139, "", nullptr, &M::MIWArrMinClick, 0},
        {"MIWMinAll", "MWindow", 140, "", nullptr, &M::MIWMinAllClick, 0},
        {"MIWClose", "MWindow", 141, "", "Esc", &M::MIWCloseClick, 0},
        {"MIWCloseAll", "MWindow", 142, "", "Shift+Esc", &M::MIWCloseAllClick, 0},
        {"N2", "MWindow", 21, "", "F11", &M::N2Click, 0},

        {"MHelp", nullptr, 80, "", nullptr, nullptr, kSubmenu},
        {"MIContextHelp", "MHelp", 145, "", "F1", &M::MIContextHelpClick, 0},
        {"MIHelpContents", "MHelp", 144, "", "Ctrl+F1", &M::MIHelpContentsClick, 0},
        {"MICompanyInfo", "MHelp", 146, "", "Shift+F1", &M::MICompanyInfoClick, 0},
        {"MIHelpAbout", "MHelp", 143, "", "Alt+F1", &M::MIHelpAboutClick, 0},
        {"MISystemLog", "MHelp", 0, "System log", "F7", &M::MISystemLogClick, 0},
        // Its keys are on MIActionLogKey: a hidden entry takes none.
        {"MIActionLog", "MHelp", 0, "Action log", nullptr, &M::MIActionLogClick, kHidden},
    };
    for (const MenuEntry& e : entries) {
        if (!e.parent) {
            QMenu* menu = menuBar()->addMenu(QString());
            menu->setObjectName(e.name);
            menu->menuAction()->setObjectName(e.name);
            menus_[e.name] = menu;
            actions_[e.name] = menu->menuAction();
            if (e.str) captionIds_[e.name] = e.str;
            continue;
        }
        AddAction(menus_.at(e.parent), e);
    }
    for (const auto& [name, menu] : menus_)
        if (menu->parent() == menuBar()) connect(menu, &QMenu::aboutToHide, this, &TMainForm::MenuClosed);
    windowMenu_ = menus_.at("MWindow");
    windowMenu_->addSeparator();
    connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::RebuildWindowList);
    connect(menus_.at("MActions"), &QMenu::aboutToShow, this, &TMainForm::MenuActionsSetup);

    // The View menu's windows.
    const std::pair<const char*, int> views[] = {
        {"MIMarkets", 1},  {"MISectors", 2}, {"MIGroups", 3},  {"MIInstrs", 4},   {"MICurrs", 5},
        {"MICashAcc", 6},  {"N14", 7},       {"MIPosAcc", 8},  {"MIUsers", 9},    {"MIFirms", 10},
        {"MIOrgans", 11},  {"MIDeals", 14},  {"MIOrders", 15}, {"MIDelOrds", 16}, {"MISchedule", 18},
        {"MIHistory", 19}, {"MIDepoMsg", 20}, {"MIRepoInfo", 22}, {"N4", 23},     {"N5", 24},
        {"N6", 25},        {"N7", 26},       {"N10", 27},      {"N13", 28},      {"N19", 30},
        {"PosAccOperation", 35}};
    for (auto [name, type] : views) RegisterCommand(name, [this, type = type] { ShowChild(type, nullptr, 0, 0); });
    RegisterCommand("N51", [this] { ShowChild(29, nullptr, 0, 1); });
    RegisterCommand("MIFavouriteInstrs", [this] { ShowChild(4, FindGroup(FavouritesGid), 0, 0); });

    // The option toggles.
    ApplyToggle("MIOShowMsgs", &MainFormSettings::ShowMsgs);
    ApplyToggle("MIShowBest", &MainFormSettings::ShowBest);
    ApplyToggle("ConfirmOrd", &MainFormSettings::ConfOrd);
    ApplyToggle("TransitMsg", &MainFormSettings::TranMsg);
    ApplyToggle("Depozit", &MainFormSettings::Depozit);
    ApplyToggle("MIColorGrid", &MainFormSettings::ColorsGrig);
    ApplyToggle("MI_MO", &MainFormSettings::MO);
    ApplyToggle("MI_ORD", &MainFormSettings::ORD);
    ApplyToggle("MIOSaveOnExit", &MainFormSettings::SaveOptions);

    // The commands that other parts of the program carry out (the message
    // dialog, sending a file, keys and passwords, the documents, positions
    // from a file, the reports) get no handler here: each part registers its
    // own, and an entry without one stays disabled (but the entries that have
    // no work at all, which stand as their rules say).
    const std::pair<const char*, ::InstrumentCommand> sessions[] = {
        {"MIOpenAuction", ::InstrumentCommand::OpenAuction},
        {"MIOpenTrade", ::InstrumentCommand::OpenTrade},
        {"MIPauseSession", ::InstrumentCommand::PauseSession},
        {"MIContinueSession", ::InstrumentCommand::ContinueSession},
        {"MICloseSession", ::InstrumentCommand::CloseSession},
        {"Fixingstep1", ::InstrumentCommand::FixingStep}};
    for (auto [name, command] : sessions)
        RegisterCommand(name, [this, command = command] { InstrumentCommand(command, false); });

    // The protocol-log viewer's key also has a chord that the desktop does
    // not keep for itself (Ctrl+Alt+F7 switches consoles on Linux).
    auto* actionLogKey = new QAction(this);
    actionLogKey->setObjectName("MIActionLogKey");
    actionLogKey->setShortcuts({QKeySequence("Ctrl+Alt+F7"), QKeySequence("Ctrl+Shift+F7")});
    actions_["MIActionLogKey"] = actionLogKey;
    Wire(actionLogKey, [this] { MIActionLogClick(); });
    addAction(actionLogKey);
}

QAction* TMainForm::AddAction(QMenu* menu, const MenuEntry& e) {
    QAction* action;
    if (e.flags & kSubmenu) {
        QMenu* sub = menu->addMenu(QString());
        sub->setObjectName(e.name);
        menus_[e.name] = sub;
        action = sub->menuAction();
    } else if (e.flags & kSeparator) {
        action = menu->addSeparator();
    } else {
        action = menu->addAction(QString::fromUtf8(e.text));
    }
    action->setObjectName(e.name);
    if (e.keys) action->setShortcut(QKeySequence(QString::fromUtf8(e.keys)));
    if (e.flags & (kCheck | kRadio)) action->setCheckable(true);
    if (e.flags & kRadio) {
        auto* group = menu->findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly);
        if (!group) group = new QActionGroup(menu);
        group->addAction(action);
    }
    if (e.flags & kHidden) action->setVisible(false);
    if (e.str) captionIds_[e.name] = e.str;
    if (e.flags & kNoWork) withoutWork_.insert(e.name);
    actions_[e.name] = action;
    if (!(e.flags & (kSubmenu | kSeparator)))
        Wire(action, e.handler ? TCommandRegistry::Handler([this, h = e.handler] { (this->*h)(); })
                               : TCommandRegistry::Handler());
    return action;
}

void TMainForm::Wire(QAction* action, TCommandRegistry::Handler handler) {
    const std::string name = action->objectName().toStdString();
    connect(action, &QAction::triggered, this, [this, name] { commands_.Run(name); });
    RegisterCommand(name, std::move(handler));
}

void TMainForm::RegisterOwn(const char* name, void (TMainForm::*handler)()) {
    RegisterCommand(name, [this, handler] { (this->*handler)(); });
}

void TMainForm::RegisterCommand(const std::string& name, TCommandRegistry::Handler handler) {
    commands_.Register(name, std::move(handler));
    const auto rule = ruleEnabled_.find(name);
    SetEnabled(name, rule == ruleEnabled_.end() || rule->second);
}

void TMainForm::SetEnabled(const std::string& name, bool on) {
    ruleEnabled_[name] = on;
    QAction* action = Action(name.c_str());
    // A submenu is no command: it opens its entries.
    if (action && action->menu()) {
        action->setEnabled(on);
        return;
    }
    const bool enabled = on && (commands_.Has(name) || WithoutWork(name));
    if (action)
        action->setEnabled(enabled);
    else if (QWidget* button = Button(name.c_str()))
        button->setEnabled(enabled);
}

QWidget* TMainForm::Button(const char* name) const {
    const auto it = buttons_.find(name);
    if (it != buttons_.end()) return it->second;
    for (QToolButton* strip : {showMessage_, showMessage2_})
        if (strip && strip->objectName() == name) return strip;
    return nullptr;
}

QAction* TMainForm::Action(const char* name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

bool TMainForm::GuardEvent(QObject* receiver) {
    for (QObject* o = receiver; o; o = o->parent()) {
        if (o == this) return engine_.connection.HandleException();
        if (o == mdi_) return false;
        // A window of its own (a dialog, a log window on top), not a menu's popup.
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w)) return false;
    }
    return false;
}

void TMainForm::ApplyToggle(const char* name, bool MainFormSettings::*flag) {
    QAction* action = actions_.at(name);
    const bool fromFlag = std::string_view(name) == "MI_MO" || std::string_view(name) == "MI_ORD";
    const bool recolor = std::string_view(name) == "MIColorGrid";
    // The entry's check mark has turned over when its command runs.
    RegisterCommand(name, [this, action, flag, fromFlag, recolor] {
        if (fromFlag) {
            options_.*flag = !(options_.*flag);
            action->setChecked(options_.*flag);
        } else {
            options_.*flag = action->isChecked();
        }
        if (recolor)
            for (TChildFrame* f : GridFrames()) f->Grid()->RecolorGrid();
    });
}

// ---------------------------------------------------------------- tool panel and status bar

namespace {

// A plain picture for a tool button: a rounded square of a colour with a
// sign on it.
QIcon ButtonIcon(const QColor& colour, const QString& sign) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(130));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(sign.size() > 1 ? 9 : 14);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(picture.rect(), Qt::AlignCenter, sign);
    return QIcon(picture);
}

// The blue of the accounts' buttons.
QColor AccountsBlue() { return {0x1F, 0x4E, 0x99}; }

// The screen lock's picture: a padlock.
QIcon LockIcon() {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
    p.drawLine(QPointF(7, 9), QPointF(7, 11));
    p.drawLine(QPointF(17, 9), QPointF(17, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0x7A, 0x10));
    p.drawRoundedRect(QRectF(4, 10, 16, 12), 2, 2);
    return QIcon(picture);
}

}  // namespace

QToolButton* TMainForm::AddButton(const char* name, const QString& text, const QString& hint,
                                  void (TMainForm::*handler)()) {
    auto* button = new QToolButton(speedPanel_);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, command = std::string(name)] { commands_.Run(command); });
    // A widget on a tool bar is shown and hidden through its action.
    QAction* place = speedPanel_->addWidget(button);
    place->setObjectName(QString(name) + "Place");
    buttons_[name] = button;
    buttonPlaces_[name] = place;
    if (handler)
        RegisterOwn(name, handler);
    else
        SetEnabled(name, true);
    return button;
}

void TMainForm::BuildToolBar() {
    speedPanel_ = addToolBar("SpeedPanel");
    speedPanel_->setObjectName("SpeedPanel");
    speedPanel_->setMovable(false);
    speedPanel_->setIconSize(QSize(24, 24));
    speedPanel_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    using M = TMainForm;
    const QColor green(0x1F, 0x7A, 0x1F), red(0xB0, 0x20, 0x20), grey(0x60, 0x60, 0x60),
        teal(0x2E, 0x7C, 0x8C), amber(0xC0, 0x7A, 0x10);
    AddButton("SBtnAf", "Connect", "Connect", &M::MIConnectClick)->setIcon(ButtonIcon(green, "⇄"));
    AddButton("SelectBtn", "Select", "", &M::MISelectClick)->setIcon(ButtonIcon(grey, "✓"));
    AddButton("SendBtn", "Send", "", nullptr)->setIcon(ButtonIcon(teal, "✉"));
    speedPanel_->addSeparator();
    auto* instr = AddButton("InstrBtn", "", "", nullptr);
    RegisterCommand("InstrBtn", [this] { ShowChild(4, nullptr, 0, 0); });
    auto* orders = AddButton("OrderBtn", "", "", nullptr);
    RegisterCommand("OrderBtn", [this] { ShowChild(15, nullptr, 0, 0); });
    auto* deals = AddButton("DealBtn", "", "", nullptr);
    RegisterCommand("DealBtn", [this] { ShowChild(14, nullptr, 0, 0); });
    for (QToolButton* b : {instr, orders, deals}) b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* favourites = AddButton("FavouriteInstrBtn", "", "", nullptr);
    favourites->setIcon(ButtonIcon(amber, "★"));
    RegisterCommand("FavouriteInstrBtn", [this] { ShowChild(4, FindGroup(FavouritesGid), 0, 0); });
    const std::pair<const char*, int> accounts[] = {{"SpeedButton1", 7}, {"SpeedButton5", 8}, {"SpeedButton6", 6}};
    const char* accountHints[] = {"Бумаги(торг. счета)", "Портфель(поз.счета)", "Деньги(ден.счета)"};
    for (int i = 0; i < 3; ++i) {
        AddButton(accounts[i].first, "", QString::fromUtf8(accountHints[i]), nullptr);
        RegisterCommand(accounts[i].first, [this, type = accounts[i].second] { ShowChild(type, nullptr, 0, 0); });
    }
    speedPanel_->addSeparator();
    AddButton("BuyBtn", "Купить", "Купить", &M::MIBuyClick)->setIcon(ButtonIcon(green, "B"));
    AddButton("SellBtn", "Продать", "Продать", &M::MISellClick)->setIcon(ButtonIcon(red, "S"));
    auto* twoSided = AddButton("SellBuyBtn", "2", "", &M::SellBuyBtnClick);
    twoSided->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddButton("DirOrderBtn", "", "", &M::MIDirOrderClick)->setIcon(ButtonIcon(teal, "D"));
    AddButton("RepoOrderBtn", "", "", &M::MIRepoOrderClick)->setIcon(ButtonIcon(teal, "R"));
    AddButton("RemoveAllBtn", "Удалить все", "Удалить все", &M::MIRemoveAllClick)->setIcon(ButtonIcon(red, "✕"));
    AddButton("FixButton", "Fixing step", "Fixing step", nullptr)->setIcon(ButtonIcon(amber, "F"));
    RegisterCommand("FixButton", [this] { InstrumentCommand(::InstrumentCommand::FixingStep, false); });
    AddButton("PauseAllBtn", "Pause All Sessions", "Pause All Sessions", &M::MIPauseAllClick)
        ->setIcon(ButtonIcon(red, "❚❚"));
    speedPanel_->addSeparator();
    // The documents' buttons wait for the documents' part, which registers
    // their commands.
    AddButton("SpeedButtonGetDocsFromServer", "", "", nullptr)->setIcon(ButtonIcon(grey, "⇩"));
    AddButton("SpeedButtonViewDocsLocal", "", "", nullptr)->setIcon(ButtonIcon(grey, "▤"));
    AddButton("SpeedButton2", "", "", &M::N2Click)->setIcon(LockIcon());
    // Mail to the exchange needs the address the build names.
    AddButton("FeedBack", "Send message", "Send message", *SupportAddress ? &M::FeedBackClick : nullptr)
        ->setIcon(ButtonIcon(teal, "@"));
    testBanner_ = new QLabel("ТЕСТОВАЯ ВЕРСИЯ", speedPanel_);
    testBanner_->setObjectName("shdTestVersion");
    testBanner_->setStyleSheet("color: #B02020; font-weight: bold; padding: 0 12px;");
    testBannerPlace_ = speedPanel_->addWidget(testBanner_);
    testBannerPlace_->setObjectName("shdTestVersionPlace");
    // The exit button stays at the right end.
    auto* spring = new QWidget(speedPanel_);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    speedPanel_->addWidget(spring);
    AddButton("ExitBtn", "", "", &M::MIExitClick)->setIcon(ButtonIcon(red, "⇥"));
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(false);
    bar->setAutoFillBackground(true);
    // The design widths, widened where this desktop's font needs more for the
    // panel's longest text, in bold: the bar blinks bold after a lost
    // connection and must not cut its own texts. The last panel takes the
    // rest of the bar.
    const int widths[6] = {140, 150, 170, 200, 250, 50};
    const char* longest[6] = {"Server time: 00:00:00", "Server date: 00.00.0000", "Connection time: 000:00:00",
                              "Traffic: (000) 000 000!", "", ""};
    QFont bold = bar->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int i = 0; i < 6; ++i) {
        const int needed = longest[i][0] ? metrics.horizontalAdvance(longest[i]) + 12 : 0;
        panels_[i] = new TStatusPanel(std::max(widths[i], needed), bar);
        panels_[i]->setObjectName(QString("Panel%1").arg(i));
        bar->addWidget(panels_[i], i == 5 ? 1 : 0);
    }
    panels_[5]->setMinimumWidth(widths[5]);
    panels_[5]->setMaximumWidth(QWIDGETSIZE_MAX);
    panels_[0]->SetText("Server time: 00:00:00");
    panels_[1]->SetText("Server date: --.--.--");
    panels_[2]->SetText("Connection time: 00:00:00");
    panels_[3]->SetText("Traffic: 123 456");
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    bar->setPalette(p);
}

void TMainForm::BuildTimers() {
    struct TimerRow {
        QTimer* timer;
        const char* name;
        int ms;
        bool on;
        void (TMainForm::*handler)();
    };
    const TimerRow rows[] = {
        {&UpdateTimer, "UpdateTimer", 300, true, nullptr},
        {&ClockTimer, "ClockTimer", 1000, false, &TMainForm::ClockTimerEvent},
        {&InstrTimer, "InstrTimer", 1000, true, &TMainForm::InstrTimerEvent},
        {&UpdErrTimer, "UpdErrTimer", 500, true, &TMainForm::UpdErrTimerTimer},
        {&ConnTimer, "ConnTimer", 600, false, &TMainForm::ConnTimerTimer},
        {&Timer1, "Timer1", 60000, false, &TMainForm::Timer1Timer},
        {&TranTimer, "TranTimer", 700, false, &TMainForm::TranTimerTimer},
        {&Timer2, "Timer2", 30000, false, &TMainForm::Timer2Timer},
        {&DllTimer, "DllTimer", 200, true, &TMainForm::DllTimerTimer},
        {&RCLinkList, "RCLinkList", 60000, true, &TMainForm::RCLinkListTimer},
        {&RepoTimer, "RepoTimer", 1000, true, &TMainForm::RepoTimerTimer},
        {&GetMessage, "GetMessage", 100, true, &TMainForm::GetMessageTimer},
        {&MessageTimer, "MessageTimer", 20, false, &TMainForm::MessageTimerTimer},
        {&messahe_btn_timer, "messahe_btn_timer", 300, true, &TMainForm::messahe_btn_timerTimer},
    };
    for (const TimerRow& row : rows) {
        row.timer->setParent(this);
        row.timer->setObjectName(row.name);
        row.timer->setInterval(row.ms);
        if (row.handler) connect(row.timer, &QTimer::timeout, this, row.handler);
        if (row.on) row.timer->start();
    }
    connect(&UpdateTimer, &QTimer::timeout, this, [this] { engine_.connection.UpdateTimerEvent(); });
}

// ---------------------------------------------------------------- texts and menu states

void TMainForm::SetCaption() {
    const SessionFacts s = engine_.facts.Session();
    std::string title = Str(1);
    if (!s.loginNick.empty()) title += " - " + s.loginNick + " on " + s.serverName;
    if (s.testSystem) title += " (ТЕСТОВАЯ СИСТЕМА)";
    setWindowTitle(Q(title));
}

void TMainForm::SetText() {
    ApplyQtLanguage(LangRus == 1);
    SetCaption();
    for (const auto& [name, id] : captionIds_) actions_.at(name)->setText(MenuText(Str(id)));
    for (auto [name, id] : {std::pair{"InstrBtn", 98}, std::pair{"OrderBtn", 108}, std::pair{"DealBtn", 109}}) {
        auto* b = static_cast<QToolButton*>(buttons_.at(name));
        b->setText(MenuText(Str(id)));
        b->setToolTip(Q(Str(id)));
    }
    buttons_.at("FavouriteInstrBtn")->setToolTip(Q(Str(653)));
    // The accounts' buttons carry the first letter of their word: securities
    // (the trade accounts), portfolio (the positions), money. In English the
    // words of the windows they open, so that none looks like Sell's S.
    const std::pair<const char*, const char*> accountSigns[] = {
        {"SpeedButton1", Lang("Б", "T")}, {"SpeedButton5", Lang("П", "P")}, {"SpeedButton6", Lang("Д", "M")}};
    for (auto [name, sign] : accountSigns)
        static_cast<QToolButton*>(buttons_.at(name))->setIcon(ButtonIcon(AccountsBlue(), QString::fromUtf8(sign)));
    actions_.at("MIFavouriteInstrs")->setText(MenuText(Str(653)));
    actions_.at("MIShutDown")->setText(Q(Lang("Остановить сервер", "Shut down the server")));
    for (TChildFrame* f : GridFrames()) f->Grid()->SetText();
    TCharts::SetText(*mdi_);
    MergeItemMenu();
    UpdateMenuItems();
}

MenuInputs TMainForm::MenuState() const {
    const SessionFacts s = engine_.facts.Session();
    MenuInputs in;
    in.connected = IsConnected();
    in.loggedIn = s.loggedIn;
    in.userKind = ::UserType();
    in.anyWindow = !mdi_->subWindowList().isEmpty();
    in.activeGrid = ActiveGrid() != nullptr;
    in.socketLogOn = SocketLogOn;
    in.langRus = LangRus;
    in.keysStore = KeysStore;
    in.currentUserKnown = s.currentUserKnown;
    in.isOperMakler = s.isOperMakler;
    in.showMsgs = options_.ShowMsgs;
    in.saveOptions = options_.SaveOptions;
    in.colorsGrig = options_.ColorsGrig;
    in.mo = options_.MO;
    in.ord = options_.ORD;
    in.showBest = options_.ShowBest;
    in.confOrd = options_.ConfOrd;
    in.tranMsg = options_.TranMsg;
    in.depozit = options_.Depozit;
    if (curInstr_) in.instrument = engine_.facts.Facts(*curInstr_);
    return in;
}

void TMainForm::Apply(const MenuStates& states) {
    for (const auto& [name, state] : states) {
        QAction* action = Action(name.c_str());
        if (!action && buttons_.find(name) == buttons_.end()) continue;
        if (state.enabled) SetEnabled(name, *state.enabled);
        if (state.visible) action ? action->setVisible(*state.visible) : buttonPlaces_.at(name)->setVisible(*state.visible);
        if (state.checked && action) action->setChecked(*state.checked);
    }
}

void TMainForm::UpdateMenuItems() {
    if (!ActiveGrid()) SetCurInstrQuietly(nullptr);
    const MenuInputs in = MenuState();
    CurSector = in.instrument ? in.instrument->sectorId : 0;
    Apply(UpdateMenuItemsRules(in));
    if (IGridWindow* grid = ActiveGrid()) grid->SetMenuCaption();
    testBannerPlace_->setVisible(engine_.facts.Session().testSystem);
}

void TMainForm::MenuActionsSetup() { Apply(MenuActionsRules(MenuState())); }

void TMainForm::SetCurInstr(TItem* instrument) {
    // The same instrument again changes nothing: a change of its own state
    // sets the commands itself, and a window that became the active one has
    // set them already.
    if (instrument == curInstr_) return;
    SetCurInstrQuietly(instrument);
    UpdateMenuItems();
}

void TMainForm::SetCurInstrQuietly(TItem* instrument) {
    curInstr_ = instrument;
    curInstrGroup_ = instrument ? instrument->Group() : nullptr;
}

// ---------------------------------------------------------------- small accessors

bool TMainForm::IsConnected() const { return engine_.connection.IsConnected(); }

bool TMainForm::BattleServer() const { return !engine_.facts.Session().testSystem; }

void TMainForm::SaveOptions() {
    Settings->SaveSystem();
    Settings->SaveUser();
    MsgBox(Str(777), "");
}

void TMainForm::SaveChild(ISettingsChild& child) {
    if (options_.SaveOptions && engine_.facts.Session().loggedIn) Settings->SaveChild(child);
}

bool TMainForm::LoadChild(ISettingsChild& child) {
    return engine_.facts.Session().loggedIn && Settings->LoadChild(child);
}

void TMainForm::SetInterval(int seconds) { options_.UpdateTime = std::clamp(seconds, 1, 600); }

void TMainForm::SetTime(int32_t packedDate, int32_t packedTime) {
    TSession* session = CurrentSession();
    if (!session) return;
    const bool first = session->State.ServerTime == 0;
    session->State.ServerDate = packedDate;
    session->State.ServerTime = packedTime;
    if (first) WriteLog("Server time " + TimeToText(packedTime));
}

TItem* TMainForm::ActiveItem() const {
    IGridWindow* grid = ActiveGrid();
    return grid ? grid->CurrentItem() : nullptr;
}

TItem* TMainForm::GetChildFirm() const {
    TItem* item = ActiveItem();
    return item ? item->Firm() : nullptr;
}

QRect TMainForm::GetClientRect() const { return rect(); }

TAboutBox* TMainForm::AboutBox() const {
    if (!about_) about_ = new TAboutBox(const_cast<TMainForm*>(this));
    return about_;
}

TFirmSecDlg* TMainForm::FirmSecDlg() const {
    if (!firmSecDlg_) firmSecDlg_ = new TFirmSecDlg(const_cast<TMainForm*>(this));
    return firmSecDlg_;
}

TUpdateOpt* TMainForm::UpdateOpt() const {
    if (!updateOpt_) updateOpt_ = new TUpdateOpt(const_cast<TMainForm*>(this));
    return updateOpt_;
}

void TMainForm::AddLogLine(const std::string& line) { logWnd_->AddLine(line); }

void TMainForm::closeEvent(QCloseEvent* event) {
    // The desktop's close request takes the same exit check as the menu.
    if (!exitAfterPDFExistCheck()) {
        event->ignore();
        return;
    }
    ClockTimer.stop();
    Seams().endProcess(0);
    event->accept();
}

void TMainForm::SetTradeFeedEntry(ITradeFeedEntry* entry) {
    feedEntry_ = entry;
    if (feed_) feed_->SetEntry(entry);
}
