#pragma once
// A simulator on a free port of 127.0.0.1 with a small market and a user of
// every kind, for the tests that talk to it over a socket.
#include <gtest/gtest.h>

#include <nlohmann/json_fwd.hpp>

#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/sim/RawClient.h"

namespace simtest {

inline constexpr std::int32_t kTradeDate = (2025 << 16) | (3 << 8) | 14;
inline constexpr std::int32_t kTime = (10 << 16) | (30 << 8) | 5;

//! The users of the test market: nick, password, object type, login kind.
struct UserCase {
    const char* nick;
    const char* password;
    int type;
    int kind;
};
inline const UserCase kUserKinds[] = {
    {"root", "r00t", 5, 1},     {"oper", "0per", 6, 2},   {"trader", "tr", 7, 3},      {"conf", "c0nf", 9, 4},
    {"broker", "br0k", 88, 6}, {"itrader", "it", 87, 7}, {"admin", "adm1n", 10, 8},
};

//! The test market as a scenario (users of every kind, a firm, an
//! organisation, a market with one instrument, trade accounts, a calendar).
nlohmann::json TestScenario();
//! LoadScenario() of TestScenario().
std::map<std::string, std::uint32_t> LoadTestScenario(sim::Server& server);

inline sim::ServerConfig TestConfig() {
    sim::ServerConfig c;
    c.now = [] { return std::make_pair(kTime, kTradeDate); };
    return c;
}

class SimTest : public ::testing::Test {
public:
    SimTest() : simulator(TestConfig()) {}
    void SetUp() override {
        keys = LoadTestScenario(simulator.server());
        port = simulator.Start();
    }

    //! A client logged in as `nick`, with its login confirmed.
    std::unique_ptr<raw::Client> LoggedIn(const std::string& nick, const std::string& password) {
        auto c = std::make_unique<raw::Client>();
        c->Connect(port);
        const raw::Login l = c->LogIn(nick, password);
        EXPECT_NE(l.kind, 0) << nick;
        WaitForState(nick, sim::SessionState::LoggedIn);
        return c;
    }
    std::unique_ptr<raw::Client> Trader() { return LoggedIn("trader", "tr"); }

    //! Waits (bounded) until the server has the newest session of a nick in
    //! a state; login confirmations have no answer to wait for.
    void WaitForState(const std::string& nick, sim::SessionState state) {
        const auto deadline = raw::Clock::now() + raw::kWait;
        while (raw::Clock::now() < deadline) {
            const bool done = simulator.Call([&](sim::Server& s) {
                const int id = s.SessionOfNick(nick);
                return id && s.Session(id)->state == state;
            });
            if (done) return;
            std::this_thread::yield();
        }
        FAIL() << nick << " never reached the state";
    }
    //! Waits (bounded) until a condition on the server holds.
    template <class F>
    void WaitFor(F&& cond) {
        const auto deadline = raw::Clock::now() + raw::kWait;
        while (raw::Clock::now() < deadline) {
            if (simulator.Call([&](sim::Server& s) { return cond(s); })) return;
            std::this_thread::yield();
        }
        FAIL() << "condition never held";
    }
    template <class F>
    auto OnServer(F&& fn) {
        return simulator.Call(std::forward<F>(fn));
    }
    std::int32_t OrderGroup() {
        return OnServer([&](sim::Server& s) { return static_cast<std::int32_t>(s.store().Find(keys.at("instr"))->Int("OrderGroup")); });
    }
    std::int32_t Key(const std::string& k) { return static_cast<std::int32_t>(keys.at(k)); }

    sim::Simulator simulator;
    std::map<std::string, std::uint32_t> keys;
    std::uint16_t port = 0;
};

//! A limit-order create request's fields after the header and type word,
//! in the order of the class's create fields.
inline raw::Body& LimitOrderFields(raw::Body& b, std::int32_t account, int direction, double price, std::int32_t qty) {
    b.T("")                  // Text
        .L(account)          // TrdAccId
        .C(static_cast<std::uint8_t>(direction))  // Direction
        .D(price)            // Price
        .L(qty)              // Quantity
        .L(qty)              // RestQuantity
        .L(0)                // Fiz
        .L(0)                // Ord
        .D(0)                // AverPrice
        .D(price * qty)      // VolContr
        .L(0)                // Tran
        .C(0)                // Razdel
        .C(0)                // MO
        .L(0)                // Hidden
        .L(-1)               // ExpTime
        .L(0)                // ExpDate
        .C(0)                // MM
        .D(0).D(0).D(0).D(0) // TOD_Price, TOD_Volume, TOM_SPT_Price, TOM_SPT_Volume
        .C(0);               // Period11
    return b;
}

}  // namespace simtest
