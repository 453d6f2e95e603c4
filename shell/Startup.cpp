#include "shell/Startup.h"

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <optional>

#include <QLoggingCategory>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QScreen>

#include "admin/AdminFeature.h"
#include "core/CommandRegistry.h"
#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/ItemReg.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "dbexport/ExportFeature.h"
#include "documents/DocumentsFeature.h"
#include "market/MarketClasses.h"
#include "net/CryptoStartup.h"
#include "net/PosixSocket.h"
#include "net/Resolver.h"
#include "net/Sock.h"
#include "platform/Clock.h"
#include "platform/Heap.h"
#include "platform/Terminate.h"
#include "platform/qt/QtPoster.h"
#include "platform/qt/QtSocketHookup.h"
#include "security/SecurityFeature.h"
#include "security/TokenLogin.h"
#include "shell/AboutForms.h"
#include "shell/CmdLine.h"
#include "shell/ConnectionUiAdapter.h"
#include "shell/FeatureHosts.h"
#include "shell/GridChild.h"
#include "shell/LogMsg.h"
#include "shell/MainForm.h"
#include "shell/OrderEntryLink.h"
#include "shell/ProtocolLog.h"
#include "shell/Settings.h"
#include "shell/ShellSeams.h"
#include "shell/Sounds.h"
#include "shell/SysLog.h"
#include "shell/TerminalEngine.h"
#include "shell/UserMessages.h"
#include "ui/QtMessageBoxPresenter.h"

TClientApplication::TClientApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TClientApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded(receiver, [&] { return QApplication::notify(receiver, event); }, mainGuard_);
}

bool DeliverGuarded(QObject* receiver, const std::function<bool()>& deliver,
                    const std::function<bool(QObject*)>& mainGuard) {
    try {
        try {
            return deliver();
        } catch (const Exception&) {
            if (!mainGuard || !mainGuard(receiver)) throw;
        }
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        WriteLog("Unknown exception");
    }
    return false;
}

std::string TradeLibraryNotAttached(const std::string& why) {
    return std::string(Lang("Торговая библиотека не может разместить свои таблицы: ",
                            "The trade library cannot lay out its tables: ")) +
           why +
           Lang(".\nТерминал работает без нее: внешние программы не получат его данных и не смогут подавать "
                "через него заявки. Проверьте, что в папку данных можно писать и на диске (и в /dev/shm) есть "
                "место, и запустите терминал снова.",
                ".\nThe terminal runs without it: outside programs get none of its data and cannot send orders "
                "through it. Check that the data folder can be written and that the disk (and /dev/shm) has room, "
                "and start the terminal again.");
}

namespace {

// The program whose logs the end of the process flushes; one at a time.
TClientProgram* gProgram = nullptr;

}  // namespace

TClientProgram::TClientProgram(const StartupOptions& options) {
    try {
        Start(options);
    } catch (...) {
        Release();
        throw;
    }
}

