// Requests and pushes over the real connection: create, change and delete
// requests get their answers and the updates they cause; another session's
// changes reach the terminal; the replica stays the server's.
#include "core/Item.h"
#include "core/ProtocolServices.h"
#include "core/Option.h"
#include "market/Currency.h"
#include "net/Actions.h"
#include "net/Letter.h"
#include "net/ServerError.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

class Requests : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    }
    double ServerRate(std::uint32_t id) {
        return OnServer([&](sim::Server& s) { return s.store().Find(id)->Real("UstKurs"); });
    }
};

TEST_F(Requests, ChangeIsAnsweredAndItsUpdateArrives) {
    TCurr* usd = Usd();
    ASSERT_TRUE(usd);
    EditRate(*usd, "452.75");
    SendChange(*usd);
    // The waiting form was up until the answer came, inside the request.
    EXPECT_EQ(terminal->waitingTexts.size(), 1u);
    EXPECT_FALSE(terminal->waitingUp);
    EXPECT_EQ(ServerRate(keys.at("usd")), 452.75);
    ASSERT_TRUE(RunUntil([&] { return Usd() && Usd()->UstKurs == 452.75; }));
    EXPECT_TRUE(terminal->protocol.Actions().Empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

TEST_F(Requests, CreateIsAnsweredAndTheNewItemArrives) {
    // The dialog's new item: of the group, not in it until the server says so.
    TItemPtr fresh = TItemReg::NewItem(TCurr::Type, 0, FindGroup(8));
    fresh->Options()->ItemToControls(*fresh);
    Dialogs().curr.Name->SetText("EUR");
    Dialogs().curr.FullNameRus->SetText("Евро");
    Dialogs().curr.FullNameEng->SetText("Euro");
    Dialogs().curr.UstKurs->SetText("490.5");
    const int before = FindGroup(8)->GetCount();
    TLetter(terminal->protocol).ProcCrtAction(*fresh);
    ASSERT_TRUE(RunUntil([&] { return FindGroup(8)->GetCount() == before + 1; }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

TEST_F(Requests, DeleteIsAnsweredAndTheItemLeaves) {
    TCurr* usd = Usd();
    ASSERT_TRUE(usd);
    ProtocolServices()->ProcDelAction(*usd);
    ASSERT_TRUE(RunUntil([&] { return !Usd(); }));
    EXPECT_TRUE(terminal->protocol.Actions().Empty());
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

TEST_F(Requests, RefusalIsShownAndChangesNothing) {
    OnServer([&](sim::Server& s) {
        s.FaultsOf(s.SessionOfNick("admin")).refusals.push_back({1400, 1, 11, 0, 0});
    });
    TCurr* usd = Usd();
    EditRate(*usd, "1.5");
    SendChange(*usd);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, TAction1::ErrMsg(11));
    EXPECT_NE(boxes.shown[0].text.find(ServerErrorText(1400)), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(ServerRate(keys.at("usd")), 450.5);
    EXPECT_EQ(Usd()->UstKurs, 450.5);
    EXPECT_FALSE(terminal->waitingUp);
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

TEST_F(Requests, DepositoryMessageSendAsksForItsStatus) {
    auto* depo = static_cast<TDepoMsg*>(Find(9, keys.at("depo")));
    ASSERT_TRUE(depo);
    depo->Send();
    ASSERT_TRUE(RunUntil([&] { return depo->Status == TDepoMsg::SendRequested; }));
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

// Another user's change, made by a raw client of its own, is pushed to the
// terminal, which holds the object.
TEST_F(Requests, AnotherSessionsChangeReachesTheTerminal) {
    raw::Client other;
    other.Connect(port);
    ASSERT_NE(other.LogIn("root", "r00t").kind, 0);
    const int bit = OnServer([](sim::Server& s) { return s.store().catalogue().Find(TCurr::Type)->Find("UstKurs"); });
    raw::Body change = other.Header(11, 8);
    change.L(static_cast<std::int32_t>(keys.at("usd"))).M({bit}).D(455.0);
    other.Send(change);
    ASSERT_EQ(other.Answers(), (std::vector<std::pair<int, int>>{{1, 0}}));
    ASSERT_TRUE(RunUntil([&] { return Usd()->UstKurs == 455.0; }));
    // And an object the other session creates arrives too.
    const auto created = OnServer([](sim::Server& s) {
        const sim::TypeDef& t = *s.store().catalogue().Find(TCurr::Type);
        sim::Values v = sim::Catalogue::Blank(t);
        v.SetStr(t, t.Find("Name"), "GBP");
        return s.exchange().Put(TCurr::Type, 8, std::move(v)).id;
    });
    ASSERT_TRUE(RunUntil([&] { return Find(8, created) != nullptr; }));
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

// The comparison itself: a value the server changed without telling the
// session, and an object it dropped the same way, are both reported.
TEST_F(Requests, ReplicaComparisonSeesWhatTheServerDidNotTell) {
    OnServer([&](sim::Server& s) {
        sim::Object& o = *s.store().Find(keys.at("usd"));
        sim::Values v = o.values;
        v.SetReal(*o.def, o.def->Find("UstKurs"), 1.25);
        sim::Mask m;
        m.Set(o.def->Find("UstKurs"));
        s.store().Change(o, v, m);
    });
    const auto differences = Differences("admin");
    ASSERT_EQ(differences.size(), 2u) << ::testing::PrintToString(differences);
    EXPECT_NE(differences[0].find("version"), std::string::npos) << differences[0];
    EXPECT_NE(differences[1].find("field UstKurs: 450.5"), std::string::npos) << differences[1];
    EXPECT_NE(differences[1].find("1.25"), std::string::npos) << differences[1];
}

}  // namespace
}  // namespace e2e
