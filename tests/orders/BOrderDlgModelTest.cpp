// The two-sided order dialog's model: the spread that sets one side's
// price from the other's while the user types, the quantity copied across,
// the checks at OK with their texts, the request (nothing of the order
// dialog's hidden edits carried), an obligation's presets, a change that
// sends only what differs, the accounts' effect on the market-maker mark
// and the depository section, and an instrument gone under the dialog.
#include <gtest/gtest.h>

#include "core/ItemReg.h"
#include "core/Str.h"
#include "tests/orders/QuoteEntry.h"
#include "tests/support/MarketLetters.h"

namespace entrytest {
namespace {

class TwoSided : public QuoteEntry {
protected:
    //! A new order of SHARE1 with both sides typed and the first account chosen.
    void Fill(const std::string& sell, const std::string& sellQty, const std::string& buy, const std::string& buyQty,
              const std::function<void()>& more = nullptr) {
        view.steps.push_back({[=, this] {
                                  b.Price.SetText(sell);
                                  b.Volume.SetText(sellQty);
                                  b.BPrice.SetText(buy);
                                  b.BVolume.SetText(buyQty);
                                  border.VolumeChange();
                                  border.BVolumeChange();
                                  border.TrdAccChange(0);
                                  border.BTrdAccChange(0);
                                  if (more) more();
                              },
                              1});
    }
    int NewOrder() {
        TBOrderCall call;
        call.instrumentId = Share;
        return border.ShowModal(call);
    }
    //! SHARE1 as a discount paper quoted by yield, maturing 91 days after
    //! the trading date (Actual/365): price = 100 / (91 y / 36500 + 1).
    static void DiscountPaper() {
        EntryMarket::Change(InstrumentGroup, Share, 48,
                            {{"CloseDate", static_cast<int>(2025 << 16 | 6 << 8 | 13)}, {"Dohod", 1}});
    }
};

struct SpreadCase {
    const char* name;
    int kind;
    const char* spread;
    const char* sell;
    const char* buy;
    const char* sellAfter;
    const char* buyAfter;
};

class TwoSidedSpreads : public TwoSided, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(TwoSidedSpreads, SetTheOtherSidesPrice) {
    const SpreadCase& c = GetParam();
    // The yield spread needs a paper with a maturity.
    if (c.kind == 1) DiscountPaper();
    view.steps.push_back({[&] {
                              b.SpKind.SetItemIndex(c.kind);
                              b.Price.SetText(c.sell);
                              b.BPrice.SetText(c.buy);
                              border.SetFocused("Spred");
                              b.Spred.SetText(c.spread);
                              border.SpredChange();
                          },
                          2});
    NewOrder();
    EXPECT_EQ(b.Price.Text(), c.sellAfter);
    EXPECT_EQ(b.BPrice.Text(), c.buyAfter);
}

INSTANTIATE_TEST_SUITE_P(
    TwoSided, TwoSidedSpreads,
    ::testing::Values(SpreadCase{"Absolute", 0, "0.5", "", "99.5", "100.00", "99.5"},
                      SpreadCase{"AbsoluteGrouped", 0, "0.3", "", "1851", "1 851.30", "1851"},
                      SpreadCase{"PerCentFromTheSell", 2, "2", "102", "", "102", "100.00"},
                      SpreadCase{"PerCentFromTheBuy", 2, "2", "", "100", "102.00", "100"},
                      SpreadCase{"PerCentRoundedDown", 2, "1.5", "", "99.99", "101.49", "99.99"},
                      SpreadCase{"PerCentBackToTheBuy", 2, "1.5", "101.49", "", "101.49", "99.99"},
                      SpreadCase{"SmallPerCent", 2, "0.05", "", "265.5", "265.63", "265.5"},
                      // The yield spread, worked out apart from the code:
                      // y(P) = (100 - P) / P / 91 * 36500, P(y) = 100 / (91 y / 36500 + 1);
                      // the sell side lies s below the buy side's yield.
                      // y(97.5) = 10.284587..., P(9.784587...) = 97.618647
                      SpreadCase{"YieldFromTheBuy", 1, "0.5", "", "97.5", "97.62", "97.5"},
                      // y(95) = 21.110468..., P(19.860468...) = 95.282094
                      SpreadCase{"WideYieldFromTheBuy", 1, "1.25", "", "95", "95.28", "95"},
                      // y(98) = 8.185692..., P(8.685692...) = 97.880425
                      SpreadCase{"YieldFromTheSell", 1, "0.5", "98", "", "98", "97.88"},
                      // y(99.1) = 3.642674..., P(5.642674...) = 98.612713
                      SpreadCase{"YieldFromTheSellTwoPoints", 1, "2", "99.1", "", "99.1", "98.61"},
                      SpreadCase{"ZeroChangesNothing", 0, "0", "101", "", "101", ""},
                      SpreadCase{"NoNumberChangesNothing", 0, "0,5", "101", "", "101", ""},
                      SpreadCase{"BelowZero", 0, "-0.5", "", "99.5", "99.00", "99.5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoSided, ThePriceTypedSetsTheOtherSideAndTheQuantityIsCopied) {
    view.steps.push_back({[&] {
                              b.Spred.SetText("0.5");
                              border.SetFocused("BPrice");
                              b.BPrice.SetText("99.5");
                              border.BPriceChange();
                              EXPECT_EQ(b.Price.Text(), "100.00");
                              b.Volume.SetText("1 000");
                              border.SetFocused("Spred");
                              border.SpredChange();
                              EXPECT_EQ(b.BVolume.Text(), "1 000");
                              // Typing the sell price sets the buy price from it.
                              border.SetFocused("Price");
                              b.Price.SetText("101");
                              border.PriceChange();
                              EXPECT_EQ(b.Price.Text(), "101");
                              EXPECT_EQ(b.BPrice.Text(), "100.50");
                          },
                          2});
    NewOrder();
    EXPECT_EQ(view.execs, 1);
}

// With the yield spread a sell yield typed sets the buy yield s above it,
// and both prices come from their yields: P(8) = 98.044483, P(8.5) = 97.924799.
TEST_F(TwoSided, WithTheYieldSpreadTheSellYieldSetsBothSides) {
    DiscountPaper();
    view.steps.push_back({[&] {
                              b.SpKind.SetItemIndex(1);
                              b.Spred.SetText("0.5");
                              border.SetFocused("OpeningYield");
                              b.OpeningYield.SetText("8");
                              border.OpeningYieldChange();
                          },
                          2});
    NewOrder();
    EXPECT_EQ(b.BOpeningYield.Text(), "8.5000");
    EXPECT_EQ(b.Price.Text(), "98.04");
    EXPECT_EQ(b.BPrice.Text(), "97.92");
}

TEST_F(TwoSided, ANewOrderCarriesNothingOfTheOrderDialog) {
    // What a limit order of an outside program left in the order dialog.
    for (fakes::Edit* e : {&orderControls.Ord, &orderControls.Fiz, &orderControls.Hidden, &orderControls.TQuantity,
                           &orderControls.AverPrice, &orderControls.TOD_Price, &orderControls.TOD_Volume,
                           &orderControls.TOM_SPT_Price, &orderControls.TOM_SPT_Volume})
        e->SetText("777");
    b.Tran.SetText("55");
    Fill("101", "10", "100", "20");
    EXPECT_EQ(NewOrder(), 1);
    EXPECT_TRUE(Boxes().empty());
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    const Request& r = sent[0];
    // Byte for byte the golden frame the simulator's tests read too.
    EXPECT_EQ(r.frame, marketletters::GoldenBody("client_create_two_sided_order"));
    EXPECT_EQ(r.oper, 10);
    EXPECT_EQ(r.type, 97);
    EXPECT_EQ(r.gid, OrderGroup);
    EXPECT_EQ(r.Int("Direction"), 1);
    EXPECT_EQ(r.Real("Price"), 101);
    EXPECT_EQ(r.Int("Quantity"), 10);
    EXPECT_EQ(r.Real("BPrice"), 100);
    EXPECT_EQ(r.Int("BQuantity"), 20);
    EXPECT_EQ(r.Int("TrdAccId"), Acc01);
    EXPECT_EQ(r.Int("BTrdAccId"), Acc01);
    EXPECT_EQ(r.Int("MM"), 1);
    EXPECT_EQ(r.Real("VolContr"), 1010);
    EXPECT_EQ(r.Real("BVolContr"), 2000);
    for (const char* field : {"Tran", "Ord", "Fiz", "Hidden", "RestQuantity"}) EXPECT_EQ(r.Int(field), 0) << field;
    for (const char* field : {"AverPrice", "TOD_Price", "TOD_Volume", "TOM_SPT_Price", "TOM_SPT_Volume"})
        EXPECT_EQ(r.Real(field), 0) << field;
}

struct TwoSidedCase {
    const char* name;
    const char* sell;
    const char* sellQty;
    const char* buy;
    const char* buyQty;
    std::function<void(QuoteEntry&)> more;
    int message;  // a Str id; 0 the Russian-only date text
    const char* focus;
};

class TwoSidedChecks : public TwoSided, public ::testing::WithParamInterface<TwoSidedCase> {};

TEST_P(TwoSidedChecks, TheFirstFailingCheckShowsItsTextAndTheFormAgain) {
    const TwoSidedCase& c = GetParam();
    Fill(c.sell, c.sellQty, c.buy, c.buyQty, c.more ? [this, &c] { c.more(*this); } : std::function<void()>());
    EXPECT_EQ(NewOrder(), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{c.message ? Str(c.message) : "Введите дату истечения"}));
    EXPECT_EQ(view.execs, 2);
    if (*c.focus) {
        ASSERT_FALSE(view.focus.empty());
        EXPECT_EQ(view.focus.back().substr(0, std::string(c.focus).size()), c.focus);
    }
    EXPECT_TRUE(Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    TwoSided, TwoSidedChecks,
    ::testing::Values(
        TwoSidedCase{"CommaInThePrice", "101,5", "10", "100", "10", nullptr, 768, "Price selected"},
        TwoSidedCase{"MoreDecimalsThanShown", "101.125", "10", "100", "10", nullptr, 768, "Price selected"},
        TwoSidedCase{"MinusInThePrice", "-101", "10", "100", "10", nullptr, 768, "Price selected"},
        TwoSidedCase{"NoSellPrice", "0", "10", "100", "10", nullptr, 762, "Price"},
        TwoSidedCase{"NoBuyPrice", "101", "10", "0", "10", nullptr, 762, "BPrice"},
        TwoSidedCase{"QuantityNotWhole", "101", "1,5", "100", "10", nullptr, 774, "Volume selected"},
        TwoSidedCase{"NoBuyQuantity", "101", "10", "100", "0", nullptr, 763, "BVolume"},
        TwoSidedCase{"SellBelowBuy", "99", "10", "100", "10", nullptr, 768, "BPrice"},
        TwoSidedCase{"SellEqualsBuy", "100", "10", "100", "10", nullptr, 768, "BPrice"},
        TwoSidedCase{"ReversedSellAboveBuy", "10", "10", "9", "10",
                  [](QuoteEntry&) { EntryMarket::Change(InstrumentGroup, Share, 48, {{"Flags", 1, 6}}); }, 768,
                  "BPrice"},
        // The order's time goes out packed from both edits: an hour past 23,
        // or one edit empty beside the other (which cannot be read), would
        // send a time nobody gave. Refused as the limit order dialog does.
        TwoSidedCase{"HourOutOfRange", "101", "10", "100", "10",
                  [](QuoteEntry& t) {
                      t.b.Hours.SetText("25");
                      t.b.Minutes.SetText("00");
                  },
                  767, "Hours"},
        TwoSidedCase{"OneTimeEditEmpty", "101", "10", "100", "10", [](QuoteEntry& t) { t.b.Hours.SetText("18"); },
                  767, "Minutes"},
        TwoSidedCase{"PartOfTheDate", "101", "10", "100", "10",
                  [](QuoteEntry& t) {
                      t.b.Period.SetItemIndex(1);
                      t.border.PeriodClick();
                      t.b.Month.SetText("3");
                  },
                  0, "Day"},
        TwoSidedCase{"DateBeforeTheTradingDate", "101", "10", "100", "10",
                  [](QuoteEntry& t) {
                      t.b.Period.SetItemIndex(1);
                      t.border.PeriodClick();
                      t.b.Day.SetText("13");
                      t.b.Month.SetText("3");
                      t.b.Year.SetText("25");
                  },
                  766, ""},
        TwoSidedCase{"NoSellAccount", "101", "10", "100", "10", [](QuoteEntry& t) { t.border.TrdAccChange(-1); },
                  759, "TrdAcc"},
        // The buying side's fields are checked as the selling side's.
        TwoSidedCase{"CommaInTheBuyPrice", "101", "10", "100,5", "10", nullptr, 768, "BPrice selected"},
        TwoSidedCase{"BuyQuantityNotWhole", "101", "10", "100", "10.5", nullptr, 774, "BVolume selected"},
        TwoSidedCase{"NoBuyAccount", "101", "10", "100", "10", [](QuoteEntry& t) { t.border.BTrdAccChange(-1); },
                  759, "BTrdAcc"}),
    [](const auto& info) { return std::string(info.param.name); });

// A paper quoted by yield shows both sides' yields; each is checked before
// the quantities, the buying side's first.
class TwoSidedYields : public TwoSided, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoSidedYields, AYieldThatIsNoNumberIsRefused) {
    const bool buying = GetParam();
    DiscountPaper();
    // A comma, or a minus behind the digits, would be read as another yield.
    Fill("97.5", "10", "97", "10",
         [this, buying] { (buying ? b.BOpeningYield : b.OpeningYield).SetText(buying ? "9.5-" : "9,5"); });
    EXPECT_EQ(NewOrder(), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(773)});
    ASSERT_FALSE(view.focus.empty());
    EXPECT_EQ(view.focus.back(), buying ? "BOpeningYield selected" : "OpeningYield selected");
    EXPECT_TRUE(Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(TwoSided, TwoSidedYields, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Buying" : "Selling"); });

TEST_F(TwoSided, AnObligationPresetsItsQuantityAndItsLastSpread) {
    EntryMarket::Create(15, 901, 95,
                        {{"InstrId", Share}, {"FirmId", Alfa}, {"MinQty", 1000}, {"SpredPC", 1.0}, {"Spred", 0.3}});
    view.steps.push_back({[&] {
                              EXPECT_EQ(b.Volume.Text(), "1 000");
                              EXPECT_EQ(b.BVolume.Text(), "1 000");
                              EXPECT_EQ(b.SpKind.ItemIndex(), 0);
                              EXPECT_EQ(b.Spred.Text(), "0.3000");
                              EXPECT_TRUE(b.MM.Checked());
                              EXPECT_EQ(b.Tran.Text(), "0");
                          },
                          2});
    TDlgShow show;
    show.instrumentId = Share;
    show.source = {15, 901};
    EXPECT_EQ(border.Show(show), 2);
    EXPECT_EQ(view.execs, 1);
}

TEST_F(TwoSided, AChangeSendsOnlyWhatDiffers) {
    EntryMarket::Create(OrderGroup, 950, 97,
                        {{"Number", 17}, {"Direction", 1}, {"Price", 101.0}, {"Quantity", 10}, {"BPrice", 100.0},
                         {"BQuantity", 10}, {"TrdAccId", Acc01}, {"BTrdAccId", Acc01}, {"Ord", 4242},
                         {"VolContr", 1010.0}, {"BVolContr", 1000.0}});
    TItem* order = FindGroup(OrderGroup)->FindBOrder(950);
    ASSERT_NE(order, nullptr);
    TDlgShow show;
    show.change = true;
    show.instrumentId = Share;
    show.item = {OrderGroup, 950};
    // Unchanged: nothing is sent, and the dialog is done.
    order->ItemToControls();
    view.steps.push_back({nullptr, 1});
    EXPECT_EQ(border.Show(show), 1);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(Boxes().empty());
    // A new buy price: that field alone.
    order->ItemToControls();
    view.steps.push_back({[&] { b.BPrice.SetText("99.5"); }, 1});
    EXPECT_EQ(border.Show(show), 1);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].oper, 11);
    EXPECT_EQ(sent[0].id, 950u);
    EXPECT_TRUE(sent[0].Carries("BPrice"));
    EXPECT_EQ(sent[0].Real("BPrice"), 99.5);
    for (const char* field : {"Price", "Quantity", "BQuantity", "Ord", "Tran"}) EXPECT_FALSE(sent[0].Carries(field)) << field;
}

TEST_F(TwoSided, AnAccountThatWantsConfirmationTakesTheMarketMakersMark) {
    view.steps.push_back({[&] {
                              EXPECT_TRUE(border.State().Enabled("MM"));
                              EXPECT_TRUE(b.MM.Checked());
                              border.TrdAccChange(1);  // ACC-02: confirmation, depository type 2
                              EXPECT_FALSE(border.State().Enabled("MM"));
                              EXPECT_FALSE(b.MM.Checked());
                              EXPECT_EQ(b.Razdel.ItemIndex(), 1);
                              border.TrdAccChange(0);
                              border.BTrdAccChange(1);
                              EXPECT_FALSE(border.State().Enabled("MM"));
                              EXPECT_EQ(b.Razdel.ItemIndex(), 0);
                          },
                          2});
    NewOrder();
    EXPECT_EQ(view.execs, 1);
}

TEST_F(TwoSided, AnInstrumentGoneUnderTheDialogEndsIt) {
    Fill("101", "10", "100", "10", [] { EntryMarket::Delete(InstrumentGroup, Share); });
    EXPECT_EQ(NewOrder(), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{WrongIdText()}));
    EXPECT_TRUE(Requests().empty());
}

// An order changed, gone while the form was up, ends the dialog as the
// instrument gone does; an obligation gone before the form opens opens
// none. Nothing is sent about what no longer exists.
TEST_F(TwoSided, AnOrderOrObligationGoneSendsNothing) {
    EntryMarket::Create(OrderGroup, 950, 97,
                        {{"Number", 17}, {"Direction", 1}, {"Price", 101.0}, {"Quantity", 10}, {"BPrice", 100.0},
                         {"BQuantity", 10}, {"TrdAccId", Acc01}, {"BTrdAccId", Acc01}, {"VolContr", 1010.0},
                         {"BVolContr", 1000.0}});
    FindGroup(OrderGroup)->FindBOrder(950)->ItemToControls();
    TDlgShow change;
    change.change = true;
    change.instrumentId = Share;
    change.item = {OrderGroup, 950};
    view.steps.push_back({[&] {
                              b.BPrice.SetText("99.5");
                              FindGroup(OrderGroup)->DeleteBOrderById(950, true);
                          },
                          1});
    EXPECT_EQ(border.Show(change), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{WrongIdText()}));
    TDlgShow fromObligation;
    fromObligation.instrumentId = Share;
    fromObligation.source = {15, 909};
    EXPECT_EQ(border.Show(fromObligation), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{WrongIdText()}));
    EXPECT_EQ(view.execs, 1);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(TwoSided, NothingGoesWhileLoggedOutAndTheInputStays) {
    host.loggedIn = false;
    Fill("101", "10", "100", "10");
    EXPECT_EQ(NewOrder(), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{TOrderDlgModel::NotConnectedText()}));
    EXPECT_EQ(b.BPrice.Text(), "100");
    EXPECT_TRUE(Requests().empty());
}

