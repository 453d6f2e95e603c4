// The export in the real program against the simulator's demo market, as
// root and the operator use it: the last entry of the connection menu, the
// parameters form filled in, the two boxes, and the archive (an SQLite
// alias named in the settings file) holding the session's orders and deals.
// Cancel ends the command with nothing written or shown; a schema name that
// may not be one is refused with the rule.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/SessionContextFwd.h"
#include "dbexport/BDForm.h"
#include "dbexport/model/ArchiveTables.h"
#include "dbexport/model/ExportSource.h"
#include "shell/MainForm.h"
#include "sim/engine/Simulator.h"
#include "tests/dbexport/db/ArchiveFixture.h"
#include "tests/orders/live/LiveOrders.h"
#include "tests/support/LiveClient.h"

namespace {

using namespace dbexport;

void Type(TBDForm& form, const char* edit, const char* text) { form.findChild<QLineEdit*>(edit)->setText(text); }

class ExportLive : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(archive.Ok());
        testenv::StartDemo(simulator, port);
        client.nick = client.password = GetParam();
        client.Start(port, "[DB:ARCH]\nFolder=" + archive.Alias().folder + "\n");
        ASSERT_TRUE(client.WaitLoaded());
    }
    void TearDown() override {
        client.Stop();
        simulator.Stop();
    }
    QAction* N15() { return client.Main().findChild<QAction*>("N15"); }

    dbtest::Archive archive{dbtest::Engine::SQLite};
    sim::Simulator simulator;
    uint16_t port = 0;
    testenv::LiveClient client;
};

TEST_P(ExportLive, TheLastConnectionEntryExportsTheSession) {
    const QList<QAction*> entries = client.Main().findChild<QMenu*>("MConnection")->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.back()->objectName(), "N15");
    EXPECT_EQ(entries.back()->text(), QString::fromUtf8("Экспорт в БД"));
    ASSERT_TRUE(N15()->isVisible());
    ASSERT_TRUE(N15()->isEnabled());

    livetest::User user;
    user.When<TBDForm>([](TBDForm& form) {
        Type(form, "Alias", "arch");
        Type(form, "Ts", "ts");
        Type(form, "Rodiv", " rodiv ");
        form.Button1->click();
    });
    N15()->trigger();
    ASSERT_TRUE(user.WaitDone());
    // The staff's other notices (the calendar's) are not the export's.
    const auto summaries = [&] {
        std::vector<std::string> out;
        for (const std::string& box : client.boxes)
            if (box.rfind("В RODIV", 0) == 0) out.push_back(box);
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return summaries().size() >= 2; }, livetest::kWait));
    // What the session holds is what was loaded.
    TSessionSource session(SessionContext());
    std::array<TPassCounts, PassCount> held{};
    for (int p = 0; p < PassCount; ++p)
        held[static_cast<std::size_t>(p)].loaded =
            static_cast<std::int32_t>(session.Candidates(Passes()[static_cast<std::size_t>(p)]).size());
    EXPECT_EQ(summaries()[0], SummaryText(true, held));
    EXPECT_EQ(summaries()[1], SummaryText(false, held));
    for (int p = 0; p < PassCount; ++p)
        EXPECT_EQ(archive.Dump(*Passes()[static_cast<std::size_t>(p)].table).size(),
                  static_cast<std::size_t>(held[static_cast<std::size_t>(p)].loaded));
    const std::size_t shown = client.boxes.size();

    // Cancel: nothing more is shown; the form keeps what was typed.
    user.When<TBDForm>([](TBDForm& form) {
        EXPECT_EQ(form.findChild<QLineEdit*>("Alias")->text(), "arch");
        form.Button2->click();
    });
    N15()->trigger();
    ASSERT_TRUE(user.WaitDone());
    QTest::qWait(200);
    EXPECT_EQ(client.boxes.size(), shown);

    // A name no schema may have is refused with what a name may be.
    user.When<TBDForm>([](TBDForm& form) {
        Type(form, "Ts", "main");
        form.Button1->click();
    });
    N15()->trigger();
    ASSERT_TRUE(user.WaitDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.boxes.size() > shown; }, livetest::kWait));
    EXPECT_EQ(client.boxes.back(), "Недопустимое имя схемы: main\n" + SchemaNameRule());
}

INSTANTIATE_TEST_SUITE_P(Staff, ExportLive, ::testing::Values("oper", "root"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
