// The trade library's feed against the real library: an outside program's
// requests (posted through the library's own functions) are taken and
// handed to the market or answered with the local codes.
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "shell/TradeFeed.h"
#include "shell/WorkDLL.h"
#include "tests/shell/TradeLibraryFixture.h"
#include "tests/shell/WaitingRecords.h"
#include "tests/support/NullShell.h"

namespace {

// Instruments 1..9 exist; instrument 5 belongs to the repo market.
class FakeMarket : public testenv::NullTradeFeedMarket {
public:
    bool IsDllUser() const override { return dllUser; }
    bool FirstUpdatePending() const override { return firstUpdate; }
    bool InstrumentExists(int32_t id) const override { return id >= 1 && id <= 9; }
    std::optional<int32_t> FindOrderInstrument(const std::string& name, int32_t id) const override {
        if (name == "KZTK") return 3;
        if (InstrumentExists(id)) return id;
        return std::nullopt;
    }
    bool IsRepoMarket(int32_t id) const override { return id == 5; }
    void PutShortQuots(int32_t id) override { quoteLists.push_back(id); }
    void RemoveDllOrder(int32_t id, int32_t key, int32_t code) override { removed.push_back({id, key, code}); }
    double CalcVolume(int32_t, double price, int32_t quantity) override {
        if (!std::isfinite(price * quantity)) throw Exception("Floating point overflow");
        return price * quantity;
    }
    std::optional<int32_t> DoTransitConfirm(int32_t, int32_t key, int32_t) override {
        if (key == 55) return std::nullopt;
        return key == 56 ? tfNotCarriedOut : tfUnknownObject;
    }
    void RequestDocList(int32_t date) override { docDates.push_back(date); }
    bool IsDocListPending() const override { return !docDates.empty(); }

    bool dllUser = true, firstUpdate = false;
    std::vector<int32_t> quoteLists, docDates;
    std::vector<std::array<int32_t, 3>> removed;
};

// The order dialogs: they carry out orders, acceptances and transit orders,
// answering what they answer at once (none: the server's answer will be
// the status), and they know whether a user is logged in.
class FakeEntry final : public ITradeFeedEntry {
public:
    bool LoggedIn() const override { return loggedIn; }
    std::optional<int32_t> PutExternOrder(const ExternOrder& order) override {
        orders.push_back(order);
        if (onOrder) onOrder();
        return answer;
    }
    std::optional<int32_t> PutExternSatisfy(int32_t orderNo, int8_t, int32_t, int8_t, const std::string& account,
                                            double) override {
        satisfied.push_back(orderNo);
        satisfyAccount = account;
        return answer;
    }
    std::optional<int32_t> PutExternTransit(int32_t id, int8_t, int32_t, int32_t key, const std::string&,
                                            double price) override {
        transits.push_back({id, key, int32_t(price)});
        return answer;
    }

