// The repo order dialog's model over fake controls and a scripted view, on
// the two repo markets of RepoMarket.h (and a second account ALFA-02). What
// it sends is read back through the simulator's catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <tuple>
#include <utility>

#include "core/EditNumber.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "market/ExternStatus.h"
#include "market/Valuation.h"
#include "orders/model/EntryEdits.h"
#include "orders/model/RepoDlgModel.h"
#include "tests/orders/DirectEntry.h"
#include "tests/orders/RepoEntry.h"
#include "tests/orders/RepoMarket.h"

namespace entrytest {
namespace {

TEST_F(RepoEntry, AnOrdinaryRepoOrderGoesOutWithThePricesItShows) {
    TypeRepo();
    ASSERT_EQ(repo.Show(NewRepo()), 1);
    EXPECT_EQ(r.OpnPrice.text, "100.00");
    EXPECT_EQ(r.ClsPrice.text, "100.85");
    EXPECT_EQ(r.RealRepoTax.text, "10.008065");
    EXPECT_EQ(r.RepoInterval.text, "31");
    EXPECT_EQ(r.Yield.text, "10.0081 %") << "the yield of the close price computed, not of none";
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.type, 77);
    EXPECT_EQ(sent.gid, RepoOrders);
    EXPECT_EQ(sent.Int("Direction"), 0);
    EXPECT_EQ(sent.Real("Price"), 100.0);
    EXPECT_EQ(sent.Int("Quantity"), 1000);
    EXPECT_EQ(sent.Real("ClosePrice"), 100.85);
    EXPECT_EQ(sent.Int("CloseDate"), 2025 << 16 | 4 << 8 | 14);
    EXPECT_EQ(sent.Real("RepoTax"), 10.0);
    EXPECT_EQ(sent.Int("ToFirmId"), Beta);
    EXPECT_EQ(sent.Int("TrdAccId"), AlfaRepo);
    EXPECT_EQ(sent.Real("VolContr"), 100000.0);
    EXPECT_EQ(sent.Real("CloseVolume"), 100850.0);
    EXPECT_EQ(sent.Int("CollInstrId"), 0);
    EXPECT_EQ(sent.Int("MO"), 0);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlCreateRepoOrder);
    EXPECT_EQ(orderHost.log[0].closeDate, 2025 << 16 | 4 << 8 | 14);
    EXPECT_EQ(orderHost.log[0].firmWith, "BETA");
    EXPECT_FALSE(busy.Busy());
}

// A new order starts without the yield of the order before it: nothing of
// it is entered yet.
TEST_F(RepoEntry, ANewOrderShowsNoYieldOfTheOneBefore) {
    TypeRepo();
    ASSERT_EQ(repo.Show(NewRepo()), 1);
    ASSERT_EQ(r.Yield.text, "10.0081 %");
    std::string shown = "-";
    repoView.steps.push_back({[this, &shown] { shown = r.Yield.text; }, 2});
    EXPECT_EQ(repo.Show(NewRepo()), 2);
    EXPECT_EQ(shown, "");
}

// A repo order entered for a transit order names it: the number travels in
// the limit order dialog's hidden edit, which the repo order's field reads;
// the next order, entered for none, names none.
TEST_F(RepoEntry, ARepoOrderForATransitOrderNamesItAndTheNextNone) {
    TOrderEntry entry;
    entry.instrumentId = Kztk;
    entry.transitId = 4321;
    entry.trdAccId = AlfaRepo;
    TypeRepo();
    ASSERT_EQ(repo.Show(entry), 1);
    EXPECT_EQ(controls.Tran.text, "4321") << "the decimal text, without blanks";
    TypeRepo();
    ASSERT_EQ(repo.Show(NewRepo()), 1);
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(Decode(creates[0]).Int("Tran"), 4321);
    EXPECT_EQ(Decode(creates[1]).Int("Tran"), 0);
}

// The open price goes out as the market price and the support coefficient
// give it and is shown with the instrument's decimals; the close price grows
// from it rounded, and the real rate shows what that makes of it.
TEST_F(RepoEntry, TheOpenPriceGoesOutAsComputedAndIsShownRounded) {
    struct Case {
        double market;
        const char* day;
        const char* shown;
        double close;
        const char* real;
    };
    // A market price on an exact binary tie, and one with a decimal more
    // than the instrument shows.
    for (const Case& c : {Case{100.125, "13", "100.12", 100.95, "10.024969"},
                          Case{100.1256, "14", "100.13", 100.98, "10.047252"}}) {
        Change(221, Kztk, 48, {{"Spare8", c.market}});
        TypeRepo([this, &c] {
            r.Day.SetText(c.day);
            repo.DayChange();
        });
        ASSERT_EQ(repo.Show(NewRepo()), 1) << c.market;
        EXPECT_EQ(r.OpnPrice.text, c.shown) << c.market;
        EXPECT_EQ(r.RealRepoTax.text, c.real) << c.market;
        const SentItem sent = Decode(Creates().at(0));
        EXPECT_EQ(sent.Real("Price"), c.market);
        EXPECT_EQ(sent.Real("ClosePrice"), c.close);
    }
}

