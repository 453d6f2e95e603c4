// The order dialogs in the real program against the simulator's demo
// market, opened as a user opens them: the keypad's trading keys in the
// instruments window and the Actions menu open a new order, the orders
// window's Properties shows an order, the deals window's shows a deal, and
// its first command asks the confirming user to confirm a deal. An order
// the exchange refuses is told with the server's text and comes back with
// its values; nothing of it stays on the exchange. An outside program's
// orders through the trade library get one true status each. The root
// user's calculator in an auction's pause reads the session's commands.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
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
#include "market/Commands.h"
#include "market/Instrument.h"
#include "net/ServerError.h"
#include "orders/ConfOrdDlg.h"
#include "orders/ConfirmDlg.h"
#include "orders/OrderDlg.h"
#include "orders/model/OrderEntry.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "shell/WorkDLL.h"
#include "sim/engine/Simulator.h"
#include "tests/orders/live/LiveOrders.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"
#include "ui/QtControls.h"

namespace {

using namespace livetest;

// ---- new orders from the instruments window's keys and the Actions menu

struct Opener {
    const char* name;
    std::function<void(TMainForm&, TMDIChild&)> open;
    int direction;
};
void PrintTo(const Opener& o, std::ostream* os) { *os << o.name; }

class NewOrder : public OrderLive, public ::testing::WithParamInterface<Opener> {};

TEST_P(NewOrder, OpensTheOrderDialogOfTheCurrentInstrument) {
    TMDIChild* instruments = Instrument("hsbk");
    ASSERT_NE(instruments, nullptr);
    QString caption;
    int direction = -2;
    user.When<TOrderDlg>([&](TOrderDlg& form) {
        caption = Child<QLabel>(form, "Instrument")->text();
        direction = DirectionOf(form);
        Escape(form);
    });
    GetParam().open(client.Main(), *instruments);
    ASSERT_TRUE(user.WaitDone()) << "no order dialog came up";
    EXPECT_TRUE(caption.contains("HSBK")) << caption.toStdString();
    EXPECT_EQ(direction, GetParam().direction);
    EXPECT_EQ(OrdersAt("hsbk", 0), 0);
    EXPECT_TRUE(client.boxes.empty());
}

void Key(TMDIChild& w, Qt::Key key) { QTest::keyClick(w.Grid(), key, Qt::KeypadModifier); }

INSTANTIATE_TEST_SUITE_P(
    Openers, NewOrder,
    ::testing::Values(
        Opener{"KeypadStar", [](TMainForm&, TMDIChild& w) { Key(w, Qt::Key_Asterisk); }, 0},
        Opener{"KeypadMinus", [](TMainForm&, TMDIChild& w) { Key(w, Qt::Key_Minus); }, 1},
        Opener{"ActionsBuy", [](TMainForm& main, TMDIChild&) { Menu(main, "MIBuy"); }, 0},
        Opener{"ActionsSell", [](TMainForm& main, TMDIChild&) { Menu(main, "MISell"); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the root user's calculator in an auction's pause

// In a pause of an auction's phase the root user's order dialog is a
// calculator: the volume typed splits into the market orders' part, which
// the per cent of the command that opened the phase sets, and the limit
// orders'. The command comes from the server, into the session's list.
class AuctionCalculator : public OrderLive {
protected:
    void BeforeLogin() override {
        client.nick = client.password = "root";
        simulator.Call([&](sim::Server& s) {
            sim::Object& bill = *s.store().Find(keys.at("bill"));
            bill.values.SetInt(*bill.def, bill.Field("State"), isAuction20Paused);
            sim::Object& debt = *s.store().Find(keys.at("debt"));
            debt.values.SetInt(*debt.def, debt.Field("VolContrExists"), 1);
            const sim::TypeDef& t = *s.store().catalogue().Find(TInstrCmd::Type);
            sim::Values v = sim::Catalogue::Blank(t);
            v.SetInt(t, t.Find("TargetId"), keys.at("bill"));
            v.SetInt(t, t.Find("Time"), 0);
            v.SetInt(t, t.Find("AuctionType"), 20);
            v.SetInt(t, t.Find("Percent"), 30);
            s.exchange().Put(TInstrCmd::Type, 7, std::move(v));
        });
    }
};

TEST_F(AuctionCalculator, SplitsTheVolumeByThePerCentOfTheCommandThatOpenedThePhase) {
    ASSERT_NE(Instrument("bill"), nullptr);
    QString market;
    user.When<TOrderDlg>([&](TOrderDlg& form) {
        Child<QLineEdit>(form, "Price")->setText("94.5");
        auto* volume = Child<QLineEdit>(form, "VolContr");
        // The user clicks into the volume (the window need not be active).
        QFocusEvent click(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(volume, &click);
        volume->setText("1000");
        market = Text(form, "TVolume");
        Escape(form);
    });
    Menu(client.Main(), "MIBuy");
    ASSERT_TRUE(user.WaitDone()) << "no order dialog came up";
    EXPECT_EQ(market.remove(' '), "300.00");
}

// ---- an order the exchange refuses, end to end

// The demo's traders work through the trade library: the server's refusals
// of their orders reach the screen with the setting that shows them on.
class ShownRefusals : public OrderLive {
protected:
    void BeforeLogin() override { settings = "[" + client.nick + "]\nMO=1\n"; }
};

TEST_F(ShownRefusals, ARefusedOrderShowsTheServersTextAndComesBackWithItsValues) {
    TMDIChild* instruments = Instrument("hsbk");
    ASSERT_NE(instruments, nullptr);
    // 265.53 is off HSBK's price step of 0.05: the exchange refuses it.
    user.When<TOrderDlg>([](TOrderDlg& form) { TypeOrder(form, "265.53", "10"); });
    QString confirmed;
    user.When<TConfOrdDlg>([&](TConfOrdDlg& form) {
        confirmed = Child<QLabel>(form, "l_price")->text();
        Child<QPushButton>(form, "OKBtn")->click();
    });
    QString price, volume;
    user.When<TOrderDlg>([&](TOrderDlg& form) {
        price = Text(form, "Price");
        volume = Text(form, "Volume");
        Escape(form);
    });
    QTest::keyClick(instruments->Grid(), Qt::Key_Asterisk, Qt::KeypadModifier);
    ASSERT_TRUE(user.WaitDone()) << user.Left() << " steps left; boxes: " << ::testing::PrintToString(client.boxes);
    EXPECT_TRUE(confirmed.contains("265.53")) << confirmed.toStdString();
    EXPECT_EQ(client.boxes, std::vector<std::string>{ServerErrorText(1404)});
    EXPECT_EQ(price, "265.53") << "the refused order comes back as it was typed";
    EXPECT_EQ(volume, "10");
    EXPECT_EQ(OrdersAt("hsbk", 265.53), 0);
    // Escape on the form that came back sends nothing more.
    QTest::qWait(200);
    EXPECT_EQ(client.boxes.size(), 1u);
}

// ---- refusals whose text shows a figure of the current instrument

// The exchange refuses an order for its price's distance from the last
// weighted average price (1405), from the last deal's (1406) or from a
// market maker's obligation (1419): the text shows the allowed distance of
// the instrument current in the main window, the first obligation's on it
// for 1419, and 0 when it has none.
struct DeviationCase {
    const char* instrument;
    const char* price;
    const char* volume;
    uint16_t code;
    double shown;
};

TEST_F(ShownRefusals, DeviationRefusalsShowTheCurrentInstrumentsFigures) {
    const DeviationCase cases[] = {
        {"hsbk", "265.50", "10", 1405, 2.5},
        {"hsbk", "265.50", "10", 1406, 7.25},
        {"hsbk", "265.50", "10", 1419, 3},
        {"kcel", "2980", "1", 1419, 0},
    };
    for (const DeviationCase& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " " + std::to_string(c.code));
        client.boxes.clear();
        TMDIChild* instruments = Instrument(c.instrument);
        ASSERT_NE(instruments, nullptr);
        TInstrument* instrument = AsInstrument(FindItem(wtInstruments, keys.at(c.instrument)));
        ASSERT_NE(instrument, nullptr);
        instrument->Params.CalcPriceDispPerc = 2.5;
        instrument->Params.LastDealPriceDispPerc = 7.25;
        simulator.Call([&](sim::Server& s) { s.FaultsOf(s.LastSession()).refusals.push_back({c.code, 1, 10, 0, 0}); });
        user.When<TOrderDlg>([&](TOrderDlg& form) { TypeOrder(form, c.price, c.volume); });
        user.When<TConfOrdDlg>([](TConfOrdDlg& form) { Child<QPushButton>(form, "OKBtn")->click(); });
        user.When<TOrderDlg>([](TOrderDlg& form) { Escape(form); });
        QTest::keyClick(instruments->Grid(), Qt::Key_Asterisk, Qt::KeypadModifier);
        ASSERT_TRUE(user.WaitDone()) << user.Left() << " steps left; boxes: " << ::testing::PrintToString(client.boxes);
        EXPECT_EQ(client.boxes, std::vector<std::string>{ServerErrorText(c.code, c.shown)});
    }
}

// ---- an outside program's orders, end to end

// An outside trading program beside the terminal posts orders through the
// trade library: the terminal sends those it can to the exchange, and each
// request gets one final status, the true one: 0 for an order the exchange
// took (and its row in the library's table under the program's number),
// the exchange's code for one it refused, a local code for one that cannot
// go. Nothing goes to the exchange twice.
struct OutsideCase {
    int32_t key;
    int8_t kind;  // 1 limit, 4 market
    int8_t direction;
    double price;
    int32_t quantity;
    const char* account;
    int32_t status;
};

TEST_F(OrderLive, AnOutsideProgramsOrdersGetOneTrueStatusEach) {
    ASSERT_NE(Instrument("hsbk"), nullptr);
    const int32_t hsbk = static_cast<int32_t>(keys.at("hsbk"));
    // HSBK trades in lots of 10 at steps of 0.05; the best offer is 266.00.
    const OutsideCase cases[] = {
        {5001, 1, 1, 265.50, 10, "ALFA-01", 0},
        {5002, 1, 1, 265.53, 10, "ALFA-01", 1404},
        {5003, 1, 1, 265.50, 15, "ALFA-01", 1402},
        {5004, 1, 1, 265.50, 10, "NO-SUCH", esNoAccount},
        {5005, 1, 3, 265.50, 10, "ALFA-01", esBadDirection},
        {5006, 1, 1, 265.50, 0, "ALFA-01", esZeroQuantity},
        {5007, 4, 1, 266.00, 10, "ALFA-01", 0},
    };
    const TWorkDLL::Table& lib = client.program->WorkDll()->Functions();
    for (const OutsideCase& c : cases) {
        OrderRecord r{};
        r.instrumentId = hsbk;
        r.orderNo = c.key;
        r.kind = c.kind;
        r.direction = c.direction;
        r.price = c.price;
        r.quantity = c.quantity;
        std::strncpy(r.account, c.account, sizeof r.account);
        ASSERT_EQ(lib.putOrder(r), 0);
    }
    for (const OutsideCase& c : cases)
        EXPECT_EQ(FinalStatus([&] { return lib.getOrderStatus(c.key); }), c.status) << c.key;
    // The limit order the exchange took is in the library's table under the
    // program's number; each order reached the exchange once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lib.getOrderByOrderNum(5001).exchangeOrderNo != 0; }, kWait));
    EXPECT_DOUBLE_EQ(lib.getOrderByOrderNum(5001).price, 265.5);
    const auto sent = simulator.Call([&](sim::Server& s) {
        std::map<int64_t, int> byKey;
        const sim::Object& instrument = *s.store().Find(keys.at("hsbk"));
        for (const char* group : {"OrderGroup", "InactiveOrderGroup"})
            for (uint32_t id : s.store().SubGroup(instrument, group)->members)
                if (const sim::Object* o = s.store().Find(id); o && o->def->Find("Ord") >= 0 && o->Int("Ord") != 0)
                    ++byKey[o->Int("Ord")];
        return byKey;
    });
    EXPECT_EQ(sent, (std::map<int64_t, int>{{5001, 1}, {5007, 1}}));
    EXPECT_TRUE(client.boxes.empty()) << "the outside program's refusals are its statuses alone";
}

// ---- orders and deals shown from their windows

TEST_F(OrderLive, AnAcceptedOrderIsShownFromTheOrdersWindowsProperties) {
    TMDIChild* instruments = Instrument("hsbk");
    ASSERT_NE(instruments, nullptr);
    user.When<TOrderDlg>([](TOrderDlg& form) { TypeOrder(form, "265.50", "10"); });
    user.When<TConfOrdDlg>([](TConfOrdDlg& form) { Child<QPushButton>(form, "OKBtn")->click(); });
    QTest::keyClick(instruments->Grid(), Qt::Key_Asterisk, Qt::KeypadModifier);
    ASSERT_TRUE(user.WaitDone());
    EXPECT_TRUE(client.boxes.empty());
    const uint32_t order = OrderAt("hsbk", 265.5);
    ASSERT_NE(order, 0u);

    TMDIChild* orders = Window(wtOrders);
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(Select(*orders, order));
    QString price, volume;
    bool okShown = true;
    user.When<TOrderDlg>([&](TOrderDlg& form) {
        price = Text(form, "Price");
        volume = Text(form, "Volume");
        okShown = Child<QPushButton>(form, "Button1")->isVisible();
        Escape(form);
    });
    ItemMenu(*orders, "MM1Opt");
    ASSERT_TRUE(user.WaitDone()) << "Properties showed no order";
    EXPECT_DOUBLE_EQ(price.toDouble(), 265.5) << price.toStdString();
    EXPECT_EQ(volume, "10");
    EXPECT_EQ(OrdersAt("hsbk", 265.5), 1) << "looking at an order changes nothing";
}

TEST_F(OrderLive, ADealIsShownFromTheDealsWindowsProperties) {
    ASSERT_NE(Instrument("kztk"), nullptr);
    TMDIChild* deals = Window(wtDeals);
    ASSERT_NE(deals, nullptr);
    const uint32_t deal = simulator.Call([&](sim::Server& s) {
        const sim::Object& instrument = *s.store().Find(keys.at("kztk"));
        for (uint32_t id : s.store().SubGroup(instrument, "DealGroup")->members)
            if (const sim::Object* d = s.store().Find(id); d && d->Type() == 27 && d->Int("Direction") == 0) return id;
        return 0u;
    });
    ASSERT_NE(deal, 0u);
    ASSERT_TRUE(Select(*deals, deal));
    QString caption, price;
    user.When<TOrderDlg>([&](TOrderDlg& form) {
        caption = Child<QLabel>(form, "Instrument")->text();
        price = Text(form, "Price");
        Escape(form);
    });
    ItemMenu(*deals, "MM1Opt");
    ASSERT_TRUE(user.WaitDone()) << "Properties showed no deal";
    EXPECT_TRUE(caption.contains("KZTK")) << caption.toStdString();
    EXPECT_EQ(price.remove(' ').toDouble(), 1851) << price.toStdString();
}

// The confirming user confirms a deal of an account that wants it: the
// deals window's command opens the deal confirmation, OK confirms it on the
// exchange.
class ConfirmingUser : public OrderLive {
protected:
    void BeforeLogin() override {
        client.nick = client.password = "conf";
        deal = simulator.Call([&](sim::Server& s) {
            const sim::Object& instrument = *s.store().Find(keys.at("kztk"));
            const sim::TypeDef& t = *s.store().catalogue().Find(27);
            sim::Values v = sim::Catalogue::Blank(t);
            v.SetInt(t, t.Find("TrdAccId"), keys.at("alfa02"));
            v.SetInt(t, t.Find("Serial"), 77);
            v.SetInt(t, t.Find("Direction"), 1);
            v.SetReal(t, t.Find("Price"), 1852.5);
            v.SetInt(t, t.Find("Quantity"), 40);
            v.SetInt(t, t.Find("State"), 4);
            return s.exchange().Put(27, s.store().SubGroup(instrument, "DealGroup")->gid, std::move(v)).id;
        });
    }
    int DealState() {
        return simulator.Call([&](sim::Server& s) {
            const sim::Object* d = s.store().Find(deal);
            return d ? static_cast<int>(d->Int("State")) : -1;
        });
    }
    uint32_t deal = 0;
};

TEST_F(ConfirmingUser, ConfirmsADealFromTheDealsWindow) {
    ASSERT_NE(Instrument("kztk"), nullptr);
    TMDIChild* deals = Window(wtDeals);
    ASSERT_NE(deals, nullptr);
    ASSERT_TRUE(Select(*deals, deal));
    QString caption, price, quantity;
    int direction = -2;
    user.When<TConfirmDlg>([&](TConfirmDlg& form) {
        caption = Child<QLabel>(form, "Instrument")->text();
        price = Text(form, "Price");
        quantity = Text(form, "Quantity");
        direction = DirectionOf(form);
        Child<QPushButton>(form, "Button1")->click();
    });
    ItemMenu(*deals, "MM1Other1");
    ASSERT_TRUE(user.WaitDone()) << "no deal confirmation came up";
    EXPECT_EQ(caption, "KZTK");
    EXPECT_EQ(price, "1 852.50");
    EXPECT_EQ(quantity, "40");
    EXPECT_EQ(direction, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return DealState() == 0; }, kWait)) << "the deal is confirmed on the exchange";
    EXPECT_TRUE(client.boxes.empty());
}

TEST_F(ConfirmingUser, EscapeInTheDealConfirmationConfirmsNothing) {
    ASSERT_NE(Instrument("kztk"), nullptr);
    TMDIChild* deals = Window(wtDeals);
    ASSERT_NE(deals, nullptr);
    ASSERT_TRUE(Select(*deals, deal));
    user.When<TConfirmDlg>([](TConfirmDlg& form) { Escape(form); });
    ItemMenu(*deals, "MM1Other1");
    ASSERT_TRUE(user.WaitDone());
    QTest::qWait(200);
    EXPECT_EQ(DealState(), 4);
}

}  // namespace
