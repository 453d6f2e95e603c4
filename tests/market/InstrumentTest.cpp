// The instrument: its golden letters, columns, the reaction to updates (deal
// highlight on the monotonic clock, sound, net change, days to maturity,
// menus and refreshes), the row-colour pass and the yield column's cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Column.h"
#include "core/Common.h"
#include "market/Instrument.h"
#include "tests/market/InstrumentModel.h"
#include "tests/support/PackedDateTime.h"

namespace markettest {
namespace {

using testenv::D;

// The fixture loads nothing by itself: each test calls Load, so one that needs the desk prepared
// before the first letter can do that first.
class Instruments : public InstrumentModel {};

TEST_F(Instruments, GoldenLettersFillEveryFieldAndMakeTheSubGroups) {
    Load();
    EXPECT_EQ(bond->Parent(), FindItem(wtGroups, 1003));
    EXPECT_EQ(bond->GetSector()->ObjID, 1002u);
    EXPECT_EQ(bond->GetMarket()->ObjID, 1001u);
    const std::pair<TItemGroup*, int> groups[] = {{bond->DealGroup, wtDeals},       {bond->OrderGroup, wtOrders},
                                                  {bond->QuotGroup, wtQuots},       {bond->InactiveOrderGroup, wtInactiveOrders},
                                                  {bond->DirQuotGroup, wtDirQuots}, {bond->SessionGroup, wtSessions}};
    // The ids follow the order of the list above: wtDeals 2001, wtOrders 2002, wtQuots 2003,
    // wtInactiveOrders 2004, wtDirQuots 2005, wtSessions 2006. The refresh test further down
    // relies on the same numbers.
    std::uint32_t gid = 2001;
    for (const auto& [group, wndType] : groups) {
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GID, gid++);
        EXPECT_EQ(group->WndType(), wndType);
        EXPECT_EQ(group->Owner(), bond);
    }
    EXPECT_EQ(bond->FullNameRus, "Облигация Минфина 5 лет");
    EXPECT_EQ(bond->ShortName, "MOF5Y");
    EXPECT_EQ(bond->ExtCode, "KZ1234567890");
    EXPECT_EQ(bond->StateCode(), isTrading);
    EXPECT_EQ(bond->CloseDate, D(2026, 9, 14));
    EXPECT_DOUBLE_EQ(bond->LastDeal.Price, 100.25);
    EXPECT_EQ(bond->LastDeal.Qty, 40u);
    EXPECT_DOUBLE_EQ(bond->BestAsk.Price, 100.3);
    EXPECT_EQ(bond->BestBid.Qty, 30u);
    EXPECT_EQ(bond->TotalQty, 200u);
    EXPECT_DOUBLE_EQ(bond->CuponTax, 10);
    EXPECT_EQ(bond->NoAccrualDate, D(2025, 9, 10));
    EXPECT_EQ(bond->NoAccrualTime, 15 << 16);
    EXPECT_DOUBLE_EQ(bond->AccInt, 0.5);
    EXPECT_EQ(bond->Adays, 183);
    EXPECT_EQ(bond->NumSes, 1);
    EXPECT_DOUBLE_EQ(bond->Nominal, 1000);
    EXPECT_EQ(bond->tplusn(), 2);
    EXPECT_EQ(bond->Spread1Instr, "0");
    EXPECT_EQ(bond->InstrType, 2);
    EXPECT_EQ(bond->Params.ContrCurrId, 1010u);
    EXPECT_EQ(bond->Params.VisualPrecision, 4);
    EXPECT_TRUE(bond->Params.CuponBox && bond->Params.Dohod);
    EXPECT_EQ(bond->Params.ForcedCloseTime, -1);
    EXPECT_EQ(bond->Params.Participants30, 5u);
    EXPECT_EQ(bond->NetChange, "0.25 %");
    // Calendar days from the trading date, 14 March 2025, to the closing date, 14 September 2026:
    // 365 to 14 March 2026 and 184 more make 549.
    EXPECT_EQ(bond->DaysLeft, 549);

