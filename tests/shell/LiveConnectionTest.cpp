// The program against the simulator when the way there misbehaves or the
// user's keys and passwords do not agree: a server that closes at once at
// start, the login dialog's settings, a key made with a former password,
// and a first password over TLS. Each runs the real program with its real
// dialogs over a real socket, through a relay where the network is part
// of the story.
#include <algorithm>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "net/IoFile.h"
#include "net/KeyFiles.h"
#include "platform/Paths.h"
#include "shell/ConnDlg.h"
#include "shell/ConnectionEngine.h"
#include "shell/KeyPasswordDlg.h"
#include "shell/MainForm.h"
#include "shell/PasswordDlg.h"
#include "shell/Startup.h"
#include "shell/StatusTexts.h"
#include "shell/Waiting.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "sim/engine/Tls.h"
#include "tests/support/DemoKeys.h"
#include "tests/support/LiveClient.h"
#include "tests/support/Relay.h"
#include "tests/support/TestEnv.h"

namespace liveconnection {

constexpr int kWait = testenv::LiveClient::WaitMs;

class LiveConnection : public ::testing::Test {
protected:
    void SetUp() override { testenv::StartDemo(simulator, port); }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }
    bool Registered() { return client.Main().Engine().connection.ConnState() == 4; }
    bool Shown(const std::string& text) const {
        return std::find(client.boxes.begin(), client.boxes.end(), text) != client.boxes.end();
    }
    //! TLS with the simulator, `nick`'s key file made with `keyPassword`.
    void UseTls(const std::string& nick, const std::string& keyPassword) {
        ASSERT_TRUE(testenv::MakeDemoKeys({{nick, keyPassword}}, serverKeys.path(), AppDataDir()));
        sim::TlsConfig config;
        config.folder = serverKeys.path();
        simulator.Call([&](sim::Server& s) { s.UseTls(config); });
        client.ssl = true;
    }

    testenv::DataHome home;
    testenv::TempDir serverKeys{"pki"};
    sim::Simulator simulator;
    uint16_t port = 0;
    testenv::LiveClient client;
};

// A proxy or relay whose server is down accepts and closes at once. With
// automatic reconnection on the terminal keeps trying with the growing
// waits, tells so in the status bar from the first moment, and logs in by
// itself once the server is there.
TEST_F(LiveConnection, AServerThatClosesAtStartIsTriedAgainUntilItIsThere) {
    testenv::Relay relay(port, testenv::Relay::Mode::CloseAtAccept);
    client.Start(relay.Port());
    TMainForm& main = client.Main();
    for (int panel = 0; panel < 4; ++panel) EXPECT_EQ(main.PanelText(panel), "") << panel;
    EXPECT_EQ(main.ConnStatusText().rfind("- ", 0), 0u) << main.ConnStatusText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.Accepted() >= 3; }, kWait)) << relay.Accepted();
    EXPECT_EQ(client.logins, 0);
    EXPECT_TRUE(client.boxes.empty());
    EXPECT_NE(main.ConnStatusText().find("Соединение с сервером разорвано"), std::string::npos)
        << main.ConnStatusText();
    relay.SetMode(testenv::Relay::Mode::Forward);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Registered(); }, kWait));
    EXPECT_EQ(client.logins, 1);
}

// Settings from the login dialog: after their OK the connection is made
// again and the login dialog comes back, and the user logs in: at the
// first login, when the settings leave SSL for a plain session (as a user
// sent there does), and at the login after a disconnect, when the
// reconnection of a registered session runs while the settings are open.
enum class SettingsWhen { FirstLogin, LeavingSsl, AfterADisconnect };

class LoginSettings : public LiveConnection, public ::testing::WithParamInterface<SettingsWhen> {};

