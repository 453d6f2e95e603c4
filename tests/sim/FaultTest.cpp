// Each fault mode, shown on the wire as the raw client sees it.
#include <gtest/gtest.h>

#include "sim/engine/Control.h"
#include "tests/sim/SimFixture.h"

namespace {

using raw::Body;

// A raw client is logged in as the trader, and each test sets faults on that one session from the
// server's side, sends letters, and checks the bytes or letters that come back. The session id
// links the two sides, so it is looked up only once the client exists.
class FaultTest : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        client = Trader();
        sid = OnServer([](sim::Server& s) { return s.SessionOfNick("trader"); });
    }
    template <class F>
    void Faults(F&& change) {
        // The change is made through a reference inside the server call, so it alters the
        // session's live settings and leaves the other faults as they were.
        OnServer([&](sim::Server& s) { change(s.FaultsOf(sid)); });
    }
    sim::SessionInfo Info() {
        // The lambda returns by value, so the caller gets a snapshot whose counters no longer
        // move. The session must still exist.
        return OnServer([&](sim::Server& s) { return *s.Session(sid); });
    }
    // The server replies with a letter that also has code 15 and carries the same number as its
    // fourth value, which makes this a cheap way to get one frame of known size.
    void Tick(double t = 1) { client->Send(Body().C(15).D(t)); }
    void CreateOrder(double price = 90) {
        Body b = client->Header(10, OrderGroup());
        b.W(53);
        client->Send(simtest::LimitOrderFields(b, Key("acc"), 0, price, 1));
    }
    //! The next letter that is an answer, as its pairs.
    std::vector<std::pair<int, int>> NextAnswer() { return client->Answers(); }

    // The sum is 25 bytes: 4 for the length word and 21 for the four values of the letter.
    static constexpr std::size_t kTickFrame = 4 + 2 + 5 + 5 + 9;  // length word and the time letter
    std::unique_ptr<raw::Client> client;
    int sid = 0;
};

TEST_F(FaultTest, HeldStreamStopsInsideAFrameUntilReleased) {
    Faults([](sim::Faults& f) {
        f.cutNext = true;
        // Seven bytes are the length word and 3 bytes of the body, so the cut falls inside the
        // letter.
        f.cutAfter = 7;
        f.cutAction = sim::CutAction::Hold;
    });
    Tick();
    const std::string head = client->Bytes(7);
    EXPECT_EQ(client->Pending(), 0u) << "nothing after the cut";
    OnServer([&](sim::Server& s) { s.Release(sid); });
    // The remaining 18 bytes must continue exactly where the stream stopped. Parsing starts at
    // offset 4, past the length word.
    const std::string frame = head + client->Bytes(kTickFrame - 7);
    EXPECT_EQ(raw::Parse(frame.substr(4)).at(0).i, 15);
}

TEST_F(FaultTest, SplitStreamGoesOutInPieces) {
    Faults([](sim::Faults& f) { f.chunkSize = 3; });
    // Logging in has already caused writes, so only the difference from this point counts.
    const auto before = Info().counters.writes;
    Tick();
    EXPECT_EQ(client->Letter().at(0).i, 15);
    // This rounds up: 25 bytes in pieces of 3 take (25 + 2) / 3 = 9 writes, the last one holding a
    // single byte.
    EXPECT_EQ(Info().counters.writes - before, (kTickFrame + 2) / 3);
}

TEST_F(FaultTest, MergedFramesArriveInOneRead) {
    Faults([](sim::Faults& f) { f.mergeFrames = 3; });
    Tick(1), Tick(2), Tick(3);
    // One read must bring all three frames, 75 bytes. The loop below then takes them apart and
    // checks that their order was kept.
    ASSERT_TRUE(client->Fill());
    EXPECT_EQ(client->lastRead, 3 * kTickFrame);
    for (double t : {1.0, 2.0, 3.0}) EXPECT_EQ(client->Letter().at(3).d, t);
}

TEST_F(FaultTest, DelayedFramesWaitTheirTime) {
    // Ten minutes is far longer than the test runs, so the frame can arrive only through the
    // release.
    Faults([](sim::Faults& f) { f.frameDelayMs = 600000; });
    const auto out = Info().counters.framesOut;
    Tick();
    // The server counts the frame as out even while it is delayed. Without this wait, the empty
    // check below could pass merely because the request had not been handled yet.
    WaitFor([&](sim::Server& s) { return s.Session(sid)->counters.framesOut == out + 1; });
    EXPECT_EQ(client->Pending(), 0u);
    OnServer([&](sim::Server& s) { s.Release(sid); });
    EXPECT_EQ(client->Letter().at(0).i, 15);
}

class CutTest : public FaultTest, public ::testing::WithParamInterface<sim::CutAction> {};

