// The valuation group dialog in the real program against the simulator's
// demo: an operator changes a valuation group's discount from its
// Properties and adds a group from the valuation groups window, and the
// exchange holds what the dialog sent.
#include <gtest/gtest.h>

#include "market/Valuation.h"
#include "orders/MpriceDlg.h"
#include "tests/orders/live/LiveOrders.h"

namespace {

using namespace livetest;

class ValuationGroupLive : public OrderLive {
protected:
    void BeforeLogin() override { client.nick = client.password = "oper"; }

    //! A field of an object on the exchange.
    std::int64_t OnServer(std::uint32_t id, const char* field) {
        return simulator.Call([&](sim::Server& s) { return s.store().Find(id)->Int(field); });
    }
    //! The exchange's valuation group of a number, 0 while there is none.
    std::uint32_t ServerGroup(std::int64_t number) {
        return simulator.Call([&](sim::Server& s) {
            for (std::uint32_t id : s.store().FindGroup(TMprice::RootGid)->members)
                if (const sim::Object* o = s.store().Find(id); o && o->Int("NGroup") == number) return id;
            return 0u;
        });
    }
    static void Choose(QWidget& form, const char* box, const char* text) {
        auto* combo = Child<QComboBox>(form, box);
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text;
        combo->setCurrentIndex(index);
    }
};

TEST_F(ValuationGroupLive, AnOperatorEditsAGroupAndAddsOne) {
    const uint32_t blue = keys.at("valBlue");
    TMDIChild* groups = Window(wtGroupParams);
    ASSERT_NE(groups, nullptr);
    ASSERT_TRUE(Select(*groups, blue));

    user.When<TMpriceDlg>([](TMpriceDlg& form) {
        EXPECT_EQ(Text(form, "Ndiskont1"), "15");
        Child<QLineEdit>(form, "Ndiskont1")->setText("12");
        Child<QPushButton>(form, "Buttono1")->click();
    });
    ItemMenu(*groups, "MM1Opt");
    ASSERT_TRUE(user.WaitDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return OnServer(blue, "Ndiskont1") == 12; }, kWait));

    user.When<TMpriceDlg>([](TMpriceDlg& form) {
        Child<QLineEdit>(form, "NGroup")->setText("4");
        Child<QLineEdit>(form, "Ndays")->setText("365");
        Child<QLineEdit>(form, "Ndiskont1")->setText("30");
        Choose(form, "SListBox", "DEBT");
        Choose(form, "GListBox", "GOVT");
        Child<QPushButton>(form, "Buttono1")->click();
    });
    ItemMenu(*groups, "MM1Add");
    ASSERT_TRUE(user.WaitDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerGroup(4) != 0; }, kWait));
    const uint32_t added = ServerGroup(4);
    EXPECT_EQ(OnServer(added, "SectorId"), keys.at("debt"));
    EXPECT_EQ(OnServer(added, "GroupId"), keys.at("govt"));
    // The new group starts from the one shown before (its way, its other
    // discounts) as the dialog keeps them.
    EXPECT_EQ(OnServer(added, "Ndiskont2"), 20);
    EXPECT_EQ(OnServer(added, "Ndiskont1"), 30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FindItem(wtGroupParams, added) != nullptr; }, kWait));
    EXPECT_TRUE(client.boxes.empty());
}

}  // namespace
