#pragma once
// The start of the desktop program, in one ordered function instead of the
// static initialisers of old: the command line, the working folders, the
// application object, the system log, the trade library's binding, the item
// classes, the settings, the engine with the connection's UI, the main window
// (which uses the engine) and its forms, the field lists. The program object
// owns what start-up made; its end is the process's.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "core/ItemReg.h"
#include "net/UsbToken.h"
#include "shell/TerminalEngine.h"
#include "shell/WorkDLL.h"

class GridChildFactory;
class TConnectionUiAdapter;
class TDocumentsFeature;
class TExportFeature;
class TAdminBorrowedDialogs;
class TAdminFeature;
class TMsgDlgHost;
class TSecurityFeature;
struct MainFormSettings;
class IPoster;
class IResolver;
class ISocket;
class ISocketHookup;
struct SockServices;
class IMessageBoxPresenter;
class QtSoundPlayer;
class TMainForm;
class TOrderEntryLink;
class TProtocolLog;
class TSettings;
class TSysLog;

//! Delivers one event inside the program's exception boundary: an exception
//! of the program's `Exception` family that `mainGuard` takes (the main
//! window's own events) goes to the window's guard; every other exception
//! goes to the application's default display (ShowException), and one that
//! carries no text is logged. None leaves. False when an exception ended
//! the delivery.
bool DeliverGuarded(QObject* receiver, const std::function<bool()>& deliver,
                    const std::function<bool(QObject*)>& mainGuard);

//! The box of a trade library that could not map its areas, with the
//! library's reason: the terminal runs without it.
std::string TradeLibraryNotAttached(const std::string& why);

//! The application object: the exception boundary of the event loop
//! (DeliverGuarded around every event).
class TClientApplication : public QApplication {
public:
    TClientApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    //! The main window's guard; none: every exception takes the application's way.
    void SetMainGuard(std::function<bool(QObject*)> guard) { mainGuard_ = std::move(guard); }

private:
    std::function<bool(QObject*)> mainGuard_;
};

//! What start-up takes besides the command line.
struct StartupOptions {
    //! The trade library, by name (found through the program's run path) or path.
    std::string tradeLibrary = TradeLibraryName;
    //! The USB token library, by name or path.
    std::string tokenLibrary = IKeyDLL::LibraryName;
    //! The units that register the item classes, and the codes that must
    //! have one (ClientMain: the trading objects' when none are given).
    std::vector<TItemClassUnit> itemUnits;
    std::vector<uint16_t> expectedItemCodes;
};

//! A start that cannot go on: the text to show and to write to stderr.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TClientProgram {
public:
    //! Runs start-up up to the shown main window; raises StartupError.
    explicit TClientProgram(const StartupOptions& options);
    ~TClientProgram();
    TClientProgram(const TClientProgram&) = delete;
    TClientProgram& operator=(const TClientProgram&) = delete;

    TMainForm& MainForm() { return *main_; }
    TSettings& Settings() { return *settings_; }
    //! The trade library's binding; none once the end of the process let it go.
    TWorkDLL* WorkDll() const { return workDll_.get(); }
    //! Shows the main window maximised and runs the event loop.
    int Run();

private:
    void Start(const StartupOptions& options);
    //! What the end of the process must not lose: the logs, the library's areas.
    void Flush();
    //! Puts back what start-up installed.
    void Release();

    // The connection's services: the poster outlives the resolver that posts through it.
    std::unique_ptr<IPoster> poster_;
    std::unique_ptr<ISocketHookup> hookup_;
    std::unique_ptr<ISocket> socket_;
    std::unique_ptr<IResolver> resolver_;
    std::unique_ptr<SockServices> sock_;
    std::unique_ptr<IMessageBoxPresenter> presenter_;
    std::unique_ptr<TSettings> settings_;
    std::vector<std::string> earlyLines_;
    std::unique_ptr<TSysLog> sysLog_;
    std::unique_ptr<TWorkDLL> workDll_;
    std::unique_ptr<IKeyDLL> keyDll_;
    std::unique_ptr<TUsbToken> token_;
    std::unique_ptr<QtSoundPlayer> player_;
    //! The values the settings keys bind, which the window and the
    //! connection share; the connection's UI; the engine.
    std::unique_ptr<MainFormSettings> options_;
    std::unique_ptr<TConnectionUiAdapter> connectionUi_;
    TerminalEnginePtr engine_;
    //! The grid windows' factory outlives the main window that holds them.
    std::unique_ptr<GridChildFactory> grids_;
    std::unique_ptr<TMainForm> main_;
    //! The order dialogs; they go before the main window, their parent.
    std::unique_ptr<TOrderEntryLink> orderEntry_;
    //! The features that install their commands and provider themselves.
    std::unique_ptr<TSecurityFeature> security_;
    std::unique_ptr<TDocumentsFeature> documents_;
    //! The administration's borrowed dialogs and the message dialog's host
    //! outlive the feature that uses them.
    std::unique_ptr<TAdminBorrowedDialogs> adminBorrowed_;
    std::unique_ptr<TMsgDlgHost> msgDlgHost_;
    std::unique_ptr<TAdminFeature> admin_;
    //! The database export's command, form and run.
    std::unique_ptr<TExportFeature> dbExport_;
    std::unique_ptr<TProtocolLog> protocolLog_;
    //! The item classes were registered here (and go with the program).
    bool registered_ = false;
};

//! The main entry: returns the process's exit code (1 when start-up failed).
int ClientMain(int argc, char** argv, StartupOptions options = {});