TEST_P(CutTest, ConnectionEndsInsideAFrame) {
    Faults([](sim::Faults& f) {
        f.cutNext = true;
        f.cutAfter = 10;
        // GetParam is static, which is why the lambda can call it without a capture.
        f.cutAction = GetParam();
    });
    Tick();
    EXPECT_EQ(client->Bytes(10).size(), 10u);
    EXPECT_TRUE(client->WaitClosed());
    // An orderly close ends the stream without an error, while a reset is reported as ECONNRESET.
    EXPECT_EQ(client->lastError, GetParam() == sim::CutAction::Reset ? ECONNRESET : 0);
}

INSTANTIATE_TEST_SUITE_P(Actions, CutTest, ::testing::Values(sim::CutAction::Close, sim::CutAction::Reset),
                         [](const auto& info) { return info.param == sim::CutAction::Close ? "close" : "reset"; });

TEST_F(FaultTest, ConnectionClosesDuringTheFirstLoad) {
    // Group 4 holds two firms: answers 1 and 2 name them, answer 3 ends it.
    Faults([](sim::Faults& f) {
        f.cutAtRefreshAnswer = 3;
        // Two bytes do not even complete the length word of the third answer.
        f.cutAfter = 2;
        f.cutAction = sim::CutAction::Close;
    });
    EXPECT_THROW(client->Refresh(4), std::runtime_error);
    EXPECT_TRUE(client->eof);
    // The two firms named by the earlier answers stay with the client although the refresh threw.
    EXPECT_EQ(client->groups[4].size(), 2u);
}

TEST_F(FaultTest, RefusalsFollowTheirFilters) {
    Faults([&](sim::Faults& f) {
        // The first rule refuses operation 11 with 1400 and has no limit (-1). The second refuses
        // once, with 1414, whatever the operation on the order group.
        f.refusals.push_back({1400, -1, 11, 0, 0});
        f.refusals.push_back({1414, 1, 0, 0, static_cast<std::uint32_t>(OrderGroup())});
    });
    CreateOrder();
    // Each pair is a request's number and its result. Operation 10 does not match the first rule,
    // so the second applies and is used up; the next order gets 0.
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{1, 1414}}));
    CreateOrder();
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{2, 0}}));
    const std::int32_t id = OnServer([&](sim::Server& s) {
        // Taking the first member relies on the accepted order being in the group by now.
        return static_cast<std::int32_t>(*s.store().FindGroup(static_cast<std::uint32_t>(OrderGroup()))->members.begin());
    });
    for (int i = 0; i < 2; ++i) {
        client->Send(client->Header(11, OrderGroup()).L(id).M({7}).D(91));
        EXPECT_EQ(NextAnswer().at(0).second, 1400) << "refused for ever";
    }
    // Operation 6 matches neither the lasting rule nor the spent one, so it goes through.
    client->Send(client->Header(6, OrderGroup()).L(id));
    EXPECT_EQ(NextAnswer().at(0).second, 0);
}

TEST_F(FaultTest, HeldAnswerComesOnlyWhenReleased) {
    Faults([](sim::Faults& f) { f.answerMode = sim::AnswerMode::Hold; });
    CreateOrder();
    // Waiting until the server has taken request 1 makes the silence below mean a held answer, not
    // a late one.
    WaitFor([&](sim::Server& s) { return s.Session(sid)->lastNumber == 1; });
    EXPECT_EQ(client->Pending(), 0u);
    client->Send(Body().C(13).L(client->session).W(1));
    // The request for answer 1 is itself answered, but with a letter that holds no pairs.
    EXPECT_TRUE(NextAnswer().empty()) << "not even on request";
    OnServer([&](sim::Server& s) { s.Release(sid); });
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(FaultTest, ReversedAnswersComeSecondFirst) {
    Faults([](sim::Faults& f) {
        f.answerMode = sim::AnswerMode::Reverse;
        // With a count of one, a single answer is held back, and it goes out after the next one in
        // a letter of its own.
        f.answerModeCount = 1;
    });
    CreateOrder(90);
    CreateOrder(91);
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(FaultTest, DuplicatedAnswerComesTwice) {
    Faults([](sim::Faults& f) { f.answerMode = sim::AnswerMode::Duplicate; });
    CreateOrder();
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(FaultTest, DroppedAnswerNeverComes) {
    Faults([](sim::Faults& f) { f.answerMode = sim::AnswerMode::Drop; });
    CreateOrder();
    WaitFor([&](sim::Server& s) { return s.Session(sid)->lastNumber == 1; });
    client->Send(Body().C(13).L(client->session).W(1));
    // A dropped answer cannot be fetched afterwards either: asking for number 1 brings an empty
    // letter.
    EXPECT_TRUE(NextAnswer().empty());
}

TEST_F(FaultTest, AnswerNumberedBeyondTheLastRequest) {
    Faults([](sim::Faults& f) { f.answerMode = sim::AnswerMode::Beyond; });
    CreateOrder();
    // Only one request was sent, so number 2 belongs to no request of this client.
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{2, 0}}));
    client->Send(Body().C(13).L(client->session).W(1));
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{1, 0}})) << "the true answer is kept";
}

