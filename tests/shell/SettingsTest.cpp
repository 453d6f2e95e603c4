/*
 * Checks TSettings against a settings file on disk and against fakes for the main window and its
 * child windows. A typical test logs a user in through ProgramRun, changes options, sheets,
 * placements or marks, saves, and then reads the file through Disk() or starts a second ProgramRun
 * on the same file. ConfigSetup ties the variables to a MainFormSettings, and to the globals
 * LangRus, KeysStore and DISK_DIR, so it has to come before any load or save. The placement and
 * sheet ordering functions are also tested on their own, without a file.
 */
#include "shell/Settings.h"

#include <algorithm>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "core/Folders.h"
#include "core/Str.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace {

// Values for FakeHost::userType. Its default of 0 means that no user kind is known yet, and
// SetUser refuses to work then.
constexpr int kTrader = 3, kBroker = 6, kITrader = 7;

// A desktop window reduced to its key, type and placement. The counters tell a placement that was
// never applied from one that was applied with equal values.
struct FakeChild : ISettingsChild {
    FakeChild(std::string k, int t, WindowPlacement p = {}) : key(std::move(k)), type(t), placement(p) {}
    std::string WindowKey() const override { return key; }
    int WndType() const override { return type; }
    WindowPlacement Placement() const override { return placement; }
    void SetPlacement(const WindowPlacement& p) override {
        placement = p;
        ++applied;
    }
    void SaveLayout() override { ++layouts; }
    std::string key;
    int type;
    WindowPlacement placement;
    int applied = 0, layouts = 0;
};

// The main window's side of the settings. The answers come from public fields, so a test can
// change the session between two calls; what the settings ask to be shown is recorded in shown and
// transitChecks.
struct FakeHost : ISettingsHost {
    int UserType() const override { return userType; }
    std::string LoginNick() const override { return nick; }
    bool LoggedIn() const override { return loggedIn; }
    // The list is handed over even when the result is false, so a test can check that the caller
    // goes by the result.
    bool Instruments(std::vector<InstrumentMarks>& list) const override {
        list = instruments;
        return haveInstruments;
    }
    std::vector<ISettingsChild*> Children() const override { return children; }
    bool DesktopRestored() const override { return desktopRestored; }
    void ShowChild(int wndType) override { shown.push_back(wndType); }
    void ShowTransitIfNeed() override { ++transitChecks; }

    int userType = 0;
    std::string nick;
    bool loggedIn = false;
    bool haveInstruments = true;
    // True by default, so that SaveUser stores the windows; a test sets it to false to act out a
    // logout before the desktop was brought back.
    bool desktopRestored = true;
    std::vector<InstrumentMarks> instruments;
    std::vector<ISettingsChild*> children;
    std::vector<int> shown;
    int transitChecks = 0;
};

// Holds negative as well as positive coordinates, so a round trip through the file also checks the
// sign.
WindowPlacement SamplePlacement() {
    WindowPlacement p;
    p.flags = 2;
    p.showCmd = 1;
    p.ptMinPosition = {-1, -1};
    p.ptMaxPosition = {-8, -30};
    p.rcNormalPosition = {10, 20, 610, 420};
    return p;
}

// A program run: the store, the main window's values and a session.
struct ProgramRun {
    // The settings keep a pointer to host. Members are destroyed in reverse order, host and
    // options before settings, so nothing in the TSettings destructor may use either of them.
    ProgramRun() { settings->SetHost(&host); }
    // The order matters. The host must know the nick and kind before SetUser asks for them, and
    // ConfigSetup must have bound the variables to options before LoadSystem and SetUser fill
    // them. Nothing is saved at the end of a run unless the test asks for it.
    void Login(const std::string& nick, int kind) {
        host.nick = nick;
        host.userType = kind;
        host.loggedIn = true;
        settings->ConfigSetup(options);
        settings->LoadSystem();
        settings->SetUser(nick);
    }
    std::unique_ptr<TSettings> settings = std::make_unique<TSettings>();
    MainFormSettings options;
    FakeHost host;
};

// Loading settings writes to process-wide globals, so the fixture puts their former values back
// after each test; otherwise the outcome of one test would depend on those before it.
class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override {
        LangRus = savedLang_;
        KeysStore = savedKeys_;
        DISK_DIR = savedDiskDir_;
    }
    // Opens the file anew at each call, so a check sees what has reached the disk and not what a
    // TSettings holds in memory.
    static TIniFile Disk() { return TIniFile(TSettings::DefaultFileName()); }

private:
    testenv::DataHome home_;
    // Taken while the fixture is built, before the test body or a load can change the globals.
    int savedLang_ = LangRus, savedKeys_ = KeysStore;
    std::string savedDiskDir_ = DISK_DIR;
};

