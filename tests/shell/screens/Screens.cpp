// zarq_screens <folder>: renders the main window and the shell's forms to
// PNG files for people to look at (nothing compares them). Runs headless on
// the offscreen platform, with a session made up here: a trader of the demo
// market logged in, connected, the first load over.
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "admin/CurrDlg.h"
#include "admin/MsgDlg.h"
#include "core/DateTime.h"
#include "core/Folders.h"
#include "core/ItemGroup.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "dbexport/BDForm.h"
#include "dbexport/model/ExportForm.h"
#include "net/FileSend.h"
#include "net/Protocol.h"
#include "net/UsbToken.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "security/FGCertificate.h"
#include "security/GenerateKeys.h"
#include "security/SetPwdDlg.h"
#include "shell/AboutForms.h"
#include "shell/ConnDlg.h"
#include "documents/FileSendProgress.h"
#include "shell/FirmSecDlg.h"
#include "shell/LogWindows.h"
#include "shell/MainForm.h"
#include "shell/KeyPasswordDlg.h"
#include "shell/PasswordDlg.h"
#include "shell/ProtocolLog.h"
#include "shell/ScreenLock.h"
#include "shell/Settings.h"
#include "shell/ShellSeams.h"
#include "shell/SndBox.h"
#include "shell/SysLog.h"
#include "shell/Waiting.h"
#include "tests/support/NullShell.h"
#include "tests/support/PlainChild.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestEnv.h"
#include "ui/Dlg.h"
#include "ui/QtControls.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace {

QString gFolder;

// Saves the window's picture; checks its standard captions unless it keeps
// captions of its own whatever the language.
void Save(QWidget* w, const QString& name, bool checkCaptions = true) {
    QApplication::processEvents();
    if (checkCaptions) screencheck::Check(*w, name);
    const QString path = gFolder + "/" + name + ".png";
    if (!w->grab().save(path)) std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
}

// A currency's form filled as its model fills it for an existing currency,
// shown with the focus where the model puts it.
void ShowCurrency(TCurrDlg& dlg, const TCurrTexts& texts, bool staff) {
    const TCurrLook look = CurrLook(texts, false, staff);
    dlg.Form().Setup(look.state, {}, look.values);
    dlg.Form().Focus(look.focus);
    dlg.Form().show();
}

// The session of the pictures: a trader of the demo market.
class PictureEngine : public testenv::NullShellEngine {
public:
    bool IsConnected() const override { return connected; }
    int ConnState() const override { return connState; }
    SessionFacts Session() const override { return session; }
    TrafficCounts TakeTraffic() override { return {14, 3456, 1 << 20}; }
    int64_t ConnectedAtMs() const override { return Clock().MonotonicMs() - (1 * 3600 + 2 * 60 + 5) * 1000; }
    std::vector<StripEntry> StripMessages() const override {
        return {{1, true, false, "Msg from system: Добро пожаловать на демонстрационный рынок Zarq. Торги открыты."}};
    }
    uint64_t StripMessagesVersion() const override { return 1; }
    std::optional<UserFacts> FindUserByNick(const std::string&) const override { return UserFacts{true}; }
    bool connected = true;
    int connState = 4;
    SessionFacts session;
};

template <TWndType W>
class PictureItem : public TItem {
public:
    PictureItem(uint32_t id, TItemGroup* g, std::string n) : TItem(id, g), name(std::move(n)) {}
    TWndType WndType() const override { return W; }
    std::string Name() const override { return name; }
    std::string name;
};

template <TWndType W>
void AddItems(TItemGroup& group, std::initializer_list<const char*> names, uint32_t first) {
    for (const char* n : names) {
        auto* item = new PictureItem<W>(first++, &group, n);
        if (group.Add(item) != 0) delete item;
    }
}

