// Repo obligations and their compensation payments: activity by the
// trading date of the run's first question, the account columns that change
// sides with a collateral, the status letters, the other side's account
// dropped once the first full update is over, the commands by user, firm,
// statuses and market, the recalculated closing leg of an automatic repo,
// the library's requests (each answered), and the payments' attention flag,
// the word of the payment read last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "market/TradingLists.h"
#include "tests/market/OrderModel.h"
#include "tests/support/PackedDateTime.h"

namespace markettest {
namespace {

constexpr std::uint32_t RepoGid = 103, PaymentsGid = 3001;
using testenv::D;

class Obligations : public OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        TwoFirms(9);
        Firm(9, "Broker", "BROK");
        host.firmId = 7;
        login.session.State.TradeDate = D(2025, 3, 16);
    }
    //! An obligation: the buyer firm 7 with account 12, the seller firm 8
    //! with account 13, opening deal 9100, and the fields given.
    TRepoInfo* Repo(std::initializer_list<Field> more = {}, std::uint32_t id = 901) {
        ApplyObject(catletters::Create(RepoGid, id, TRepoInfo::Type,
                                       {{"PaymentsGroup", PaymentsGid + id - 901}, {"InstrumentId", 1005},
                                        {"Quantity", 100}, {"OpenDealNumber", 9100 + id - 901}, {"BuyerFirmId", 7},
                                        {"BuyerTrdAccId", 12}, {"SellerFirmId", 8}, {"SellerTrdAccId", 13},
                                        {"CloseDate", D(2025, 3, 20)}}));
        if (more.size()) ApplyObject(catletters::Change(RepoGid, id, TRepoInfo::Type, more));
        return static_cast<TRepoInfo*>(FindAgain(RepoGid, id));
    }
    //! The session whose login gave the trading date.
    testenv::ContextSession login;
    TRepoKP* Payment(std::uint32_t id, int state, double buyer, double seller, std::uint32_t gid = PaymentsGid) {
        return Create<TRepoKP>(gid, id, TRepoKP::Type,
                               {{"State", state}, {"BuyerObligation", buyer}, {"SellerObligation", seller},
                                {"BuyerPercent", buyer / 10}, {"SellerPercent", seller / 10}});
    }
};

// The trading date of the first question stays the one obligations fall
// due by for the program's run (as long as its lists live), also after a
// later login on the next trading day.
TEST_F(Obligations, ActiveOnceTheRunsFirstTradingDateReachesTheCloseDate) {
    const std::pair<std::int32_t, bool> cases[] = {{D(2025, 3, 16), true}, {D(2025, 3, 15), true}, {D(2025, 3, 17), false},
                                                   {0, true}, {D(2025, 13, 1), true}};
    for (auto [closeDate, active] : cases) EXPECT_EQ(Repo({{"CloseDate", closeDate}})->IsActive(), active) << closeDate;
    TRepoInfo* repo = Repo({{"CloseDate", D(2025, 3, 17)}});
    login.session.State.TradeDate = D(2025, 3, 17);  // a later login, on the next trading day
    EXPECT_FALSE(repo->IsActive());
    EXPECT_FALSE(Repo({{"CloseDate", D(2025, 3, 17)}}, 902)->IsActive()) << "an obligation read after it too";
    TTradingLists nextRun;
    EXPECT_EQ(nextRun.RepoActivityDate(D(2025, 3, 17)), D(2025, 3, 17));
    EXPECT_EQ(nextRun.RepoActivityDate(D(2025, 3, 18)), D(2025, 3, 17));
}

TEST_F(Obligations, AccountColumnsChangeSidesWithACollateral) {
    AsUser oper(utOperator);
    TRepoInfo* repo = Repo();
    EXPECT_EQ(repo->FindCol(164)->Text(), "BETA-01");
    EXPECT_EQ(repo->FindCol(160)->Text(), "ALFA-01");
    for (int collateral : {1006, 256, 65536}) {
        Change(RepoGid, 901, TRepoInfo::Type, {{"CollInstrId", collateral}});
        EXPECT_EQ(repo->FindCol(164)->Text(), "ALFA-01") << collateral;
        EXPECT_EQ(repo->FindCol(160)->Text(), "BETA-01") << collateral;
    }
}