void TClientProgram::Start(const StartupOptions& options) {
    presenter_ = std::make_unique<QtMessageBoxPresenter>();
    InstallPart(&TProgramParts::MessageBoxes, presenter_.get());
    settings_ = std::make_unique<TSettings>();
    // The log's window comes with the main window: lines of the start wait for it.
    sysLog_ = std::make_unique<TSysLog>(*settings_, [this](const std::string& line) { earlyLines_.push_back(line); });
    // Settings that cannot be read are told first: the start waits for the
    // box, and no window or login dialog comes up over it.
    if (const std::string problem = settings_->ReadProblem(); !problem.empty()) MsgBox(problem, {}, MB_ICONWARNING);
    try {
        workDll_ = std::make_unique<TWorkDLL>(options.tradeLibrary);
    } catch (const WorkDLLError& e) {
        throw StartupError(e.Message() + (e.LoaderText().empty() ? "" : "\n" + e.LoaderText()));
    }
    // A library that could not give its areas their room (a full disk, a
    // folder that cannot be written) maps nothing and answers "no room" to
    // everything; the terminal goes on without it. The user hears it in a
    // box, since the system log may be the very thing that cannot be written.
    if (const std::string why = workDll_->AttachError(); !why.empty()) MsgBox(TradeLibraryNotAttached(why), {}, MB_ICONWARNING);
    // Keys, sessions and signatures all need the crypto library's providers:
    // without them the program can do none of its secure work. The crypto
    // library is made ready before the token library is bound.
    try {
        StartCrypto();
    } catch (const SSLException& e) {
        throw StartupError(e.Message());
    }
    try {
        keyDll_ = std::make_unique<IKeyDLL>(options.tokenLibrary);
    } catch (const Exception& e) {
        throw StartupError(e.Message());
    }
    token_ = std::make_unique<TUsbToken>(*keyDll_, TUsbToken::Config{});
    try {
        registered_ = !options.itemUnits.empty();
        RegisterItemClasses(options.itemUnits, options.expectedItemCodes);
    } catch (const std::exception& e) {
        throw StartupError(e.what());
    }
    SetSoundBase(ProgramSoundBase());
    ChooseMediaBackend();
    player_ = std::make_unique<QtSoundPlayer>();

    // The engine over the system's sockets, then the window that uses it;
    // the connection reaches the window through its UI, attached once the
    // window is there.
    poster_ = std::make_unique<QtPoster>();
    hookup_ = std::make_unique<QtSocketHookup>();
    socket_ = std::make_unique<PosixSocket>();
    resolver_ = std::make_unique<PosixResolver>(*poster_);
    sock_ = std::make_unique<SockServices>(SockServices{*socket_, *hookup_, *poster_, *resolver_, Clock()});
    options_ = std::make_unique<MainFormSettings>();
    connectionUi_ = std::make_unique<TConnectionUiAdapter>(*settings_);
    engine_ = MakeTerminalEngine(
        *sock_, TerminalEngineParts{*connectionUi_, *connectionUi_,
                                    [this] { return main_ ? main_->TradeLibrary() : nullptr; }, *options_,
                                    [](int code) { Seams().endProcess(code); },
                                    [](uint16_t code, const std::string& text) {
                                        TErrLogMsg record;
                                        record.Set(code, text);
                                        record.Write();
                                    },
                                    token_.get()});
    TMainForm::Services services;
    services.settings = settings_.get();
    services.workDll = workDll_.get();
    services.player = player_.get();
    grids_ = std::make_unique<GridChildFactory>();
    services.grids = grids_.get();
    main_ = std::make_unique<TMainForm>(ShellEngineOf(*engine_), *options_, services);
    // The features' commands, handed to the main window's once all are in.
    TCommandRegistry features;
    {
        TMainForm* main = main_.get();
        security_ = RegisterSecurity(
            features, SessionContext(),
            TSecurityHost{[main] { return main->Engine().facts.Session().testSystem; },
                          [engine = engine_.get()](bool forAnotherUser) { GenerateKeys(*engine, forAnotherUser); },
                          [engine = engine_.get()](const std::string& nick) { GenerateKeysForUser(*engine, nick); },
                          [main] { main->UpdateMenuItems(); }});
        documents_ = RegisterDocuments(features, SessionContext(), DocumentsHostOf(*main));
        dbExport_ = RegisterDbExport(features, ExportHostOf(*main));
        adminBorrowed_ = std::make_unique<TAdminBorrowedDialogs>();
        msgDlgHost_ = std::make_unique<TMsgDlgHost>(*options_);
        admin_ = RegisterAdministration(
            features, SessionContext(),
            TAdminHost{[main] { return main->Engine().facts.Session().testSystem; },
                       [main] { return main->FirstUpdateGuard(); }, adminBorrowed_.get(), msgDlgHost_.get()});
    }
    connectionUi_->Attach(main_.get());
    grids_->Attach(*main_);
    main_->SetTokenLogin(TokenLogin(*token_, TokenSettingsOf(*options_)));
    features.HandOver(
        [main = main_.get()](const std::string& name, TCommandRegistry::Handler handler) {
            main->RegisterCommand(name, std::move(handler));
        });
    if (auto* app = dynamic_cast<TClientApplication*>(QCoreApplication::instance()))
        app->SetMainGuard([main = main_.get()](QObject* receiver) { return main->GuardEvent(receiver); });
    presenter_ = std::make_unique<QtMessageBoxPresenter>(main_.get());
    InstallPart(&TProgramParts::MessageBoxes, presenter_.get());
    for (const std::string& line : earlyLines_) main_->AddLogLine(line);
    earlyLines_.clear();
    // The engine goes after the window: what it logs as it ends (a first
    // load cut off by the end of the program) reaches the file only.
    sysLog_->SetLineSink([this](const std::string& line) {
        if (main_) main_->AddLogLine(line);
    });

    protocolLog_ = std::make_unique<TProtocolLog>(TProtocolLog::Sources{
        [] { return ServerDate(); }, [] { return ServerTime(); }, [this] { return int64_t(sysLog_->Counter()) - 1; }});
    InstallPart(&TProgramParts::ProtocolLog, protocolLog_.get());
    SetCursorHandler([](bool wait) {
        if (wait)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });

    // The dialogs whose controls the field lists bind.
    orderEntry_ = std::make_unique<TOrderEntryLink>(*main_, SessionContext());
    TItemReg::DefineAllOptions();

    // Ending at once: the logs reach the disk and the trade library leaves its areas.
    static const bool hooked = [] {
        AddTerminateHook([] {
            if (gProgram) gProgram->Flush();
        });
        return true;
    }();
    (void)hooked;
    gProgram = this;
}

