// The trade library's order, deal and repo tables as the trading objects
// write them: the records byte by byte (the registration time where the
// library's clean-up looks, the fields by kind, texts in Windows-1251 cut
// at their width), and the writer: once per batch, nothing when the bytes
// did not change, a refusal reported once per login and never felt by the
// item that was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/Common.h"
#include "market/Accounts.h"
#include "platform/CodePage.h"
#include "tests/market/OrderModel.h"

namespace markettest {
namespace {

//! The bytes of a record.
template <class R>
std::vector<std::uint8_t> BytesOf(const R& r) {
    std::vector<std::uint8_t> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

template <class V>
V At(const std::vector<std::uint8_t>& b, std::size_t offset) {
    V v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

std::string TextAt(const std::vector<std::uint8_t>& b, std::size_t offset, std::size_t size) {
    return {reinterpret_cast<const char*>(b.data() + offset), size};
}

std::string Padded(const std::string& text, std::size_t size) { return text + std::string(size - text.size(), '\0'); }

class Records : public OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        Account(12, "ALFA-01", 7);
        Firm(8, "Beta Invest", "BETA");
    }
    const OrderRecord& OrderRow(std::int32_t number) {
        Flush();
        return tables.orders.at(number);
    }
};

// A limit order as the library's readers see it: the registration time at
// 64 (the clean-up's threshold), the date after it.
TEST_F(Records, ALimitOrder) {
    Create(OrderGid, 101, TLimOrder::Type,
           {{"Number", 101}, {"TrdAccId", 12}, {"Direction", 0}, {"Price", 1850.0}, {"Quantity", 100},
            {"VolContr", 185000.0}, {"RegDate", 132711182}, {"RegTime", 656652}, {"State", 1}, {"ExpTime", -1},
            {"MM", 1}, {"Period11", 1}, {"Razdel", 1}, {"Fiz", 31}});
    const auto b = BytesOf(OrderRow(101));
    EXPECT_EQ(At<std::int32_t>(b, 0), 1005);
    EXPECT_EQ(TextAt(b, 4, 25), Padded("MOF5Y", 25));
    EXPECT_EQ(At<std::int32_t>(b, 32), 101);
    EXPECT_EQ(At<std::int32_t>(b, 36), 0);
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(b[41], 1) << "a buy";
    EXPECT_EQ(At<double>(b, 44), 1850.0);
    EXPECT_EQ(At<std::int32_t>(b, 52), 100);
    EXPECT_EQ(At<double>(b, 56), 185000.0);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 64, b.begin() + 72),
              (std::vector<std::uint8_t>{0x0C, 0x05, 0x0A, 0x00, 0x0E, 0x03, 0xE9, 0x07}));
    EXPECT_EQ(TextAt(b, 72, 15), Padded("ALFA-01", 15));
    EXPECT_EQ(At<std::int32_t>(b, 88), 31);
    EXPECT_EQ(At<std::int32_t>(b, 92), 1);
    EXPECT_EQ(TextAt(b, 96, 15), Padded("---", 15));
    EXPECT_EQ(b[132], 1);
    EXPECT_EQ(At<std::int32_t>(b, 144), 0);
    EXPECT_EQ(At<std::int32_t>(b, 172), 0);
    EXPECT_EQ(At<std::uint32_t>(b, 176), 0xFFFFFFFFu);
    EXPECT_EQ(b[180], 1);
    EXPECT_EQ(b[181], 1);
    EXPECT_EQ(TextAt(b, 183, 15), std::string(15, '\0')) << "no user item";
}

