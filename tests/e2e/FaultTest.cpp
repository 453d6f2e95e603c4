// The simulator's faults against the terminal: whatever the stream and the
// answers do, the terminal ends with the server's replica, or with the
// error the program gives for that fault.
#include <QTimer>
#include <algorithm>

#include "core/Exceptions.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"
#include "market/Currency.h"
#include "net/Letter.h"
#include "sim/engine/Control.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

class Faults : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        LangRus = 0;
    }
    void TearDown() override {
        LangRus = 1;
        E2eTest::TearDown();
    }
    //! Faults every session of the simulator starts with.
    void SetDefaultFaults(const sim::Faults& f) {
        OnServer([&](sim::Server& s) { s.DefaultFaults() = f; });
    }
    //! Faults of the terminal's own session.
    template <class F>
    void OnSession(F&& change) {
        OnServer([&](sim::Server& s) { change(s, s.SessionOfNick("admin")); });
    }
    //! Logged in again on a new session, after the old one (`before`) went.
    bool ReloggedIn(int before) {
        return RunUntil([&] {
            const int now = SessionOf("admin");
            return now != 0 && now != before && terminal->Loaded();
        });
    }
    //! A numbered request without the waiting form, then a rate change that
    //! waits for its answer.
    void TwoRequests(const std::string& rate) {
        TLetter(terminal->protocol).ProcShutDown();
        EditRate(*Usd(), rate);
        SendChange(*Usd());
    }
};

// ---- the stream: split, merged and delayed frames during the whole login
// and first load

struct Shaping {
    const char* name;
    std::size_t chunk;
    int chunkDelayMs;
    int merge;
    int frameDelayMs;
};
class StreamShaping : public Faults, public ::testing::WithParamInterface<Shaping> {};

TEST_P(StreamShaping, LoadsTheServersReplica) {
    sim::Faults f;
    f.chunkSize = GetParam().chunk;
    f.chunkDelayMs = GetParam().chunkDelayMs;
    f.mergeFrames = GetParam().merge;
    f.frameDelayMs = GetParam().frameDelayMs;
    SetDefaultFaults(f);
    // Merged frames wait until enough of them are there; a terminal that
    // waits for each answer would wait for ever, so what waits is let go
    // every few milliseconds: a read then brings whatever piled up.
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] { OnServer([](sim::Server& s) { s.Release(s.LastSession()); }); });
    if (f.mergeFrames > 1) release.start(5);
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    release.stop();
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Sim, StreamShaping,
                         ::testing::Values(Shaping{"ByteByByte", 1, 0, 0, 0}, Shaping{"SevenBytes", 7, 1, 0, 0},
                                           Shaping{"ThreeFramesAWrite", 0, 0, 3, 0},
                                           Shaping{"SixtyFourFramesAWrite", 0, 0, 64, 0},
                                           Shaping{"EveryFrameLate", 0, 0, 0, 2},
                                           Shaping{"MergedAndSplit", 5, 0, 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the connection lost during the first load: the program must restart

class CutDuringLoad : public Faults, public ::testing::WithParamInterface<sim::CutAction> {};

TEST_P(CutDuringLoad, EndsTheProgramAfterSayingSo) {
    sim::Faults f;
    f.cutAtRefreshAnswer = 6;
    f.cutAfter = 3;
    f.cutAction = GetParam();
    SetDefaultFaults(f);
    terminal->Answer("admin", "adm1n");
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !terminal->exits.empty(); }));
    EXPECT_EQ(terminal->exits, std::vector<int>{-1});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Necessary to restart client.exe"});
    EXPECT_TRUE(Logged("Connection is broken"));
}

INSTANTIATE_TEST_SUITE_P(Sim, CutDuringLoad, ::testing::Values(sim::CutAction::Close, sim::CutAction::Reset),
                         [](const auto& info) { return info.param == sim::CutAction::Close ? "Close" : "Reset"; });

// ---- broken length words after the load: closed cleanly, connected
// again, logged in again, the replica still the server's

struct BadLengthCase {
    const char* name;
    sim::BadLength kind;
    const char* logLine;  // what the terminal logs about it; empty: only the break
};
class BadLengths : public Faults, public ::testing::WithParamInterface<BadLengthCase> {};

