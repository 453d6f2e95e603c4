// The dialog that meets a repo order, over fake controls and a scripted
// view, beside the repo order dialog of RepoEntry.h: an offer of BETA's
// addressed to the user's firm ALFA is met on its own terms, computed the
// way the offer's dialog computed them, or refused with the check's
// message; the answer goes out as the offer met, whatever the repo order
// dialog's controls held before.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "market/Instrument.h"
#include "orders/model/RepoPledge.h"
#include "orders/model/RepoSatDlgModel.h"
#include "tests/orders/DirectEntry.h"
#include "tests/orders/RepoEntry.h"

namespace entrytest {
namespace {

constexpr std::uint32_t Offer = 5301;

struct SatFakes {
    TRepoSatDlgControls Controls() {
        TRepoSatDlgControls c;
        c.Direction = &Direction;
        c.MyCurrGrp = &MyCurrGrp;
        c.MyDirection = &MyDirection;
        c.Firm = &Firm;
        c.OpenPrice = &OpenPrice;
        c.Quantity = &Quantity;
        c.CloseDate = &CloseDate;
        c.ClosePrice = &ClosePrice;
        c.OpenVolume = &OpenVolume;
        c.CloseVolume = &CloseVolume;
        c.Yield = &Yield;
        c.RepoTax = &RepoTax;
        c.SupportKoeff = &SupportKoeff;
        c.RiskLevel = &RiskLevel;
        c.RealRepoTax = &RealRepoTax;
        c.MarktPrice = &MarktPrice;
        c.MyOpenPrice = &MyOpenPrice;
        c.MyQuantity = &MyQuantity;
        c.MyClosePrice = &MyClosePrice;
        c.Day = &Day;
        c.Month = &Month;
        c.Year = &Year;
        c.MyOpenVolume = &MyOpenVolume;
        c.MyCloseVolume = &MyCloseVolume;
        c.MyYield = &MyYield;
        c.RepoTaxSat = &RepoTaxSat;
        c.SupportKoeffSat = &SupportKoeffSat;
        c.RiskLevelSat = &RiskLevelSat;
        c.RealRepoTaxSat = &RealRepoTaxSat;
        c.MarketPrice = &MarketPrice;
        c.ZalogCnt = &ZalogCnt;
        return c;
    }
    fakes::Radio Direction{2}, MyCurrGrp{2}, MyDirection{2};
    fakes::Edit Firm, OpenPrice, Quantity, CloseDate, ClosePrice, OpenVolume, CloseVolume, Yield, RepoTax,
        SupportKoeff, RiskLevel, RealRepoTax, MarktPrice, MyOpenPrice, MyQuantity, MyClosePrice, Day, Month, Year,
        MyOpenVolume, MyCloseVolume, MyYield, RepoTaxSat, SupportKoeffSat, RiskLevelSat, RealRepoTaxSat, MarketPrice,
        ZalogCnt;
};

class RepoSatisfaction : public RepoEntry {
protected:
    void SetUp() override {
        RepoEntry::SetUp();
        sat.SetView(&satView);
        // The market price of the worked case, on a binary tie.
        Change(221, Kztk, 48, {{"Spare8", 100.125}});
    }
    //! BETA sells ALFA 1 000 KZTK for 30 days at 10 %: the prices an older
    //! dialog sent (the open price not rounded to its decimals).
    void OfferOf(double open, double close, std::uint32_t instrument = Kztk, double support = 0) {
        EntryMarket::Create(instrument == Kztk ? RepoOrders : AutoOrders, Offer, 77,
                            {{"Number", 91}, {"Direction", 1}, {"Price", open}, {"Quantity", 1000},
                             {"ClosePrice", close}, {"CloseDate", 2025 << 16 | 4 << 8 | 13}, {"RepoTax", 10.0},
                             {"SupportKoeff", support}, {"FromFirmId", static_cast<int>(RepoBeta)},
                             {"ToFirmId", static_cast<int>(RepoAlfa)}, {"CloseVolume", close * 1000}});
    }
    //! The user's answer: buy, rate 10, 1 000, closing 13.04.2025 on ALFA-01.
    void Answer(const std::function<void()>& change = {}, const char* rate = "10") {
        satView.steps.push_back({[this, change, rate] {
                                     s.MyDirection.SetItemIndex(0);
                                     s.RepoTaxSat.SetText(rate);
                                     s.MyQuantity.SetText("1000");
                                     s.Day.SetText("13");
                                     s.Month.SetText("4");
                                     s.Year.SetText("2025");
                                     s.RiskLevelSat.SetText("0");
                                     sat.Recalc();
                                     for (std::size_t i = 0; i < sat.Accounts().size(); ++i)
                                         if (sat.Accounts()[i].name == "ALFA-01") sat.TrdAccChange(static_cast<int>(i));
                                     if (change) change();
                                 },
                                 1});
    }
    TDlgItem OfferItem() const { return {RepoOrders, Offer}; }

