// Every command a user can click reaches its work. The program logs in to the
// simulator's demo market as each kind of user, opens every window the View
// menu offers and the sub-windows of every instrument, and walks each row of
// each grid window with the main window's menus and tool buttons and the
// grid window's own menus built as they would be shown.
//   - Of the main window an entry or button that is visible and enabled
//     must reach a handler registered for its command (a command without
//     one is disabled, but the entries that have no work at all), and the
//     order commands a dialog of the current instrument.
//   - A grid window's item menus run the current item's own operations,
//     which do their work or nothing: an entry they show is enabled, but
//     where a rule of the window decides (adding and deleting, the deals'
//     reports, the users' commands and properties, the properties of an
//     empty window).
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "market/Instrument.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"

namespace {

struct UserCase {
    const char* nick;
    int kind;
};

std::string Name(const QObject* o) { return o->objectName().toStdString(); }

//! The main window's own menus (the active grid window's item menu joins
//! the bar as well and is walked with its window).
constexpr const char* kMainMenus[] = {"MConnection", "MView", "MActions", "MOptions", "MWindow", "MHelp"};

//! Every action of a menu and of its submenus, the submenus' own left out.
void Entries(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            Entries(a->menu(), out);
        else
            out.push_back(a);
    }
}

bool Clickable(const QAction* a) { return a->isVisible() && a->isEnabled(); }

class MenuWalk : public ::testing::TestWithParam<UserCase> {
protected:
    void SetUp() override {
        testenv::StartDemo(simulator, port);
        client.nick = client.password = GetParam().nick;
        // Every instrument is selected: their orders, deals and quotations load.
        std::string selected = "[" + client.nick + "_Selected]\n";
        for (int id = 2001; id <= 2008; ++id) selected += std::to_string(id) + "=1\n";
        client.Start(port, selected);
        ASSERT_TRUE(client.WaitLoaded()) << client.nick;
        ASSERT_EQ(int(UserType()), GetParam().kind);
    }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }
    TMainForm& Main() { return client.Main(); }

    //! Opens every window that the enabled View entries open, then the
    //! sub-windows of every listed instrument.
    void OpenEverything() {
        Main().UpdateMenuItems();
        for (const char* view : {"MIMarkets", "MISectors", "MIGroups", "MIInstrs", "MICurrs", "MICashAcc", "N14",
                                 "MIPosAcc", "PosAccOperation", "MIUsers", "MIFirms", "MIOrgans", "MIFavouriteInstrs",
                                 "MIOrders", "MIDelOrds", "MIDeals", "MIRepoInfo", "N4", "N7", "N6", "N5", "N51",
                                 "N19", "N13", "N10", "MIMsgs", "MISchedule", "MIHistory", "MIDepoMsg"})
            if (QAction* a = Main().Action(view); a && Clickable(a)) a->trigger();
        const TWndInfo* instruments = TableWndInfo(wtInstruments, false);
        ASSERT_NE(instruments, nullptr);
        for (int i = 0; i < instruments->Count(); ++i)
            if (TItem* instrument = instruments->Item(i))
                for (int k = 0; k < instrument->SubGroupCount() && k < 10; ++k)
                    if (TItemGroup* group = instrument->SubGroup(k)) Main().ShowChild(group->WndType(), group, 0, 0);
        QTest::qWait(50);
    }

    //! What of the main window a user can click and reaches no work.
    std::vector<std::string> MainUnhandled() {
        TMainForm& main = Main();
        main.UpdateMenuItems();
        main.MenuActionsSetup();
        std::vector<QAction*> entries;
        for (const char* menu : kMainMenus) Entries(main.findChild<QMenu*>(menu), entries);
        for (QAction* a : main.actions()) entries.push_back(a);
        std::vector<std::string> bad;
        for (QAction* a : entries)
            if (Clickable(a) && !main.Commands().Has(Name(a)) && !main.WithoutWork(Name(a))) bad.push_back(Name(a));
        QList<QToolButton*> buttons =
            main.findChild<QToolBar*>("SpeedPanel")->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        for (const char* strip : {"ShowMessage", "ShowMessage2"}) buttons.push_back(main.findChild<QToolButton*>(strip));
        for (QToolButton* b : buttons)
            if (!Name(b).starts_with("qt_") && b->isVisibleTo(&main) && b->isEnabled() && !main.Commands().Has(Name(b)))
                bad.push_back(Name(b));
        // The order commands open the current instrument's dialogs.
        const bool instrument = dynamic_cast<const TInstrument*>(main.CurInstr()) != nullptr;
        const char* const orderEntries[] = {"MIBuy", "MISell", "MIDirOrder", "MIRepoOrder"};
        const char* const buttonsOf[] = {"BuyBtn", "SellBtn", "DirOrderBtn", "RepoOrderBtn"};
        for (size_t i = 0; i < std::size(orderEntries); ++i) {
            const bool on = Clickable(main.Action(orderEntries[i])) || main.Button(buttonsOf[i])->isEnabled();
            if (on && !instrument) bad.push_back(std::string(orderEntries[i]) + " without an instrument");
        }
        return bad;
    }

    //! What of a grid window's item menus shows disabled where no rule of
    //! the window decides.
    static std::vector<std::string> GridDisabled(TMDIChild& w) {
        std::vector<std::string> bad;
        for (const char* name : {"MM1Item", "PopupMenu1"}) {
            auto* menu = w.findChild<QMenu*>(name);
            if (!menu) continue;
            Q_EMIT menu->aboutToShow();
            std::vector<QAction*> entries;
            Entries(menu, entries);
            for (QAction* a : entries)
                if (a->isVisible() && !a->isEnabled() && !Ruled(w, Name(a).substr(3)))
                    bad.push_back(Name(a) + " of window type " + std::to_string(w.WndType()));
        }
        return bad;
    }

    //! The entries whose enabling a rule of the window decides.
    static bool Ruled(const TMDIChild& w, const std::string& entry) {
        if (entry == "Del" || entry.starts_with("SubWin")) return true;
        if (entry == "Add") return w.WndType() == wtUsers;
        if (entry == "Opt") return w.ItemCount() == 0 || w.WndType() == wtUsers;
        if (entry.starts_with("Other") && entry.find('_') == std::string::npos) {
            const int n = std::stoi(entry.substr(5));
            if (w.WndType() == wtDeals && (n == 3 || n == 4)) return true;
            if (w.WndType() == wtUsers && n >= 7 && n <= 9) return true;
        }
        return false;
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    uint16_t port = 0;
    testenv::LiveClient client;
};

