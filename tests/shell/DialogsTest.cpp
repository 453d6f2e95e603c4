// The connection settings dialog filled from the settings and applied back
// (with its log lines), the key folder that a cancelled choice empties, and
// the message strip's lists.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "shell/ConnDlg.h"
#include "shell/MessageStrip.h"
#include "shell/ShellSeams.h"
#include "tests/support/TestEnv.h"
#include "ui/QtControls.h"

namespace {

// Holds one settings object and one dialog. A test fills the dialog from the settings, edits its
// controls as a user would and applies them back, then checks the settings, the returned changes
// and the captured log.
class ConnDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSeams();
        // KeysStore and DISK_DIR are globals that the dialog works with, so they get known values
        // here and TearDown sets them again for the tests that follow.
        KeysStore = 0;
        DISK_DIR = "/home/u/keys/";
        o.Host = "10.0.0.1";
        o.Port = "1530";
        // Server numbers count from 1 and the buttons from 0, so 6 is BHost[5], the test server.
        o.nhost = 6;
        o.SSLSession = false;
        o.UseProxy = false;
        o.SocksHost = "127.0.0.1";
        o.SocksPort = "1080";
        o.ProxyLogin = "me";
        o.ProxyPass = "pw";
        // Both callbacks are set before the dialog is filled, because filling it already reports
        // an interval.
        dlg.OnIntervalChange = [this](int ms) { intervals.push_back(ms); };
        dlg.OnKeyStore = [this](int store) { stores.push_back(store); };
    }
    void TearDown() override {
        ResetSeams();
        KeysStore = 1;
        DISK_DIR.clear();
    }
    // The 5 is the interval in force, the same as the tests give to FillConnDlg, so an untouched
    // interval field counts as unchanged.
    ConnDlgChanges Apply() { return ApplyConnDlg(dlg, o, 5); }

    testenv::FakeSystemLog log;
    // Source of the fill and target of the apply: after Apply it holds the new values, and a
    // second Apply compares against those.
    MainFormSettings o;
    TConnDlg dlg;
    std::vector<int> intervals, stores;
};

TEST_F(ConnDlgTest, FilledFromTheSettingsWithTheTestServerChosen) {
    // The last argument tells whether a connection is up; false leaves the address fields open for
    // editing.
    FillConnDlg(dlg, o, 5, false);
    EXPECT_TRUE(dlg.BHost[5]->isChecked());
    EXPECT_EQ(dlg.PageControl1->currentIndex(), 1);
    EXPECT_EQ(dlg.Host->text(), "10.0.0.1");
    EXPECT_EQ(dlg.Interval->text(), "5");
    EXPECT_EQ(dlg.Dir->text(), "/home/u/keys/");
    EXPECT_TRUE(dlg.WaitFirstUpd->isChecked());
    EXPECT_FALSE(dlg.WaitFirstUpd->isEnabled());
    EXPECT_FALSE(dlg.AutoReconnect->isVisible());
    // No built-in addresses in this build.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.HostN[i]->text(), "") << i;
    // Filling the dialog is not a choice of key store, so nothing may be reported for it.
    EXPECT_TRUE(stores.empty());
    // The field holds seconds and the callback gets milliseconds: 5 becomes 5000.
    EXPECT_EQ(intervals.back(), 5000);
}

TEST_F(ConnDlgTest, WhileConnectedTheAddressPortAndSslStayAsTheyAre) {
    FillConnDlg(dlg, o, 5, true);
    EXPECT_FALSE(dlg.Host->isEnabled());
    EXPECT_FALSE(dlg.Port->isEnabled());
    EXPECT_FALSE(dlg.SSLSession->isEnabled());
    EXPECT_FALSE(dlg.RadioGroupKeys->isEnabled());
}