TEST_P(LoginSettings, TheLoginDialogComesBackAfterThem) {
    const SettingsWhen when = GetParam();
    if (when == SettingsWhen::LeavingSsl) UseTls("trader", "trader");
    const int settingsAt = when == SettingsWhen::AfterADisconnect ? 2 : 1;
    int dialogs = 0, settingsShown = 0, settingsLooks = 0;
    client.answerFirst = [&](QWidget& modal) {
        if (auto* dlg = qobject_cast<TPasswordDlg*>(&modal); dlg && dialogs + 1 == settingsAt && !settingsShown) {
            ++dialogs;
            dlg->ButtonSettings->click();
            return true;
        }
        if (auto* dlg = qobject_cast<TConnDlg*>(&modal)) {
            // A person takes a while over the settings: long enough for an
            // automatic attempt to be made meanwhile, if one were.
            if (++settingsLooks < 40 && !client.Main().Engine().connection.IsConnected()) return true;
            ++settingsShown;
            if (when == SettingsWhen::LeavingSsl) dlg->SSLSession->setChecked(false);
            dlg->accept();
            return true;
        }
        if (qobject_cast<TPasswordDlg*>(&modal)) ++dialogs;  // answered as a user does, below
        return false;
    };
    client.Start(port);
    if (when == SettingsWhen::AfterADisconnect) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Registered(); }, kWait));
        ASSERT_TRUE(client.WaitLoaded());
        client.Main().Engine().connection.MIDisconnectClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settingsShown == 1; }, kWait));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsShown == 1 && Registered(); }, kWait)) << dialogs;
    EXPECT_EQ(dialogs, settingsAt + 1);
}

std::string SettingsWhenName(const ::testing::TestParamInfo<SettingsWhen>& info) {
    switch (info.param) {
    case SettingsWhen::FirstLogin: return "FirstLogin";
    case SettingsWhen::LeavingSsl: return "LeavingSsl";
    default: return "AfterADisconnect";
    }
}

INSTANTIATE_TEST_SUITE_P(When, LoginSettings,
                         ::testing::Values(SettingsWhen::FirstLogin, SettingsWhen::LeavingSsl,
                                           SettingsWhen::AfterADisconnect),
                         SettingsWhenName);

// A key made with a former password (the login password was changed
// since): the key's own password is asked for once, the session stands,
// and once the server has taken the login password the key is stored
// under it, so that the next login needs no more.
TEST_F(LiveConnection, AKeyOfAFormerPasswordIsOpenedAndStoredUnderTheNewOne) {
    UseTls("trader", "trader-old");
    int asked = 0;
    std::string offer, explanation;
    client.answerFirst = [&](QWidget& modal) {
        if (auto* dlg = qobject_cast<TKeyPasswordDlg*>(&modal)) {
            ++asked;
            explanation = dlg->Explanation->text().toStdString();
            QTest::keyClicks(dlg->Password, "trader-old");
            QTest::keyClick(dlg->Password, Qt::Key_Return);
            return true;
        }
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (box && box->text().startsWith("Ключ trader.p8 открыт своим прежним паролем")) {
            offer = box->text().toStdString();
            box->button(QMessageBox::Yes)->click();
            return true;
        }
        return false;
    };
    client.Start(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Registered(); }, kWait)) << testing::PrintToString(client.boxes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offer.empty() && !client.boxes.empty(); }, kWait));
    EXPECT_EQ(asked, 1);
    // A mistyped password is the likelier cause: it is named first.
    EXPECT_EQ(explanation.rfind("Пароль не подходит к ключу trader.p8: проверьте, верно ли он введен.", 0), 0u)
        << explanation;
    EXPECT_TRUE(Shown("Ключ trader.p8 сохранен под паролем входа."))
        << testing::PrintToString(client.boxes);
    const std::string key = AppDataDir() + "trader.p8";
    EXPECT_TRUE(ReadPrivateKeyFile(key, KeyPassphrase("trader")));
    EXPECT_FALSE(ReadPrivateKeyFile(key, KeyPassphrase("trader-old")));
    EXPECT_FALSE(fileExists(key + ".bak"));
}

// A newbie over TLS with his first password is told a way out that works
// from where he is: his own keys, whose command is there to use.
TEST_F(LiveConnection, TheNewbieOverTlsIsToldAPathThatWorks) {
    UseTls("newbie", "newbie");
    client.nick = client.password = "newbie";
    client.Start(port);
    const std::string advice = InitialPasswordOverSslText(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(advice); }, kWait)) << testing::PrintToString(client.boxes);
    TMainForm& main = client.Main();
    EXPECT_NE(advice.find("\"" + Str(582) + "\" → \"" + Str(587) + "\""), std::string::npos) << advice;
    main.ClockTimerEvent();
    EXPECT_TRUE(main.Action("MISSL")->isEnabled());
    EXPECT_TRUE(main.Action("MIGenOwnKeys")->isEnabled());
}

// What the status bar says while a connection has no login answer.
struct BarWithoutLogin {
    int connection = 0;  // which of the relay's connections
    int state = 0;       // the connection's state
    std::string load, session;
    bool green = false;
};