TEST_P(MenuWalk, CommandsReachTheirWorkAndItemEntriesShowEnabled) {
    OpenEverything();
    TMainForm& main = Main();
    EXPECT_EQ(MainUnhandled(), std::vector<std::string>{}) << "no window active";
    const std::vector<TChildFrame*> frames = main.GridFrames();
    ASSERT_GE(frames.size(), 10u);
    for (TChildFrame* frame : frames) {
        auto* w = dynamic_cast<TMDIChild*>(frame->Grid());
        ASSERT_NE(w, nullptr);
        main.MdiArea()->setActiveSubWindow(frame);
        const int rows = std::max(1, w->ItemCount());
        for (int row = 0; row < rows; ++row) {
            if (w->ItemCount() > 0) w->SetCurrentRow(row);
            const std::string where = "window type " + std::to_string(w->WndType()) + ", row " + std::to_string(row);
            EXPECT_EQ(GridDisabled(*w), std::vector<std::string>{}) << where;
            EXPECT_EQ(MainUnhandled(), std::vector<std::string>{}) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(UserKinds, MenuWalk,
                         ::testing::Values(UserCase{"trader", utTrader}, UserCase{"broker", utBroker},
                                           UserCase{"itrader", utItrader}, UserCase{"conf", utConfirming},
                                           UserCase{"admin", utAdmin}, UserCase{"oper", utOperator},
                                           UserCase{"root", utRoot}),
                         [](const auto& info) { return std::string(info.param.nick); });

}  // namespace