struct RefusalCase {
    const char* name;
    std::function<void(RepoFakes&, TRepoDlgModel&)> change;
    int text;  // a message number; 0: `own`
    const char* own;
    const char* focus;  // "": the focus stays
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RepoRefusals : public RepoEntry, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RepoRefusals, ShowTheMessageFocusTheEditAndSendNothing) {
    const RefusalCase& c = GetParam();
    TypeRepo([this, &c] {
        c.change(r, repo);
        repoView.focus.clear();
    });
    EXPECT_EQ(repo.Show(NewRepo()), 2) << "shown again, then cancelled";
    const std::vector<std::string> shown = Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.text ? Str(c.text) : std::string(c.own));
    if (*c.focus == 0) {
        EXPECT_TRUE(repoView.focus.empty()) << "the focus stays";
    } else {
        ASSERT_FALSE(repoView.focus.empty());
        EXPECT_EQ(repoView.focus.back().substr(0, std::string(c.focus).size()), c.focus);
    }
    EXPECT_TRUE(Creates().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Repo, RepoRefusals,
    ::testing::Values(
        RefusalCase{"NoDirection", [](RepoFakes& f, TRepoDlgModel&) { f.Direction.SetItemIndex(-1); }, 745, "",
                    "Direction"},
        // Read strictly: "1,5" is no rate (it would read as 15).
        RefusalCase{"RateWithAComma", [](RepoFakes& f, TRepoDlgModel&) { f.RepoTax.SetText("1,5"); }, 769, "",
                    "RepoTax"},
        // An ordinary repo needs its rate and its risk level.
        RefusalCase{"NoRateOnAPlainRepo", [](RepoFakes& f, TRepoDlgModel&) { f.RepoTax.SetText(""); }, 769, "",
                    "RepoTax"},
        RefusalCase{"NoRiskOnAPlainRepo", [](RepoFakes& f, TRepoDlgModel&) { f.RiskLevel.SetText(""); }, 770, "",
                    "RiskLevel"},
        RefusalCase{"RateOutOfRange", [](RepoFakes& f, TRepoDlgModel&) { f.RepoTax.SetText("100"); }, 769, "",
                    "RepoTax"},
        RefusalCase{"RiskWithAnExponent", [](RepoFakes& f, TRepoDlgModel&) { f.RiskLevel.SetText("1e5"); }, 770, "",
                    "RiskLevel"},
        RefusalCase{"NegativeRisk", [](RepoFakes& f, TRepoDlgModel&) { f.RiskLevel.SetText("-1"); }, 770, "",
                    "RiskLevel"},
        RefusalCase{"QuantityBeyond32Bits", [](RepoFakes& f, TRepoDlgModel&) { f.Quantity.SetText("99999999999"); },
                    774, "", "Quantity"},
        RefusalCase{"NoQuantity", [](RepoFakes& f, TRepoDlgModel&) { f.Quantity.SetText("0"); }, 763, "", "Quantity"},
        RefusalCase{"NoAccount", [](RepoFakes&, TRepoDlgModel& m) { m.TrdAccChange(-1); }, 759, "", "TrdAcc"},
        RefusalCase{"NoFirm", [](RepoFakes&, TRepoDlgModel& m) { m.FirmChange(-1); }, 741, "", "Firm"},
        // A close date of no calendar: the message, the focus stays.
        RefusalCase{"CloseOnNoDay",
                    [](RepoFakes& f, TRepoDlgModel&) {
                        f.Day.SetText("31");
                        f.Month.SetText("4");
                    },
                    766, "", ""},
        RefusalCase{"CloseOnTheTradingDate",
                    [](RepoFakes& f, TRepoDlgModel&) {
                        f.Day.SetText("14");
                        f.Month.SetText("3");
                    },
                    766, "", "Day"},
        // 29 February of a leap year the trading date's next twelve months
        // do not hold: the date is said, the focus stays.
        RefusalCase{"CloseOnALeapDayBeyondTheYear",
                    [](RepoFakes& f, TRepoDlgModel&) {
                        f.Day.SetText("29");
                        f.Month.SetText("2");
                        f.Year.SetText("2028");
                    },
                    766, "", ""},
        RefusalCase{"CloseTooPrecise", [](RepoFakes& f, TRepoDlgModel&) { f.ClosePrice.SetText("100.123456"); }, 768,
                    "", "ClosePrice"}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks may stand anywhere among the digits of the prices and the
// quantity: they are skipped, and the order goes out with the number the
// digits make.
TEST_F(RepoEntry, BlanksAmongTheDigitsAreSkipped) {
    struct Case {
        const char* edit;
        const char* typed;
        const char* field;
        double sent;
    };
    for (const Case& c : {Case{"Quantity", "12 34", "Quantity", 1234}, Case{"Quantity", "1 0 00", "Quantity", 1000},
                          Case{"ClosePrice", "1 00.9", "ClosePrice", 100.9}, Case{"RepoTax", "1 0", "RepoTax", 10}}) {
        SCOPED_TRACE(c.typed);
        TypeRepo([this, &c] {
            const std::string name = c.edit;
            fakes::Edit& edit = name == "Quantity" ? r.Quantity : name == "RepoTax" ? r.RepoTax : r.ClosePrice;
            edit.SetText(c.typed);
        });
        ASSERT_EQ(repo.Show(NewRepo()), 1) << ::testing::PrintToString(Boxes());
        const auto creates = Creates();
        ASSERT_FALSE(creates.empty());
        const SentItem sent = Decode(creates.back());
        if (std::string(c.field) == "Quantity") {
            EXPECT_EQ(sent.Int(c.field), c.sent);
        } else {
            EXPECT_EQ(sent.Real(c.field), c.sent);
        }
    }
}

// The instrument's repo command opens on the side the last caller chose,
// whether or not an order followed.
TEST_F(RepoEntry, TheRepoCommandOpensOnTheLastCallersSide) {
    struct Step {
        int direction;  // of the caller; -2: the repo command
        bool sent;  // a buy typed and sent; else the form is cancelled
        int shown;  // the side a cancelled form opened on
    };
    for (const auto& steps : {std::vector<Step>{{1, false, 1}, {-2, false, 1}},
                              std::vector<Step>{{0, true, 0}, {-2, false, 0}, {-1, false, -1}, {-2, false, -1}}}) {
        for (const Step& step : steps) {
            int shown = -3;
            if (step.sent) TypeRepo();
            else repoView.steps.push_back({[this, &shown] { shown = r.Direction.ItemIndex(); }, 2});
            TOrderEntry entry;
            entry.instrumentId = Kztk;
            entry.direction = step.direction < -1 ? -1 : step.direction;
            entry.keepDirection = step.direction == -2;
            EXPECT_EQ(repo.Show(entry), step.sent ? 1 : 2);
            if (!step.sent) {
                EXPECT_EQ(shown, step.shown) << "caller " << step.direction;
            }
        }
    }
}

// A new order from a quotation takes the price its line shows: a
// market-price quotation shows none, and the dialog starts from its "-".
TEST_F(RepoEntry, AnOrderFromAQuotationStartsFromThePriceItsLineShows) {
    Create(2203, 2301, 31, {{"Price", 12.5}, {"BuyVolume", 100}, {"SellVolume", 0}, {"IsMarket", 0}});
    Create(2203, 2302, 31, {{"Price", 12.5}, {"BuyVolume", 0}, {"SellVolume", 100}, {"IsMarket", 1}});
    for (const auto& [quote, price, direction] :
         {std::tuple{2301u, "12.50", 1}, std::tuple{2302u, "-", 0}}) {
        std::string shown;
        int side = -2;
        repoView.steps.push_back({[this, &shown, &side] {
                                      shown = r.OpenPrice.text;
                                      side = r.Direction.ItemIndex();
                                  },
                                  2});
        TOrderEntry entry;
        entry.instrumentId = Kztk7;
        entry.quoteId = quote;
        EXPECT_EQ(repo.Show(entry), 2);
        EXPECT_EQ(shown, price) << quote;
        EXPECT_EQ(side, direction) << quote;
    }
}

// The date check of the dialogs' OK takes 29 February only in a leap year
// whose 29 February lies within the twelve months after the trading date.
TEST(DateCheck, A29FebruaryNeedsALeapYearWithinTheTradingYear) {
    struct Case {
        std::int32_t trade;
        const char* day;
        const char* year;
        bool good;
    };
    constexpr std::int32_t march2025 = 2025 << 16 | 3 << 8 | 14, march2027 = 2027 << 16 | 3 << 8 | 1;
    for (const Case c : {Case{march2025, "29", "2028", false}, Case{march2027, "29", "2028", true},
                         Case{march2027, "29", "2027", false}, Case{march2025, "28", "2028", true},
                         Case{march2027, "30", "2028", false}}) {
        fakes::Edit year, month, day;
        year.SetText(c.year);
        month.SetText("2");
        day.SetText(c.day);
        EXPECT_EQ(entryedits::GoodDate(&year, &month, &day, c.trade), c.good) << c.day << ".02." << c.year << " on " << c.trade;
    }
}

// The opening leg's volume is VolContr's: the form's own volume edit stays
// hidden, so no second, always empty "Opening volume" is shown or tabbed to.
TEST_F(RepoEntry, TheOpeningVolumeIsShownOnce) {
    for (const std::uint32_t instrument : {Kztk, Kztk7}) {
        repoView.steps.push_back({[this] {
                                      EXPECT_FALSE(repo.State().Visible("OpenVolume"));
                                      EXPECT_FALSE(repo.State().Visible("L_OpenVolume"));
                                      EXPECT_TRUE(repo.State().Visible("VolContr"));
                                  },
                                  2});
        repo.Show(NewRepo(instrument));
    }
    EXPECT_EQ(repoView.execs, 2);
}

// The currency is not the user's to choose on either market, and the open
// price is captioned as one on both (an automatic repo's holds its rate).
TEST_F(RepoEntry, TheCurrencyIsNotChosenAndTheOpenPriceIsCaptionedAsOne) {
    for (const std::uint32_t instrument : {Kztk, Kztk7}) {
        repoView.steps.push_back({[this] {
                                      EXPECT_FALSE(repo.State().Enabled("CurrGrp"));
                                      EXPECT_EQ(repo.State().Caption("L_OpenPrice"), Str(352));
                                  },
                                  2});
        repo.Show(NewRepo(instrument));
    }
    EXPECT_EQ(repoView.execs, 2);
}

// The closing leg's volume is the contract's: the quantity at the close
// price, whatever the instrument's lot multiplier does to the opening leg's.
TEST_F(RepoEntry, TheCloseVolumeIsTheQuantityAtTheClosePrice) {
    Change(221, Kztk, 48, {{"Atom", 2}});
    TypeRepo();
    ASSERT_EQ(repo.Show(NewRepo()), 1);
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Real("VolContr"), 200000.0);
    EXPECT_EQ(sent.Real("CloseVolume"), 100850.0);
}

// The multiple is judged on the number the quantity's text starts with,
// before the text itself is.
TEST_F(RepoEntry, AQuantityNotAMultipleOfTheNominalIsRefused) {
    Change(221, Kztk, 48, {{"Nominal", 100.0}});
    const std::pair<const char*, std::string> cases[] = {{"150", "Количество не кратно номиналу"},
                                                         {"150x", "Количество не кратно номиналу"},
                                                         {"-150", "Количество не кратно номиналу"},
                                                         {"200.5", Str(774)}};
    for (const auto& [typed, shown] : cases) {
        const std::string text = typed;
        TypeRepo([this, text] { r.Quantity.SetText(text); });
        EXPECT_EQ(repo.Show(NewRepo()), 2) << typed;
        EXPECT_EQ(Boxes(), std::vector<std::string>{shown}) << typed;
        EXPECT_TRUE(Creates().empty());
    }
}

// A quantity typed with a minus gives an opening volume with a minus, not
// the volume of the four thousand million pieces its bits would make.
TEST_F(RepoEntry, ANegativeQuantityGivesANegativeVolume) {
    TypeRepo(
        [this] {
            r.Quantity.SetText("-10");
            repo.QuantityChange();
            EXPECT_EQ(r.VolContr.text, "-1 000.00");
        },
        2);
    repo.Show(NewRepo());
    EXPECT_EQ(repoView.execs, 1);
}

// A netting instrument's prices follow its pledge's valuation, also when
// that comes to 0: the pledge is then refused, and the prices show the 0
// rather than the last pledge's.
TEST_F(RepoEntry, ANettingPledgeValuedAtZeroStillMovesThePrices) {
    CreatePledgeBonds();
    // A margin bond valued for the ordinary repo's sector at its average
    // price of 100.
    constexpr std::uint32_t BondN = 1516;
    Create(11, 9003, 84, {{"NGroup", 7}, {"Nway", 2}, {"Rdays", 1}, {"SectorId", 210}, {"GroupId", 0}});
    Create(421, BondN, 48,
           {{"Name", "BONDN"}, {"State", 3}, {"VisualPrecision", 4}, {"Atom", 1}, {"Kurs", 1.0}, {"KorrSwiftCnt", 1.0},
            {"KorrSwiftPrc", 1.0}, {"AverPrice", 100.0}, {"MarketGroupI", 7}, {"MarzhEnbd", 1},
            {"CloseDate", 2025 << 16 | 6 << 8 | 22}});
    RebuildValuationTable(CurrentSession()->RootGroups);
    Change(221, Kztk, 48, {{"RepoNetting", 1}});
    repoView.steps.push_back({[this] {
                                  r.Quantity.SetText("1000");
                                  repo.QuantityChange();
                                  repo.NinsChange(PledgeIndex(BondN));
                                  EXPECT_EQ(r.MarktPrice.text, "100.0000");
                                  Change(421, BondN, 48, {{"AverPrice", 0.0}});
                                  repo.NinsChange(PledgeIndex(BondN));
                                  EXPECT_EQ(r.MarktPrice.text, "0.0000");
                                  EXPECT_EQ(r.MarketPrice.text, "Wrong instrument");
                                  EXPECT_EQ(r.ZalogCnt.text, "0");
                              },
                              2});
    repo.Show(NewRepo());
    EXPECT_EQ(repoView.execs, 1);
}

// A sell of 100 KZTK_7 at the rate of 12.5 %, without a pledge, as it goes
// out: no firm on an automatic market, and without a pledge the contract's
// volume opens and closes it.
void ExpectAutomaticSell(const SentItem& sent) {
    EXPECT_EQ(sent.Int("Direction"), 1);
    EXPECT_EQ(sent.Real("Price"), 12.5);
    EXPECT_EQ(sent.Real("ClosePrice"), 12.5);
    EXPECT_EQ(sent.Int("CloseDate"), 2025 << 16 | 3 << 8 | 21);
    EXPECT_EQ(sent.Real("VolContr"), 100.0);
    EXPECT_EQ(sent.Real("CloseVolume"), 100.0);
    EXPECT_EQ(sent.Int("CollInstrId"), 0);
    EXPECT_EQ(sent.Int("ZalogCnt"), 0);
    EXPECT_EQ(sent.Int("ToFirmId"), 0);
}

// On an automatic-repo market the price is the rate, the close date the
// term's working day, and a sell carries no pledge.
TEST_F(RepoEntry, AnAutomaticRepoSellCarriesTheRateAndNoPledge) {
    repoView.steps.push_back({[this] {
        EXPECT_EQ(r.Day.text, "21") << "the trading date and 7 days";
        EXPECT_TRUE(repo.AvtRepo());
        r.Direction.SetItemIndex(1);
        repo.DirectionClick();
        r.OpenPrice.SetText("12.5");
        repo.OpenPriceChange();
        r.Quantity.SetText("100");
        repo.QuantityChange();
        repo.TrdAccChange(IndexOf(repo.Accounts(), "ALFA-01"));
    }});
    ASSERT_EQ(repo.Show(NewRepo(Kztk7)), 1);
    EXPECT_FALSE(repo.State().Visible("ZalogBox"));
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.gid, AutoOrders);
    ExpectAutomaticSell(sent);
}

