// The user dialog and the users' commands in the real program against the
// simulator's demo: an operator extends a trader's password from the users
// window (the date goes through the dialog's edits), changes the trader's
// name from its Properties and adds a trader, and the exchange holds what
// was sent.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include "admin/ValueForm.h"
#include "core/DateTime.h"
#include "market/Users.h"
#include "sim/core/Control.h"
#include "tests/orders/live/LiveOrders.h"

namespace {

using namespace livetest;

class UserLive : public OrderLive {
protected:
    void BeforeLogin() override { client.nick = client.password = "oper"; }

    std::int64_t OnServer(std::uint32_t id, const char* field) {
        return simulator.Call([&](sim::Server& s) { return s.store().Find(id)->Int(field); });
    }
    std::string TextOnServer(std::uint32_t id, const char* field) {
        return simulator.Call([&](sim::Server& s) { return s.store().Find(id)->Str(field); });
    }
    //! The exchange's user of a nick, 0 while there is none.
    std::uint32_t ServerUser(const std::string& nick) {
        return simulator.Call([&](sim::Server& s) {
            for (std::uint32_t id : s.store().FindGroup(5)->members)
                if (const sim::Object* o = s.store().Find(id); o && o->Str("NickName") == nick) return id;
            return 0u;
        });
    }
};

TEST_F(UserLive, AnOperatorExtendsAPasswordEditsAUserAndAddsOne) {
    const std::uint32_t trader = keys.at("trader");
    TMDIChild* users = Window(wtUsers);
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(Select(*users, trader));

    // The server's date has come with its time; the trader's password is
    // older than 30 days, so its validity may be extended.
    ASSERT_TRUE(QTest::qWaitFor([] { return ServerDate != 0; }, kWait));
    const std::int32_t old = ServerDateMinusDays(40);
    simulator.Call([&](sim::Server& s) {
        sim::RunCommand(s, "change " + std::to_string(trader) + " PwdDate=" + std::to_string(old));
        return 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<TUser*>(FindItem(wtUsers, trader))->PwdDate == old; }, kWait));
    ItemMenu(*users, "MM1Other7");
    const std::int32_t extended = ServerDateMinusDays(27);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OnServer(trader, "PwdDate") == extended; }, kWait));

    user.When<TValueForm>([](TValueForm& form) {
        EXPECT_EQ(Text(form, "NickName"), "trader");
        EXPECT_FALSE(Child<QLineEdit>(form, "NickName")->isEnabled());
        Child<QLineEdit>(form, "UserName")->setText("Иванов Иван Петрович");
        Child<QPushButton>(form, "Button1")->click();
    });
    ItemMenu(*users, "MM1Opt");
    ASSERT_TRUE(user.WaitDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return TextOnServer(trader, "UserName") == "Иванов Иван Петрович"; }, kWait));

    user.When<TValueForm>([](TValueForm& form) {
        Child<QRadioButton>(form, "UserType0")->click();
        Child<QLineEdit>(form, "NickName")->setText("petr");
        Child<QLineEdit>(form, "UserName")->setText("Пётр Петров");
        auto* firm = Child<QComboBox>(form, "Firm");
        firm->setCurrentIndex(firm->findText("ALFA"));
        Child<QCheckBox>(form, "cbTerminal")->setChecked(true);
        Child<QPushButton>(form, "Button1")->click();
    });
    ItemMenu(*users, "MM1Add");
    ASSERT_TRUE(user.WaitDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerUser("petr") != 0; }, kWait));
    const std::uint32_t petr = ServerUser("petr");
    EXPECT_EQ(OnServer(petr, "FirmId"), keys.at("alfa"));
    EXPECT_EQ(OnServer(petr, "AccessMask"), 1);
    EXPECT_EQ(TextOnServer(petr, "Author"), "oper");
    EXPECT_TRUE(QTest::qWaitFor([&] { return FindItem(wtUsers, petr) != nullptr; }, kWait));
    EXPECT_TRUE(client.boxes.empty());
}

}  // namespace
