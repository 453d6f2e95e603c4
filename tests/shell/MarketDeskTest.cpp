// The main window as the trading objects reach it: the transit alert on the
// status bar, the events' sounds by their switches, the options they read,
// the quotation window's caption, the firm's direct quotation that Buy and
// Sell take from the active window, and the current instrument, which the
// window forgets as soon as the instrument goes, alone or with its group.
#include <gtest/gtest.h>

#include <QMenuBar>

#include <functional>
#include <string>
#include <vector>

#include "grids/GridHost.h"
#include "market/DirQuots.h"
#include "market/MarketHost.h"
#include "shell/GridChild.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"
#include "shell/StatusTexts.h"
#include "tests/shell/ShellFixture.h"

namespace {

// The tests act through MarketDesk() and check what comes back against the window, the settings
// and the fake engine that ShellFixture holds, so a call and its effect are seen from both ends.
class MarketDeskTest : public ShellFixture {};

TEST_F(MarketDeskTest, TheWindowIsTheDeskWhileItLives) {
    LogIn(utTrader);
    main->UpdateMenuItems();
    EXPECT_EQ(MarketDesk().CurInstr(), nullptr);
    options.TranMsg = true;
    EXPECT_TRUE(MarketDesk().TransitMsg());
    EXPECT_TRUE(MarketDesk().ShowBest());
    // The desk answers true before the trigger and false after it, with no other call in between,
    // so its answer follows the menu command.
    A("MIShowBest")->trigger();
    EXPECT_FALSE(MarketDesk().ShowBest());
    // TranMsg is still true in the options here, so the false that follows cannot come from them:
    // it shows that the desk no longer asks the window.
    main.reset();
    // The stand-in again: nothing reaches a window that is gone.
    EXPECT_FALSE(MarketDesk().TransitMsg());
}

TEST_F(MarketDeskTest, ATransitOrderBlinksTheBarGreenWithItsTextUntilTheLongTimerEnds) {
    LogIn(utTrader);
    main->ClockTimerEvent();
    MarketDesk().TransitAlert();
    EXPECT_EQ(main->PanelText(4), NewTransitText);
    // The set byte is the middle one, so the value means green in RGB and in BGR order alike.
    EXPECT_EQ(main->AlertColor(), 0x008000u);
    EXPECT_TRUE(Timer("TranTimer").isActive());
    EXPECT_TRUE(Timer("Timer2").isActive());
    // The clock's ticks leave the text while the bar blinks.
    main->ClockTimerEvent();
    EXPECT_EQ(main->PanelText(4), NewTransitText);
    // The handler is called directly, which spares the test the real wait; ending the long timer
    // must also stop TranTimer.
    main->Timer2Timer();
    EXPECT_FALSE(Timer("TranTimer").isActive());
}

// While nobody is logged in the user's sheets and favourites are neither
// read nor written: the sections in the file are those of the user before.
TEST_F(MarketDeskTest, TheUsersSheetsAndFavouritesRestWhileNobodyIsLoggedIn) {
    LogIn(utTrader);
    settings->SetUser("trader");
    GridChildFactory factory;
    factory.Attach(*main);
    IGridHost& grid = *factory.GridHost();
    ASSERT_TRUE(grid.SaveIDInstrInTab("Equities", 5));
    MarketDesk().SaveFavouriteInstr(5, true);
    // The mark goes straight into the file, under a section that starts with the user name set
    // above and with the instrument id as its key, because the desk is asked here to read it.
    ASSERT_TRUE(settings->IniFile().WriteInteger("trader_Selected", "5", 1));
    // These checks prove that the stores do answer for instrument 5 while the user is logged in.
    // Without them the empty answers further down could simply mean that nothing had been stored.
    ASSERT_TRUE(MarketDesk().InstrSelected(5));
    ASSERT_TRUE(MarketDesk().IsFavouriteInstr(5));
    ASSERT_EQ(grid.FindTabOfInstr(5), "Equities");
    ASSERT_EQ(grid.InstrumentSheets().size(), 1u);

    // Just the login flag changes. The settings keep the user name, so the old sections could
    // still be found by name and it is the flag that must hold reads and writes back.
    engine.session.loggedIn = false;
    // Flattens the settings into section/key=value lines, so that comparing two vectors catches a
    // key that was added, removed or changed in any section.
    const auto file = [this] {
        std::vector<std::string> lines;
        TIniFile& ini = settings->IniFile();
        for (const std::string& section : ini.ReadSections())
            for (const std::string& key : ini.ReadSection(section))
                lines.push_back(section + "/" + key + "=" + ini.ReadString(section, key, ""));
        return lines;
    };
    // Taken before the reads below, so a read that wrote something, such as a default, would show
    // in the first comparison of the loop.
    const std::vector<std::string> before = file();
    EXPECT_FALSE(MarketDesk().InstrSelected(5));
    EXPECT_FALSE(MarketDesk().IsFavouriteInstr(5));
    // The text "0" is the answer for an instrument in no tab; the same call gave "Equities" before
    // the logout.
    EXPECT_EQ(grid.FindTabOfInstr(5), "0");
    EXPECT_TRUE(grid.LoadTabs().empty());
    EXPECT_TRUE(grid.InstrumentSheets().empty());
    // Entries ending in ", false" drop whatever their call returns and supply the false
    // themselves, so for them the file comparison is the real check. The others must also answer
    // false, which is how they report that nothing was saved.
    const struct {
        const char* name;
        std::function<bool()> write;  // the answer of those that give one
    } writes[] = {
        {"SaveFavouriteInstr", [] { return MarketDesk().SaveFavouriteInstr(5, false), false; }},
        {"RemoveIDInstrInTab", [] { return MarketDesk().RemoveIDInstrInTab(5), false; }},
        {"SaveTab", [&] { return grid.SaveTab("Bonds", 5); }},
        {"CleanTabPos", [&] { return grid.CleanTabPos(), false; }},
        {"RenameTab", [&] { return grid.RenameTab("Equities", "Shares"); }},
        {"RemoveTab", [&] { return grid.RemoveTab("Equities"), false; }},
        {"SaveIDInstrInTab", [&] { return grid.SaveIDInstrInTab("Forex", 6); }},
    };
    // The writes run one after another against the same snapshot. If one of them changes the file,
    // those after it fail the comparison too, so look at the first name reported.
    for (const auto& w : writes) {
        EXPECT_FALSE(w.write()) << w.name;
        EXPECT_EQ(file(), before) << w.name;
    }
}

struct SoundCase {
    const char* name;
    // Event number counted from 1; the events with a switch and a file are 1 to 8.
    int n;
    bool on;
    // True while the first load is still pending, which silences an event even with its switch on.
    bool firstUpdate;
    bool plays;
};

class MarketDeskSounds : public ShellFixture, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(MarketDeskSounds, PlayTheEventsFileWhenItsSwitchIsOn) {
    const SoundCase& c = GetParam();
    // Pointers to members let the loop below reach the numbered fields by index: entry i belongs
    // to event i + 1, so the order in both arrays matters.
    bool MainFormSettings::*on[] = {&MainFormSettings::Snd1, &MainFormSettings::Snd2, &MainFormSettings::Snd3,
                                    &MainFormSettings::Snd4, &MainFormSettings::Snd5, &MainFormSettings::Snd6,
                                    &MainFormSettings::Snd7, &MainFormSettings::Snd8};
    std::string MainFormSettings::*file[] = {&MainFormSettings::SndFile1, &MainFormSettings::SndFile2,
                                             &MainFormSettings::SndFile3, &MainFormSettings::SndFile4,
                                             &MainFormSettings::SndFile5, &MainFormSettings::SndFile6,
                                             &MainFormSettings::SndFile7, &MainFormSettings::SndFile8};
    // The switches are set alike but the file names differ, so a sound taken from the wrong slot
    // shows: event 7 uses index 6 and must play event7.wav.
    for (int i = 0; i < 8; ++i) {
        options.*on[i] = c.on;
        options.*file[i] = "event" + std::to_string(i + 1) + ".wav";
    }
    engine.session.firstUpdatePending = c.firstUpdate;
    MarketDesk().PlaySound(c.n);
    // The whole list is compared, so playing the right file twice fails as well as playing a wrong
    // one or none.
    const std::vector<std::string> expected =
        c.plays ? std::vector<std::string>{"event" + std::to_string(c.n) + ".wav"} : std::vector<std::string>{};
    EXPECT_EQ(player.played, expected);
}

// Numbers 0 and 9 lie just outside the range and run with the switches on and no load pending, so
// their silence can come from the number alone.
INSTANTIATE_TEST_SUITE_P(Cases, MarketDeskSounds,
                         ::testing::Values(SoundCase{"Deal", 1, true, false, true},
                                           SoundCase{"Transit", 7, true, false, true},
                                           SoundCase{"Last", 8, true, false, true},
                                           SoundCase{"SwitchedOff", 3, false, false, false},
                                           SoundCase{"DuringTheFirstLoad", 2, true, true, false},
                                           SoundCase{"NoSuchEvent", 0, true, false, false},
                                           SoundCase{"PastTheLast", 9, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

//! The captions a stub window was given, in order.
std::vector<std::string> Captions(IGridWindow* grid) {
    // Stays empty for a null window or one that is not a StubGrid. Other log lines are skipped, so
    // unrelated notices do not disturb the comparison.
    std::vector<std::string> captions;
    if (auto* stub = dynamic_cast<StubGrid*>(grid))
        for (const std::string& line : stub->log)
            if (line.starts_with("fixing ") || line.starts_with("auction ")) captions.push_back(line);
    return captions;
}

// A quotation line's caption reaches the quotation window of its group, and
// no other window; an empty one gives the window its own title back.
TEST_F(MarketDeskTest, TheCaptionReachesTheQuotationWindowOfItsGroupAlone) {
    Root(300, wtQuots);
    Root(301, wtQuots);
    // Sent before a window is open: it must do no harm and must not be kept for later, which is
    // why the expected list below holds the fixing line once.
    MarketDesk().SetQuotCaption(300, "разница: 1 500, шаг: 0.0100", true);
    IGridWindow* quotes = main->OpenChild(wtQuots, FindGroup(300));
    IGridWindow* others = main->OpenChild(wtQuots, FindGroup(301));
    IGridWindow* orders = main->OpenChild(wtOrders);
    ASSERT_TRUE(quotes && others && orders);
    MarketDesk().SetQuotCaption(300, "разница: 1 500, шаг: 0.0100", true);
    MarketDesk().SetQuotCaption(300, "(15:30:00 - время закрытия)", false);
    MarketDesk().SetQuotCaption(300, "", false);
    // The flag picks the word in the stub's log, true for fixing and false for auction; an empty
    // caption still arrives, as the prefix with nothing after it.
    EXPECT_EQ(Captions(quotes), (std::vector<std::string>{"fixing разница: 1 500, шаг: 0.0100",
                                                          "auction (15:30:00 - время закрытия)", "auction "}));
    EXPECT_TRUE(Captions(others).empty());
    EXPECT_TRUE(Captions(orders).empty());
}

//! A row of a window type and object type, as the grid windows hold them.
template <TWndType W>
class TypedItem : public ShellItem<W> {
public:
    TypedItem(uint32_t id, TItemGroup* group, uint16_t type) : ShellItem<W>(id, group, "row"), type_(type) {}
    // Answers with the type given to the constructor, so a row can pose as a firm, best or average
    // quotation in a window of either kind.
    uint16_t ObjType() const override { return type_; }

private:
    uint16_t type_;
};

struct DirQuotCase {
    const char* name;
    int wndType;
    uint16_t rowType;  // 0: no current row
    // Whether the desk should hand back the row; when false it must answer null.
    bool taken;
};

class MarketDeskDirQuot : public ShellFixture, public ::testing::WithParamInterface<DirQuotCase> {};

// Buy and Sell take the current row of the active window when that window
// shows direct quotations and the row is a firm's quotation.
TEST_P(MarketDeskDirQuot, IsTheFirmsQuotationOfTheActiveDirectQuotesWindow) {
    const DirQuotCase& c = GetParam();
    TItemGroup* group = Root(400, c.wndType);
    TItem* row = nullptr;
    // The item's template argument has to match the window type of its group. The cast gives both
    // arms of the conditional the common type TItem*.
    if (c.rowType != 0) {
        row = c.wndType == wtDirQuots ? static_cast<TItem*>(new TypedItem<wtDirQuots>(1, group, c.rowType))
                                      : new TypedItem<wtDeals>(1, group, c.rowType);
        ASSERT_EQ(group->Add(row), 0);
    }
    // Opened first so that the next window becomes the active one. It holds the same row, so in
    // the AnotherWindowsRow case a desk that searched the open windows for a direct quotation
    // would find it here and fail.
    auto* other = dynamic_cast<StubGrid*>(main->OpenChild(wtDirQuots, Root(401, wtDirQuots)));
    ASSERT_NE(other, nullptr);
    other->current = row;  // a window that is not the active one
    auto* active = dynamic_cast<StubGrid*>(main->OpenChild(c.wndType, group));
    ASSERT_NE(active, nullptr);
    active->current = row;
    ASSERT_EQ(main->ActiveGrid(), active);
    EXPECT_EQ(MarketDesk().ActiveFirmDirQuot(), c.taken ? row : nullptr);
}

// The best and average rows differ from the first case in row type alone, and the last case in
// window type alone, so each half of the condition is tested by itself.
INSTANTIATE_TEST_SUITE_P(Cases, MarketDeskDirQuot,
                         ::testing::Values(DirQuotCase{"AFirmsQuotation", wtDirQuots, TFirmDirQuot::Type, true},
                                           DirQuotCase{"TheBestRow", wtDirQuots, TBestDirQuot::Type, false},
                                           DirQuotCase{"TheAverageRow", wtDirQuots, TAvgDirQuot::Type, false},
                                           DirQuotCase{"NoCurrentRow", wtDirQuots, 0, false},
                                           DirQuotCase{"AnotherWindowsRow", wtDeals, TFirmDirQuot::Type, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarketDeskTest, NoWindowNoQuotation) { EXPECT_EQ(MarketDesk().ActiveFirmDirQuot(), nullptr); }

class MarketDeskCurrent : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        LogIn(utTrader);
        sector = Root(5001, wtInstruments);
        kztk = NewInstrument(5001, 2001, "KZTK");
        hsbk = NewInstrument(5001, 2002, "HSBK");
        main->OpenChild(wtInstruments, sector);
        // Buying is allowed before the menu is updated, so the actions menu is hidden below for
        // want of a current instrument and not for want of the right.
        engine.instrumentFacts.canBuy = true;
        main->UpdateMenuItems();
        ASSERT_FALSE(A("MActions")->isVisible());
        // No menu update follows, so a menu that is visible in the tests was brought up by this
        // call.
        MarketDesk().SetCurInstr(kztk);
        ASSERT_EQ(main->CurInstr(), kztk);
        ASSERT_EQ(MarketDesk().CurInstr(), kztk);
    }
    TItemGroup* sector = nullptr;
    // Nothing resets these pointers. Once a test has removed the row or the group they may be
    // compared but not followed.
    TItem* kztk = nullptr;
    TItem* hsbk = nullptr;
};

TEST_F(MarketDeskCurrent, BringsUpTheActionsMenu) {
    EXPECT_TRUE(A("MActions")->isVisible());
    EXPECT_TRUE(A("MActions")->isEnabled());
}

TEST_F(MarketDeskCurrent, AnotherInstrumentGoingLeavesIt) {
    // The instrument that goes shares its group with the current one, so the window must look at
    // the item itself and not just at the group.
    sector->DeleteById(2002, true);
    EXPECT_EQ(main->CurInstr(), kztk);
}

TEST_F(MarketDeskCurrent, IsForgottenWhenItGoes) {
    sector->DeleteById(2001, true);
    EXPECT_EQ(main->CurInstr(), nullptr);
    EXPECT_EQ(MarketDesk().CurInstr(), nullptr);
    Settle();
    // The engine still allows buying, so the empty command list shows that the click stopped for
    // lack of an instrument.
    main->MIBuyClick();
    EXPECT_TRUE(engine.commands.empty());
}

TEST_F(MarketDeskCurrent, IsForgottenWhenItsGroupGoes) {
    // No row is deleted by id here, yet the window must still let go of its instrument, or it
    // would keep a pointer to a row that went with the group.
    delete sector;
    ForgetRoot(sector);
    EXPECT_EQ(main->CurInstr(), nullptr);
    Settle();
    main->MIBuyClick();
    EXPECT_TRUE(engine.commands.empty());
}

}  // namespace