    SatFakes s;
    FakeView satView;
    TRepoSatDlgModel sat{s.Controls(), host, busy};
};

// The offer of the worked case: the market price 100.125 lies on a binary
// tie. The offer's open price and the answer's, both the market price
// itself, are shown alike (the tie goes to the even neighbour); the close
// price grows from the open price rounded half away from zero, for both.
// Met, the answer's prices and quantity are written plain and so recorded.
TEST_F(RepoSatisfaction, AnOfferIsMetOnItsOwnTermsAndTheAnswerIsTheOfferMet) {
    OfferOf(100.125, 100.95);
    // What the repo order dialog's last use left in the controls the
    // answer is written from.
    r.Ord.SetText("4711");
    r.ZalogCnt.SetText("12");
    r.ClosePrice.SetText("1");
    Answer();
    ASSERT_EQ(sat.ShowModal(OfferItem()), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(s.OpenPrice.text, "100.12") << "the offer shown as it is";
    EXPECT_EQ(s.MyOpenPrice.text, "100.12");
    EXPECT_EQ(s.MyClosePrice.text, "100.95");
    EXPECT_EQ(s.MyQuantity.text, "1000");
    EXPECT_EQ(s.Firm.text, "BETA");
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.type, 77);
    EXPECT_EQ(sent.gid, RepoOrders);
    EXPECT_EQ(sent.Int("AnsweredId"), Offer);
    EXPECT_EQ(sent.Int("Direction"), 0);
    EXPECT_EQ(sent.Real("Price"), 100.125) << "the offer's own price";
    EXPECT_EQ(sent.Real("ClosePrice"), 100.95);
    EXPECT_EQ(sent.Int("Quantity"), 1000);
    EXPECT_EQ(sent.Int("ToFirmId"), RepoBeta);
    EXPECT_EQ(sent.Int("TrdAccId"), AlfaRepo);
    EXPECT_EQ(sent.Int("CollInstrId"), 0);
    EXPECT_EQ(sent.Int("Tran"), 0) << "nothing another dialog left";
    EXPECT_EQ(sent.Int("Ord"), 0);
    EXPECT_EQ(sent.Int("ZalogCnt"), 0);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].kind, tlAcceptRepoOrder);
    EXPECT_EQ(orderHost.log[0].serNum, "91");
    EXPECT_EQ(orderHost.log[0].direction, 1) << "the offer's direction";
    EXPECT_EQ(orderHost.log[0].price, "100.12");
    EXPECT_EQ(orderHost.log[0].closePrice, "100.95");
    EXPECT_EQ(orderHost.log[0].quantity, "1000");
}

// An offer with a support coefficient is met with it: the coefficient is
// shown and taken. The prices checked are written without their trailing
// zeros.
TEST_F(RepoSatisfaction, AnOfferWithASupportCoefficientCanBeMet) {
    Change(221, Kztk, 48, {{"Spare8", 100.0}});
    OfferOf(102.5, 103.34, Kztk, 2.5);
    Answer([this] { EXPECT_EQ(s.MyOpenPrice.text, "102.50"); });
    ASSERT_EQ(sat.ShowModal(OfferItem()), 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(sat.State().Visible("SupportKoeffSat"));
    EXPECT_EQ(s.MyOpenPrice.text, "102.5");
    EXPECT_EQ(s.MyClosePrice.text, "103.34");
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].price, "102.5");
}