TEST_F(FaultTest, SeveralAnswersInOneLetter) {
    Faults([](sim::Faults& f) {
        f.answerMode = sim::AnswerMode::Merge;
        f.mergeAnswers = 2;
    });
    CreateOrder(90);
    CreateOrder(91);
    // Both pairs arrive in one letter, in the order of the requests.
    EXPECT_EQ(NextAnswer(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
}

TEST_F(FaultTest, SilentGroupGetsNoAnswer) {
    Faults([](sim::Faults& f) { f.silentGroups.insert(4); });
    client->Send(Body().C(3).L(4).L(1).L(0));
    // The request is counted although it stays unanswered, which proves that it arrived before the
    // silence is checked.
    WaitFor([&](sim::Server& s) { return s.Session(sid)->counters.groupRequests.count(4) == 1; });
    EXPECT_EQ(client->Pending(), 0u);
    Tick();
    // The time letter comes first, so the session still works and no group answer was queued ahead
    // of it.
    EXPECT_EQ(client->Letter().at(0).i, 15);
}

TEST_F(FaultTest, RefreshRestartsOnce) {
    Faults([](sim::Faults& f) { f.restartGroups[4] = 1; });
    // The single restart shows in the result, 8 against 7 for the plain refresh that follows, and
    // leaves no firm listed twice.
    EXPECT_EQ(client->Refresh(4), 8);
    EXPECT_EQ(client->Refresh(4), 7);
    EXPECT_EQ(client->groups[4].size(), 2u);
}

struct BadLengthCase {
    const char* name;
    sim::BadLength kind;
    // The length word expected on the wire, as an unsigned number.
    std::uint32_t word;
};

class BadLengthTest : public FaultTest, public ::testing::WithParamInterface<BadLengthCase> {};

TEST_P(BadLengthTest, LengthWordThenTheEnd) {
    OnServer([&](sim::Server& s) { s.SendBadLength(sid, GetParam().kind); });
    const std::string w = client->Bytes(4);
    std::uint32_t n = 0;
    // The lowest byte comes first. The cast to an unsigned byte stops sign extension: 160997
    // arrives as E5 74 02 00, and a signed E5 would set all the higher bits.
    for (int k = 0; k < 4; ++k) n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(w[k])) << (8 * k);
    EXPECT_EQ(n, GetParam().word);
    EXPECT_TRUE(client->WaitClosed());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadLengthTest,
                         ::testing::Values(BadLengthCase{"zero", sim::BadLength::Zero, 0},
                                           BadLengthCase{"too_long", sim::BadLength::TooLong, 160997},
                                           BadLengthCase{"negative", sim::BadLength::Negative, 0x80000000u},
                                           BadLengthCase{"truncated", sim::BadLength::Truncated, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, UnknownOperationCodesGoOutAsGiven) {
    // The lengths are given explicitly because some bodies contain zero bytes, at which a plain C
    // string would end.
    for (const std::string& body : {std::string("\x01\x23", 2), std::string("\x01\x00", 2), std::string("\x01\x84\x00\x01\x00\x00\x00", 7)}) {
        OnServer([&](sim::Server& s) { s.SendLetter(sid, body); });
        EXPECT_EQ(client->Frame(), body);
    }
}

TEST_F(FaultTest, NoticesOfTheServer) {
    OnServer([&](sim::Server& s) {
        s.SendNotice(sid, 3);
        s.SendErrorNotice(sid, 2200);
        s.SendAskAnswers(sid);
    });
    // Letters are read in the order they were sent, so each check depends on the one before having
    // taken its letter.
    auto n = client->Letter();
    EXPECT_EQ(n.at(0).i, 24);
    EXPECT_EQ(n.at(1).i, 3);
    n = client->Letter();
    EXPECT_EQ(n.at(0).i, 18);
    EXPECT_EQ(n.at(1).i, 2200);
    EXPECT_EQ(client->Letter().at(0).i, 12);
}

TEST_F(FaultTest, DefaultFaultsReachNewSessions) {
    // The trader's session is already open here, so it must stay untouched, as the last check
    // confirms.
    OnServer([](sim::Server& s) { s.DefaultFaults().silentGroups.insert(2); });
    raw::Client other;
    other.Connect(port);
    other.LogIn("broker", "br0k");
    // The login has to be complete on the server before the session can be looked up by its nick.
    WaitForState("broker", sim::SessionState::LoggedIn);
    const int bsid = OnServer([](sim::Server& s) { return s.SessionOfNick("broker"); });
    EXPECT_TRUE(OnServer([&](sim::Server& s) { return s.FaultsOf(bsid).silentGroups.count(2) == 1; }));
    EXPECT_TRUE(OnServer([&](sim::Server& s) { return s.FaultsOf(sid).silentGroups.empty(); }));
}

}  // namespace