// The side chosen colours the price, the volume, the quantity and the
// instrument's heading: green for a buy, red for a sell, the window's text
// colour with none.
TEST_F(RepoEntry, TheSideColoursTheFiguresAndTheHeading) {
    const std::pair<int, std::uint32_t> sides[] = {
        {0, entrycolors::Green}, {1, entrycolors::Red}, {-1, entrycolors::WindowText}};
    repoView.steps.push_back({[this, &sides] {
                                  for (const auto& [side, colour] : sides) {
                                      r.Direction.SetItemIndex(side);
                                      repo.DirectionClick();
                                      for (const char* name : {"OpenPrice", "VolContr", "Quantity"})
                                          EXPECT_EQ(repo.State().Get(name).color, std::optional<std::uint32_t>(colour))
                                              << name << " " << side;
                                      EXPECT_EQ(repo.State().Get("Instrument").background,
                                                std::optional<std::uint32_t>(colour))
                                          << side;
                                      EXPECT_EQ(repo.State().Get("Instrument").color,
                                                std::optional<std::uint32_t>(entrycolors::White))
                                          << side;
                                  }
                              },
                              2});
    repo.Show(NewRepo());
    EXPECT_EQ(repoView.execs, 1);
}

TEST_F(RepoEntry, AnAutomaticRepoBuyWithoutAPledgeIsRefused) {
    repoView.steps.push_back({[this] {
        r.Direction.SetItemIndex(0);
        repo.DirectionClick();
        r.OpenPrice.SetText("12.5");
        repo.OpenPriceChange();
        r.Quantity.SetText("100");
        repo.TrdAccChange(0);
    }});
    EXPECT_EQ(repo.Show(NewRepo(Kztk7)), 2);
    EXPECT_TRUE(repo.State().Visible("ZalogBox"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Неверный залоговый инструмент"});
    EXPECT_EQ(r.MarketPrice.text, "Wrong instrument");
    EXPECT_TRUE(Creates().empty());
}

// The pledge follows the quantity whether its box shows or not: an
// automatic repo turned to a sell and given another quantity goes out with
// the volume of the pledge that quantity needs (the pledge itself, hidden,
// goes with none).
TEST_F(RepoEntry, ThePledgeFollowsTheQuantityShownOrNot) {
    CreatePledgeBonds();
    repoView.steps.push_back({[this] {
        TypeAutomatic(0, "100");
        repo.NinsChange(PledgeIndex(Bond100));
        EXPECT_EQ(r.ZalogCnt.text, "1");
        r.Direction.SetItemIndex(1);
        repo.DirectionClick();
        EXPECT_FALSE(repo.State().Visible("ZalogBox"));
        r.Quantity.SetText("1000");
        repo.QuantityChange();
        EXPECT_EQ(r.ZalogCnt.text, "10");
        EXPECT_EQ(r.VolContr.text, "1 000.00");
    }});
    ASSERT_EQ(repo.Show(NewRepo(Kztk7)), 1) << ::testing::PrintToString(Boxes());
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Real("VolContr"), 1000.0);
    EXPECT_EQ(sent.Int("CollInstrId"), 0);
    EXPECT_EQ(sent.Int("ZalogCnt"), 0);
}

struct PledgeCountCase {
    const char* name;
    //! Changes of the market before the dialog opens.
    std::function<void()> market;
    const char* quantity;
    std::uint32_t pledge;
    int count;
};

void PrintTo(const PledgeCountCase& c, std::ostream* os) { *os << c.name; }

class PledgeCounts : public RepoEntry, public ::testing::WithParamInterface<PledgeCountCase> {};

// The pledge chosen goes out, valued by the row's own instrument, with the
// count of pieces that covers the contract's amount.
TEST_P(PledgeCounts, GoOutWithThePledgeChosen) {
    const PledgeCountCase& c = GetParam();
    CreatePledgeBonds();
    c.market();
    repoView.steps.push_back({[this, &c] {
        TypeAutomatic(0, c.quantity);
        repo.NinsChange(PledgeIndex(c.pledge));
        EXPECT_EQ(r.ZalogCnt.text, std::to_string(c.count));
    }});
    ASSERT_EQ(repo.Show(NewRepo(Kztk7)), 1) << ::testing::PrintToString(Boxes());
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Int("CollInstrId"), c.pledge);
    EXPECT_EQ(sent.Int("ZalogCnt"), c.count);
}

