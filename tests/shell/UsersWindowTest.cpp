// The users window's "Создать..." and "Свойства..." as each kind of user
// meets them, in the real program logged in to the simulator's demo market.
// Those who make users (exchange staff, administrators, brokers) get the
// user dialog for a new user with the kinds they may make; a trader is
// shown the entry disabled, and neither it nor its key opens anything;
// confirming users and internet traders are not offered it at all. Every
// kind opens the properties of its own user; an internet trader, who may
// see no other user's, finds that entry disabled on another user's row.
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

struct UsersWindowCase {
    const char* nick;
    int kind;
    //! The context menu shows "Создать...", and it may be chosen.
    bool addShown;
    bool addEnabled;
    //! The user kinds the dialog for a new user lets the user choose, by
    //! index ("" when no dialog comes up).
    const char* kinds;
    //! "Свойства..." may be chosen on another user's row.
    bool othersProperties;
};

class UsersWindow : public ::testing::TestWithParam<UsersWindowCase> {
protected:
    void SetUp() override {
        testenv::StartDemo(simulator, port);
        client.nick = client.password = GetParam().nick;
        client.Start(port);
        ASSERT_TRUE(client.WaitLoaded()) << client.nick;
        ASSERT_EQ(int(UserType()), GetParam().kind);
        TMainForm& main = client.Main();
        main.UpdateMenuItems();
        main.Action("MIUsers")->trigger();
        for (TChildFrame* frame : main.GridFrames())
            if (frame->WndType() == wtUsers) users = dynamic_cast<TMDIChild*>(frame->Grid());
        ASSERT_NE(users, nullptr);
    }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }
    //! Makes the row of a user current, as a right click on it does, and
    //! shows the context menu's entries as they would be.
    void OnRowOf(const std::string& nick) {
        for (int row = 0; row < users->Model()->rowCount(); ++row)
            if (const auto* user = dynamic_cast<const TUser*>(users->Model()->LiveItem(row)); user && user->NickName == nick)
                users->SetCurrentRow(row);
        const auto* current = dynamic_cast<const TUser*>(users->CurrentItem());
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->NickName, nick);
        Q_EMIT users->findChild<QMenu*>("PopupMenu1")->aboutToShow();
    }
    const QAction& Entry(const char* name) const { return *users->findChild<QAction*>(name); }
    //! Runs what an entry and its key run; the title of the dialog that came
    //! up (closed at once) and the user kinds it let the user choose.
    std::pair<std::string, std::string> Run(int pos) {
        std::string title, kinds;
        client.answerFirst = [&](QWidget& modal) {
            title = modal.windowTitle().toStdString();
            for (int i = 0; i < 6; ++i)
                if (const auto* kind = modal.findChild<QRadioButton*>("UserType" + QString::number(i));
                    kind && kind->isEnabled())
                    kinds += std::to_string(i);
            QTimer::singleShot(0, &modal, [&modal] { modal.close(); });
            return true;
        };
        users->RunEntry(pos);
        client.answerFirst = nullptr;
        return {title, kinds};
    }

    testenv::DataHome home;
    sim::Simulator simulator;
    uint16_t port = 0;
    testenv::LiveClient client;
    TMDIChild* users = nullptr;
};

TEST_P(UsersWindow, ItsEntriesOpenTheUserDialogOrAreDisabled) {
    const UsersWindowCase& c = GetParam();
    OnRowOf(c.nick);
    const QAction& add = Entry("MM1Add");
    EXPECT_EQ(add.isVisible(), c.addShown);
    if (c.addShown) {
        EXPECT_EQ(add.isEnabled(), c.addEnabled);
        EXPECT_EQ(add.text().toStdString(), Str(153));
    }
    const auto [title, kinds] = Run(mpAdd);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(title, *c.kinds ? Str(57) : std::string()) << "the user dialog, or nothing";

    // The user's own properties, and another user's.
    EXPECT_TRUE(Entry("MM1Opt").isEnabled());
    EXPECT_EQ(Run(mpOpt).first, Str(57));
    OnRowOf(c.nick == std::string("root") ? "oper" : "root");
    EXPECT_EQ(Entry("MM1Opt").isEnabled(), c.othersProperties);
    EXPECT_EQ(Run(mpOpt).first, c.othersProperties ? Str(57) : std::string());
    EXPECT_EQ(client.boxes, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(UserKinds, UsersWindow,
                         ::testing::Values(UsersWindowCase{"root", utRoot, true, true, "012345", true},
                                           UsersWindowCase{"oper", utOperator, true, true, "012345", true},
                                           UsersWindowCase{"admin", utAdmin, true, true, "012345", true},
                                           UsersWindowCase{"broker", utBroker, true, true, "34", true},
                                           UsersWindowCase{"trader", utTrader, true, false, "", true},
                                           UsersWindowCase{"conf", utConfirming, false, false, "", true},
                                           UsersWindowCase{"itrader", utItrader, false, false, "", false}),
                         [](const auto& info) { return std::string(info.param.nick); });

}  // namespace
