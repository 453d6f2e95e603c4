// A repo deal shown by its Properties through the real repo order dialog's
// model: the broker's commission typed in money or in per cent goes out in
// the deal's change request, and a deal's view shows the deal's own prices
// and the pledge its obligation holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Numbers.h"
#include "core/Str.h"
#include "market/Deals.h"
#include "market/RepoInfo.h"
#include "market/TradingLists.h"
#include "tests/orders/DirectEntry.h"
#include "tests/orders/RepoEntry.h"
#include "tests/orders/RepoMarket.h"

namespace entrytest {
namespace {

constexpr std::uint32_t DealId = 7101, ObligationGid = 2105;
constexpr std::int32_t OpenDate = 2025 << 16 | 3 << 8 | 14, CloseDate = 2025 << 16 | 4 << 8 | 14;

class RepoDealEntry : public RepoEntry {
protected:
    void SetUp() override {
        InstallPart(&TSessionParts::TradingLists, &lists);
        RepoEntry::SetUp();
    }
    void TearDown() override {
        RepoEntry::TearDown();
        InstallPart(&TSessionParts::TradingLists, nullptr);
    }
    //! The user's repo deal 31 of 1 000 pieces: opened at 100 for 100 000,
    //! closing at 100.85 for 100 850 (a closing deal when `closing`); on
    //! the automatic-repo market at the rate of 10 %.
    TDeal* Deal(std::uint32_t instrument, bool closing, std::uint32_t pledgeCount = 0, double pledgePrice = 0) {
        Create(instrument == Kztk ? RepoDeals : AutoDeals, DealId, TRepoDeal::Type,
               {{"TrdAccId", static_cast<int>(AlfaRepo)},
                {"Serial", 31},
                {"State", 1},
                {"Direction", 0},
                {"Price", instrument == Kztk7 ? 10.0 : closing ? 100.85 : 100.0},
                {"Quantity", 1000},
                {"Amount", 100000.0},
                {"ClosePrice2", 100.85},
                {"CloseVolume2", 100850.0},
                {"CloseDate", CloseDate},
                {"RepoOpenPrice", 100.0},
                {"OpenDate", OpenDate},
                {"IsClose", closing ? 1 : 0},
                {"KCnt", pledgeCount},
                {"CollPrice", pledgePrice},
                {"RepoTax", 10.0}});
        return dynamic_cast<TDeal*>(FindItem(wtDeals, DealId));
    }
    //! The change requests sent for the deal, read back.
    std::vector<SentChange> DealChanges() {
        std::vector<SentChange> out;
        for (const auto& frame : protocolHost().Take())
            if (frame.size() > 1 && frame[1] == 11) out.push_back(DecodeChange(frame, TRepoDeal::Type));
        return out;
    }
    static int Bit(const char* field) { return catletters::Type(TRepoDeal::Type).Find(field); }