    // A change letter updates the same object in place: the total goes from 200 to 215, while the
    // short name read from the full letter stays.
    Apply("object_instrument_change");
    EXPECT_EQ(bond->StateCode(), isFixing);
    EXPECT_DOUBLE_EQ(bond->LastDeal.Price, 100.5);
    EXPECT_EQ(bond->TotalQty, 215u);
    EXPECT_TRUE(bond->Blocked());
    EXPECT_EQ(bond->ShortName, "MOF5Y");
}

TEST_F(Instruments, TheMarketAboveFollowsTheTreeAndItsRepoMarkIsReadLive) {
    Load();
    TMarket* market = bond->GetMarket();
    ASSERT_NE(market, nullptr);
    // The mark is set on the market object with no letter sent, so a copy kept in the bond would
    // fail one of the two turns.
    for (const char kred : {1, 0}) {
        market->Kred = kred;
        EXPECT_EQ(bond->OnKredMarket(), kred != 0);
    }
    market->Kred = 1;
    // The sector loses its parent, then takes its group's owner again.
    TSector* sector = bond->GetSector();
    ASSERT_NE(sector, nullptr);
    sector->CopyFrom(nullptr);
    EXPECT_EQ(bond->GetMarket(), nullptr);
    EXPECT_FALSE(bond->OnKredMarket());
    sector->SetGroup(sector->Group());
    EXPECT_EQ(bond->GetMarket(), market);
    EXPECT_TRUE(bond->OnKredMarket());
}

TEST_F(Instruments, ASubGroupIdArrivingAgainMakesNoSecondGroup) {
    Load();
    TItemGroup* deals = bond->DealGroup;
    // Field 2 brings the id of the deals group, and 2001 is the id that group already has. The
    // pointer must stay the same, since a second group would orphan the deals held by the first.
    Apply(ObjectFrame::Change(104, 1005, {2}).Long(2001));
    EXPECT_EQ(bond->DealGroup, deals);
    EXPECT_EQ(bond->SubGroupCount(), 6);
}

TEST_F(Instruments, ColumnsAndTheClosingColumnsOnlyWhereTheSectorHasClosingDates) {
    Load();
    std::vector<int> codes;
    for (int i = 0; i < bond->ColCount(); ++i) codes.push_back(bond->Col(i)->ColId);
    // The comparison covers the order of the columns as well as their codes, so moving a column
    // fails here too.
    EXPECT_EQ(codes, (std::vector<int>{8, 2, 13, 4, 57, 58, 31, 32, 126, 125, 99, 227, 91, 88, 85, 95, 229, 98, 96, 97,
                                       106, 107, 79, 80, 121, 122, 123, 34, 172, 33, 230}));
    EXPECT_EQ(bond->FindCol(8)->Text(), "A1");
    EXPECT_EQ(bond->FindCol(57)->Text(), "T");
    EXPECT_EQ(bond->FindCol(33)->Text(), "549");
    // The bid with its yield beside it.
    EXPECT_EQ(bond->FindCol(31)->Text().substr(0, 8), "100.2000");
    EXPECT_NE(bond->FindCol(31)->Text().find('%'), std::string::npos);
    EXPECT_EQ(bond->FindCol(229)->Text(), "0.25 %");
    // The class prototype has both closing columns, whatever a single sector says. The instrument
    // made below joins a sector whose field 11 was just set to 0, and it is that one which lacks
    // them.
    TInstrument& proto = static_cast<TInstrument&>(*TItemReg::Prototype(TCurInstr::Type));
    EXPECT_NE(proto.FindCol(172), nullptr);
    EXPECT_NE(proto.FindCol(33), nullptr);

    // An instrument of a sector without closing dates has neither.
    Apply(ObjectFrame::Change(101, 1002, {11}).Char(0));
    auto* other = As<TInstrument>(ApplyObject(InstrumentBody(104, 1006, 3001)));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->FindCol(172), nullptr);
    EXPECT_EQ(other->FindCol(33), nullptr);
    EXPECT_EQ(other->DaysLeft, 0);
    // Zero quantity and zero order count are set by hand to show that these columns print "0" and
    // not an empty text.
    other->LastDeal.Qty = 0;
    other->OrderCount = 0;
    EXPECT_EQ(other->FindCol(96)->Text(), "0") << "no last deal yet";
    EXPECT_EQ(other->FindCol(79)->Text(), "0");
}