TEST_F(Records, ARepoOrderKeepsTheWholePartsOfItsRateAndRisk) {
    struct Case {
        double tax, risk, wantTax, wantRisk;
    } cases[] = {{5.75, 12.5, 5.0, 12.0}, {-5.75, -0.5, -5.0, 0.0}, {0.99, 100.0, 0.0, 100.0}};
    std::uint32_t id = 700;
    for (const Case& c : cases) {
        ++id;
        Create(OrderGid, id, TRepoOrder::Type,
               {{"Number", id}, {"RepoTax", c.tax}, {"RiskLevel", c.risk}, {"SupportKoeff", 1.5}, {"ToFirmId", 8},
                {"CurrGrp", 1}, {"ClosePrice", 101.0}, {"CloseDate", 132711199}, {"CollInstrId", 1006}, {"ZalogCnt", 3}});
        const auto b = BytesOf(OrderRow(static_cast<std::int32_t>(id)));
        EXPECT_EQ(b[40], 2);
        EXPECT_EQ(At<double>(b, 148), c.wantTax) << c.tax;
        EXPECT_EQ(At<double>(b, 156), 0.0);
        EXPECT_EQ(At<double>(b, 164), c.wantRisk) << c.risk;
        EXPECT_EQ(TextAt(b, 96, 15), Padded("BETA", 15));
        EXPECT_EQ(b[111], 1);
        EXPECT_EQ(At<double>(b, 112), 101.0);
        EXPECT_EQ(At<std::int32_t>(b, 120), 132711199);
        EXPECT_EQ(At<std::int32_t>(b, 124), 1006);
        EXPECT_EQ(At<std::int32_t>(b, 128), 3);
    }
    Create(OrderGid, 799, TRepoOrder::Type, {{"Number", 799}, {"ToFirmId", 99}});
    EXPECT_EQ(TextAt(BytesOf(OrderRow(799)), 96, 15), Padded("---", 15)) << "a firm the terminal does not know";
}

// A direct order's row names the firm it is addressed to and carries its
// pay date at 172, where its request carries it, and at 144.
TEST_F(Records, ADirectOrderCarriesItsAddresseePayDateAndSettlement) {
    Create(OrderGid, 301, TDirOrder::Type,
           {{"Number", 301}, {"PayDate", 132711199}, {"Settlement", 1}, {"ToFirmId", 8}, {"State", 1}});
    const auto b = BytesOf(OrderRow(301));
    EXPECT_EQ(b[40], 3);
    EXPECT_EQ(At<std::int32_t>(b, 144), 132711199);
    EXPECT_EQ(b[182], 1);
    EXPECT_EQ(At<std::int32_t>(b, 172), 132711199);
    EXPECT_EQ(TextAt(b, 96, 15), Padded("BETA", 15));
    Create(InactiveGid, 302, TDelDirOrder::Type, {{"Number", 302}, {"PayDate", 132711200}, {"ToFirmId", 8}});
    const auto removed = BytesOf(OrderRow(302));
    EXPECT_EQ(removed[40], 3);
    EXPECT_EQ(At<std::int32_t>(removed, 172), 132711200);
    EXPECT_EQ(TextAt(removed, 96, 15), Padded("BETA", 15));
    for (std::uint32_t to : {0u, 99u}) {
        Create(OrderGid, 303 + to, TDirOrder::Type, {{"Number", 303 + to}, {"ToFirmId", to}});
        EXPECT_EQ(TextAt(BytesOf(OrderRow(static_cast<std::int32_t>(303 + to))), 96, 15), Padded("---", 15))
            << "no firm, or one the terminal does not know: " << to;
    }
}

TEST_F(Records, ARemovedOrderCarriesItsRemovalStampTimeFirst) {
    Create(InactiveGid, 401, TDelLimOrder::Type,
           {{"Number", 401}, {"RemTime", 11 << 16}, {"RemDate", 132711183}, {"State", 9}, {"ExpDate", 132711199}});
    const auto b = BytesOf(OrderRow(401));
    EXPECT_EQ(At<std::int32_t>(b, 136), 11 << 16);
    EXPECT_EQ(At<std::int32_t>(b, 140), 132711183);
    EXPECT_EQ(At<std::int32_t>(b, 172), 0) << "only live limit orders carry the expiry";
}