TEST_F(Obligations, StatusAndStateLetters) {
    TRepoInfo* repo = Repo();
    const char* letters[] = {" ", "+", "-", "W", " ", " ", " ", " "};
    for (int status = 0; status < 8; ++status) {
        repo->Seller.Status = static_cast<char>(status);
        EXPECT_EQ(repo->FindCol(165)->Text(), letters[status]) << status;
    }
    const char* states[] = {"N", "P", "U", "R", "R", "R"};
    for (int state = 0; state < 6; ++state) {
        repo->State = static_cast<char>(state);
        EXPECT_EQ(repo->FindCol(57)->Text(), states[state]) << state;
    }
    EXPECT_EQ(repo->Name(), "9 100");
    EXPECT_EQ(repo->FindCol(9)->Text(), "MOF5Y");
}

// A user of one side does not see the other side's account once the first
// full update is over; during it nothing is cleared.
TEST_F(Obligations, TheOtherSidesAccountIsDroppedAfterTheFirstFullUpdate) {
    AsUser trader(utTrader);
    TRepoInfo* loaded = Repo();
    EXPECT_EQ(loaded->Buyer.TrdAccId, 12u);
    EXPECT_EQ(loaded->Seller.TrdAccId, 13u) << "nothing is cleared during the first full update";
    EndFirstUpdate();
    TRepoInfo* repo = Repo({}, 902);
    EXPECT_EQ(repo->Buyer.TrdAccId, 12u);
    EXPECT_EQ(repo->Seller.TrdAccId, 0u);
    host.firmId = 5;
    EXPECT_EQ(Repo({}, 903)->Seller.TrdAccId, 13u) << "a third firm's user clears nothing";
    AsUser oper(utOperator);
    host.firmId = 0;
    EXPECT_EQ(Repo({}, 904)->Seller.TrdAccId, 13u);
}

struct CommandCase {
    std::uint8_t user;
    std::uint32_t firm;
    int seller, buyer;
    bool kred;
    std::vector<int> offered;
};