// One case: the state, total and last price that go out in a single letter, and the row colour
// that must follow.
struct Highlight {
    int state;
    std::uint32_t totalQty;
    double lastPrice;
    std::uint32_t colour;  // 0: no highlight
};

class Highlights : public Instruments, public ::testing::WithParamInterface<Highlight> {};

// The golden bond starts at a last price of 100.25 and a total of 200, so each case is judged by
// how its letter differs from those two numbers.
TEST_P(Highlights, LastThreeSecondsOnTheMonotonicClock) {
    const Highlight& h = GetParam();
    Load();
    bond->SetActive(true);
    // The state is entered beforehand, so the measured letter below repeats it and is no change of
    // state.
    if (h.state != isTrading) ChangeState(h.state);
    // Started a second before a 32-bit millisecond count would wrap (49.7
    // days): the three seconds hold across it.
    clock.Advance((std::int64_t{1} << 32) - 1000);
    // Notices are counted from here, so those caused by loading, selecting and the state change
    // above do not matter.
    const int notices = main.Changes(1005);
    // Three fields but four values: field 19 takes both the price and the quantity of the last
    // deal, so the Double and the first Long belong together. Leaving out either would shift the
    // total that follows.
    Apply(ObjectFrame::Change(104, 1005, {12, 19, 27})
              .Char(static_cast<char>(h.state))
              .Double(h.lastPrice)
              .Long(1)
              .Long(static_cast<std::int32_t>(h.totalQty)));
    if (!h.colour) {
        EXPECT_FALSE(bond->HighlightRunning());
        return;
    }
    EXPECT_EQ(bond->RowColour, h.colour);
    EXPECT_EQ(bond->RowColor(), h.colour);
    EXPECT_TRUE(bond->IsAvailable());
    EXPECT_GT(main.Changes(1005), notices + 1) << "the row is told twice: read and highlighted";
    // 2999 ms after the letter the highlight must still stand, and one more millisecond ends it.
    // The 32-bit boundary is crossed after the first 1000 ms, so a truncated time would show up
    // here.
    clock.Advance(2999);
    bond->UpdateRowColor();
    EXPECT_EQ(bond->RowColour, h.colour);
    clock.Advance(1);
    const int before = main.Changes(1005);
    // Time alone changes nothing on the row: the colour is dropped by the pass that runs after the
    // three seconds are over.
    bond->UpdateRowColor();
    EXPECT_EQ(bond->RowColour, 0u);
    EXPECT_EQ(main.Changes(1005), before + 1) << "redrawn once when it ends";
    bond->UpdateRowColor();
    EXPECT_EQ(main.Changes(1005), before + 1) << "nothing to redraw after";
}

// While trading, a total above 200 starts the highlight and the price picks the colour: 100.75 is
// above 100.25, 100.25 equals it, 99.0 is below. With the total still 200 a new price alone gives
// none. Fixing highlights without a larger total, and a paused instrument does not highlight even
// with one.
INSTANTIATE_TEST_SUITE_P(Instruments, Highlights,
                         ::testing::Values(Highlight{isTrading, 210, 100.75, 0x8000},
                                           Highlight{isTrading, 210, 100.25, 0xFF0000},
                                           Highlight{isTrading, 210, 99.0, 0xFF},
                                           Highlight{isTrading, 200, 101.0, 0},
                                           Highlight{isSpecialTrading, 201, 100.5, 0x8000},
                                           Highlight{isFixing, 200, 100.25, 0xFF0000},
                                           Highlight{isPaused, 210, 101.0, 0}));

