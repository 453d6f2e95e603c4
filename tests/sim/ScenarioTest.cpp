// Scenario files, the market generator and the control channel's commands
// (the demo market has DemoTest.cpp).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/engine/Control.h"
#include "tests/sim/SimFixture.h"

namespace {

using nlohmann::json;

struct BadScenario {
    const char* name;
    const char* json;
    const char* mentions;
};

class ScenarioErrors : public ::testing::TestWithParam<BadScenario> {};

// Only a std::runtime_error counts as a reported mistake. The JSON library's own exceptions don't
// derive from it, so one that escaped the loader would fail the test.
TEST_P(ScenarioErrors, NameTheObjectAtFault) {
    sim::Server server;
    try {
        sim::LoadScenario(server, json::parse(GetParam().json));
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().mentions), std::string::npos) << e.what();
    }
}

// later_key shows that objects load in order: "@m.ChildGroup" is used before the object with key
// m, so the key is still unknown. two_parts_needed gives LastDeal a single 1.5 where the field
// takes a pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioErrors,
    ::testing::Values(
        BadScenario{"unknown_type", R"({"objects":[{"type":"TNothing","group":2}]})", "objects[0]"},
        BadScenario{"unknown_field", R"({"objects":[{"key":"m","type":17,"group":2,"fields":{"Colour":1}}]})", "Colour"},
        BadScenario{"later_key", R"({"objects":[{"type":15,"group":"@m.ChildGroup"},{"key":"m","type":17,"group":2}]})", "unknown key"},
        BadScenario{"wrong_group_kind", R"({"objects":[{"type":17,"group":4}]})", "window type"},
        BadScenario{"text_for_number", R"({"objects":[{"type":17,"group":2,"fields":{"Stock":"yes"}}]})", "Stock"},
        BadScenario{"bad_date", R"({"objects":[{"type":91,"group":13,"fields":{"Date":"2025-13-01"}}]})", "2025-13-01"},
        BadScenario{"two_parts_needed", R"({"objects":[{"type":48,"group":2,"fields":{"LastDeal":1.5}}]})", "LastDeal"},
        BadScenario{"key_twice", R"({"objects":[{"key":"a","type":44,"group":3},{"key":"a","type":44,"group":3}]})", "key used twice"},
        BadScenario{"long_text", R"({"objects":[{"type":44,"group":3,"fields":{"Name":"01234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"}}]})", "250"}),
    [](const auto& info) { return std::string(info.param.name); });

// Dates pack year, month and day, and times hour, minute and second, with shifts of 16, 8 and 0:
// 17:00:30 is 17 * 65536 + 30 = 1114142. The third argument of Int and Real picks one part of a
// field that has several, so part 1 of NoAccrualFrom is its time and part 7 of Flags its eighth
// number.
TEST(Scenario, ValuesTakeDatesTimesArraysAndReferences) {
    const sim::TypeDef& t = *sim::Catalogue::Builtin().Find(48);
    const sim::Values v = sim::ValuesFromJson(
        t, json{{"CloseDate", "2030-12-31"}, {"NoAccrualFrom", {"2025-06-01", "14:30"}}, {"LastDeal", {101.25, 7}}, {"Flags", {1, 2, 3, 4, 5, 6, 7, 8}}, {"ContrCurrId", "@x"}, {"ForcedCloseTime", "17:00:30"}},
        [](const std::string& ref) { return ref == "@x" ? 42 : 0; });
    EXPECT_EQ(v.Int(t, t.Find("CloseDate")), (2030 << 16) | (12 << 8) | 31);
    EXPECT_EQ(v.Int(t, t.Find("NoAccrualFrom"), 1), (14 << 16) | (30 << 8));
    EXPECT_EQ(v.Real(t, t.Find("LastDeal"), 0), 101.25);
    EXPECT_EQ(v.Int(t, t.Find("LastDeal"), 1), 7);
    EXPECT_EQ(v.Int(t, t.Find("Flags"), 7), 8);
    EXPECT_EQ(v.Int(t, t.Find("ContrCurrId")), 42);
    EXPECT_EQ(v.Int(t, t.Find("ForcedCloseTime")), (17 << 16) | (0 << 8) | 30);
    // A time left out reads as -1, since 0 is what midnight packs to. With no reference in the
    // object the resolver isn't needed and may be null.
    EXPECT_EQ(sim::ValuesFromJson(t, json::object(), nullptr).Int(t, t.Find("ForcedCloseTime")), -1) << "no time of day";
}

