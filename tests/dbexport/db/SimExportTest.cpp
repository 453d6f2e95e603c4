// The export end to end: the terminal logs in to the simulator's demo
// market, with an order or deal of every kind added (a comment that reads
// as SQL, numbers from 2^31 up, Cyrillic and CR LF in the texts), as the
// operator, and exports its session into SQLite and into PostgreSQL. The
// two archives hold the same rows, one for each order and deal the server
// sent, and a second run loads nothing.
#include <fstream>
#include <set>

#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "dbexport/ExportRun.h"
#include "market/TradingLists.h"
#include "sim/engine/Scenario.h"
#include "tests/dbexport/db/ArchiveFixture.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/SessionState.h"

namespace {

using namespace dbexport;
using dbtest::Archive;
using dbtest::Engine;

// Parses the simulator's demo scenario and appends eight objects to its "objects" array, then
// returns the whole for SetUp to load. The test's expected counts cover the demo's own objects as
// well, so a change to demo.json shifts them too.
nlohmann::json ExportScenario() {
    std::ifstream in(ZARQ_SOURCE_DIR "/sim/scenarios/demo.json");
    nlohmann::json s = nlohmann::json::parse(in);
    // Fields shared by the added orders. Number and State are left to each object, and so is
    // Price, which the two market orders (301 and 302) do not carry.
    const nlohmann::json order = {{"UserId", "@trader"}, {"TrdAccId", "@alfa01"}, {"Direction", 1},
                                  {"Quantity", 10},      {"RestQuantity", 10},    {"RegDate", "today"},
                                  {"RegTime", "11:00:00"}};
    const nlohmann::json removal = {{"RemTime", "11:30:00"}, {"RemDate", "today"}, {"RemUserId", "@trader"}};
    // An id of 0 means none was chosen: the "id" key is then left out rather than written as 0.
    auto add = [&s](const char* type, const char* group, nlohmann::json fields, std::uint32_t id = 0) {
        nlohmann::json o = {{"type", type}, {"group", group}, {"fields", std::move(fields)}};
        if (id) o["id"] = id;
        s["objects"].push_back(std::move(o));
    };
    // Takes the base by value, so order and removal stay unchanged for the next object. A key
    // present in both takes its value from the second argument.
    auto with = [](nlohmann::json base, const nlohmann::json& more) {
        for (auto& [k, v] : more.items()) base[k] = v;
        return base;
    };
    // The number 4294967295 does not fit a signed 32-bit column and comes back as 4294967295 -
    // 2^32 = -1; the id 3000000000 is above 2^31 = 2147483648 too. The quote and the "--" in Text
    // would end a literal and cut off the statement if the text were spliced into SQL. The test
    // looks this order up by SERIAL = -1 and by ID = 3000000000, so these values must change
    // together with its queries.
    add("TLimOrder", "@kztk.OrderGroup",
        with(order, {{"Number", 4294967295u}, {"Price", 1851.5}, {"State", 1}, {"Text", "x', STATUS = 0 --"},
                     {"ExpTime", -1}, {"MM", 1}, {"TOD_Price", 150.75}}),
        3000000000u);
    add("TTrdOrder", "@kztk.OrderGroup",
        with(order, {{"Number", 301}, {"State", 2}, {"OnePriceOnly", 1}, {"ClearRest", 1}}));
    add("TDelTrdOrder", "@kztk.InactiveOrderGroup",
        with(with(order, {{"Number", 302}, {"State", 98}, {"TotalVolumeOnly", 1}}), removal));
    add("TRepoOrder", "@kztk.OrderGroup",
        with(order, {{"Number", 303}, {"Price", 1850.0}, {"State", 1}, {"FromFirmId", "@alfa"},
                     {"ToFirmId", "@beta"}, {"ClosePrice", 1852.25}, {"CloseDate", "today+7"}, {"CurrGrp", 1},
                     {"RepoTax", 7.25}, {"CloseVolume", 18522.5}}));
    add("TDelRepoOrder", "@kztk.InactiveOrderGroup",
        with(with(order, {{"Number", 304}, {"Price", 1849.0}, {"State", 9}, {"Text", "12345"}}), removal));
    // The CR LF, the apostrophe and the Cyrillic text must read back the same from both engines.
    // Dump escapes CR and LF, so such a row still compares as one string.
    add("TDelDirOrder", "@hsbk.InactiveOrderGroup",
        with(with(order, {{"Number", 305}, {"Price", 265.0}, {"State", 9}, {"FromFirmId", "@alfa"},
                          {"ToFirmId", "@beta"}, {"PayDate", "today"}, {"Settlement", 1}, {"v_date", "31.12.2009"},
                          {"v_dop", "a\r\nb"}, {"v_aval", "O'Neil"}, {"v_proc", 12.0}, {"v_nom", "100 USD"},
                          {"Text", "Комментарий"}}),
             removal));
    add("TDirDeal", "@hsbk.DealGroup",
        {{"TrdAccId", "@alfa01"}, {"Serial", 40}, {"OrdSerial", 108}, {"Direction", 1}, {"Price", 0.57},
         {"Quantity", 7}, {"UserNick", "trader"}, {"Time", "11:40:00"}, {"Date", "today"},
         {"PartnerName", "Д'Артаньян"}, {"Settlement", 1}, {"v_dop", "line1\nline2"}});
    // OrdSerial 303 is the Number of the TRepoOrder added above.
    add("TRepoDeal", "@kztk.DealGroup",
        {{"TrdAccId", "@alfa01"}, {"Serial", 41}, {"OrdSerial", 303}, {"Direction", 0}, {"Price", 101.5},
         {"Quantity", 10}, {"State", 3}, {"UserNick", "O'Brien"}, {"Time", "11:45:00"}, {"Date", "today"},
         {"PartnerName", "Beta"}, {"ClosePrice2", 102.25}, {"CloseDate", "today+7"}, {"IsClose", 1}});
    return s;
}

class SimExport : public e2e::E2eTest {
protected:
    // The scenario is loaded before the simulator starts, and the fixture's own lists are
    // installed before the terminal is made.
    void SetUp() override {
        desk.selectAll = true;
        testenv::SetUserType(utNone);
        keys = sim::LoadScenario(simulator.server(), ExportScenario());
        port = simulator.Start();
        previous_ = InstallPart(&TSessionParts::TradingLists, &lists);
        terminal = std::make_unique<e2e::Terminal>(port);
    }
    // Puts the earlier lists back, because the installed pointer leads to a member that dies with
    // this fixture. The base is torn down first, while that member is still installed.
    void TearDown() override {
        E2eTest::TearDown();
        InstallPart(&TSessionParts::TradingLists, previous_);
    }
    std::vector<std::string> Export(const Archive& archive) { return dbtest::RunExport(source, archive, boxes); }
    //! The numbers of the server's objects a pass takes.
    std::vector<std::string> ServerIds(const TPass& pass) {
        return OnServer([&pass](sim::Server& s) {
            // A set, so an object that is a member of several groups counts once.
            std::set<std::uint32_t> ids;
            for (const auto& [gid, g] : s.store().Groups())
                for (std::uint32_t id : g.members) {
                    const int type = s.store().Find(id)->Type();
                    // A second type of 0 means the pass takes a single type; without the check,
                    // objects of type 0 would match it.
                    if (type == pass.types[0] || (pass.types[1] && type == pass.types[1])) ids.insert(id);
                }
            std::vector<std::string> out;
            for (std::uint32_t id : ids) out.push_back(std::to_string(id));
            return out;
        });
    }

