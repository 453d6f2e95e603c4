#pragma once
// TMainForm: the program's main window. A QMainWindow over an MDI area that
// holds the grid windows, with the menus, the tool panel, the message strip,
// the status bar and the fourteen timers. It owns none of the engine: the
// program builds the engine and the settings and gives them to the window,
// which reaches the connection, the session and the market through the
// engine's interfaces (ShellEngine), the grid windows through IGridWindow, the trade library
// through its binding. The connection reaches the window through the
// program's connection UI. Everything runs on the UI thread.
//
// The methods keep their original names (the handlers, the timers' events);
// the menu entries, tool buttons and timers carry them as object names.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "core/CommandRegistry.h"
#include "core/MainServices.h"
#include "core/SlicedPass.h"
#include "net/ConnectionUi.h"
#include "shell/MenuRules.h"
#include "shell/MessageStrip.h"
#include "shell/SessionActions.h"
#include "shell/SessionFacts.h"
#include "shell/Settings.h"
#include "shell/ShellEngine.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class TAboutBox;
class TChildFrame;
class TFSSaver;
class TFirmSecDlg;
class TLog2Wnd;
class TLogWnd;
class TPleaseWait;
class ITradeFeedEntry;
class TTradeBell;
class TTradeFeed;
class TMainFormDesk;
class TUpdateOpt;
class TWaitingForm;
class TWorkDLL;
class TWndInfo;
class IGridWindow;
class IGridWindowFactory;
class ISoundPlayer;
class ITradeFeedMarket;
class TStatusPanel;

//! The client version the trade library is told.
constexpr int ClientVersion = 731;
//! The exchange's trading-support address (a setting of the build).
extern const char* const SupportAddress;

class TMainForm : public QMainWindow, public IMainServices {
    Q_OBJECT
public:
    //! What the window works with besides the engine and the settings' values.
    struct Services {
        TSettings* settings = nullptr;        //!< required
        TWorkDLL* workDll = nullptr;          //!< none: no trade-library user
        ITradeFeedMarket* market = nullptr;   //!< none: every request names something unknown
        IGridWindowFactory* grids = nullptr;  //!< required
        ISoundPlayer* player = nullptr;       //!< none: silence
    };

