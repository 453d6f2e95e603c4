// The transit order entry in the real program against the simulator's demo
// market: an internet trader, logged in over TLS with the key files `make
// run` makes, lets its outside program send transit orders through the
// trade library. The one that can go is signed with the session's key, its
// signature found valid by the exchange, and every request gets one true
// final status; the refused ones reach nobody.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "market/ExternStatus.h"
#include "platform/Paths.h"
#include "sim/engine/TransitRules.h"
#include "tests/orders/live/LiveOrders.h"
#include "tests/support/DemoKeys.h"

namespace {

using namespace livetest;

class TransitLive : public OrderLive {
protected:
    void BeforeLogin() override {
        ASSERT_TRUE(testenv::MakeDemoKeys({{"itrader", "itrader"}}, serverKeys_.path(), AppDataDir()));
        sim::TlsConfig config;
        config.folder = serverKeys_.path();
        simulator.Call([&](sim::Server& s) {
            s.UseTls(config);
            // The internet trader's outside program may send requests.
            sim::Object& user = *s.store().Find(keys.at("itrader"));
            user.values.SetInt(*user.def, user.Field("Dll"), 1);
        });
        client.nick = client.password = "itrader";
        client.ssl = true;
    }

    testenv::TempDir serverKeys_{"pki"};
};

struct TransitCase {
    int32_t key;
    const char* instrument;  // "" for a number no instrument has
    int8_t direction;        // 1 buy, 2 sell
    double price;
    int32_t quantity;
    const char* account;
    int32_t status;
};

TEST_F(TransitLive, AnOutsideProgramsTransitOrdersAreSignedAndGetOneTrueStatusEach) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return FindItem(wtInstruments, keys.at("kztk")); }, kWait));
    const TransitCase cases[] = {
        {7001, "kztk", 2, 1851.5, 10, "GAMMA-01", 0},
        {7002, "kztk", 2, 0, 10, "GAMMA-01", esZeroQuantity},
        {7003, "kztk", 2, 1851.5, 0, "GAMMA-01", esZeroQuantity},
        // Any side but buy (1) is a sale.
        {7004, "kztk", 3, 1851.5, 10, "GAMMA-01", 0},
        {7005, "kztk", 1, 1851.5, 10, "NO-SUCH", esNoAccount},
        {7006, "", 1, 1851.5, 10, "GAMMA-01", 2000},
    };
    // One after another: a request that comes while the transit dialog still
    // sends the one before is answered "not carried out" by the dialog.
    const TWorkDLL::Table& lib = client.program->WorkDll()->Functions();
    for (const TransitCase& c : cases) {
        TransitRecord r{};
        r.id = c.key;
        r.instrumentId = *c.instrument ? static_cast<int32_t>(keys.at(c.instrument)) : 999999;
        r.direction = c.direction;
        r.price = c.price;
        r.quantity = c.quantity;
        std::strncpy(r.account, c.account, sizeof r.account);
        ASSERT_EQ(lib.putTransit(r), 0);
        EXPECT_EQ(FinalStatus([&] { return lib.getTransitStatus(c.key); }), c.status) << c.key;
    }
    const auto sent = simulator.Call([&](sim::Server& s) {
        std::vector<std::string> verdicts;
        for (uint32_t id : s.store().FindGroup(10)->members)
            if (const sim::Object* t = s.store().Find(id);
                t && t->Int("UserId") == keys.at("itrader") && t->Real("Price") == 1851.5)
                verdicts.push_back(t->Str("SignResult") + " " + std::to_string(t->Int("Quantity")));
        return verdicts;
    });
    EXPECT_EQ(sent, std::vector<std::string>(2, std::string(sim::kSignValid) + " 10"))
        << "two transit orders on the exchange, signed by their sender";
    EXPECT_TRUE(client.boxes.empty()) << "the outside program's refusals are its statuses alone";
}

}  // namespace
