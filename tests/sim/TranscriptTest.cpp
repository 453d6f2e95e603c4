// The transcript: one line a frame in both directions, every field named,
// objects decoded through the catalogue; and the counters of the first load.
#include <gtest/gtest.h>

#include "tests/sim/SimFixture.h"

namespace {

using simtest::SimTest;

// Drives a running simulator through a raw client logged in as the trader, then checks the lines
// the server wrote about the session. The tests send their frames, wait for an answer and read the
// transcript after that, so the frames they look for have been handled by then. Lines() copies the
// transcript inside Simulator::Call, and the tests search that copy with Find() while the server
// is free to go on.
std::vector<std::string> Lines(sim::Simulator& s) {
    return s.Call([](sim::Server& server) {
        return std::vector<std::string>(server.Transcript().begin(), server.Transcript().end());
    });
}

// The index of the first line after `from` that holds `text`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    // The line at `from` is searched too, so a caller that wants the next match passes the last
    // index plus one.
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return -1;
}

TEST_F(SimTest, LoginAndFirstLoadReadOneFrameALine) {
    auto c = Trader();
    ASSERT_EQ(c->Refresh(2), 7);
    // The tick's answer is awaited before the transcript is read, which puts the whole first load
    // ahead of it in the lines.
    c->Send(raw::Body().C(15).D(2.5));
    c->Letter();
    const auto lines = Lines(simulator);
    const std::string market = std::to_string(Key("market"));
    int at = 0;
    for (const std::string& expected :
         {std::string("#1 S> 19 version text=\"Test server\" major=2 minor=53 hint=0 test=1"),
          std::string("#1 C> bare session-kind kind=0"), std::string("#1 C> 1 hello nick=\"trader\" kind=0"),
          std::string("#1 S> 1 password-request"), std::string("#1 C> bare password-digest words=(hidden)"),
          std::string("#1 S> 2 login-answer kind=3 stamp="), std::string("#1 C> 14 login-confirm"),
          std::string("#1 C> 3 group-request gid=2 req=1 stamp=0"),
          std::string("#1 S> 5 refresh-item gid=2 req=1 obj=" + market + " ver="),
          std::string("#1 C> 4 item-request gid=2 obj=" + market + " ver=0"),
          std::string("#1 S> 4 update gid=2 obj=" + market), std::string("#1 C> 3 group-request gid=2 req=1 stamp="),
          std::string("#1 S> 7 refresh-end gid=2 req=1"), std::string("#1 C> 15 clock-tick tick=2.5"),
          std::string("#1 S> 15 time time=" + std::to_string(simtest::kTime) + " date=" + std::to_string(simtest::kTradeDate) + " tick=2.5")}) {
        // The search resumes behind the last match, so the order of the frames is checked while
        // other lines may stand between them. Expected texts stop short of values the test cannot
        // know, such as a stamp.
        const int found = Find(lines, expected, at);
        ASSERT_GE(found, 0) << "missing after line " << at << ": " << expected;
        at = found + 1;
    }
    // The loop above has already matched such a line, so the index is not -1 here.
    const std::string update = lines[Find(lines, "S> 4 update gid=2")];
    for (const char* field : {"code=1 type=17(TMarket)", " ChildGroup=", " FullNameRus=\"\"", " Name=\"SHARES\"", " Stock=1", " MarketCode=\"S\"", " ServerFlag=0"})
        EXPECT_NE(update.find(field), std::string::npos) << field << " in " << update;
    // Placeholders and create-only fields are not part of a full object.
    EXPECT_EQ(update.find("_0="), std::string::npos);
    const auto info = OnServer([](sim::Server& s) { return *s.Session(1); });
    int in = 0, out = 0;
    for (const auto& l : lines) {
        in += l.find("#1 C> ") != std::string::npos;
        out += l.find("#1 S> ") != std::string::npos;
    }
    EXPECT_EQ(static_cast<std::uint64_t>(in), info.counters.framesIn);
    EXPECT_EQ(static_cast<std::uint64_t>(out), info.counters.framesOut);
    EXPECT_EQ(info.counters.groupRequests.at(2), 2) << "one request for the market, one for the end";
}

TEST_F(SimTest, CreateRequestsAreDecodedByTheirType) {
    auto c = Trader();
    // The type word 53 comes right after the header and selects the fields by which the rest of
    // the body is decoded.
    raw::Body b = c->Header(10, OrderGroup());
    b.W(53);
    c->Send(simtest::LimitOrderFields(b, Key("acc"), 1, 101.5, 7));
    c->Answers();
    const auto lines = Lines(simulator);
    const std::string line = lines[Find(lines, "C> 10 create")];
    for (const char* field : {"number=1", "type=53(TLimOrder)", "Price=101.5", "Quantity=7", "Direction=1", "ExpTime=-1"})
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
    EXPECT_GE(Find(lines, "S> 13 answers session="), 0);
    EXPECT_GE(Find(lines, "pairs={1:0}"), 0);
}

TEST_F(SimTest, BrokenLettersAreShownInHex) {
    auto c = Trader();
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    // The frame breaks off before the gid, req and stamp of a group request are complete.
    c->Send(std::string("\x01\x03\x00\x01", 4));
    // The session outlives the broken frame: this tick still gets its answer.
    c->Send(raw::Body().C(15).D(0));
    c->Letter();
    const auto lines = Lines(simulator);
    const int i = Find(lines, "C> 3 group-request undecodable=");
    ASSERT_GE(i, 0);
    EXPECT_NE(lines[i].find("bytes=[01 03 00 01]"), std::string::npos) << lines[i];
}

}  // namespace