TEST_F(Instruments, AnUpdateInAnotherStateEndsTheHighlightAtOnce) {
    Load();
    bond->SetActive(true);
    // A total of 300 against the golden 200 starts the highlight. The clock is not moved
    // afterwards, so only the change of state can end it.
    Apply(ObjectFrame::Change(104, 1005, {27}).Long(300));
    ASSERT_TRUE(bond->HighlightRunning());
    ChangeState(isPaused);
    EXPECT_FALSE(bond->HighlightRunning());
    EXPECT_EQ(bond->RowColour, 0u);
}

TEST_F(Instruments, CallAuctionRowsAndTheirSound) {
    Load();
    bond->SetActive(true);
    // Six states but four sounds: the first three and the last play one each, while 19 and 20
    // colour the row silently. The closing return to isClosedPlacement shows that a state entered
    // before sounds again.
    for (int state : {isClosedPlacement, isAuction25, isAuction26, isAuction19, isAuction20, isClosedPlacement}) {
        ChangeState(state);
        EXPECT_EQ(bond->RowColor(), 0x808000u) << state;
    }
    // Every update in 18, 25, 26 plays sound 3 again; 19 and 20 never.
    EXPECT_EQ(desk.sounds, (std::vector<int>{3, 3, 3, 3}));
    // This letter carries no state at all; the bond is still in isClosedPlacement, and that is
    // enough for the fifth sound.
    Apply(ObjectFrame::Change(104, 1005, {20}).Double(1));
    EXPECT_EQ(desk.sounds.size(), 5u);
}

TEST_F(Instruments, NetChange) {
    Load();
    struct Case {
        double last, previous;
        const char* text;
    };
    // The change is taken relative to the previous price: (1 - 3) / 3 gives -66.67 %. A zero on
    // either side means there is no price to compare, and the text is empty.
    for (Case c : {Case{110, 100, "10.00 %"}, Case{95, 100, "-5.00 %"}, Case{1, 3, "-66.67 %"}, Case{0, 100, ""},
                   Case{100, 0, ""}}) {
        bond->SetNetChange(c.last, c.previous);
        EXPECT_EQ(bond->NetChange, c.text) << c.last << " " << c.previous;
    }
    // The update that closes keeps the text, the next empties it, and the
    // first one after state 1 leaves it empty.
    bond->SetNetChange(110, 100);
    ChangeState(isClosed);
    EXPECT_EQ(bond->NetChange, "10.00 %");
    Apply(ObjectFrame::Change(104, 1005, {20}).Double(1));
    EXPECT_EQ(bond->NetChange, "");
    ChangeState(isTrading);
    EXPECT_EQ(bond->NetChange, "");
    Apply(ObjectFrame::Change(104, 1005, {20}).Double(1));
    EXPECT_EQ(bond->NetChange, "0.25 %");
}

TEST_F(Instruments, DaysToMaturityFollowTheClosingDate) {
    Load();
    Apply(ObjectFrame::Change(104, 1005, {15}).Long(D(2025, 6, 14)));
    // From 14 March to 14 June 2025: 17 + 30 + 31 + 14 = 92. With the golden day count both
    // numbers agree.
    EXPECT_EQ(bond->DaysLeft, 92);
    EXPECT_EQ(bond->DaysLeftBasis, 92);
    // 30/360: counted from the settlement date (the group settles T+2 on
    // the calendar's working days: Tuesday 18 March 2025).
    host.settlement = D(2025, 3, 18);
    // Basis and settlement date are set directly, which recalculates neither field; the letter
    // with the closing date that follows does.
    bond->Params.CuponYear = dc30_360;
    Apply(ObjectFrame::Change(104, 1005, {15}).Long(D(2026, 8, 31)));
    // The two counts start on different days. Calendar days run from 14 March 2025 to 31 August
    // 2026: 365 + 170 = 535. The 30/360 count runs from 18 March and takes the 31st as the 30th:
    // 360 + 5 * 30 + 12 = 522.
    EXPECT_EQ(bond->DaysLeft, 535);
    EXPECT_EQ(bond->DaysLeftBasis, 522);
    // 30 February is no date. Both counts must fall to 0 and not keep the values of the previous
    // closing date.
    Apply(ObjectFrame::Change(104, 1005, {15}).Long(D(2025, 2, 30)));
    EXPECT_EQ(bond->DaysLeft, 0);
    EXPECT_EQ(bond->DaysLeftBasis, 0);
}