    TTradingLists lists;
};

struct CommissionCase {
    const char* name;
    bool closing;
    std::function<void(RepoFakes&, TRepoDlgModel&)> type;
    double sent;
};

void PrintTo(const CommissionCase& c, std::ostream* os) { *os << c.name; }

class RepoDealCommission : public RepoDealEntry, public ::testing::WithParamInterface<CommissionCase> {};

// A margin instrument's repo deal opened by a trader takes the broker's
// commission; typed either way, its money goes out in the deal's change.
TEST_P(RepoDealCommission, GoesOutInTheDealsChange) {
    const CommissionCase& c = GetParam();
    Change(221, Kztk, 48, {{"MarzhEnbd", 1}});
    TDeal* deal = Deal(Kztk, c.closing);
    ASSERT_NE(deal, nullptr);
    repoView.steps.push_back({[this, &c] {
                                  EXPECT_EQ(repo.Mode(), 3);
                                  EXPECT_TRUE(repo.State().Visible("GroupComiss"));
                                  EXPECT_TRUE(repo.State().Enabled("GroupComiss"));
                                  c.type(r, repo);
                                  repo.SetFocused("");
                              },
                              1});
    deal->Properties();
    EXPECT_TRUE(Boxes().empty());
    const std::vector<SentChange> changes = DealChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].objId, DealId);
    EXPECT_EQ(changes[0].bits, std::vector<int>{Bit("Comission")});
    EXPECT_DOUBLE_EQ(changes[0].item.Real("Comission"), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, RepoDealCommission,
    ::testing::Values(
        CommissionCase{"InMoney", false,
                       [](RepoFakes& f, TRepoDlgModel& m) {
                           m.SetFocused("Comission");
                           f.Comission.SetText("250");
                           m.ComissionChange();
                           EXPECT_EQ(f.ComissPrc.text, "0.2500") << "the per cent follows";
                           m.SetFocused("");
                           m.ComissionExit();
                       },
                       250.0},
        CommissionCase{"InPerCent", false,
                       [](RepoFakes& f, TRepoDlgModel& m) {
                           m.SetFocused("ComissPrc");
                           f.ComissPrc.SetText("0.5");
                           m.ComissPrcChange();
                           m.SetFocused("");
                           m.ComissPrcExit();
                       },
                       500.0},
        CommissionCase{"InPerCentOfAClosingDeal", true,
                       [](RepoFakes& f, TRepoDlgModel& m) {
                           m.SetFocused("ComissPrc");
                           f.ComissPrc.SetText("0.5");
                           m.ComissPrcChange();
                       },
                       504.25},
        CommissionCase{"PerCentStepped", false,
                       [](RepoFakes&, TRepoDlgModel& m) {
                           m.StepComissPrc(true);
                           m.StepComissPrc(true);
                       },
                       200.0},
        // The stepper reads the per cent as it is shown, to four decimals.
        CommissionCase{"PerCentSteppedFromItsShownValue", false,
                       [](RepoFakes& f, TRepoDlgModel& m) {
                           f.ComissPrc.SetText("0.15004");
                           m.StepComissPrc(true);
                           EXPECT_EQ(f.ComissPrc.text, "0.2500");
                       },
                       250.0},
        CommissionCase{"MoneyStepped", false,
                       [](RepoFakes& f, TRepoDlgModel& m) {
                           f.Comission.SetText("1.50");
                           m.StepComissKzt(true);
                           EXPECT_EQ(f.ComissPrc.text, "0.0015");
                       },
                       1.51}),
    [](const auto& info) { return std::string(info.param.name); });

// OK with nothing typed, and Cancel after typing, ask the server for nothing;
// the deal's own commission is shown in both edits.
TEST_F(RepoDealEntry, AnUntouchedOrCancelledCommissionSendsNothing) {
    Change(221, Kztk, 48, {{"MarzhEnbd", 1}});
    TDeal* deal = Deal(Kztk, false);
    Change(RepoDeals, DealId, TRepoDeal::Type, {{"Comission", 125.0}});
    repoView.steps.push_back({[this] {
                                  EXPECT_DOUBLE_EQ(TextToFloat(r.Comission.text), 125.0);
                                  EXPECT_EQ(r.ComissPrc.text, "0.1250");
                              },
                              1});
    deal->Properties();
    repoView.steps.push_back({[this] {
                                  repo.SetFocused("Comission");
                                  r.Comission.SetText("300");
                                  repo.ComissionChange();
                              },
                              2});
    deal->Properties();
    EXPECT_TRUE(DealChanges().empty());
}

// OK on a deal's commission closes the dialog at once: the deal's caller
// reads the commission, as the keys let it be typed (a point alone is no
// commission, so nothing changes).
TEST_F(RepoDealEntry, OKOnACommissionClosesAtOnce) {
    Change(221, Kztk, 48, {{"MarzhEnbd", 1}});
    TDeal* deal = Deal(Kztk, false);
    repoView.steps.push_back({[this] {
                                  repo.SetFocused("Comission");
                                  r.Comission.SetText(".");
                                  repo.ComissionChange();
                                  repo.SetFocused("");
                              },
                              1});
    deal->Properties();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(repoView.execs, 1);
    EXPECT_TRUE(DealChanges().empty());
}

// A repo deal's view and its commission show the prices the deal was made
// at, not zeros nor prices computed from today's market.
TEST_F(RepoDealEntry, ADealsViewShowsTheDealsOwnPrices) {
    Change(221, Kztk, 48, {{"Spare8", 104.0}});
    TDeal* deal = Deal(Kztk, false);
    // The deal's view, then its commission (a margin instrument's deal).
    for (const int mode : {2, 3}) {
        if (mode == 3) Change(221, Kztk, 48, {{"MarzhEnbd", 1}});
        std::string open, close, openPrice, volume, closeVolume;
        repoView.steps.push_back({[&] {
                                      EXPECT_EQ(repo.Mode(), mode);
                                      open = r.OpnPrice.text;
                                      close = r.ClsPrice.text;
                                      openPrice = r.OpenPrice.text;
                                      volume = r.VolContr.text;
                                      closeVolume = r.CloseVolume.text;
                                  },
                                  2});
        deal->Properties();
        EXPECT_EQ(open, "100.00") << mode;
        EXPECT_EQ(close, "100.85") << mode;
        EXPECT_EQ(openPrice, "100.00") << mode;
        EXPECT_EQ(volume, "100 000.00") << "money as money is shown everywhere";
        EXPECT_EQ(closeVolume, "100 850.00") << mode;
        EXPECT_EQ(r.RepoInterval.text, "31") << mode;
    }
}

// A deal's yield runs from the deal's opening date; an opening date that
// makes no date gives none, not one from the trading date.
TEST_F(RepoDealEntry, ADealsYieldNeedsItsOpeningDate) {
    TDeal* deal = Deal(Kztk, false);
    struct Case {
        const char* day;
        const char* month;
    };
    repoView.steps.push_back({[this] {
                                  EXPECT_FALSE(r.Yield.text.empty()) << "from the deal's own opening date";
                                  for (const Case c : {Case{"", "3"}, Case{"31", "2"}}) {
                                      r.Yield.SetText("x");
                                      r.DayOp.SetText(c.day);
                                      r.MonthOp.SetText(c.month);
                                      repo.CalcYield();
                                      EXPECT_EQ(r.Yield.text, "") << c.day << "." << c.month;
                                  }
                              },
                              2});
    deal->Properties();
    EXPECT_EQ(repoView.execs, 1);
}

// A deal's account change shown with the deal's pledge: a pledge chosen in
// the list that no longer values (its instrument gone) is no longer named;
// with none chosen in the list the deal's own stays.
TEST_F(RepoDealEntry, AnAccountChangeNamesNoPledgeThatFailsToValue) {
    CreatePledgeBonds();
    Deal(Kztk7, false, 5, 990.0);
    struct Case {
        std::int32_t dealPledge;
        std::int32_t after;
    };
    for (const Case c : {Case{static_cast<std::int32_t>(Bond8), 0}, Case{12345, 12345}}) {
        *repo.Binding().CollInstrId = c.dealPledge;
        TDlgShow show;
        show.mode = 2;
        show.change = true;
        show.instrumentId = Kztk7;
        show.source = {AutoDeals, DealId};
        std::int32_t after = -1;
        repoView.steps.push_back({[this, &after] {
                                      if (repo.PledgeIndex() >= 0) EntryMarket::Delete(421, Bond8);
                                      repo.CalcPledge();
                                      after = *repo.Binding().CollInstrId;
                                      EXPECT_EQ(r.ZalogCnt.text, "0");
                                      EXPECT_EQ(r.MarketPrice.text, "Wrong instrument");
                                  },
                                  2});
        EXPECT_EQ(repo.Show(show), 2);
        EXPECT_EQ(after, c.after) << c.dealPledge;
    }
}

// Another account for a repo deal: the account is all the form lets the
// user change, so the account is all that is judged. The deal's own values
// stand as the server made them: a closing leg on its closing day, whose
// close date is no later than the trading date as a new order's must be,
// takes its new account with no message.
TEST_F(RepoDealEntry, AnAccountChangeJudgesTheAccountAlone) {
    TDeal* deal = Deal(Kztk, true);
    Change(RepoDeals, DealId, TRepoDeal::Type, {{"CloseDate", TradeDate}});
    deal->ItemToControls();
    TDlgShow show;
    show.mode = 2;
    show.change = true;
    show.instrumentId = Kztk;
    show.source = {RepoDeals, DealId};
    repoView.steps.push_back({[this] { repo.TrdAccChange(IndexOf(repo.Accounts(), "ALFA-02")); }, 1});
    EXPECT_EQ(repo.Show(show), 1);
    EXPECT_EQ(repoView.execs, 1);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(*repo.Binding().TrdAccId, 1602);
}

struct PledgeCase {
    const char* name;
    bool obligation;
    bool closing;
    //! The deal's commission is asked (a margin instrument's deal).
    bool commission;
    //! The pledge the deal names: valued today at 100 a piece, or none.
    std::uint32_t pledge;
    const char* count;
    const char* volume;
    const char* closeVolume;
};

void PrintTo(const PledgeCase& c, std::ostream* os) { *os << c.name; }

class RepoDealPledge : public RepoDealEntry, public ::testing::WithParamInterface<PledgeCase> {};

// An automatic repo deal's view values the pledge the deal names; when it
// does, the count and price come from the obligation the deal opened or
// closed (the pledge may have been replaced since) for the volumes, else
// the count from the deal itself (shown too) at today's valuation. A
// pledge that does not value leaves the contract's volume.
TEST_P(RepoDealPledge, ComesFromTheObligationElseTheDeal) {
    const PledgeCase& c = GetParam();
    CreatePledgeBonds();
    // The automatic repo sector keeps its obligations in a group of its own.
    Change(301, 310, 15, {{"RepoGroup", static_cast<int>(ObligationGid)}});
    if (c.commission) Change(321, Kztk7, 48, {{"MarzhEnbd", 1}});
    if (c.obligation)
        Create(ObligationGid, 901, TRepoInfo::Type,
               {{"InstrumentId", static_cast<int>(Kztk7)},
                {"OpenDealNumber", c.closing ? 30 : 31},
                {"CloseDealNumber", c.closing ? 31 : 0},
                {"CollQuantity", 6},
                {"CollOpenPrice", 1000.0},
                {"CloseVolume", 6049.32}});
    Deal(Kztk7, c.closing, 5, 990.0);
    Change(AutoDeals, DealId, TRepoDeal::Type, {{"CollInstrId", static_cast<int>(c.pledge)}});
    std::string count, volume, closeVolume;
    repoView.steps.push_back({[&] {
                                  EXPECT_EQ(repo.Mode(), c.commission ? 3 : 2);
                                  count = r.ZalogCnt.text;
                                  volume = r.VolContr.text;
                                  closeVolume = r.CloseVolume.text;
                              },
                              2});
    FindItem(wtDeals, DealId)->Properties();
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(volume, c.volume);
    EXPECT_EQ(closeVolume, c.closeVolume);
}

INSTANTIATE_TEST_SUITE_P(
    Views, RepoDealPledge,
    // An obligation's pledge values the volumes only: the count edit keeps
    // the pledge the deal's amount takes at today's valuation (10 at 100).
    ::testing::Values(PledgeCase{"OpenedObligation", true, false, false, Bond100, "10", "6 000.00", "6 049.32"},
                      PledgeCase{"ClosedObligation", true, true, false, Bond100, "10", "6 000.00", "6 049.32"},
                      // 31 days to the deal's own close date at 10 %: a
                      // piece closes at 100.8493.
                      PledgeCase{"NoObligation", false, false, false, Bond100, "5", "500.00", "504.25"},
                      PledgeCase{"NoPledgeValued", true, false, false, 0, "0", "1 000.00", "1 000.00"},
                      // The commission is of the deal's own volume too.
                      PledgeCase{"CommissionOfAnObligation", true, false, true, Bond100, "10", "6 000.00", "6 049.32"}),
    [](const auto& info) { return std::string(info.param.name); });

// A repo deal whose pledge may be replaced: the replacement the user saw
// goes out in the deal's change, whatever became of the valuation table
// meanwhile; a pledge that does not value is refused rather than sent as
// none, which would wipe the deal's pledge.
TEST_F(RepoDealEntry, APledgeReplacementGoesOutAsShownOrNotAtAll) {
    CreatePledgeBonds();
    TDeal* deal = Deal(Kztk7, false, 5, 990.0);
    Change(AutoDeals, DealId, TRepoDeal::Type, {{"CanChange", 1}});
    struct Case {
        std::uint32_t pledge;  // 0: none chosen
        bool sent;
    };
    for (const Case c : {Case{Bond100, true}, Case{0, false}}) {
        repoView.steps.push_back({[this, c] {
                                      EXPECT_EQ(repo.Mode(), 2);
                                      EXPECT_TRUE(repo.State().Enabled("ZalogBox"));
                                      EXPECT_TRUE(repo.State().Visible("ZalogBox"));
                                      repo.NinsChange(c.pledge ? PledgeIndex(c.pledge) : -1);
                                      mprices.Changed();
                                  },
                                  1});
        deal->Properties();
        const std::vector<SentChange> changes = DealChanges();
        if (!c.sent) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Неверный залоговый инструмент"});
            EXPECT_TRUE(changes.empty());
            continue;
        }
        EXPECT_TRUE(Boxes().empty());
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].item.Int("CollInstrId"), Bond100);
        EXPECT_EQ(changes[0].item.Int("KCnt"), 10);
    }
}

// After every showing the form takes a new order's looks, whatever its
// mode: a deal shown again after a failed check is shown so.
TEST_F(RepoDealEntry, EveryShowingEndsInANewOrdersLooks) {
    Deal(Kztk, false);
    TDlgShow show;
    show.mode = 2;
    show.change = true;
    show.instrumentId = Kztk;
    show.source = {RepoDeals, DealId};
    repoView.steps.push_back({[this] {
                                  EXPECT_EQ(repo.State().Get("form").background,
                                            std::optional<std::uint32_t>(entrycolors::Olive));
                                  repo.TrdAccChange(-1);
                              },
                              1});
    repoView.steps.push_back({[this] {
                                  EXPECT_EQ(repo.State().Get("form").background,
                                            std::optional<std::uint32_t>(entrycolors::ButtonFace));
                                  EXPECT_TRUE(repo.State().Enabled("Panel1"));
                                  EXPECT_TRUE(repo.State().Visible("Button1"));
                              },
                              2});
    EXPECT_EQ(repo.Show(show), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(759)});
    EXPECT_EQ(repoView.execs, 2);
}

}  // namespace
}  // namespace entrytest