constexpr std::uint32_t Twin = 1515;

INSTANTIATE_TEST_SUITE_P(
    Repo, PledgeCounts,
    ::testing::Values(
        // The amount as it is: 1 000.7 at 100 a piece takes 11 pieces, not
        // the 10 of its whole part.
        PledgeCountCase{"TheAmountAsItIs", [] { EntryMarket::Change(321, Kztk7, 48, {{"KorrSwiftCnt", 1.0007}}); },
                        "1000", Bond100, 11},
        // Two pledges of one short name: the second, at 50 a piece, is
        // valued and sent as itself, not as the first of that name.
        PledgeCountCase{"TheRowsOwnInstrumentWhateverItsName",
                        [] {
                            EntryMarket::Create(421, Twin, 48,
                                                {{"Name", "BOND100"}, {"State", 3}, {"VisualPrecision", 4},
                                                 {"Atom", 1}, {"Kurs", 1.0}, {"KorrSwiftCnt", 1.0},
                                                 {"KorrSwiftPrc", 1.0}, {"AverPrice", 50.0}, {"MarketGroupI", 5},
                                                 {"CloseDate", 2025 << 16 | 6 << 8 | 22}, {"StopDate", 0}});
                            RebuildValuationTable(CurrentSession()->RootGroups);
                        },
                        "100", Twin, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// An instrument that shows six decimals takes its own close price: the
// base currency's four decimals hold where the instrument shows fewer.
TEST_F(RepoEntry, AnInstrumentOfSixDecimalsTakesItsOwnClosePrice) {
    Change(221, Kztk, 48, {{"VisualPrecision", 6}, {"Spare8", 100.123457}});
    TypeRepo();
    ASSERT_EQ(repo.Show(NewRepo()), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(DecimalsOf(r.ClsPrice.text), 6);
    EXPECT_EQ(Creates().size(), 1u);
}

// The repo's term written by the program leaves the close date; typed, it
// sets it: 7 days from the trading date 14.03.2025.
TEST_F(RepoEntry, TheTermTypedSetsTheCloseDate) {
    repoView.steps.push_back({[this] {
                                  r.Day.SetText("14");
                                  r.Month.SetText("4");
                                  r.Year.SetText("2025");
                                  r.RepoInterval.SetText("7");
                                  repo.RepoIntervalChange();
                                  EXPECT_EQ(r.Day.text, "14") << "a term written by the program";
                                  repo.SetFocused("RepoInterval");
                                  repo.RepoIntervalChange();
                                  EXPECT_EQ(r.Day.text, "21");
                                  EXPECT_EQ(r.Month.text, "3");
                                  // The term is the whole number the text
                                  // starts with; one that carries the date
                                  // off the calendar makes no date.
                                  struct Term {
                                      const char* typed;
                                      const char* day;
                                      const char* month;
                                      const char* year;
                                  };
                                  const Term terms[] = {{"+7", "21", "3", "2025"},   {"-7", "7", "3", "2025"},
                                                        {"1 5", "15", "3", "2025"},  {"10x", "24", "3", "2025"},
                                                        {"x", "14", "3", "2025"},    {"366", "15", "3", "2026"},
                                                        {"3000000", nullptr, "", ""}, {"999999999", nullptr, "", ""}};
                                  for (const Term& t : terms) {
                                      r.Day.SetText("1");
                                      r.Month.SetText("1");
                                      r.Year.SetText("2030");
                                      r.RealRepoTax.SetText("");
                                      r.RepoInterval.SetText(t.typed);
                                      repo.RepoIntervalChange();
                                      if (!t.day) {
                                          EXPECT_EQ(r.RealRepoTax.text, "Wrong date") << t.typed;
                                          EXPECT_EQ(r.Year.text, "2030") << t.typed;
                                          continue;
                                      }
                                      EXPECT_EQ(r.Day.text + "." + r.Month.text + "." + r.Year.text,
                                                std::string(t.day) + "." + t.month + "." + t.year)
                                          << t.typed;
                                  }
                              },
                              2});
    repo.Show(NewRepo());
    EXPECT_EQ(repoView.execs, 1);
}

// A new order's day and month move the focus on as the user types them;
// the dates the program writes (a typed term's, a loaded order's) leave
// the focus where it is, so that a term of two digits can be typed.
TEST_F(RepoEntry, TheDayAndMonthTypedMoveTheFocusOn) {
    struct Typing {
        const char* focused;  // the edit that has the focus
        bool month;           // the month's edit changes, else the day's
        const char* text;
        const char* moved;  // the edit that takes the focus; "" none
    };
    const Typing typings[] = {
        {"Day", false, "12", "Month"},         {"Day", false, "3", ""},          {"Day", false, "4", "Month"},
        {"Month", true, "1", ""},              {"Month", true, "2", "Year"},     {"Month", true, "10", "Year"},
        {"RepoInterval", false, "21", ""},     {"RepoInterval", true, "12", ""}, {"", false, "21", ""},
        {"", true, "12", ""}};
    repoView.steps.push_back({[this, &typings] {
                                  for (const Typing& t : typings) {
                                      repoView.focus.clear();
                                      repo.SetFocused(t.focused);
                                      (t.month ? r.Month : r.Day).SetText(t.text);
                                      if (t.month)
                                          repo.MonthChange();
                                      else
                                          repo.DayChange();
                                      const std::vector<std::string> moved =
                                          *t.moved ? std::vector<std::string>{t.moved} : std::vector<std::string>{};
                                      EXPECT_EQ(repoView.focus, moved) << t.focused << " " << t.text;
                                  }
                              },
                              2});
    repo.Show(NewRepo());
    EXPECT_EQ(repoView.execs, 1);
}

// The quantity entered and left: a text of digits and blanks, wherever the
// blanks stand, is taken (plain when entered, "0" as nothing; grouped when
// left); any other text, or a count past the quantities' range, is refused
// with the volume's message and kept.
TEST_F(RepoEntry, TheQuantityTakesDigitsAndBlanks) {
    struct Case {
        const char* typed;
        const char* entered;
        const char* left;  // nullptr: refused
    };
    const Case cases[] = {
        {"12 34", "1234", "1 234"},
        {"1234", "1234", "1 234"},
        {"0", "", "0"},
        {"3 000 000 000", "3000000000", "3 000 000 000"},
        {"5 000 000 000", "5 000 000 000", nullptr},
        {"1e5", "1e5", nullptr},
        {"-5", "-5", nullptr},
        {"1.5", "1.5", nullptr},
    };
    repoView.steps.push_back({[this, &cases] {
                                  for (const Case& c : cases) {
                                      r.Quantity.SetText(c.typed);
                                      repo.QuantityEnter();
                                      EXPECT_EQ(r.Quantity.text, c.entered) << c.typed;
                                      r.Quantity.SetText(c.typed);
                                      const std::optional<TCheckFailure> failure = repo.QuantityExit();
                                      if (!c.left) {
                                          ASSERT_TRUE(failure) << c.typed;
                                          EXPECT_EQ(failure->text, Str(774)) << c.typed;
                                          EXPECT_EQ(failure->focus, "Quantity") << c.typed;
                                          EXPECT_EQ(r.Quantity.text, c.typed) << "kept";
                                      } else {
                                          EXPECT_FALSE(failure) << c.typed;
                                          EXPECT_EQ(r.Quantity.text, c.left) << c.typed;
                                      }
                                  }
                              },
                              2});
    repo.Show(NewRepo());
    EXPECT_EQ(repoView.execs, 1);
}

// Leaving a price-like edit: a text that is no number is refused with the
// price's message (the edit focused again in a new order, its text
// selected); a number of the base currency is shown with the instrument's
// decimals, one of the trading currency as typed. Entering one trims a
// number without a minus.
TEST_F(RepoEntry, LeavingAPriceLikeEditShowsItsNumberAsAPrice) {
    using Exit = std::optional<TCheckFailure> (TRepoDlgModel::*)();
    struct Case {
        fakes::Edit RepoFakes::*edit;
        Exit exit;
        int currency;
        const char* typed;
        const char* shown;  // nullptr: refused
        const char* focus;
    };
    const Case cases[] = {
        {&RepoFakes::OpenPrice, &TRepoDlgModel::OpenPriceExit, 0, "12.34567", "12.35", ""},
        {&RepoFakes::OpenPrice, &TRepoDlgModel::OpenPriceExit, 1, "12.34567", "12.34567", ""},
        {&RepoFakes::OpenPrice, &TRepoDlgModel::OpenPriceExit, 0, "-12", nullptr, "OpenPrice"},
        {&RepoFakes::ClosePrice, &TRepoDlgModel::ClosePriceExit, 0, "", "0.00", ""},
        {&RepoFakes::RepoTax, &TRepoDlgModel::RepoTaxExit, 0, "-1.5", "-1.50", ""},
        {&RepoFakes::RepoTax, &TRepoDlgModel::RepoTaxExit, 0, "1,5", nullptr, "RepoTax"},
        {&RepoFakes::RiskLevel, &TRepoDlgModel::RiskLevelExit, 0, "5.125", "5.12", ""},
        {&RepoFakes::RiskLevel, &TRepoDlgModel::RiskLevelExit, 0, "-1", nullptr, "RiskLevel"},
        {&RepoFakes::SupportKoeff, &TRepoDlgModel::SupportKoeffExit, 0, "-3", "-3.00", ""},
        {&RepoFakes::SupportKoeff, &TRepoDlgModel::SupportKoeffExit, 0, "1,5", nullptr, "SupportKoeff"},
        // Blanks among the digits are skipped, as the order's checks read them.
        {&RepoFakes::ClosePrice, &TRepoDlgModel::ClosePriceExit, 0, "1 0", "10.00", ""},
        {&RepoFakes::RepoTax, &TRepoDlgModel::RepoTaxExit, 0, "1 0", "10.00", ""},
    };
    repoView.steps.push_back({[this, &cases] {
                                  for (const Case& c : cases) {
                                      r.CurrGrp.SetItemIndex(c.currency);
                                      (r.*c.edit).SetText(c.typed);
                                      const std::optional<TCheckFailure> failure = (repo.*c.exit)();
                                      if (!c.shown) {
                                          ASSERT_TRUE(failure) << c.typed;
                                          EXPECT_EQ(failure->text, Str(768)) << c.typed;
                                          EXPECT_EQ(failure->focus, c.focus) << c.typed;
                                          EXPECT_TRUE(failure->select) << c.typed;
                                          EXPECT_EQ((r.*c.edit).text, c.typed) << "kept";
                                      } else {
                                          EXPECT_FALSE(failure) << c.typed;
                                          EXPECT_EQ((r.*c.edit).text, c.shown) << c.typed;
                                      }
                                  }
                                  r.CurrGrp.SetItemIndex(0);
                                  const std::pair<const char*, const char*> entered[] = {
                                      {"1.50", "1.5"}, {"-1.50", "-1.50"}, {"0", ""}};
                                  for (const auto& [typed, trimmed] : entered) {
                                      r.RepoTax.SetText(typed);
                                      repo.TrimEnter(&r.RepoTax);
                                      EXPECT_EQ(r.RepoTax.text, trimmed) << typed;
                                  }
                              },
                              2});
    repo.Show(NewRepo());
    EXPECT_EQ(repoView.execs, 1);
}

// The rate's edit shares the open price's change handler, whoever writes
// it: the close price follows the rate at once; the real rate follows on
// entering and leaving the edit, a rate told wrong included. The support
// factor raises the open price as it is typed, and a text that is no number
// is told at once. The real rate's field tells a close date that cannot be
// built.
TEST_F(RepoEntry, TheRateAndTheSupportFactorMoveThePricesAsTheyAreTyped) {
    TypeRepo(
        [this] {
            r.RealRepoTax.SetText("");
            r.RepoTax.SetText("20");
            repo.RepoTaxChange();
            EXPECT_EQ(r.ClsPrice.text, "101.70") << "a rate written by the program";
            EXPECT_EQ(r.RealRepoTax.text, "") << "the real rate waits for the edit's entry or exit";
            r.RepoTax.SetText("20.0");
            repo.RepoTaxEnter();
            EXPECT_EQ(r.RepoTax.text, "20");
            EXPECT_EQ(r.RealRepoTax.text, "20.016129");
            r.RealRepoTax.SetText("");
            r.RepoTax.SetText("1,5");
            const std::optional<TCheckFailure> failure = repo.RepoTaxExit();
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->text, Str(768));
            EXPECT_NE(r.RealRepoTax.text, "") << "computed after the refusal too";
            r.RepoTax.SetText("20");
            repo.RepoTaxExit();

            r.SupportKoeff.SetText("2");
            repo.SupportKoeffChange();
            EXPECT_EQ(r.OpnPrice.text, "102.00");
            EXPECT_TRUE(Boxes().empty());
            repoView.focus.clear();
            r.SupportKoeff.SetText("2x");
            repo.SupportKoeffChange();
            const std::vector<std::string> boxes = Boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], Str(771));
            ASSERT_EQ(repoView.focus.size(), 1u);
            EXPECT_EQ(repoView.focus[0], "SupportKoeff selected");
            EXPECT_EQ(r.OpnPrice.text, "102.00");

            r.Day.SetText("31");
            r.Month.SetText("2");
            repo.MonthChange();
            EXPECT_EQ(r.RealRepoTax.text, "Wrong date");
        },
        2);
    EXPECT_EQ(repo.Show(NewRepo()), 2);
    EXPECT_TRUE(Creates().empty());
}

// The valuation table rebuilt while the dialog is open (a market price
// changed), on either market: the order is refused with the table's message
// and the form set up again (a new order's values typed again); the next OK
// goes through.
TEST_F(RepoEntry, AValuationRebuildUnderTheOpenDialogRefusesOnce) {
    const auto sell = [this] { TypeAutomatic(1, "100"); };
    repoView.steps.push_back({[this, sell] {
        sell();
        mprices.Changed();
    }});
    repoView.steps.push_back({sell});
    ASSERT_EQ(repo.Show(NewRepo(Kztk7)), 1);
    TypeRepo([this] { mprices.Changed(); });
    TypeRepo();
    ASSERT_EQ(repo.Show(NewRepo(Kztk)), 1);
    const std::string changed = "Таблица оценочных цен изменилась. Повторите ввод заявки.";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{changed, changed}));
    EXPECT_EQ(Creates().size(), 2u);
    EXPECT_EQ(repoView.execs, 4);
}

