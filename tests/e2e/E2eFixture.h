#pragma once
// The simulator in-process with the test market (a user of every kind, the
// refusals of the login, reference objects of every class the terminal
// reads), a headless terminal pointed at it, and the item classes
// registered once for the whole program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Currency.h"
#include "market/MarketClasses.h"
#include "tests/e2e/Replica.h"
#include "tests/e2e/Terminal.h"
#include "tests/sim/SimFixture.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"

namespace e2e {

//! The test market of the simulator's own tests without its trade accounts,
//! with a depository message that waits to be sent and a second currency.
nlohmann::json Scenario();

class E2eTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    E2eTest() : simulator(simtest::TestConfig()) {}
    void SetUp() override;
    void TearDown() override;
    //! In place of SetUp: the demo scenario on the simulator, and a
    //! terminal pointed at it.
    void SetUpDemo();

    //! The simulator's store as the terminal's session sees it, against the
    //! terminal's items; empty when they agree.
    std::vector<std::string> Differences(const std::string& nick);
    //! Runs on the simulator's thread.
    template <class F>
    auto OnServer(F&& fn) {
        return simulator.Call(std::forward<F>(fn));
    }
    //! The newest live session of a nick on the simulator, 0 when none.
    int SessionOf(const std::string& nick) {
        return OnServer([&](sim::Server& s) { return s.SessionOfNick(nick); });
    }
    //! The terminal's item of a number in a group, null when it holds none.
    TItem* Find(std::uint32_t gid, std::uint32_t id);
    //! The scenario's second currency as the terminal holds it.
    TCurr* Usd() { return static_cast<TCurr*>(Find(8, keys.at("usd"))); }
    //! The currency dialog's controls hold the item, then a new rate.
    void EditRate(TCurr& currency, const std::string& rate);
    //! The fake controls the item classes' fields are bound to.
    static marketfakes::Dialogs& Dialogs() { return *dialogs_; }
    //! The fake controls the account classes' fields are bound to.
    static accountfakes::Dialogs& AccountFakes() { return *accountDialogs_; }
    //! The create and change requests the simulator has heard so far.
    std::size_t RequestFrames();
    //! The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;
    bool Logged(const std::string& line) const;

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    sim::Simulator simulator;
    std::map<std::string, std::uint32_t> keys;
    std::uint16_t port = 0;
    std::unique_ptr<Terminal> terminal;

private:
    static marketfakes::Dialogs* dialogs_;
    static accountfakes::Dialogs* accountDialogs_;
};

//! A test whose terminal logs in over TLS, with keys made as `make run`
//! makes them for trader and broker (password "tr") and the operator (his
//! own; on the demo market their nicks): the simulator's in
//! `server_`, the users' in `disk_`.
class TlsE2eTest : public E2eTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! The demo market in place of the test market (set before SetUp).
    bool demo = false;

    testenv::TempDir server_{"pki"}, disk_{"keys"};

private:
    std::string savedDisk_;
    int savedStore_ = 0;
};

}  // namespace e2e
