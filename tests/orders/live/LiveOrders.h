#pragma once
// The real program against the simulator's demo market, driven as a user
// drives it: a scripted user who acts on the modal forms as they come up,
// the controls found by name, the windows' item menus and the main menu;
// the fixture starts the simulator, logs the program in and opens the
// windows a test asks for.
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "core/ItemGroup.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/GridModel.h"
#include "net/ServerError.h"
#include "orders/ConfOrdDlg.h"
#include "orders/ConfirmDlg.h"
#include "orders/OrderDlg.h"
#include "orders/model/OrderEntry.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "shell/WorkDLL.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"
#include "ui/QtControls.h"

namespace livetest {

constexpr int kWait = testenv::LiveClient::WaitMs;

//! What the user does in the modal forms as they come up, in order: each
//! step waits until its form is the one on top, then acts on it.
class User {
public:
    User() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Next(); });
        timer_.start();
    }
    template <class W>
    void When(std::function<void(W&)> act) {
        steps_.push_back([act = std::move(act)](QWidget* top) {
            auto* w = qobject_cast<W*>(top);
            if (!w || !w->isVisible()) return false;
            act(*w);
            return true;
        });
    }
    bool Done() const { return steps_.empty(); }
    bool WaitDone() { return QTest::qWaitFor([this] { return Done(); }, kWait); }
    std::size_t Left() const { return steps_.size(); }

private:
    void Next() {
        if (steps_.empty()) return;
        auto step = steps_.front();
        // A step may run a nested loop in which this timer fires again.
        steps_.pop_front();
        if (!step(QApplication::activeModalWidget())) steps_.push_front(std::move(step));
    }
    std::deque<std::function<bool(QWidget*)>> steps_;
    QTimer timer_;
};

template <class W>
W* Child(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}
inline QString Text(QWidget& form, const char* name) {
    const auto* edit = Child<QLineEdit>(form, name);
    return edit ? edit->text() : QString();
}
inline int DirectionOf(QWidget& form) {
    const auto* radio = Child<RadioGroup>(form, "Direction");
    return radio ? radio->ItemIndex() : -2;
}
inline void Escape(QWidget& form) { QTest::keyClick(&form, Qt::Key_Escape); }
//! A window's item menu opened (it shows what the current row allows) and
//! one of its entries chosen.
//! A trade account chosen in a form's account box, as a user chooses it.
inline void ChooseAccount(QWidget& form, const char* account) {
    auto* box = Child<QComboBox>(form, "TrdAcc");
    if (!box) return;
    const int index = box->findText(account);
    EXPECT_GE(index, 0) << account;
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}
//! The final status of an outside program's request, polled as the program
//! polls it (it is handed out once); the last status seen when none came.
inline int32_t FinalStatus(const std::function<int32_t()>& poll) {
    int32_t status = TRADE_STATUS_POSTED;
    const bool final = QTest::qWaitFor(
        [&] {
            status = poll();
            return status != TRADE_STATUS_POSTED && status != TRADE_STATUS_TAKEN;
        },
        kWait);
    EXPECT_TRUE(final) << "no final status came";
    return status;
}
inline void ItemMenu(QWidget& window, const char* entry) {
    auto* menu = window.findChild<QMenu*>("MM1Item");
    auto* action = window.findChild<QAction*>(entry);
    ASSERT_TRUE(menu && action) << entry;
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(action->isVisible() && action->isEnabled()) << entry;
    action->trigger();
}

class OrderLive : public ::testing::Test {
protected:
    void SetUp() override {
        keys = testenv::StartDemo(simulator, port);
        BeforeLogin();
        client.Start(port, settings);
        ASSERT_TRUE(client.WaitLoaded());
        client.Main().activateWindow();
        // Focus and the windows' keys need the main window active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&client.Main(), kWait));
    }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }
    virtual void BeforeLogin() {}

    //! The open grid window of a type over the whole type, opened when none.
    TMDIChild* Window(int wndType) {
        auto find = [&]() -> TMDIChild* {
            for (TChildFrame* frame : client.Main().GridFrames())
                if (frame->WndType() == wndType && frame->Grid()->GroupKey() == 0)
                    return dynamic_cast<TMDIChild*>(frame->Grid());
            return nullptr;
        };
        if (!find()) client.Main().ShowChild(wndType);
        return find();
    }
    //! The row of an object made current in a window, once the row is there.
    bool Select(TMDIChild& w, uint32_t id) {
        if (!QTest::qWaitFor([&] { return w.Model()->RowOfId(id) >= 0; }, kWait)) return false;
        // The main window follows the current row of its active window.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget())) client.Main().MdiArea()->setActiveSubWindow(frame);
        w.SetCurrentRow(w.Model()->RowOfId(id));
        w.Grid()->setFocus();
        return w.CurrentItem() && w.CurrentItem()->ObjID == id;
    }
    //! An instrument chosen (its orders and deals loaded), current in the
    //! instruments window and so the main window's current instrument.
    TMDIChild* Instrument(const char* key) {
        const uint32_t id = keys.at(key);
        TItem* instrument = FindItem(wtInstruments, id);
        if (!instrument) return nullptr;
        instrument->SetActive(true);
        TMDIChild* w = Window(wtInstruments);
        return w && Select(*w, id) && client.Main().CurInstr() == instrument ? w : nullptr;
    }
    //! The live limit orders of an instrument on the exchange at a price.
    int OrdersAt(const char* key, double price) {
        return simulator.Call([&](sim::Server& s) {
            int n = 0;
            const sim::Object& instrument = *s.store().Find(keys.at(key));
            for (uint32_t id : s.store().SubGroup(instrument, "OrderGroup")->members)
                if (const sim::Object* o = s.store().Find(id); o && o->Type() == 53 && std::abs(o->Real("Price") - price) < 1e-9)
                    ++n;
            return n;
        });
    }
    uint32_t OrderAt(const char* key, double price) {
        return simulator.Call([&](sim::Server& s) {
            const sim::Object& instrument = *s.store().Find(keys.at(key));
            for (uint32_t id : s.store().SubGroup(instrument, "OrderGroup")->members)
                if (const sim::Object* o = s.store().Find(id); o && o->Type() == 53 && std::abs(o->Real("Price") - price) < 1e-9)
                    return id;
            return 0u;
        });
    }
    //! Types an order of HSBK on ALFA-01, as a user does, and presses OK.
    static void TypeOrder(TOrderDlg& form, const char* price, const char* volume) {
        Child<QLineEdit>(form, "Price")->setText(price);
        Child<QLineEdit>(form, "Volume")->setText(volume);
        ChooseAccount(form, "ALFA-01");
        Child<QPushButton>(form, "Button1")->click();
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    std::map<std::string, uint32_t> keys;
    uint16_t port = 0;
    testenv::LiveClient client;
    //! More lines of the settings file, for BeforeLogin to set.
    std::string settings;
    User user;
};

//! A main menu entry chosen (it must be there and enabled).
inline void Menu(TMainForm& main, const char* name) {
    auto* action = main.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
}

}  // namespace livetest
