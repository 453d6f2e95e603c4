// The program against the simulator's demo market over a real socket:
// started as the client starts, it connects by itself to the address in its
// settings, asks for the login in its real dialog, logs the user in, loads
// the market and shows the terminal; an outside trading program finds the
// instruments in the trade library and is answered by them; root pauses an
// instrument from the Actions menu; a disconnect turns the status bar red
// until the user connects again. Run headless as every test, and once more
// under Xvfb on a real X display.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/ItemGroup.h"
#include "core/ProgramParts.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "core/DateTime.h"
#include "core/DocNames.h"
#include "core/Folders.h"
#include "documents/LocalDocumentsForm.h"
#include "documents/ServerFilesForm.h"
#include "grids/ChildWin.h"
#include "grids/GridModel.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "market/MarketHost.h"
#include "market/TradeWriter.h"
#include "market/Valuation.h"
#include "net/FileTransfer.h"
#include "net/IoFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "shell/ChildFrame.h"
#include "shell/ConnectionEngine.h"
#include "documents/DocumentsEngine.h"
#include "shell/MainForm.h"
#include "shell/PasswordDlg.h"
#include "shell/Startup.h"
#include "shell/TradeFeed.h"
#include "shell/Waiting.h"
#include "shell/WorkDLL.h"
#include "shell/StatusTexts.h"
#include "shell/SysLog.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/support/AheadClock.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr int kWait = testenv::LiveClient::WaitMs;

class LiveClient : public ::testing::Test {
protected:
    void SetUp() override {
        testenv::StartDemo(simulator, port);
        // KZTK is selected: its orders and deals load.
        client.Start(port, "[trader_Selected]\n2001=1\n");
    }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }
    std::string Log() const {
        const LocalTime now = Clock().Now();
        std::string bytes;
        ReadWholeFile(AppDataDir() + SystemLogFileName(now.year, now.month, now.day), bytes);
        return bytes;
    }
    bool Logged(const char* text) const { return Log().find(text) != std::string::npos; }
    //! The instrument of a name in the instruments' list.
    static TInstrument* Listed(const std::string& name) { return testenv::ListedInstrument(name); }
    //! The open window of a kind, null when none.
    template <class Window>
    static Window* OpenWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(w); window && window->isVisible()) return window;
        return nullptr;
    }
    static TFServerFilesPDF* ServerFilesWindow() { return OpenWindow<TFServerFilesPDF>(); }
    //! The server-files window's menu command; the window is modal, so the
    //! steps run while it is shown, and it is closed after them if still up.
    static void WithServerFiles(TMainForm& main, const std::function<void(TFServerFilesPDF&)>& steps) {
        QTimer::singleShot(0, [&] {
            TFServerFilesPDF* window = ServerFilesWindow();
            ASSERT_NE(window, nullptr);
            steps(*window);
            if (window->isVisible()) window->close();
        });
        main.Engine().documents.ShowServerFiles();
    }
    static TFIncomingDocPDF* LocalDocumentsWindow() { return OpenWindow<TFIncomingDocPDF>(); }
    //! An outside program's blocking call, made on a thread of its own while
    //! the terminal runs.
    template <class T>
    static T FromOutside(const std::function<T()>& call) {
        std::atomic<bool> done = false;
        T answer{};
        std::thread outside([&] {
            answer = call();
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done.load(); }, kWait);
        outside.join();
        return answer;
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    uint16_t port = 0;
    testenv::LiveClient client;
    //! What the login dialog is answered with, read when it comes up.
    std::string& nick = client.nick;
    std::string& password = client.password;
    bool& cancel = client.cancel;
    int& logins = client.logins;
    //! The texts of the message boxes the user saw.
    std::vector<std::string>& boxes = client.boxes;
    std::unique_ptr<TClientProgram>& program = client.program;
};