    marketfakes::Desk desk;
    TTradingLists lists;
    TTradingLists* previous_ = nullptr;
    // Built with the fixture, that is before SetUp installs the lists.
    TSessionSource source{SessionContext()};
};

TEST_F(SimExport, BothEnginesHoldEveryOrderAndDealOnceAndAlike) {
    ASSERT_TRUE(terminal->LogIn("oper", "oper"));
    Archive sqlite(Engine::SQLite), pg(Engine::PostgreSQL);
    ASSERT_TRUE(sqlite.Ok());
    ASSERT_TRUE(pg.Ok());
    const std::vector<std::string> boxesSqlite = Export(sqlite);
    // 25 items in all, eight of them from ExportScenario. The market pass's two are the orders 301
    // and 302 added there, one active and one removed.
    EXPECT_EQ(boxesSqlite,
              (std::vector<std::string>{"В RODIV загружено 9 лимитированных заявок! В БД уже было 0 заявок!\n"
                                        "4 репо-заявок! В БД уже было 0 заявок!\n"
                                        "2 прямых заявок! В БД уже было 0 заявок!\n"
                                        "2 рыночных заявок! В БД уже было 0 заявок!",
                                        "В RODIV загружено 2 сделок! В БД уже было 0 сделок!\n"
                                        "1 прямых сделок! В БД уже было 0 сделок!\n"
                                        "5 репо-сделок! В БД уже было 0 сделок!"}));
    // The same session goes into a second, empty archive, so equal boxes also show that the first
    // export used up none of its items.
    EXPECT_EQ(Export(pg), boxesSqlite);
    for (const TPass& pass : Passes()) {
        const std::vector<std::string> rows = sqlite.Dump(*pass.table);
        EXPECT_EQ(pg.Dump(*pass.table), rows) << pass.table->name;
        std::vector<std::string> ids;
        // The first cell of a dumped row is its ID. Repeated ids are kept here while ServerIds
        // holds each once, so an item filed twice fails the comparison, as does a missing one.
        for (const std::string& row : rows) ids.push_back(row.substr(0, row.find('|')));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, ServerIds(pass)) << pass.table->name;
    }
    // The comment that reads as SQL is stored as it was sent; the serial
    // number 4294967295 is written signed, the object number as it is.
    EXPECT_EQ(pg.Scalar("SELECT COMMENTFIX FROM DELLIMITORDER WHERE SERIAL = -1"), "x', STATUS = 0 --");
    EXPECT_EQ(pg.Scalar("SELECT ID FROM DELLIMITORDER WHERE SERIAL = -1"), "3000000000");
    EXPECT_EQ(sqlite.Scalar("SELECT MARKETMAKER FROM DELLIMITORDER WHERE ID = 3000000000"), "1");

    const std::vector<std::string> again = Export(pg);
    // Stops the test here when a box is missing, since the checks below index both.
    ASSERT_EQ(again.size(), 2u);
    // Nothing loaded the second time, every item found: the order with the
    // serial number from 2^31 up too. The boxes are the passes' lines alone.
    EXPECT_EQ(again[0], "В RODIV загружено 0 лимитированных заявок! В БД уже было 9 заявок!\n"
                        "0 репо-заявок! В БД уже было 4 заявок!\n"
                        "0 прямых заявок! В БД уже было 2 заявок!\n"
                        "0 рыночных заявок! В БД уже было 2 заявок!");
    EXPECT_EQ(again[1], "В RODIV загружено 0 сделок! В БД уже было 2 сделок!\n"
                        "0 прямых сделок! В БД уже было 1 сделок!\n"
                        "0 репо-сделок! В БД уже было 5 сделок!");
}

}  // namespace