// 1003 orders over 250 instruments leave 3 over, so a generator that gave each instrument the same
// number would miss the count.
TEST(Generator, MakesAMarketOfTheSizeAsked) {
    sim::Server server;
    sim::MarketSize size;
    size.instruments = 250;
    size.orders = 1003;
    size.tradeAccounts = 3;
    size.positionsPerAccount = 2;
    const sim::GeneratedMarket m = sim::GenerateMarket(server, size);
    int instruments = 0, orders = 0, positions = 0;
    for (const auto& [gid, g] : server.store().Groups()) {
        for (std::uint32_t id : g.members) {
            const int type = server.store().Find(id)->Type();
            instruments += type == 48;
            orders += type == 53;
            positions += type == 25;
        }
    }
    EXPECT_EQ(instruments, 250);
    EXPECT_EQ(orders, 1003);
    EXPECT_EQ(positions, 6);
    EXPECT_EQ(server.store().FindGroup(19)->members.size(), 3u);
    const sim::Object& market = *server.store().Find(m.market);
    // Goes from the market to its first sector through ChildGroup; that sector's own ChildGroup
    // then holds the instrument groups, 100 + 100 + 50 for 250 instruments.
    const sim::Object& sector = *server.store().Find(*server.store().FindGroup(static_cast<std::uint32_t>(market.Int("ChildGroup")))->members.begin());
    EXPECT_EQ(server.store().FindGroup(static_cast<std::uint32_t>(sector.Int("ChildGroup")))->members.size(), 3u) << "groups of 100";
    EXPECT_EQ(server.UserByNick("bench")->id, m.user);
}

// ---- the control channel

class Control : public simtest::SimTest {
protected:
    std::string Run(const std::string& line) {
        return OnServer([&](sim::Server& s) { return sim::RunCommand(s, line); });
    }
};

// The client is session 1 and has to stay open through the test. The commands name it by nick, by
// #1 or not at all, which means the newest live session, and they fill the same Faults. `refuse
// next` goes to the default faults instead, so session 1 still has just one refusal.
TEST_F(Control, FaultCommandsSetTheFaultsOfTheSessionNamed) {
    auto c = Trader();
    EXPECT_EQ(Run("split trader 3 5"), "ok\n");
    EXPECT_EQ(Run("merge 2"), "ok\n");
    EXPECT_EQ(Run("delay #1 40"), "ok\n");
    EXPECT_EQ(Run("cut 9 reset"), "ok\n");
    EXPECT_EQ(Run("refuse 1400 2 oper=10 type=53"), "ok\n");
    EXPECT_EQ(Run("answers reverse count=1"), "ok\n");
    EXPECT_EQ(Run("silent 4"), "ok\n");
    EXPECT_EQ(Run("restart 2 3"), "ok\n");
    EXPECT_EQ(Run("refuse next 7000"), "ok\n");
    OnServer([](sim::Server& s) {
        const sim::Faults& f = s.FaultsOf(1);
        EXPECT_EQ(f.chunkSize, 3u);
        EXPECT_EQ(f.chunkDelayMs, 5);
        EXPECT_EQ(f.mergeFrames, 2);
        EXPECT_EQ(f.frameDelayMs, 40);
        EXPECT_TRUE(f.cutNext);
        EXPECT_EQ(f.cutAfter, 9u);
        EXPECT_EQ(f.cutAction, sim::CutAction::Reset);
        ASSERT_EQ(f.refusals.size(), 1u);
        EXPECT_EQ(f.refusals[0].code, 1400);
        EXPECT_EQ(f.refusals[0].count, 2);
        EXPECT_EQ(f.refusals[0].oper, 10);
        EXPECT_EQ(f.refusals[0].type, 53);
        EXPECT_EQ(f.answerMode, sim::AnswerMode::Reverse);
        EXPECT_EQ(f.answerModeCount, 1);
        EXPECT_EQ(f.silentGroups, (std::set<std::uint32_t>{4}));
        EXPECT_EQ(f.restartGroups.at(2), 3);
        EXPECT_EQ(s.DefaultFaults().refusals.at(0).code, 7000);
    });
}