TEST_F(LiveClient, LogsInThroughItsDialogLoadsTheMarketAndShowsTheTerminal) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Engine().connection.ConnState() == 4; }, kWait)) << Log();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(Logged("Registration Ok."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Engine().facts.Session().firstUpdatePending; }, kWait)) << Log();
    // The clock's first ticks after the load: the desktop, the windows, the panels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored() && !main.GridFrames().empty(); }, kWait));
    main.ClockTimerEvent();
    EXPECT_TRUE(main.windowTitle().contains(" - trader on ")) << main.windowTitle().toStdString();
    EXPECT_TRUE(main.PanelText(0).startsWith("Server time: ")) << main.PanelText(0).toStdString();
    EXPECT_TRUE(main.PanelText(2).startsWith("Connection time: "));
    EXPECT_TRUE(main.PanelText(3).startsWith("Traffic: ("));
    // A refresh of some group may be running by now: it adds its progress.
    EXPECT_TRUE(main.LoadStatusText().starts_with(Str(790))) << main.LoadStatusText();
    EXPECT_EQ(main.ConnStatusText(), " Connected: TCP session.");
    std::set<int> types;
    for (TChildFrame* frame : main.GridFrames()) types.insert(frame->WndType());
    for (int type : {4, 14, 15, 29, 30}) EXPECT_TRUE(types.contains(type)) << type;
    // The demo's instruments reached the instruments' list.
    EXPECT_NE(TableWndInfo(wtInstruments, false), nullptr);
    EXPECT_GE(TableWndInfo(wtInstruments, false)->Count(), 5);
    // The first load of the run is over for the objects too.
    EXPECT_FALSE(MarketHost().FirstLoad());
    // A chart starts from an empty chart data group made anew.
    ASSERT_NE(FindGroup(gidGraf), nullptr);
    FindGroup(gidGraf)->Refresh.stamp = 77;
    MarketHost().ResetGrafGroup();
    ASSERT_NE(FindGroup(gidGraf), nullptr);
    EXPECT_EQ(FindGroup(gidGraf)->Refresh.stamp, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

// After the first load the clock has the valuation table built: a row for
// each demo instrument of a valued group (the government bonds by a fixed
// yield, the blue chips and the automatic repo's pledge by their weighted
// average price), with the price
// the formula gives less its discount up to 30 days; none for the others.
TEST_F(LiveClient, TheValuationTableHoldsTheValuedInstrumentsOfTheDemo) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    // The instruments bring their rows as they arrive; the clock's rebuild
    // makes them again and marks the first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TItemGroup* table = FindGroup(gidValuation);
            const auto* first = table && table->GetCount() > 0 ? dynamic_cast<const TMtable*>(table->Item(0)) : nullptr;
            return first && first->TableChanged == 1;
        },
        kWait));
    std::map<std::string, const TMtable*> rows;
    for (TItem* item : FindGroup(gidValuation)->Items())
        if (const auto* row = dynamic_cast<const TMtable*>(item)) rows[row->InstrName()] = row;
    EXPECT_EQ(rows.size(), 5u);
    struct Want {
        const char* name;
        std::uint32_t groupNum;
        std::uint32_t discount;
    };
    for (const Want& w : {Want{"KZTK", 2, 15}, Want{"HSBK", 2, 15}, Want{"MEUKAM120", 1, 5}, Want{"MOM048", 3, 10},
                          Want{"MEKKAM12", 1, 5}}) {
        SCOPED_TRACE(w.name);
        const TInstrument* instrument = Listed(w.name);
        ASSERT_NE(instrument, nullptr);
        ASSERT_TRUE(rows.contains(w.name));
        const TMtable& row = *rows[w.name];
        EXPECT_EQ(row.GroupNum, w.groupNum);
        EXPECT_EQ(row.Diskont1, w.discount);
        EXPECT_NE(row.ValPrice, 0.0);
        EXPECT_EQ(row.ValPrice, instrument->ValuationPrice(0, 0, false));
        EXPECT_NEAR(row.ValPrice, instrument->ValuationPrice(0, 0, true) * (100 - w.discount) / 100, 1e-4);
        EXPECT_EQ(row.ExtCode, instrument->ExtCode);
    }
    EXPECT_FALSE(rows.contains("KCEL")) << "its group has no valuation group";
}

