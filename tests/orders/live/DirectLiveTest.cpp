// Direct quotations and direct orders in the real program against the
// simulator's demo market. The View menu's direct quotes command opens a
// trader's own firm's quotations in the current sector, or asks for the
// sector first; root reaches another firm's quotations from that firm's
// quotation; Buy and Sell in a direct quotes window open the direct order
// against the firm's quotation chosen there. A direct order of BETA, sent by BETA's trader on a session of
// its own, is met by ALFA's trader in the meeting dialog, and another by an
// outside program through the trade library; each meeting makes a deal pair
// that both sessions hear of.
#include <atomic>
#include <mutex>
#include <thread>

#include <QComboBox>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include "market/Instrument.h"
#include "orders/DirQuotDlg.h"
#include "orders/DirectDlg.h"
#include "orders/model/DirectDlgModel.h"
#include "shell/FirmSecDlg.h"
#include "tests/orders/live/LiveOrders.h"
#include "tests/sim/RawClient.h"

namespace {

using namespace livetest;

//! The rows of the direct quotes grid, each a list of its cells.
std::vector<QStringList> Rows(QTableWidget& grid) {
    std::vector<QStringList> rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c) cells << (grid.item(r, c) ? grid.item(r, c)->text() : QString());
        rows.push_back(cells);
    }
    return rows;
}

QStringList Instruments(const std::vector<QStringList>& rows) {
    QStringList names;
    for (const QStringList& row : rows) names << row.value(0);
    return names;
}

//! The row of an instrument, empty when the grid has none.
QStringList RowOf(const std::vector<QStringList>& rows, const QString& instrument) {
    for (const QStringList& row : rows)
        if (row.value(0) == instrument) return row;
    return {};
}

class DirectLive : public OrderLive {
protected:
    //! A group's number on the exchange: an instrument's sub-group or
    //! (none) the group that holds the instrument.
    uint32_t GroupOf(const char* instrument, const char* sub = nullptr) {
        return simulator.Call([&](sim::Server& s) {
            const sim::Object& o = *s.store().Find(keys.at(instrument));
            return sub ? s.store().SubGroup(o, sub)->gid : o.gid;
        });
    }
    //! The open grid window of a group, opened when none.
    TMDIChild* GroupWindow(int wndType, TItemGroup* group) {
        client.Main().ShowChild(wndType, group);
        for (TChildFrame* frame : client.Main().GridFrames())
            if (frame->WndType() == wndType && frame->Grid()->GroupKey() == group->GID)
                return dynamic_cast<TMDIChild*>(frame->Grid());
        return nullptr;
    }
    //! An instrument chosen, once the terminal holds the firms' direct
    //! quotations of it that the exchange holds.
    bool QuotationsHeld(const char* key) {
        const uint32_t id = keys.at(key);
        const std::size_t there = simulator.Call([&](sim::Server& s) {
            std::size_t n = 0;
            for (uint32_t q : s.store().SubGroup(*s.store().Find(id), "DirQuotGroup")->members)
                n += s.store().Find(q)->Type() == 73;
            return n;
        });
        if (TItem* instrument = FindItem(wtInstruments, id)) instrument->SetActive(true);
        return QTest::qWaitFor(
            [&] {
                const auto* instrument = dynamic_cast<const TInstrument*>(FindItem(wtInstruments, id));
                if (!instrument || !instrument->DirQuotGroup) return false;
                std::size_t n = 0;
                for (const TItem* q : instrument->DirQuotGroup->Items()) n += q->ObjType() == 73;
                return n == there;
            },
            kWait);
    }
    //! A firm's direct quotation of an instrument on the exchange, 0 none.
    uint32_t FirmQuotation(const char* instrument, const char* firm) {
        return simulator.Call([&](sim::Server& s) {
            for (uint32_t id : s.store().SubGroup(*s.store().Find(keys.at(instrument)), "DirQuotGroup")->members)
                if (const sim::Object* q = s.store().Find(id); q && q->Type() == 73 && q->Int("FirmId") == keys.at(firm))
                    return id;
            return 0u;
        });
    }
    //! The direct quotes dialog's grid as it came up, then left by Escape.
    std::vector<QStringList> QuotesShown(const std::function<void()>& open) {
        std::vector<QStringList> rows;
        user.When<TDirQuotDlg>([&](TDirQuotDlg& form) {
            rows = Rows(form.Grid());
            Escape(form);
        });
        open();
        EXPECT_TRUE(user.WaitDone()) << "no direct quotes dialog came up";
        return rows;
    }
};

