// The users window's "Создать..." as each kind of user meets it, in the real
// program logged in to the simulator's demo market: those who make users
// (exchange staff, administrators, brokers) get the user dialog with the
// kinds they may make; a trader is shown the entry, disabled, and neither
// the entry nor its key Ins opens anything; confirming users and internet
// traders are not offered it at all.
#include <string>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/GridMenuState.h"
#include "grids/GridModel.h"
#include "market/Users.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/TestEnv.h"

namespace {

struct NewUserCase {
    const char* nick;
    int kind;
    //! The context menu shows the entry, and it may be chosen.
    bool shown;
    bool enabled;
    //! The user kinds the dialog lets the user choose, by index ("" when
    //! no dialog comes up).
    const char* kinds;
};

class NewUser : public ::testing::TestWithParam<NewUserCase> {
protected:
    void SetUp() override {
        testenv::StartDemo(simulator, port);
        client.nick = client.password = GetParam().nick;
        client.Start(port);
        ASSERT_TRUE(client.WaitLoaded()) << client.nick;
        ASSERT_EQ(int(UserType()), GetParam().kind);
    }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }
    //! The users window, opened from the View menu.
    TMDIChild* UsersWindow() {
        TMainForm& main = client.Main();
        main.UpdateMenuItems();
        main.Action("MIUsers")->trigger();
        for (TChildFrame* frame : main.GridFrames())
            if (frame->WndType() == wtUsers) return dynamic_cast<TMDIChild*>(frame->Grid());
        return nullptr;
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    uint16_t port = 0;
    testenv::LiveClient client;
};

TEST_P(NewUser, TheAddEntryOpensTheUserDialogForThoseWhoMakeUsers) {
    const NewUserCase& c = GetParam();
    TMDIChild* users = UsersWindow();
    ASSERT_NE(users, nullptr);
    ASSERT_GT(users->ItemCount(), 0);
    // On the row of the logged-in user's own item, as a person right-clicks it.
    for (int row = 0; row < users->Model()->rowCount(); ++row)
        if (const auto* user = dynamic_cast<const TUser*>(users->Model()->LiveItem(row)); user && user->NickName == c.nick)
            users->SetCurrentRow(row);
    const auto* own = dynamic_cast<const TUser*>(users->CurrentItem());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->NickName, c.nick);
    auto* popup = users->findChild<QMenu*>("PopupMenu1");
    ASSERT_NE(popup, nullptr);
    Q_EMIT popup->aboutToShow();
    const QAction* add = users->findChild<QAction*>("MM1Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->isVisible(), c.shown);
    if (c.shown) {
        EXPECT_EQ(add->isEnabled(), c.enabled);
        EXPECT_EQ(add->text().toStdString(), Str(153));
    }

    // What the entry and its key run.
    std::string title, kinds;
    client.answerFirst = [&](QWidget& modal) {
        title = modal.windowTitle().toStdString();
        for (int i = 0; i < 6; ++i)
            if (const auto* kind = modal.findChild<QRadioButton*>("UserType" + QString::number(i)); kind && kind->isEnabled())
                kinds += std::to_string(i);
        QTimer::singleShot(0, &modal, [&modal] { modal.close(); });
        return true;
    };
    users->RunEntry(mpAdd);
    client.answerFirst = nullptr;
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(title, *c.kinds ? Str(57) : std::string()) << "the user dialog, or nothing";
    EXPECT_EQ(client.boxes, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(UserKinds, NewUser,
                         ::testing::Values(NewUserCase{"root", utRoot, true, true, "012345"},
                                           NewUserCase{"oper", utOperator, true, true, "012345"},
                                           NewUserCase{"admin", utAdmin, true, true, "012345"},
                                           NewUserCase{"broker", utBroker, true, true, "34"},
                                           NewUserCase{"trader", utTrader, true, false, ""},
                                           NewUserCase{"conf", utConfirming, false, false, ""},
                                           NewUserCase{"itrader", utItrader, false, false, ""}),
                         [](const auto& info) { return std::string(info.param.nick); });

}  // namespace