// Choosing the test server takes the address from the Host field, which still holds the saved one,
// so the comparison finds no difference and nothing is logged.
TEST_F(ConnDlgTest, ConfirmingTheTestServerUntouchedKeepsTheHostAndChangesNoAddress) {
    FillConnDlg(dlg, o, 5, false);
    const ConnDlgChanges changes = Apply();
    EXPECT_FALSE(changes.addressChanged);
    EXPECT_FALSE(changes.intervalChanged);
    EXPECT_EQ(o.Host, "10.0.0.1");
    EXPECT_EQ(o.nhost, 6);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ConnDlgTest, ChangesAreLoggedAndAChangedAddressAsksForAConnection) {
    FillConnDlg(dlg, o, 5, false);
    // The blanks are deliberate: the stored host is trimmed, while the log line quotes the text as
    // typed, which gives two spaces after "to" and one at the end.
    dlg.Host->setText(" 10.0.0.2 ");
    dlg.Port->setText("1531");
    dlg.Interval->setText("9");
    const ConnDlgChanges changes = Apply();
    EXPECT_TRUE(changes.addressChanged);
    EXPECT_TRUE(changes.intervalChanged);
    EXPECT_EQ(changes.newInterval, 9);
    EXPECT_EQ(o.Host, "10.0.0.2");
    EXPECT_EQ(o.Port, "1531");
    // Compares the whole list, so the order counts as well: interval, host, port.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"User has changed the refresh interval from 5 to 9 sec.",
                                                   "User has changed the host address from 10.0.0.1 to  10.0.0.2 ",
                                                   "User has changed the port number from 1530 to 1531"}));
}

// A settings file that names a built-in server (or none, as a new one
// does) in a build without built-in addresses: that server is chosen, and OK
// takes its empty address as the host, which fails at the next connection.
struct BuiltInCase {
    int nhost;
    // The server number expected after the fill, counted from 1; a number that names no server
    // falls back to 1.
    int chosen;
};
// ConnDlgTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConnDlgBuiltIn : public ConnDlgTest, public ::testing::WithParamInterface<BuiltInCase> {};

TEST_P(ConnDlgBuiltIn, ItsEmptyAddressIsChosenAndTaken) {
    const BuiltInCase& c = GetParam();
    // Has to be set before FillConnDlg, which picks the button from it.
    o.nhost = c.nhost;
    FillConnDlg(dlg, o, 5, false);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(dlg.BHost[i]->isEnabled()) << i;
        // Exactly one of the six may be checked: for chosen 3 that is i == 2.
        EXPECT_EQ(dlg.BHost[i]->isChecked(), i == c.chosen - 1) << i;
    }
    EXPECT_EQ(dlg.PageControl1->currentIndex(), 0);
    // The Host field keeps the saved address although it is not the one chosen, so the empty host
    // after Apply comes from the built-in server's own field.
    EXPECT_EQ(dlg.Host->text(), "10.0.0.1");
    const ConnDlgChanges changes = Apply();
    EXPECT_TRUE(changes.addressChanged);
    EXPECT_EQ(o.Host, "");
    // The fallback is stored too: a settings value of 0 or 7 is 1 from now on.
    EXPECT_EQ(o.nhost, c.chosen);
    EXPECT_EQ(log.lines, std::vector<std::string>{"User has changed the host address from 10.0.0.1 to "});
}

// 0 and 7 lie outside the range 1 to 6 and end at server 1. Number 6 is left out because the test
// server has an address of its own.
INSTANTIATE_TEST_SUITE_P(Servers, ConnDlgBuiltIn,
                         ::testing::Values(BuiltInCase{0, 1}, BuiltInCase{1, 1}, BuiltInCase{3, 3}, BuiltInCase{5, 5},
                                           BuiltInCase{7, 1}));

