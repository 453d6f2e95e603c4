// The program against the simulator over a real socket: started as the
// client starts, it connects by itself to the address in its settings,
// reads the server's letters and shows the session in its status bar; a
// lost connection turns the bar red and comes back by itself. Run headless
// as every test, and once more under Xvfb on a real X display.
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Common.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "shell/SysLog.h"
#include "sim/core/Scenario.h"
#include "sim/core/Simulator.h"
#include "tests/support/TestEnv.h"

namespace {

class LiveClient : public ::testing::Test {
protected:
    void SetUp() override {
        sim::LoadScenario(simulator.server(), sim::ReadJsonFile(ZARQ_SOURCE_DIR "/sim/scenarios/demo.json"));
        port = simulator.Start();
        ASSERT_TRUE(WriteFileAtomically(AppDataDir() + "ZARQ.ini",
                                        "[System]\nHost=127.0.0.1\nPort=" + std::to_string(port) +
                                            "\nSSLSession=0\nAutoMode=0\nAutoReconnect=1\nUseProxy=0\nKeysStore=0\n"));
        StartupOptions options;
        options.tradeLibrary = ZARQ_TRADE_LIBRARY;
        program = std::make_unique<TClientProgram>(options);
        program->MainForm().show();
    }
    void TearDown() override {
        program.reset();
        simulator.Stop();
    }
    //! The day's system log so far.
    std::string Log() const {
        std::string bytes;
        ReadWholeFile(program ? LogFile() : std::string(), bytes);
        return bytes;
    }
    std::string LogFile() const {
        const LocalTime now = Clock().Now();
        return AppDataDir() + SystemLogFileName(now.year, now.month, now.day);
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    uint16_t port = 0;
    std::unique_ptr<TClientProgram> program;
};

TEST_F(LiveClient, ConnectsByItselfAndShowsTheSession) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Engine().ConnState() == 2; }, 20000));
    EXPECT_TRUE(main.IsConnected());
    EXPECT_NE(Log().find("Connection established"), std::string::npos) << Log();
    EXPECT_TRUE(main.ClockTimer.isActive());
    // The server's letters arrive and are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Engine().TakeTraffic().totalBytes > 0; }, 20000));
    main.ClockTimerEvent();
    EXPECT_EQ(main.ConnStatusText, " Connected: TCP session.");
    EXPECT_FALSE(main.Action("MIConnect")->isEnabled());
    EXPECT_TRUE(main.Action("MIDisconnect")->isEnabled());
}

TEST_F(LiveClient, ADisconnectTurnsTheBarRedUntilTheUserConnectsAgain) {
    TMainForm& main = program->MainForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Engine().ConnState() == 2; }, 20000));
    main.MIDisconnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log().find("Connection is broken") != std::string::npos; }, 20000));
    main.ClockTimerEvent();
    EXPECT_EQ(main.PanelText(4), " DISCONNECTED !!!");
    EXPECT_TRUE(main.ConnTimer.isActive());
    EXPECT_TRUE(main.Action("MIConnect")->isEnabled());
    // Nobody had logged in: nothing connects again by itself.
    QTest::qWait(1000);
    EXPECT_FALSE(main.IsConnected());
    main.MIConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Engine().ConnState() == 2; }, 20000));
    main.ClockTimerEvent();
    EXPECT_FALSE(main.ConnTimer.isActive());
    EXPECT_NE(Log().find("Disconnection request"), std::string::npos);
}

}  // namespace