TEST_F(Instruments, TheValuationTableIsRebuiltOnlyWhenItsInputsChange) {
    Load();
    const int before = host.valuationRebuilds;
    Apply(ObjectFrame::Change(104, 1005, {20}).Double(12345));  // the last deal's volume
    EXPECT_EQ(host.valuationRebuilds, before);
    // Adding to the present value guarantees a price that differs from the one held, whatever the
    // golden letter brought. Sent a second time it is equal, and the rebuild count must stand
    // still.
    const double price = bond->Spare8 + 1.5;
    Apply(ObjectFrame::Change(104, 1005, {56}).Double(price));  // the current market price
    EXPECT_EQ(host.valuationRebuilds, before + 1);
    Apply(ObjectFrame::Change(104, 1005, {56}).Double(price));
    EXPECT_EQ(host.valuationRebuilds, before + 1) << "the same price again";
    Apply(ObjectFrame::Change(104, 1005, {121}).Long(static_cast<std::int32_t>(bond->Params.MarketGroupI + 1)));
    EXPECT_EQ(host.valuationRebuilds, before + 2) << "another valuation group";
}

TEST_F(Instruments, StateChangesUpdateMenusAndRefreshGroups) {
    Load();
    // Both recorders are emptied before each letter, so every list and count below belongs to one
    // state change. The state itself carries over from call to call, which makes the order of the
    // checks matter.
    auto refreshedAfter = [&](int state) {
        protocol.refreshed.clear();
        desk.menuUpdates = 0;
        ChangeState(state);
        return protocol.refreshed;
    };
    EXPECT_TRUE(refreshedAfter(isPaused).empty());
    EXPECT_EQ(desk.menuUpdates, 0);
    // Only the wtQuots, wtDirQuots and wtSessions groups are asked for again here. Closing, below,
    // asks for the same three and then for wtDeals, wtOrders and wtInactiveOrders.
    EXPECT_EQ(refreshedAfter(isSpecialPaused), (std::vector<std::uint32_t>{2003, 2005, 2006}));
    EXPECT_EQ(desk.menuUpdates, 1);
    EXPECT_EQ(refreshedAfter(isClosed), (std::vector<std::uint32_t>{2003, 2005, 2006, 2001, 2002, 2004}));
    EXPECT_TRUE(refreshedAfter(isClosed).empty()) << "no change, no refresh";
    // With the bond as the current instrument, the menus are updated even though the state stays
    // closed and no group is refreshed.
    desk.current = bond;
    EXPECT_TRUE(refreshedAfter(isClosed).empty());
    EXPECT_EQ(desk.menuUpdates, 1) << "the current instrument's menus follow every update";
}