// An outside program's question rings the terminal's bell: it is answered
// at once, not at the next tick of the library's timer, which is an hour
// away here.
TEST_F(LiveClient, AnOutsideQuestionIsAnsweredWithoutWaitingForTheTimer) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    const TWorkDLL::Table& lib = program->WorkDll()->Functions();
    TInstrument* kztk = Listed("KZTK");
    ASSERT_TRUE(kztk);
    auto* timer = main.findChild<QTimer*>("DllTimer");
    ASSERT_TRUE(timer && timer->isActive());
    timer->setInterval(3600000);
    std::atomic<bool> done = false;
    double volume = 0;
    std::thread outside([&] {
        volume = lib.getVolume(int32_t(kztk->ObjID), 1850.0, 10);
        done = true;
    });
    const bool heard = QTest::qWaitFor([&] { return done.load(); }, kWait);
    // A question the bell did not bring is served by the timer again.
    timer->setInterval(200);
    (void)QTest::qWaitFor([&] { return done.load(); }, kWait);
    outside.join();
    EXPECT_TRUE(heard);
    EXPECT_DOUBLE_EQ(volume, kztk->CalcVolume(10, 1850.0));
}

// An outside trading program beside the terminal: it finds the demo's
// instruments in the trade library, and the instruments themselves answer
// its questions and requests.
TEST_F(LiveClient, AnOutsideProgramFindsTheInstrumentsAndIsAnsweredByThem) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    const TWorkDLL::Table& lib = program->WorkDll()->Functions();
    TInstrument* kztk = Listed("KZTK");
    TInstrument* bond = Listed("MOM048");
    ASSERT_TRUE(kztk && bond);
    const int32_t kztkId = int32_t(kztk->ObjID), bondId = int32_t(bond->ObjID);
    EXPECT_EQ(lib.getInstrumentByName(TradeNick("KZTK").bytes).id, kztkId);
    EXPECT_EQ(lib.getInstrumentByName(TradeNick("MOM048").bytes).id, bondId);
    // The selected instrument's orders reach the library's table.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lib.getOrderById(101).exchangeOrderNo == 101; }, kWait));
    EXPECT_EQ(lib.getOrderById(104).exchangeOrderNo, 104);
    EXPECT_EQ(lib.getOrderById(104).instrumentId, kztkId);

    EXPECT_DOUBLE_EQ(FromOutside<double>([&] { return lib.getVolume(kztkId, 1850.0, 10); }),
                     kztk->CalcVolume(10, 1850.0));
    // A share has no yield data; a bond's price leaves out its accrued interest.
    EXPECT_DOUBLE_EQ(FromOutside<double>([&] { return lib.getPriceFromDohod(kztkId, 5.0); }), -1.0);
    EXPECT_DOUBLE_EQ(FromOutside<double>([&] { return lib.getPriceFromDohod(bondId, 9.0); }),
                     bond->PriceFromDohod(9.0) - bond->AccInt);
    // A yield that has no price is answered "none", never minus the accrued
    // interest as though that were a price.
    ASSERT_NE(bond->AccInt, 0);
    ASSERT_EQ(bond->PriceFromDohod(-1000.0), 0);
    EXPECT_DOUBLE_EQ(FromOutside<double>([&] { return lib.getPriceFromDohod(bondId, -1000.0); }), 0.0);
    EXPECT_DOUBLE_EQ(FromOutside<double>([&] { return lib.getDohodFromPrice(bondId, 101.2); }),
                     bond->DohodFromPrice(101.2));

    // A withdrawal and a confirmation of an order the instrument does not
    // hold, and a withdrawal for an instrument that does not exist.
    // The final answer is read once, by the poll that sees it.
    auto status = [&](int32_t (*get)(int32_t), int32_t key) {
        int32_t value = TRADE_STATUS_POSTED;
        (void)QTest::qWaitFor(
            [&] {
                value = get(key);
                return value != TRADE_STATUS_POSTED && value != TRADE_STATUS_TAKEN;
            },
            kWait);
        return value;
    };
    ASSERT_EQ(lib.putDelOrder(RequestRecord{kztkId, 4101, 999, 0}), 0);
    ASSERT_EQ(lib.putDelOrder(RequestRecord{999999, 4102, 999, 0}), 0);
    ASSERT_EQ(lib.putConfOrder(RequestRecord{kztkId, 4103, 999, 0}), 0);
    // A confirmation of the deal the terminal holds, already confirmed, and
    // of a deal it does not hold.
    ASSERT_EQ(lib.putDealConfirm(RequestRecord{kztkId, 1, 1, 0}), 0);
    ASSERT_EQ(lib.putDealConfirm(RequestRecord{kztkId, 77, 1, 0}), 0);
    EXPECT_EQ(status(lib.getDelOrderStatus, 4101), NoSuchOrderStatus);
    EXPECT_EQ(status(lib.getDelOrderStatus, 4102), tfUnknownObject);
    EXPECT_EQ(status(lib.getConfOrderStatus, 4103), NoSuchOrderStatus);
    EXPECT_EQ(status(lib.getDealConfirmStatus, 1), 0);
    EXPECT_EQ(status(lib.getDealConfirmStatus, 77), tfUnknownObject);
}

