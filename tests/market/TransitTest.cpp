// Transit orders: the golden letters, the signed text and the signature the
// create request carries, colours, the withdrawal states, submission, the
// alert of the receiving firm, the record in the trade library with the
// registration time where the library's clean-up looks, and "Удалить ВСЕ!"
// while deletions arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Common.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "market/TradeWriter.h"
#include "market/TradingLists.h"
#include "market/Transit.h"
#include "tests/market/InstrumentModel.h"
#include "tests/support/CatalogueLetters.h"

namespace markettest {
namespace {

class Transits : public InstrumentModel {
protected:
    TTransit* Golden() { return As<TTransit>(Apply("object_transit_full")); }
    //! A transit order in a state, for firm 7.
    TTransit* Order(std::uint32_t gid, std::uint32_t id, std::uint16_t type, int state) {
        ObjectFrame f = ObjectFrame::Create(gid, id, type);
        f.Long(static_cast<std::int32_t>(id)).Long(1040).Long(1031).Long(1005).Char(0).Double(5).Long(10).Long(10);
        f.Char(static_cast<char>(state)).Long(0).Long(0).Double(50).Long(0).Long(7).Long(0).Long(0).Long(0).Long(0);
        for (int i = 0; i < 9; ++i) f.Text("");
        f.Long(0);
        if (type == TDelTransit::Type) f.Long(0).Long(0).Long(0);
        return dynamic_cast<TTransit*>(Apply(f));
    }
};

TEST_F(Transits, GoldenLetters) {
    TTransit* t = Golden();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Number, 501u);
    EXPECT_EQ(t->UserId, 1040u);
    EXPECT_EQ(t->FromFirmId, 1031u);
    EXPECT_EQ(t->InstrumentId, 1005u);
    EXPECT_EQ(t->Direction, 1);
    EXPECT_DOUBLE_EQ(t->Price, 99.75);
    EXPECT_EQ(t->Quantity, 100u);
    EXPECT_EQ(t->State, 0);
    EXPECT_EQ(t->Time, 10 << 16 | 30 << 8);
    EXPECT_EQ(t->Date, 0x07E9030E);
    EXPECT_EQ(t->AccountId, 12u);
    EXPECT_EQ(t->ToFirmId, 7u);
    EXPECT_EQ(t->SignUserName, "Иван Инвесторов");
    EXPECT_EQ(t->SignHex4, "6D7E8F90");
    EXPECT_EQ(t->SignResult, "Подпись верна");
    EXPECT_EQ(t->ExpDate, 0x07E9031F);
    EXPECT_EQ(t->RowColor(), 0xFF00FFu);
    EXPECT_EQ(t->FindCol(57)->Text(), "Waits for Broker");
    EXPECT_EQ(t->FindCol(43)->Text(), "S");
    // No order made yet and no collateral: the numbers show 0.
    t->RepoQuantity = 0;
    EXPECT_EQ(t->FindCol(56)->Text(), "0");
    EXPECT_EQ(t->FindCol(185)->Text(), "0");
    Apply("object_transit_change");
    EXPECT_EQ(t->Rest, 40u);
    EXPECT_EQ(t->State, 2);
    EXPECT_EQ(t->OrderNumber, 7001u);
    EXPECT_EQ(t->FindCol(57)->Text(), "Active balance");
}

// A transit order's price reads as its instrument's prices do: with its
// decimals and digit groups, not four fixed decimals.
TEST_F(Transits, ThePriceReadsAsItsInstrumentsPrices) {
    Load();
    ASSERT_NE(bond, nullptr);
    TTransit* t = Golden();
    ASSERT_NE(t, nullptr);
    t->Price = 1851;
    for (const auto& [decimals, shown] : {std::pair{2, "1 851.00"}, std::pair{4, "1 851.0000"}}) {
        bond->Params.VisualPrecision = static_cast<std::uint8_t>(decimals);
        EXPECT_EQ(t->FindCol(44)->Text(), shown);
    }
}

TEST_F(Transits, TheSignedTextHasTenValuesEachClosed) {
    TTransit t(nullptr);
    t.InstrumentId = 1501;
    t.Direction = 1;
    t.Price = 99.75;
    t.Quantity = 100;
    t.Volume = 9975;
    t.AccountId = 12;
    t.ToFirmId = 7;
    EXPECT_EQ(t.SignText(), "1501=S=99.750000=100=9975.000000=12=7=0=0=0=");
    t.InstrumentId = 7;
    t.Direction = 0;
    t.Price = 5;
    t.Quantity = 10;
    t.Volume = 50;
    t.AccountId = t.ToFirmId = 0;
    EXPECT_EQ(t.SignText(), "7=B=5.000000=10=50.000000=0=0=0=0=0=");
    t.RepoInstrumentId = 1006;
    t.RepoQuantity = 3;
    t.RepoCloseDate = 132711439;
    EXPECT_EQ(t.SignText(), "7=B=5.000000=10=50.000000=0=0=1006=3=132711439=");
}

TEST_F(Transits, ANewOrderIsSignedAndTheSignatureTravelsInItsCreateRequest) {
    host.signature = {"14.03.2025 10:29:58", "itrader1", "Иван", "Брокер", {"AA", "BB", "CC", "DD"}};
    auto& d = dialogs.transit;
    *d.InstrumentId = 1501;
    dialogs.Radio(d.Direction).index = 1;
    dialogs.Edit(d.Price).text = "99.75";
    dialogs.Edit(d.Volume).text = "100";
    dialogs.Edit(d.VolContr).text = "9975";
    *d.AccountId = 12;
    *d.ToFirmId = 7;
    TTransit& proto = static_cast<TTransit&>(*TItemReg::Prototype(TTransit::Type));
    TTransit fresh(proto.Options());
    fresh.ControlsToItem();
    EXPECT_EQ(host.signedTexts, (std::vector<std::string>{"1501=S=99.750000=100=9975.000000=12=7=0=0=0="}));
    EXPECT_EQ(fresh.SignUserNick, "itrader1");
    EXPECT_EQ(fresh.SignHex3, "CC");
    EXPECT_EQ(dialogs.Edit(dialogs.sign.EditSignHex4).text, "DD");

    dialogs.Radio(d.Direction).index = -1;
    EXPECT_THROW(fresh.ControlsToItem(), Exception) << "an order without direction is never signed";
    EXPECT_EQ(host.signedTexts.size(), 1u);
}

TEST_F(Transits, ColoursByState) {
    const std::pair<int, std::uint32_t> colours[] = {
        {0, 0xFF00FF}, {1, 0xFF0000}, {2, 0xFF0000}, {3, 0x008000},  {4, 0x0000FF},  {5, 0x0000FF},
        {6, 0x0000FF}, {7, 0x008000}, {8, 0x008000}, {9, 0x0000FF},  {10, 0x008000}, {11, 0xFF0000},
        {12, 0xFF0000}, {13, 0x008000}, {14, 0},       {-1, 0}};
    TTransit t(nullptr);
    for (auto [state, colour] : colours) {
        t.State = static_cast<char>(state);
        EXPECT_EQ(t.RowColor(), colour) << state;
    }
    EXPECT_EQ(Order(12, 1, TDelTransit::Type, 3)->RowColor(), 0x808080u);
}

struct Withdrawal {
    std::uint8_t user;
    int state;
    int sent;  // 0: nothing
};

class Withdrawals : public Transits, public ::testing::WithParamInterface<Withdrawal> {};

TEST_P(Withdrawals, AskForTheStateOfTheUser) {
    const Withdrawal& w = GetParam();
    TTransit* t = Order(10, 1, TTransit::Type, w.state);
    AsUser user(w.user);
    EXPECT_EQ(t->ActName(1), "Снять заявку");
    t->DoAction(1);
    if (!w.sent) {
        EXPECT_TRUE(protocol.changes.empty());
        return;
    }
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{TTransit::StateBit}));
    EXPECT_EQ(protocol.changes[0].body.back(), w.sent);
}