// A refused repo order comes back, after the sending call returned, with
// its own values and account; nothing from the feed meanwhile.
TEST_F(RepoEntry, ARefusedOrderComesBackWithItsOwnValues) {
    protocolHost().mo = true;  // refusals shown: the user here works through the trade library
    TypeRepo();
    waiting().whileOpen = [this] { RefuseFirstCreate(1402); };
    EXPECT_EQ(repo.Show(NewRepo()), 1);
    waiting().whileOpen = nullptr;
    ASSERT_EQ(repoView.posted.size(), 1u);
    EXPECT_TRUE(busy.Busy());
    r.Quantity.SetText("");  // whatever the controls hold meanwhile
    repoView.steps.push_back({[this] {
                                  EXPECT_EQ(r.Quantity.text, "1000");
                                  EXPECT_EQ(TextToFloat(r.RepoTax.text), 10);
                                  EXPECT_EQ(r.Day.text, "14");
                                  EXPECT_EQ(r.Direction.ItemIndex(), 0);
                                  EXPECT_EQ(repo.Accounts().at(static_cast<std::size_t>(repo.AccountIndex())).name,
                                            "ALFA-01");
                              },
                              2});
    repoView.RunPosted();
    EXPECT_EQ(repoView.execs, 2);
    EXPECT_FALSE(busy.Busy());
}