// The user's download in the server-files window and an outside program's
// fetch of the day's documents share the one transfer: the fetch asked for
// while the download runs waits for it, and both end complete, the user's
// file confirmed to the server.
TEST_F(LiveClient, AManualDownloadAndAnOutsideDocumentFetchBothComplete) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    const TWorkDLL::Table& lib = program->WorkDll()->Functions();
    std::string rules(45000, '\0');
    for (std::size_t i = 0; i < rules.size(); ++i) rules[i] = char(i * 13 % 251);
    const TDate1 today(ServerDate());
    char ddmmyy[16];
    std::snprintf(ddmmyy, sizeof ddmmyy, "%02d%02d%02d", today.Day % 100, today.Month % 100, today.Year % 100);
    const std::string document = std::string("AIN0000001") + ddmmyy + ".PDF";
    const std::string documentPath = TFileTransfer::DocListPath(ServerDate()) + document;
    const int session = simulator.Call([&](sim::Server& s) {
        s.files().Put("docs_pdf/common/rules.pdf", rules);
        s.files().Put(documentPath, "the day's document");
        return s.SessionOfNick("trader");
    });

    const std::string local = DataFolderPath(DF_CommonFiles) + "rules.pdf";
    const std::string fetched = DataFolderPath(DF_IncomingPDF) + DocNameDateText(document) + "/" + document;
    WithServerFiles(main, [&](TFServerFilesPDF& window) {
        window.RadioType[2]->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.ListBoxFilesNames->count() == 1; }, kWait));
        window.ListBoxFilesNames->setCurrentRow(0);
        // The first section's answer is held back on its way, so that the
        // outside program asks while the download runs.
        simulator.Call([&](sim::Server& s) {
            sim::Faults& f = s.FaultsOf(session);
            f.cutNext = true;
            f.cutAfter = 7;
            f.cutAction = sim::CutAction::Hold;
        });
        window.BitBtnGet->click();
        ASSERT_TRUE(window.Downloading());
        lib.askFiles(ServerDate());
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.Engine().documents.IsDocListPending(); }, kWait));
        // The question after the received file is answered Yes: the window goes
        // for the local documents, which are modal and closed once shown.
        bool localShown = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<TFIncomingDocPDF*>(QApplication::activeModalWidget());
            if (!shown) return;
            look.stop();
            localShown = true;
            shown->close();
        });
        look.start(20);
        simulator.Call([&](sim::Server& s) { s.Release(session); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible() && !main.Engine().documents.IsDocListPending(); }, kWait))
            << Log();
        EXPECT_TRUE(QTest::qWaitFor([&] { return localShown; }, kWait));
    });
    ASSERT_FALSE(HasFatalFailure());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(local, bytes));
    EXPECT_EQ(bytes, rules);
    ASSERT_TRUE(ReadWholeFile(fetched, bytes));
    EXPECT_EQ(bytes, "the day's document");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lib.getFilesStatus() == 0; }, kWait));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return simulator.Call([](sim::Server& s) {
                for (const std::string& line : s.Transcript())
                    if (line.find("received rules.pdf") != std::string::npos) return true;
                return false;
            });
        },
        kWait));
    if (LocalDocumentsWindow()) LocalDocumentsWindow()->close();
}

class LiveClientAhead : public LiveClient {
protected:
    void SetUp() override {
        previous_ = InstallPart(&TProgramParts::Clock, &clock);
        LiveClient::SetUp();
    }
    void TearDown() override {
        LiveClient::TearDown();
        InstallPart(&TProgramParts::Clock, previous_);
    }
    testenv::AheadClock clock;

private:
    IClock* previous_ = nullptr;
};