INSTANTIATE_TEST_SUITE_P(Transits, Withdrawals,
                         ::testing::Values(Withdrawal{utOperator, 0, 9}, Withdrawal{utBroker, 1, 5},
                                           Withdrawal{utItrader, 0, 6}, Withdrawal{utItrader, 11, 6},
                                           Withdrawal{utOperator, 2, 10}, Withdrawal{utBroker, 12, 7},
                                           Withdrawal{utItrader, 2, 8}, Withdrawal{utRoot, 3, 0},
                                           Withdrawal{utBroker, 9, 0}));

TEST_F(Transits, AWithdrawalMatchesItsGoldenRequest) {
    Golden();
    Apply("object_transit_change");
    AsUser broker(utBroker);
    FindItem(wtTransit, 1100)->DoAction(1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_transit_withdraw"));
}

TEST_F(Transits, TheReceivingFirmSubmitsIt) {
    Load();
    bond->SetActive(true);
    TTransit* t = Golden();
    AsUser broker(utBroker);
    EXPECT_FALSE(t->DefaultActionCaption()) << "another firm's order";
    host.firmId = 7;
    EXPECT_EQ(t->DefaultActionCaption(), "Подать заявку");
    // Offered as its caption is, also while the instrument takes no
    // orders: the order entry then does nothing.
    ChangeState(isPaused);
    EXPECT_TRUE(t->Offers(TItemEntry::DefaultAction));
    t->DefaultAction();
    EXPECT_TRUE(dialogs.entries.empty());
    ChangeState(isTrading);
    t->DefaultAction();
    t->Submit();
    ASSERT_EQ(dialogs.entries.size(), 2u);
    const TOrderEntry& shown = dialogs.entries[0].second;
    EXPECT_EQ(shown.direction, 1);
    EXPECT_EQ(shown.quantity, 100u);
    EXPECT_DOUBLE_EQ(shown.price, 99.75);
    EXPECT_EQ(shown.transitId, 1100u);
    EXPECT_EQ(shown.trdAccId, 12u);
    EXPECT_EQ(shown.expDate, 0x07E9031F);
    EXPECT_TRUE(shown.shown);
    EXPECT_FALSE(dialogs.entries[1].second.shown);
    EXPECT_EQ(dialogs.entries[1].second.expDate, 0);
    Apply("object_transit_change");  // active balance: no longer submittable
    EXPECT_FALSE(t->DefaultActionCaption());
}

// What an outside program's transit confirmation gets: code 1 submits the
// order and code 2 withdraws it, each then answered by the server's answer
// (the order's under the transit order's key); what sends nothing, or asks
// for nothing, is answered at once.
TEST_F(Transits, LibraryConfirmationsAreCarriedOutOrAnsweredAtOnce) {
    Load();
    bond->SetActive(true);
    TTransit* t = Order(10, 1, TTransit::Type, 0);
    Order(10, 2, TTransit::Type, 3);
    EXPECT_EQ(t->TradeLibraryKey(), 1);
    AsUser broker(utBroker);
    EXPECT_EQ(TransitDllRequest(1005, 3, 1), std::optional<std::int32_t>(2000)) << "no such transit order";
    EXPECT_EQ(TransitDllRequest(1005, 1, 3), std::optional<std::int32_t>(2000)) << "a code that asks for nothing";
    EXPECT_EQ(TransitDllRequest(1005, 1, 1), std::optional<std::int32_t>(2001)) << "another firm's order";
    host.firmId = 7;
    dialogs.orderAnswer = 0;
    EXPECT_EQ(TransitDllRequest(1005, 1, 1), std::optional<std::int32_t>(2001)) << "the dialog sent nothing";
    dialogs.orderAnswer = 1;
    EXPECT_EQ(TransitDllRequest(1005, 1, 1), std::nullopt);
    EXPECT_EQ(TransitDllRequest(1005, 2, 2), std::optional<std::int32_t>(2001)) << "nothing to withdraw";
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(TransitDllRequest(1005, 1, 2), std::nullopt);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_TRUE(protocol.changes[0].request.transitConfirmation);
    EXPECT_EQ(protocol.changes[0].request.value, 1);
}

// The report is offered only when everything it names is held; once
// chosen it is asked for, whatever went while the menu was open.
TEST_F(Transits, TheReportIsOfferedOnlyWhenEverythingItNamesIsHeld) {
    TTransit* t = Golden();
    EXPECT_FALSE(t->ActName(2));
    t->DoAction(2);
    EXPECT_EQ(protocol.transitReports, (std::vector<std::int32_t>{static_cast<std::int32_t>(t->Number)}));
}

TEST_F(Transits, TheAlertOfTheReceivingFirm) {
    host.firmId = 7;
    host.firstLoad = true;
    desk.transitMsg = true;
    Golden();
    EXPECT_EQ(desk.transitAlerts, 0) << "not during the first load";
    EXPECT_TRUE(desk.sounds.empty());
    host.firstLoad = false;
    AsUser broker(utBroker);
    boxes.answers = {IDOK};
    // The order goes while the box is open: only the window opens after it.
    boxes.whileOpen = [&] { Root(TTransit::TransitsGid)->DeleteById(1101, true); };
    Order(10, 1101, TTransit::Type, 0);
    EXPECT_EQ(desk.transitAlerts, 1);
    EXPECT_EQ(desk.sounds, (std::vector<int>{7}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Пришел новый транзитный приказ!!!");
    EXPECT_EQ(boxes.shown[0].caption, "Внимание!");
    EXPECT_EQ(main.shown, (std::vector<std::pair<int, std::uint32_t>>{{wtTransit, 0}}));
    host.firmId = 8;
    Order(10, 1102, TTransit::Type, 0);
    EXPECT_EQ(desk.transitAlerts, 1) << "another firm's order";
}

TEST_F(Transits, TheRecordPutsTheTimeWhereTheLibraryCleansUp) {
    Load();
    TTransit* t = Golden();
    const TransitRecord& r = library.transits.at(501);
    EXPECT_EQ(r.instrumentId, 1005);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.direction, 1);
    EXPECT_DOUBLE_EQ(r.price, 99.75);
    EXPECT_EQ(r.quantity, 100);
    EXPECT_DOUBLE_EQ(r.volume, 9975);
    EXPECT_EQ(r.restQuantity, 100);
    EXPECT_EQ(r.regTime, t->Time);
    EXPECT_EQ(r.regDate, t->Date);
    EXPECT_EQ(std::string(r.account, 15), std::string(15, '\0')) << "no account held";
    RewriteTransitsOfAccount(12, "ACC-12");
    EXPECT_EQ(std::string(library.transits.at(501).account, 6), "ACC-12");
    // Without its instrument the record carries none.
    Root(2)->DeleteById(1001, true);
    t->PutToDll({});
    EXPECT_EQ(library.transits.at(501).instrumentId, 0);
    // A removed order too, with its state sign-extended.
    Order(12, 1103, TDelTransit::Type, -2);
    EXPECT_EQ(library.transits.at(1103).status, -2);
}

// The trading objects' lists in force, which keep the orders of each trade
// account.
class TransitsOfAccounts : public Transits {
protected:
    void SetUp() override {
        Transits::SetUp();
        previous_ = InstallPart(&TSessionParts::TradingLists, &lists_);
    }
    void TearDown() override {
        Transits::TearDown();
        InstallPart(&TSessionParts::TradingLists, previous_);
    }
    //! Trade account `id` as the server writes it.
    void Account(std::uint32_t id, const std::string& code) {
        ObjectFrame f = ObjectFrame::Create(19, id, 23);
        f.Long(0).Long(0).Text(code).Char(0).Char(0).Char(0).Char(0).Char(0);
        f.Long(1).Long(0).Long(2).Long(1).Long(1).Long(1);
        f.Char(1).Char(0).Char(0).Char(0).Long(0).Char(0).Char(0).Char(0);
        ASSERT_NE(Apply(f), nullptr);
    }

private:
    TTradingLists lists_;
    TTradingLists* previous_ = nullptr;
};

// An order read before its trade account gets the account's code when the
// account arrives, and its new code when it is renamed; another account's
// order is not written again.
TEST_F(TransitsOfAccounts, AnAccountThatArrivesLateGivesItsCodeToItsOrders) {
    Load();
    Golden();
    Order(10, 1101, TTransit::Type, 0);  // on no account
    EXPECT_EQ(std::string(library.transits.at(501).account, 15), std::string(15, '\0'));
    library.transits.erase(1101);
    Account(12, "ACC-12");
    EXPECT_EQ(std::string(library.transits.at(501).account, 6), "ACC-12");
    EXPECT_EQ(library.transits.count(1101), 0u);
    ASSERT_NE(ApplyObject(catletters::Change(19, 12, 23, {{"Name", "ACC-12-NEW"}})), nullptr);
    EXPECT_EQ(std::string(library.transits.at(501).account, 10), "ACC-12-NEW");
}

// Every refusal is logged: the read of the order and each of its updates.
TEST_F(Transits, AFullTransitTableIsLoggedAtEveryRefusalAndTheOrderStays) {
    library.refuseTransits = true;
    Golden();
    Apply("object_transit_change");
    EXPECT_EQ(FindItem(wtTransit, 1100)->ObjID, 1100u);
    int lines = 0;
    for (const auto& line : log.lines) lines += line.rfind("putTransitARM Transits limit reached #", 0) == 0;
    EXPECT_EQ(lines, 2);
}

TEST_F(Transits, DeleteAllAsksForEveryRemovedOrderWhileTheyGo) {
    for (std::uint32_t id = 1; id <= 4; ++id) Order(12, id, TDelTransit::Type, 5);
    TItem* first = FindItem(wtInactiveTransit, 1);
    {
        AsUser trader(utItrader);
        EXPECT_FALSE(first->ActName(1));
    }
    AsUser broker(utBroker);
    EXPECT_EQ(first->ActName(1), "Удалить ВСЕ!");
    // The wait for the first request sees orders 1 and 2 deleted.
    protocol.onDelete = [](std::uint32_t id) {
        if (id != 1) return;
        FindGroup(TDelTransit::RemovedGid)->DeleteById(2, true);
        FindGroup(TDelTransit::RemovedGid)->DeleteById(1, true);
    };
    first->DoAction(1);
    EXPECT_EQ(protocol.deletes, (std::vector<std::uint32_t>{1, 3, 4}));
}

}  // namespace
}  // namespace markettest