TEST_F(TwoSided, AQuantityBeyondTheIntRangeIsConfirmedAndSentWithItsVolume) {
    host.confirm = true;
    Fill("101", "3 000 000 000", "100", "4000000000");
    EXPECT_EQ(NewOrder(), 1);
    const TFormState& c = border.ConfirmState();
    EXPECT_EQ(c.Caption("l_sell_quantity"), Str(501) + "3 000 000 000");
    EXPECT_EQ(c.Caption("l_buy_quantity"), Str(501) + "4 000 000 000");
    EXPECT_EQ(c.Caption("l_sell_volume"), Str(242) + ": 303000000000.00");
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(sent[0].Int("Quantity")), 3000000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(sent[0].Int("BQuantity")), 4000000000u);
    EXPECT_EQ(sent[0].Real("VolContr"), 303000000000.0);
    EXPECT_EQ(sent[0].Real("BVolContr"), 400000000000.0);
}

TEST_F(TwoSided, TheConfirmationShowsBothSidesAndCancelComesBack) {
    host.confirm = true;
    view.confirmAnswer = 2;
    Fill("1851.5", "1000", "1850", "2000");
    EXPECT_EQ(NewOrder(), 2);
    EXPECT_EQ(view.confirms, 1);
    const TFormState& c = border.ConfirmState();
    EXPECT_EQ(c.Caption("l_sell_price"), Str(500) + "1 851.50");
    EXPECT_EQ(c.Caption("l_sell_quantity"), Str(501) + "1 000");
    EXPECT_EQ(c.Caption("l_buy_quantity"), Str(501) + "2 000");
    EXPECT_EQ(c.Caption("l_buy_volume"), Str(242) + ": 3700000.00");
    EXPECT_EQ(c.Caption("l_sell_instr"), "SHARE1");
    // Cancel: the form again with its texts, nothing sent.
    EXPECT_EQ(view.execs, 2);
    EXPECT_EQ(b.Volume.Text(), "1000");
    EXPECT_TRUE(Requests().empty());
}

