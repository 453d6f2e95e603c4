/*
 * Builds a small market as scenario JSON and loads it into a server for the simulator's tests. The
 * objects go into one list whose order counts, because an "@key" reference finds only objects
 * loaded before it: organisations come before firms, firms before users, and each level of the
 * market before the next. Loading answers a map by scenario key, from which tests get store ids;
 * objects added without a key have no entry to look up.
 */
#include "tests/sim/SimFixture.h"

#include <nlohmann/json.hpp>

namespace simtest {

nlohmann::json TestScenario() {
    using nlohmann::json;
    json objects = json::array();
    // A braced list of pairs that start with a string becomes a JSON object, while {101.5, 10}
    // becomes an array, the two parts LastDeal takes.
    auto add = [&](json o) { objects.push_back(std::move(o)); };
    add({{"key", "org"}, {"type", 44}, {"group", 3}, {"fields", {{"Name", "ТОО Ромашка"}}}});
    add({{"key", "blockedOrg"}, {"type", 44}, {"group", 3}, {"fields", {{"Name", "Blocked"}, {"AccessDeny", 1}}}});
    add({{"key", "firm"}, {"type", 34}, {"group", 4}, {"fields", {{"OrganId", "@org"}, {"NickName", "ROMA"}}}});
    add({{"key", "blockedFirm"}, {"type", 34}, {"group", 4}, {"fields", {{"OrganId", "@blockedOrg"}, {"NickName", "BLK"}}}});
    for (const UserCase& u : kUserKinds) {
        json fields = {{"NickName", u.nick}};
        // Types 7, 87 and 88 belong to a firm and type 9 to the organisation directly; other types
        // get neither.
        if (u.type == 7 || u.type == 87 || u.type == 88) fields["FirmId"] = "@firm";
        if (u.type == 9) fields["OrganId"] = "@org";
        add({{"key", u.nick}, {"type", u.type}, {"group", 5}, {"password", u.password}, {"fields", fields}});
    }
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"locked", true}, {"fields", {{"NickName", "locked"}}}});
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"sslOnly", true}, {"fields", {{"NickName", "sslonly"}}}});
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"expired", true}, {"fields", {{"NickName", "expired"}, {"FirmId", "@firm"}}}});
    add({{"type", 7}, {"group", 5}, {"password", "x"}, {"passwordSet", false}, {"fields", {{"NickName", "fresh"}, {"FirmId", "@firm"}}}});
    // Nothing on this user itself is marked: the denial sits two steps up, in AccessDeny of its
    // firm's organisation.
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
    // The same day as the server's tradeDate below.
    add({{"type", 91}, {"group", 13}, {"fields", {{"Date", "2025-03-14"}}}});
    add({{"type", 40}, {"group", 6}, {"fields", {{"NickName", "system"}, {"Text", "Добро пожаловать"}}}});
    return json{{"server", {{"version", "Test server"}, {"tradeDate", "2025-03-14"}}}, {"objects", objects}};
}

std::map<std::string, std::uint32_t> LoadTestScenario(sim::Server& server) { return sim::LoadScenario(server, TestScenario()); }

}  // namespace simtest
