#pragma once
// A simulator on a free port of 127.0.0.1 with a small market and a user of
// every kind, for the tests that talk to it over a socket.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/core/Scenario.h"
#include "sim/core/Simulator.h"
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

inline nlohmann::json TestScenario() {
    using nlohmann::json;
    json objects = json::array();
    auto add = [&](json o) { objects.push_back(std::move(o)); };
    add({{"key", "org"}, {"type", 44}, {"group", 3}, {"fields", {{"Name", "ТОО Ромашка"}}}});
    add({{"key", "blockedOrg"}, {"type", 44}, {"group", 3}, {"fields", {{"Name", "Blocked"}, {"AccessDeny", 1}}}});
    add({{"key", "firm"}, {"type", 34}, {"group", 4}, {"fields", {{"OrganId", "@org"}, {"NickName", "ROMA"}}}});
    add({{"key", "blockedFirm"}, {"type", 34}, {"group", 4}, {"fields", {{"OrganId", "@blockedOrg"}, {"NickName", "BLK"}}}});
    for (const UserCase& u : kUserKinds) {
        json fields = {{"NickName", u.nick}};
        if (u.type == 7 || u.type == 87 || u.type == 88) fields["FirmId"] = "@firm";
        if (u.type == 9) fields["OrganId"] = "@org";
        add({{"key", u.nick}, {"type", u.type}, {"group", 5}, {"password", u.password}, {"fields", fields}});
    }
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"locked", true}, {"fields", {{"NickName", "locked"}}}});
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"sslOnly", true}, {"fields", {{"NickName", "sslonly"}}}});
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"expired", true}, {"fields", {{"NickName", "expired"}, {"FirmId", "@firm"}}}});
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"passwordSet", false}, {"fields", {{"NickName", "fresh"}, {"FirmId", "@firm"}}}});
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"fields", {{"NickName", "blocked"}, {"FirmId", "@blockedFirm"}}}});
    add({{"type", 50}, {"group", 8}, {"fields", {{"Name", "KZT"}, {"FullNameRus", "Тенге"}, {"UstKurs", 1.0}}}});
    add({{"key", "market"}, {"type", 17}, {"group", 2}, {"fields", {{"Name", "SHARES"}, {"MarketCode", "S"}, {"Stock", 1}}}});
    add({{"key", "sector"}, {"type", 15}, {"group", "@market.ChildGroup"}, {"fields", {{"Name", "Main"}, {"Lot", 1}}}});
    add({{"key", "group"}, {"type", 46}, {"group", "@sector.ChildGroup"}, {"fields", {{"Name", "Blue chips"}}}});
    add({{"key", "instr"}, {"type", 48}, {"group", "@group.ChildGroup"},
         {"fields", {{"Name", "KZTK"}, {"ExtCode", "KZTK"}, {"State", 2}, {"CloseDate", "2030-12-31"}, {"LastDeal", {101.5, 10}}}}});
    add({{"key", "acc"}, {"type", 23}, {"group", 19}, {"fields", {{"OrganId", "@org"}, {"Name", "ACC1"}, {"MarktType", 1}}}});
    add({{"key", "acc2"}, {"type", 23}, {"group", 19}, {"fields", {{"OrganId", "@org"}, {"Name", "ACC2"}, {"MarktType", 1}}}});
    add({{"type", 25}, {"group", "@acc.PosAccGroup"}, {"fields", {{"Instr", "KZTK"}, {"InPos", 100.0}}}});
    add({{"type", 25}, {"group", "@acc.PosAccGroup"}, {"fields", {{"Instr", "500"}, {"InPos", 1e6}, {"KZT", 1}}}});
    add({{"type", 91}, {"group", 13}, {"fields", {{"Date", "2025-03-14"}}}});
    add({{"type", 40}, {"group", 6}, {"fields", {{"NickName", "system"}, {"Text", "Добро пожаловать"}}}});
    return json{{"server", {{"version", "Test server"}, {"tradeDate", "2025-03-14"}}}, {"objects", objects}};
}

inline sim::ServerConfig TestConfig() {
    sim::ServerConfig c;
    c.now = [] { return std::make_pair(kTime, kTradeDate); };
    return c;
}

class SimTest : public ::testing::Test {
public:
    SimTest() : simulator(TestConfig()) {}
    void SetUp() override {
        keys = sim::LoadScenario(simulator.server(), TestScenario());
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