// A section the server never answers (it answers for another file) is
// given up by the main window's own update timer once a minute has passed
// on the program's clock: the user is told, and the window can get files
// again.
TEST_F(LiveClientAhead, TheUpdateTimerGivesUpAnUnansweredSectionAfterAMinute) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    simulator.Call([&](sim::Server& s) { s.files().Put("docs_pdf/common/rules.pdf", "the rules"); });
    WithServerFiles(main, [&](TFServerFilesPDF& window) {
        window.RadioType[2]->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.ListBoxFilesNames->count() == 1; }, kWait));
        window.ListBoxFilesNames->setCurrentRow(0);
        simulator.Call([&](sim::Server& s) { s.files().Faults().traversalName = "docs_pdf/common/elsewhere.pdf"; });
        window.BitBtnGet->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("A file section nobody asked for is dropped"); }, kWait)) << Log();
        ASSERT_TRUE(window.Downloading());

        clock.ahead += TFileTransfer::SectionWaitMs;
        const std::string told =
            "Файл \"rules.pdf\" не получен: сервер не прислал его за 60 с. Попробуйте получить его еще раз.";
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::find(boxes.begin(), boxes.end(), told) != boxes.end(); }, kWait))
            << Log();
        EXPECT_TRUE(Logged("within 60 s: the request is given up"));
        EXPECT_FALSE(window.Downloading());
        // The buttons stay as the broken download left them; choosing the
        // file again offers Get for the next try.
        EXPECT_FALSE(window.BitBtnGet->isEnabled());
        window.ListBoxFilesNames->setCurrentRow(-1);
        window.ListBoxFilesNames->setCurrentRow(0);
        EXPECT_TRUE(window.BitBtnGet->isEnabled());
        EXPECT_NE(simulator.Call([](sim::Server& s) { return s.SessionOfNick("trader"); }), 0) << "the session goes on";
    });
}

// A file of the terminal-version listing is only reported as received. A
// file of any other listing asks whether to look at the received files; a
// Yes hides and closes the server-files window (its modal showing ends)
// and opens the local documents on its kind.
TEST_F(LiveClient, ANewVersionIsOnlyReportedAndAYesOpensTheLocalDocumentsInstead) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    simulator.Call([](sim::Server& s) {
        s.files().Put("docs_pdf/dist/setup.bin", "the new terminal");
        s.files().Put("docs_pdf/common/rules.pdf", "the rules");
    });
    WithServerFiles(main, [&](TFServerFilesPDF& window) {
        auto get = [&](int type) {
            window.RadioType[type]->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.ListBoxFilesNames->count() == 1; }, kWait));
            window.ListBoxFilesNames->setCurrentRow(0);
            window.BitBtnGet->click();
        };
        const std::size_t before = boxes.size();
        get(4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() > before; }, kWait)) << Log();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + std::ptrdiff_t(before), boxes.end()),
                  std::vector<std::string>{"Файл принят"});
        ASSERT_TRUE(fileExists(DataFolderPath(DF_DistFiles) + "setup.bin"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(LocalDocumentsWindow(), nullptr);

        // The local documents are modal: they are looked at and closed
        // while they are shown.
        bool localShown = false, common = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* local = qobject_cast<TFIncomingDocPDF*>(QApplication::activeModalWidget());
            if (!local) return;
            look.stop();
            localShown = true;
            common = local->RadioType[1]->isChecked();
            local->close();
        });
        look.start(20);
        get(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return localShown; }, kWait)) << Log();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(common) << "on the server window's kind";
        EXPECT_EQ(boxes.back(), "Файл принят. Перейти в режим просмотра/печати принятых файлов?");
    });
    ASSERT_FALSE(HasFatalFailure());
}