TEST_F(RepoEntry, TheInstrumentGoneUnderTheDialogSendsNothing) {
    TypeRepo([] { EntryMarket::Delete(221, Kztk); });
    EXPECT_EQ(repo.Show(NewRepo()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{WrongIdText()});
    EXPECT_TRUE(Creates().empty());
}

TEST_F(RepoEntry, ANestedCallIsRefused) {
    int nested = -1;
    TypeRepo([this, &nested] { nested = repo.Show(NewRepo()); }, 2);
    EXPECT_EQ(repo.Show(NewRepo()), 2);
    EXPECT_EQ(nested, 2);
    EXPECT_FALSE(busy.Busy());
}

TEST_F(RepoEntry, ConfirmationCancelledShowsTheFormAgain) {
    host.confirm = true;
    repoView.confirmAnswer = 2;
    TypeRepo();
    TypeRepo();
    repoView.whileConfirm = [this] {
        EXPECT_EQ(repo.ConfirmState().Caption("l_price"), Str(352) + "100.00");
        // No price band holds a repo order: the confirmation's warning is
        // empty, not the form's own text about a price beyond its limit.
        EXPECT_EQ(repo.ConfirmState().Get("t_error").caption, std::optional<std::string>(""));
        repoView.confirmAnswer = repoView.confirms == 1 ? 2 : 1;
    };
    ASSERT_EQ(repo.Show(NewRepo()), 1);
    EXPECT_EQ(repoView.confirms, 2);
    EXPECT_EQ(Creates().size(), 1u);
}

// Orders to files: the repo order's record, byte for byte.
TEST_F(RepoEntry, TheSavedOrderRecord) {
    host.toFile = true;
    host.serverDate = 2025 << 16 | 3 << 8 | 14;
    host.serverTime = 10 << 16 | 5 << 8 | 12;
    TypeRepo([this] { r.RiskLevel.SetText("0.5"); });
    ASSERT_EQ(repo.Show(NewRepo()), 1);
    EXPECT_TRUE(Creates().empty());
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(files.path())) written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].filename().string(), std::to_string(host.serverDate) + "_" + std::to_string(host.serverTime));
    std::ifstream in(written[0], std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<unsigned char> golden = {
        0xdd, 0x05, 0x00, 0x00, 0x4b, 0x5a, 0x54, 0x4b, 0,    0,    0,    0,    0,    0,    0,    0,     // 000
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 016
        0,    0,    0,    0,    0,    0,    0,    0,    0x02, 0x01, 0,    0,    0,    0,    0,    0,     // 032
        0,    0,    0x59, 0x40, 0xe8, 0x03, 0,    0,    0,    0,    0,    0,    0,    0x6a, 0xf8, 0x40,  // 048
        0x0e, 0x03, 0xe9, 0x07, 0x0c, 0x05, 0x0a, 0,    0x41, 0x4c, 0x46, 0x41, 0x2d, 0x30, 0x31, 0,     // 064
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 080
        0x42, 0x45, 0x54, 0x41, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 096
        0x66, 0x66, 0x66, 0x66, 0x66, 0x36, 0x59, 0x40, 0x0e, 0x04, 0xe9, 0x07, 0,    0,    0,    0,     // 112
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 128
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x24, 0x40, 0,    0,    0,    0,     // 144
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0xe0, 0x3f, 0,    0,    0,    0,     // 160
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 176
        0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(bytes, golden);
    ASSERT_EQ(orderHost.log.size(), 1u) << "the record is written for a saved order too";
}

// An order whose record cannot be written is not reported saved, nor one
// that cannot go out for want of a connection: the box says so, the form
// comes back with the input, and no record of a made order is logged.
TEST_F(RepoEntry, AnOrderNeitherSavedNorSentSaysSoAndKeepsTheInput) {
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[this] {
             host.toFile = true;
             host.folder = files.path() + "missing/";
         },
         "The order could not be saved to a file"},
        {[this] {
             host.toFile = false;
             host.loggedIn = false;
         },
         TOrderDlgModel::NotConnectedText()}};
    for (const auto& [set, box] : cases) {
        set();
        TypeRepo();
        EXPECT_EQ(repo.Show(NewRepo()), 2) << box;
        EXPECT_EQ(Boxes(), std::vector<std::string>{box});
        EXPECT_TRUE(orderHost.log.empty());
        EXPECT_EQ(r.Quantity.text, "1000");
        EXPECT_TRUE(Creates().empty());
    }
}