class ObligationCommands : public Obligations, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ObligationCommands, ByUserFirmStatusesAndMarket) {
    const CommandCase& c = GetParam();
    if (c.kred) Apply("object_market_change");
    TRepoInfo* repo = Repo({{"SellerStatus", c.seller}, {"BuyerStatus", c.buyer}});
    host.firmId = c.firm;
    AsUser user(c.user);
    std::vector<int> offered;
    for (int n = 0; n <= 13; ++n)
        if (repo->ActName(n)) offered.push_back(n);
    EXPECT_EQ(offered, c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Obligations, ObligationCommands,
    ::testing::Values(CommandCase{utTrader, 7, 0, 0, false, {2, 3, 5, 7}}, CommandCase{utTrader, 8, 0, 0, false, {1, 3, 4, 6}},
                      CommandCase{utBroker, 9, 0, 0, false, {1}}, CommandCase{utRoot, 0, 0, 0, false, {1, 2, 3, 4, 5, 6, 7}},
                      CommandCase{utRoot, 0, 1, 2, false, {1, 2, 6, 7}}, CommandCase{utRoot, 0, 1, 0, true, {2, 3, 5, 12}},
                      CommandCase{utOperator, 0, 3, 3, false, {6, 7, 8, 9, 10, 11}},
                      CommandCase{utConfirming, 0, 3, 0, false, {6, 7, 9, 11}},
                      CommandCase{utOperator, 0, 3, 3, true, {}}, CommandCase{utTrader, 5, 0, 0, false, {}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(Obligations, StatusCommandsAskForTheSidesStatusAlone) {
    TRepoInfo* repo = Repo({{"SellerStatus", 3}, {"BuyerStatus", 3}, {"SupportKoeff", 1.123456}, {"RepoTax", 7.654321}});
    AsUser oper(utOperator);
    struct Case {
        int n, bit, status;
    } cases[] = {{8, TRepoInfo::BuyerStatusBit, 4}, {9, TRepoInfo::SellerStatusBit, 4},
                 {10, TRepoInfo::BuyerStatusBit, 5}, {11, TRepoInfo::SellerStatusBit, 5}};
    for (const Case& c : cases) {
        protocol.changes.clear();
        repo->DoAction(c.n);
        EXPECT_EQ(SentChar(c.bit), c.status) << c.n;
    }
}

TEST_F(Obligations, TerminationAsksAndSetsTheBuyersStatus) {
    Apply("object_market_change");
    TRepoInfo* repo = Repo({{"SellerStatus", 1}});
    AsUser root(utRoot);
    boxes.answers = {IDCANCEL};
    repo->DoAction(12);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(boxes.shown.at(0).text, "Вы уверены, что хотите расторгнуть репо-обязательство?");
    repo->DoAction(12);
    EXPECT_EQ(SentChar(TRepoInfo::BuyerStatusBit), 6);
    // A buyer's status that is 6 already leaves nothing to ask for: nothing
    // is sent and nothing is raised.
    TRepoInfo* terminated = Repo({{"SellerStatus", 1}, {"BuyerStatus", 6}}, 902);
    protocol.changes.clear();
    boxes.answers = {IDOK};
    EXPECT_NO_THROW(terminated->DoAction(12));
    EXPECT_TRUE(protocol.changes.empty());
}

struct RecalcCase {
    double c, r;
    std::int32_t open, planned, trading;
    std::uint32_t qty;
    int d1;
    const char *p1, *a1;
    int d2;
    const char *p2, *a2;
};

class RepoRecalcs : public ::testing::TestWithParam<RecalcCase> {};

// P = RoundDigits(C + C R D / 36500, 4) rounds half away from zero on the
// decimal text; A = P x quantity.
TEST_P(RepoRecalcs, OfThePlannedAndTheNewClosingLeg) {
    const RecalcCase& c = GetParam();
    const TRepoRecalc out = RecalcRepo(c.c, c.r, c.qty, c.open, c.planned, c.trading);
    EXPECT_EQ(out.plannedDays, c.d1);
    EXPECT_EQ(out.days, c.d2);
    EXPECT_EQ(FloatToSpacedText(out.plannedPrice, 4), c.p1);
    EXPECT_EQ(FloatToSpacedText(out.plannedVolume, 2), c.a1);
    EXPECT_EQ(FloatToSpacedText(out.price, 4), c.p2);
    EXPECT_EQ(FloatToSpacedText(out.volume, 2), c.a2);
}

INSTANTIATE_TEST_SUITE_P(
    Obligations, RepoRecalcs,
    ::testing::Values(
        RecalcCase{100, 10, D(2025, 3, 1), D(2025, 3, 31), D(2025, 3, 16), 1000, 30, "100.8219", "100 821.90", 15, "100.4110", "100 411.00"},
        RecalcCase{101.25, 0.73, D(2025, 3, 1), D(2025, 3, 31), D(2025, 3, 16), 100, 30, "101.3108", "10 131.08", 15, "101.2804", "10 128.04"},
        RecalcCase{50.5, 1.825, D(2025, 3, 1), D(2025, 3, 3), D(2025, 3, 2), 7, 2, "50.5051", "353.54", 1, "50.5025", "353.52"},
        RecalcCase{1523.75, 12.5, D(2024, 12, 20), D(2025, 1, 10), D(2025, 1, 15), 250, 21, "1 534.7085", "383 677.12", 26, "1 537.3176", "384 329.40"},
        RecalcCase{99.99, 7.3, D(2024, 2, 28), D(2024, 3, 1), D(2024, 2, 29), 3, 2, "100.0300", "300.09", 1, "100.0100", "300.03"},
        RecalcCase{100, 10, D(2025, 3, 1), D(2025, 3, 31), D(2025, 2, 27), 1000, 30, "100.8219", "100 821.90", -2, "99.9452", "99 945.20"},
        RecalcCase{250.5, 0, D(2025, 1, 1), D(2025, 2, 1), D(2025, 1, 20), 40, 31, "250.5000", "10 020.00", 19, "250.5000", "10 020.00"},
        RecalcCase{987654.321, 15, D(2025, 1, 1), D(2025, 12, 31), D(2025, 6, 30), 12345, 364, "1 135 396.5838",
                   "14 016 470 827.01", 180, "1 060 713.6817", "13 094 510 400.59"}),
    [](const auto& info) { return std::to_string(info.index); });

// A date that is no date fails the date conversion, with its own error.
TEST(RepoRecalc, ADateThatIsNoDateFailsItsConversion) {
    const std::int32_t dates[][3] = {{0, D(2025, 3, 31), D(2025, 3, 16)},
                                     {D(2025, 3, 1), D(2025, 2, 30), D(2025, 3, 16)},
                                     {D(2025, 3, 1), D(2025, 3, 31), D(2025, 13, 1)},
                                     {D(2025, 3, 1), D(12000, 3, 31), D(2025, 3, 16)}};
    for (const auto& d : dates) {
        try {
            (void)RecalcRepo(100, 10, 1, d[0], d[1], d[2]);
            ADD_FAILURE() << d[0] << " " << d[1] << " " << d[2] << ": no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

// An automatic repo executed on another day than planned shows its new
// closing leg first; only OK sends the execution.
TEST_F(Obligations, ExecutionOfAnAutomaticRepoShowsTheNewClosingLeg) {
    AsUser root(utRoot);
    TRepoInfo* repo = Repo({{"CollInstrId", 1006}, {"CollQuantity", 1000}, {"CollOpenPrice", 100.0}, {"OpenPrice", 10.0},
                            {"OpenDate", D(2025, 3, 1)}, {"PlannedCloseDate", D(2025, 3, 31)}});
    orderDialogs.answers["avtrepo"] = 2;
    repo->DoAction(1);
    EXPECT_TRUE(protocol.changes.empty());
    ASSERT_EQ(orderDialogs.avtRepo.size(), 1u);
    const TAvtRepoChange& shown = orderDialogs.avtRepo[0];
    EXPECT_EQ(shown.ZCPrice, "100.8219");
    EXPECT_EQ(shown.ZCVolume, "100 821.90");
    EXPECT_EQ(shown.ZCPrice1, "100.4110");
    EXPECT_EQ(shown.ZCVolume1, "100 411.00");
    EXPECT_EQ(shown.Day + "." + shown.Month + "." + shown.Year, "31.3.2025");
    EXPECT_EQ(shown.Day1 + "." + shown.Month1 + "." + shown.Year1, "16.3.2025");
    orderDialogs.answers["avtrepo"] = 1;
    repo->DoAction(1);
    EXPECT_EQ(SentChar(TRepoInfo::SellerStatusBit), 1);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlExecuteRepoInfo);
    EXPECT_EQ(orderHost.log[0].direction, 1);
    EXPECT_EQ(orderHost.log[0].firmWith, "Alfa");
    EXPECT_EQ(orderHost.log[0].account, "BETA-01");
    // On its planned close date no dialog is shown.
    protocol.changes.clear();
    login.session.State.TradeDate = D(2025, 3, 31);
    repo->DoAction(2);
    EXPECT_EQ(orderDialogs.avtRepo.size(), 2u);
    EXPECT_EQ(SentChar(TRepoInfo::BuyerStatusBit), 1);
}

struct LibraryCase {
    int code;
    int seller, buyer;
    int bit;       // -1: nothing sent
    int status;    // the side's status asked for
    std::int32_t answer;  // the library's answer at once, -1 none
};

class ObligationLibraryRequests : public Obligations, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(ObligationLibraryRequests, AreCarriedOutOrAnswered) {
    const LibraryCase& c = GetParam();
    Repo({{"SellerStatus", c.seller}, {"BuyerStatus", c.buyer}});
    AsUser trader(utTrader);
    ASSERT_TRUE(RepoDllRequest(1005, 9100, c.code));
    if (c.bit >= 0) {
        EXPECT_EQ(SentChar(c.bit), c.status);
        EXPECT_TRUE(protocol.changes[0].request.repoInfo);
        EXPECT_EQ(protocol.changes[0].request.value, 9100);
    } else {
        EXPECT_TRUE(protocol.changes.empty());
    }
    if (c.answer >= 0)
        EXPECT_EQ(tables.repoStatuses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{9100, c.answer}}));
    else
        EXPECT_TRUE(tables.repoStatuses.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Obligations, ObligationLibraryRequests,
    ::testing::Values(LibraryCase{1, 0, 0, TRepoInfo::SellerStatusBit, 1, -1},
                      LibraryCase{2, 0, 0, TRepoInfo::BuyerStatusBit, 1, -1},
                      LibraryCase{4, 1, 0, TRepoInfo::SellerStatusBit, 2, -1} /* whatever the statuses */,
                      LibraryCase{5, 0, 0, TRepoInfo::BuyerStatusBit, 2, -1}, LibraryCase{1, 1, 0, -1, 0, 0},
                      LibraryCase{3, 0, 0, -1, 0, NothingToDoStatus}, LibraryCase{6, 0, 0, -1, 0, NothingToDoStatus}),
    [](const auto& info) { return std::to_string(info.index); });

// A library request for another obligation while an obligation's dialog is
// up leaves what the dialog holds: the close price typed (shown in its
// field's format), the shown obligation's close date, and its statuses in
// the shared slots, so that the change the dialog ends with carries the
// close price alone.
TEST_F(Obligations, ADialogKeepsWhatWasEnteredBeforeALibraryRequest) {
    TRepoInfo* shown = Repo({{"ClosePrice", 100.0}});
    Repo({{"ClosePrice", 90.0}, {"CloseDate", D(2025, 3, 25)}}, 902);  // opening deal 9101
    AsUser trader(utTrader);
    const TRepoInfoDlgBinding& d = orderDialogs.info;
    const int closePriceBit = 6;
    for (int code : {1, 2, 4, 5}) {
        protocol.changes.clear();
        orderDialogs.inModal = [&](const std::string&) {
            orderDialogs.Edit(d.ClosePrice).text = "101.5";
            ASSERT_TRUE(RepoDllRequest(1005, 9101, code));
        };
        shown->Properties();
        SendChange(*shown);  // what the dialog sends on OK
        ASSERT_EQ(protocol.changes.size(), 2u) << code;
        EXPECT_EQ(protocol.changes[1].bits, (std::vector<int>{closePriceBit})) << code;
        EXPECT_EQ(TextToFloat(orderDialogs.Edit(d.ClosePrice).text), 101.5) << code;
        EXPECT_EQ(orderDialogs.Edit(d.Day).text, "20") << code;
    }
}

TEST_F(Obligations, ALibraryRequestAlwaysGetsItsStatus) {
    EXPECT_FALSE(RepoDllRequest(1005, 9999, 1));
    TRepoInfo* repo = Repo({{"CollInstrId", 1006}, {"OpenDate", 0}, {"PlannedCloseDate", D(2025, 3, 31)}});
    ASSERT_TRUE(RepoDllRequest(1005, 9100, 1));
    EXPECT_EQ(tables.repoStatuses.back(), (std::pair<std::int32_t, std::int32_t>{9100, NothingToDoStatus}))
        << "a date that is no date";
    AsUser root(utRoot);
    EXPECT_THROW(repo->DoAction(1), Exception);
    Change(RepoGid, 901, TRepoInfo::Type, {{"OpenDate", D(2025, 3, 1)}});
    orderDialogs.answers["avtrepo"] = 2;
    ASSERT_TRUE(RepoDllRequest(1005, 9100, 2));
    EXPECT_EQ(tables.repoStatuses.back(), (std::pair<std::int32_t, std::int32_t>{9100, NothingToDoStatus}))
        << "the recalculation was not accepted";
    orderDialogs.answers["avtrepo"] = 1;
    orderDialogs.inModal = [&](const std::string&) { Delete(RepoGid, 901); };
    ASSERT_TRUE(RepoDllRequest(1005, 9100, 2));
    EXPECT_EQ(tables.repoStatuses.back(), (std::pair<std::int32_t, std::int32_t>{9100, NothingToDoStatus}))
        << "gone during the dialog";
    EXPECT_TRUE(protocol.changes.empty());
}

// The user's own execution of an automatic repo with an open date, planned
// close date or trading date that is no date shows the date conversion's
// error; nothing is shown or sent.
TEST_F(Obligations, AnOwnExecutionOnADateThatIsNoDateRaisesTheConversionsError) {
    struct Case {
        const char* what;
        std::int32_t open, planned, trading;
    } cases[] = {{"open date", 0, D(2025, 3, 31), D(2025, 3, 16)},
                 {"planned close date", D(2025, 3, 1), D(2025, 13, 31), D(2025, 3, 16)},
                 {"trading date", D(2025, 3, 1), D(2025, 3, 31), D(2025, 2, 30)}};
    AsUser root(utRoot);
    for (const Case& c : cases) {
        login.session.State.TradeDate = c.trading;
        TRepoInfo* repo =
            Repo({{"CollInstrId", 1006}, {"OpenDate", c.open}, {"PlannedCloseDate", c.planned}, {"CollOpenPrice", 100.0}});
        try {
            repo->Execute(0, 0);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode") << c.what;
        }
    }
    EXPECT_TRUE(orderDialogs.avtRepo.empty());
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(orderHost.log.empty());
}

// A command runs as it was chosen, though the obligation changed while its
// menu was open: the rejection chosen before the seller's side was
// executed asks for the rejection all the same.
TEST_F(Obligations, TheCommandChosenIsSentAlthoughTheStatusMovedOn) {
    TRepoInfo* repo = Repo();
    AsUser trader(utTrader);
    host.firmId = 8;
    ASSERT_TRUE(repo->ActName(4));
    Change(RepoGid, 901, TRepoInfo::Type, {{"SellerStatus", 1}});
    ASSERT_FALSE(repo->ActName(4));
    repo->DoAction(4);
    EXPECT_EQ(SentChar(TRepoInfo::SellerStatusBit), 2);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlDenyRepoInfo);
    // A prolongation answered meanwhile is answered again as chosen.
    protocol.changes.clear();
    Change(RepoGid, 901, TRepoInfo::Type, {{"BuyerStatus", 5}});
    AsUser oper(utOperator);
    ASSERT_FALSE(repo->ActName(8));
    repo->DoAction(8);
    EXPECT_EQ(SentChar(TRepoInfo::BuyerStatusBit), 4);
}

TEST_F(Obligations, OrderByCloseDateThenInstrument) {
    TRepoInfo* late = Repo({{"CloseDate", D(2025, 4, 1)}}, 901);
    TRepoInfo* early = Repo({{"CloseDate", D(2025, 3, 20)}}, 902);
    TRepoInfo* same = Repo({{"CloseDate", D(2025, 3, 20)}}, 903);
    EXPECT_EQ(early->Compare(*late, 0), -1);
    EXPECT_EQ(late->Compare(*early, 0), 1);
    EXPECT_EQ(early->Compare(*same, 0), 1);
    EXPECT_EQ(same->Compare(*early, 0), 1);
}

// The obligation of a deal, by its opening or its closing deal number,
// among the obligations of the deal's instrument: a number that another
// instrument's obligation carries is not this deal's.
TEST_F(Obligations, FoundByEitherLegsDealOfItsInstrument) {
    TRepoInfo* first = Repo({{"CloseDealNumber", 9200}}, 901);
    TRepoInfo* other = Repo({{"InstrumentId", 1006}, {"CloseDealNumber", 9300}}, 902);
    const TTradingLists* lists = TradingLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->FindRepoInfoByDeal(1005, 9100), first);
    EXPECT_EQ(lists->FindRepoInfoByDeal(1005, 9200), first) << "by its second leg";
    EXPECT_EQ(lists->FindRepoInfoByDeal(1006, 9101), other);
    EXPECT_EQ(lists->FindRepoInfoByDeal(1006, 9300), other);
    EXPECT_EQ(lists->FindRepoInfoByDeal(1006, 9100), nullptr) << "another instrument's number";
    EXPECT_EQ(lists->FindRepoInfoByDeal(1005, 9999), nullptr);
}

TEST_F(Obligations, TheInstrumentIsLookedUpEachTime) {
    TRepoInfo* repo = Repo({{"ClosePrice", 101.5}});
    EXPECT_EQ(repo->OwnerInstrument(), bond);
    Delete(104, 1005);
    EXPECT_EQ(repo->OwnerInstrument(), nullptr);
    EXPECT_EQ(repo->FindCol(143)->Text(), "101.5000") << "four decimals without an instrument";
}

TEST_F(Obligations, PercentSumsOfThePayments) {
    TRepoInfo* repo = Repo();
    Payment(1, 1, 10, 20);
    Payment(2, 1, 5, 2.5);
    EXPECT_DOUBLE_EQ(repo->SumBuyerKPPercent(), 1.5);
    EXPECT_DOUBLE_EQ(repo->SumSellerKPPercent(), 2.25);
    TRepoInfo bare(TItemReg::Find(TRepoInfo::Type)->Options());
    EXPECT_THROW(bare.SumSellerKPPercent(), Exception);
}

struct AttentionCase {
    std::uint32_t firm;  // the user's; buyer 7, seller 8
    double buyer, seller;
    bool inState0, inState2;
    bool demand, pay;
};

class PaymentAttention : public Obligations, public ::testing::WithParamInterface<AttentionCase> {};

// The flag marks the payments that wait for this user's side (in state 0
// by the condition of paying, in state 2 by that of demanding); the
// commands follow the demand and pay conditions.
TEST_P(PaymentAttention, AndTheCommandsOfTheSides) {
    const AttentionCase& c = GetParam();
    host.firmId = c.firm;
    TRepoInfo* repo = Repo();
    TRepoKP* waiting = Payment(1, 0, c.buyer, c.seller);
    EXPECT_EQ(repo->Attention, c.inState0);
    EXPECT_EQ(waiting->ActName(1).has_value(), c.demand);
    EXPECT_EQ(waiting->ActName(5).has_value(), c.demand);
    Change(PaymentsGid, 1, TRepoKP::Type, {{"State", 2}});
    EXPECT_EQ(repo->Attention, c.inState2);
    EXPECT_EQ(waiting->ActName(2).has_value(), c.pay);
}

INSTANTIATE_TEST_SUITE_P(
    Obligations, PaymentAttention,
    ::testing::Values(AttentionCase{7, 1, 0, false, true, true, false}, AttentionCase{7, 0, 1, true, false, false, true},
                      AttentionCase{8, 1, 0, true, false, false, true}, AttentionCase{8, 0, 1, false, true, true, false},
                      AttentionCase{7, 1, 1, true, true, true, true}, AttentionCase{0, 1, 1, true, true, true, true},
                      AttentionCase{5, 1, 0, true, true, true, true}, AttentionCase{7, 0, 0, false, false, false, false}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(Obligations, APaymentOfBothFirmsNeverWantsAttention) {
    host.firmId = 7;
    TRepoInfo* repo = Repo({{"SellerFirmId", 7}});
    TRepoKP* payment = Payment(1, 0, 1, 1);
    EXPECT_FALSE(repo->Attention);
    EXPECT_TRUE(payment->ActName(1)) << "yet the user acts for both sides";
    Change(PaymentsGid, 1, TRepoKP::Type, {{"State", 2}});
    EXPECT_TRUE(payment->ActName(2));
}

// The flag is the word of the payment read last: a paid one read after a
// waiting one clears it, the waiting one read again sets it again, and a
// payment that goes leaves it as it is. The obligation's row is redrawn as
// the flag changes.
TEST_F(Obligations, TheAttentionFlagIsThatOfThePaymentReadLast) {
    host.firmId = 8;
    TRepoInfo* repo = Repo({{"State", 2}});
    Payment(1, 0, 1, 0);
    ASSERT_TRUE(repo->Attention);
    EXPECT_EQ(repo->RowColor(), 0x96C814u);
    main.actions.clear();
    Payment(2, 1, 1, 0);
    EXPECT_FALSE(repo->Attention);
    EXPECT_EQ(main.Changes(901), 1);
    EXPECT_EQ(repo->RowColor(), 0x0000FFu);
    Change(PaymentsGid, 1, TRepoKP::Type, {{"BuyerPaid", 0.5}});
    EXPECT_TRUE(repo->Attention);
    EXPECT_EQ(main.Changes(901), 2);
    Delete(PaymentsGid, 1);
    EXPECT_TRUE(repo->Attention);
    EXPECT_EQ(main.Changes(901), 2);
}

struct PaymentCommandCase {
    std::uint8_t user;
    std::uint32_t firm;
    int state;
    double buyer, seller;
    std::vector<int> offered;
    int n, requested;
};

class PaymentCommands : public Obligations, public ::testing::WithParamInterface<PaymentCommandCase> {};

TEST_P(PaymentCommands, AskForTheirState) {
    const PaymentCommandCase& c = GetParam();
    host.firmId = c.firm;
    Repo();
    TRepoKP* payment = Payment(1, c.state, c.buyer, c.seller);
    AsUser user(c.user);
    std::vector<int> offered;
    for (int n = 0; n <= 7; ++n)
        if (payment->ActName(n)) offered.push_back(n);
    EXPECT_EQ(offered, c.offered);
    payment->DoAction(c.n);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{11}));
    Sent sent(protocol.changes[0]);
    EXPECT_EQ(sent.Char(), c.requested);
}

INSTANTIATE_TEST_SUITE_P(
    Obligations, PaymentCommands,
    ::testing::Values(PaymentCommandCase{utTrader, 7, 0, 1, 0, {1, 5}, 1, 2}, PaymentCommandCase{utTrader, 7, 0, 1, 0, {1, 5}, 5, 8},
                      PaymentCommandCase{utTrader, 8, 2, 1, 0, {2, 4}, 2, 3}, PaymentCommandCase{utTrader, 8, 2, 1, 0, {2, 4}, 4, 6},
                      PaymentCommandCase{utConfirming, 0, 3, 0, 0, {3, 4}, 4, 7},
                      PaymentCommandCase{utOperator, 0, 3, 0, 0, {3, 4}, 3, 4},
                      PaymentCommandCase{utOperator, 0, 5, 0, 0, {6}, 6, 4}),
    [](const auto& info) { return std::to_string(info.index); });

// The application's order dialogs bind nothing for payments: the state a
// command asks for is no dialog's.
class PaymentsWithoutFakes : public WithPlainDialogs<Obligations> {};

TEST_F(PaymentsWithoutFakes, ACommandSendsTheStateItAsksFor) {
    Repo();
    TRepoKP* payment = Payment(1, 0, 1, 0);
    AsUser user(utTrader);
    ASSERT_TRUE(payment->ActName(1));
    payment->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{11}));
    Sent sent(protocol.changes[0]);
    EXPECT_EQ(sent.Char(), 2);
}

// A payment command asks for its state as it was chosen, though the
// payment moved on while the menu was open; refusing asks for 7 when a
// confirmer refuses and 6 otherwise. Numbers that are no command do nothing.
TEST_F(Obligations, APaymentCommandAsksForItsStateAlthoughThePaymentMovedOn) {
    host.firmId = 8;
    Repo();
    TRepoKP* payment = Payment(1, 2, 1, 0);
    AsUser trader(utTrader);
    ASSERT_TRUE(payment->ActName(2));
    Change(PaymentsGid, 1, TRepoKP::Type, {{"State", 5}});
    ASSERT_FALSE(payment->ActName(2));
    const std::pair<int, int> cases[] = {{2, 3}, {4, 6}, {1, 2}, {5, 8}, {6, 4}};
    for (auto [n, requested] : cases) {
        protocol.changes.clear();
        payment->DoAction(n);
        ASSERT_EQ(protocol.changes.size(), 1u) << n;
        EXPECT_EQ(Sent(protocol.changes[0]).Char(), requested) << n;
    }
    protocol.changes.clear();
    for (int n : {0, 7}) payment->DoAction(n);
    EXPECT_TRUE(protocol.changes.empty());
    AsUser confirming(utConfirming);
    payment->DoAction(4);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(Sent(protocol.changes[0]).Char(), 7);
}

TEST_F(Obligations, PaymentStates) {
    Repo();
    const std::pair<int, const char*> cases[] = {{0, "Waits for User"}, {1, "Paid"}, {8, "Not need"}, {9, "Illegal state"}};
    std::uint32_t id = 0;
    for (auto [state, text] : cases) EXPECT_EQ(Payment(++id, state, 0, 0)->FindCol(57)->Text(), text) << state;
    TItemGroup loose(7777, wtRepoKP, nullptr);
    TRepoKP* orphan = Payment(99, 0, 1, 1, 7777);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->ActName(1), std::nullopt) << "a payment outside an obligation offers nothing";
}

}  // namespace
}  // namespace markettest