// Constructing the object is enough to create the file. With no user set, the section names carry
// no nick prefix.
TEST_F(SettingsTest, CreatesTheFileEmptyInTheDataFolder) {
    TSettings s;
    EXPECT_EQ(TSettings::DefaultFileName(), AppDataDir() + "ZARQ.ini");
    // Filled beforehand, so the empty result below must come from the read.
    std::string bytes = "x";
    ASSERT_TRUE(ReadWholeFile(TSettings::DefaultFileName(), bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(s.DesktopSection(), "Desktop");
    EXPECT_EQ(s.TabsSection(), "Tabs");
}

TEST_F(SettingsTest, DefaultsOfAnEmptyFile) {
    TSettings s;
    MainFormSettings o;
    // Neither this 0 nor the 7 below is a default, so finding 1 in both globals later proves that
    // the load assigned them.
    LangRus = 0;
    KeysStore = 7;
    s.ConfigSetup(o);
    s.LoadSystem();
    // Loading the list directly from a section that does not exist gives the per-user defaults
    // without a host, which SetUser would need for the kind and the nick.
    s.UserList.Load("nobody");
    EXPECT_EQ(o.Port, "1530");
    EXPECT_EQ(o.User, "");
    EXPECT_EQ(o.SocksHost, "127.0.0.1");
    EXPECT_EQ(o.SocksPort, "1080");
    EXPECT_EQ(o.ProxyLogin, "ProxyLogin");
    EXPECT_EQ(o.ProxyPass.size(), 9u);
    EXPECT_EQ(KeysStore, 1);
    EXPECT_EQ(DISK_DIR, AppDataDir());
    EXPECT_EQ(LangRus, 1);
    EXPECT_TRUE(o.AutoReconnect && o.WaitFirstUpd && o.USBPasswdTheSame && o.SSLSession && o.AutoMode);
    EXPECT_FALSE(o.UseProxy || o.UseAuth);
    EXPECT_EQ(o.UpdateTime, 5);
    EXPECT_EQ(o.SndReset, 0);
    EXPECT_EQ(o.SndFile7, WorkDir() + "Sounds/train.wav");
    // The base is process-wide, so it is set only around the second load and cleared before the
    // check. The options loaded earlier keep their path under WorkDir().
    SetSoundBase("/opt/zarq/bin/");
    TSettings other;
    MainFormSettings shipped;
    other.ConfigSetup(shipped);
    other.UserList.Load("nobody");
    SetSoundBase({});
    EXPECT_EQ(shipped.SndFile7, "/opt/zarq/bin/Sounds/train.wav");
    EXPECT_FALSE(o.TranMsg || o.Depozit || o.ColorsGrig || o.MO || o.ORD);
    // The TLS session reaches old servers unless the user narrows it.
    EXPECT_EQ(o.Ssl.cipherList, "DEFAULT:@SECLEVEL=2");
    EXPECT_EQ(o.Ssl.minProtocol, "TLSv1.2");
    EXPECT_EQ(o.Ssl.maxProtocol, "");
    EXPECT_EQ(o.Ssl.serverName, "") << "the host";
    // No telephone numbers are made up for the staff's notice.
    EXPECT_EQ(o.TradingPhones, "");
    // These counts and the key positions below pin what ConfigSetup registers. A variable added,
    // dropped or moved there needs a matching change here.
    EXPECT_EQ(s.SystemList.Count(), 25);
    EXPECT_EQ(o.TokenModule, "opensc-pkcs11.so");
    EXPECT_EQ(o.TokenAdminPassword, "") << "no factory password is made up";
    // A special value for "no place stored" is needed because negative coordinates are valid:
    // another test stores -5 and expects it back.
    EXPECT_EQ(o.OrdDlgTop, NoOrdDlgPlace);
    EXPECT_EQ(o.OrdDlgLeft, NoOrdDlgPlace);
    EXPECT_EQ(s.UserList.Count(), 30);
    EXPECT_EQ(s.SystemList[0].Key, "Host");
    EXPECT_EQ(s.UserList[1].Key, "LanguageRus");
}

// Saves values that differ from the defaults in one run and loads them in a second one with fresh
// options. Numbers, flags, text and the three globals each take part.
TEST_F(SettingsTest, EveryVariableKindSurvivesARestart) {
    {
        ProgramRun r;
        r.Login("trader7", kTrader);
        r.options.Host = "10.1.2.3";
        r.options.nhost = -3;
        r.options.UseProxy = true;
        r.options.AutoMode = false;
        // Cyrillic text checks that characters outside ASCII come back unchanged.
        r.options.ProxyPass = "секрет";
        r.options.UpdateTime = 42;
        r.options.Snd4 = false;
        r.options.SndFile2 = "/opt/sounds/sell.wav";
        r.options.ORD = true;
        r.options.OrdDlgTop = 77;
        r.options.OrdDlgLeft = -5;
        LangRus = 0;
        KeysStore = 0;
        DISK_DIR = "/home/u/keys/";
        r.settings->SaveSystem();
        r.settings->SaveUser();
    }
    // The globals outlive the first run, so they are moved away from the saved values; without
    // this the checks would pass even if the second run loaded nothing.
    LangRus = 1;
    KeysStore = 1;
    DISK_DIR.clear();
    ProgramRun r;
    r.Login("trader7", kTrader);
    EXPECT_EQ(r.options.Host, "10.1.2.3");
    EXPECT_EQ(r.options.nhost, -3);
    EXPECT_TRUE(r.options.UseProxy);
    EXPECT_FALSE(r.options.AutoMode);
    EXPECT_EQ(r.options.ProxyPass, "секрет");
    EXPECT_EQ(r.options.UpdateTime, 42);
    EXPECT_FALSE(r.options.Snd4);
    // Not touched by the test. It shows that switching Snd4 off did not reach the neighbouring
    // flag.
    EXPECT_TRUE(r.options.Snd5);
    EXPECT_EQ(r.options.SndFile2, "/opt/sounds/sell.wav");
    // The test does not set this either. After a login as kTrader it is 2, whereas the defaults
    // test, which has no host, gets 0.
    EXPECT_EQ(r.options.SndReset, 2);
    EXPECT_TRUE(r.options.ORD);
    EXPECT_EQ(r.options.OrdDlgTop, 77);
    EXPECT_EQ(r.options.OrdDlgLeft, -5);
    EXPECT_EQ(LangRus, 0);
    EXPECT_EQ(KeysStore, 0);
    EXPECT_EQ(DISK_DIR, "/home/u/keys/");
    EXPECT_EQ(Disk().ReadString("trader7", "LanguageRus", ""), "0");
}

// LoadVar and SaveVar handle one variable of the System section without going through a list. The
// variable works on counter through its pointer, so each load changes counter directly.
TEST_F(SettingsTest, SingleVariablesOfSectionSystem) {
    TSettings s;
    int32_t counter = 0;
    TIntVar reference(s.IniFile(), "Reference", &counter, 1);
    s.LoadVar(reference);
    // The key is not in the file yet, so the default 1 given to the variable replaces the 0.
    EXPECT_EQ(counter, 1);
    counter = 77;
    s.SaveVar(reference);
    EXPECT_EQ(Disk().ReadInteger("System", "Reference", 0), 77);
    // counter still holds 77 here, so the 1 expected below shows that unreadable text assigns the
    // default and does not just leave the old value.
    s.IniFile().WriteString("System", "Reference", "seventy");
    s.LoadVar(reference);
    EXPECT_EQ(counter, 1);  // not a number: the default
}

// A settings file that is there but cannot be read: the defaults are used,
// the user is told so, and the file is never written over.
TEST_F(SettingsTest, UnreadableFileGivesTheDefaultsAndStaysAsItIs) {
    // The message is compared in Russian, so the language is fixed before the settings are opened.
    LangRus = 1;
    testenv::TempDir dir;
    const std::string utf16 = dir.path() + "ZARQ.ini";
    // The length is passed because the text contains zero bytes, and a plain C string would end at
    // the first. The mark of 2 bytes and 15 characters of 2 bytes each make 32.
    const std::string bytes("\xFF\xFE[\0S\0y\0s\0t\0e\0m\0]\0\n\0P\0o\0r\0t\0=\0" "9\0", 32);
    ASSERT_TRUE(WriteFileAtomically(utf16, bytes));
    TSettings s(utf16);
    const std::string problem = s.ReadProblem();
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test. The wording after the reason stays open.
    EXPECT_EQ(problem.rfind("Не удалось прочитать файл настроек " + utf16 + ": это не текст", 0), 0u) << problem;
    EXPECT_NE(problem.find("Используются настройки по умолчанию"), std::string::npos) << problem;
    MainFormSettings o;
    s.ConfigSetup(o);
    s.LoadSystem();
    EXPECT_EQ(o.Port, "1530");
    // A changed value gives SaveSystem something to write, so unchanged bytes afterwards mean that
    // the save was held back.
    o.Port = "1600";
    s.SaveSystem();
    std::string after;
    ASSERT_TRUE(ReadWholeFile(utf16, after));
    EXPECT_EQ(after, bytes);

    // A folder in its place says so too; a file that reads says nothing.
    testenv::TempDir other;
    ASSERT_TRUE(MakeDir(other.path() + "ZARQ.ini"));
    EXPECT_NE(TSettings(other.path() + "ZARQ.ini").ReadProblem(), "");
    // new.ini does not exist before this call: a missing file is an ordinary first start and no
    // read problem.
    EXPECT_EQ(TSettings(other.path() + "new.ini").ReadProblem(), "");
}

// One kind of user and what a first login must give it. The window keys are compared as a
// sequence, so their order counts.
struct NewUserCase {
    const char* name;
    int kind;
    std::vector<std::string> windows;
    // True for the kinds whose default windows include 23, which is the one the settings ask the
    // host to show.
    bool opensTransit;
};

class FirstLoginTest : public SettingsTest, public ::testing::WithParamInterface<NewUserCase> {};

// Logs in a nick that the file does not know and checks the sections written for it: the
// variables, the five sheets and the windows of the user's kind.
TEST_P(FirstLoginTest, CreatesTheUsersSectionsWithDefaults) {
    const NewUserCase& c = GetParam();
    ProgramRun r;
    r.Login("nick1", c.kind);
    TIniFile disk = Disk();
    EXPECT_TRUE(disk.SectionExists("nick1"));
    EXPECT_EQ(disk.ReadString("nick1", "UpdateTime", ""), "5");
    EXPECT_EQ(disk.ReadString("nick1", "LanguageRus", ""), "1");
    // The section holds one key for each variable of the user list, including those still at their
    // defaults.
    EXPECT_EQ(disk.ReadSection("nick1").size(), size_t(r.settings->UserList.Count()));
    EXPECT_EQ(r.settings->LoadTabs(), (std::vector<std::string>{"Equities", "Forex", "Futures", "Repo", "TBills"}));
    const char* sheets[] = {"Equities", "Forex", "Futures", "Repo", "TBills"};
    // The stored number is the sheet's position from 0; the -1 would betray a missing key.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(disk.ReadInteger("nick1_Tabs", sheets[i], -1), i);
    EXPECT_EQ(disk.ReadSection("nick1_Desktop_View"), c.windows);
    for (const auto& key : c.windows) EXPECT_TRUE(r.settings->IsDesktopWindow(key));
    EXPECT_TRUE(r.settings->DesktopWindowList.empty());  // read before the defaults were written
    EXPECT_TRUE(r.host.shown.empty());

    // The first full update ends: the default windows are to be opened.
    r.settings->SetUser("");
    EXPECT_EQ(r.settings->DesktopWindowList, c.windows);
    // Of the default windows only 23 is requested from the host; the others are just left in
    // DesktopWindowList.
    EXPECT_EQ(r.host.shown, c.opensTransit ? std::vector<int>{23} : std::vector<int>{});
    // Counts the calls of the whole run, those made during the login included.
    EXPECT_EQ(r.host.transitChecks, c.opensTransit ? 2 : 0);
    r.settings->SetUser("");
    EXPECT_EQ(r.host.shown.size(), c.opensTransit ? 1u : 0u);  // once only
}

// The function at the end names each instance after its kind instead of a number. gtest accepts
// only letters and digits there, and no two names may be equal.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FirstLoginTest,
    ::testing::Values(NewUserCase{"Broker", kBroker, {"14", "15", "23", "29", "30", "4", "33"}, true},
                      NewUserCase{"InternetTrader", kITrader, {"14", "23", "4", "8", "33"}, true},
                      NewUserCase{"Trader", kTrader, {"14", "15", "29", "30", "4", "33"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The nick alone names the section of variables; the others add an underscore and a suffix. Sheets
// share this pattern, so "Forex" becomes trader7_Forex, and a sheet called "Tabs" would land in
// the section of positions.
TEST_F(SettingsTest, PerUserSectionNames) {
    ProgramRun r;
    r.Login("trader7", kTrader);
    EXPECT_EQ(r.settings->UserSection(), "trader7");
    EXPECT_EQ(r.settings->DesktopSection(), "trader7_Desktop");
    EXPECT_EQ(r.settings->DesktopViewSection(), "trader7_Desktop_View");
    EXPECT_EQ(r.settings->SelectedSection(), "trader7_Selected");
    EXPECT_EQ(r.settings->FavouritesSection(), "trader7_FavouriteSelect");
    EXPECT_EQ(r.settings->TabsSection(), "trader7_Tabs");
    EXPECT_EQ(r.settings->SheetSection("Forex"), "trader7_Forex");
}

// SetUser needs a user kind and a nick, the latter from its argument or from the host. Each call
// here lacks one of them and must leave the current user empty.
TEST_F(SettingsTest, SetUserIsRefusedWithoutAUserKindOrANick) {
    ProgramRun r;
    r.settings->ConfigSetup(r.options);
    r.settings->SetUser("trader7");  // no user kind yet
    EXPECT_EQ(r.settings->CurrentUser(), "");
    r.host.userType = kTrader;
    r.settings->SetUser("");  // no login nick either
    EXPECT_EQ(r.settings->CurrentUser(), "");
    // A refused call must not write the default sections either.
    EXPECT_TRUE(Disk().ReadSections().empty());
}

TEST_F(SettingsTest, SameNickTwiceChangesNothing) {
    ProgramRun r;
    r.Login("trader7", kTrader);
    // Serves as a witness: a second load of the user's section would bring back the 5 written at
    // login.
    r.options.UpdateTime = 99;  // unsaved change in memory
    const auto before = Disk().ReadSections();
    r.settings->SetUser("trader7");
    EXPECT_EQ(r.options.UpdateTime, 99);
    EXPECT_EQ(Disk().ReadSections(), before);
    // The empty nick works on the login nick without loading the list again.
    r.settings->SetUser("");
    EXPECT_EQ(r.options.UpdateTime, 99);
    EXPECT_EQ(r.settings->CurrentUser(), "trader7");
    // Another nick loads its own values.
    r.settings->SetUser("other");
    // This nick has no section yet, so it starts with the default 5; the unsaved 99 of the former
    // user is not carried over.
    EXPECT_EQ(r.options.UpdateTime, 5);
    EXPECT_EQ(r.settings->TabsSection(), "other_Tabs");
}

// SaveUser writes only with a login nick present and a current user other than "0". The 5 expected
// in the refused cases is the default stored at login, and -1 would mean that the key is missing.
TEST_F(SettingsTest, SaveUserNeedsALoginNickAndARealUser) {
    ProgramRun r;
    r.Login("0", kTrader);
    r.options.UpdateTime = 9;
    r.settings->SaveUser();
    EXPECT_EQ(Disk().ReadInteger("0", "UpdateTime", -1), 5);
    r.settings->SetUser("trader7");
    // The current user is still trader7; only the host's login nick is gone, and that alone must
    // stop the save.
    r.host.nick.clear();
    // Set once more because the switch to trader7 loaded that user's 5 over the earlier 9.
    r.options.UpdateTime = 9;
    r.settings->SaveUser();
    EXPECT_EQ(Disk().ReadInteger("trader7", "UpdateTime", -1), 5);
    r.host.nick = "trader7";
    r.settings->SaveUser();
    EXPECT_EQ(Disk().ReadInteger("trader7", "UpdateTime", -1), 9);
}

// ---------------------------------------------------------------- placement

TEST(PlacementHexTest, LayoutOfTheFortyFourBytes) {
    WindowPlacement p;
    p.flags = 1;
    p.showCmd = 3;
    p.ptMinPosition = {-1, 2};
    p.rcNormalPosition = {0x10, 0x20, 0x1234, -2};
    const std::string hex = PlacementToHex(p);
    // Eleven 32-bit fields, lowest byte first: the length, flags, showCmd, the two points and the
    // rectangle. The length 2C is 44 bytes, giving 88 digits. 0x1234 is written as 34120000 and -2
    // as FEFFFFFF; the maximised position was not set and gives two zero fields.
    EXPECT_EQ(hex,
              "2C000000" "01000000" "03000000" "FFFFFFFF" "02000000" "00000000" "00000000"
              "10000000" "20000000" "34120000" "FEFFFFFF");
    WindowPlacement back;
    ASSERT_TRUE(PlacementFromHex(hex, back));
    EXPECT_EQ(back, p);
    // Writing gives capital digits, but reading has to accept small ones as well.
    std::string lower = hex;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    ASSERT_TRUE(PlacementFromHex(lower, back));
    EXPECT_EQ(back, p);
}

// Each case breaks one property of a valid text, and all must be refused.
TEST(PlacementHexTest, MalformedTextIsNoPlacement) {
    const std::string good = PlacementToHex(SamplePlacement());
    std::string nonHex = good;
    nonHex[40] = 'G';
    std::string wrongLength = good;
    // The first byte changes from 2C to 28, that is from 44 to 40, while the text keeps its 88
    // digits. Only the check of the length field can catch this.
    wrongLength[0] = '2';
    wrongLength[1] = '8';  // length field 40
    // Of the 88 digits needed, 87 end in half a byte, 86 are a byte short and two more make a byte
    // too many. The last case puts a blank in place of the first digit, so its length is right.
    const std::string cases[] = {"", "0", good.substr(0, 87), good.substr(0, 86), good + "00", nonHex, wrongLength,
                                 " " + good.substr(1)};
    for (const auto& c : cases) {
        WindowPlacement p = SamplePlacement();
        // A marker in the output argument: a failed parse must leave it alone, so a caller can
        // keep what it had.
        p.flags = 99;
        EXPECT_FALSE(PlacementFromHex(c, p)) << c;
        EXPECT_EQ(p.flags, 99) << c;
    }
}

TEST_F(SettingsTest, PlacementsSurviveARestart) {
    FakeChild deals("14", 14, SamplePlacement());
    // Key and type differ here, which shows that the placement is filed under the key. The
    // rectangle below differs too, so mixing up the two windows would be noticed.
    FakeChild quotes("13|55", 13, SamplePlacement());
    quotes.placement.rcNormalPosition = {1, 2, 3, 4};
    {
        ProgramRun r;
        r.Login("trader7", kTrader);
        r.host.children = {&deals, &quotes};
        // Saving the user also stores every child's placement and tells each child once to save
        // its own layout.
        r.settings->SaveUser();
        EXPECT_EQ(deals.layouts, 1);
        EXPECT_EQ(quotes.layouts, 1);
    }
    TIniFile disk = Disk();
    // Saved from the last window to the first; the old view list is replaced.
    EXPECT_EQ(disk.ReadSection("trader7_Desktop_View"), (std::vector<std::string>{"13|55", "14"}));
    EXPECT_EQ(disk.ReadString("trader7_Desktop", "14", ""), PlacementToHex(SamplePlacement()));

    ProgramRun r;
    r.Login("trader7", kTrader);
    // These windows start with blank placements, so whatever they hold after LoadChild came from
    // the file.
    FakeChild deals2("14", 14), quotes2("13|55", 13), orders("15", 15);
    EXPECT_TRUE(r.settings->LoadChild(deals2));
    EXPECT_EQ(deals2.placement, SamplePlacement());
    EXPECT_TRUE(r.settings->LoadChild(quotes2));
    EXPECT_EQ(quotes2.placement.rcNormalPosition, (WindowPlacement::Rect{1, 2, 3, 4}));
    EXPECT_FALSE(r.settings->LoadChild(orders));  // nothing stored: the default tiling applies
    EXPECT_EQ(orders.applied, 0);
    // Filled at login from the view section and in its order, last window first.
    EXPECT_EQ(r.settings->DesktopWindowList, (std::vector<std::string>{"13|55", "14"}));
}

// A login given up (or left) before its load brought the desktop back
// has only a window or two on screen: the desktop saved before stays.
TEST_F(SettingsTest, ALogoutBeforeTheDesktopCameBackKeepsTheSavedOne) {
    FakeChild deals("14", 14, SamplePlacement());
    FakeChild quotes("13|55", 13, SamplePlacement());
    FakeChild orders("15", 15, SamplePlacement());
    {
        ProgramRun r;
        r.Login("trader7", kTrader);
        r.host.children = {&deals, &quotes};
        r.settings->SaveUser();
        // The second save sees only window 15. Had it replaced the view list as the first one did,
        // the list would now hold "15" alone.
        r.host.desktopRestored = false;
        r.host.children = {&orders};
        r.settings->SaveUser();
    }
    EXPECT_EQ(Disk().ReadSection("trader7_Desktop_View"), (std::vector<std::string>{"13|55", "14"}));
}

TEST_F(SettingsTest, StoredPlacementZeroOrMalformedIsNoPlacement) {
    ProgramRun r;
    r.Login("trader7", kTrader);
    TIniFile& ini = r.settings->IniFile();
    // A lone "0" counts as nothing stored, in the same way as broken text.
    ini.WriteString("trader7_Desktop", "14", "0");
    ini.WriteString("trader7_Desktop", "15", "ABC");
    // One byte is cut off the front and two letters are added, so the text still has 88
    // characters; it must be refused for its content, not its size.
    ini.WriteString("trader7_Desktop", "29", PlacementToHex(SamplePlacement()).substr(2) + "ZZ");
    for (const char* key : {"14", "15", "29"}) {
        FakeChild w(key, std::atoi(key));
        EXPECT_FALSE(r.settings->LoadChild(w)) << key;
        // Not placing a window means that SetPlacement is not called at all, so the caller's
        // default tiling stays in force.
        EXPECT_EQ(w.applied, 0) << key;
    }
}

TEST_F(SettingsTest, SomeWindowsAreNeverPlaced) {
    ProgramRun r;
    r.Login("trader7", kTrader);
    // Types 25 and 34 are left out. The third window has the key 77 but the type 34, so it is the
    // type and not the key that decides.
    FakeChild valuation("25", 25, SamplePlacement()), payments("34", 34, SamplePlacement()),
        keyed("77", 34, SamplePlacement());
    for (FakeChild* w : {&valuation, &payments, &keyed}) r.settings->SaveChild(*w);
    TIniFile disk = Disk();
    // A login writes the list of default windows but no placements, so this section would exist
    // only if one of the three had been stored.
    EXPECT_FALSE(disk.SectionExists("trader7_Desktop"));
    for (const char* key : {"25", "34", "77"}) EXPECT_FALSE(r.settings->IsDesktopWindow(key));
}

// ---------------------------------------------------------------- instruments

TEST_F(SettingsTest, SelectedInstruments) {
    ProgramRun r;
    r.Login("trader7", kTrader);
    // The marks are the id, selected and favourite. 101 and 103 are selected; 102 is a favourite
    // only and must stay out of this section.
    r.host.instruments = {{101, true, false}, {102, false, true}, {103, true, true}};
    r.settings->SaveSelected();
    EXPECT_EQ(Disk().ReadSection("trader7_Selected"), (std::vector<std::string>{"101", "103"}));
    EXPECT_TRUE(r.settings->InstrSelected(101));
    EXPECT_FALSE(r.settings->InstrSelected(102));
    // A save replaces the section and does not add to it: 101 and the earlier list go, 103 stays.
    r.host.instruments = {{103, true, false}};
    r.settings->SaveSelected();
    EXPECT_EQ(Disk().ReadSection("trader7_Selected"), std::vector<std::string>{"103"});
    // Without an instrument list nothing is touched.
    r.host.haveInstruments = false;
    // The host now answers that it has no list. A save that cleared the section before asking
    // would lose 103 here.
    r.settings->SaveSelected();
    EXPECT_TRUE(r.settings->InstrSelected(103));
    r.settings->EraseSelected();
    EXPECT_FALSE(Disk().SectionExists("trader7_Selected"));
}

TEST_F(SettingsTest, FavouriteInstruments) {
    ProgramRun r;
    r.Login("trader7", kTrader);
    r.host.instruments = {{101, false, true}, {102, true, false}, {103, false, true}};
    r.settings->SaveFavourites();
    EXPECT_EQ(Disk().ReadSection("trader7_FavouriteSelect"), (std::vector<std::string>{"101", "103"}));
    // IsFavouriteInstr also removes the mark of an instrument that is on no sheet, so 101 is put
    // on one before it is asked about.
    r.settings->SaveIDInstrInTab("Forex", 101);
    EXPECT_TRUE(r.settings->IsFavouriteInstr(101));
    // Favourite but on no sheet: the mark goes.
    EXPECT_FALSE(r.settings->IsFavouriteInstr(103));
    EXPECT_FALSE(Disk().ValueExists("trader7_FavouriteSelect", "103"));
    // 102 was selected but never marked as a favourite.
    EXPECT_FALSE(r.settings->IsFavouriteInstr(102));
    r.settings->SaveFavouriteInstr(104, true);
    // Looked up on disk on purpose: 104 is on no sheet, so asking IsFavouriteInstr would remove
    // the very mark being checked.
    EXPECT_TRUE(Disk().ValueExists("trader7_FavouriteSelect", "104"));
    r.settings->SaveFavouriteInstr(104, false);
    EXPECT_FALSE(Disk().ValueExists("trader7_FavouriteSelect", "104"));
}

TEST_F(SettingsTest, SelectedFavouritesAndSheetsSurviveARestart) {
    {
        ProgramRun r;
        r.Login("trader7", kTrader);
        r.host.instruments = {{5, true, true}, {6, false, true}};
        // Both instruments go on a sheet, since a favourite without one would lose its mark when
        // the second run asks about it.
        r.settings->SaveIDInstrInTab("Repo", 5);
        r.settings->SaveIDInstrInTab("Repo", 6);
        // Neither SaveSelected nor SaveFavourites is called here; SaveUser has to store both kinds
        // of marks itself.
        r.settings->SaveUser();
    }
    ProgramRun r;
    r.Login("trader7", kTrader);
    EXPECT_TRUE(r.settings->InstrSelected(5));
    EXPECT_FALSE(r.settings->InstrSelected(6));
    EXPECT_TRUE(r.settings->IsFavouriteInstr(5));
    EXPECT_TRUE(r.settings->IsFavouriteInstr(6));
    EXPECT_EQ(r.settings->FindTabOfInstr(6), "Repo");
}

// ---------------------------------------------------------------- sheets

// The arrangement as the Windows terminal did it, for valid positions only:
// it swaps each sheet to its position and stalls on a repeated one.
std::vector<std::string> ArrangeByExchanges(std::vector<std::string> names, const std::map<std::string, int>& pos) {
    const int n = int(names.size());
    for (int i = 0; i < n; ++i) {
        for (;;) {
            // The position wanted by the sheet that now stands at i; at() throws if a name has no
            // position.
            const int p = pos.at(names[size_t(i)]);
            if (p == i) break;
            // Puts that sheet in its final place and brings the one from there to i, which the
            // next round examines. With A=1, B=2, C=0, the order goes from A,B,C to B,A,C and then
            // to C,A,B.
            std::swap(names[size_t(i)], names[size_t(p)]);
            // Leaves the round after a move to the last place, even if the newcomer at i is still
            // wrong; a later i repairs it. With A=2, B=0, C=1, i=0 gives C,B,A, and i=1 then moves
            // B to 0 and C to 1.
            if (p == n - 1) break;
        }
    }
    return names;
}

TEST_F(SettingsTest, LoadTabsMatchesTheExchangeArrangementOnEveryPermutation) {
    ProgramRun r;
    r.Login("u", kTrader);
    // Covers the whole loop: 1+2+6+24+120 = 153 arrangements, each with a clean-up and up to five
    // saves.
    TIniFile::Batch inMemory(r.settings->IniFile());
    for (int n = 1; n <= 5; ++n) {
        std::vector<int> perm(static_cast<size_t>(n));
        // next_permutation stops after the last arrangement in ascending order, so only a sorted
        // start visits all of them.
        for (int i = 0; i < n; ++i) perm[size_t(i)] = i;
        do {
            // Drops the five default sheets of the login on the first pass and the previous
            // arrangement on later ones.
            r.settings->CleanTabPos();
            std::vector<std::string> names;
            std::map<std::string, int> pos;
            for (int i = 0; i < n; ++i) {
                const std::string name = "Sheet" + std::to_string(i);
                names.push_back(name);
                pos[name] = perm[size_t(i)];
                ASSERT_TRUE(r.settings->SaveTab(name, perm[size_t(i)]));
            }
            const auto expected = ArrangeByExchanges(names, pos);
            ASSERT_EQ(r.settings->LoadTabs(), expected) << "n=" << n;
            // Checks the reference result too: the sheet at place i must be the one that was given
            // position i.
            for (int i = 0; i < n; ++i) ASSERT_EQ(pos[expected[size_t(i)]], i);
        } while (std::next_permutation(perm.begin(), perm.end()));
    }
}

TEST(OrderTabsTest, RepeatedOrOutOfRangePositionsFollowInFileOrder) {
    using Sheets = std::vector<std::pair<std::string, int32_t>>;
    // Valid positions run from 0 to the number of sheets less one. The first sheet in file order
    // to claim one holds it, unclaimed places close up, and all others follow in file order. For
    // A=1, B=1, C=2, A holds 1, C holds 2, nobody holds 0 and B comes last, giving A, C, B.
    struct Case {
        Sheets sheets;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{{"A", 1}, {"B", 1}, {"C", 0}}, {"C", "A", "B"}},
        {{{"A", 1}, {"B", 1}}, {"A", "B"}},  // both claim 1: A holds it, B follows
        {{{"A", 1}, {"B", 1}, {"C", 2}}, {"A", "C", "B"}},
        {{{"A", 5}, {"B", 0}}, {"B", "A"}},
        {{{"A", -1}, {"B", -1}, {"C", 0}}, {"C", "A", "B"}},
        {{{"A", 2}, {"B", 0}, {"C", 2}}, {"B", "A", "C"}},
        {{{"A", 0}, {"B", 2}}, {"A", "B"}},
        {{{"A", 0}, {"B", 0}, {"C", 0}}, {"A", "B", "C"}},
        {{{"A", INT32_MAX}, {"B", INT32_MIN}, {"C", 1}}, {"C", "A", "B"}},
    };
    for (const auto& c : cases) EXPECT_EQ(OrderTabs(c.sheets), c.expected);
}

TEST_F(SettingsTest, LoadTabsWithRepeatedAndBadPositionsFromTheFile) {
    ProgramRun r;
    r.Login("u", kTrader);
    r.settings->CleanTabPos();
    TIniFile& ini = r.settings->IniFile();
    // Written straight into the section, as SaveTab takes a number and could not store the word
    // used below.
    ini.WriteString("u_Tabs", "Bonds", "1");
    ini.WriteString("u_Tabs", "Shares", "1");
    // A position that is no number does not lose the sheet; it follows the placed ones, as does
    // the 40, which is out of range for five sheets.
    ini.WriteString("u_Tabs", "Odd", "first");
    ini.WriteString("u_Tabs", "Far", "40");
    ini.WriteString("u_Tabs", "Home", "0");
    EXPECT_EQ(r.settings->LoadTabs(), (std::vector<std::string>{"Home", "Bonds", "Shares", "Odd", "Far"}));
}

TEST_F(SettingsTest, RenameMoveAndRemoveSheets) {
    ProgramRun r;
    r.Login("u", kTrader);
    r.settings->SaveIDInstrInTab("Forex", 7);
    r.settings->SaveIDInstrInTab("Forex", 8);
    // A rename moves the section of instruments and the position key to the new name and removes
    // both old ones.
    EXPECT_TRUE(r.settings->RenameTab("Forex", "Валюта"));
    TIniFile disk = Disk();
    EXPECT_FALSE(disk.SectionExists("u_Forex"));
    EXPECT_EQ(disk.ReadSection("u_Валюта"), (std::vector<std::string>{"7", "8"}));
    EXPECT_FALSE(disk.ValueExists("u_Tabs", "Forex"));
    // The 1 is the position Forex had, so the renamed sheet stays in second place.
    EXPECT_EQ(disk.ReadInteger("u_Tabs", "Валюта", -1), 1);
    EXPECT_EQ(r.settings->LoadTabs(), (std::vector<std::string>{"Equities", "Валюта", "Futures", "Repo", "TBills"}));

    // Renaming onto itself, even in another case, keeps the instruments.
    EXPECT_TRUE(r.settings->RenameTab("Валюта", "ВАЛЮТА"));
    // Names are matched without regard to case, Cyrillic included, so both spellings mean one
    // section. A rename that filled the new section and then erased the old one would wipe out the
    // instruments here.
    EXPECT_EQ(Disk().ReadSection("u_Валюта"), (std::vector<std::string>{"7", "8"}));

    // Removed by the former spelling, which still finds the sheet. The gap at position 1 closes in
    // the order read below.
    r.settings->RemoveTab("Валюта");
    disk = Disk();
    EXPECT_FALSE(disk.SectionExists("u_Валюта"));
    EXPECT_EQ(r.settings->LoadTabs(), (std::vector<std::string>{"Equities", "Futures", "Repo", "TBills"}));

    // Without positions there are no sheets to list.
    r.settings->CleanTabPos();
    EXPECT_TRUE(r.settings->LoadTabs().empty());
}

TEST_F(SettingsTest, RenameInAnotherCaseTakesTheNewSpellingAndKeepsTheInstruments) {
    ProgramRun r;
    r.Login("u", kTrader);
    r.settings->SaveIDInstrInTab("Forex", 7);
    // Although both spellings match the same key, the new one has to be stored, since LoadTabs and
    // FindTabOfInstr return the name as it is written in the file.
    EXPECT_TRUE(r.settings->RenameTab("Forex", "FOREX"));
    EXPECT_EQ(r.settings->LoadTabs(), (std::vector<std::string>{"Equities", "FOREX", "Futures", "Repo", "TBills"}));
    EXPECT_EQ(r.settings->FindTabOfInstr(7), "FOREX");
    // The next run sees the new spelling as well.
    ProgramRun again;
    // The first run has saved nothing explicitly and is still alive, so the rename itself must
    // have reached the file.
    again.Login("u", kTrader);
    EXPECT_EQ(again.settings->LoadTabs()[1], "FOREX");
    EXPECT_EQ(again.settings->FindTabOfInstr(7), "FOREX");
}

TEST_F(SettingsTest, SheetsNamedLikeTheUsersOwnSectionsAreRefused) {
    ProgramRun r;
    r.Login("u", kTrader);
    // These are the suffixes of the user's own sections in mixed case. A sheet of such a name
    // would share, for instance, u_Tabs with the positions, so saving, filling and renaming to it
    // are all refused.
    for (const char* name : {"Tabs", "desktop", "Desktop_View", "SELECTED", "FavouriteSelect"}) {
        EXPECT_FALSE(r.settings->SaveTab(name, 5)) << name;
        EXPECT_FALSE(r.settings->SaveIDInstrInTab(name, 1)) << name;
        EXPECT_FALSE(r.settings->RenameTab("Forex", name)) << name;
    }
    EXPECT_EQ(r.settings->LoadTabs().size(), 5u);
    // The refused renames must not have removed the old name on the way.
    EXPECT_TRUE(Disk().ValueExists("u_Tabs", "Forex"));
}

TEST_F(SettingsTest, FindTakesTheLastSheetRemoveTheFirst) {
    ProgramRun r;
    r.Login("u", kTrader);
    // Stored in the order Futures, Equities, Repo, while the sheets stand as Equities, Futures,
    // Repo. The results below follow the order of the sheets, not that of saving.
    r.settings->SaveIDInstrInTab("Futures", 9);
    r.settings->SaveIDInstrInTab("Equities", 9);
    r.settings->SaveIDInstrInTab("Repo", 9);
    EXPECT_EQ(r.settings->FindTabOfInstr(9), "Repo");
    // The text "0", not an empty string, is the answer for an instrument on no sheet.
    EXPECT_EQ(r.settings->FindTabOfInstr(10), "0");
    // One call takes the instrument off one sheet only: first Equities, then Futures at the next
    // call, with Repo left over.
    r.settings->RemoveIDInstrInTab(9);
    EXPECT_FALSE(Disk().ValueExists("u_Equities", "9"));
    EXPECT_TRUE(Disk().ValueExists("u_Futures", "9"));
    r.settings->RemoveIDInstrInTab(9);
    EXPECT_FALSE(Disk().ValueExists("u_Futures", "9"));
    EXPECT_EQ(r.settings->FindTabOfInstr(9), "Repo");
}

// ---------------------------------------------------------------- export and import

TEST_F(SettingsTest, ExportNeedsALoginAndCopiesTheSavedFile) {
    testenv::TempDir out;
    const std::string target = out.path() + "trader7.zarq";
    ProgramRun r;
    // The variables are set up but nobody is logged in, so the export must fail and leave no
    // target file behind.
    r.settings->ConfigSetup(r.options);
    EXPECT_FALSE(r.settings->ExportFile(target));
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile(target, bytes));

    r.Login("trader7", kTrader);
    // Changed in memory only. Finding 17 in the exported copy shows that the export saves the user
    // first.
    r.options.UpdateTime = 17;
    EXPECT_TRUE(r.settings->ExportFile(target));
    ASSERT_TRUE(ReadWholeFile(target, bytes));
    std::string settingsBytes;
    ASSERT_TRUE(ReadWholeFile(TSettings::DefaultFileName(), settingsBytes));
    EXPECT_EQ(bytes, settingsBytes);
    EXPECT_EQ(TIniFile(target).ReadInteger("trader7", "UpdateTime", 0), 17);

    // A target folder that does not exist makes the export report failure.
    EXPECT_FALSE(r.settings->ExportFile(out.path() + "no/such/folder.zarq"));
}

TEST_F(SettingsTest, ImportReplacesTheFileAndLaterWritesGoIntoIt) {
    testenv::TempDir in;
    const std::string source = in.path() + "other.zarq";
    ASSERT_TRUE(WriteFileAtomically(source, "[System]\nPort=2000\n"));
    ProgramRun r;
    r.Login("trader7", kTrader);
    // The import replaces the whole file and merges nothing, so the sections of trader7 disappear
    // with the old content.
    EXPECT_TRUE(r.settings->ImportFile(source));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(TSettings::DefaultFileName(), bytes));
    EXPECT_EQ(bytes, "[System]\nPort=2000\n");
    int32_t counter = 12;
    TIntVar reference(r.settings->IniFile(), "Reference", &counter, 1);
    // Writes through the settings' own TIniFile after the import. Had it kept the old content in
    // memory, this save would bring trader7 back and lose Port=2000.
    r.settings->SaveVar(reference);
    TIniFile disk = Disk();
    EXPECT_EQ(disk.ReadString("System", "Port", ""), "2000");
    EXPECT_EQ(disk.ReadInteger("System", "Reference", 0), 12);
    EXPECT_FALSE(disk.SectionExists("trader7"));
}

TEST_F(SettingsTest, ImportThatCannotCopyReportsFailure) {
    ProgramRun r;
    r.Login("trader7", kTrader);
    std::string before;
    ASSERT_TRUE(ReadWholeFile(TSettings::DefaultFileName(), before));
    testenv::TempDir in;
    EXPECT_FALSE(r.settings->ImportFile(in.path() + "missing.zarq"));
    std::string after;
    ASSERT_TRUE(ReadWholeFile(TSettings::DefaultFileName(), after));
    EXPECT_EQ(after, before);
    // The values held in memory must survive a failed import as well as the file does.
    EXPECT_TRUE(r.settings->IniFile().SectionExists("trader7"));

    // A settings file in a folder that has gone cannot be replaced.
    testenv::TempDir gone;
    // The source is a good file, so the failure below can only come from the side of the target.
    ASSERT_TRUE(WriteFileAtomically(in.path() + "good.zarq", "[System]\n"));
    // The folder sub is not made by the test, so there is no place for the copy.
    TSettings elsewhere(gone.path() + "sub/ZARQ.ini");
    EXPECT_FALSE(elsewhere.ImportFile(in.path() + "good.zarq"));
}

}  // namespace
