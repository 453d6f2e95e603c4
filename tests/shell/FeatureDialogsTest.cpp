// The session's parts as the program makes them: the trade library's
// document request reaches the session, and the administration's and the
// messages' dialogs are the context's providers while the feature lives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Item.h"
#include "admin/AdminFeature.h"
#include "core/CommandRegistry.h"
#include "shell/FeatureHosts.h"
#include "shell/MarketBindings.h"
#include "shell/Settings.h"
#include "shell/UserMessages.h"
#include "shell/UserRights.h"
#include "tests/support/NullShell.h"
#include "tests/support/TestEnv.h"

namespace {

// The trade library's request for a day's documents goes to the session,
// whose file transfer lists and fetches them.
TEST(SessionFeedMarket, HandsTheDocumentRequestToTheSession) {
    struct Documents final : testenv::NullDocumentsEngine {
        void RequestDocList(int32_t date) override { dates.push_back(date); }
        bool IsDocListPending() const override { return !dates.empty(); }
        std::vector<int32_t> dates;
    } documents;
    const testenv::NullSessionFacts facts{};
    TSessionFeedMarket market{facts, documents};
    EXPECT_FALSE(market.IsDocListPending());
    market.RequestDocList(0x7E90101);
    EXPECT_EQ(documents.dates, std::vector<int32_t>{0x7E90101});
    EXPECT_TRUE(market.IsDocListPending());
}

// The program's providers of administration (with the accounts) and
// messages are those of the context while they live, and put the earlier
// ones back when they go. The message dialog's pieces of text are plain
// values that the message fields bind.
TEST(AdminFeature, ItsDialogsAreTheContextsProvidersWhileItLives) {
    testenv::FakeSystemLog log;
    const TSessionParts before = SessionContext().Parts;
    {
        MainFormSettings options;
        TAdminBorrowedDialogs borrowed;
        TMsgDlgHost messages{options};
        TCommandRegistry commands;
        const auto feature = RegisterAdministration(
            commands, SessionContext(), TAdminHost{[] { return false; }, [] { return false; }, &borrowed, &messages});
        EXPECT_NE(AdminDialogs().MpriceDlg().NGroup, nullptr) << "the borrowed valuation group dialog";
        EXPECT_NE(AdminDialogs().RightDlg().Rights, nullptr);
        EXPECT_NE(AdminDialogs().UserDlg().NickName, nullptr);
        EXPECT_NE(AccountDialogs().CmdDlg().Hours, nullptr);
        EXPECT_NE(MessageDialogs().MsgDlg().Text[7], nullptr);
        EXPECT_NE(SessionContext().Parts.MessageDialogs, before.MessageDialogs);
    }
    EXPECT_TRUE(log.lines.empty());
    const TSessionParts& after = SessionContext().Parts;
    EXPECT_EQ(after.AdminDialogs, before.AdminDialogs);
    EXPECT_EQ(after.AccountDialogs, before.AccountDialogs);
    EXPECT_EQ(after.MessageDialogs, before.MessageDialogs);
}

}  // namespace