    bool loggedIn = true;
    std::optional<int32_t> answer;
    std::vector<ExternOrder> orders;
    std::vector<int32_t> satisfied;
    std::vector<std::array<int32_t, 3>> transits;
    std::string satisfyAccount;
    std::function<void()> onOrder;
};

class TradeFeedTest : public TradeLibraryFixture {
protected:
    const TWorkDLL::Table& lib() { return dll().Functions(); }
    bool Tick() {
        // Made at the first tick: the library is loaded in SetUp.
        if (!feed_) {
            feed_.emplace(dll(), market);
            feed_->SetEntry(&entry);
        }
        return feed_->UpdateDLL();
    }

public:
    // The requests as outside programs post them (the tables of cases too).
    static RequestRecord Request(int32_t instrument, int32_t key, int32_t code = 0) {
        RequestRecord r{};
        r.instrumentId = instrument;
        r.key = key;
        r.value = code;
        return r;
    }
    static OrderRecord Order(int32_t key, int8_t kind, int32_t instrument, const char* name = "") {
        OrderRecord r{};
        r.orderNo = key;
        r.kind = kind;
        r.instrumentId = instrument;
        std::strncpy(r.instrumentName, name, sizeof r.instrumentName);
        r.direction = 2;
        r.price = 99.5;
        r.quantity = 10;
        return r;
    }

protected:
    FakeMarket market;
    FakeEntry entry;
    std::optional<TTradeFeed> feed_;
};

// A user without the library mark is served nothing; the next login, of a
// user with it, is served what waits.
TEST_F(TradeFeedTest, AUserWithoutTheLibraryMarkIsServedNothingAndTheNextLoginAgain) {
    market.dllUser = false;
    ASSERT_EQ(lib().putDelOrder(Request(1, 11)), 0);
    EXPECT_FALSE(Tick());
    EXPECT_EQ(lib().getDelOrderStatus(11), TRADE_STATUS_POSTED);
    market.dllUser = true;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(market.removed, (std::vector<std::array<int32_t, 3>>{{1, 11, 0}}));
}

TEST_F(TradeFeedTest, OneWithdrawalATickWithUnknownOnesAheadAnsweredAtOnce) {
    for (auto [instrument, key] : {std::pair{20, 1}, {1, 2}, {30, 3}, {2, 4}, {3, 5}})
        ASSERT_EQ(lib().putDelOrder(Request(instrument, key, 7)), 0);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(lib().getDelOrderStatus(1), tfUnknownObject);
    EXPECT_EQ(market.removed, (std::vector<std::array<int32_t, 3>>{{1, 2, 7}}));
    EXPECT_EQ(lib().getDelOrderStatus(3), TRADE_STATUS_POSTED);
    Tick();
    EXPECT_EQ(lib().getDelOrderStatus(3), tfUnknownObject);
    Tick();
    EXPECT_EQ(market.removed.size(), 3u);
    EXPECT_EQ(market.removed.back()[1], 5);
}

struct OrderCase {
    const char* name;
    int8_t kind;
    int32_t instrument;
    const char* instrumentName;
    int32_t answer;  // 0: handed to the order dialogs
};

class TradeFeedOrders : public TradeFeedTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TradeFeedOrders, AreHandedOnOrAnswered) {
    ASSERT_EQ(lib().putOrder(Order(41, GetParam().kind, GetParam().instrument, GetParam().instrumentName)), 0);
    Tick();
    if (GetParam().answer) {
        EXPECT_EQ(lib().getOrderStatus(41), GetParam().answer);
        EXPECT_TRUE(entry.orders.empty());
    } else {
        ASSERT_EQ(entry.orders.size(), 1u);
        EXPECT_EQ(entry.orders[0].key, 41);
        EXPECT_EQ(entry.orders[0].direction, 1);
        EXPECT_EQ(lib().getOrderStatus(41), TRADE_STATUS_TAKEN);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TradeFeedOrders,
    ::testing::Values(OrderCase{"LimitOrder", 1, 2, "", 0}, OrderCase{"MarketOrderByName", 4, 0, "KZTK", 0},
                      OrderCase{"RepoOrderOnTheRepoMarket", 2, 5, "", 0},
                      OrderCase{"UnknownInstrument", 1, 40, "NONE", tfUnknownObject},
                      OrderCase{"KindFive", 5, 2, "", tfWrongOrderKind},
                      OrderCase{"KindZeroIsAnsweredToo", 0, 2, "", tfWrongOrderKind},
                      OrderCase{"LimitOrderOnTheRepoMarket", 1, 5, "", tfWrongOrderKind}),
    [](const auto& info) { return std::string(info.param.name); });

// Every request answered at once finds the records that waited written:
// the outside program that reads the answer reads the tables as they are.
struct AnsweredCase {
    const char* name;
    std::function<void(const TWorkDLL::Table&)> post;
    std::function<int32_t(const TWorkDLL::Table&)> poll;
    int32_t answer;
};

void PrintTo(const AnsweredCase& c, std::ostream* os) { *os << c.name; }

class TradeFeedAnswers : public TradeFeedTest, public ::testing::WithParamInterface<AnsweredCase> {};

TEST_P(TradeFeedAnswers, FollowTheRecordsThatWait) {
    WaitingRecords records(dll());
    records.Arrive(9101, 9201);
    ASSERT_EQ(records.Held(), 1u);
    GetParam().post(lib());
    entry.answer = tfNoDirectOrder;
    Tick();
    EXPECT_EQ(lib().getOrderById(9101).exchangeOrderNo, 9101);
    EXPECT_EQ(lib().getDealById(9201).rowId, 9201);
    EXPECT_EQ(GetParam().poll(lib()), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, TradeFeedAnswers,
    ::testing::Values(
        AnsweredCase{"Withdrawal", [](const auto& l) { l.putDelOrder(TradeFeedTest::Request(40, 71)); },
                     [](const auto& l) { return l.getDelOrderStatus(71); }, tfUnknownObject},
        AnsweredCase{"OrderOfAnUnknownInstrument", [](const auto& l) { l.putOrder(TradeFeedTest::Order(72, 1, 40)); },
                     [](const auto& l) { return l.getOrderStatus(72); }, tfUnknownObject},
        AnsweredCase{"OrderOfAWrongKind", [](const auto& l) { l.putOrder(TradeFeedTest::Order(73, 5, 2)); },
                     [](const auto& l) { return l.getOrderStatus(73); }, tfWrongOrderKind},
        AnsweredCase{"RepoConfirmation", [](const auto& l) { l.putRepoConfirm(TradeFeedTest::Request(5, 74, 1)); },
                     [](const auto& l) { return l.getRepoConfirmStatus(74); }, tfUnknownObject},
        AnsweredCase{"OrderConfirmation", [](const auto& l) { l.putConfOrder(TradeFeedTest::Request(40, 75)); },
                     [](const auto& l) { return l.getConfOrderStatus(75); }, tfUnknownObject},
        AnsweredCase{"Acceptance",
                     [](const auto& l) {
                         SatisfyRecord s{};
                         s.exchangeOrderNo = 76;
                         s.direction = 1;
                         l.putSatisfyOrder(s);
                     },
                     [](const auto& l) { return l.getSatisfyOrderStatus(76); }, tfNoDirectOrder},
        AnsweredCase{"DealConfirmation", [](const auto& l) { l.putDealConfirm(TradeFeedTest::Request(1, 77)); },
                     [](const auto& l) { return l.getDealConfirmStatus(77); }, tfUnknownObject},
        AnsweredCase{"TransitConfirmation", [](const auto& l) { l.putTransitConfirm(TradeFeedTest::Request(1, 78)); },
                     [](const auto& l) { return l.getTransitConfirmStatus(78); }, tfUnknownObject},
        AnsweredCase{"TransitOfAnUnknownInstrument",
                     [](const auto& l) {
                         TransitRecord t{};
                         t.id = 79;
                         t.instrumentId = 40;
                         l.putTransit(t);
                     },
                     [](const auto& l) { return l.getTransitStatus(79); }, tfUnknownObject}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TradeFeedTest, FullLengthTextsAreReadWithinTheirFields) {
    OrderRecord r = Order(42, 1, 2);
    // Both fields full, so neither holds a terminating zero.
    const std::string account(sizeof r.account, 'A'), firm(sizeof r.firm, 'F');
    std::memcpy(r.account, account.data(), account.size());
    std::memcpy(r.firm, firm.data(), firm.size());
    r.currencyGroup = 'Q';
    ASSERT_EQ(lib().putOrder(r), 0);
    Tick();
    ASSERT_EQ(entry.orders.size(), 1u);
    EXPECT_EQ(entry.orders[0].account, account);
    EXPECT_EQ(entry.orders[0].firm, firm);
}

TEST_F(TradeFeedTest, EveryAcceptanceIsServedInOneTick) {
    for (int32_t orderNo : {76, 77, 78}) {
        SatisfyRecord s{};
        s.exchangeOrderNo = orderNo;
        s.direction = 1;
        std::memset(s.account, 'S', sizeof s.account);
        s.depoSection = 9;
        ASSERT_EQ(lib().putSatisfyOrder(s), 0);
    }
    entry.answer = tfNoDirectOrder;
    Tick();
    EXPECT_EQ(entry.satisfied, (std::vector<int32_t>{76, 77, 78}));
    for (int32_t orderNo : {76, 77, 78}) EXPECT_EQ(lib().getSatisfyOrderStatus(orderNo), tfNoDirectOrder);
    EXPECT_EQ(entry.satisfyAccount, std::string(sizeof SatisfyRecord::account, 'S'));
}

TEST_F(TradeFeedTest, ConfirmationsOfUnknownObjectsAreAnsweredUnderTheirKeys) {
    ASSERT_EQ(lib().putRepoConfirm(Request(1, 51)), 0);
    ASSERT_EQ(lib().putConfOrder(Request(40, 52)), 0);
    ASSERT_EQ(lib().putDealConfirm(Request(1, 53)), 0);
    ASSERT_EQ(lib().putTransitConfirm(Request(1, 54)), 0);
    Tick();
    for (int32_t key : {51, 52, 53, 54}) EXPECT_EQ(lib().getRepoConfirmStatus(key) + lib().getConfOrderStatus(key) +
                                                       lib().getDealConfirmStatus(key) + lib().getTransitConfirmStatus(key),
                                                   tfUnknownObject)
                                             << key;
}

TEST_F(TradeFeedTest, TransitOrdersGoToTheDialogEvenAtPriceZero) {
    TransitRecord unknown{};
    unknown.id = 61;
    unknown.instrumentId = 40;
    unknown.price = 10;
    TransitRecord free{};
    free.id = 62;
    free.instrumentId = 3;
    free.price = 0;
    ASSERT_EQ(lib().putTransit(unknown), 0);
    ASSERT_EQ(lib().putTransit(free), 0);
    Tick();
    EXPECT_EQ(lib().getTransitStatus(61), tfUnknownObject);
    EXPECT_EQ(entry.transits, (std::vector<std::array<int32_t, 3>>{{3, 62, 0}}));
}

// A transit confirmation is answered with what the market answers at once,
// or left to the server's answer to what was sent.
TEST_F(TradeFeedTest, TransitConfirmationsGetTheMarketsAnswer) {
    for (int32_t key : {55, 56}) ASSERT_EQ(lib().putTransitConfirm(Request(1, key, 2)), 0);
    Tick();
    EXPECT_EQ(lib().getTransitConfirmStatus(55), TRADE_STATUS_TAKEN);
    EXPECT_EQ(lib().getTransitConfirmStatus(56), tfNotCarriedOut);
}

// Until the order dialogs are made, nothing carries the requests out: they
// stay queued for the entry, which gets them once it is there.
TEST_F(TradeFeedTest, RequestsOfTheOrderEntryWaitForIt) {
    class KnownInstruments final : public testenv::NullTradeFeedMarket {
    public:
        bool InstrumentExists(int32_t id) const override { return id == 5; }
        std::optional<int32_t> FindOrderInstrument(const std::string&, int32_t id) const override { return id; }
        bool IsRepoMarket(int32_t) const override { return true; }
    } known;
    TTradeFeed feed(dll(), known);
    ASSERT_EQ(lib().putOrder(Order(43, 2, 5)), 0);
    TransitRecord t{};
    t.id = 62;
    t.instrumentId = 5;
    t.price = 10;
    ASSERT_EQ(lib().putTransit(t), 0);
    feed.UpdateDLL();
    EXPECT_EQ(lib().getOrderStatus(43), TRADE_STATUS_POSTED);
    EXPECT_EQ(lib().getTransitStatus(62), TRADE_STATUS_POSTED);
    feed.SetEntry(&entry);
    feed.UpdateDLL();
    ASSERT_EQ(entry.orders.size(), 1u);
    EXPECT_EQ(entry.orders[0].key, 43);
    EXPECT_EQ(entry.transits, (std::vector<std::array<int32_t, 3>>{{5, 62, 10}}));
}

TEST_F(TradeFeedTest, TheQuoteListIsServedOnlyWhenAskedFor) {
    Tick();
    EXPECT_TRUE(market.quoteLists.empty());
    // A known instrument and one the terminal doesn't know: both are answered
    // (the unknown one with an empty list), neither left waiting.
    for (int32_t id : {4, 42}) {
        market.quoteLists.clear();
        std::thread requester([&] { lib().getQuotList(id); });
        // The requester waits for the list (up to its own limit); serve until it has it.
        for (int i = 0; i < 2000 && market.quoteLists.empty(); ++i) {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(market.quoteLists, std::vector<int32_t>{id});
        dll().putShortQuotListStatus();
        requester.join();
    }
}

TEST_F(TradeFeedTest, VolumeQuestionsWaitForTheFirstLoadAndAreThenAnswered) {
    std::atomic<double> volume{0};
    market.firstUpdate = true;
    std::thread requester([&] { volume = lib().getVolume(3, 2.5, 4); });
    for (int i = 0; i < 20; ++i) {
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(volume, 0.0);
    market.firstUpdate = false;
    for (int i = 0; i < 2000 && volume == 0.0; ++i) {
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    requester.join();
    EXPECT_EQ(volume, 10.0);
}

// A volume no number holds is answered as a failure, and the questions
// behind it are still served.
TEST_F(TradeFeedTest, AVolumeNoNumberHoldsIsAnsweredAsAFailureAndTheNextQuestionIsServed) {
    std::atomic<double> first{0}, second{0};
    std::thread requester([&] {
        first = lib().getVolume(3, 1e308, 4);
        second = lib().getVolume(3, 2.5, 4);
    });
    for (int i = 0; i < 2000 && second == 0.0; ++i) {
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    requester.join();
    EXPECT_EQ(first, -1.0);
    EXPECT_EQ(second, 10.0);
}

// Between two letters of the server only the questions are answered: the
// requests wait for the tick, and inside a tick nothing is looked at.
TEST_F(TradeFeedTest, QuestionsAloneAreAnsweredBetweenLetters) {
    Tick();
    ASSERT_EQ(lib().putOrder(Order(45, 1, 2)), 0);
    ASSERT_EQ(lib().putDelOrder(Request(1, 12)), 0);
    std::atomic<double> volume{0};
    std::thread requester([&] { volume = lib().getVolume(3, 2.5, 4); });
    for (int i = 0; i < 2000 && volume == 0.0; ++i) {
        EXPECT_TRUE(feed_->AnswerQuestions());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    requester.join();
    EXPECT_EQ(volume, 10.0);
    EXPECT_TRUE(entry.orders.empty());
    EXPECT_TRUE(market.removed.empty());
    entry.onOrder = [this] {
        entry.onOrder = nullptr;
        EXPECT_FALSE(feed_->AnswerQuestions()) << "a tick is under way";
    };
    EXPECT_TRUE(Tick());
    EXPECT_EQ(entry.orders.size(), 1u);
    EXPECT_EQ(market.removed, (std::vector<std::array<int32_t, 3>>{{1, 12, 0}}));
    market.dllUser = false;
    EXPECT_FALSE(feed_->AnswerQuestions());
}

// A tick that comes while a dialog entry waits in its modal loop serves the
// queues as any other: the next order, a withdrawal and a confirmation
// posted meanwhile.
TEST_F(TradeFeedTest, ANestedTickFromADialogsLoopServesTheQueues) {
    ASSERT_EQ(lib().putOrder(Order(43, 1, 2)), 0);
    ASSERT_EQ(lib().putOrder(Order(44, 1, 2)), 0);
    entry.onOrder = [this] {
        entry.onOrder = nullptr;
        ASSERT_EQ(lib().putDelOrder(Request(1, 12)), 0);
        ASSERT_EQ(lib().putConfOrder(Request(40, 52)), 0);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(entry.orders.size(), 2u);
        EXPECT_EQ(market.removed, (std::vector<std::array<int32_t, 3>>{{1, 12, 0}}));
        EXPECT_EQ(lib().getConfOrderStatus(52), tfUnknownObject);
    };
    Tick();
    ASSERT_EQ(entry.orders.size(), 2u);
    EXPECT_EQ(entry.orders[1].key, 44);
}

TEST_F(TradeFeedTest, TheDocumentListIsAskedForAndItsStatusPublished) {
    lib().askFiles(0x07E9010A);
    EXPECT_EQ(lib().getFilesStatus(), 1);
    Tick();
    EXPECT_EQ(market.docDates, std::vector<int32_t>{0x07E9010A});
    EXPECT_EQ(lib().getFilesStatus(), 1);
    market.docDates.clear();
    Tick();
    EXPECT_EQ(lib().getFilesStatus(), 0);
}

}  // namespace

namespace {

// What becomes of the requests that the order entry carries out, by the
// terminal's state: taken, also while the first full update runs (what they
// name is looked up as it stands); answered at once while nobody is logged
// in (nothing they name is known then), and never sent at a later login.
// Whether an order dialog is busy is the entry's to answer, not the feed's.
struct IntakeCase {
    const char* name;
    bool loggedIn, firstUpdate;
    int32_t order, acceptance, transit, repoConfirmation;  // the statuses after the first tick
    bool handedFirst;                                       // the entry got them at the first tick
};

class TradeFeedIntake : public TradeFeedTest, public ::testing::WithParamInterface<IntakeCase> {};

TEST_P(TradeFeedIntake, TakesHoldsOrAnswersTheEntrysRequests) {
    const IntakeCase& c = GetParam();
    entry.loggedIn = c.loggedIn;
    market.firstUpdate = c.firstUpdate;
    ASSERT_EQ(lib().putOrder(Order(41, 1, 2)), 0);
    SatisfyRecord s{};
    s.exchangeOrderNo = 77;
    s.direction = 1;
    ASSERT_EQ(lib().putSatisfyOrder(s), 0);
    TransitRecord t{};
    t.id = 62;
    t.instrumentId = 3;
    ASSERT_EQ(lib().putTransit(t), 0);
    ASSERT_EQ(lib().putRepoConfirm(Request(5, 9001, 1)), 0);
    ASSERT_EQ(lib().putDelOrder(Request(1, 11)), 0);
    Tick();
    EXPECT_EQ(lib().getOrderStatus(41), c.order);
    EXPECT_EQ(lib().getSatisfyOrderStatus(77), c.acceptance);
    EXPECT_EQ(lib().getTransitStatus(62), c.transit);
    EXPECT_EQ(lib().getRepoConfirmStatus(9001), c.repoConfirmation);
    EXPECT_EQ(market.removed.size(), 1u) << "a withdrawal is no new order: its instrument decides";
    EXPECT_EQ(entry.orders.size(), c.handedFirst ? 1u : 0u);
    EXPECT_EQ(entry.satisfied.size(), c.handedFirst ? 1u : 0u);
    EXPECT_EQ(entry.transits.size(), c.handedFirst ? 1u : 0u);

    // Logged in after the first load: what was answered stays answered,
    // nothing is sent a second time.
    entry.loggedIn = true;
    market.firstUpdate = false;
    Tick();
    EXPECT_EQ(entry.orders.size(), c.handedFirst ? 1u : 0u);
    EXPECT_EQ(entry.satisfied.size(), c.handedFirst ? 1u : 0u);
    EXPECT_EQ(entry.transits.size(), c.handedFirst ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    States, TradeFeedIntake,
    ::testing::Values(IntakeCase{"Taken", true, false, TRADE_STATUS_TAKEN, TRADE_STATUS_TAKEN, TRADE_STATUS_TAKEN,
                                 tfUnknownObject, true},
                      IntakeCase{"TakenDuringTheFirstLoad", true, true, TRADE_STATUS_TAKEN, TRADE_STATUS_TAKEN,
                                 TRADE_STATUS_TAKEN, tfUnknownObject, true},
                      IntakeCase{"AnsweredWhileLoggedOut", false, false, tfUnknownObject, tfNoDirectOrder,
                                 tfUnknownObject, tfUnknownObject, false},
                      IntakeCase{"AnsweredWhileLoggedOutDuringTheFirstLoad", false, true, tfUnknownObject,
                                 tfNoDirectOrder, tfUnknownObject, tfUnknownObject, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TradeFeedTest, OrdersOfEveryKindAcceptancesAndTransitsGoToTheEntryWhichAnswersThemOnce) {
    entry.answer = 1713;
    ASSERT_EQ(lib().putOrder(Order(41, 1, 2)), 0);
    ASSERT_EQ(lib().putOrder(Order(42, 4, 2)), 0);
    ASSERT_EQ(lib().putOrder(Order(43, 2, 5)), 0);
    ASSERT_EQ(lib().putOrder(Order(45, 3, 2)), 0);
    SatisfyRecord s{};
    s.exchangeOrderNo = 78;
    s.direction = 2;
    ASSERT_EQ(lib().putSatisfyOrder(s), 0);
    TransitRecord t{};
    t.id = 63;
    t.instrumentId = 3;
    ASSERT_EQ(lib().putTransit(t), 0);
    Tick();
    std::vector<int32_t> keys;
    for (const ExternOrder& o : entry.orders) keys.push_back(o.key);
    EXPECT_EQ(keys, (std::vector<int32_t>{41, 42, 43, 45})) << "the repo order goes to its dialog too";
    EXPECT_EQ(entry.satisfied, std::vector<int32_t>{78});
    ASSERT_EQ(entry.transits.size(), 1u);
    EXPECT_EQ(entry.transits[0][1], 63);
    EXPECT_EQ(lib().getTransitStatus(63), 1713);
    for (int32_t key : {41, 42, 43, 45}) EXPECT_EQ(lib().getOrderStatus(key), 1713) << key;
    EXPECT_EQ(lib().getSatisfyOrderStatus(78), 1713);
    entry.answer.reset();
    ASSERT_EQ(lib().putOrder(Order(44, 1, 2)), 0);
    Tick();
    // Sent: the server's answer will be its status.
    EXPECT_EQ(lib().getOrderStatus(44), TRADE_STATUS_TAKEN);
}

}  // namespace