// Texts go into the record in Windows-1251, cut at the field's width: a
// long Cyrillic name fills its 25 bytes without a terminating zero.
TEST_F(Records, TextsAreCutInWindows1251) {
    const std::string name = "Государственная облигация 2030";
    Change(104, 1005, 48, {{"Name", name}});
    Limit(501, 100, 1, 1);
    const auto b = BytesOf(OrderRow(501));
    EXPECT_EQ(TextAt(b, 4, 25), FromUtf8(CodePage::Win1251, name).substr(0, 25));
    EXPECT_EQ(b[29], 0) << "the padding after the field";
}

TEST_F(Records, AGivenAccountTextStandsForTheAccountsName) {
    Create(OrderGid, 501, TLimOrder::Type, {{"Number", 501}, {"TrdAccId", 12}});
    TOrder* order = static_cast<TOrder*>(FindAgain(OrderGid, 501));
    order->PutToDll("NEW-CODE-THAT-IS-LONG");
    EXPECT_EQ(TextAt(BytesOf(OrderRow(501)), 72, 15), "NEW-CODE-THAT-I");
}

// Orders, deals and obligations read before their trade account carry no
// account name; the account's arrival writes the records that name it again,
// and only those, and so does a new name of it.
TEST_F(Records, AnAccountThatArrivesLateNamesTheRecordsReadBeforeIt) {
    Create(OrderGid, 501, TLimOrder::Type, {{"Number", 501}, {"TrdAccId", 40}});
    Create(OrderGid, 502, TLimOrder::Type, {{"Number", 502}, {"TrdAccId", 41}});
    Create(OrderGid, 503, TLimOrder::Type, {{"Number", 503}, {"TrdAccId", 40}});
    Create(DealGid, 801, TDeal::Type, {{"Serial", 9001}, {"TrdAccId", 40}});
    Create(103, 901, TRepoInfo::Type,
           {{"InstrumentId", 1005}, {"OpenDealNumber", 9100}, {"SellerTrdAccId", 12}, {"BuyerTrdAccId", 40}});
    Flush();
    EXPECT_EQ(TextAt(BytesOf(tables.orders.at(501)), 72, 15), std::string(15, '\0'));
    EXPECT_EQ(TextAt(BytesOf(tables.deals.at(801)), 60, 15), std::string(15, '\0'));
    EXPECT_EQ(TextAt(BytesOf(tables.repos.at(9100)), 35, 15), std::string(15, '\0'));
    Delete(OrderGid, 503);
    const int orderPuts = tables.orderPuts;
    ASSERT_NE(TradeAccount(40, "LATE-40", 0), nullptr);
    Flush();
    EXPECT_EQ(TextAt(BytesOf(tables.orders.at(501)), 72, 15), Padded("LATE-40", 15));
    EXPECT_EQ(TextAt(BytesOf(tables.deals.at(801)), 60, 15), Padded("LATE-40", 15));
    const auto repo = BytesOf(tables.repos.at(9100));
    EXPECT_EQ(TextAt(repo, 20, 15), Padded("ALFA-01", 15));
    EXPECT_EQ(TextAt(repo, 35, 15), Padded("LATE-40", 15));
    EXPECT_EQ(tables.orderPuts, orderPuts + 1) << "the other account's order and the order gone are not written";
    // An order that moves to the account later is named by its next name.
    Change(OrderGid, 502, TLimOrder::Type, {{"TrdAccId", 40}});
    ApplyObject(catletters::Change(19, 40, TTrdAcc::Type, {{"Name", "RENAMED-40"}}));
    Flush();
    EXPECT_EQ(TextAt(BytesOf(tables.orders.at(501)), 72, 15), Padded("RENAMED-40", 15));
    EXPECT_EQ(TextAt(BytesOf(tables.orders.at(502)), 72, 15), Padded("RENAMED-40", 15));
    EXPECT_EQ(TextAt(BytesOf(tables.deals.at(801)), 60, 15), Padded("RENAMED-40", 15));
}