TEST_F(Instruments, TheRowColourPassShowsStaleCouponDatesAndSkipsDatesThatAreNone) {
    Load();
    bond->SetActive(true);
    bond->UpdateRowColor();
    EXPECT_EQ(bond->RowColour, 0u);
    bond->NextPayDate = D(2025, 3, 14);
    bond->UpdateRowColor();
    EXPECT_EQ(bond->RowColour, 0xFF00FFu) << "the payment day is today";
    // The payment day is no longer the trading date, so the first reason for the colour is gone;
    // 14 September lying before 20 September is the second reason.
    bond->NextPayDate = D(2025, 9, 14);
    bond->NoAccrualDate = D(2025, 9, 20);
    bond->UpdateRowColor();
    EXPECT_EQ(bond->RowColour, 0xFF00FFu) << "the payment lies before the register date";
    // The payment date is left at 14 September, so the colour can go away only because the
    // impossible register date is skipped. The pass must neither throw on it nor compare with it.
    bond->NoAccrualDate = D(2025, 2, 30);
    EXPECT_NO_THROW(bond->UpdateRowColor());
    EXPECT_EQ(bond->RowColour, 0u);
    bond->NoAccrualDate = 0;
    bond->NextPayDate = D(2025, 9, 0);  // day 0 reads as the 1st
    bond->UpdateRowColor();
    EXPECT_EQ(bond->RowColour, 0u);
}

TEST_F(Instruments, TheYieldColumnIsComputedOncePerInstrumentVersion) {
    Load();
    // The member is checked against the free function, which calculates from the bond's terms. The
    // repeated call must then return exactly the same double.
    const double first = bond->DohodFromPrice(100.2);
    EXPECT_NEAR(first, DohodFromPrice(bond->Terms(), 100.2), 1e-12);
    EXPECT_EQ(bond->DohodFromPrice(100.2), first);
    // A change of the instrument is seen at once.
    Apply(ObjectFrame::Change(104, 1005, {42}).Double(12));
    EXPECT_NEAR(bond->DohodFromPrice(100.2), DohodFromPrice(bond->Terms(), 100.2), 1e-12);
    EXPECT_NE(bond->DohodFromPrice(100.2), first);
    // So is another trading date.
    const double now = bond->DohodFromPrice(100.2);
    // No letter is sent here, so the instrument's version stays as it was. A cached yield must
    // therefore depend on the trading date too, or the old value would come back.
    login.session.State.TradeDate = D(2025, 6, 16);
    EXPECT_NE(bond->DohodFromPrice(100.2), now);
}

TEST_F(Instruments, TheYieldColumnFollowsTheTradingCalendar) {
    Load();
    bond->GetGroup()->tplus_sec = 2;
    const double before = bond->DohodFromPrice(100.2);
    // The calendar arrives (or changes) after the instrument: the settlement
    // date moves although the instrument itself did not change.
    host.settlement = D(2025, 3, 24);
    // The expected value is calculated afresh after the settlement date moved. A cache that
    // watched only the instrument and the trading date would still return the earlier yield.
    EXPECT_NEAR(bond->DohodFromPrice(100.2), DohodFromPrice(bond->Terms(), 100.2), 1e-12);
    EXPECT_NE(bond->DohodFromPrice(100.2), before);
}

