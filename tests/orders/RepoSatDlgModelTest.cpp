// The dialog that meets a repo order, over fake controls and a scripted
// view, beside the repo order dialog of RepoEntry.h: an offer of BETA's
// addressed to the user's firm ALFA is met on its own terms, computed the
// way the offer's dialog computed them, or refused with the check's
// message; the answer goes out as the offer met, whatever the repo order
// dialog's controls held before.
#include <gtest/gtest.h>

#include "core/Str.h"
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
// tie. The offer is shown as the plain conversion prints it (the tie goes
// to the even neighbour); the answer computes its prices by the rounding
// chain, half away from zero, and meets it.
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
    EXPECT_EQ(s.MyOpenPrice.text, "100.13");
    EXPECT_EQ(s.MyClosePrice.text, "100.95");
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
}

// An offer with a support coefficient is met with it: the coefficient is
// shown and taken.
TEST_F(RepoSatisfaction, AnOfferWithASupportCoefficientCanBeMet) {
    OfferOf(102.13, 102.97, Kztk, 2);
    Answer();
    ASSERT_EQ(sat.ShowModal(OfferItem()), 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(sat.State().Visible("SupportKoeffSat"));
    EXPECT_EQ(s.MyOpenPrice.text, "102.13");
}

struct SatRefusal {
    const char* name;
    std::function<void(SatFakes&, TRepoSatDlgModel&)> change;
    int text;
    const char* focus;
};

void PrintTo(const SatRefusal& c, std::ostream* os) { *os << c.name; }

class SatRefusals : public RepoSatisfaction, public ::testing::WithParamInterface<SatRefusal> {};

TEST_P(SatRefusals, ShowTheMessageAndSendNothing) {
    OfferOf(100.125, 100.95);
    Answer([this] { GetParam().change(s, sat); });
    EXPECT_EQ(sat.ShowModal(OfferItem()), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(GetParam().text)});
    ASSERT_FALSE(satView.focus.empty());
    EXPECT_EQ(satView.focus.back().substr(0, std::string(GetParam().focus).size()), GetParam().focus);
    EXPECT_TRUE(Creates().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Repo, SatRefusals,
    ::testing::Values(
        SatRefusal{"NoDirection", [](SatFakes& f, TRepoSatDlgModel&) { f.MyDirection.SetItemIndex(-1); }, 745,
                   "MyDirection"},
        SatRefusal{"SameDirection", [](SatFakes& f, TRepoSatDlgModel&) { f.MyDirection.SetItemIndex(1); }, 765,
                   "MyDirection"},
        SatRefusal{"AnotherRate",
                   [](SatFakes& f, TRepoSatDlgModel& m) {
                       f.RepoTaxSat.SetText("11");
                       m.Recalc();
                   },
                   768, "Day"},
        SatRefusal{"AnotherRisk", [](SatFakes& f, TRepoSatDlgModel&) { f.RiskLevelSat.SetText("1"); }, 770,
                   "RiskLevelSat"},
        SatRefusal{"SmallerQuantity", [](SatFakes& f, TRepoSatDlgModel&) { f.MyQuantity.SetText("999"); }, 774,
                   "MyQuantity"},
        SatRefusal{"AnotherDay",
                   [](SatFakes& f, TRepoSatDlgModel& m) {
                       f.Day.SetText("14");
                       m.Recalc();
                   },
                   768, "Day"},
        SatRefusal{"NoAccount", [](SatFakes&, TRepoSatDlgModel& m) { m.TrdAccChange(-1); }, 759, "TrdAcc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The heading shows the answer's direction once it is chosen, dark letters
// on the form's face before: never the offer's colour under a buy.
TEST_F(RepoSatisfaction, TheHeadingTakesTheColourOfTheAnswer) {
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
                                     sat.MyDirectionClick();
                                     look();
                                 }
                             },
                             2});
    sat.ShowModal(OfferItem());
    using C = std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>;
    EXPECT_EQ(seen, (std::vector<C>{{entrycolors::ButtonFace, entrycolors::WindowText},
                                    {entrycolors::Green, entrycolors::White},
                                    {entrycolors::Red, entrycolors::White}}));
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
    EXPECT_EQ(s.MyOpenPrice.text, "12.50");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Неверный залоговый инструмент"});
    EXPECT_TRUE(Creates().empty());
}

}  // namespace
}  // namespace entrytest
