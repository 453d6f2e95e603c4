/*
 * Builds a simulator with a loaded scenario and a terminal on its port for each test, and offers
 * helpers that compare and inspect the two sides. The fake dialogs and registered item classes are
 * shared by a whole suite, while the keys, port and terminal are set anew per test. The scenario
 * is loaded before the simulator starts; the helpers here then read the transcript through
 * OnServer, on the simulator's thread. The TLS variant runs on either scenario and redirects the
 * global key settings to temporary folders until its teardown.
 */
#include "tests/e2e/E2eFixture.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/Folders.h"
#include "core/Option.h"
#include "core/Str.h"
#include "net/CryptoStartup.h"
#include "sim/engine/Scenario.h"
#include "tests/support/DemoKeys.h"
#include "tests/support/SessionState.h"

namespace e2e {

marketfakes::Dialogs* E2eTest::dialogs_ = nullptr;
accountfakes::Dialogs* E2eTest::accountDialogs_ = nullptr;

nlohmann::json Scenario() {
    nlohmann::json s = simtest::TestScenario();
    auto& objects = s["objects"];
    // Trade accounts travel in letters of their own whose records only their
    // class can read; without it the letter cannot be followed.
    nlohmann::json kept = nlohmann::json::array();
    // Moving the kept objects out leaves nulls in the old array, which is why it is replaced as a
    // whole afterwards.
    for (auto& o : objects)
        if (o["type"] != 23 && o["type"] != 25) kept.push_back(std::move(o));
    objects = std::move(kept);
    objects.push_back({{"key", "usd"}, {"type", 50}, {"group", 8}, {"fields", {{"Name", "USD"}, {"FullNameRus", "Доллар США"}, {"UstKurs", 450.5}}}});
    objects.push_back({{"key", "depo"}, {"type", 70}, {"group", 9},
                       {"fields", {{"Reference", "REF1"}, {"Status", -2}, {"Outgoing", 1}, {"Text1", "Поручение"}}}});
    return s;
}

void E2eTest::SetUpTestSuite() {
    dialogs_ = new marketfakes::Dialogs;
    accountDialogs_ = new accountfakes::Dialogs;
    RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
    TItemReg::DefineAllOptions();
}

void E2eTest::TearDownTestSuite() {
    // The fake dialogs go last, because the fields of the registered classes are bound to their
    // controls.
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    delete accountDialogs_;
    accountDialogs_ = nullptr;
    delete dialogs_;
    dialogs_ = nullptr;
}

void E2eTest::SetUp() {
    // The user type outlives a test, so it is cleared both here and in TearDown.
    testenv::SetUserType(utNone);
    keys = sim::LoadScenario(simulator.server(), Scenario());
    port = simulator.Start();
    terminal = std::make_unique<Terminal>(port);
}

void E2eTest::SetUpDemo() {
    testenv::SetUserType(utNone);
    keys = sim::LoadScenarioFile(simulator.server(), ZARQ_TEST_DATA_DIR "/../sim/scenarios/demo.json");
    port = simulator.Start();
    terminal = std::make_unique<Terminal>(port);
}

void E2eTest::TearDown() {
    // What the terminal wrote in its log tells why a test failed.
    if (HasFailure()) {
        // Only the last 60 lines are printed: with 75 lines it starts at 15. The size test keeps
        // the unsigned subtraction from wrapping on a short log.
        const std::size_t from = log.lines.size() > 60 ? log.lines.size() - 60 : 0;
        for (std::size_t i = from; i < log.lines.size(); ++i) std::fprintf(stderr, "  log: %s\n", log.lines[i].c_str());
        for (const auto& b : boxes.shown) std::fprintf(stderr, "  box: %s\n", b.text.c_str());
        const auto transcript = OnServer([](sim::Server& s) { return s.Transcript(); });
        const std::size_t first = transcript.size() > 40 ? transcript.size() - 40 : 0;
        for (std::size_t i = first; i < transcript.size(); ++i) std::fprintf(stderr, "  sim: %s\n", transcript[i].c_str());
    }
    // Destroyed by hand while the simulator, log and boxes still exist.
    terminal.reset();
    testenv::SetUserType(utNone);
}

std::vector<std::string> E2eTest::Differences(const std::string& nick) {
    return ReplicaDifferences(Snapshot(simulator, nick));
}

TItem* E2eTest::Find(std::uint32_t gid, std::uint32_t id) {
    TItemGroup* group = FindGroup(gid);
    return group ? group->FindById(id) : nullptr;
}

void E2eTest::EditRate(TCurr& currency, const std::string& rate) {
    // Fills every control from the item first, so that the rate is the one text that differs from
    // it.
    currency.Options()->ItemToControls(currency);
    Dialogs().curr.UstKurs->SetText(rate);
}

std::size_t E2eTest::RequestFrames() {
    return OnServer([](sim::Server& s) {
        std::size_t n = 0;
        // The transcript accumulates, so a caller compares two readings rather than expecting an
        // absolute number.
        for (const std::string& line : s.Transcript())
            if (line.find(" C> 10 create") != std::string::npos || line.find(" C> 11 change") != std::string::npos) ++n;
        return n;
    });
}

std::vector<std::string> E2eTest::BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes.shown) out.push_back(b.text);
    return out;
}

bool E2eTest::Logged(const std::string& line) const {
    // Matches a whole log line, not a part of one.
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
}

void TlsE2eTest::SetUp() {
    if (demo)
        E2eTest::SetUpDemo();
    else
        E2eTest::SetUp();
    StartCrypto();
    // Saved before the key assertion below: if that fails, TearDown still runs and has the old
    // values to restore.
    savedDisk_ = DISK_DIR;
    savedStore_ = KeysStore;
    DISK_DIR = disk_.path();
    KeysStore = 0;
    CreateDataFolders();
    // The demo's passwords are the nicks.
    ASSERT_TRUE(testenv::MakeDemoKeys(
        {{"trader", demo ? "trader" : "tr"}, {"broker", demo ? "broker" : "tr"}, {"oper", demo ? "oper" : "0per"}},
        server_.path(), disk_.path()));
    sim::TlsConfig config;
    config.folder = server_.path();
    OnServer([&](sim::Server& s) { s.UseTls(config); });
    terminal->ssl = true;
}

void TlsE2eTest::TearDown() {
    // The base goes first, so the terminal is gone before the folder setting it ran with is put
    // back.
    E2eTest::TearDown();
    ClearTempFolders();
    DISK_DIR = savedDisk_;
    KeysStore = savedStore_;
}

}  // namespace e2e