// Each login decides whether the trade library is served: the operator, who
// may not use it, logs in and out, and then the trader, who may, in the same
// program; outside programs then read the trader's nick and are answered.
TEST_F(LiveClient, EachLoginDecidesWhetherTheLibraryIsServed) {
    nick = password = "oper";
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored() && !main.Engine().facts.Session().isDllUser; }, kWait))
        << Log();
    main.DllTimerTimer();  // a tick of the library's service for the operator
    main.MIDisconnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Engine().facts.Session().loggedIn; }, kWait)) << Log();

    nick = password = "trader";
    main.MIConnectClick();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const SessionFacts s = main.Engine().facts.Session();
            return s.loggedIn && s.loginNick == "trader" && !s.firstUpdatePending && s.isDllUser;
        },
        kWait))
        << Log();
    const TWorkDLL::Table& lib = program->WorkDll()->Functions();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            char seen[32] = {};
            lib.getUserNick(seen, sizeof seen);
            return std::string(seen) == "trader";
        },
        kWait));
    TInstrument* kztk = Listed("KZTK");
    ASSERT_NE(kztk, nullptr);
    const int32_t kztkId = int32_t(kztk->ObjID);
    EXPECT_DOUBLE_EQ(FromOutside<double>([&] { return lib.getVolume(kztkId, 1850.0, 10); }),
                     kztk->CalcVolume(10, 1850.0));
}

// The Actions menu over the session's instruments: root pauses a trading
// instrument from it, and the server's answer turns the menu to continuing.
TEST_F(LiveClient, RootPausesATradingInstrumentFromTheActionsMenu) {
    nick = password = "root";
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    ASSERT_NE(Listed("KZTK"), nullptr);
    ASSERT_EQ(Listed("KZTK")->StateCode(), 3);
    // The menu follows the current instrument, chosen each time just before
    // the menu opens: a window activated meanwhile would choose another.
    ASSERT_TRUE(client.ChooseInstrument(*Listed("KZTK")));
    main.MenuActionsSetup();
    EXPECT_TRUE(main.Action("MIPauseSession")->isVisible());
    EXPECT_FALSE(main.Action("MIContinueSession")->isVisible());
    main.Action("MIPauseSession")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listed("KZTK")->StateCode() == 5; }, kWait)) << Log();
    ASSERT_TRUE(client.ChooseInstrument(*Listed("KZTK")));
    main.MenuActionsSetup();
    EXPECT_FALSE(main.Action("MIPauseSession")->isVisible());
    EXPECT_TRUE(main.Action("MIContinueSession")->isVisible());
}

// A window that a command opens, or that the user picks in the Window list,
// comes to the front with the keyboard, also when the command runs while
// the main window waits for the focus (a box has just gone, and the window
// system gives the focus back a moment later): the window that had the
// keyboard before must not come back over it then.
TEST_F(LiveClient, AWindowACommandOpensOrPicksComesToTheFrontWithTheKeyboard) {
    nick = password = "root";
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored() && !main.GridFrames().empty(); }, kWait)) << Log();
    ASSERT_NE(Listed("KZTK"), nullptr);
    auto whileAway = [&](const std::function<void()>& command) {
        {
            QWidget box;
            box.resize(200, 100);
            box.show();
            box.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box, kWait));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isActiveWindow(); }, kWait));
        command();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, kWait));
        QCoreApplication::processEvents();
    };
    auto inFront = [&](int type) {
        QMdiSubWindow* active = main.MdiArea()->activeSubWindow();
        auto* frame = qobject_cast<TChildFrame*>(active);
        const QWidget* focus = QApplication::focusWidget();
        return frame && frame->WndType() == type && main.SubWindows().front() == active && focus &&
               active->isAncestorOf(focus);
    };
    // The instruments window has the keyboard.
    ASSERT_TRUE(client.ChooseInstrument(*Listed("KZTK")));
    whileAway([&] { main.Action("MIUsers")->trigger(); });
    EXPECT_TRUE(inFront(wtUsers));
    whileAway([&] { main.Action("MIFirms")->trigger(); });
    EXPECT_TRUE(inFront(wtFirms));
    // The instruments window picked in the Window list.
    Q_EMIT main.findChild<QMenu*>("MWindow")->aboutToShow();
    QAction* instruments = nullptr;
    for (QAction* a : main.findChild<QMenu*>("MWindow")->actions())
        if (a->objectName().startsWith("WindowListItem") && a->text().contains(QString::fromStdString(Str(5))))
            instruments = a;
    ASSERT_NE(instruments, nullptr);
    whileAway([&] { instruments->trigger(); });
    EXPECT_TRUE(inFront(wtInstruments));
    // And an open window its command asks for again.
    whileAway([&] { main.Action("MIUsers")->trigger(); });
    EXPECT_TRUE(inFront(wtUsers));
}