    //! Builds the window over the engine and the settings' values (both the
    //! program's): settings bound and loaded, the command line applied, the
    //! timers in their start states, the client version published.
    TMainForm(const ShellEngine& engine, MainFormSettings& options, const Services& services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- state and settings
    //! The values bound to the settings file (the program's).
    const MainFormSettings& Options() const { return options_; }
    //! The settings' values, for the forms that keep theirs there.
    MainFormSettings& MutableOptions() { return options_; }
    //! The settings file's store (the program's).
    TSettings& SettingsStore() const { return *Settings; }
    //! The status bar's load and connection texts, as the clock last set them.
    const std::string& LoadStatusText() const { return loadStatusText_; }
    const std::string& ConnStatusText() const { return connStatusText_; }
    //! The colour the status bar blinks in (0x00BBGGRR).
    uint32_t AlertColor() const { return alertColor_; }
    //! What the please-wait dialog says when it comes.
    const std::string& WaitText() const { return waitText_; }
    //! A grid window waits for a refill: the please-wait dialog comes at the
    //! clock's next tick while a full update runs.
    void RequestPleaseWait() { pleaseWaitRequested_ = true; }
    //! Every firm's trade accounts were asked for ("all accounts").
    bool AllTradeAccountsShown() const { return allTradeAccountsShown_; }
    //! The current instrument: the active grid window's row (none).
    TItem* CurInstr() const { return curInstr_; }

    const ShellEngine& Engine() const { return engine_; }
    //! The trade library the program serves: none when the program has none
    //! or its areas could not be mapped.
    TWorkDLL* TradeLibrary() const { return workDll_; }
    //! The order entry the trade library's feed gives limit and market orders
    //! to (none: the market); kept for a feed made later too.
    void SetTradeFeedEntry(ITradeFeedEntry* entry);
    //! The direct quotes dialog the direct quotes command opens for a firm
    //! and a sector (none: the command opens nothing); set by the order
    //! dialogs, which are made after the window.
    void SetDirQuotDlg(std::function<void(uint32_t firm, uint32_t sector)> show) { showDirQuots_ = std::move(show); }
    //! What the login dialog does with the token password when the keys are on the token.
    void SetTokenLogin(std::function<void(const std::string& password)> login) { tokenLogin_ = std::move(login); }
    bool IsConnected() const;
    bool BattleServer() const;
    TIniFile* IniFile() { return &Settings->IniFile(); }
    //! Saves the system and user settings and says so.
    void SaveOptions();
    void SaveChild(ISettingsChild& child);
    bool LoadChild(ISettingsChild& child);
    //! The refresh interval in seconds, kept within 1..600.
    void SetInterval(int seconds);
    //! The server's date and time for the clock (packed TDate1, TTime1).
    void SetTime(int32_t packedDate, int32_t packedTime);
    TItem* ActiveItem() const;
    TItem* GetChildFirm() const;
    QRect GetClientRect() const;

    // ---- windows and menus
    //! The session may open grid windows: not while an SSL session is being
    //! set up or is a new client's, nor while the password is the first one.
    static bool WindowsAllowed(const SessionFacts& session);
    //! Makes an MDI child the active window, in front and with the keyboard.
    void BringToFront(QMdiSubWindow& frame);
    //! Opens or shows the grid window of a type and group; null while the
    //! session may not open windows or when none can be made. A filter of 1
    //! opens the window afresh, above 1 with the market-maker quotes of that
    //! firm only.
    IGridWindow* OpenChild(int wndType, TItemGroup* group = nullptr, int subIndex = 0, int filter = 0);
    //! OpenChild, for those who need no window back.
    void ShowChild(int wndType, TItemGroup* group = nullptr, int subIndex = 0, int filter = 0) override {
        OpenChild(wndType, group, subIndex, filter);
    }
    void showTransitIfNeed();
    //! The index-th MDI child (topmost first) when it is a grid window.
    IGridWindow* Child(int index) const;
    //! The first grid window of the type with exactly that group key.
    IGridWindow* Child(int wndType, uint32_t groupKey) const;
    //! The active grid window, null when the active child is none.
    IGridWindow* ActiveGrid() const;
    //! The MDI children, topmost first.
    std::vector<QMdiSubWindow*> SubWindows() const;
    //! The frames of the grid windows, topmost first.
    std::vector<TChildFrame*> GridFrames() const;
    //! Hides a grid window and closes it from the event loop.
    void CloseLater(TChildFrame* frame);
    void CloseGrpWindows();
    void CloseAllWindows();
    void UpdateWndGroups(int wndType);
    void SetCurInstr(TItem* instrument);
    void SetCaption();
    void SetText();
    void UpdateMenuItems();
    void MenuActionsSetup();
    //! The inputs the menu rules read now.
    MenuInputs MenuState() const;
    QMdiArea* MdiArea() const { return mdi_; }
    //! The exception guard of the window's own events, for an exception an
    //! event raised (call inside its catch block): true when the receiver is
    //! the window's own (the window, its menus, tool panel, message strip
    //! and status bar; not its MDI children nor its dialogs) and the
    //! engine's guard took the exception.
    bool GuardEvent(QObject* receiver);
    QAction* Action(const char* name) const;
    //! The tool button of a name (the message strip's included), or null.
    QWidget* Button(const char* name) const;

    // ---- commands
    //! The handlers of the menu entries and tool buttons, by their names.
    const TCommandRegistry& Commands() const { return commands_; }
    //! The entry is one of those the system gives no work (the login entry,
    //! the system parameters, registration, the special opening of trading
    //! and the calendar entry of the Actions menu): it stands enabled as its
    //! rules say, and choosing it does nothing.
    bool WithoutWork(std::string_view name) const { return withoutWork_.contains(name); }
    //! Gives a command its handler: the parts of the program register their
    //! own at start-up, and the entry follows its rules from then on.
    void RegisterCommand(const std::string& name, TCommandRegistry::Handler handler);
    //! Sets an entry or button enabled as its rule says, and disabled
    //! whatever the rule says while its command has no handler (an entry
    //! without work excepted).
    void SetEnabled(const std::string& name, bool on);

    // ---- IMainServices
    void DoChildAction(TChildAction action, TItemGroup* group, TItem* item) override;
    void DoChildInvalidate(int wndType, uint32_t gid) override;
    void DoLinkedChange(TItem& item) override;
    //! The quotation window of a group, when it is open, shows the caption
    //! (see IGridWindow::SetQuotCaption).
    void SetQuotCaption(uint32_t quotGid, const std::string& text, bool fixing);
    void ReshowMMQuotes(TItem& quote) override;
    void OpenWindow(TItemGroup& group, bool testSavedList) override;
    bool Started() const override { return desktopRestored_; }
    bool Hidden() const override { return pleaseWaitClosed_; }
    bool ActiveChild(uint32_t& gid) const override;
    void SetChildrenRow(int wndType, int row) override;

    // ---- what the connection asks (through the program's connection UI)
    //! The login dialog; the connection holds the password typed for the
    //! session (the screen lock, the password change), the window none.
    LoginPrompt ShowPasswordDlg(const std::string& nick, const std::string& notice);
    //! A password's text as UTF-8, leaving no other copy of it behind.
    static std::string SecretUtf8(const QString& text);
    //! The server's and the local documents' commands and buttons.
    void EnableDocumentCommands(bool on);
    void ShowUpdateOpt();
    //! The key's own password box (IConnectionUi::AskKeyPassword).
    bool AskKeyPassword(const std::string& nick, std::string& password);
    //! The menus; with `keepExportItem` "Экспорт в БД" keeps its visibility.
    void UpdateMenuItems(bool keepExportItem);
    //! ClockTimer on; the order dialog's period from the refresh interval.
    void OnConnected();
    void EnableUpdateTimer(bool on);
    void EnableSpeedButton2(bool on);
    //! The user's windows were restored after the session's first full
    //! update (the first of the run, or the first after a logout).
    bool DesktopRestored() const { return desktopRestored_; }
    void SetDesktopRestored(bool on) { desktopRestored_ = on; }

    // ---- the clock and the status bar
    void ClockTimerEvent();
    //! The status bar of a connection that is down (also at once when it is
    //! lost): panel 4 says so, the last panel why, and the bar blinks.
    void ShowDisconnected(const std::string& why);
    //! The last panel while the connection is down: why, and what comes next.
    void ShowConnectionStage();
    void ConnTimerTimer();
    void TranTimerTimer();
    void Timer2Timer();
    void Timer1Timer();
    //! Draws an owner-drawn panel (4: the load text; 5: the session).
    void StatusBarDrawPanel(int panel, QPainter& painter, const QRect& rect);
    //! The text a status panel shows now.
    QString PanelText(int panel) const;
    //! Opens the please-wait dialog of a full load (without a loop of its own).
    void StartPleaseWait();
    //! A login's first load begins: the please-wait dialog is up until the
    //! load has ended, and the grid windows hold back their work meanwhile.
    void Progress();
    //! A logout closed the session's windows: the next login's first load
    //! brings the user's saved desktop back.
    void SessionWindowsClosed();
    //! A transit order arrived for the user's firm: panel 4 says so and the
    //! bar blinks green for a while.
    void TransitAlert();
    TPleaseWait* PleaseWaitWindow() const { return pleaseWait_; }

    // ---- the other timers and the strip
    //! The instruments' row colours: the tick begins a pass over every
    //! instrument, made InstrSlice instruments a turn of the event loop.
    void InstrTimerEvent();
    static constexpr std::size_t InstrSlice = 500;
    void UpdErrTimerTimer();
    void RCLinkListTimer();
    void RepoTimerTimer();
    //! The market-maker quotes windows open again, each over every quote.
    void ReopenMMQuoteWindows();
    void GetMessageTimer();
    void MessageTimerTimer();
    void messahe_btn_timerTimer();
    void ShowMessageClick();
    void ShowMessage2Click();
    void DllTimerTimer();
    TMessageStrip* MessageLabel() const { return messageLabel_; }

    // ---- commands
    void MIConnectClick();
    void MIDisconnectClick();
    void MIConnOptClick();
    void MISocketLogClick();
    void MIShutDownClick();
    void MIMsgsClick();
    void MISelectClick();
    void MIRefreshClick();
    void MIDirQuotClick();
    //! The direct quotes command, from the menu or (fromDirQuotDlg) from a
    //! direct quotation's Add and Properties: the firm and the sector,
    //! asked of the picker when one is missing, then the quotes dialog.
    void DirQuotCommand(bool fromDirQuotDlg);
    void MIBuyClick();
    void MISellClick();
    void SellBuyBtnClick();
    void MIDirOrderClick();
    void MIRepoOrderClick();
    void MIRemoveAllClick();
    void MIPauseAllClick();
    void MIOLangRusClick();
    void MIOLangEngClick();
    void MIOExportClick();
    void MIOImportClick();
    void MIDealSoundClick();
    void MIWExportClick();
    void N2Click();
    void MIWCascadeClick();
    void MIWTileClick();
    void MIWArrMinClick();
    void MIWMinAllClick();
    void MIWCloseClick();
    void MIWCloseAllClick();
    void MIContextHelpClick();
    void MIHelpContentsClick();
    void MICompanyInfoClick();
    void MIHelpAboutClick();
    void MISystemLogClick();
    void MIActionLogClick();
    void N12Click();
    void N20Click();
    void ShowAllPrivateDataClick();
    void FeedBackClick();
    void SpeedButton4Click();
    //! The help context of the moment: 20 disconnected, 30 not logged in,
    //! 110 no grid window, else the active grid window's.
    int HelpContext() const;
    //! The exit check: false keeps the program running.
    bool exitAfterPDFExistCheck();
    void MIExitClick();
    //! "Поменять свой пароль": asks, then the password dialog with the old password.
    void MIChangepasswordClick();
    //! True (after the message) while the first full update keeps commands waiting.
    bool FirstUpdateGuard() const;

    // ---- sounds
    void PlayDealSound(const std::string& file, bool forced);

    // ---- forms
    TWaitingForm* WaitingForm() const { return waiting_; }
    TFSSaver* FSSaver() const { return lock_; }
    TLogWnd* LogWnd() const { return logWnd_; }
    TLog2Wnd* Log2Wnd() const { return log2Wnd_; }
    TAboutBox* AboutBox() const;
    TUpdateOpt* UpdateOpt() const;
    //! The firm-and-sector picker, made when first asked for.
    TFirmSecDlg* FirmSecDlg() const;
    //! Feeds the system-log window (the log's line sink).
    void AddLogLine(const std::string& line);

Q_SIGNALS:
    //! The order dialog's automatic re-submission period: at each connection
    //! from the refresh interval, and while the connection settings are open
    //! from their Interval field (0: never).
    void OrderTimerInterval(int ms);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct SettingsHost;
    struct MenuEntry;

    void ConfigSetup();
    void ApplyCommandLine();
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildTimers();
    QAction* AddAction(QMenu* menu, const MenuEntry& entry);
    //! A button that runs its command; the handler (a method, or none) is
    //! registered under its name.
    QToolButton* AddButton(const char* name, const QString& text, const QString& hint, void (TMainForm::*handler)());
    //! Registers a method of the window as a command's handler.
    void RegisterOwn(const char* name, void (TMainForm::*handler)());
    //! Registers a handler and runs the command when the entry triggers.
    void Wire(QAction* action, TCommandRegistry::Handler handler);
    void Apply(const MenuStates& states);
    void RebuildWindowList();
    void MergeItemMenu();
    //! A menu of the bar closed: once it is gone, a bar left holding the
    //! keyboard (the menu was closed with Esc) gives it back to the window
    //! it came from, so that the window's keys work again.
    void MenuClosed();
    void Blink();
    void QueueOnce(std::function<void()> step);
    void RestoreDesktop();
    void ClosePleaseWait();
    // The clock's duties, in the order of a tick.
    void TickDesktop(const SessionFacts& s);
    void TickServerClock(const SessionFacts& s);
    //! False when the tick ends here (the program is closing).
    bool TickSession(const SessionFacts& s);
    //! False when the user has no right to the terminal: the program ends.
    bool CheckTerminalRight(const SessionFacts& s);
    void WarnCalendarOnce(const SessionFacts& s);
    //! The session's panels and menu entries; returns the traffic text.
    QString TickSessionPanels(const SessionFacts& s);
    void TickStatusBar(const SessionFacts& s);
    void TickPasswordSteps(const SessionFacts& s);
    void ApplyToggle(const char* action, bool MainFormSettings::*flag);
    TChildFrame* FrameOf(const IGridWindow* grid) const;
    void PlaceNewChild(TChildFrame& frame);
    //! Sets the current instrument and remembers its group, without the menus.
    void SetCurInstrQuietly(TItem* instrument);
    void InstrumentCommand(::InstrumentCommand command, bool guarded);
    int64_t ConnectedSeconds() const;

    TSettings* Settings;
    ShellEngine engine_;
    MainFormSettings& options_;
    TCommandRegistry commands_;
    //! What the rules last said of each entry's and button's enabled state.
    std::map<std::string, bool> ruleEnabled_;
    std::set<std::string, std::less<>> withoutWork_;
    std::unique_ptr<SettingsHost> settingsHost_;
    TWorkDLL* workDll_;
    ITradeFeedMarket* market_;
    std::unique_ptr<ITradeFeedMarket> ownMarket_;
    std::unique_ptr<TTradeFeed> feed_;
    //! Outside programs ring it: the feed's tick runs at once.
    std::unique_ptr<TTradeBell> bell_;
    ITradeFeedEntry* feedEntry_ = nullptr;
    IGridWindowFactory* grids_;
    ISoundPlayer* player_;
    std::unique_ptr<TMainFormDesk> desk_;
    //! The group of the current instrument: the instrument goes with it.
    TItemGroup* curInstrGroup_ = nullptr;

    QMdiArea* mdi_ = nullptr;
    QToolBar* speedPanel_ = nullptr;
    QLabel* testBanner_ = nullptr;
    QWidget* messagePanel_ = nullptr;
    TMessageStrip* messageLabel_ = nullptr;
    //! The messages' version the strip last collected, and what it found.
    uint64_t stripVersion_ = 0;
    bool stripCollected_ = false;
    bool stripCritical_ = false;
    QToolButton* showMessage_ = nullptr;
    QToolButton* showMessage2_ = nullptr;
    TStatusPanel* panels_[6] = {};
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QWidget*> buttons_;
    std::map<std::string, QAction*> buttonPlaces_;
    QAction* testBannerPlace_ = nullptr;
    std::map<std::string, QMenu*> menus_;
    std::map<std::string, int> captionIds_;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> windowList_;
    //! The grid windows in the order they opened, with what a notice picks
    //! them by: notices come many thousands a second, and asking the MDI
    //! area would build its list of every sub-window each time.
    struct OpenGrid {
        int wndType;
        bool favourites;
        TChildFrame* frame;
    };
    std::vector<OpenGrid> openGrids_;
    QPointer<QMenu> mergedMenu_;
    QAction* mergedAction_ = nullptr;

    TWaitingForm* waiting_ = nullptr;
    TFSSaver* lock_ = nullptr;
    TPleaseWait* pleaseWait_ = nullptr;
    TLogWnd* logWnd_ = nullptr;
    TLog2Wnd* log2Wnd_ = nullptr;
    mutable TAboutBox* about_ = nullptr;
    mutable TUpdateOpt* updateOpt_ = nullptr;
    mutable TFirmSecDlg* firmSecDlg_ = nullptr;
    std::function<void(uint32_t, uint32_t)> showDirQuots_;
    std::function<void(const std::string&)> tokenLogin_;

    bool desktopRestored_ = false;
    std::string loadStatusText_, connStatusText_;
    uint32_t alertColor_ = 0x0000FF;
    std::string waitText_;
    bool pleaseWaitClosed_ = false;
    bool pleaseWaitRequested_ = false;
    bool allTradeAccountsShown_ = false;
    TItem* curInstr_ = nullptr;
    bool SocketLogOn = false;
    bool TrafficReportDue = true;
    bool CalendarWarned = false;
    bool ForcePasswordAsk = true;
    //! The user with a first password in an SSL session was told why nothing opens.
    bool initialPasswordTold_ = false;
    bool RepoDetailsHidden = false;
    bool MsgBlink = false;
    //! The number of the current instrument's sector (0 none), refreshed by
    //! UpdateMenuItems.
    uint32_t CurSector = 0;
    bool blinkOn_ = false;
    bool keyChangeScheduled_ = false;

    TSlicedPass instrPass_{InstrSlice};
    void InstrSliceRun();

    // The fourteen timers, found by their names (BuildTimers).
    QTimer UpdateTimer, ClockTimer, InstrTimer, UpdErrTimer, ConnTimer, Timer1, TranTimer, Timer2, DllTimer,
        RCLinkList, RepoTimer, GetMessage, MessageTimer, messahe_btn_timer;
};