// OK takes any text: nothing is validated, and a port that is none fails
// only when the next connection is opened.
struct PortCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* port;
    bool proxy;
    const char* proxyPort;
};
class ConnDlgPorts : public ConnDlgTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(ConnDlgPorts, OkTakesAnyText) {
    const PortCase& c = GetParam();
    // Stands in for the real message boxes, so a warning would be recorded here and not wait for a
    // user.
    testenv::FakeMessageBoxes boxes;
    FillConnDlg(dlg, o, 5, false);
    dlg.Port->setText(QString::fromUtf8(c.port));
    dlg.UseProxy->setChecked(c.proxy);
    dlg.SocksPORT->setText(QString::fromUtf8(c.proxyPort));
    // The dialog must be on screen before the click, or the later check that it is hidden would
    // pass without OK closing it.
    dlg.show();
    dlg.OKBtn->click();
    EXPECT_EQ(dlg.result(), TDlg::mrOk);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(boxes.shown.empty());
    Apply();
    // Blanks go only at the ends: " 1530 " is stored as "1530", while "10 80" keeps its inner one.
    EXPECT_EQ(o.Port, QString::fromUtf8(c.port).trimmed().toStdString());
    EXPECT_EQ(o.SocksPort, QString::fromUtf8(c.proxyPort).trimmed().toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ConnDlgPorts,
    ::testing::Values(PortCase{"good", " 1530 ", true, "1080"}, PortCase{"letters", "abc99999", false, ""},
                      PortCase{"tooLarge", "70000", false, ""}, PortCase{"empty", "", false, ""},
                      PortCase{"proxyPort", "1530", true, "10 80"}, PortCase{"proxyPortUnused", "1530", false, "nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnDlgTest, OnlyTheProxyPasswordChangedStillAsksForAConnection) {
    FillConnDlg(dlg, o, 5, false);
    dlg.proxy_pass->setText("new");
    // The proxy's data counts as part of the address: host and port are the same, yet a new
    // connection is needed.
    EXPECT_TRUE(Apply().addressChanged);
    EXPECT_EQ(o.ProxyPass, "new");
    // The password must leave no trace in the log, not even a line saying that it changed.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ConnDlgTest, AStoredAuthorisationStaysTickedWithTheProxyOffUntilTheUserUnticksTheProxy) {
    o.UseProxy = false;
    // An unusual but possible pair of settings: authorisation on while the proxy is off. Filling
    // the dialog must not lose it.
    o.UseAuth = true;
    FillConnDlg(dlg, o, 5, false);
    EXPECT_TRUE(dlg.useAuth->isChecked());
    EXPECT_FALSE(dlg.useAuth->isEnabled());
    // A ticked authorisation opens its login and password, whatever the proxy box.
    EXPECT_TRUE(dlg.proxy_login->isEnabled());
    EXPECT_TRUE(dlg.proxy_pass->isEnabled());
    // Confirmed untouched: nothing changed, so no connection is asked for.
    EXPECT_FALSE(Apply().addressChanged);
    EXPECT_TRUE(o.UseAuth);

    // The user's own click on the proxy box does untick it.
    dlg.UseProxy->setChecked(true);
    EXPECT_TRUE(dlg.useAuth->isEnabled());
    EXPECT_TRUE(dlg.proxy_login->isEnabled());
    // Switching the proxy off clears the authorisation box through the change signal, which the
    // fill with the proxy already off did not do.
    dlg.UseProxy->setChecked(false);
    EXPECT_FALSE(dlg.useAuth->isChecked());
    // The first Apply left UseAuth true in the settings, so false is a change now, although
    // UseProxy is off both times.
    EXPECT_TRUE(Apply().addressChanged);
    EXPECT_FALSE(o.UseAuth);
}

TEST_F(ConnDlgTest, AnIntervalOfZeroStopsTheOrderTimerInsteadOfRacingIt) {
    FillConnDlg(dlg, o, 5, false);
    dlg.Interval->setText("0");
    dlg.Interval->setText("-3");
    dlg.Interval->setText("x");
    // The field reports at each change of its text, without waiting for OK. The 5000 comes from
    // the fill; "0", "-3" and "x" each give 0, so -3 never turns into -3000.
    EXPECT_EQ(intervals, (std::vector<int>{5000, 0, 0, 0}));
}

// The key folder becomes the field with "/" after it: a cancelled choice
// empties the field, and OK then makes the key folder "/".
TEST_F(ConnDlgTest, ACancelledFolderChoiceEmptiesTheKeyFolder) {
    FillConnDlg(dlg, o, 5, false);
    // Confirmed as filled: the field's folder gets its "/" all the same.
    Apply();
    // The fill shows the folder with its slash and Apply adds another: "/home/u/keys/" becomes
    // "/home/u/keys//".
    EXPECT_EQ(DISK_DIR, "/home/u/keys//");
    // Replaces the folder picker, so that ChangeDirClick gets its answer without opening a window.
    Seams().folder = [](QWidget*, const QString&, const QString&) { return QString("/srv/keys"); };
    dlg.ChangeDirClick();
    EXPECT_EQ(dlg.Dir->text(), "/srv/keys");
    Apply();
    EXPECT_EQ(DISK_DIR, "/srv/keys/");
    // A null string is what Qt's folder dialog returns when the user cancels.
    Seams().folder = [](QWidget*, const QString&, const QString&) { return QString(); };
    dlg.ChangeDirClick();
    EXPECT_EQ(dlg.Dir->text(), "");
    Apply();
    EXPECT_EQ(DISK_DIR, "/");
}

TEST_F(ConnDlgTest, TheKeyStoreSwitchesAtOnceEvenWhenTheDialogIsCancelled) {
    // SSL has to be on here, because with SSL off the password box stays disabled whichever key
    // store is chosen.
    o.SSLSession = true;
    FillConnDlg(dlg, o, 5, false);
    EXPECT_FALSE(dlg.CheckBoxPasswEq->isEnabled());
    EXPECT_TRUE(dlg.CheckBoxPasswEq->isChecked());
    dlg.RadioGroupKeys->SetItemIndex(1);
    // No Apply has run, so the report comes straight from the radio group and a later Cancel
    // cannot take it back.
    EXPECT_EQ(stores, std::vector<int>{1});
    EXPECT_TRUE(dlg.CheckBoxPasswEq->isEnabled());
    EXPECT_FALSE(dlg.ChangeDir->isEnabled());
    dlg.SSLSession->click();  // SSL off: the token's own password is out of question
    EXPECT_FALSE(dlg.CheckBoxPasswEq->isEnabled());
    EXPECT_TRUE(dlg.CheckBoxPasswEq->isChecked());
}

TEST_F(ConnDlgTest, ClickingTheTestServersFieldChoosesIt) {
    // A build with a second built-in address.
    dlg.HostN[1]->setText("10.9.9.9");
    // Number 2 is button index 1, the one whose address was just filled in.
    o.nhost = 2;
    FillConnDlg(dlg, o, 5, false);
    EXPECT_TRUE(dlg.BHost[1]->isEnabled());
    EXPECT_TRUE(dlg.BHost[1]->isChecked());
    dlg.HostClick();
    // The choice is exclusive, so checking button 5 has to release button 1.
    EXPECT_TRUE(dlg.BHost[5]->isChecked());
    EXPECT_FALSE(dlg.BHost[1]->isChecked());
}

TEST_F(ConnDlgTest, TextsFollowTheLanguage) {
    LangRus = 0;
    // The language is a global that SetTexts reads when called; changing LangRus alone does not
    // alter the captions of a dialog already made.
    dlg.SetTexts();
    EXPECT_EQ(dlg.windowTitle().toStdString(), Str(478));
    EXPECT_EQ(dlg.CheckBoxPasswEq->text(), "Token for one ID");
    EXPECT_EQ(dlg.RadioGroupKeys->Items(), (QStringList{"Diskette", "IKey"}));
    LangRus = 1;
    dlg.SetTexts();
    EXPECT_EQ(dlg.RadioGroupKeys->Items(), (QStringList{"Файл", "IKey"}));
}

TEST(DialogFilterTest, TurnsTheBarSeparatedFormIntoQts) {
    // The bars separate pairs of a name and its patterns. The patterns lose their semicolons and
    // go into brackets, and the pairs are joined by ";;".
    EXPECT_EQ(DialogFilter("Sound files|*.mid; *.wav; *.mp3|All files|*.*"),
              "Sound files (*.mid *.wav *.mp3);;All files (*.*)");
    // The name already shows its pattern, which must not appear twice.
    EXPECT_EQ(DialogFilter("Registry files (*.zarq)|*.zarq"), "Registry files (*.zarq)");
}

// ---------------------------------------------------------------- the message strip

TEST(StripLists, AMessageThatIsGoneLeavesTheStripAtTheNextPass) {
    // The braces of an entry give its id, whether it is available, whether it is critical, and its
    // text.
    StripLists lists;
    EXPECT_FALSE(lists.Collect({{1, true, false, "one"}, {2, true, false, "two"}}));
    EXPECT_EQ(lists.Shown().size(), 2u);
    // Deleted: no longer among the messages.
    lists.Collect({{2, true, false, "two"}});
    ASSERT_EQ(lists.Shown().size(), 1u);
    EXPECT_EQ(lists.Shown()[0].id, 2u);
    // Logout: all gone.
    lists.Collect({});
    EXPECT_TRUE(lists.Empty());
}

TEST(StripLists, CriticalMessagesScrollAloneUntilTheyGo) {
    StripLists lists;
    // True here, where an available critical message came in. The result is not the same as
    // ShowsCritical, as a pass may return false while the red list is still showing.
    EXPECT_TRUE(lists.Collect({{1, true, false, "plain a"}, {2, true, true, "red"}, {3, true, false, "plain b"}}));
    EXPECT_TRUE(lists.ShowsCritical());
    ASSERT_EQ(lists.Shown().size(), 1u);
    EXPECT_EQ(lists.Shown()[0].text, "red");
    // Message 2 keeps its critical flag but is no longer available. That empties the red list, and
    // the two plain messages come back.
    EXPECT_FALSE(lists.Collect({{1, true, false, "plain a"}, {2, false, true, "red"}, {3, true, false, "plain b"}}));
    EXPECT_FALSE(lists.ShowsCritical());
    EXPECT_EQ(lists.Shown().size(), 2u);
}

// A message whose critical flag changes keeps its place in the list it
// stands in and joins the other one: it then stands in both, and leaves both
// only when it is no longer available.
TEST(StripLists, AMessageWhoseFlagChangesJoinsTheOtherListAsWell) {
    StripLists lists;
    EXPECT_FALSE(lists.Collect({{1, true, false, "one"}, {2, true, false, "two"}}));
    EXPECT_TRUE(lists.Collect({{1, true, true, "one"}, {2, true, false, "two"}}));
    ASSERT_EQ(lists.Shown().size(), 1u);
    EXPECT_EQ(lists.Shown()[0].id, 1u);
    EXPECT_FALSE(lists.Collect({{1, true, false, "one"}, {2, true, false, "two"}}));
    EXPECT_TRUE(lists.ShowsCritical()) << "the red list keeps it";
    ASSERT_EQ(lists.Shown().size(), 1u);
    EXPECT_EQ(lists.Shown()[0].id, 1u);
    // Availability is what removes it: the flag was already off in the pass before, and the red
    // list kept the message.
    lists.Collect({{1, false, false, "one"}, {2, true, false, "two"}});
    EXPECT_FALSE(lists.ShowsCritical());
    ASSERT_EQ(lists.Shown().size(), 1u);
    EXPECT_EQ(lists.Shown()[0].id, 2u) << "gone from the plain list too";
}

TEST(StripLists, ListsEachMessageOnceInTheOrderItCame) {
    StripLists lists;
    std::vector<StripEntry> messages;
    for (uint32_t i = 1; i <= 1000; ++i) messages.push_back({i, true, false, "m" + std::to_string(i)});
    lists.Collect(messages);
    // The second pass brings the same ids again. Appending without looking them up would give 2000
    // entries.
    lists.Collect(messages);
    ASSERT_EQ(lists.Shown().size(), 1000u);
    EXPECT_EQ(lists.Shown().front().id, 1u);
    EXPECT_EQ(lists.Shown().back().id, 1000u);
}

TEST(MessageStrip, ScrollsOnePixelAStepAndTakesTheNextMessageWhenOneHasLeft) {
    TMessageStrip strip;
    // The width sets how many steps a text needs to cross the strip, since it moves one pixel a
    // step.
    strip.resize(100, 25);
    strip.Lists().Collect({{1, true, false, "A"}, {2, true, false, "B"}});
    strip.Step();
    EXPECT_EQ(strip.ShownText(), "A");
    // The limit of 200 ends the loop even if the text never changes; the next check then fails and
    // the test does not hang.
    for (int i = 0; i < 200 && strip.ShownText() == "A"; ++i) strip.Step();
    EXPECT_EQ(strip.ShownText(), "B");
    // The lists are emptied while "B" is still the text shown, and the next step has to drop it.
    strip.Lists().Collect({});
    strip.Step();
    EXPECT_EQ(strip.ShownText(), "");
    strip.repaint();
}

}  // namespace
