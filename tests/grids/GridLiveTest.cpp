// The grid windows of the real program against the simulator's demo market:
// the trader logs in through the real dialog, the first load restores the
// windows, their rows are the simulator's objects, and what the simulator
// creates, changes and deletes afterwards reaches the open grids.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/GridModel.h"
#include "market/Instrument.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/grids/GridFakes.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr int kWait = testenv::LiveClient::WaitMs;

class GridLive : public ::testing::Test {
protected:
    void SetUp() override {
        uint16_t port = 0;
        keys = testenv::StartDemo(simulator, port);
        client.Start(port);
        ASSERT_TRUE(client.WaitLoaded());
    }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }

    //! The open grid window of a type over the whole type, or of a group.
    TMDIChild* Window(int wndType, uint32_t gid = 0) {
        for (TChildFrame* frame : client.Main().GridFrames())
            if (frame->WndType() == wndType && frame->Grid()->GroupKey() == gid)
                return dynamic_cast<TMDIChild*>(frame->Grid());
        return nullptr;
    }
    //! The live objects the simulator keeps of a window type, in the groups
    //! the terminal has refreshed.
    std::set<uint32_t> ServerObjects(int wndType) {
        const auto groups = simulator.Call([&](sim::Server& s) {
            std::map<uint32_t, std::set<uint32_t>> found;
            for (const auto& [gid, g] : s.store().Groups())
                if (g.wnd == wndType) found[gid] = std::set<uint32_t>(g.members.begin(), g.members.end());
            return found;
        });
        std::set<uint32_t> ids;
        for (const auto& [gid, members] : groups)
            if (const TItemGroup* g = FindGroup(gid); g && g->Refresh.stamp != 0 && !g->Refresh.queued && !g->Refresh.inFlight)
                ids.insert(members.begin(), members.end());
        return ids;
    }
    static std::set<uint32_t> Rows(const TMDIChild& w) {
        const auto ids = gridtest::RowIds(w);
        return std::set<uint32_t>(ids.begin(), ids.end());
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    std::map<std::string, uint32_t> keys;
    testenv::LiveClient client;
};

TEST_F(GridLive, TheTradersWindowsShowTheSimulatorsObjects) {
    // Every instrument chosen: their orders and deals come to the open windows.
    std::vector<uint32_t> ids;
    for (int i = 0; i < TableWndInfo(wtInstruments, false)->Count(); ++i)
        ids.push_back(TableWndInfo(wtInstruments, false)->Item(i)->ObjID);
    for (uint32_t id : ids)
        if (TItem* instrument = FindItem(wtInstruments, id)) instrument->SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ServerObjects(wtOrders).empty(); }, kWait));
    for (int type : {wtInstruments, wtOrders, wtDeals}) {
        TMDIChild* w = Window(type);
        ASSERT_NE(w, nullptr) << "the demo trader's window of type " << type;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(*w) == ServerObjects(type); }, kWait))
            << "window type " << type << ": " << Rows(*w).size() << " rows, " << ServerObjects(type).size()
            << " objects";
        EXPECT_EQ(w->Caption().toStdString(), Title(type) + ": " + std::to_string(w->ItemCount()));
    }
    EXPECT_FALSE(Rows(*Window(wtInstruments)).empty());
}

TEST_F(GridLive, WhatTheSimulatorPushesReachesTheOpenGrids) {
    TMDIChild* instruments = Window(wtInstruments);
    ASSERT_NE(instruments, nullptr);
    const uint32_t kztk = keys.at("kztk");
    const int name = ColIndexOf(instruments->Model()->Columns(), 2);
    auto nameOf = [&](uint32_t id) {
        const int row = instruments->Model()->RowOfId(id);
        return row < 0 ? QString() : instruments->Model()->index(row, name).data().toString();
    };
    ASSERT_EQ(nameOf(kztk), "KZTK");
    simulator.Call([&](sim::Server& s) {
        sim::Object& o = *s.store().Find(kztk);
        sim::Values v = o.values;
        v.SetStr(*o.def, o.Field("Name"), "KZTK-NEW");
        sim::Mask m;
        m.Set(o.Field("Name"));
        s.exchange().Set(o, v, m);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(kztk) == "KZTK-NEW"; }, kWait));
    // A new instrument in KZTK's group arrives as a row; its deletion takes it away.
    const uint32_t gid = FindItem(wtInstruments, kztk)->GID;
    const uint32_t fresh = simulator.Call([&](sim::Server& s) {
        const sim::Object& model = *s.store().Find(kztk);
        sim::Values v = sim::Catalogue::Blank(*model.def);
        v.SetStr(*model.def, model.Field("Name"), "AAAA");
        return s.exchange().Put(model.Type(), gid, v).id;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOf(fresh) == "AAAA"; }, kWait));
    EXPECT_EQ(Rows(*instruments), ServerObjects(wtInstruments));
    simulator.Call([&](sim::Server& s) { s.exchange().Remove(fresh); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return instruments->Model()->RowOfId(fresh) < 0; }, kWait));
    EXPECT_EQ(Rows(*instruments), ServerObjects(wtInstruments));
}