// ---- the trade library's entry

TExternRepo ExternRepo(std::uint32_t instrument, int direction) {
    TExternRepo r;
    r.key = 6001;
    r.instrumentId = instrument;
    r.direction = direction;
    r.quantity = 100;
    r.price = 12.5;
    r.account = "ALFA-01";
    r.closeDate = 2025 << 16 | 4 << 8 | 14;
    r.repoTax = 11.25;
    return r;
}

struct ExternRepoCase {
    const char* name;
    std::uint32_t instrument;
    int direction;
    std::function<void(TExternRepo&)> edit;
    int status;  // -1: sent, the server answers
    const char* logged;  // the system log's line, nullptr none
    //! What the order sent carries.
    std::function<void(const SentItem&)> sent = nullptr;
};

void PrintTo(const ExternRepoCase& c, std::ostream* os) { *os << c.name; }

class ExternRepoStatus : public RepoEntry, public ::testing::WithParamInterface<ExternRepoCase> {};

// The entry answers in the order of its steps, and every order that gets
// past the pledge is in the system log with the rate asked, a firm named or
// not. What goes out is what the dialog would send for the same order.
TEST_P(ExternRepoStatus, AnswersInTheOrderOfItsStepsAndLogs) {
    const ExternRepoCase& c = GetParam();
    TExternRepo r = ExternRepo(c.instrument, c.direction);
    if (c.edit) c.edit(r);
    const std::optional<std::int32_t> status = repo.PutExternOrder(r);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(busy.Busy());
    const auto creates = Creates();
    if (c.status < 0) {
        EXPECT_FALSE(status.has_value());
        ASSERT_EQ(creates.size(), 1u);
        const SentItem sent = Decode(creates[0]);
        EXPECT_EQ(sent.Int("MO"), 1);
        EXPECT_EQ(sent.Int("Ord"), 6001);
        EXPECT_EQ(sent.Int("TrdAccId"), AlfaRepo);
        if (c.sent) c.sent(sent);
    } else {
        EXPECT_EQ(status, std::optional<std::int32_t>(c.status));
        EXPECT_TRUE(creates.empty());
    }
    std::vector<std::string> lines;
    for (const std::string& line : log.lines)
        if (line.rfind("Extern repo-order (", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
}

template <class T>
std::function<void(TExternRepo&)> With(T TExternRepo::*member, T value) {
    return [member, value](TExternRepo& r) { r.*member = value; };
}

// An ordinary repo's request closing on the day of no calendar.
void ToBetaOnNoDay(TExternRepo& r) {
    r.firm = "BETA";
    r.closeDate = 2025 << 16 | 2 << 8 | 31;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternRepoStatus,
    ::testing::Values(
        // As the dialog sends it: without a pledge the contract's volume
        // closes it, 100 for 100.
        ExternRepoCase{"AutomaticSellSent", Kztk7, 1, nullptr, -1, "Extern repo-order (Sell KZTK_7, 11.25, 100)",
                       ExpectAutomaticSell},
        ExternRepoCase{"AutomaticZeroRateBeforeTheAccount", Kztk7, 1,
                       [](TExternRepo& r) {
                           r.price = 0;
                           r.account = "NO-SUCH";
                       },
                       esZeroQuantity, nullptr},
        ExternRepoCase{"ZeroQuantityBeforeTheAccount", Kztk, 0,
                       [](TExternRepo& r) {
                           r.quantity = 0;
                           r.account = "NO-SUCH";
                       },
                       esZeroQuantity, nullptr},
        ExternRepoCase{"AccountInOtherLetters", Kztk7, 1, With(&TExternRepo::account, std::string("alfa-01")),
                       esNoAccount, nullptr},
        ExternRepoCase{"AutomaticBuyWithoutPledge", Kztk7, 0, nullptr, esNoPledge, nullptr},
        // The side and the currency each a box of two choices: any other
        // value than 0 is the second.
        ExternRepoCase{"DirectionTwoIsASell", Kztk7, 2, nullptr, -1, "Extern repo-order (Sell KZTK_7, 11.25, 100)",
                       ExpectAutomaticSell},
        ExternRepoCase{"CurrencyTwoIsTheTradingOne", Kztk7, 1, With(&TExternRepo::currency, 2), -1,
                       "Extern repo-order (Sell KZTK_7, 11.25, 100)",
                       [](const SentItem& sent) { EXPECT_EQ(sent.Int("CurrGrp"), 1); }},
        // No order can carry a quantity of the request's that its field does
        // not hold, nor a rate that is no number.
        ExternRepoCase{"NegativeQuantity", Kztk7, 1, With(&TExternRepo::quantity, std::int64_t{-5}), esZeroQuantity,
                       nullptr},
        ExternRepoCase{"QuantityBeyond32Bits", Kztk7, 1, With(&TExternRepo::quantity, std::int64_t{4294967296}),
                       esZeroQuantity, nullptr},
        ExternRepoCase{"RateNotANumber", Kztk, 0, With(&TExternRepo::repoTax, std::nan("")), esZeroQuantity, nullptr},
        // Each rate is written as the instrument shows a price and taken
        // back: 2.675 is shown 2.67 (the binary value lies below the half).
        ExternRepoCase{"RatesAsTheInstrumentShowsThem", Kztk7, 1,
                       [](TExternRepo& r) {
                           r.price = 2.675;
                           r.repoTax = 1.005;
                           r.riskLevel = 12.345678;
                       },
                       -1, "Extern repo-order (Sell KZTK_7, 1.005, 100)",
                       [](const SentItem& sent) {
                           EXPECT_EQ(sent.Real("Price"), 2.67);
                           EXPECT_EQ(sent.Real("RepoTax"), 1.0);
                           EXPECT_EQ(sent.Real("RiskLevel"), 12.35);
                       }},
        // A rate below zero is the server's to judge.
        ExternRepoCase{"AutomaticNegativeRate", Kztk7, 1, With(&TExternRepo::price, -1.5), -1,
                       "Extern repo-order (Sell KZTK_7, 11.25, 100)",
                       [](const SentItem& sent) { EXPECT_EQ(sent.Real("Price"), -1.5); }},
        // A firm named is the counterparty on any market; an automatic repo
        // goes out without one.
        ExternRepoCase{"AutomaticToAFirm", Kztk7, 1, With(&TExternRepo::firm, std::string("BETA")), -1,
                       "Extern repo-order (Sell KZTK_7, 11.25, 100)",
                       [](const SentItem& sent) { EXPECT_EQ(sent.Int("ToFirmId"), RepoBeta); }},
        ExternRepoCase{"AutomaticToAnUnknownFirm", Kztk7, 1, With(&TExternRepo::firm, std::string("GAMMA")), -1,
                       "Extern repo-order (Sell KZTK_7, 11.25, 100)",
                       [](const SentItem& sent) { EXPECT_EQ(sent.Int("ToFirmId"), 0); }},
        // The market's chain prices an ordinary repo to its close date.
        ExternRepoCase{"OrdinaryToAFirm", Kztk, 0, With(&TExternRepo::firm, std::string("BETA")), -1,
                       "Extern repo-order (Buy KZTK, 11.25, 100)",
                       [](const SentItem& sent) {
                           EXPECT_EQ(sent.Int("ToFirmId"), RepoBeta);
                           EXPECT_EQ(sent.Real("Price"), 100.0);
                           EXPECT_EQ(sent.Real("RepoTax"), 11.25);
                           EXPECT_EQ(sent.Real("ClosePrice"), 100.96);
                           EXPECT_EQ(sent.Int("CloseDate"), 2025 << 16 | 4 << 8 | 14);
                           EXPECT_EQ(sent.Real("VolContr"), 10000.0);
                           EXPECT_EQ(sent.Real("CloseVolume"), 10096.0);
                       }},
        ExternRepoCase{"OrdinaryToAnUnknownFirm", Kztk, 0, With(&TExternRepo::firm, std::string("GAMMA")), esNoFirm,
                       "Extern repo-order (Buy KZTK, 11.25, 100)"},
        ExternRepoCase{"OrdinaryWithoutAFirm", Kztk, 0, nullptr, esNoFirm, "Extern repo-order (Buy KZTK, 11.25, 100)"},
        // A close date the dialog would refuse goes out as asked: the
        // server answers it.
        ExternRepoCase{"OrdinaryClosingOnTheTradingDate", Kztk, 0,
                       [](TExternRepo& r) {
                           r.firm = "BETA";
                           r.closeDate = TradeDate;
                       },
                       -1, "Extern repo-order (Buy KZTK, 11.25, 100)",
                       [](const SentItem& sent) { EXPECT_EQ(sent.Int("CloseDate"), TradeDate); }},
        ExternRepoCase{"OrdinaryClosingOnNoDay", Kztk, 0, ToBetaOnNoDay, -1, "Extern repo-order (Buy KZTK, 11.25, 100)",
                       [](const SentItem& sent) {
                           EXPECT_EQ(sent.Int("CloseDate"), 2025 << 16 | 2 << 8 | 31);
                           EXPECT_EQ(sent.Real("Price"), 100.0) << "the market's price";
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// An outside order is answered exactly once: "not carried out" while the
// dialog is open (the user's input stays his and goes out as typed), and
// while nobody is logged in.
TEST_F(RepoEntry, AnOutsideOrderIsNotCarriedOutWhileTheDialogRunsOrNobodyIsLoggedIn) {
    std::optional<std::int32_t> inside;
    TypeRepo([this, &inside] { inside = repo.PutExternOrder(ExternRepo(Kztk7, 1)); });
    ASSERT_EQ(repo.Show(NewRepo()), 1);
    ExpectTheUsersOrderAlone(inside, Creates(), 1000);
    host.loggedIn = false;
    EXPECT_EQ(repo.PutExternOrder(ExternRepo(Kztk7, 1)), std::optional<std::int32_t>(esNotCarriedOut));
    EXPECT_TRUE(Creates().empty());
}

// An ordinary repo whose market gives no price goes out at none: the server
// answers it.
TEST_F(RepoEntry, AnOutsideOrdinaryRepoWithoutAMarketPriceIsSent) {
    Change(221, Kztk, 48, {{"Spare8", 0.0}});
    TExternRepo r = ExternRepo(Kztk, 0);
    r.firm = "BETA";
    EXPECT_FALSE(repo.PutExternOrder(r).has_value());
    ASSERT_EQ(Creates().size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
}

// The firm of a repo with netting is looked up as any other's: none of
// the name asked is refused.
TEST_F(RepoEntry, AnOutsideNettingRepoNeedsItsFirm) {
    Change(221, Kztk, 48, {{"RepoNetting", 1}});
    EXPECT_EQ(repo.PutExternOrder(ExternRepo(Kztk, 1)), std::optional<std::int32_t>(esNoFirm));
    TExternRepo r = ExternRepo(Kztk, 1);
    r.firm = "BETA";
    EXPECT_FALSE(repo.PutExternOrder(r).has_value());
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(Decode(creates[0]).Int("ToFirmId"), RepoBeta);
}

}  // namespace
}  // namespace entrytest