TEST_F(Records, MarketOrdersNeverReachTheTable) {
    Create(OrderGid, 501, TTrdOrder::Type, {{"Number", 501}});
    Create(InactiveGid, 502, TDelTrdOrder::Type, {{"Number", 502}});
    Flush();
    EXPECT_TRUE(tables.orders.empty());
}

// Many updates of an order between two flushes make one write; every read
// writes the record again, whether a byte of it changed or not, so that a
// row an outside program cleared from the table comes back.
TEST_F(Records, OneWritePerOrderPerBatchAndOneAtEveryRead) {
    Limit(501, 100, 10, 10);
    EXPECT_EQ(orderHost.flushesAsked, 1);
    for (int i = 0; i < 5; ++i) Change(OrderGid, 501, TLimOrder::Type, {{"State", 1 + (i % 2) * 64}});
    EXPECT_EQ(orderHost.flushesAsked, 1) << "one flush is asked for once";
    Flush();
    EXPECT_EQ(tables.orderPuts, 1);
    EXPECT_EQ(tables.orders.at(501).status, 1);
    tables.orders.clear();  // an outside program's clean-up
    Change(OrderGid, 501, TLimOrder::Type, {{"RestQuantity", 4}, {"QuotQuantity", 4}});
    EXPECT_EQ(orderHost.flushesAsked, 2);
    Flush();
    EXPECT_EQ(tables.orderPuts, 2);
    ASSERT_EQ(tables.orders.count(501), 1u) << "the cleared row is written back";
    Change(OrderGid, 501, TLimOrder::Type, {{"State", 1}});
    Flush();
    EXPECT_EQ(tables.orderPuts, 3);
    EXPECT_EQ(orderHost.flushesAsked, 3);
}

// A full table stops nothing: the order joins its group and OrderList, the
// refusal is logged and shown once per login, and the record is written
// again at its next change.
TEST_F(Records, AFullTableLosesNoOrder) {
    tables.refuseOrders = true;
    Limit(501, 100, 10, 10);
    Limit(502, 100, 10, 10);
    Flush();
    EXPECT_NE(FindAgain(OrderGid, 501), nullptr);
    EXPECT_EQ(lists.Orders.Count(), 2u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Не хватает памяти для всех заявок");
    auto refusals = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
            return line.rfind("putOrderARM Unreaded orders limit reached #", 0) == 0;
        });
    };
    EXPECT_EQ(refusals(), 1);
    Change(OrderGid, 501, TLimOrder::Type, {{"State", 65}});
    Flush();
    EXPECT_EQ(boxes.shown.size(), 1u);
    tables.refuseOrders = false;
    Change(OrderGid, 502, TLimOrder::Type, {{"State", 65}});
    Flush();
    EXPECT_EQ(tables.orders.count(502), 1u);
    EXPECT_EQ(tables.orders.count(501), 0u) << "written again at its next change";
    lists.NewLogin();
    tables.refuseOrders = true;
    Change(OrderGid, 501, TLimOrder::Type, {{"State", 1}});
    Flush();
    EXPECT_EQ(boxes.shown.size(), 2u) << "told again after a new login";
    EXPECT_EQ(refusals(), 2);
}

TEST_F(Records, NothingIsWrittenWithoutALibraryOrForAUserWhoDoesNotUseIt) {
    host.dllUser = false;
    Limit(501, 100, 10, 10);
    Flush();
    EXPECT_EQ(tables.orderPuts, 0);
    host.dllUser = true;
    orderHost.library = false;
    Limit(502, 100, 10, 10);
    Flush();
    orderHost.library = true;
    Flush();
    EXPECT_EQ(tables.orderPuts, 0) << "what waited without a library is dropped";
}