// The quotation window of an instrument in the fixing shows the fixing
// caption, in a call auction the auction caption with its close time; back
// in trading it shows its own title again.
TEST_F(GridLive, TheQuotationWindowShowsTheFixingAndAuctionCaptions) {
    TMainForm& main = client.Main();
    const uint32_t kztk = keys.at("kztk");
    auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, kztk));
    ASSERT_NE(instrument, nullptr);
    instrument->SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return instrument->QuotGroup && instrument->QuotGroup->GetCount() > 0; }, kWait));
    main.ShowChild(wtQuots, instrument->QuotGroup);
    TMDIChild* quotes = Window(wtQuots, instrument->QuotGroup->GID);
    ASSERT_NE(quotes, nullptr);
    const QString title = quotes->Caption();
    ASSERT_TRUE(title.startsWith(QString::fromStdString(Title(wtQuots)))) << title.toStdString();
    auto setState = [&](int state, int32_t closeTime) {
        simulator.Call([&](sim::Server& s) {
            sim::Object& o = *s.store().Find(kztk);
            sim::Values v = o.values;
            v.SetInt(*o.def, o.Field("State"), state);
            v.SetInt(*o.def, o.Field("ForcedCloseTime"), closeTime);
            sim::Mask m;
            m.Set(o.Field("State"));
            m.Set(o.Field("ForcedCloseTime"));
            s.exchange().Set(o, v, m);
        });
    };
    setState(12, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quotes->Caption().startsWith("Фиксинг: "); }, kWait))
        << quotes->Caption().toStdString();
    EXPECT_TRUE(quotes->Caption().contains(" : KZTK разница: ")) << quotes->Caption().toStdString();
    setState(25, 15 << 16 | 30 << 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quotes->Caption().startsWith("Аукцион: "); }, kWait))
        << quotes->Caption().toStdString();
    EXPECT_TRUE(quotes->Caption().contains(" : KZTK (15:30:00 - время закрытия, цена - ")) << quotes->Caption().toStdString();
    setState(3, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quotes->Caption() == title; }, kWait)) << quotes->Caption().toStdString();
}

// A market-maker quotes window of one firm lists that firm's obligations
// alone. A new obligation shows it again for the obligation's firm: one of
// another firm turns it to that firm, one of the first firm turns it back.
TEST_F(GridLive, AMarketMakerWindowOfOneFirmListsItsObligationsAlone) {
    TMainForm& main = client.Main();
    const uint32_t alfa = keys.at("alfa"), beta = keys.at("beta");
    auto obligationsOf = [&](uint32_t firm) {
        return simulator.Call([&](sim::Server& s) {
            std::set<uint32_t> ids;
            for (uint32_t id : s.store().FindGroup(15)->members)
                if (const sim::Object* o = s.store().Find(id); o && o->Int("FirmId") == firm) ids.insert(id);
            return ids;
        });
    };
    auto newObligation = [&](uint32_t firm) {
        return simulator.Call([&](sim::Server& s) {
            const sim::Object& model = *s.store().Find(*s.store().FindGroup(15)->members.begin());
            sim::Values v = sim::Catalogue::Blank(*model.def);
            v.SetInt(*model.def, model.Field("InstrId"), model.Int("InstrId"));
            v.SetInt(*model.def, model.Field("FirmId"), firm);
            return s.exchange().Put(model.Type(), 15, v).id;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerObjects(wtMMQuots).size() == 2; }, kWait));
    ASSERT_EQ(obligationsOf(alfa).size(), 1u);
    // The run's traffic report, at a clock tick after the load, opens every
    // market-maker window again over all quotes: it is sent before the
    // window of one firm opens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return simulator.Call([](sim::Server& s) {
                const auto session = s.Session(s.SessionOfNick("trader"));
                return session && session->counters.lastTraffic >= 0;
            });
        },
        kWait));
    ASSERT_NE(main.OpenChild(wtMMQuots, nullptr, 0, int(alfa)), nullptr);
    QPointer<TMDIChild> window = Window(wtMMQuots);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(*window) == obligationsOf(alfa); }, kWait));

    // A new obligation shows the window again for its own firm.
    const uint32_t other = newObligation(beta);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            TMDIChild* now = Window(wtMMQuots);
            return now && Rows(*now).count(other) == 1;
        },
        kWait));
    EXPECT_EQ(Rows(*Window(wtMMQuots)), obligationsOf(beta));

    const uint32_t joining = newObligation(alfa);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            TMDIChild* now = Window(wtMMQuots);
            return now && Rows(*now).count(joining) == 1;
        },
        kWait));
    EXPECT_EQ(Rows(*Window(wtMMQuots)), obligationsOf(alfa));
    EXPECT_EQ(obligationsOf(alfa).size(), 2u);
}

// The active window's item menu is on the menu bar. Windows that go at once
// with their menus (the market-maker quotes of one firm opened again,
// every window deleted while one is maximised) leave a bar that the next
// window's menu joins.
TEST_F(GridLive, WindowsThatGoWithTheirMenuOnTheBarLeaveTheBarWhole) {
    TMainForm& main = client.Main();
    const uint32_t alfa = keys.at("alfa");
    IGridWindow* first = main.OpenChild(wtMMQuots, nullptr, 0, int(alfa));
    ASSERT_NE(first, nullptr);
    QApplication::processEvents();
    IGridWindow* second = main.OpenChild(wtMMQuots, nullptr, 0, int(alfa));
    ASSERT_NE(second, nullptr);
    QApplication::processEvents();
    int merged = 0;
    for (QAction* a : main.menuBar()->actions()) merged += a == second->ItemMenu()->menuAction() ? 1 : 0;
    EXPECT_EQ(merged, 1);
    main.OpenChild(wtInstruments);
    QApplication::processEvents();
    for (QAction* a : main.menuBar()->actions()) EXPECT_NE(a, second->ItemMenu()->menuAction());
    // Every window gone at once, the active one maximised, then a new one.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(dynamic_cast<QWidget*>(main.OpenChild(wtOrders))->parentWidget()))
        frame->showMaximized();
    QApplication::processEvents();
    for (TChildFrame* frame : main.GridFrames()) delete frame;
    QApplication::processEvents();
    ASSERT_NE(main.OpenChild(wtOrders), nullptr);
    QApplication::processEvents();
}

}  // namespace