// Whether the panel shows any of the green of a load just ended.
bool Green(QWidget& panel) {
    const QImage image = panel.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.green() > 90 && c.red() < 60 && c.blue() < 60) return true;
    return false;
}

// A login cancelled during its first load, then "Установить", then garbage
// in the TLS handshake of that login, and the automatic reconnection's
// login: until a login answer arrives the status bar says that nobody is
// logged in. The load
// panel says nothing (not that a load runs, nor in the green of one just
// ended); before the login is sent the last panel says only that the user
// is not logged in, and after it, the session being set up and its stage.
// The load of the login that stands at last ends in that green, with the
// run's traffic report.
TEST_F(LiveConnection, ACancelledLoginLeavesNoLoadOnTheStatusBar) {
    UseTls("trader", "trader");
    // The first load never ends: a group the terminal asks for is never answered.
    simulator.Call([](sim::Server& s) { s.DefaultFaults().silentGroups.insert(4); });
    testenv::Relay relay(port, testenv::Relay::Mode::Forward);
    std::vector<BarWithoutLogin> bars;
    int dialogs = 0, atDialog = 0;
    auto look = [&] {
        TMainForm& main = client.Main();
        const int state = main.Engine().connection.ConnState();
        // Until the login answer of the connection arrives.
        if (!main.Engine().connection.IsConnected() || main.Engine().facts.Session().loggedIn) return;
        main.ClockTimerEvent();  // a tick of the clock now
        auto* panel = main.findChild<QWidget*>("Panel4");
        bars.push_back({relay.Accepted(), state, main.LoadStatusText(), main.ConnStatusText(), panel && Green(*panel)});
    };
    client.answerFirst = [&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal); box && box->text().startsWith("Отменить вход?")) {
            box->button(QMessageBox::Yes)->click();
            return true;
        }
        if (qobject_cast<TPasswordDlg*>(&modal) && ++dialogs > 1) {
            look();
            ++atDialog;
        }
        return false;  // then answered as a user does
    };
    client.Start(relay.Port());
    TMainForm& main = client.Main();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Registered() && main.PleaseWaitWindow()->isVisible(); }, kWait));
    main.PleaseWaitWindow()->CancelBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.PanelText(4) == DisconnectedText; }, kWait));
    simulator.Call([](sim::Server& s) { s.DefaultFaults().silentGroups.clear(); });
    relay.SetMode(testenv::Relay::Mode::GarbageIntoTls);
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, look);
    looking.start(10);
    main.Engine().connection.MIConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Registered() && client.WaitLoaded(0); }, kWait))
        << testing::PrintToString(client.boxes);
    looking.stop();
    EXPECT_EQ(relay.Accepted(), 3) << "the first login, the one that met the garbage, the one that stands";
    const std::string failed = "Не удалось установить SSL-соединение с сервером.";
    EXPECT_TRUE(std::any_of(client.boxes.begin(), client.boxes.end(),
                            [&](const std::string& box) { return box.rfind(failed, 0) == 0; }))
        << testing::PrintToString(client.boxes);
    // The login after the cancel asks; the reconnection's asks again only
    // when the garbage was met inside the session's set-up, before the
    // login went out (which of the two comes first is the network's
    // timing).
    EXPECT_TRUE(atDialog == 1 || atDialog == 2) << atDialog;
    ASSERT_TRUE(std::any_of(bars.begin(), bars.end(), [](const BarWithoutLogin& b) { return b.state == 2; }));
    for (const BarWithoutLogin& bar : bars) {
        const std::string where = "connection " + std::to_string(bar.connection) + ", state " + std::to_string(bar.state);
        EXPECT_EQ(bar.load, "") << where;
        EXPECT_FALSE(bar.green) << where;
        if (bar.state == 2)
            EXPECT_EQ(bar.session, "Соединение установлено, вход не выполнен") << where;
        else
            EXPECT_NE(bar.session, "Соединение установлено, вход не выполнен") << where;
    }
    // The load of the login that stands is the one that ends, once in the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.LoadStatusText() == Str(790); }, kWait)) << main.LoadStatusText();
    auto* panel = main.findChild<QWidget*>("Panel4");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Green(*panel));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return simulator.Call([](sim::Server& s) {
                const auto session = s.Session(s.SessionOfNick("trader"));
                return session && session->counters.lastTraffic >= 0;
            });
        },
        kWait))
        << "the run's traffic report";
}

}  // namespace liveconnection