TEST_F(Control, ObjectCommandsReachTheStoreAndTheSessions) {
    auto c = Trader();
    // The client asks for group 4 first, the group the firm is created in, so that the pushes read
    // below arrive on its connection.
    ASSERT_EQ(c->Refresh(4), 7);
    const std::string created = Run("create TFirm 4 NickName=NEWCO LongCode=\"F 9\"");
    ASSERT_EQ(created.rfind("created TFirm ", 0), 0u) << created;
    // Cuts out the id: the prefix takes 14 characters and the final newline one more, so "created
    // TFirm 123\n", 18 long, gives 3 characters from position 14.
    const std::string id = created.substr(14, created.size() - 15);
    const auto pushed = c->Letter();
    // Field 4 of a pushed letter tells the operation, 1 for a create, 2 a change and 3 a delete;
    // field 2 is the object's id. Each push is read before the next command is run, which keeps
    // the two in step.
    EXPECT_EQ(pushed.at(4).i, 1);
    EXPECT_EQ(std::to_string(pushed.at(2).i), id);
    EXPECT_EQ(Run("change " + id + " LongCode=F-10"), "changed 1 field(s)\n");
    EXPECT_EQ(c->Letter().at(4).i, 2);
    EXPECT_NE(Run("show " + id).find("LongCode=\"F-10\""), std::string::npos);
    EXPECT_EQ(Run("delete " + id), "deleted\n");
    EXPECT_EQ(c->Letter().at(4).i, 3);
}

TEST_F(Control, SessionCommandsActAtOnce) {
    auto c = Trader();
    EXPECT_EQ(Run("letter 01 23"), "ok\n");
    EXPECT_EQ(c->Frame(), std::string("\x01\x23", 2));
    EXPECT_EQ(Run("notice 3"), "ok\n");
    EXPECT_EQ(c->Letter().at(0).i, 24);
    // Comes last because the connection closes after it. Four raw bytes are read, as a zero length
    // is no whole frame to take with Frame().
    EXPECT_EQ(Run("badlength zero"), "ok\n");
    EXPECT_EQ(c->Bytes(4), std::string(4, '\0'));
    EXPECT_TRUE(c->WaitClosed());
}

// The first listing is compared whole, counters included, so neither client may send or receive
// more between its login and the command. Session ids print in decimal: 0x53000001 shows as
// 1392508929.
TEST_F(Control, SessionsListsTheLiveOnesAndCountsTheClosed) {
    auto first = Trader();
    auto second = LoggedIn("admin", "adm1n");
    EXPECT_EQ(Run("sessions"), "#1 logged-in nick=\"trader\" user=" + std::to_string(Key("trader")) + " session=" +
                                   std::to_string(0x53000001) + " in=4 out=3 objects=0\n" +
                                   "#2 logged-in nick=\"admin\" user=" + std::to_string(Key("admin")) + " session=" +
                                   std::to_string(0x53000002) + " in=4 out=3 objects=0\n" + "closed sessions: 0\n");
    first.reset();
    WaitFor([](sim::Server& s) { return s.Sessions().size() == 1; });
    const std::string listed = Run("sessions");
    EXPECT_EQ(listed.find("trader"), std::string::npos) << listed;
    EXPECT_NE(listed.find("#2 logged-in nick=\"admin\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("closed sessions: 1\n"), std::string::npos) << listed;
    EXPECT_EQ(Run("split 3"), "ok\n") << "the newest live session is #2";
    OnServer([](sim::Server& s) { EXPECT_EQ(s.FaultsOf(2).chunkSize, 3u); });
    EXPECT_EQ(Run("close #1").rfind("error: ", 0), 0u) << "#1 is gone";
}

TEST_F(Control, HelpListsEveryCommandItRuns) {
    const std::string help = Run("help");
    // The line start and two spaces before the name and the space after it make the match a whole
    // command, so cutload can't stand in for cut.
    for (const char* name : {"sessions", "split", "merge", "delay", "hold", "cut", "cutload", "refuse", "answers", "silent",
                             "restart", "release", "badlength", "letter", "raw", "notice", "errnotice", "ask", "close",
                             "reset", "create", "change", "delete", "show", "quit"}) {
        EXPECT_NE(help.find(std::string("\n  ") + name + " "), std::string::npos) << name;
        // Without arguments a command may well answer an error; only an unknown one fails here.
        // quit stands last, after the other names have been tried.
        EXPECT_EQ(Run(name).find("unknown command"), std::string::npos) << name;
    }
}

// `refuse` takes `next` for the sessions to come, but `release` and `badlength` have to reject it.
TEST_F(Control, MistakesAreReportedNotFatal) {
    for (const char* line : {"frobnicate", "split", "create TNothing 2", "change 99999999 X=1", "release next",
                             "badlength next zero", "answers sideways", "create TFirm 4 Colour=1", "cut 5 explode"})
        EXPECT_EQ(Run(line).rfind("error: ", 0), 0u) << line;
    EXPECT_NE(Run("help").find("badlength"), std::string::npos);
}

}  // namespace
