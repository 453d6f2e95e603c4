// The repo order entry in the real program against the simulator's demo
// market: an outside program's repo orders through the trade library reach
// the exchange or are refused, each with one true final status, and an
// order of another kind is refused as such on the market named "Repo" only;
// its confirmations of the demo's repo obligations are carried out on the
// exchange (an automatic repo executed before its planned date once the
// user has accepted the new closing terms) or answered that there is
// nothing to do, each once.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "market/ExternStatus.h"
#include "shell/TradeFeed.h"
#include "market/TradingLists.h"
#include "orders/RepoInfoDlgs.h"
#include "tests/orders/live/LiveOrders.h"

namespace {

using namespace livetest;

struct RepoOutsideCase {
    int32_t key;
    int8_t kind;
    int8_t direction;  // 1 buy, 2 sell
    double rate;
    int32_t quantity;
    const char* account;
    int32_t status;
    const char* pledge = nullptr;  // the demo's key of the pledge named
    const char* instrument = "kztk7";
};

//! What the exchange holds of an order sent.
struct SentRepo {
    double rate = 0;
    double closeVolume = 0;
    int64_t pledge = 0;
    bool operator==(const SentRepo&) const = default;
};

void PrintTo(const SentRepo& s, std::ostream* os) {
    *os << "{rate " << s.rate << ", close volume " << s.closeVolume << ", pledge " << s.pledge << "}";
}

TEST_F(OrderLive, AnOutsideProgramsRepoOrdersGetOneTrueStatusEach) {
    const int32_t kztk7 = static_cast<int32_t>(keys.at("kztk7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FindItem(wtInstruments, static_cast<std::uint32_t>(kztk7)); }, kWait));
    // KZTK_7 is the automatic-repo market's (named "REPO"): the price is the
    // rate and a buy names its pledge (a sell may). Only the market named
    // "Repo" (MUM120_R's) takes repo orders alone; on "REPO" a limit order
    // is handed on as one.
    const RepoOutsideCase cases[] = {
        {6001, 2, 2, 12.5, 100, "ALFA-R01", 0},
        {6008, 2, 2, 12.5, 100, "ALFA-R01", 0, "dated"},
        {6002, 1, 2, 12.5, 100, "ALFA-R01", 0},
        {6009, 1, 2, 12.5, 100, "ALFA-R01", tfWrongOrderKind, nullptr, "bondRepo"},
        {6003, 2, 2, 12.5, 0, "ALFA-R01", esZeroQuantity},
        {6004, 2, 2, 12.5, 100, "NO-SUCH", esNoAccount},
        {6005, 2, 1, 12.5, 100, "ALFA-R01", esNoPledge},
        // A direction past the two is a sell, as the dialog's box takes it.
        {6006, 2, 3, 12.5, 100, "ALFA-R01", 0},
        {6007, 2, 2, 0, 100, "ALFA-R01", esZeroQuantity},
    };
    const TWorkDLL::Table& lib = client.program->WorkDll()->Functions();
    for (const RepoOutsideCase& c : cases) {
        OrderRecord r{};
        r.instrumentId = static_cast<int32_t>(keys.at(c.instrument));
        r.orderNo = c.key;
        r.kind = c.kind;
        r.direction = c.direction;
        r.price = c.rate;
        r.quantity = c.quantity;
        if (c.pledge) r.collateralId = static_cast<int32_t>(keys.at(c.pledge));
        std::strncpy(r.account, c.account, sizeof r.account);
        ASSERT_EQ(lib.putOrder(r), 0);
    }
    for (const RepoOutsideCase& c : cases)
        EXPECT_EQ(FinalStatus([&] { return lib.getOrderStatus(c.key); }), c.status) << c.key;
    std::map<int64_t, double> limits;  // the other orders by key, with their price
    const auto sent = simulator.Call([&](sim::Server& s) {
        std::map<int64_t, SentRepo> byKey;
        const sim::Object& instrument = *s.store().Find(keys.at("kztk7"));
        for (const char* group : {"OrderGroup", "InactiveOrderGroup"})
            for (uint32_t id : s.store().SubGroup(instrument, group)->members) {
                const sim::Object* o = s.store().Find(id);
                if (!o || o->def->Find("Ord") < 0 || o->Int("Ord") == 0) continue;
                if (o->def->Find("CloseVolume") < 0) limits[o->Int("Ord")] = o->Real("Price");
                else byKey[o->Int("Ord")] = {o->Real("Price"), o->Real("CloseVolume"), o->Int("CollInstrId")};
            }
        return byKey;
    });
    EXPECT_EQ(limits, (std::map<int64_t, double>{{6002, 12.5}})) << "the limit order on the exchange as it was asked";
    // Without a pledge the order closes with its contract's volume, 100 for
    // 100, as the dialog sends it; a sell naming a pledge carries it.
    const int64_t dated = static_cast<int64_t>(keys.at("dated"));
    ASSERT_EQ(sent.size(), 3u) << "three orders on the exchange, at the rate asked";
    EXPECT_EQ(sent.at(6001), (SentRepo{12.5, 100.0, 0}));
    EXPECT_EQ(sent.at(6006), (SentRepo{12.5, 100.0, 0}));
    EXPECT_EQ(sent.at(6008).rate, 12.5);
    EXPECT_EQ(sent.at(6008).pledge, dated);
    EXPECT_GT(sent.at(6008).closeVolume, 100.0) << "the pledge's volume grown to the close date";
    EXPECT_TRUE(client.boxes.empty()) << "the outside program's refusals are its statuses alone";
}

struct RepoConfirmCase {
    const char* instrument;
    int32_t openDeal;
    int32_t code;  // 1 and 2 execute, 4 and 5 refuse, as the seller and the buyer
    int32_t status;
    const char* side;  // the side status the exchange then holds, "" none
};

TEST_F(OrderLive, AnOutsideProgramsRepoConfirmationsGetOneTrueStatusEach) {
    const RepoConfirmCase cases[] = {
        {"bondRepo", 301, 7, tfUnknownObject, ""},
        {"bondRepo", 9999, 1, tfUnknownObject, ""},
        {"bondRepo", 301, 1, 0, "SellerStatus"},
        {"bondRepo", 301, 1, 0, "SellerStatus"},  // executed already
        {"kztk7", 302, 2, 0, "BuyerStatus"},
    };
    // The obligations come with their instruments, chosen as the user
    // chooses them, into their window.
    for (const char* key : {"bondRepo", "kztk7"}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return FindItem(wtInstruments, keys.at(key)); }, kWait)) << key;
        FindItem(wtInstruments, keys.at(key))->SetActive(true);
    }
    ASSERT_TRUE(Window(wtRepoInfo));
    const std::pair<const char*, int32_t> held[] = {{"bondRepo", 301}, {"kztk7", 302}};
    for (const auto& [name, number] : held) {
        const char* key = name;
        const int32_t deal = number;
        ASSERT_TRUE(QTest::qWaitFor([&] { return TradingLists() && TradingLists()->FindRepoInfo(keys.at(key), deal); }, kWait))
            << key;
    }
    // The automatic repo is executed before its planned date: the user sees
    // the new closing terms, as of the trading date, and accepts them.
    User user;
    QString closeDay;
    user.When<TAvtRepoChgDlg>([&](TAvtRepoChgDlg& form) {
        closeDay = Text(form, "Day1");
        Child<QPushButton>(form, "OKBtn")->click();
    });
    const TWorkDLL::Table& lib = client.program->WorkDll()->Functions();
    int32_t serial = 0;
    for (const RepoConfirmCase& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " " + std::to_string(c.openDeal) + " " + std::to_string(c.code) + " #" +
                     std::to_string(serial++));
        RequestRecord r{};
        r.instrumentId = static_cast<int32_t>(keys.at(c.instrument));
        r.key = c.openDeal;
        r.value = c.code;
        ASSERT_EQ(lib.putRepoConfirm(r), 0);
        EXPECT_EQ(FinalStatus([&] { return lib.getRepoConfirmStatus(c.openDeal); }), c.status);
        if (!*c.side) continue;
        const int64_t side = simulator.Call([&](sim::Server& s) {
            const sim::Object& instrument = *s.store().Find(keys.at(c.instrument));
            const sim::Object* sector = s.store().OwnerOf(s.store().OwnerOf(instrument.gid)->gid);
            for (uint32_t id : s.store().SubGroup(*sector, "RepoGroup")->members)
                if (const sim::Object* o = s.store().Find(id); o && o->Int("OpenDealNumber") == c.openDeal)
                    return o->Int(c.side);
            return int64_t{-1};
        });
        EXPECT_EQ(side, 1) << "executed";
    }
    EXPECT_TRUE(user.Done()) << "the new closing terms were shown";
    EXPECT_FALSE(closeDay.isEmpty());
    EXPECT_TRUE(client.boxes.empty());
}

}  // namespace