// An offer whose closing date is no date stops the set-up with the date
// conversion's error, which goes on to the caller's guard: nothing is shown
// or sent, and the dialog opens again for the offer once its date is one.
TEST_F(RepoSatisfaction, AnOfferClosingOnNoDateRaisesOutOfTheSetUp) {
    OfferOf(100.125, 100.95);
    Change(RepoOrders, Offer, 77, {{"CloseDate", 2025 << 16 | 13 << 8 | 1}});
    EXPECT_THROW(sat.ShowModal(OfferItem()), Exception);
    EXPECT_TRUE(Creates().empty());
    Change(RepoOrders, Offer, 77, {{"CloseDate", 2025 << 16 | 4 << 8 | 13}});
    Answer();
    EXPECT_EQ(sat.ShowModal(OfferItem()), 1) << ::testing::PrintToString(Boxes());
}

struct SatRefusal {
    const char* name;
    std::function<void(SatFakes&, TRepoSatDlgModel&)> change;
    int text;
    const char* focus;
    //! The price whose text the check selects besides.
    const char* selected = "";
};

void PrintTo(const SatRefusal& c, std::ostream* os) { *os << c.name; }

class SatRefusals : public RepoSatisfaction, public ::testing::WithParamInterface<SatRefusal> {};

TEST_P(SatRefusals, ShowTheMessageAndSendNothing) {
    OfferOf(100.125, 100.95);
    Answer([this] { GetParam().change(s, sat); });
    EXPECT_EQ(sat.ShowModal(OfferItem()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(GetParam().text)});
    ASSERT_FALSE(satView.focus.empty());
    EXPECT_EQ(satView.focus.back(), GetParam().focus);
    EXPECT_EQ(sat.Selected(), GetParam().selected);
    EXPECT_TRUE(Creates().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Repo, SatRefusals,
    ::testing::Values(
        SatRefusal{"NoDirection", [](SatFakes& f, TRepoSatDlgModel&) { f.MyDirection.SetItemIndex(-1); }, 745,
                   "MyDirection"},
        SatRefusal{"SameDirection", [](SatFakes& f, TRepoSatDlgModel&) { f.MyDirection.SetItemIndex(1); }, 765,
                   "MyDirection"},
        SatRefusal{"AnotherCoefficient",
                   [](SatFakes& f, TRepoSatDlgModel& m) {
                       f.SupportKoeffSat.SetText("1");
                       m.SupportKoeffSatChange();
                   },
                   768, "RepoTaxSat", "MyOpenPrice"},
        SatRefusal{"AnotherRate",
                   [](SatFakes& f, TRepoSatDlgModel& m) {
                       f.RepoTaxSat.SetText("11");
                       m.Recalc();
                   },
                   768, "Day", "MyClosePrice"},
        SatRefusal{"AnotherRisk", [](SatFakes& f, TRepoSatDlgModel&) { f.RiskLevelSat.SetText("1"); }, 770,
                   "RiskLevelSat selected"},
        // The risk level is compared with the offer's as shown: a third
        // decimal is another risk level.
        SatRefusal{"ARiskBeyondTheShownDecimals", [](SatFakes& f, TRepoSatDlgModel&) { f.RiskLevelSat.SetText("0.001"); },
                   770, "RiskLevelSat selected"},
        SatRefusal{"SmallerQuantity", [](SatFakes& f, TRepoSatDlgModel&) { f.MyQuantity.SetText("999"); }, 774,
                   "MyQuantity selected"},
        // Beyond the int range too: the answer would go out with the
        // offer's quantity, not the one typed.
        SatRefusal{"AnotherQuantityBeyondTheIntRange",
                   [](SatFakes& f, TRepoSatDlgModel&) {
                       f.Quantity.SetText("3 000 000 000");
                       f.MyQuantity.SetText("2500000000");
                   },
                   774, "MyQuantity selected"},
        SatRefusal{"AnotherDay",
                   [](SatFakes& f, TRepoSatDlgModel& m) {
                       f.Day.SetText("14");
                       m.Recalc();
                   },
                   768, "Day", "MyClosePrice"},
        // The date compared by its parts' numbers, day first.
        SatRefusal{"AnotherMonth", [](SatFakes& f, TRepoSatDlgModel&) { f.Month.SetText("5"); }, 766,
                   "Month selected"},
        SatRefusal{"NoAccount", [](SatFakes&, TRepoSatDlgModel& m) { m.TrdAccChange(-1); }, 759, "TrdAcc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The heading names the instrument in dark letters on the form's face,
// whichever direction the answer takes.
TEST_F(RepoSatisfaction, TheHeadingTakesNoDirectionsColour) {
    OfferOf(100.125, 100.95);
    std::vector<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>> seen;
    auto look = [this, &seen] {
        const TCtlState& heading = sat.State().Get("Instrument");
        seen.emplace_back(heading.background, heading.color);
    };
    satView.steps.push_back({[&] {
                                 look();
                                 for (int direction : {0, 1}) {
                                     s.MyDirection.SetItemIndex(direction);
                                     look();
                                 }
                             },
                             2});
    sat.ShowModal(OfferItem());
    using C = std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>;
    EXPECT_EQ(seen, (std::vector<C>{{entrycolors::ButtonFace, entrycolors::WindowText},
                                    {entrycolors::ButtonFace, entrycolors::WindowText},
                                    {entrycolors::ButtonFace, entrycolors::WindowText}}));
}

// The offer gone while the form was up (met, withdrawn) ends the dialog
// with the message of a request about what no longer exists; logged out,
// the form says so and stays with the answer typed. Neither sends.
TEST_F(RepoSatisfaction, NothingGoesForAnOfferGoneOrWhileLoggedOut) {
    struct Case {
        bool gone;
        std::string shown;
        int execs;
    };
    for (const Case& c : {Case{true, WrongIdText(), 1}, Case{false, TOrderDlgModel::NotConnectedText(), 2}}) {
        OfferOf(100.125, 100.95);
        host.loggedIn = c.gone;
        satView.execs = 0;
        Answer([&] {
            if (c.gone) EntryMarket::Delete(RepoOrders, Offer);
        });
        satView.steps.push_back({[this] { EXPECT_EQ(s.MyQuantity.text, "1000") << "the answer stays"; }, 2});
        EXPECT_EQ(sat.ShowModal(OfferItem()), 2);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.shown});
        EXPECT_EQ(satView.execs, c.execs);
        EXPECT_TRUE(Creates().empty());
        satView.steps.clear();
    }
}

TEST_F(RepoSatisfaction, RejectSendsNothing) {
    OfferOf(100.125, 100.95);
    satView.steps.push_back({nullptr, 5});
    EXPECT_EQ(sat.ShowModal(OfferItem()), 5);
    EXPECT_TRUE(Creates().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RepoSatisfaction, TheOfferGoneUnderTheDialogSendsNothing) {
    OfferOf(100.125, 100.95);
    Answer([] { EntryMarket::Delete(RepoOrders, Offer); });
    EXPECT_EQ(sat.ShowModal(OfferItem()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{WrongIdText()});
    EXPECT_TRUE(Creates().empty());
}

// On an automatic-repo market the prices are the rate; the answer needs a
// pledge that values.
TEST_F(RepoSatisfaction, AnAutomaticRepoAnswerWithoutAPledgeIsRefused) {
    OfferOf(12.5, 12.5, Kztk7);
    Answer({}, "12.5");
    EXPECT_EQ(sat.ShowModal({AutoOrders, Offer}), 2);
    EXPECT_TRUE(sat.State().Visible("ZalogBox"));
    EXPECT_EQ(s.MyOpenPrice.text, "12.5") << "the rate, written plain by the checks";
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Неверный залоговый инструмент"});
    EXPECT_TRUE(Creates().empty());
}

// The offer's close volume is computed from its terms, not taken from the
// order: at the close price on an ordinary market, the quantity grown by
// the rate to the close date on an automatic-repo market, whose answer
// starts with that date (the dialog's own terms keep it).
TEST_F(RepoSatisfaction, TheOffersCloseVolumeIsComputedFromItsTerms) {
    OfferOf(100.125, 100.95);
    Change(RepoOrders, Offer, 77, {{"CloseVolume", 0.0}});
    satView.steps.push_back({[this] {
                                 EXPECT_EQ(s.CloseVolume.text, "100 950.00");
                                 EXPECT_EQ(s.Day.text, "") << "typed on an ordinary market";
                                 // The answer starts at the market price, with no close yet.
                                 EXPECT_EQ(s.MyOpenPrice.text, "100.12");
                                 EXPECT_EQ(s.MyClosePrice.text, "Wrong price");
                                 EXPECT_EQ(s.RealRepoTaxSat.text, "Wrong tax");
                                 EXPECT_EQ(s.MyYield.text, "");
                                 EXPECT_EQ(satView.focus, std::vector<std::string>{"MyDirection"});
                             },
                             2});
    sat.ShowModal(OfferItem());
    Delete(RepoOrders, Offer);
    OfferOf(12.5, 12.5, Kztk7);
    satView.steps.push_back({[this] {
                                 EXPECT_EQ(s.Day.text, "13");
                                 EXPECT_EQ(s.Month.text, "4");
                                 EXPECT_EQ(s.Year.text, "2025");
                                 // 1 000 + 1 000 x 12.5 x 30 / 36 500
                                 EXPECT_EQ(s.CloseVolume.text, "1 010.27");
                                 EXPECT_EQ(s.MyYield.text, "12.50 %");
                                 EXPECT_TRUE(sat.State().Visible("RealRepoTax"));
                                 EXPECT_TRUE(sat.State().Visible("RealRepoTaxSat"));
                                 EXPECT_EQ(s.MyOpenVolume.text, "");
                                 EXPECT_EQ(s.MyCloseVolume.text, "");
                                 // The date written moves the focus on as typed: a
                                 // day of two digits, then a month above 1.
                                 EXPECT_EQ(satView.focus.back(), "Year");
                             },
                             2});
    satView.focus.clear();
    sat.ShowModal({AutoOrders, Offer});
    EXPECT_EQ(satView.execs, 2);
}

// Typed into, the rate, the coefficient and the risk level show the plain
// number; left, a text that is no number is said at once and kept for the
// user, any other shown as a price. The rate and the coefficient may be
// below zero, the risk level not.
TEST_F(RepoSatisfaction, TheRatesAreCheckedAsTheyAreLeft) {
    OfferOf(100.125, 100.95);
    struct Case {
        const char* edit;
        const char* typed;
        const char* entered;  // after the entry's rewriting
        const char* left;     // nullptr: refused
    } cases[] = {{"RepoTaxSat", "1x2", "1x2", nullptr},      {"RepoTaxSat", "12.50", "12.5", "12.50"},
                 {"RepoTaxSat", "-1", "-1", "-1.00"},        {"RiskLevelSat", "-1", "-1", nullptr},
                 {"RiskLevelSat", "0.00", "", "0.00"},       {"SupportKoeffSat", "-2", "-2", "-2.00"},
                 {"SupportKoeffSat", "1,5", "1,5", nullptr}};
    satView.steps.push_back({[&] {
                                 for (const Case& c : cases) {
                                     fakes::Edit& edit = std::string(c.edit) == "RepoTaxSat"    ? s.RepoTaxSat
                                                         : std::string(c.edit) == "RiskLevelSat" ? s.RiskLevelSat
                                                                                                 : s.SupportKoeffSat;
                                     edit.SetText(c.typed);
                                     sat.RateEnter(c.edit);
                                     EXPECT_EQ(edit.text, c.entered) << c.edit << " " << c.typed;
                                     const std::optional<TCheckFailure> failure = sat.RateExit(c.edit);
                                     if (!c.left) {
                                         ASSERT_TRUE(failure) << c.edit << " " << c.typed;
                                         EXPECT_EQ(failure->text, Str(768));
                                         EXPECT_EQ(failure->focus, c.edit);
                                         EXPECT_TRUE(failure->select);
                                         EXPECT_EQ(edit.text, c.typed);
                                     } else {
                                         EXPECT_FALSE(failure) << c.edit << " " << c.typed;
                                         EXPECT_EQ(edit.text, c.left);
                                     }
                                 }
                             },
                             2});
    EXPECT_EQ(sat.ShowModal(OfferItem()), 2);
    EXPECT_TRUE(satView.steps.empty()) << "the form was shown and its checks ran";
}

// No rate typed reads as a rate of 0: the close price is the open price
// rounded (half away from zero, as the close price always grows from it),
// and the real rate is what that rounding gives. The answer's close volume
// is the contract's, the quantity at that price.
TEST_F(RepoSatisfaction, NoRateClosesAtTheOpenPrice) {
    Change(221, Kztk, 48, {{"Atom", 2}});
    OfferOf(100.125, 100.125);
    satView.steps.push_back({[this] {
                                 s.MyQuantity.SetText("1000");
                                 s.Day.SetText("13");
                                 s.Month.SetText("4");
                                 s.Year.SetText("2025");
                                 sat.Recalc();
                                 EXPECT_EQ(s.MyOpenPrice.text, "100.12");
                                 EXPECT_EQ(s.MyClosePrice.text, "100.13");
                                 EXPECT_EQ(s.RealRepoTaxSat.text, "0.060757");
                                 EXPECT_EQ(s.MyCloseVolume.text, "100 130.00");
                             },
                             2});
    EXPECT_EQ(sat.ShowModal(OfferItem()), 2);
    EXPECT_TRUE(satView.steps.empty()) << "the form was shown and its fields worked out";
}

// Each edit works out what depends on it: the coefficient the open price
// (its volume and the yield), the quantity the volumes; the rate the
// prices only once it is entered or left.
TEST_F(RepoSatisfaction, EachEditWorksOutWhatDependsOnIt) {
    OfferOf(100.125, 100.95);
    Answer([this] {
        EXPECT_EQ(s.MyOpenVolume.text, "100 120.00") << "the open price shown, for the quantity";
        s.SupportKoeffSat.SetText("1");
        sat.SupportKoeffSatChange();
        EXPECT_EQ(s.MyOpenPrice.text, "101.13");
        EXPECT_EQ(s.MyOpenVolume.text, "101 130.00");
        EXPECT_EQ(s.MyClosePrice.text, "100.95") << "the close price waits for the rate or the date";
        s.SupportKoeffSat.SetText("");
        sat.SupportKoeffSatChange();
        s.MyQuantity.SetText("10");
        sat.MyQuantityChange();
        EXPECT_EQ(s.MyOpenVolume.text, "1 001.20");
        EXPECT_EQ(s.MyCloseVolume.text, "1 009.50");
        // Below zero the volumes follow the quantity.
        s.MyQuantity.SetText("-10");
        sat.MyQuantityChange();
        EXPECT_EQ(s.MyOpenVolume.text, "-1 001.20");
        EXPECT_EQ(s.MyCloseVolume.text, "-1 009.50");
        s.RepoTaxSat.SetText("12");
        EXPECT_EQ(s.MyClosePrice.text, "100.95");
        sat.RateEnter("RepoTaxSat");
        EXPECT_EQ(s.MyClosePrice.text, "101.12");
        // Left with a text that is no number, the rate is refused and its
        // figures are worked out from the number it reads all the same.
        s.RepoTaxSat.SetText("11x");
        EXPECT_TRUE(sat.RateExit("RepoTaxSat"));
        EXPECT_EQ(s.MyClosePrice.text, "101.04");
        s.MyQuantity.SetText("1000");
        s.RepoTaxSat.SetText("10");
        EXPECT_FALSE(sat.RateExit("RepoTaxSat"));
    });
    ASSERT_EQ(sat.ShowModal(OfferItem()), 1) << ::testing::PrintToString(Boxes());
}

// The contract's close volume counts the quantity by the instrument's count
// divisor cut to a whole number (none counts as 1); a divisor that cuts to
// none leaves no volume.
TEST_F(RepoSatisfaction, TheCloseVolumeCountsByTheWholeDivisor) {
    const std::pair<double, const char*> cases[] = {{0, "1 009.50"}, {1, "1 009.50"}, {2.7, "504.75"},
                                                    {0.5, ""},       {-0.5, ""}};
    OfferOf(100.125, 100.95);
    for (const auto& [divisor, volume] : cases) {
        Change(221, Kztk, 48, {{"SwiftDiv", divisor}, {"KorrSwiftCnt", 1.0}});
        std::string shown = "unset";
        satView.steps.push_back({[this, &shown] {
                                     s.MyClosePrice.SetText("100.95");
                                     s.MyQuantity.SetText("10");
                                     sat.MyQuantityChange();
                                     shown = s.MyCloseVolume.text;
                                 },
                                 2});
        sat.ShowModal(OfferItem());
        EXPECT_EQ(shown, volume) << divisor;
    }
    EXPECT_TRUE(Creates().empty());
}

// The offer's real rate is the repo order's chain over its terms from the
// market price today; one that cannot be computed (no market price) shows 0.
TEST_F(RepoSatisfaction, TheOffersRealRateIsTheRepoOrdersChain) {
    OfferOf(100.125, 100.95);
    satView.steps.push_back({[this] { EXPECT_EQ(s.RealRepoTax.text, "10.024969"); }, 2});
    sat.ShowModal(OfferItem());
    Change(221, Kztk, 48, {{"Spare8", 0.0}});
    satView.steps.push_back({[this] { EXPECT_EQ(s.RealRepoTax.text, "0.000000"); }, 2});
    sat.ShowModal(OfferItem());
    EXPECT_EQ(satView.execs, 2);
}

// ---- the pledges

class RepoPledges : public RepoSatisfaction {
protected:
    void SetUp() override {
        RepoSatisfaction::SetUp();
        CreatePledgeBonds();
    }
    //! An automatic-repo offer pledged with the bond of that number (0: none).
    void PledgedOffer(std::uint32_t pledge, int count) {
        OfferOf(12.5, 12.5, Kztk7);
        Change(AutoOrders, Offer, 77, {{"CollInstrId", static_cast<int>(pledge)}, {"ZalogCnt", count}});
    }
    static std::vector<std::string> Names(const std::vector<TAccountEntry>& entries) {
        std::vector<std::string> names;
        for (const TAccountEntry& e : entries) names.push_back(e.name.substr(0, e.name.find(' ')));
        return names;
    }
};

// Each dialog offers its own rows: the repo order dialog those of the
// automatic-repo sector whose bonds circulate past the close date, the
// transit dialog every row of that sector, the answer every row of the
// table.
TEST_F(RepoPledges, EachDialogListsItsOwnRows) {
    const TInstrument* kztk7 = dynamic_cast<const TInstrument*>(FindItem(wtInstruments, Kztk7));
    ASSERT_NE(kztk7, nullptr);
    EXPECT_EQ(Names(repopledge::List(*kztk7, 2025 << 16 | 3 << 8 | 21, TradeDate)),
              (std::vector<std::string>{"BOND100", "BOND8"}));
    EXPECT_EQ(Names(repopledge::SectorList(*kztk7)), (std::vector<std::string>{"BOND100", "BOND8", "BONDEND"}));
    EXPECT_EQ(Names(repopledge::TableList()), (std::vector<std::string>{"BOND100", "BOND8", "BONDEND", "BONDX"}));
    EXPECT_EQ(repopledge::TableList().at(0).name, "BOND100    DTM 100");
    repoView.steps.push_back({[this] { EXPECT_EQ(Names(repo.Pledges()), (std::vector<std::string>{"BOND100", "BOND8"})); },
                              2});
    repo.Show(NewRepo(Kztk7));
    PledgedOffer(0, 0);
    satView.steps.push_back({[this] {
                                 EXPECT_EQ(Names(sat.Pledges()),
                                           (std::vector<std::string>{"BOND100", "BOND8", "BONDEND", "BONDX"}));
                                 EXPECT_TRUE(sat.State().Enabled("Nins"));
                                 EXPECT_EQ(sat.PledgeIndex(), -1);
                             },
                             2});
    sat.ShowModal({AutoOrders, Offer});
    EXPECT_EQ(satView.execs, 1);
}

// The offer's own pledge is chosen and fixed, valued at the close date and
// shown with the offer's count; meeting sends the count that covers the
// answer.
TEST_F(RepoPledges, TheOffersPledgeIsTheAnswers) {
    PledgedOffer(Bond100, 7);
    Answer(
        [this] {
            EXPECT_EQ(sat.Pledges().at(static_cast<std::size_t>(sat.PledgeIndex())).id, Bond100);
            EXPECT_FALSE(sat.State().Enabled("Nins"));
            EXPECT_EQ(s.MarketPrice.text, "100.0000");
        },
        "12.5");
    satView.steps.front().fill = [this, typed = satView.steps.front().fill] {
        EXPECT_EQ(s.ZalogCnt.text, "7") << "the offer's count, before the answer is valued";
        typed();
    };
    ASSERT_EQ(sat.ShowModal({AutoOrders, Offer}), 1) << ::testing::PrintToString(Boxes());
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Int("CollInstrId"), Bond100);
    EXPECT_EQ(sent.Int("ZalogCnt"), 10) << "1 000 at 100 a piece";
}

// The count shown stays the offer's while the answer is typed; the pledge
// is valued again when met, at the table as it is then: a table rebuilt
// while the form is open refuses nothing.
TEST_F(RepoPledges, TheAnswerIsValuedWhenMetAtTheTableAsItIsThen) {
    PledgedOffer(Bond100, 7);
    Answer(
        [this] {
            EXPECT_EQ(s.ZalogCnt.text, "7");
            // Rebuilt: counted, and its first row marked.
            RebuildValuationTable(CurrentSession()->RootGroups);
            dynamic_cast<TMtable&>(*FindGroup(gidValuation)->Item(0)).TableChanged = 1;
        },
        "12.5");
    ASSERT_EQ(sat.ShowModal({AutoOrders, Offer}), 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(s.ZalogCnt.text, "10");
    EXPECT_EQ(Decode(Creates().at(0)).Int("ZalogCnt"), 10);
}

// An offer pledged with an instrument the table has no row of is fixed to
// it all the same: its pledge cannot be valued, so it cannot be met.
TEST_F(RepoPledges, AnOfferPledgedOutsideTheTableCannotBeMet) {
    PledgedOffer(Kztk, 7);
    Answer(
        [this] {
            EXPECT_FALSE(sat.State().Enabled("Nins"));
            EXPECT_EQ(sat.PledgeIndex(), -1);
            EXPECT_EQ(s.MarketPrice.text, "Wrong instrument");
        },
        "12.5");
    EXPECT_EQ(sat.ShowModal({AutoOrders, Offer}), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Неверный залоговый инструмент"});
    EXPECT_TRUE(Creates().empty());
}

// A bond whose days to maturity leave nothing beyond the repo's term and
// its group's day fails the term check. The repo order dialog lets a group
// valued otherwise than by the yield pass it; meeting an order lets none.
TEST_F(RepoPledges, TheAnswerHoldsEveryGroupToTheTerm) {
    repoView.steps.push_back({[this] {
                                  TypeAutomatic(0, "100");
                                  repo.NinsChange(1);
                                  EXPECT_EQ(r.MarketPrice.text, "100.0000");
                                  EXPECT_EQ(r.ZalogCnt.text, "1");
                              }});
    ASSERT_EQ(repo.Show(NewRepo(Kztk7)), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Decode(Creates().at(0)).Int("CollInstrId"), Bond8);
    PledgedOffer(Bond8, 10);
    Answer([this] { EXPECT_EQ(s.MarketPrice.text, "Wrong DTM"); }, "12.5");
    EXPECT_EQ(sat.ShowModal({AutoOrders, Offer}), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Неверный залоговый инструмент"});
    EXPECT_TRUE(Creates().empty());
}

// A repo with netting starts its chain from the valuation price of the
// offer's own pledge, not from the instrument's market price: the offer
// shows that price and its real rate, and an answer computed from it meets
// the offer.
TEST_F(RepoPledges, ARepoWithNettingStartsFromTheOffersPledge) {
    Change(221, Kztk, 48, {{"RepoNetting", 1}});
    Change(421, Bond100, 48, {{"MarzhEnbd", 1}});
    OfferOf(100.0, 100.82);
    Change(RepoOrders, Offer, 77, {{"CollInstrId", static_cast<int>(Bond100)}});
    Answer([this] {
        EXPECT_EQ(s.MarktPrice.text, "100.00");
        EXPECT_EQ(s.RealRepoTax.text, "9.976667");
        EXPECT_EQ(s.MyOpenPrice.text, "100.00");
        EXPECT_EQ(s.MyClosePrice.text, "100.82");
        EXPECT_EQ(s.RealRepoTaxSat.text, "9.976667");
    });
    ASSERT_EQ(sat.ShowModal(OfferItem()), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Decode(Creates().at(0)).Int("CollInstrId"), 0) << "no pledge box: none goes with the answer";
}

}  // namespace
}  // namespace entrytest
