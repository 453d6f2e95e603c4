// The user dialog and the users' commands in the real program against the
// simulator's demo: an operator extends a trader's password from the users
// window (the date goes through the dialog's edits), changes the trader's
// name from its Properties and adds a trader, and the exchange holds what
// was sent; the users' "Генерировать ключи" opens the key form for the
// user, and a form closed before it sent its request sets no password.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QRadioButton>

#include "core/DateTime.h"
#include "market/Users.h"
#include "platform/Paths.h"
#include "security/GenerateKeys.h"
#include "sim/engine/Control.h"
#include "tests/orders/live/LiveOrders.h"
#include "tests/support/DemoKeys.h"
#include "ui/ValueForm.h"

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
    ASSERT_TRUE(QTest::qWaitFor([] { return ServerDate() != 0; }, kWait));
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

// The operator logged in over TLS on his own keys, as the users' keys need.
class UserKeysLive : public UserLive {
protected:
    void BeforeLogin() override {
        ASSERT_TRUE(testenv::MakeDemoKeys({{"oper", "oper"}}, serverKeys_.path(), AppDataDir()));
        sim::TlsConfig config;
        config.folder = serverKeys_.path();
        simulator.Call([&](sim::Server& s) {
            s.UseTls(config);
            // The exchange's CA certifies the keys made here.
            s.config().keysFolder = serverKeys_.path();
        });
        client.nick = client.password = "oper";
        client.ssl = true;
    }
    //! The users window with the user's row chosen; null when it cannot be.
    TMDIChild* UsersAt(std::uint32_t id) {
        TMDIChild* users = Window(wtUsers);
        return users && Select(*users, id) ? users : nullptr;
    }
    bool Shown(const std::string& text) const {
        return std::find(client.boxes.begin(), client.boxes.end(), text) != client.boxes.end();
    }

    testenv::TempDir serverKeys_{"pki"};
};

TEST_F(UserKeysLive, ACancelledKeyFormSetsNoPassword) {
    const std::uint32_t trader = keys.at("trader");
    TMDIChild* users = UsersAt(trader);
    ASSERT_NE(users, nullptr);
    const std::int64_t digest = OnServer(trader, "PwdDigestLo");

    user.When<TGenerateKeys>([](TGenerateKeys& form) {
        EXPECT_EQ(form.EditNick->text(), "trader");
        EXPECT_FALSE(form.EditNick->isEnabled());
        EXPECT_TRUE(form.windowTitle().contains("нового клиента")) << form.windowTitle().toStdString();
        EXPECT_FALSE(form.EditOldPassword->isVisible()) << "a new client has no old password";
        form.reject();
    });
    ItemMenu(*users, "MM1Other8");
    ASSERT_TRUE(user.WaitDone());
    EXPECT_EQ(OnServer(trader, "PwdDigestLo"), digest);
    EXPECT_TRUE(client.boxes.empty());
}

// The users' "Генерировать ключи" in the real program: the key form makes
// the trader's key and request, the exchange's CA certifies it, and the
// password chosen in the form becomes the trader's password on the exchange.
TEST_F(UserKeysLive, AUsersKeysAreMadeAndCertifiedAndItsPasswordFollows) {
    const std::uint32_t trader = keys.at("trader");
    TMDIChild* users = UsersAt(trader);
    ASSERT_NE(users, nullptr);
    const std::int64_t digest = OnServer(trader, "PwdDigestLo");

    user.When<TGenerateKeys>([this](TGenerateKeys& form) {
        form.EditNewPassword1->setText("NewPass56");
        form.EditNewPassword2->setText("NewPass56");
        form.ButtonStartGeneration->click();
        ASSERT_EQ(form.Model().CurrentPhase(), TGenerateKeysModel::Phase::Collecting)
            << testing::PrintToString(client.boxes);
        for (int i = 0; form.Model().CurrentPhase() == TGenerateKeysModel::Phase::Collecting; ++i) {
            ASSERT_LT(i, 5000);
            form.MouseMoved(i * 7 % 400, i * 13 % 300);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.ButtonSRCert->isEnabled(); }, kWait));
        form.ButtonSRCert->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Shown("Операция завершена."); }, kWait))
            << testing::PrintToString(client.boxes);
        form.reject();
    });
    ItemMenu(*users, "MM1Other8");
    ASSERT_TRUE(user.WaitDone());
    const auto transcript = simulator.Call([](sim::Server& s) { return s.Transcript(); });
    EXPECT_TRUE(std::any_of(transcript.begin(), transcript.end(), [](const std::string& line) {
        return line.find("certificate issued for trader") != std::string::npos;
    }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return OnServer(trader, "PwdDigestLo") != digest; }, kWait))
        << "the password chosen in the form reaches the exchange";
}

}  // namespace