// ---- the direct quotes command

TEST_F(DirectLive, TheMenuOpensTheTradersOwnQuotesInTheCurrentSector) {
    ASSERT_NE(Instrument("kztk"), nullptr);
    ASSERT_TRUE(QuotationsHeld("kztk"));
    const auto rows = QuotesShown([&] { Menu(client.Main(), "MIDirQuot"); });
    // The sector of KZTK; ALFA's quotation on its row, BETA's nowhere.
    EXPECT_EQ(Instruments(rows), (QStringList{"HSBK", "KZTK", "KCEL", "KEGC"}));
    EXPECT_EQ(RowOf(rows, "KZTK"), (QStringList{"KZTK", "1 845.00", "5 000", "1 856.00", "3 000", "до конца недели"}));
    EXPECT_EQ(RowOf(rows, "HSBK"), (QStringList{"HSBK", "", "", "", "", ""}));
    EXPECT_TRUE(client.boxes.empty());
}

TEST_F(DirectLive, WithoutACurrentInstrumentThePickerAsksForTheSector) {
    // The clock's next tick would open the default windows again once the
    // area is empty.
    QTimer* clock = client.Main().findChild<QTimer*>("ClockTimer");
    ASSERT_NE(clock, nullptr);
    clock->stop();
    client.Main().MIWCloseAllClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Main().GridFrames().empty(); }, kWait));
    QString firmShown = "-", sectorShown = "-";
    user.When<TFirmSecDlg>([&](TFirmSecDlg& form) {
        const auto firms = form.FListBox->selectedItems();
        const auto sectors = form.SListBox->selectedItems();
        firmShown = firms.isEmpty() ? QString() : firms.front()->text();
        sectorShown = sectors.isEmpty() ? QString() : sectors.front()->text();
        const auto debt = form.SListBox->findItems("DEBT", Qt::MatchExactly);
        ASSERT_EQ(debt.size(), 1);
        form.SListBox->setCurrentItem(debt.front());
        Child<QPushButton>(form, "Button1")->click();
    });
    const auto rows = QuotesShown([&] { Menu(client.Main(), "MIDirQuot"); });
    EXPECT_EQ(firmShown, "ALFA") << "the trader's own firm is preselected";
    EXPECT_EQ(sectorShown, "");
    EXPECT_EQ(Instruments(rows), (QStringList{"MEKKAM12", "MEUKAM120", "MOM048"}));
    EXPECT_TRUE(client.boxes.empty());
}

class RootLive : public DirectLive {
protected:
    void BeforeLogin() override { client.nick = client.password = "root"; }
};

TEST_F(RootLive, AQuotationsPropertiesOpenItsFirmsQuotesInItsSector) {
    ASSERT_NE(Instrument("kztk"), nullptr);
    ASSERT_TRUE(QuotationsHeld("kztk"));
    ASSERT_TRUE(QuotationsHeld("hsbk"));
    auto* kztk = dynamic_cast<TInstrument*>(FindItem(wtInstruments, keys.at("kztk")));
    ASSERT_TRUE(kztk && kztk->DirQuotGroup);
    TMDIChild* quotes = GroupWindow(wtDirQuots, kztk->DirQuotGroup);
    ASSERT_NE(quotes, nullptr);
    const uint32_t betas = FirmQuotation("kztk", "beta");
    ASSERT_NE(betas, 0u);
    ASSERT_TRUE(Select(*quotes, betas));
    // Root has been told of the calendar already; nothing more comes up.
    const std::size_t boxes = client.boxes.size();
    const auto rows = QuotesShown([&] { ItemMenu(*quotes, "MM1Opt"); });
    // No picker: the firm is the quotation's, the sector its instrument's.
    EXPECT_EQ(Instruments(rows), (QStringList{"HSBK", "KZTK", "KCEL", "KEGC"}));
    EXPECT_EQ(RowOf(rows, "KZTK"), (QStringList{"KZTK", "1 847.50", "2 000", "1 858.00", "1 000", ""}));
    // A quotation of one side shows the other as zeros.
    EXPECT_EQ(RowOf(rows, "HSBK"), (QStringList{"HSBK", "0.00", "0", "252.00", "5 000", "blocks of 1 000"}));
    EXPECT_EQ(client.boxes.size(), boxes);
}

// ---- Buy and Sell from a firm's quotation

struct FromQuotationCase {
    const char* name;
    const char* command;
    int direction;
    const char* price;
    const char* quantity;
};

