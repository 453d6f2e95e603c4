// The demo's trading sessions: an instrument closed by the staff, or by its
// sector's command, ends its open session at the time of day; a session
// already over and another instrument's stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sim/engine/Exchange.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Server.h"
#include "tests/sim/SimFixture.h"

namespace {

struct ClosingCase {
    const char* what;
    //! The object changed: the instrument itself or its sector.
    const char* target;
    const char* field;
};

class SessionClosing : public ::testing::TestWithParam<ClosingCase> {
protected:
    SessionClosing() : server(Config()) {
        keys = sim::LoadScenarioFile(server, ZARQ_SOURCE_DIR "/sim/scenarios/demo.json");
    }
    static sim::ServerConfig Config() {
        sim::ServerConfig c;
        c.now = [] { return std::make_pair(simtest::kTime, (2026 << 16) | (12 << 8) | 14); };
        return c;
    }
    //! The sessions of an instrument: (closed, close time) each.
    std::vector<std::pair<std::int64_t, std::int64_t>> Sessions(const char* instrument) {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        const sim::Object& o = *server.store().Find(keys.at(instrument));
        for (std::uint32_t id : server.store().SubGroup(o, "SessionGroup")->members) {
            const sim::Object& s = *server.store().Find(id);
            out.emplace_back(s.Int("Closed"), s.Int("CloseTime"));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    sim::Server server;
    std::map<std::string, std::uint32_t> keys;
};

TEST_P(SessionClosing, EndsTheOpenSessionOnly) {
    const std::int64_t over = (17 << 16);
    ASSERT_EQ(Sessions("kztk"), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, -1}, {1, over}}));
    sim::Object& target = *server.store().Find(keys.at(GetParam().target));
    sim::Values v = target.values;
    const int bit = target.Field(GetParam().field);
    v.SetInt(*target.def, bit, 1);
    sim::Mask mask;
    mask.Set(bit);
    sim::Requester oper;
    oper.kind = 2;
    ASSERT_EQ(server.exchange().Change(oper, target.gid, target.id, v, mask), 0);
    EXPECT_EQ(Sessions("kztk"), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, simtest::kTime}, {1, over}}));
    EXPECT_EQ(Sessions("bond"), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, -1}}));
}

INSTANTIATE_TEST_SUITE_P(Demo, SessionClosing,
                         ::testing::Values(ClosingCase{"Instrument", "kztk", "State"},
                                           ClosingCase{"SectorCommand", "main", "SectorCommand"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