void TClientProgram::Flush() {
    if (sysLog_) sysLog_->Flush();
    workDll_.reset();
}

void TClientProgram::Release() {
    if (gProgram == this) gProgram = nullptr;
    InstallPart(&TProgramParts::ProtocolLog, nullptr);
    SetCursorHandler({});
    // The order dialogs go before the main window, their parent; the window
    // before the engine it uses, which goes before the services it runs on.
    orderEntry_.reset();
    admin_.reset();
    msgDlgHost_.reset();
    adminBorrowed_.reset();
    security_.reset();
    documents_.reset();
    dbExport_.reset();
    if (auto* app = dynamic_cast<TClientApplication*>(QCoreApplication::instance())) app->SetMainGuard({});
    if (connectionUi_) connectionUi_->Attach(nullptr);
    main_.reset();
    engine_.reset();
    token_.reset();
    if (registered_) {
        // Every group has gone with the connection, whose context freed its
        // lists as it ended; what the idle context still lists goes now, then
        // the classes.
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
    }
    SetSoundBase({});
    InstallPart(&TProgramParts::MessageBoxes, nullptr);
}

TClientProgram::~TClientProgram() { Release(); }

int TClientProgram::Run() {
    // Maximised; without a window manager (Xvfb) the size is given as well.
    if (QScreen* screen = main_->screen()) main_->setGeometry(screen->availableGeometry());
    main_->showMaximized();
    // The media backend is made ready while the connection's timer runs to
    // its first tick, not ahead of the window.
    QMetaObject::invokeMethod(qApp, [player = player_.get()] { player->Prepare(); }, Qt::QueuedConnection);
    return QApplication::exec();
}

namespace {

int gSignalPipe[2] = {-1, -1};

void OnTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the program at once, as its own exit does: the
// logs written, the trade library's areas left. The notifier is answered
// by `onTermination`.
QSocketNotifier* WatchTermination() {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, qApp);
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return notifier;
}

// The box of a start that failed; an end request closes it, and the start's
// own exit code stands.
void ShowFailure(const std::string& text, QSocketNotifier* termination, std::optional<QMetaObject::Connection>& ending) {
    QMessageBox box(QMessageBox::Critical, "Zarq Terminal", QString::fromStdString(text));
    if (termination) {
        if (ending) QObject::disconnect(*ending);
        QObject::connect(termination, &QSocketNotifier::activated, &box, &QMessageBox::reject);
    }
    box.exec();
}

}  // namespace

int ClientMain(int argc, char** argv, StartupOptions options) {
    // Before anything allocates much: a market's load then grows the heap
    // by huge pages, and a relogin reuses what the logout freed.
    PrepareHeap();
    if (options.itemUnits.empty()) {
        options.itemUnits = MarketItemUnits();
        options.expectedItemCodes = MarketItemCodes();
    }
    IgnoreBrokenPipeSignal();
    SetCommandLine(argc, argv);
    CreateDataFolders();
    TClientApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QSocketNotifier* termination = WatchTermination();
    std::optional<QMetaObject::Connection> ending;
    if (termination)
        ending = QObject::connect(termination, &QSocketNotifier::activated, qApp, [] { TerminateProcessNow(0); });
    QApplication::setWindowIcon(ProgramIcon());
    // The media backend announces its codecs through plain debug output; the
    // program writes none of its own there.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) QLoggingCategory::setFilterRules("default.debug=false");
    try {
        TClientProgram program(options);
        const int code = program.Run();
        return code;
    } catch (const StartupError& e) {
        std::cerr << "client: " << e.what() << std::endl;
        ShowFailure(e.what(), termination, ending);
        return 1;
    } catch (const Exception& e) {
        // The main entry's own handler: shown once, and the program ends.
        std::cerr << "client: " << e.Message() << std::endl;
        ShowFailure(e.Message(), termination, ending);
        return 0;
    }
}