class FromQuotation : public DirectLive, public ::testing::WithParamInterface<FromQuotationCase> {};

// With BETA's quotation current in KZTK's direct quotes window, Buy opens
// the direct order addressed to BETA against the quotation's selling side,
// and Sell against its buying side: not the instrument's order dialog.
TEST_P(FromQuotation, TheDirectOrderOpensAgainstTheFirmsQuotation) {
    const FromQuotationCase& c = GetParam();
    ASSERT_NE(Instrument("kztk"), nullptr);
    ASSERT_TRUE(QuotationsHeld("kztk"));
    auto* kztk = dynamic_cast<TInstrument*>(FindItem(wtInstruments, keys.at("kztk")));
    ASSERT_TRUE(kztk && kztk->DirQuotGroup);
    TMDIChild* quotes = GroupWindow(wtDirQuots, kztk->DirQuotGroup);
    ASSERT_NE(quotes, nullptr);
    ASSERT_TRUE(Select(*quotes, FirmQuotation("kztk", "beta")));
    int direction = -2;
    QString price, quantity, firm;
    user.When<TDirectDlg>([&](TDirectDlg& form) {
        direction = DirectionOf(form);
        price = Text(form, "Price");
        quantity = Text(form, "Quantity");
        if (auto* box = Child<QComboBox>(form, "Firm")) firm = box->currentText();
        Escape(form);
    });
    Menu(client.Main(), c.command);
    ASSERT_TRUE(user.WaitDone()) << "no direct order dialog came up";
    EXPECT_EQ(direction, c.direction);
    EXPECT_EQ(price, c.price);
    EXPECT_EQ(quantity, c.quantity);
    EXPECT_EQ(firm, "BETA");
    EXPECT_TRUE(client.boxes.empty()) << ::testing::PrintToString(client.boxes);
}

INSTANTIATE_TEST_SUITE_P(DirectLive, FromQuotation,
                         ::testing::Values(FromQuotationCase{"Buy", "MIBuy", 0, "1 858.00", "1 000"},
                                           FromQuotationCase{"Sell", "MISell", 1, "1 847.50", "2 000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a direct order of BETA met by ALFA

//! BETA's trader on a session of its own, on a thread of its own: it logs
//! in, learns KZTK (so that the exchange tells it of KZTK's orders and
//! deals), sends direct orders to ALFA when asked and keeps what the
//! exchange tells it.
class OtherFirm {
public:
    struct Order {
        int32_t account = 0;
        uint32_t toFirm = 0;
        int direction = 0;
        double price = 0;
        int32_t quantity = 0;
    };

    OtherFirm(uint16_t port, uint32_t instrumentGroup, uint32_t orderGroup) : orderGroup_(orderGroup) {
        thread_ = std::thread([this, port, instrumentGroup] { Run(port, instrumentGroup); });
    }
    ~OtherFirm() {
        stop_ = true;
        thread_.join();
    }
    OtherFirm(const OtherFirm&) = delete;
    OtherFirm& operator=(const OtherFirm&) = delete;

    //! Logged in and KZTK known.
    bool Ready() const { return ready_; }
    //! What went wrong on the session's thread, empty when nothing.
    std::string Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }
    void Send(const Order& order) {
        std::lock_guard lock(mutex_);
        outbox_.push_back(order);
    }
    //! The answers to the orders sent, in order.
    std::vector<int> Answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }
    //! How many new objects of a type the session heard of in a group.
    int Heard(uint32_t gid, int type) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [g, t] : created_) n += g == gid && t == type;
        return n;
    }