void Menus(TMainForm& main, const QString& who) {
    for (const char* name : {"MConnection", "MView", "MActions", "MOptions", "MWindow", "MHelp"}) {
        QMenu* menu = main.findChild<QMenu*>(name);
        if (!menu || !menu->menuAction()->isVisible()) continue;
        Q_EMIT menu->aboutToShow();
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
        Save(menu, "menu-" + who + "-" + QString(name).mid(1).toLower());
        menu->hide();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarq_screens <folder>\n");
        return 2;
    }
    // The session whose state holds the user's kind and the server's clock.
    testenv::ContextSession login;
    // The pictures' data: settings, logs and the library's areas in a
    // folder of their own that goes when the program ends.
    testenv::FolderVariable home("XDG_DATA_HOME", "screens");
    testenv::FolderVariable runtime("XDG_RUNTIME_DIR", "screens-run");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setWindowIcon(ProgramIcon());
    gFolder = QDir(argv[1]).absolutePath();
    QDir().mkpath(gFolder);
    Seams().endProcess = [](int) {};
    LangRus = screencheck::StartLanguage();

    TSettings settings;
    TSysLog sysLog(settings);
    PictureEngine engine;
    MainFormSettings options;
    TMainForm::Services services;
    services.settings = &settings;
    PlainChildFactory grids;
    services.grids = &grids;
    auto main = std::make_unique<TMainForm>(engine.Interfaces(), options, services);
    sysLog.SetLineSink([&main](const std::string& line) {
        if (main) main->AddLogLine(line);
    });
    main->resize(1280, 800);
    main->show();

    // Disconnected: the status bar in its red phase.
    engine.connected = false;
    main->ClockTimerEvent();
    main->ConnTimerTimer();
    Save(main.get(), "main-disconnected");

    // Connected again, the login dialog not yet answered: nobody is logged in.
    engine.connected = true;
    engine.connState = 2;
    engine.session.sessionKind = 10;
    engine.session.connectionStage = Lang("Соединение установлено, вход не выполнен", "Connected, not logged in");
    main->ClockTimerEvent();
    Save(main.get(), "main-connected-not-logged-in");
    engine.connState = 4;
    engine.session.sessionKind = 0;
    engine.session.connectionStage.clear();

    // A trader of the demo market, logged in, the first load over.
    engine.connected = true;
    engine.session.loggedIn = true;
    engine.session.sessionId = 11;
    engine.session.loginNick = "trader";
    engine.session.serverName = "ZARQ DEMO";
    engine.session.testSystem = true;
    testenv::SetUserType(utTrader);
    options.User = "trader";
    testenv::SetServerDate(MakeDate1(12, 12, 2026));
    testenv::SetServerTime((11 << 16) | (4 << 8) | 59);
    std::vector<std::unique_ptr<TItemGroup>> groups;
    auto group = [&groups](uint32_t gid, int type) -> TItemGroup& {
        groups.push_back(std::make_unique<TItemGroup>(gid, type, nullptr));
        return *groups.back();
    };
    AddItems<wtInstruments>(group(40, wtInstruments), {"KZTK", "HSBK", "KCEL", "KEGC", "MKM012_0083"}, 2001);
    group(FavouritesGid, wtFavourites);
    AddItems<wtOrders>(group(50, wtOrders),
                       {"KZTK buy 100 @ 1 450.00", "HSBK sell 50 @ 212.50", "KCEL buy 10 @ 2 100.00"}, 3001);
    AddItems<wtDeals>(group(60, wtDeals), {"KZTK 20 @ 1 449.50"}, 4001);
    AddItems<wtFirms>(group(4, wtFirms), {"ALFA", "BETA"}, 1010);
    AddItems<wtSectors>(group(70, wtSectors), {"MAIN", "DEBT", "AUTOREPO"}, 1101);
    main->SetDesktopRestored(true);
    main->SetCaption();
    main->UpdateMenuItems();
    main->ClockTimerEvent();
    main->GetMessageTimer();
    settings.SetUser("trader");
    for (int i = 0; i < 700; ++i) main->MessageTimerTimer();
    main->Timer1Timer();
    Save(main.get(), "main-trader");
    Menus(*main, "trader");

    testenv::SetUserType(utRoot);
    engine.session.loginNick = "root";
    main->UpdateMenuItems();
    Menus(*main, "root");
    testenv::SetUserType(utTrader);

    // The same trader in the other language.
    LangRus = 1 - screencheck::StartLanguage();
    main->SetText();
    main->UpdateMenuItems();
    Save(main.get(), LangRus == 0 ? "main-trader-en" : "main-trader-ru");
    Menus(*main, LangRus == 0 ? "trader-en" : "trader-ru");
    LangRus = screencheck::StartLanguage();
    main->SetText();

    // The connection settings, page by page.
    {
        TConnDlg dlg(main.get());
        FillConnDlg(dlg, options, 5, false);
        dlg.resize(dlg.sizeHint().expandedTo(QSize(520, 0)));
        dlg.show();
        for (int page = 0; page < dlg.PageControl1->count(); ++page) {
            dlg.PageControl1->setCurrentIndex(page);
            Save(&dlg, QString("connection-settings-%1").arg(page + 1));
        }
    }
    {
        TPasswordDlg dlg(main.get());
        dlg.UserName->setText("trader");
        dlg.Prepare(true);
        dlg.show();
        Save(&dlg, "login");
    }
    {
        // Back after the server refused the login: the reason above the fields.
        TPasswordDlg dlg(main.get());
        dlg.UserName->setText("trader");
        dlg.SetNotice("Сервер отказал во входе: неверный ID или пароль.");
        dlg.Prepare(true);
        dlg.show();
        Save(&dlg, "login-refused");
    }
    {
        // The key did not open with the login password: its own, once.
        TKeyPasswordDlg dlg("trader", main.get());
        dlg.show();
        Save(&dlg, "key-password");
    }
    {
        TSetPwdDlg dlg([] { return false; });
        dlg.Prepare("Новый пароль для пользователя trader", true);
        dlg.Form().Old->setText("OldPass11");
        dlg.Form().Enter->setText("NewPass22");
        dlg.Form().show();
        Save(&dlg.Form(), "set-password");
        dlg.Prepare("Новый пароль для пользователя broker", false);
        Save(&dlg.Form(), "set-password-staff");
        // The key form: the first page as it opens in an SSL session, then
        // the protocol page once the key and the request are made.
        struct KeyHost : IGenerateKeysHost {
            bool IsLoginPassword(const std::string&) const override { return true; }
            bool CheckPasswordRules(const std::string&) override { return true; }
            std::string LoginNick() const override { return "trader"; }
            bool SslSession() const override { return true; }
            std::string KeyFolder() const override { return {}; }
            std::string TmpFolder() const override { return {}; }
            std::string ProtocolFolder() const override { return {}; }
            void GetCertificate(const std::string&, const std::string&) override {}
            TUsbToken* Token() override { return &token; }
            std::string SessionPassword() const override { return "OldPass12"; }
            bool UsbPasswordTheSame() const override { return true; }
            IKeyDLL dll{ZARQ_IDLL_LIBRARY};
            TUsbToken token{dll, {}};
        } host;
        KeyState keys;
        TGenerateKeys form(keys, host, main.get());
        const int store = KeysStore;
        KeysStore = 0;
        form.Model().Show("");
        form.ShowState();
        form.show();
        Save(&form, "keys-generate");
        // The token chosen: its password group in the room kept for it.
        form.RadioGroupKeysStores->SetItemIndex(1);
        Save(&form, "keys-generate-token");
        form.RadioGroupKeysStores->SetItemIndex(0);
        KeysStore = store;
        for (const char* line : {"Сохранение случайных данных..", "Генерация ключей..",
                                 "Сохранение секретного ключа на КЛЮЧЕВОМ ФАЙЛЕ.."})
            form.Model().AddProtocol(line);
        // The key made: the request follows it.
        const testenv::TempDir requestFolder("screen-keys");
        form.Model().Generated({"trader.p8", requestFolder.path() + "trader.p10",
                                std::shared_ptr<EVP_PKEY>(EVP_RSA_gen(1024), EVP_PKEY_free)});
        form.ShowState();
        Save(&form, "keys-protocol");
    }
    {
        // The certificate wait, as a signature check asks for a certificate.
        FakeClock clock;
        protofakes::FakeProtocolHost host;
        protofakes::FakeWaitingForm waiting;
        protofakes::FakeTradeLibraryStatus library;
        TProtocol protocol{SessionContext(), host, host, waiting, library, clock};
        KeyState keys;
        TFGCertificate form(protocol, keys, main.get());
        QTimer::singleShot(0, &form, [&form] {
            Save(&form, "certificate-wait");
            form.CloseIfShown();
        });
        form.Request("trader", "10.12.2025 14:03:05");
    }
    {
        // The message dialog: a message shown, then one composed by the staff.
        struct MsgHost : IMsgDlgHost {
            void Post(std::function<void()>) override {}
            bool ShowMsgs() const override { return true; }
            bool Depozit() const override { return false; }
            std::string TradingPhones() const override { return {}; }
            void SystemRecord(const std::string&) override {}
            void EndProgram() override {}
        } host;
        TMsgDlg dlg(SessionContext(), host);
        TMsgDlgLook look;
        look.showing = true;
        look.nick = "trader2";
        look.nickReadOnly = true;
        look.allOffered = true;
        look.text = "Добрый день!\r\nПо инструменту KZTK <b>котировки</b> обновлены, ждем ваших заявок.";
        look.time = "10:30:05";
        look.replyVisible = true;
        dlg.Setup(look);
        dlg.Form().show();
        Save(&dlg.Form(), "message-read");
        look = TMsgDlgLook();
        look.allOffered = true;
        look.staffMarks = true;
        dlg.Setup(look);
        dlg.Form().NickName->setText("BETA");
        dlg.Form().Type->SetItemIndex(1);
        dlg.SetText("Вниманию членов биржи! В торговой системе биржи объявляется технический перерыв  с  до");
        Save(&dlg.Form(), "message-compose");
        dlg.Form().Type->SetItemIndex(2);
        Save(&dlg.Form(), "message-to-all");
    }
    {
        // The currency dialog: a currency of the staff's, then as a trader
        // sees it (the rate alone can be typed).
        TCurrDlg dlg;
        ShowCurrency(dlg, {"USD", "Доллар США", "US dollar", "450.5"}, true);
        Save(&dlg.Form(), "currency");
        ShowCurrency(dlg, {"USD", "Доллар США", "US dollar", "450.5"}, false);
        Save(&dlg.Form(), "currency-trader");
    }
    {
        TDlg dlg(main.get());
        dlg.setWindowTitle("TDlg");
        dlg.show();
        Save(&dlg, "dialog-base");
    }
    {
        TBDForm form(main.get());
        form.Setup({}, {}, dbexport::TExportFormModel::FirstFields());
        form.show();
        // Its buttons read "Ok" and "Cancel" in either language.
        Save(&form, "db-export", false);
    }
    {
        // The direct quotes command of a trader without a current sector:
        // the own firm preselected, the user has chosen a sector.
        TFirmSecDlg& picker = *main->FirmSecDlg();
        QTimer::singleShot(0, &picker, [&picker] {
            picker.SListBox->setCurrentRow(1);
            Save(&picker, "firm-sector");
            picker.reject();
        });
        picker.ShowModal(1010, 0);
    }
    main->WaitingForm()->lblText->setText("Обработка операции. Пожалуйста, подождите...");
    main->WaitingForm()->show();
    Save(main->WaitingForm(), "waiting");
    main->WaitingForm()->hide();
    {
        // A request the server has not answered for a while: how long, and
        // the way back to work.
        FakeClock clock;
        IClock* previous = InstallPart(&TProgramParts::Clock, &clock);
        TWaitingForm* waiting = main->WaitingForm();
        QTimer::singleShot(0, waiting, [&clock, waiting] {
            clock.Advance(12000);
            waiting->Tick();
            Save(waiting, "waiting-silent");
            waiting->Close();
        });
        waiting->ShowText("Обработка операции. Пожалуйста, подождите...");
        InstallPart(&TProgramParts::Clock, previous);
    }
    main->StartPleaseWait();
    Save(main->PleaseWaitWindow(), "please-wait");
    main->PleaseWaitWindow()->Finish();
    main->FSSaver()->resize(1024, 600);
    main->FSSaver()->show();
    main->FSSaver()->resize(1024, 600);
    main->FSSaver()->Panel1->move(1024 / 2 - 289 / 2, 600 / 2 - 97 / 2);
    Save(main->FSSaver(), "lock");
    main->FSSaver()->hide();
    for (int lang : {1, 0}) {
        LangRus = lang;
        main->AboutBox()->show();
        main->AboutBox()->FormCreate();
        Save(main->AboutBox(), lang ? "about-ru" : "about-en");
        main->AboutBox()->hide();
    }
    LangRus = screencheck::StartLanguage();
    main->UpdateOpt()->show();
    Save(main->UpdateOpt(), "update-notice");
    {
        TDepoMsgDlg dlg(main.get());
        dlg.commentText->setPlainText("Принято к исполнению.");
        const DepoMessage msg{1, true, "Поручение на перевод 100 KZTK со счёта ALFA-01 на счёт BETA-02", "R1", "R2"};
        dlg.Prepare(msg, {msg, {2, false, "Подтверждение: перевод выполнен", "R2", "R3"}});
        dlg.show();
        Save(&dlg, "depository-message");
    }
    {
        // The staff's view of a currency: names editable, the short name not.
        TCurrDlg dlg;
        ShowCurrency(dlg, {"USD", "Доллар США", "US dollar", "475.12"}, true);
        Save(&dlg.Form(), "currency");
    }
    {
        TSndBox box([](const std::string&) {}, main.get());
        box.Fill(options);
        box.show();
        Save(&box, "sounds");
    }
    {
        // A document on its way: two parts of five sent, the connection busy.
        CreateDataFolders();
        const std::string chosen = DataFolderPath(DF_Outgoing) + "report.pdf";
        WriteFileAtomically(chosen, std::string(23000, 'r'));
        FakeClock clock;
        protofakes::FakeProtocolHost host;
        protofakes::FakeWaitingForm waiting;
        protofakes::FakeTradeLibraryStatus library;
        TProtocol protocol{SessionContext(), host, host, waiting, library, clock};
        auto send = std::make_unique<TFileSend>(protocol, TFileSigner{{}});
        send->Start(chosen, "AB____101225_");
        for (int i = 0; i < 2; ++i) send->SendNext();
        QPointer<TFormFileSendProgress> form = new TFormFileSendProgress(
            main.get(), std::move(send), [] { return TFormFileSendProgress::QueueLimit; }, [] { throw; });
        form->show();
        Save(form, "file-send-progress");
        delete form;  // nothing on the form stops the upload: it goes with the protocol it sends on
    }
    WriteLog("Connection request to 127.0.0.1 1530");
    WriteLog("Connection established");
    WriteLog("Registration Ok. Refresh interval 5 sec.");
    main->LogWnd()->ShowWindow();
    main->LogWnd()->resize(640, 320);
    Save(main->LogWnd(), "system-log");
    {
        TProtocolLog protocol({[] { return ServerDate(); }, [] { return ServerTime(); }, [] { return int64_t(3); }},
                              AppDataDir() + ProtocolLogFileName);
        protocol.AddRecord(":2:trader:0:KZTK:ALFA-01:100:1450.00");
        protocol.AddRecord(":20::1400:Недостаточно средств");
        TLog2Wnd viewer(main.get(), AppDataDir(), AppDataDir() + ProtocolLogFileName);
        viewer.Date->setText("12/12/26");
        viewer.Text->setText(ProtocolLogCode);
        viewer.BtnLoadClick();
        viewer.resize(640, 240);
        viewer.show();
        Save(&viewer, "protocol-log");
    }
    main.reset();
    while (!groups.empty()) groups.pop_back();
    FreeWndInfoTable();
    return screencheck::Status(0);
}