TEST_F(Instruments, SelectionAndFavouritesComeFromTheUsersSettings) {
    desk.selected = {1005};
    desk.favourites = {1005};
    // The steps of Load are repeated without the instrument letter, so that the test can make the
    // instrument itself and drop it before it joins its group.
    login.session.State.TradeDate = 0x07E9030E;
    Apply("object_market_full");
    Apply("object_sector_full");
    Apply("object_group_full");
    auto* owner = dynamic_cast<TInstrOwner*>(FindItem(wtGroups, 1003));
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->ChildGroup, nullptr);
    {
        // The marks are set as the instrument is made, before any field is
        // read; one that never joins its group leaves the favourites again.
        TItemPtr made = TItemReg::NewItem(TCurInstr::Type, 1005, owner->ChildGroup);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsActive());
        EXPECT_TRUE(made->IsFavourite());
        EXPECT_TRUE(owner->IsActive());
        EXPECT_EQ(Root(FavouritesGid)->FindById(1005), made.get());
    }
    // The pointer went out of scope with the block above. The favourites list must not keep an
    // entry for the freed item, and its count has to return to 0.
    EXPECT_EQ(Root(FavouritesGid)->FindById(1005), nullptr);
    EXPECT_EQ(Root(FavouritesGid)->GetCount(), 0);
    Load();
    EXPECT_TRUE(bond->IsActive());
    EXPECT_TRUE(bond->GetGroup()->IsActive());
    // Exactly one, although an instrument with the same number was marked active and freed
    // earlier: the first one must have been counted out again.
    EXPECT_EQ(bond->GetMarket()->ActiveChildren, 1);
    EXPECT_TRUE(bond->IsFavourite());
    EXPECT_EQ(Root(FavouritesGid)->FindById(1005), bond);
    // Action 18 on a favourite takes the mark away in four places: the item, the favourites group,
    // the tabs and the saved settings.
    bond->DoAction(18);
    EXPECT_FALSE(bond->IsFavourite());
    EXPECT_EQ(Root(FavouritesGid)->FindById(1005), nullptr);
    EXPECT_EQ(desk.removedFromTabs, (std::vector<std::uint32_t>{1005}));
    EXPECT_EQ(desk.saved.back(), (std::pair<std::uint32_t, bool>{1005, false}));
    // Deselecting the only active instrument also clears the mark of the market above it.
    bond->DoAction(6);
    EXPECT_FALSE(bond->IsActive());
    EXPECT_FALSE(bond->GetMarket()->IsActive());
}

TEST_F(Instruments, TheDefaultActionSelectsThenShowsTheQuotations) {
    Load();
    EXPECT_EQ(bond->DefaultActionCaption(), "Подключить");
    // On an instrument not yet selected the action only selects it; no window opens until the
    // second call.
    bond->DefaultAction();
    EXPECT_TRUE(bond->IsActive());
    EXPECT_TRUE(main.shown.empty());
    EXPECT_EQ(bond->DefaultActionCaption(), ShortTitle(wtQuots));
    FakeQuot* line = AddQuot(1, 100.3);
    ChangeState(isFixing);
    // Captions recorded up to this point are dropped, so the single -1 checked below comes from
    // the default action. It equals the golden ForcedCloseTime.
    line->captions.clear();
    bond->DefaultAction();
    ASSERT_EQ(main.shown.size(), 1u);
    EXPECT_EQ(main.shown[0], (std::pair<int, std::uint32_t>{wtQuots, 2003}));
    EXPECT_EQ(line->captions, (std::vector<std::int32_t>{-1}));
    bond->Flags[0] = 1;
    EXPECT_FALSE(bond->DefaultActionCaption());
}

TEST_F(Instruments, AStateEqualToTheStateRaisesEmptyMaskAndSendsNothing) {
    Load();
    AsUser root(utRoot);
    try {
        SendItemState(*bond, isTrading);
        // FAIL returns from the test and by default does not throw, so the handler below sees only
        // the exception raised for the empty mask.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Empty mask in TLetter::ProcChgAction()");
    }
    EXPECT_TRUE(protocol.changes.empty());
    // A state that differs from the present one puts a bit in the mask, and exactly one request
    // goes out, compared whole with the golden body.
    SendItemState(*bond, isPaused);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_instrument_state"));
}

TEST_F(Instruments, AChartOpensOnceAndLetsGoOfADeletedInstrument) {
    Load();
    marketfakes::Chart chart;
    desk.chart = &chart;
    bond->DoAction(16);
    EXPECT_EQ(desk.chartTitles, (std::vector<std::string>{"MOF5Y"}));
    EXPECT_EQ(protocol.charts, (std::vector<std::pair<bool, std::uint32_t>>{{true, 1005}}));
    EXPECT_EQ(host.grafResets, 1);
    // The second call finds the chart already open: it is shown again, with no new window title.
    bond->DoAction(16);
    EXPECT_EQ(chart.shows, 1);
    EXPECT_EQ(desk.chartTitles.size(), 1u);
    bond->AddDealPoint(100.5, 3, 0);
    EXPECT_EQ(chart.points, (std::vector<double>{100.5}));
    // The chart is a local of this test, and TearDown runs after it is gone. Deleting the tree
    // here lets the bond take leave of the chart while it still exists.
    Root(2)->DeleteById(1001, true);  // the whole tree goes
    EXPECT_TRUE(chart.gone);
}