// Lines made again after order updates write the instrument once per batch.
TEST_F(Records, TheInstrumentIsWrittenOncePerBatchOfLineUpdates) {
    Line(31, 100, 10, 0);
    Flush();
    const int before = library.instrumentPuts;
    for (std::uint32_t i = 0; i < 10; ++i) Limit(501 + i, 100, 10 + i, 10, osLimit, 31);
    EXPECT_EQ(library.instrumentPuts, before);
    Flush();
    EXPECT_LE(library.instrumentPuts, before + 1);
}

// A deal side: the registration time at 52, its account, the instrument's
// code and days to maturity, and on the sell side the depository section
// plus 1 at 208.
TEST_F(Records, AnExchangeDeal) {
    Create(DealGid, 801, TDeal::Type,
           {{"Serial", 9001}, {"OrdSerial", 101}, {"TrdAccId", 12}, {"Direction", 1}, {"Price", 99.5},
            {"Quantity", 10}, {"Amount", 995.0}, {"Time", 656652}, {"Date", 132711182}, {"Razdel", 1}, {"FizId", 5},
            {"OrderId", 501}, {"AccInt", 1.25}, {"Yield", 7.5}, {"State", 4}, {"UserNick", "trader"}, {"DutyMM", 1},
            {"SettlDate", 132711184}, {"SettledTime", 15 << 16}, {"SettledDate", 132711185}});
    Flush();
    const auto b = BytesOf(tables.deals.at(801));
    EXPECT_EQ(At<std::int32_t>(b, 0), 9001);
    EXPECT_EQ(At<std::int32_t>(b, 4), 1005);
    EXPECT_EQ(TextAt(b, 8, 25), Padded("MOF5Y", 25));
    EXPECT_EQ(b[33], 2);
    EXPECT_EQ(At<double>(b, 36), 99.5);
    EXPECT_EQ(At<double>(b, 44), 995.0);
    EXPECT_EQ(At<std::int32_t>(b, 52), 656652);
    EXPECT_EQ(At<std::int32_t>(b, 56), 132711182);
    EXPECT_EQ(TextAt(b, 60, 15), Padded("ALFA-01", 15));
    EXPECT_EQ(At<std::int32_t>(b, 76), 5);
    EXPECT_EQ(At<std::int32_t>(b, 80), 101);
    EXPECT_EQ(TextAt(b, 84, 15), Padded(bond->ExtCode, 15));
    EXPECT_EQ(At<double>(b, 100), 1.25);
    EXPECT_EQ(At<std::int32_t>(b, 108), bond->DaysToMaturity());
    EXPECT_EQ(TextAt(b, 112, 15), std::string(15, '\0'));
    EXPECT_EQ(At<double>(b, 128), 7.5);
    EXPECT_EQ(At<std::int32_t>(b, 144), 10);
    EXPECT_EQ(At<std::int32_t>(b, 164), 501);
    EXPECT_EQ(b[168], 4);
    EXPECT_EQ(At<std::int32_t>(b, 172), 801);
    EXPECT_EQ(TextAt(b, 176, 15), Padded("trader", 15));
    EXPECT_EQ(b[191], 1);
    EXPECT_EQ(b[192], 1);
    EXPECT_EQ(At<std::int32_t>(b, 196), 132711184);
    EXPECT_EQ(At<std::int32_t>(b, 200), 15 << 16);
    EXPECT_EQ(At<std::int32_t>(b, 204), 132711185);
    EXPECT_EQ(b[208], 2);
    Create(DealGid, 802, TDeal::Type, {{"Serial", 9001}, {"Direction", 0}, {"Razdel", 1}});
    Flush();
    EXPECT_EQ(tables.deals.at(802).code208, 0) << "a buy";
}