TEST_F(TwoSided, ARefusedOrderComesBackAfterTheCallThatSentIt) {
    Fill("101", "10", "100", "20");
    EXPECT_EQ(NewOrder(), 1);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    TItemPtr failed = TItemReg::NewItem(97, 0, FindGroup(OrderGroup));
    failed->ControlsToItem();
    b.Price.SetText("");
    TDlgShow show;
    show.failed = failed.get();
    EXPECT_EQ(border.Show(show), 2);
    EXPECT_EQ(view.execs, 1);  // not shown from inside the refusal
    ASSERT_EQ(view.posted.size(), 1u);
    EXPECT_TRUE(busy.Busy());
    failed.reset();
    view.RunPosted();
    EXPECT_FALSE(busy.Busy());
    EXPECT_EQ(view.execs, 2);
    EXPECT_EQ(b.Price.Text(), "101.0000");
    EXPECT_EQ(b.BVolume.Text(), "20");
}

// A price and a quantity are their digits, the blanks between them
// skipped; the price is sent as it is written without trailing zeros.
TEST_F(TwoSided, APriceAndAQuantityAreTheirDigits) {
    Fill("1 01.50", "1 0", "10 0", "2 0");
    EXPECT_EQ(NewOrder(), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(b.Price.Text(), "101.5");
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Real("Price"), 101.5);
    EXPECT_EQ(sent[0].Real("BPrice"), 100);
    EXPECT_EQ(sent[0].Int("Quantity"), 10);
    EXPECT_EQ(sent[0].Int("BQuantity"), 20);
}

// A refused daily order comes back with its own re-placement kind and goes
// out again with it: the form fills only a new order's switches.
TEST_F(TwoSided, ARefusedDailyOrderGoesOutAgainWithItsOwnKind) {
    DiscountPaper();
    Fill("97.5", "10", "97", "20", [this] {
        b.Period.SetItemIndex(1);
        border.PeriodClick();
        b.Period1.SetItemIndex(1);
    });
    EXPECT_EQ(NewOrder(), 1) << ::testing::PrintToString(Boxes());
    TItemPtr failed = TItemReg::NewItem(97, 0, FindGroup(OrderGroup));
    failed->ControlsToItem();
    TDlgShow show;
    show.failed = failed.get();
    border.Show(show);
    view.steps.push_back({[this] {
                              EXPECT_EQ(b.Period.ItemIndex(), 1);
                              EXPECT_EQ(b.Period1.ItemIndex(), 1);
                          },
                          1});
    view.RunPosted();
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(Boxes());
    for (const Request& r : sent) {
        EXPECT_EQ(r.Int("Period"), 1);
        EXPECT_EQ(r.Int("Period1"), 1);
    }
}

}  // namespace
}  // namespace entrytest