TEST_F(Instruments, TheCurrentInstrumentIsClearedWhenItGoes) {
    Load();
    desk.current = bond;
    // The bond pointer dangles after this line, so only the desk may be looked at.
    bond->GetGroup()->ChildGroup->DeleteById(1005, true);
    EXPECT_EQ(desk.current, nullptr);
}

TEST_F(Instruments, QuotationSystemCodes) {
    Load();
    EXPECT_EQ(bond->QuotationSystem(), 1) << "both corrections 1, with a yield";
    // Each step keeps what the earlier ones set, which fixes the precedence: code 3 wins although
    // KorrSwiftCnt is still 2, the market's mark wins over that, and Flags[0] wins over them all.
    bond->KorrSwiftCnt = 2;
    EXPECT_EQ(bond->QuotationSystem(), 2);
    bond->Params.CuponBox = bond->Params.Dohod = 0;
    EXPECT_EQ(bond->QuotationSystem(), 3);
    bond->GetMarket()->Kred = 1;
    EXPECT_EQ(bond->QuotationSystem(), 4);
    bond->Flags[0] = 1;
    EXPECT_EQ(bond->QuotationSystem(), 5);
}

TEST_F(Instruments, FormatPriceAndTheFixingStep) {
    Load();
    bond->Params.VisualPrecision = 0;
    // Thousands are parted by a space. The tie at .5 goes to 1 234 568 because that is the even
    // neighbour, by the same rule that turns 12.5 into 12 below.
    EXPECT_EQ(bond->FormatPrice(1234567.5), "1 234 568");
    bond->Params.VisualPrecision = 2;
    EXPECT_EQ(bond->FormatPrice(1234567.5), "1 234 567.50");
    bond->Params.VisualPrecision = 4;
    EXPECT_EQ(bond->FormatPrice(99.5), "99.5000");
    // The price is printed as the plain conversion prints the double: an
    // exact tie goes to the even neighbour, and 2.675 (just below as a
    // double) and 1.005 go down.
    bond->Params.VisualPrecision = 2;
    EXPECT_EQ(bond->FormatPrice(100.125), "100.12");
    EXPECT_EQ(bond->FormatPrice(12.125), "12.12");
    EXPECT_EQ(bond->FormatPrice(-12.125), "-12.12");
    EXPECT_EQ(bond->FormatPrice(2.675), "2.67");
    EXPECT_EQ(bond->FormatPrice(1.005), "1.00");
    EXPECT_EQ(bond->FormatPrice(12.375), "12.38");
    bond->Params.VisualPrecision = 0;
    EXPECT_EQ(bond->FormatPrice(12.5), "12");
    bond->Params.VisualPrecision = 9;
    EXPECT_EQ(bond->FormatPrice(1234.5), "1 234.500000") << "beyond 6 decimals: 6";
    bond->Params.VisualPrecision = 4;
    // A price of 0 gives an empty hint and not "0.0000".
    EXPECT_EQ(bond->PriceHint(0), "");

    bond->FixingStep();
    EXPECT_TRUE(protocol.changes.empty()) << "no quotation line, no step";
    AddQuot(1, 100.3, 10, 20);  // buyers fewer: a step down
    bond->FixingStep();
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{TInstrument::AverPriceBit}));
    // The new price is 0.01 below 100.3 and reaches the dialog's edit in the four decimals set
    // above.
    EXPECT_EQ(dialogs.Edit(dialogs.instr.AverPrice).text, "100.2900");
}

}  // namespace
}  // namespace markettest