// Direct and repo deals (either leg of a repo) fill only what every deal
// has: the partner firm, the repo's close and its collateral are not in the
// deal table, and its bytes past those fields stay zero.
TEST_F(Records, DirectAndRepoDealsCarryOnlyWhatEveryDealHas) {
    Create(DealGid, 803, TDirDeal::Type, {{"Serial", 9002}, {"PartnerFirmName", "Gamma"}, {"Direction", 1}, {"Razdel", 1}});
    Create(DealGid, 804, TRepoDeal::Type,
           {{"Serial", 9003}, {"PartnerFirmId", 8}, {"IsClose", 1}, {"CloseDate", 132711199}, {"ClosePrice2", 101.5},
            {"CollInstrId", 1005}, {"KCnt", 30}, {"Direction", 1}, {"Quantity", 10}, {"Time", 656652}});
    Create(DealGid, 805, TRepoDeal::Type, {{"Serial", 9004}, {"PartnerFirmId", 8}, {"CollInstrId", 1005}});
    Flush();
    const struct {
        std::uint32_t row;
        int kind;
    } cases[] = {{803, 3}, {804, 2}, {805, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto b = BytesOf(tables.deals.at(c.row));
        EXPECT_EQ(b[191], c.kind);
        EXPECT_EQ(b[208], 0);
        for (const auto& [from, to] : {std::pair{112, 128}, {136, 144}, {148, 164}, {209, 224}})
            EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + from, b.begin() + to), std::vector<std::uint8_t>(to - from))
                << from;
    }
    const auto closing = BytesOf(tables.deals.at(804));
    EXPECT_EQ(At<std::int32_t>(closing, 0), 9003);
    EXPECT_EQ(At<std::int32_t>(closing, 52), 656652);
    EXPECT_EQ(At<std::int32_t>(closing, 144), 10);
}