TEST_P(BadLengths, CloseReconnectAndReload) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    const int before = SessionOf("admin");
    terminal->Answer("admin", "adm1n");
    OnServer([&](sim::Server& s) { s.SendBadLength(before, GetParam().kind); });
    ASSERT_TRUE(ReloggedIn(before));
    if (*GetParam().logLine) {
        EXPECT_TRUE(Logged(GetParam().logLine));
    }
    EXPECT_TRUE(terminal->control.Relogin());
    EXPECT_TRUE(terminal->exits.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sim, BadLengths,
    ::testing::Values(BadLengthCase{"Zero", sim::BadLength::Zero, "TSock::ReadData() - frame of length 0"},
                      BadLengthCase{"TooLong", sim::BadLength::TooLong, "TSock::ReadData() - buffer overflow"},
                      BadLengthCase{"Negative", sim::BadLength::Negative, "TSock::ReadData() - buffer overflow"},
                      BadLengthCase{"Truncated", sim::BadLength::Truncated, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the answers of numbered requests out of order, twice, late, beyond,
// merged: both requests complete, the waiting form closes, the change
// arrives

struct AnswerCase {
    const char* name;
    sim::AnswerMode mode;
    int count;
    int delayMs;
    const char* logged;  // the start of a line the terminal logs about it; empty: none expected
};
class Answers : public Faults, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, CompleteEveryRequest) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    OnSession([&](sim::Server& s, int id) {
        sim::Faults& f = s.FaultsOf(id);
        f.answerMode = GetParam().mode;
        f.answerModeCount = GetParam().count;
        f.answerDelayMs = GetParam().delayMs;
    });
    TwoRequests("461.5");
    ASSERT_TRUE(RunUntil([&] { return terminal->protocol.Actions().Empty() && Usd()->UstKurs == 461.5; }));
    EXPECT_FALSE(terminal->waitingUp);
    if (*GetParam().logged) {
        EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                                [](const std::string& l) { return l.starts_with(GetParam().logged); }));
    }
    // The shut-down's own answer says so; nothing else is shown.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Server shuts down. Please wait..."});
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sim, Answers,
                         ::testing::Values(AnswerCase{"Normal", sim::AnswerMode::Normal, -1, 0, ""},
                                           AnswerCase{"Reversed", sim::AnswerMode::Reverse, 1, 0, ""},
                                           AnswerCase{"Duplicated", sim::AnswerMode::Duplicate, -1, 0, "Action Index (1) < TAction1::FirstIndex"},
                                           AnswerCase{"Beyond", sim::AnswerMode::Beyond, 1, 0, ""},
                                           AnswerCase{"Merged", sim::AnswerMode::Merge, -1, 0, ""},
                                           AnswerCase{"Late", sim::AnswerMode::Hold, -1, 300, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A dropped answer: the request waits (its form up) until the connection
// dies; the login on the new connection drops it visibly and the form closes.
TEST_F(Faults, RequestOfADeadConnectionIsDroppedAtTheNextLogin) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    const int before = SessionOf("admin");
    OnSession([](sim::Server& s, int id) { s.FaultsOf(id).answerMode = sim::AnswerMode::Drop; });
    terminal->Answer("admin", "adm1n");
    QTimer::singleShot(300, [&] { OnServer([&](sim::Server& s) { s.Close(before, true); }); });
    EditRate(*Usd(), "470");
    SendChange(*Usd());  // returns when the waiting form closes
    EXPECT_TRUE(Logged("Action 1 dropped unanswered"));
    EXPECT_TRUE(terminal->protocol.Actions().Empty());
    ASSERT_TRUE(ReloggedIn(before));
    EXPECT_TRUE(terminal->exits.empty());
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

// Requests need a login: without one they return without a word and
// nothing goes.
TEST_F(Faults, SendingWhileLoggedOutSendsNothing) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    terminal->control.Logout();
    RunFor(100);
    EXPECT_NO_THROW(TLetter(terminal->protocol).ProcShutDown());
    EXPECT_NO_THROW(TLetter(terminal->protocol).ProcRefresh());
    EXPECT_TRUE(terminal->protocol.Actions().Empty());
}

// A group whose pass the server restarts waits, stale, until it is
// scheduled again; that pass fills it and sweeps it.
TEST_F(Faults, RestartedGroupEndsWithTheServersObjects) {
    sim::Faults f;
    f.restartGroups[8] = 1;
    SetDefaultFaults(f);
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    // A change of the group on the server lists it in the next super update,
    // which schedules the waiting group.
    OnServer([&](sim::Server& s) { sim::RunCommand(s, "change " + std::to_string(keys.at("usd")) + " UstKurs=452"); });
    terminal->ui.MIRefreshClick();
    EXPECT_TRUE(RunUntil([&] { return Differences("admin").empty(); }));
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

// A break while a group's refresh is out, twice: the relogin must not wait
// for the broken session's answer, so its first load ends, and the next
// break reconnects instead of ending the program.
TEST_F(Faults, ReloginInheritsNoRefreshInFlight) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    int session = SessionOf("admin");
    OnServer([&](sim::Server& s) {
        s.FaultsOf(session).silentGroups.insert(8);
        sim::RunCommand(s, "change " + std::to_string(keys.at("usd")) + " UstKurs=451");
    });
    terminal->ui.MIRefreshClick();  // the super update lists group 8, whose request goes unanswered
    ASSERT_TRUE(RunUntil([&] {
        return OnServer([&](sim::Server& s) { return s.Session(session)->counters.groupRequests.count(8) != 0; });
    }));
    for (int round = 0; round < 2; ++round) {
        terminal->Answer("admin", "adm1n");
        OnServer([&](sim::Server& s) { s.Close(session, false); });
        ASSERT_TRUE(ReloggedIn(session)) << round;
        session = SessionOf("admin");
    }
    EXPECT_TRUE(terminal->exits.empty());
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_TRUE(RunUntil([&] { return Usd()->UstKurs == 451; }));
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

// The same break, and then a mistyped password before the right one: the
// refused login neither ends the program nor forgets the cut pass.
TEST_F(Faults, RefusedReloginKeepsTheProgramAndTheCutPass) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    const int session = SessionOf("admin");
    OnServer([&](sim::Server& s) {
        s.FaultsOf(session).silentGroups.insert(8);
        sim::RunCommand(s, "change " + std::to_string(keys.at("usd")) + " UstKurs=452");
    });
    terminal->ui.MIRefreshClick();  // the super update lists group 8, whose request goes unanswered
    ASSERT_TRUE(RunUntil([&] { return FindGroup(8)->Refresh.inFlight; }));
    terminal->Answer("admin", "wrong");
    terminal->Answer("admin", "adm1n");
    OnServer([&](sim::Server& s) { s.Close(session, false); });
    ASSERT_TRUE(ReloggedIn(session));
    EXPECT_TRUE(terminal->exits.empty());
    const int now = SessionOf("admin");
    EXPECT_TRUE(RunUntil([&] {
        return OnServer([&](sim::Server& s) { return s.Session(now)->counters.groupRequests.count(8) != 0; });
    })) << "the pass of group 8 is asked for again";
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