private:
    void Run(uint16_t port, uint32_t instrumentGroup) {
        try {
            raw::Client c;
            c.Connect(port);
            if (c.LogIn("trader2", "trader2").kind != utTrader) throw std::runtime_error("trader2 did not log in");
            c.Refresh(instrumentGroup);
            ready_ = true;
            while (!stop_) {
                std::optional<Order> next;
                {
                    std::lock_guard lock(mutex_);
                    if (!outbox_.empty()) {
                        next = outbox_.front();
                        outbox_.erase(outbox_.begin());
                    }
                }
                if (next) {
                    SendOrder(c, *next);
                    const auto answer = c.Answers();
                    Keep(c.updates);
                    c.updates.clear();
                    std::lock_guard lock(mutex_);
                    answers_.push_back(answer.empty() ? -1 : answer.front().second);
                    continue;
                }
                if (c.Pending() == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                const auto letter = c.Letter();
                if (letter.at(0).i == 4) Keep({letter});
            }
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex_);
            error_ = e.what();
        }
    }
    //! A direct order's create request, its fields in the order the wire
    //! carries them.
    void SendOrder(raw::Client& c, const Order& o) {
        raw::Body b = c.Header(10, static_cast<int32_t>(orderGroup_));
        b.W(55)
            .T("")                                      // Text
            .L(o.account)                               // TrdAccId
            .C(static_cast<uint8_t>(o.direction))       // Direction
            .D(o.price)                                 // Price
            .L(o.quantity)                              // Quantity
            .L(o.quantity)                              // RestQuantity
            .L(0)                                       // Fiz
            .L(0)                                       // Ord
            .D(0)                                       // AverPrice
            .D(o.price * o.quantity)                    // VolContr
            .L(0)                                       // Tran
            .C(0)                                       // Razdel
            .C(0)                                       // MO
            .L(static_cast<int32_t>(o.toFirm))          // ToFirmId
            .L(0)                                       // AnsweredId
            .L(0)                                       // PayDate
            .C(0)                                       // Settlement
            .T("").T("").D(0).T("").T("").T("");         // the bill's fields
        c.Send(b);
    }
    void Keep(const std::vector<std::vector<raw::Field>>& letters) {
        std::lock_guard lock(mutex_);
        for (const auto& l : letters)
            if (l.size() > 5 && l.at(4).i == 1) created_.emplace_back(l.at(1).i, l.at(5).i);
    }

    const uint32_t orderGroup_;
    std::atomic<bool> stop_{false}, ready_{false};
    mutable std::mutex mutex_;
    std::vector<Order> outbox_;
    std::vector<int> answers_;
    std::vector<std::pair<int64_t, int64_t>> created_;
    std::string error_;
    std::thread thread_;
};

class DirectMeeting : public DirectLive {
protected:
    void SetUp() override {
        DirectLive::SetUp();
        ASSERT_NE(Instrument("kztk"), nullptr);
        orderGroup = GroupOf("kztk", "OrderGroup");
        dealGroup = GroupOf("kztk", "DealGroup");
        beta = std::make_unique<OtherFirm>(port, GroupOf("kztk"), orderGroup);
        ASSERT_TRUE(QTest::qWaitFor([&] { return beta->Ready() || !beta->Error().empty(); }, kWait)) << "BETA";
        ASSERT_EQ(beta->Error(), "");
    }
    void TearDown() override {
        beta.reset();
        DirectLive::TearDown();
    }
    //! BETA sells KZTK to ALFA directly; the order's object number once
    //! ALFA's terminal holds it, 0 when it never comes.
    uint32_t SellToAlfa(double price, int32_t quantity) {
        const std::size_t before = beta->Answers().size();
        beta->Send({static_cast<int32_t>(keys.at("beta01")), keys.at("alfa"), 1, price, quantity});
        if (!QTest::qWaitFor([&] { return beta->Answers().size() > before; }, kWait)) return 0;
        EXPECT_EQ(beta->Answers().back(), 0) << "the exchange took BETA's order";
        const uint32_t id = simulator.Call([&](sim::Server& s) {
            for (uint32_t o : s.store().FindGroup(orderGroup)->members)
                if (const sim::Object* d = s.store().Find(o);
                    d && d->Type() == 55 && d->Int("FromFirmId") == keys.at("beta") && d->Real("Price") == price)
                    return o;
            return 0u;
        });
        if (!id || !QTest::qWaitFor([&] { return FindItem(wtOrders, id) != nullptr; }, kWait)) return 0;
        return id;
    }
    //! The direct deals of KZTK that ALFA's terminal holds.
    int AlfasDirectDeals() {
        TItemGroup* deals = FindGroup(dealGroup);
        int n = 0;
        if (deals)
            for (TItem* d : deals->Items()) n += d->ObjType() == 41;
        return n;
    }
    //! The number the exchange gave an order (what outside programs name it by).
    int32_t ExchangeNumber(uint32_t order) {
        return simulator.Call([&](sim::Server& s) { return static_cast<int32_t>(s.store().Find(order)->Int("Number")); });
    }
    //! Both orders of a meeting have left the exchange's live orders.
    bool Met(uint32_t order) {
        return simulator.Call([&](sim::Server& s) {
            const sim::Group& live = *s.store().FindGroup(orderGroup);
            return live.members.count(order) == 0;
        });
    }
    //! The deal pair has reached both sessions.
    void ExpectThePairOnBoth(int alfaBefore, int betaBefore) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return AlfasDirectDeals() == alfaBefore + 2; }, kWait))
            << "ALFA's terminal holds " << AlfasDirectDeals() - alfaBefore << " new direct deals";
        EXPECT_TRUE(QTest::qWaitFor([&] { return beta->Heard(dealGroup, 41) == betaBefore + 2; }, kWait))
            << "BETA heard of " << beta->Heard(dealGroup, 41) - betaBefore << " new direct deals";
        EXPECT_EQ(beta->Error(), "");
    }

    uint32_t orderGroup = 0, dealGroup = 0;
    std::unique_ptr<OtherFirm> beta;
};