// A record that cannot be made whole (the instrument's maturity date is no
// date, there is no firms group to name the partner) still keeps its deal
// and is written with what can be told.
TEST_F(Records, AFeedFailureLosesNoDeal) {
    bond->CloseDate = (2025 << 16) | (2 << 8) | 30;  // 30 February
    FreeRoot(4);
    TDeal* deal = Create<TDeal>(DealGid, 806, TRepoDeal::Type, {{"Serial", 9005}, {"PartnerFirmId", 8}, {"Direction", 1}});
    ASSERT_NE(deal, nullptr);
    EXPECT_EQ(lists.Deals.Count(), 1u);
    EXPECT_EQ(lists.FindDeal(bond->ObjID, 9005), deal);
    Flush();
    ASSERT_EQ(tables.deals.count(806), 1u);
    const DealRecord& r = tables.deals.at(806);
    EXPECT_EQ(r.dealNo, 9005);
    EXPECT_EQ(r.daysToClearing, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

// A full deal or repo table stops nothing either: the deal and the
// obligation join their lists, every refusal is logged with the system's
// error number (no box), and each record is written at its next read once
// there is room.
TEST_F(Records, AFullDealOrRepoTableLosesNothingAndLogsEveryRefusal) {
    tables.refuseDeals = tables.refuseRepos = true;
    Create(DealGid, 801, TDeal::Type, {{"Serial", 9001}, {"TrdAccId", 12}, {"State", 4}});
    Create(103, 901, TRepoInfo::Type, {{"InstrumentId", 1005}, {"OpenDealNumber", 9100}, {"SellerTrdAccId", 12}});
    Flush();
    auto read = [&](int state) {
        Change(DealGid, 801, TDeal::Type, {{"State", state}});
        Change(103, 901, TRepoInfo::Type, {{"SellerStatus", state}});
        Flush();
    };
    auto refusals = [&](const std::string& text) {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [&](const std::string& line) { return line.rfind(text, 0) == 0; });
    };
    read(0);
    EXPECT_EQ(refusals("putDealARM Deals limit reached #"), 2);
    EXPECT_EQ(refusals("putRepoInfoARM RepoInfos limit reached #"), 2);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(lists.Deals.Count(), 1u);
    EXPECT_EQ(lists.RepoInfos.Count(), 1u);
    tables.refuseDeals = tables.refuseRepos = false;
    read(1);
    EXPECT_EQ(tables.deals.count(801), 1u);
    EXPECT_EQ(tables.repos.count(9100), 1u);
}

// An outside program never hears a request's status before the records of
// the letters read ahead of it: what waits is written first.
TEST_F(Records, TheRecordsWaitingAreWrittenBeforeAnyStatus) {
    struct Case {
        const char* item;
        std::function<void()> read, answer;
        const char* status;
    };
    const Case cases[] = {
        {"order 501", [&] { Limit(501, 100, 10, 10, osLimit | osUserRemoved); },
         [&] { dynamic_cast<TOrder*>(FindAgain(OrderGid, 501))->WithdrawFor(55); }, "withdrawal status 55"},
        {"deal 801", [&] { Create(DealGid, 801, TDeal::Type, {{"Serial", 9001}, {"State", 4}}); },
         [] { DealDllRequest(1005, 9001, 0); }, "deal status 9001"},
        {"repo 9100",
         [&] { Create(103, 901, TRepoInfo::Type, {{"InstrumentId", 1005}, {"OpenDealNumber", 9100}}); },
         [] { RepoDllRequest(1005, 9100, 3); }, "repo status 9100"},
    };
    AsUser trader(utTrader);
    for (const Case& c : cases) {
        tables.calls.clear();
        c.read();
        ASSERT_TRUE(TradeTablesWaiting()) << c.item;
        c.answer();
        EXPECT_EQ(tables.calls, (std::vector<std::string>{c.item, c.status}));
    }
}

TEST_F(Records, ARepoObligation) {
    Account(13, "BETA-01", 8);
    Create(103, 901, TRepoInfo::Type,
           {{"InstrumentId", 1005}, {"Quantity", 100}, {"OpenPrice", 10.0}, {"ClosePrice", 101.0}, {"OpenDate", 132711169},
            {"OpenTime", 10 << 16}, {"CloseDate", 132711199}, {"OpenDealNumber", 9100}, {"CloseDealNumber", 9101},
            {"SellerTrdAccId", 12}, {"BuyerTrdAccId", 13}, {"SellerStatus", 1}, {"BuyerStatus", 6},
            {"CollInstrId", 1006}, {"CollQuantity", 7}, {"CollOpenPrice", 99.0}, {"CollClosePrice", 100.5},
            {"CloseVolume", 100821.91784}});
    Flush();
    const auto b = BytesOf(tables.repos.at(9100));
    EXPECT_EQ(At<std::int32_t>(b, 0), 132711199);
    EXPECT_EQ(At<std::int32_t>(b, 4), 1005);
    EXPECT_EQ(At<double>(b, 8), 101.0);
    EXPECT_EQ(At<std::int32_t>(b, 16), 100);
    EXPECT_EQ(TextAt(b, 20, 15), Padded("ALFA-01", 15));
    EXPECT_EQ(TextAt(b, 35, 15), Padded("BETA-01", 15));
    EXPECT_EQ(At<double>(b, 52), 10.0);
    EXPECT_EQ(At<std::int32_t>(b, 60), 10 << 16);
    EXPECT_EQ(At<std::int32_t>(b, 64), 9100);
    EXPECT_EQ(At<std::int32_t>(b, 68), 9101);
    EXPECT_EQ(b[72], 1);
    EXPECT_EQ(b[73], 6);
    EXPECT_EQ(At<std::int32_t>(b, 76), 1006);
    EXPECT_EQ(At<std::int32_t>(b, 80), 7);
    EXPECT_EQ(At<double>(b, 84), 99.0);
    EXPECT_EQ(At<double>(b, 92), 100.5);
    EXPECT_EQ(At<double>(b, 100), 100821.91784);
}

}  // namespace
}  // namespace markettest
