// The program against the simulator's demo market over a real socket:
// started as the client starts, it connects by itself to the address in its
// settings, asks for the login in its real dialog, logs the user in, loads
// the market and shows the terminal; a disconnect turns the status bar red
// until the user connects again. Run headless as every test, and once more
// under Xvfb on a real X display.
#include <algorithm>
#include <set>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/MarketClasses.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "shell/PasswordDlg.h"
#include "shell/Startup.h"
#include "shell/SysLog.h"
#include "sim/core/Scenario.h"
#include "sim/core/Simulator.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr int kWait = 30000;

// The demo's market without its trade accounts, their positions and what
// names them: the client has no class for a trade account yet, and a
// trade-account letter it cannot read stops its first load.
nlohmann::json DemoWithoutTradeAccounts() {
    nlohmann::json demo = sim::ReadJsonFile(ZARQ_SOURCE_DIR "/sim/scenarios/demo.json");
    std::vector<std::string> gone;
    for (const auto& object : demo["objects"])
        if (object["type"] == "TTrdAcc") gone.push_back("@" + object["key"].get<std::string>());
    auto& objects = demo["objects"];
    for (auto it = objects.begin(); it != objects.end();) {
        const std::string text = it->dump();
        const bool names = std::any_of(gone.begin(), gone.end(), [&](const std::string& key) {
            return text.find("\"" + key + "\"") != std::string::npos || text.find("\"" + key + ".") != std::string::npos;
        });
        it = (*it)["type"] == "TTrdAcc" || names ? objects.erase(it) : it + 1;
    }
    return demo;
}

class LiveClient : public ::testing::Test {
protected:
    void SetUp() override {
        sim::LoadScenario(simulator.server(), DemoWithoutTradeAccounts());
        port = simulator.Start();
        ASSERT_TRUE(WriteFileAtomically(AppDataDir() + "ZARQ.ini",
                                        "[System]\nHost=127.0.0.1\nPort=" + std::to_string(port) +
                                            "\nSSLSession=0\nAutoMode=0\nAutoReconnect=1\nUseProxy=0\nKeysStore=0\n"
                                            "User=trader\n"));
        // The login dialog is modal: the test answers it from inside its loop.
        answering.setInterval(50);
        QObject::connect(&answering, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            ++logins;
            if (cancel) {
                dlg->CancelBtn->click();
                return;
            }
            dlg->UserName->setText(QString::fromStdString(nick));
            QTest::keyClicks(dlg->Password, QString::fromStdString(password));
            QTest::keyClick(dlg->Password, Qt::Key_Return);
        });
        answering.start();
        StartupOptions options;
        options.tradeLibrary = ZARQ_TRADE_LIBRARY;
        options.itemUnits = MarketItemUnits();
        options.expectedItemCodes = MarketItemCodes();
        program = std::make_unique<TClientProgram>(options);
        program->MainForm().show();
    }
    void TearDown() override {
        answering.stop();
        program.reset();
        simulator.Stop();
    }
    std::string Log() const {
        const LocalTime now = Clock().Now();
        std::string bytes;
        ReadWholeFile(AppDataDir() + SystemLogFileName(now.year, now.month, now.day), bytes);
        return bytes;
    }
    bool Logged(const char* text) const { return Log().find(text) != std::string::npos; }

    testenv::DataHome home;
    sim::Simulator simulator;
    uint16_t port = 0;
    QTimer answering;
    std::string nick = "trader", password = "trader";
    bool cancel = false;
    int logins = 0;
    std::unique_ptr<TClientProgram> program;
};

TEST_F(LiveClient, LogsInThroughItsDialogLoadsTheMarketAndShowsTheTerminal) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Engine().ConnState() == 4; }, kWait)) << Log();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(Logged("Registration Ok."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.Engine().Session().firstUpdatePending; }, kWait)) << Log();
    // The clock's first ticks after the load: the desktop, the windows, the panels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DesktopRestored() && !main.GridFrames().empty(); }, kWait));
    main.ClockTimerEvent();
    EXPECT_TRUE(main.windowTitle().contains(" - trader on ")) << main.windowTitle().toStdString();
    EXPECT_TRUE(main.PanelText(0).startsWith("Server time: ")) << main.PanelText(0).toStdString();
    EXPECT_TRUE(main.PanelText(2).startsWith("Connection time: "));
    EXPECT_TRUE(main.PanelText(3).startsWith("Traffic: ("));
    EXPECT_EQ(main.LoadStatusText, Str(790));
    EXPECT_EQ(main.ConnStatusText, " Connected: TCP session.");
    std::set<int> types;
    for (TChildFrame* frame : main.GridFrames()) types.insert(frame->WndType());
    for (int type : {4, 14, 15, 29, 30}) EXPECT_TRUE(types.contains(type)) << type;
    // The demo's instruments reached the instruments' list.
    EXPECT_NE(TableWndInfo(wtInstruments, false), nullptr);
    EXPECT_GE(TableWndInfo(wtInstruments, false)->Count(), 5);
}

TEST_F(LiveClient, ADisconnectTurnsTheBarRedUntilTheUserConnectsAgain) {
    cancel = true;  // stays connected, nobody logged in
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 1 && main.Engine().ConnState() == 2; }, kWait));
    main.MIDisconnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("Connection is broken"); }, kWait));
    main.ClockTimerEvent();
    EXPECT_EQ(main.PanelText(4), " DISCONNECTED !!!");
    EXPECT_TRUE(main.ConnTimer.isActive());
    EXPECT_TRUE(main.Action("MIConnect")->isEnabled());
    // The login was cancelled: nothing connects again by itself.
    QTest::qWait(1000);
    EXPECT_FALSE(main.IsConnected());
    main.MIConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 2; }, kWait));
    main.ClockTimerEvent();
    EXPECT_FALSE(main.ConnTimer.isActive());
    EXPECT_TRUE(Logged("Disconnection request"));
}

}  // namespace
