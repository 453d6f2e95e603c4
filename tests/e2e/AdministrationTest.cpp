// The reference data of administration over the real connection: the
// organisations, messages and calendar days the server sends are kept, and
// the cash accounts' group is loaded with the standard groups.
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/DateTime.h"
#include "core/Session.h"
#include "market/Calendar.h"
#include "market/Firms.h"
#include "market/Messages.h"
#include "market/Organs.h"
#include "sim/engine/Control.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

TEST_F(E2eTest, TheServersOrganisationsMessagesAndCalendarAreKept) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    // The cash accounts' group is there (empty on this server) and the load ended.
    ASSERT_NE(CashAccGroup(), nullptr);
    EXPECT_EQ(CashAccGroup()->GetCount(), 0);
    ASSERT_NE(FindGroup(gidOrgans), nullptr);
    EXPECT_EQ(FindGroup(gidOrgans)->GetCount(), 2);
    auto* firm = dynamic_cast<TFirm*>(Find(gidFirms, keys.at("firm")));
    ASSERT_NE(firm, nullptr);
    ASSERT_NE(firm->Organ(), nullptr);
    EXPECT_EQ(firm->Organ()->ObjID, keys.at("org"));
    ASSERT_EQ(FindGroup(gidMessages)->GetCount(), 1);
    auto* welcome = dynamic_cast<TRcvdMsg*>(FindGroup(gidMessages)->Item(0));
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->NickName, "system");
    EXPECT_EQ(welcome->GetText(), "Добро пожаловать");
    ASSERT_EQ(FindGroup(gidCalendar)->GetCount(), 1);
    EXPECT_EQ(terminal->protocol.Session().RootGroups.LastCalendarDay(), MakeDate1(14, 3, 2025));
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

// A server that does not hold the cash accounts' group answers its refresh
// with an error: that group stays empty and the rest of the load goes on.
TEST_F(E2eTest, AServerWithoutTheCashAccountsGroupEndsOnlyItsRefresh) {
    OnServer([&](sim::Server& s) {
        sim::RunCommand(s, "create TCashAcc 21 Name=CASH1 FirmId=" + std::to_string(keys.at("firm")));
        s.DefaultFaults().unknownGroups.insert(21);
    });
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    ASSERT_NE(CashAccGroup(), nullptr);
    EXPECT_EQ(CashAccGroup()->GetCount(), 0);
    EXPECT_EQ(FindGroup(gidOrgans)->GetCount(), 2);
    EXPECT_EQ(FindGroup(gidMessages)->GetCount(), 1);
    EXPECT_EQ(terminal->protocol.Session().RootGroups.LastCalendarDay(), MakeDate1(14, 3, 2025));
    EXPECT_EQ(OnServer([](sim::Server& s) {
                  int asked = 0;
                  for (const auto& info : s.Sessions()) asked += info.counters.groupRequests.count(21) ? 1 : 0;
                  return asked;
              }),
              1);
}

}  // namespace
}  // namespace e2e
