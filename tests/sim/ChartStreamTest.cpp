// The chart data a session asks for: operation 26 brings the points of an
// instrument's deals so far and then of each new trade (one point a trade,
// though a trade makes a deal a side) until it is stopped; operation 27
// brings the working days of a period. Other sessions get none of it.
#include <gtest/gtest.h>

#include "sim/engine/Catalogue.h"
#include "tests/sim/SimFixture.h"
#include "tests/support/PackedDateTime.h"

namespace simtest {
namespace {

using testenv::D;

class ChartStreams : public SimTest {
protected:
    //! A trade on the test instrument: a deal for each side, one serial.
    void Trade(std::uint32_t serial, double price, std::int32_t quantity, std::int32_t time) {
        OnServer([&](sim::Server& s) {
            sim::Object* instr = s.store().Find(keys.at("instr"));
            const std::uint32_t gid = s.store().SubGroup(*instr, "DealGroup")->gid;
            const sim::TypeDef& t = *s.store().catalogue().Find(27);
            for (int side = 0; side < 2; ++side) {
                sim::Values v = sim::Catalogue::Blank(t);
                v.SetInt(t, t.Find("Serial"), serial);
                v.SetInt(t, t.Find("Direction"), side);
                v.SetReal(t, t.Find("Price"), price);
                v.SetInt(t, t.Find("Quantity"), quantity);
                v.SetInt(t, t.Find("Time"), time);
                s.exchange().Put(27, gid, std::move(v));
            }
            return 0;
        });
    }
    //! The next update letter of a group (others are skipped).
    static std::vector<raw::Field> NextIn(raw::Client& c, std::int64_t gid) {
        for (;;) {
            auto l = c.Letter();
            if (l.at(0).i == 4 && l.at(1).i == gid) return l;
        }
    }
};

TEST_F(ChartStreams, PointsOfTheDealsSoFarThenOfEachNewTradeUntilStopped) {
    Trade(501, 100.5, 10, 10 << 16 | 5 << 8);
    auto c = Trader();
    auto other = LoggedIn("broker", "br0k");
    c->Send(raw::Body().C(26).C(1).L(Key("instr")));
    auto p = NextIn(*c, 16);
    ASSERT_EQ(p.at(5).i, 99);  // a create of type 99
    EXPECT_EQ(p.at(6).i, Key("instr"));
    EXPECT_DOUBLE_EQ(p.at(7).d, 100.5);
    EXPECT_EQ(p.at(8).i, 10);
    EXPECT_EQ(p.at(9).i, 10 << 16 | 5 << 8);
    Trade(502, 101, 3, 10 << 16 | 6 << 8);
    p = NextIn(*c, 16);
    EXPECT_DOUBLE_EQ(p.at(7).d, 101);
    c->Send(raw::Body().C(26).C(0).L(Key("instr")));
    Trade(503, 102, 1, 10 << 16 | 7 << 8);
    // The history answer comes after anything the stopped stream could send.
    c->Send(raw::Body().C(27).L(Key("instr")).L(D(2025, 3, 10)).L(D(2025, 3, 14)));
    const auto day = c->Letter();
    EXPECT_EQ(day.at(1).i, 17);
    EXPECT_EQ(other->Pending(), 0u);
}

TEST_F(ChartStreams, HistoryBringsTheWorkingDaysOfThePeriod) {
    auto c = Trader();
    c->Send(raw::Body().C(27).L(Key("instr")).L(D(2025, 3, 7)).L(D(2025, 3, 11)));
    std::vector<std::int64_t> dates;
    for (int i = 0; i < 3; ++i) {
        const auto d = NextIn(*c, 17);
        ASSERT_EQ(d.at(5).i, 101);
        EXPECT_EQ(d.at(6).i, Key("instr"));
        EXPECT_GE(d.at(7).d, d.at(8).d);  // high above low
        EXPECT_GT(d.at(11).d, 0);         // an average
        dates.push_back(d.at(13).i);
    }
    // Friday, then Monday and Tuesday: the weekend is skipped.
    EXPECT_EQ(dates, (std::vector<std::int64_t>{D(2025, 3, 7), D(2025, 3, 10), D(2025, 3, 11)}));
}

}  // namespace
}  // namespace simtest