// Root and the operator are warned at login when the trading calendar ends
// within days; the demo's calendar runs far ahead, so they are not.
TEST_F(LiveClient, TheCalendarWarningIsQuietWithTheDemosCalendar) {
    nick = password = "oper";
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored(); }, kWait)) << Log();
    const std::optional<int32_t> lastDay = main.Engine().facts.LastCalendarDay();
    ASSERT_TRUE(lastDay.has_value());
    EXPECT_FALSE(CalendarWarningDue(CalendarDaysLeft(lastDay, main.Engine().facts.Session().tradeDate)));
    // The clock's tick after the load is where the warning would be queued.
    main.ClockTimerEvent();
    QCoreApplication::processEvents();
    for (const std::string& box : boxes) EXPECT_EQ(box.find("календарь"), std::string::npos) << box;
}

// "Разорвать соединение", and the next login of the run: the windows the
// user left come back once its load is over, not the default ones. A window
// opened while nobody is logged in shows the user's columns once one is.
TEST_F(LiveClient, AfterADisconnectTheNextLoginBringsTheUsersWindowsBack) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(client.WaitLoaded()) << Log();
    for (const int type : {9, 10}) main.ShowChild(type, nullptr, 0, 0);
    auto types = [&] {
        std::set<int> open;
        for (TChildFrame* frame : main.GridFrames()) open.insert(frame->WndType());
        return open;
    };
    const std::set<int> left = types();
    ASSERT_TRUE(left.count(9) && left.count(10));

    // The next login is cancelled: connected, nobody logged in.
    cancel = true;
    main.MIDisconnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 2 && main.Engine().connection.ConnState() == 2; }, kWait))
        << Log();
    QTest::qWait(100);
    EXPECT_TRUE(main.GridFrames().empty());
    main.MIDisconnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.IsConnected(); }, kWait));
    QTest::qWait(100);
    main.ShowChild(wtInstruments, nullptr, 0, 0);
    auto* instruments = dynamic_cast<TMDIChild*>(main.Child(wtInstruments, 0));
    ASSERT_NE(instruments, nullptr);
    EXPECT_EQ(instruments->Model()->columnCount(), 0);

    cancel = false;
    main.MIConnectClick();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const SessionFacts s = main.Engine().facts.Session();
            return logins == 3 && s.loggedIn && !s.firstUpdatePending && main.DesktopRestored();
        },
        kWait))
        << Log();
    QTest::qWait(100);
    EXPECT_EQ(types(), left);
    instruments = dynamic_cast<TMDIChild*>(main.Child(wtInstruments, 0));
    ASSERT_NE(instruments, nullptr);
    EXPECT_GT(instruments->Model()->columnCount(), 0);
    EXPECT_GT(instruments->Model()->RowCountOfItems(), 0);
    EXPECT_FALSE(main.PleaseWaitWindow()->isVisible());
}

TEST_F(LiveClient, ADisconnectTurnsTheBarRedUntilTheUserConnectsAgain) {
    cancel = true;  // stays connected, nobody logged in
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 1 && main.Engine().connection.ConnState() == 2; }, kWait));
    main.MIDisconnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("Connection is broken"); }, kWait));
    main.ClockTimerEvent();
    EXPECT_EQ(main.PanelText(4), " DISCONNECTED !!!");
    EXPECT_TRUE(main.findChild<QTimer*>("ConnTimer")->isActive());
    EXPECT_TRUE(main.Action("MIConnect")->isEnabled());
    // The login was cancelled: nothing connects again by itself.
    QTest::qWait(1000);
    EXPECT_FALSE(main.IsConnected());
    main.MIConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 2; }, kWait));
    main.ClockTimerEvent();
    EXPECT_FALSE(main.findChild<QTimer*>("ConnTimer")->isActive());
    EXPECT_TRUE(Logged("Disconnection request"));
}

}  // namespace