TEST_F(DirectMeeting, ALFAsTraderMeetsBETAsOrderInTheDialog) {
    const uint32_t order = SellToAlfa(1850.5, 10);
    ASSERT_NE(order, 0u);
    TMDIChild* orders = Window(wtOrders);
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(Select(*orders, order));
    const int alfaBefore = AlfasDirectDeals(), betaBefore = beta->Heard(dealGroup, 41);
    user.When<TDirSatDlg>([](TDirSatDlg& form) {
        Child<RadioGroup>(form, "MyDirection")->SetItemIndex(0);
        Child<QLineEdit>(form, "MyPrice")->setText("1850.5");
        Child<QLineEdit>(form, "MyQuantity")->setText("10");
        ChooseAccount(form, "ALFA-01");
        Child<QPushButton>(form, "Button1")->click();
    });
    ItemMenu(*orders, "MM1Def");
    ASSERT_TRUE(user.WaitDone()) << "no meeting dialog came up";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Met(order); }, kWait)) << "BETA's order is still live";
    ExpectThePairOnBoth(alfaBefore, betaBefore);
    EXPECT_TRUE(client.boxes.empty()) << ::testing::PrintToString(client.boxes);
}

// An outside program beside ALFA's terminal meets BETA's order through the
// trade library: a request that does not match the order gets its code and
// changes nothing; the matching one is met, and its status is the
// exchange's answer.
struct SatisfyCase {
    const char* name;
    int8_t direction;  // 1 buy, 2 sell
    double price;
    int32_t quantity;
    const char* account;
    bool unknownOrder;
    int32_t status;
};

TEST_F(DirectMeeting, AnOutsideProgramMeetsBETAsOrderThroughTheTradeLibrary) {
    const uint32_t order = SellToAlfa(1849.5, 5);
    ASSERT_NE(order, 0u);
    const int32_t number = ExchangeNumber(order);
    ASSERT_NE(number, 0);
    const SatisfyCase cases[] = {
        {"unknown order", 1, 1849.5, 5, "ALFA-01", true, 1712},
        {"the order's own direction", 2, 1849.5, 5, "ALFA-01", false, esBadDirection},
        {"another price", 1, 1850.0, 5, "ALFA-01", false, esSatisfyPrice},
        {"another quantity", 1, 1849.5, 6, "ALFA-01", false, esSatisfyQuantity},
        {"unknown account", 1, 1849.5, 5, "NO-SUCH", false, esNoAccount},
    };
    const TWorkDLL::Table& lib = client.program->WorkDll()->Functions();
    auto satisfy = [&](const SatisfyCase& c) {
        SatisfyRecord r{};
        r.exchangeOrderNo = c.unknownOrder ? number + 1000 : number;
        r.direction = c.direction;
        r.price = c.price;
        r.quantity = c.quantity;
        std::strncpy(r.account, c.account, sizeof r.account);
        EXPECT_EQ(lib.putSatisfyOrder(r), 0) << c.name;
        return FinalStatus([&] { return lib.getSatisfyOrderStatus(r.exchangeOrderNo); });
    };
    for (const SatisfyCase& c : cases) EXPECT_EQ(satisfy(c), c.status) << c.name;
    EXPECT_FALSE(Met(order)) << "a request that does not match changes nothing";
    const int alfaBefore = AlfasDirectDeals(), betaBefore = beta->Heard(dealGroup, 41);
    EXPECT_EQ(satisfy({"matching", 1, 1849.5, 5, "ALFA-01", false, 0}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Met(order); }, kWait)) << "BETA's order is still live";
    ExpectThePairOnBoth(alfaBefore, betaBefore);
    EXPECT_TRUE(client.boxes.empty()) << "the outside program's refusals are its statuses alone";
}

}  // namespace
