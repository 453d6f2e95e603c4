// The trade library's limit and market entries: every request gets exactly
// one answer, the local ones at once, nothing of the dialog's last use goes
// out with an outside order, and the request's key travels in the order.
// A request the entry does not refuse goes out as the program gave it (a
// market order's side, its depository section, a repetition basis): the
// server judges it. A request of no price or no quantity is answered too,
// so that no program waits for ever on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/Common.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "market/Instrument.h"
#include "tests/orders/EntryModel.h"

namespace entrytest {
namespace {

TExternRequest Request(int direction = 1, std::int64_t quantity = 1000, double price = 150.5) {
    TExternRequest r;
    r.key = 4242;
    r.instrumentId = Share;
    r.direction = direction;
    r.quantity = quantity;
    r.price = price;
    r.account = "ACC-01";
    r.clientId = 77;
    return r;
}

struct StatusCase {
    const char* name;
    bool market;
    std::function<void(TExternRequest&)> edit;
    int status;   // -1: sent, the server answers
    int box = 0;  // the Str id of the one box shown; 0 none
};

class ExternStatus : public EntryModel, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExternStatus, EachRequestGetsOneAnswer) {
    const StatusCase& c = GetParam();
    TExternRequest r = Request();
    if (c.edit) c.edit(r);
    const std::optional<std::int32_t> status = c.market ? model.PutExternTradeOrder(r) : model.PutExternOrder(r);
    EXPECT_FALSE(busy.Busy());
    if (c.box) EXPECT_EQ(Boxes(), std::vector<std::string>{Str(c.box)});
    else EXPECT_TRUE(boxes.shown.empty());
    if (c.status < 0) {
        EXPECT_FALSE(status.has_value());
        EXPECT_EQ(Creates().size(), 1u);
        return;
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
    EXPECT_TRUE(Creates().empty());
}

const auto Set = [](auto member, auto value) { return [member, value](TExternRequest& r) { r.*member = value; }; };

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternStatus,
    ::testing::Values(
        StatusCase{"LimitSent", false, nullptr, -1},
        StatusCase{"MarketSent", true, nullptr, -1},
        StatusCase{"ZeroQuantity", false, Set(&TExternRequest::quantity, std::int64_t{0}), esZeroQuantity},
        StatusCase{"NegativeQuantity", true, Set(&TExternRequest::quantity, std::int64_t{-5}), esZeroQuantity},
        StatusCase{"ZeroPrice", false, Set(&TExternRequest::price, 0.0), esZeroQuantity},
        // A quantity its field cannot hold, or a price that is no number,
        // would go out as another order.
        StatusCase{"QuantityBeyond32Bits", false, Set(&TExternRequest::quantity, std::int64_t{4294967296}),
                   esZeroQuantity},
        StatusCase{"PriceNotANumber", true, Set(&TExternRequest::price, std::nan("")), esZeroQuantity},
        StatusCase{"DirectionTwo", false, Set(&TExternRequest::direction, 2), esBadDirection},
        StatusCase{"DirectionNone", false, Set(&TExternRequest::direction, -1), esBadDirection},
        StatusCase{"MarketDirectionTwo", true, Set(&TExternRequest::direction, 2), -1},
        StatusCase{"MarketDirectionNone", true, Set(&TExternRequest::direction, -1), -1},
        StatusCase{"AccountInOtherCase", false, Set(&TExternRequest::account, std::string("acc-01")), esNoAccount},
        StatusCase{"AccountOfAnotherMarket", false, Set(&TExternRequest::account, std::string("FX-01")), esNoAccount},
        StatusCase{"DateBeforeTheTradingDate", false, Set(&TExternRequest::expiryDate, TradeDate - 1), esBadDate},
        StatusCase{"NoSuchDate", false, Set(&TExternRequest::expiryDate, 2025 << 16 | 2 << 8 | 30), esBadDate},
        StatusCase{"LeapDayBeyondTheTradingYear", false, Set(&TExternRequest::expiryDate, 2028 << 16 | 2 << 8 | 29),
                   esBadDate},
        StatusCase{"TheTradingDate", false, Set(&TExternRequest::expiryDate, TradeDate), -1},
        StatusCase{"BadTime", false, Set(&TExternRequest::expiryTime, 25 << 16), esBadTime, 767},
        StatusCase{"MinutesOutOfRange", false, Set(&TExternRequest::expiryTime, 18 << 16 | 60 << 8), esBadTime, 767},
        StatusCase{"NegativeTime", false, Set(&TExternRequest::expiryTime, -1), esBadTime, 767},
        StatusCase{"MarketTakesNoTime", true, Set(&TExternRequest::expiryTime, 25 << 16), -1},
        StatusCase{"GoodTime", false, Set(&TExternRequest::expiryTime, 18 << 16 | 45 << 8), -1},
        StatusCase{"DepoOneOnASell", false, Set(&TExternRequest::depoSection, 1), -1},
        StatusCase{"DepoTwo", false, Set(&TExternRequest::depoSection, 2), esBadDepoSection},
        StatusCase{"MarketDepoTwo", true, Set(&TExternRequest::depoSection, 2), -1},
        StatusCase{"RepetitionBasisTwo", false, Set(&TExternRequest::repetitionBasis, 2), -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryModel, DepoSectionOneOnABuyIsRefusedForALimitOrderOnly) {
    TExternRequest r = Request(0);
    r.depoSection = 1;
    EXPECT_EQ(model.PutExternOrder(r), std::optional<std::int32_t>(esBadDepoSection));
    EXPECT_FALSE(model.PutExternTradeOrder(r));
    EXPECT_EQ(Creates().size(), 1u);
}

// A market order buys on 0 and sells on any other value; the log names
// the side as asked.
TEST_F(EntryModel, AMarketRequestOfAnyOtherSideThanBuyIsASell) {
    for (const int direction : {2, -1, 1}) {
        log.lines.clear();
        ASSERT_FALSE(model.PutExternTradeOrder(Request(direction)));
        EXPECT_EQ(controls.Direction.ItemIndex(), 1) << direction;
        EXPECT_EQ(controls.Type.ItemIndex(), 1);
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Extern trade order (Sell SHARE1, 150.5, 1000)"),
                  log.lines.end());
    }
    ASSERT_FALSE(model.PutExternTradeOrder(Request(0)));
    EXPECT_EQ(controls.Direction.ItemIndex(), 0);
    EXPECT_EQ(Creates().size(), 4u);
}

TEST_F(EntryModel, ARepetitionBasisPastTheLastChoiceIsTheLast) {
    TExternRequest r = Request();
    r.repetitionBasis = 5;
    ASSERT_FALSE(model.PutExternOrder(r));
    EXPECT_EQ(controls.Period11.ItemIndex(), 1);
}

TEST_F(EntryModel, AnOutsideOrderCarriesItsKeyClientAndPriceAndIsLogged) {
    ASSERT_FALSE(model.PutExternOrder(Request()));
    EXPECT_EQ(controls.Ord.Text(), "4242");
    EXPECT_EQ(controls.Fiz.Text(), "77");
    EXPECT_EQ(controls.MO.ItemIndex(), 1);
    EXPECT_EQ(controls.Volume.Text(), "1000");
    EXPECT_EQ(TextToFloat(controls.Price.Text()), 150.5);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Extern order (Sell SHARE1, 150.5, 1000)"), log.lines.end());
    EXPECT_TRUE(orderHost.log.empty());  // no protocol record for outside orders
}

TEST_F(EntryModel, ASellOnAnInstrumentThatForbidsSellingGoesOutAsABuy) {
    Instrument({{"Flags", 1, 1}});
    ASSERT_FALSE(model.PutExternOrder(Request(1)));
    EXPECT_EQ(controls.Direction.ItemIndex(), 0);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Extern order (Sell SHARE1, 150.5, 1000)"), log.lines.end());
}

TEST_F(EntryModel, NothingOfTheDialogsLastUseGoesOutWithAnOutsideOrder) {
    // The user looked at an order with an expiry, hidden quantity and MM.
    controls.Hours.SetText("18");
    controls.Minutes.SetText("45");
    controls.Day.SetText("20");
    controls.Month.SetText("3");
    controls.Year.SetText("2025");
    controls.Hidden.SetText("500");
    controls.MM.SetChecked(true);
    controls.Tran.SetText("12");
    ASSERT_FALSE(model.PutExternOrder(Request()));
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(controls.Hours.Text(), "");
    EXPECT_EQ(controls.Hidden.Text(), "0");
    EXPECT_FALSE(controls.MM.Checked());
    EXPECT_EQ(controls.Tran.Text(), "0");
}

TEST_F(EntryModel, AnOutsideOrderWhileTheDialogRunsIsNotMixedWithTheUsersInput) {
    std::optional<std::int32_t> status;
    Fill(0, "100", "10");
    view.steps.back().fill = [&, fill = view.steps.back().fill] {
        fill();
        status = model.PutExternOrder(Request());
    };
    EXPECT_EQ(model.ShowModal(NewOrder()), 1);
    EXPECT_EQ(status, std::optional<std::int32_t>(esNotCarriedOut));
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(controls.Ord.Text(), "0");
}

TEST_F(EntryModel, NotLoggedInAnOutsideOrderIsAnsweredNotCarriedOut) {
    host.loggedIn = false;
    EXPECT_EQ(model.PutExternOrder(Request()), std::optional<std::int32_t>(esNotCarriedOut));
    EXPECT_TRUE(Creates().empty());
}

// The server's refusal is the outside program's status; the user sees it
// only when the errors of outside orders are to be shown, and no dialog
// comes back for it.
class OutsideRefusal : public EntryModel, public ::testing::WithParamInterface<bool> {};

TEST_P(OutsideRefusal, IsTheOutsideOrdersStatus) {
    protocolHost().mo = GetParam();
    ASSERT_FALSE(model.PutExternOrder(Request()));
    RefuseFirstCreate(1402);
    EXPECT_EQ(library().calls, (std::vector<protofakes::FakeTradeLibraryStatus::Call>{{"Order", 4242, 1402}}));
    EXPECT_EQ(Boxes().size(), GetParam() ? 1u : 0u);
    if (!GetParam()) {
        EXPECT_TRUE(view.posted.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(OutsideErrors, OutsideRefusal, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Shown") : std::string("Hidden"); });

}  // namespace
}  // namespace entrytest
