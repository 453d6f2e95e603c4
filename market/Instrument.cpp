/*
 * Keeps one instrument of the market tree in step with the server and carries out what the user,
 * exchange staff and outside programs ask of it. ReadFrom saves the old fields, reads the letter,
 * and lets the differences drive captions, highlight, refreshes, menus and the trade library's
 * record. Prices, yields and volumes come from free functions working on the snapshot that Terms()
 * builds. Commands test the user's kind and the state, then open a dialog or send a state through
 * SendItemState. Derived values are cached under version or generation counters. Work that waits
 * in a nested loop keeps numbers and finds its items again afterwards.
 */
#include "market/Instrument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/Common.h"
#include "core/CompoundOptions.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/Numbers.h"
#include "core/ProgramParts.h"
#include "core/ProtocolServices.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/AdminDialogs.h"
#include "market/Currency.h"
#include "market/ExternStatus.h"
#include "market/FieldFlags.h"
#include "market/MarketHost.h"
#include "market/OrderEntryDialogs.h"
#include "market/Orders.h"
#include "market/TradeWriter.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"
#include "platform/Clock.h"

using namespace fieldflags;

namespace {

//! The letters of the states in the state column.
constexpr const char* StateLetters = "-CATatX----xX-a---FUAfuaPFFBb-----";
//! Object types the instrument tells apart in its groups.
constexpr std::uint16_t MarketOrderType = 54;
constexpr std::uint16_t LimOrderType = 53;
// SumOrdersAtPrice counts this type on markets with Kred set and LimOrderType on the others, never
// both in one sum.
constexpr std::uint16_t RepoOrderType = 77;
constexpr std::uint16_t FirmDirQuotType = 73;
constexpr std::uint16_t ValuationRowType = 86;
//! Root groups the instrument reads.
constexpr std::uint32_t FirmsGid = 4;
constexpr std::uint32_t CurrenciesGid = 8;
constexpr std::uint32_t ValuationGid = 22;

//! What positions find an instrument by: its code and its two flags. When
//! a reading changes one, what they found may not hold any more.
class TLookupKeys {
public:
    // Copies are taken because the reading overwrites the fields in place; a reference would
    // compare the new value with itself.
    explicit TLookupKeys(const TInstrument& i) : code_(i.ExtCode), tplus_(i.Params.Tplus), repo_(i.Params.RepoNetting) {}
    // To be called after the reading, on the instrument the keys were taken from. When all three
    // values are the same the list is not told, so what was found by position goes on being used.
    void TellIfChanged(const TInstrument& i) const {
        if (i.ExtCode == code_ && i.Params.Tplus == tplus_ && i.Params.RepoNetting == repo_) return;
        if (TWndInfo* list = TableWndInfo(wtInstruments, false)) list->NoteChange();
    }

private:
    std::string code_;
    char tplus_;
    char repo_;
};

//! The code that pauses a state, 0 for none.
int PauseCode(int s) {
    // Zero means that there is no pause, so callers test the answer before sending it. Three
    // auction states share isAuctionPaused, while states 19 and 20 have pauses of their own and
    // can be told apart again on resuming.
    switch (s) {
    case isTrading: return isPaused;
    case isSpecialTrading: return isSpecialPaused;
    case isClosedPlacement:
    case isAuction25:
    case isAuction26: return isAuctionPaused;
    case isAuction19: return isAuction19Paused;
    case isAuction20: return isAuction20Paused;
    default: return 0;
    }
}

//! The code that resumes a paused state, 0 for none.
int ResumeCode(int s) {
    // Goes by the paused code alone: isAuctionPaused gives isClosedPlacement whichever of its
    // three states was paused. Each state accepted by IsPausedState has a code here, which
    // TradingStepName and ContinueSession rely on.
    switch (s) {
    case isPaused: return isTrading;
    case isSpecialPaused: return isSpecialTrading;
    case isAuctionPaused: return isClosedPlacement;
    case isAuction19Paused: return isAuction19;
    case isAuction20Paused: return isAuction20;
    default: return 0;
    }
}

// Callers keep the number across anything that may run a nested loop and come back here for a
// fresh pointer, null when there is no such instrument.
TInstrument* FindInstrument(std::uint32_t id) { return AsInstrument(FindItem(wtInstruments, id)); }

// Withdraws orders of an instrument by number. Each withdrawal waits for its
// answer in a nested loop, where orders and the instrument itself may go:
// both are found again before every one. Each is answered under the key of
// the outside program's request it serves, or, for the user's own, under
// the order's key.
void WithdrawOrders(std::uint32_t instrumentId, const std::vector<std::uint32_t>& orderIds,
                    std::optional<std::int32_t> requestKey = std::nullopt) {
    // The numbers are gathered before the first withdrawal, so orders that come or go meanwhile do
    // not shift the loop. An order that has gone is passed over; when the instrument or its order
    // group has gone, the rest of the list is dropped.
    for (std::uint32_t orderId : orderIds) {
        TInstrument* instrument = FindInstrument(instrumentId);
        if (!instrument || !instrument->OrderGroup) return;
        TItem* item = instrument->OrderGroup->FindById(orderId);
        if (auto* order = dynamic_cast<IInstrumentOrder*>(item)) {
            // The withdrawal loads the order into the order dialog's
            // controls, which a dialog may be showing meanwhile.
            const TKeptControls kept(item->ObjType(), instrument->OrderGroup);
            // What counts is whether a key was given, not its value: a request under key 0 still
            // goes to WithdrawFor.
            if (requestKey)
                order->WithdrawFor(*requestKey);
            else
                order->Withdraw();
        }
    }
}

//! The orders of a group that pass a test, by number, in list order; an
//! order is listed as many times as the test answers (true once).
template <class Test>
std::vector<std::uint32_t> OrderIds(const TItemGroup& group, Test test) {
    // Numbers are collected, not pointers, because the callers' withdrawals and confirmations can
    // remove items from the group while the list is being worked through.
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < group.GetCount(); ++i) {
        TItem* item = group.Item(i);
        const auto* order = AsInstrumentOrder(item);
        if (!order) continue;
        // A bool test gives 0 or 1. An int test may give 2, which puts the same number in twice,
        // one directly after the other; ConfirmDllOrder recognises the second confirmation by
        // that.
        for (int times = static_cast<int>(test(*item, *order)); times > 0; --times) ids.push_back(item->ObjID);
    }
    return ids;
}

//! A packed date with day 0 read as 1, for comparisons; false for no date.
bool ComparableDate(std::int32_t packed, std::int32_t& out) {
    // The year is above bit 16, the month in bits 8 to 15 and the day in the low byte. For example
    // 0x07E80300 is March 2024 without a day and becomes 0x07E80301, the first of March, so plain
    // integer comparison then orders dates correctly.
    std::int32_t date = packed;
    if ((date & 0xFF) == 0) date |= 1;
    const int y = date >> 16;
    const unsigned m = static_cast<unsigned>((date >> 8) & 0xFF);
    const unsigned d = static_cast<unsigned>(date & 0xFF);
    // The range test comes before the calendar test, so negative and zero values stop here. Month
    // 0, month 13 or 30 February fail the calendar test. On false, out keeps its former value.
    if (y < 1 || y > 9999 || !std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}.ok())
        return false;
    out = date;
    return true;
}

}  // namespace

// Shared by the captions, the row colour and the trading tests, so a new auction state added here
// changes all of them; PauseCode needs a case for it too, or command 10 is offered and sends
// nothing.
bool IsCallAuctionState(int s) {
    return s == isClosedPlacement || s == isAuction19 || s == isAuction20 || s == isAuction25 || s == isAuction26;
}
// The tests widen step by step: call auctions are within the trading states, these within the
// order entry states, and these within the buy and sell states. Negotiated and repo orders use
// this narrow one, while EnterOrder also takes isOrdersOnly.
bool IsTradingState(int s) { return s == isTrading || s == isSpecialTrading || IsCallAuctionState(s); }
bool IsOrderEntryState(int s) { return IsTradingState(s) || s == isOrdersOnly; }
// Adds the two fixing states to those of order entry. In isFixing the Buy command can therefore be
// open while EnterOrder does nothing.
bool IsBuySellState(int s) { return IsTradingState(s) || s == isPreFixing || s == isFixing || s == isOrdersOnly; }
bool IsPausedState(int s) {
    return s == isPaused || s == isAuctionPaused || s == isAuction19Paused || s == isAuction20Paused ||
           s == isSpecialPaused;
}

// ---- Construction ----

TInstrument::TInstrument(TOpList* options) : TInstrOwner(options) {}

TInstrument::TInstrument(std::uint32_t objId, TItemGroup* group) : TInstrOwner(objId, group), Spread1Instr("0") {
    // The user's marks are the instrument's from its making on, before its
    // fields are read.
    IMarketDesk& desk = MarketDesk();
    // Goes through the full SetActive, so the owners above are selected along with the instrument.
    // The group must already be known, which the base constructor has seen to.
    if (desk.InstrSelected(ObjID)) SetActive(true);
    // Puts the pointer into the favourites group before the item has joined its own group; the
    // destructor has to cover the case where it never does.
    if (desk.IsFavouriteInstr(ObjID)) SetFavourite(true);
}

// The chart and the desk keep plain pointers to the instrument, so both are told before it is
// freed. The chart is not deleted here, only told and forgotten.
TInstrument::~TInstrument() {
    if (chart_) chart_->InstrumentGone();
    chart_ = nullptr;
    if (Group()) {
        IMarketDesk& desk = MarketDesk();
        // Only the desk's own current instrument is cleared; the going of another one leaves the
        // user's choice as it is.
        if (desk.CurInstr() == this) desk.SetCurInstr(nullptr);
        // A favourite listed at its making that never joined its group (its
        // reading failed, or the group refused it) leaves the favourites,
        // which would otherwise go on listing a freed item.
        if (IsFavourite()) {
            // A destructor is noexcept by default, so an exception leaving it would end the
            // program; this one is swallowed.
            try {
                Group()->RemoveFavourite(this);  // unlisted even when its notice fails
            } catch (...) {
            }
        }
    }
}

// Ties each field to a descriptor and, where the administrators' instrument dialog has a control
// for it, to that control; nullptr marks a field without one. A new field needs its entry here,
// and its copy in Terms() if calculations are to see it.
void TInstrument::DefineOptions() {
    TInstrOwner::DefineOptions();
    const TInstrDlgBinding& d = AdminDialogs().InstrDlg();
    TOpList& l = *Options();
    using I = TInstrument;
    // A sub-group takes two members, the number of the group and the pointer to it. The pointer
    // may be null, so code using these groups tests it first.
    l.Emplace<TGIDOption>(&I::DealGid, &I::DealGroup, wtDeals, f2);
    l.Emplace<TGIDOption>(&I::OrderGid, &I::OrderGroup, wtOrders, f2);
    l.Emplace<TGIDOption>(&I::QuotGid, &I::QuotGroup, wtQuots, f2);
    l.Emplace<TGIDOption>(&I::InactiveOrderGid, &I::InactiveOrderGroup, wtInactiveOrders, f2);
    l.Emplace<TGIDOption>(&I::DirQuotGid, &I::DirQuotGroup, wtDirQuots, f2);
    l.Emplace<TGIDOption>(&I::SessionGid, &I::SessionGroup, wtSessions, f2);
    DefineNames(0, 0);
    l.Emplace<TStrOption>(&I::ExtCode, 0, d.ExtCode, f15);
    // The descriptor is given a second variable beside the field. SendItemState puts the wanted
    // state into the prototype's PendingState, so State is not touched by the asking.
    l.Emplace<TCharOption>(&I::State, &PendingState, f14);
    l.Emplace<TFix4Option>(&I::Spare1, nullptr, f15);
    l.Emplace<TFix4Option>(&I::OpeningPrice, d.OpeningPrice, f15);
    l.Emplace<TDateOption>(&I::CloseDate, d.Year, d.Month, d.Day, f15);
    l.Emplace<TDateOption>(&I::OpenDate, d.Year1, d.Month1, d.Day1, f15);
    l.Emplace<TDateOption>(&I::StopDate, d.PrYear, d.PrMonth, d.PrDay, f15);
    // One descriptor serves both halves of a price and quantity pair. FieldRef joins two member
    // pointers, the pair within the instrument and the number within the pair, so a single line
    // below describes two fields.
    auto vp = [&](TPriceQty I::*member, ITextCtl* price, ITextCtl* qty, int flags) {
        l.Emplace<TVPOption>(FieldRef<double>(member, &TPriceQty::Price),
                             FieldRef<std::int32_t>(member, &TPriceQty::Qty), price, qty, flags);
    };
    vp(&I::Spare2, nullptr, nullptr, f10);
    vp(&I::LastDeal, d.LastDealPrice, d.LastDealVol, f31);
    l.Emplace<TFix2Option>(&I::LastDealVolume, nullptr, f15);
    vp(&I::MinDeal, nullptr, nullptr, f10);
    vp(&I::MaxDeal, nullptr, nullptr, f10);
    vp(&I::BestAsk, nullptr, nullptr, f10);
    vp(&I::BestBid, nullptr, nullptr, f10);
    l.Emplace<TFix4Option>(&I::DirAsk, nullptr, f15);
    l.Emplace<TFix4Option>(&I::DirBid, nullptr, f15);
    l.Emplace<TUINTOption>(&I::TotalQty, nullptr, f15);
    l.Emplace<TFix2Option>(&I::TotalVol, nullptr, f15);
    l.Emplace<TFix2Option>(&I::Spare3, nullptr, f15);
    l.Emplace<TFix4Option>(&I::AvgPrice, nullptr, f15);
    l.Emplace<TFix4Option>(&I::AvgYield, nullptr, f15);
    l.Emplace<TFix4Option>(&I::AverPrice, d.AverPrice, f15);
    l.Emplace<TIntOption>(&I::Spare4, nullptr, f15);
    l.Emplace<TFix2Option>(&I::Spare5, nullptr, f15);
    // Registered in the order of the braces, with the two spare counts between the deals and the
    // firms. A member added to the list must be a std::uint32_t.
    for (std::uint32_t I::*count : {&I::OrderCount, &I::DealCount, &I::Spare6, &I::Spare7, &I::OrderFirms,
                                     &I::DealFirms, &I::OpenPosition})
        l.Emplace<TUINTOption>(count, nullptr, f15);
    l.Emplace<TFix4Option>(&I::CuponTax, d.CuponTax, f31);
    l.Emplace<TFix4Option>(&I::PayCnt, d.PayCnt, f31);
    l.Emplace<TDateOption>(&I::LastPayDate, d.YearP, d.MonthP, d.DayP, f15);
    l.Emplace<TDateOption>(&I::NextPayDate, d.YearN, d.MonthN, d.DayN, f15);
    l.Emplace<TDTOption>(&I::NoAccrualDate, &I::NoAccrualTime, d.YearX, d.MonthX, d.DayX, d.HoursX, d.MinutesX, f15);
    l.Emplace<TFix4DispOption>(&I::AccInt, d.AccInt, f10);
    l.Emplace<TFix4DispOption>(&I::Kurs, d.Kurs, f10);
    l.Emplace<TFix4Option>(&I::MinMM, d.MinMM, f31);
    l.Emplace<TFix4Option>(&I::KorrSwiftCnt, d.KorrSwiftCnt, f31);
    l.Emplace<TFix4Option>(&I::KorrSwiftPrc, d.KorrSwiftPrc, f31);
    l.Emplace<TIntOption>(&I::Pdays, d.Pdays, f10);
    l.Emplace<TIntOption>(&I::Adays, d.Adays, f10);
    l.Emplace<TUCHAROption>(&I::NumSes, d.NumSes, f31);
    l.Emplace<TDateOption>(&I::SesDate, d.YearSes, d.MonthSes, d.DaySes, f15);
    l.Emplace<TFix4Option>(&I::Spare8, nullptr, f15);
    l.Emplace<TFix4Option>(&I::Nominal, d.Nominal, f31);
    l.Emplace<TUCHAROption>(&I::Spare9, nullptr, f10);
    l.Emplace<TFix4Option>(&I::Spare10, nullptr, f10);
    l.Emplace<TIntOption>(&I::Spare11, nullptr, f15);
    l.Emplace<TIntOption>(&I::Spare12, nullptr, f15);
    l.Emplace<TFix4Option>(&I::Percent, d.Percent, f31);
    l.Emplace<TIntOption>(&I::AuctionMark, nullptr, f15);
    l.Emplace<TIntOption>(&I::Spare13, nullptr, f15);
    l.Emplace<TFix4Option>(&I::MarketPrice, d.MarketPrice, f31);
    l.Emplace<TIntOption>(&I::KredDays, d.KredDays, f31);
    l.Emplace<TStrOption>(&I::DatesText, 0, d.Dates1, f15);
    l.Emplace<TFix4Option>(&I::koeff0, d.koeff0, f31);
    l.Emplace<TFix4Option>(&I::frankprice, d.frankprice, f31);
    l.Emplace<TFix4Option>(&I::PrevDayLastPrice, nullptr, f10);
    l.Emplace<TDateOption>(&I::LastDealDate, nullptr, nullptr, nullptr, f15);
    // Eight controls stand for the eight characters of Flags, in order. The first is the blocked
    // mark, which column 58 and Record() read directly as Flags[0]; moving a control would change
    // what those two show.
    l.Emplace<TMultiCharOption>(&I::Flags, d.Blocked, d.OrderDeny, d.MarketMaker, d.tplusn, d.DatesBase, d.Razm,
                                d.Obrat, d.VolDoh, f31);
    l.Emplace<TFix4Option>(&I::SettlePrice, d.SettlePrice, f31);
    l.Emplace<TFix4Option>(&I::FirstMargin, d.FirstMargin, f31);
    l.Emplace<TFix4Option>(&I::LimUp, d.LimUp, f31);
    l.Emplace<TFix4Option>(&I::LimDown, d.LimDown, f31);
    l.Emplace<TFix4Option>(&I::Spred1, d.Spred1, f10);
    l.Emplace<TStrOption>(&I::Spread1Instr, 0, d.Spread1Instr, f10);
    l.Emplace<TUINTOption>(&I::FutAge, d.FutAge, f31);
    l.Emplace<TRadioOption>(&I::InstrType, d.InstrType, f31);
    DefineTradeParams(l, &I::Params, d);
}

// The columns are given the addresses of this object's own fields, so they belong to this one
// instrument and must not outlive it.
void TInstrument::DefineColumns() {
    TInstrOwner::DefineColumns();
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TStrColumn>(4, all, &ExtCode, 8));
    AddCol(std::make_unique<TCharColumn>(57, all, StateLetters, &State));
    AddCol(std::make_unique<TBoolColumn>(58, all, " X", &Flags[0]));
    auto doh = [&](std::uint8_t code, const double* price) {
        AddCol(std::make_unique<TFix4DohColumn>(code, all, this, price));
    };
    doh(31, &BestBid.Price);
    doh(32, &BestAsk.Price);
    doh(126, &DirBid);
    doh(125, &DirAsk);
    doh(99, &AverPrice);
    AddCol(std::make_unique<TFix4Column>(227, false, all, this, &PrevDayLastPrice));
    AddCol(std::make_unique<TFix4Doh2Column>(91, all, this, &OpeningPrice));
    doh(88, &MaxDeal.Price);
    doh(85, &MinDeal.Price);
    doh(95, &LastDeal.Price);
    AddCol(std::make_unique<TStrColumn>(229, all, &NetChange, 8));
    doh(98, &AvgPrice);
    AddCol(std::make_unique<TUINTColumn>(96, all, false, &LastDeal.Qty, 8));
    AddCol(std::make_unique<TFix2Column>(97, all, &LastDealVolume));
    AddCol(std::make_unique<TUINTColumn>(106, all, false, &TotalQty, 8));
    AddCol(std::make_unique<TFix2Column>(107, all, &TotalVol));
    AddCol(std::make_unique<TUINTColumn>(79, all, false, &OrderCount, 4));
    AddCol(std::make_unique<TUINTColumn>(80, all, false, &DealCount, 4));
    AddCol(std::make_unique<TUINTColumn>(121, all, false, &OrderFirms, 8));
    AddCol(std::make_unique<TUINTColumn>(122, all, false, &DealFirms, 8));
    AddCol(std::make_unique<TUINTColumn>(123, all, false, &Params.Participants30, 8));
    AddCol(std::make_unique<TUINTColumn>(34, all, false, &OpenPosition, 8));
    const TSector* sector = GetSector();
    // The prototype, with number 0 and no group, has the two closing date columns. A live
    // instrument has them only when its sector has Clearing set, so one whose sector is not found
    // goes without.
    if ((ObjID == 0 && !Group()) || (sector && sector->Clearing)) {
        AddCol(std::make_unique<TDateColumn>(172, all, &CloseDate));
        // Shows the days counted by the instrument's own basis; calculations take DaysLeft
        // instead. ReadFrom sets the two together.
        AddCol(std::make_unique<TIntColumn>(33, all, ColKindSigned, &DaysLeftBasis, 4));
    }
    AddCol(std::make_unique<TDateColumn>(230, all, &LastDealDate));
}

// ---- Lookups of the tree ----

TGroup* TInstrument::GetGroup() const {
    // The type is tested before the cast, since the parent is only known to be some owner. Null is
    // an ordinary answer that callers must expect.
    TInstrOwner* parent = Parent();
    return parent && parent->ObjType() == TGroup::Type ? static_cast<TGroup*>(parent) : nullptr;
}

// Depends on GetGroup, so a break at either level gives null. A sector found here therefore means
// that the group is there as well.
TSector* TInstrument::GetSector() const {
    TGroup* group = GetGroup();
    TInstrOwner* parent = group ? group->Parent() : nullptr;
    return parent && parent->ObjType() == TSector::Type ? static_cast<TSector*>(parent) : nullptr;
}

TMarket* TInstrument::GetMarket() const {
    // Asked for every quotation line and order: the walk is done again only
    // once the tree has changed.
    if (marketVersion_ != TreeVersion()) {
        TSector* sector = GetSector();
        TInstrOwner* parent = sector ? sector->Parent() : nullptr;
        // A null answer is kept like any other: an instrument outside a full tree is not walked
        // again until the version moves. The pointer holds because an owner that goes moves the
        // version too.
        market_ = parent && parent->ObjType() == TMarket::Type ? static_cast<TMarket*>(parent) : nullptr;
        marketVersion_ = TreeVersion();
    }
    return market_;
}

// Chooses between the repo and the ordinary way in order entry, in price sums and in the quotation
// system. An instrument without a market takes the ordinary way.
bool TInstrument::OnKredMarket() const {
    const TMarket* market = GetMarket();
    return market && market->Kred;
}

// ---- Figures and arithmetic ----

bool TInstrument::HighlightRunning() const { return holdOff_ != 0 && Clock().MonotonicMs() < holdOff_; }

// Stricter than being selected: a highlight must also be running, so the answer turns false by
// itself once the time set by SetHighlight has passed.
bool TInstrument::IsAvailable() const { return IsActive() && HighlightRunning(); }

std::uint32_t TInstrument::RowColor() const {
    // Tested before the selection, so a deselected instrument in a call auction shows this colour
    // as well. A running highlight takes precedence over it.
    if (IsCallAuctionState(StateCode()) && !HighlightRunning()) return 0x808000;
    return IsActive() && !IsDeleted() ? RowColour : 0xC0C0C0;
}

TInstrumentFigures TInstrument::Figures() const {
    TInstrumentFigures f;
    f.VisualPrecision = Params.VisualPrecision;
    f.Dohod = Params.Dohod != 0;
    f.Obrat = Obrat();
    // The cast fixes the sign: plain char may be unsigned on some platforms, where the byte 0xFF
    // would give 255 and not -1.
    f.PriceCalcWay = static_cast<signed char>(Params.PriceCalcWay);
    f.AvgYield = AvgYield;
    // Zero is replaced by 1 here, while Terms() hands on Params.Atom as it is. The two snapshots
    // can thus differ for the same instrument.
    f.Atom = Params.Atom ? Params.Atom : 1;
    f.KredDays = KredDays;
    f.Kred = OnKredMarket();
    return f;
}

const std::string& TInstrument::ExpandedDates() const {
    // The text itself is the key, so the dates are unpacked again only when it differs.
    // datesReady_ forces the first unpacking even if the text equals what datesSource_ starts
    // with. The payment dates are made in the same step, which keeps both results from one text.
    if (!datesReady_ || datesSource_ != DatesText) {
        datesSource_ = DatesText;
        expandedDates_ = instrmath::UnpackDates(DatesText);
        paymentDates_ = instrmath::PaymentDates(expandedDates_);
        datesReady_ = true;
    }
    return expandedDates_;
}

// Without the DatesBase flag the text is not even unpacked, and DateEntry answers 0 likewise. A
// loop from 0 to this count then does nothing.
int TInstrument::DateEntryCount() const { return DatesBase() ? instrmath::DateEntryCount(ExpandedDates()) : 0; }

std::int32_t TInstrument::DateEntry(int k) const { return DatesBase() ? instrmath::DateEntry(ExpandedDates(), k) : 0; }

std::int32_t TInstrument::SettlementDate() const {
    const TGroup* group = GetGroup();
    const TSessionContext& context = Context();
    // Outside a full group and sector there is no settlement lag to apply, so the trading date
    // itself is the answer. Otherwise the host's calendar moves it on by the group's tplus_sec,
    // counted in working days.
    if (!group || !GetSector()) return context.TradeDate();
    return context.MarketHost().WorkingDayAfter(context.TradeDate(), group->tplus_sec);
}

// Copies everything a calculation may need, so the free functions know nothing of the tree or the
// session. It is built anew at each call because the dates, the server time and the owners can
// change without the instrument being read.
TBondTerms TInstrument::Terms() const {
    TBondTerms t;
    t.CloseDate = CloseDate;
    t.StopDate = StopDate;
    t.CuponTax = CuponTax;
    t.PayCnt = PayCnt;
    t.NextPayDate = NextPayDate;
    t.NoAccrualDate = NoAccrualDate;
    t.NoAccrualTime = NoAccrualTime;
    t.AccInt = AccInt;
    t.Kurs = Kurs;
    t.koeff0 = koeff0;
    t.KorrSwiftCnt = KorrSwiftCnt;
    t.KorrSwiftPrc = KorrSwiftPrc;
    t.AverPrice = AverPrice;
    t.MarketPrice = MarketPrice;
    t.DaysLeft = DaysLeft;
    t.Blocked = Blocked();
    t.DatesBase = DatesBase();
    t.Razm = Razm();
    t.Obrat = Obrat();
    t.VolDoh = VolDoh();
    if (t.DatesBase) {
        // Called for its side effect: it brings paymentDates_ up to date with DatesText. Without
        // it the copy below could hold the dates of an earlier text.
        ExpandedDates();
        t.PaymentDates = paymentDates_;
    }
    t.CuponBox = Params.CuponBox != 0;
    t.Basis = Params.Basis();
    t.SwiftDiv = Params.SwiftDiv;
    t.Atom = Params.Atom;
    const TGroup* group = GetGroup();
    const TSector* sector = GetSector();
    t.IndexLess1 = group && group->IndexLess1;
    t.Clearing = sector && sector->Clearing;
    // Says apart what Clearing alone cannot: false there may mean a sector without closing dates
    // or no sector at all.
    t.HasSector = sector != nullptr;
    t.TradeDate = Context().TradeDate();
    t.SettleDate = SettlementDate();
    t.ServerTime = ::ServerTime();
    return t;
}

// The leading :: is needed here and in the methods below. Without it the name would be found in
// the class first, and the free function would be hidden by the method of the same name.
double TInstrument::PriceFromDohod(double yield) const { return ::PriceFromDohod(Terms(), yield); }

double TInstrument::DohodFromPrice(double price) const {
    // What else than the fields decides a yield: the trading date, the
    // settlement date (the lag and the trading calendar), whether the
    // register time of the day has come.
    const auto tradeDate = static_cast<std::uint32_t>(Context().TradeDate());
    // The shifts bind tighter than the ^, so each part is moved first and then combined. The
    // lowest bit turns over when the server time reaches NoAccrualTime, so a yield from before
    // that moment is not given out after it.
    const std::uint64_t key =
        generation_ << 24 ^ static_cast<std::uint64_t>(tradeDate) << 1 ^ (::ServerTime() >= NoAccrualTime ? 1u : 0u);
    const std::int32_t settlement = SettlementDate();
    if (key != yieldsKey_ || settlement != yieldsSettlement_) {
        // The entries hold only a price and its yield, not the conditions they were found under,
        // so a change of either key empties the whole list.
        yields_.clear();
        yieldsKey_ = key;
        yieldsSettlement_ = settlement;
    }
    // The comparison is exact on purpose: a price differing in its last bit is calculated afresh
    // and does not get a neighbour's yield.
    for (const YieldEntry& e : yields_)
        if (e.price == price) return e.yield;
    const double yield = ::DohodFromPrice(Terms(), price);
    // New entries go to the end and a hit does not move one, so the front is the one calculated
    // longest ago. With 32 prices kept, the 33rd different price pushes out the first.
    if (yields_.size() >= 32) yields_.erase(yields_.begin());
    yields_.push_back({price, yield});
    return yield;
}

std::uint32_t TInstrument::ValuationGroup() const {
    // The instrument's own number goes before its group's, and 0 means that it is valued nowhere.
    // Arrived stops on that 0.
    if (Params.MarketGroupI) return Params.MarketGroupI;
    const TGroup* group = GetGroup();
    return group ? group->MarketGroup : 0;
}

const TValuationRow* TInstrument::FindMprice() const {
    // The remaining days matter besides the group: the same group can give another row as DaysLeft
    // changes, so ReadFrom must have set it first.
    return ::FindMprice(MarketHost().ValuationRows(), ValuationGroup(), DaysLeft);
}

double TInstrument::ValuationPrice(std::int32_t cutoff, int term, bool noDiscount) const {
    return ::ValuationPrice(Terms(), FindMprice(), cutoff, term, noDiscount);
}

// Each of these calls builds a complete Terms(), with a copy of the payment dates where there are
// any. For many values of one instrument it is cheaper to build the terms once and call the free
// functions.
int TInstrument::DaysToMaturity() const { return ::DaysToMaturity(Terms()); }
double TInstrument::CalcVolume(std::uint32_t q, double x) const { return ::CalcVolume(Terms(), q, x); }
double TInstrument::CalcDirtyVolume(std::uint32_t q, double x) const { return ::CalcDirtyVolume(Terms(), q, x); }
double TInstrument::CalcRateVolume(std::uint32_t q, double x) const { return ::CalcRateVolume(Terms(), q, x); }
double TInstrument::CalcContractVolume(std::uint32_t q) const { return ::CalcContractVolume(Terms(), q); }

// ---- Updates ----

void TInstrument::ReadFrom(ILetterFields& letter, int mode) {
    // These copies must be taken before the base class reads, since it overwrites the fields. A
    // reaction to another field needs its old value saved here too.
    const std::uint32_t marketGroupI = Params.MarketGroupI;
    const int state = StateCode();
    const std::uint32_t totalQty = TotalQty;
    const double lastPrice = LastDeal.Price;
    const std::int32_t closeDate = CloseDate;
    const std::int32_t forcedClose = Params.ForcedCloseTime;
    const double spare8 = Spare8;
    const char margin = Params.MarzhEnbd;
    const TLookupKeys keys(*this);

    TInstrOwner::ReadFrom(letter, mode);
    // Moved on before anything below can ask for a yield; DohodFromPrice would otherwise answer
    // from the list made with the former fields.
    ++generation_;
    keys.TellIfChanged(*this);
    // Only a real change moves the version, so an ordinary letter with new prices does not discard
    // what deals have worked out.
    if (Params.MarzhEnbd != margin) TermsChanged();
    IMarketDesk& desk = MarketDesk();
    const int now = StateCode();

    // The first line of the quotations carries the forced closing time as its caption, so a new
    // time is shown at once whatever the state.
    if (Params.ForcedCloseTime != forcedClose)
        if (IQuotLine* line = FindQuot(nullptr, true)) line->SetCaption(Params.ForcedCloseTime);
    // Spare8 is compared with the tolerance of four decimals, so noise in the last bits does not
    // rebuild the table, which is made from all listed instruments.
    if (Params.MarketGroupI != marketGroupI || !Fix4Equal(Spare8, spare8)) {
        // The table is made of the listed instruments: a new one is listed
        // once it has arrived, and the table waits for it until then.
        if (mode & ReadChange)
            MarketHost().RebuildValuationTable();
        else
            valuationDue_ = true;
    }
    if (now == isClosedPlacement || now == isAuction25 || now == isAuction26) desk.PlaySound(3);
    // In these states the caption is set at each reading, not only on a change of time, since the
    // quotation group may have received its first line in between.
    if (now == isFixing || IsCallAuctionState(now)) {
        if (IQuotLine* line = FindQuot(nullptr, true)) line->SetCaption(Params.ForcedCloseTime);
    } else if (QuotGroup) {
        // Out of the fixing and the auction the window shows its own title again.
        desk.SetQuotCaption(QuotGroup->GID, {}, false);
    }
    // The letter that closes the session leaves the last figure standing. A letter read when the
    // state was already closed clears it, and so does the one that opens trading, because state
    // still holds the former value there; the next letter fills it.
    if (now != isClosed) SetNetChange(LastDeal.Price, PrevDayLastPrice);
    if (state == isClosed) NetChange.clear();

    if (mode & ReadChange) {
        if (now == isTrading || now == isSpecialTrading || now == isFixing) {
            // A change in the total quantity stands for new deals; in the fixing each change
            // letter counts. The colour compares the last price with the one saved above: from 100
            // to 101 gives 0x8000, from 100 to 99 gives 0xFF, and an equal price gives 0xFF0000.
            if (TotalQty != totalQty || now == isFixing)
                SetHighlight(LastDeal.Price > lastPrice ? 0x8000 : LastDeal.Price < lastPrice ? 0xFF : 0xFF0000);
        } else if (HighlightRunning()) {
            // The time must be zeroed first: UpdateRowColor resets the colour only when no
            // highlight is running.
            holdOff_ = 0;
            UpdateRowColor();
        }
    }

    const TSector* sector = GetSector();
    if (sector && !sector->Clearing) DaysLeft = DaysLeftBasis = 0;
    // The days are worked out again only when the closing date has changed, since that can walk
    // through dates; an unchanged date keeps the earlier count.
    if (CloseDate != closeDate) {
        try {
            DaysLeft = DaysLeftBasis = DaysToMaturity();
            // Only the figure on show takes the 30/360 count. DaysLeft keeps the result of
            // DaysToMaturity, because the valuation row is looked up by it.
            if (Params.Basis() == dc30_360) DaysLeftBasis = instrmath::Days360(SettlementDate(), CloseDate);
        } catch (const Exception&) {
            // Dates that cannot be counted leave zero in both figures, and the rest of the reading
            // goes on.
            DaysLeft = DaysLeftBasis = 0;
        }
    }

    // Entering one of the four pauses listed leaves the sub-groups as they are. Another change of
    // state asks for the quotations, negotiated quotations and sessions again, and closing also
    // for the deals and both order lists.
    if (now != state && !(now == isPaused || now == isAuctionPaused || now == isAuction19Paused ||
                          now == isAuction20Paused)) {
        desk.UpdateMenuItems();
        Refresh({QuotGroup, DirQuotGroup, SessionGroup});
        if (now == isClosed) Refresh({DealGroup, OrderGroup, InactiveOrderGroup});
    }
    // The menus also depend on fields other than the state, such as the blocking and the order
    // denial, so for the current instrument they are updated at each reading.
    if (desk.CurInstr() == this) desk.UpdateMenuItems();

    // Last: the library's refusal never undoes what was read.
    PutToDll();
}

void TInstrument::SetHighlight(std::uint32_t colour) {
    RowColour = colour;
    // Uses the monotonic clock, so setting the computer's time neither cuts the highlight short
    // nor prolongs it. A second highlight starts the period again.
    holdOff_ = Clock().MonotonicMs() + HighlightMs;
    MainServices().DoChildAction(caItemChanged, Group(), this);
}

void TInstrument::Refresh(std::initializer_list<TItemGroup*> groups) const {
    IProtocolServices* protocol = ProtocolServices();
    if (!protocol) return;
    // Null entries are allowed, so callers can pass all their sub-groups without testing them. The
    // refresh is scheduled, not waited for.
    for (TItemGroup* group : groups)
        if (group) protocol->ScheduleRefresh(*group);
}

void TInstrument::RefreshSubGroups() {
    // Unlike other owners, an instrument that is not selected refreshes nothing at all.
    if (IsActive()) RefreshAllSubGroups();
}

void TInstrument::UpdateRowColor() {
    // The old colour is kept so that the window is told only of a real change; the reset below may
    // well be undone by the date tests that follow.
    const std::uint32_t before = RowColour;
    if (!HighlightRunning()) RowColour = 0;
    // A packed date above 0x10000 has at least the year 1, so an empty date is left out here, as
    // is an instrument without CuponBox.
    if (NextPayDate > 0x10000 && Params.CuponBox) {
        // Dates that are no dates leave the comparison out; the pass goes on.
        std::int32_t next = 0, trade = 0, register_ = 0;
        if (ComparableDate(NextPayDate, next)) {
            // The payment is due. With a next payment of 0x07E80300, read as 1 March 2024, the
            // mark appears once the trading date is 0x07E80301.
            if (ComparableDate(Context().TradeDate(), trade) && next <= trade) RowColour = 0xFF00FF;
            // The same mark also shows while the next payment lies before NoAccrualDate. Either
            // test is enough, and both override a running highlight.
            if (ComparableDate(NoAccrualDate, register_) && next < register_) RowColour = 0xFF00FF;
        }
    }
    // In a call auction with AuctionMark set the row is announced at each pass, even when
    // RowColour is unchanged.
    if (RowColour != before || (IsCallAuctionState(StateCode()) && AuctionMark != 0))
        MainServices().DoChildAction(caItemChanged, Group(), this);
}

void TInstrument::SetNetChange(double last, double previous) {
    // Zero stands for no price and would also be divided by, so either zero leaves the text empty.
    // For 105 after 100 the result is (105 - 100) * 100 / 100 = 5, written with two decimals and a
    // percent sign.
    if (last != 0 && previous != 0)
        NetChange = FixedText((last - previous) * 100 / previous, 2) + " %";
    else
        NetChange.clear();
}

// ---- Selection and the row's commands ----

void TInstrument::Arrived() {
    // Pays off the rebuild that ReadFrom put aside for a first reading: by now the instrument is
    // listed, and the table can include it.
    if (valuationDue_) {
        valuationDue_ = false;
        MarketHost().RebuildValuationTable();
    }
    // The instrument's row of the valuation table, when no rebuild made it.
    if (ValuationGroup() == 0) return;
    TItemGroup* table = FindGroup(ValuationGid);
    // The lookup by number prevents a second row when the rebuild above has just made one. A zero
    // valuation price means that there is nothing to list.
    if (!table || table->FindById(ObjID) || ValuationPrice(0, 0, false) == 0) return;
    // The row carries the instrument's own number; that is what makes the lookup above work.
    TItemPtr row = TItemReg::NewItem(ValuationRowType, ObjID, table);
    table->Adopt(row);
}

void TInstrument::SetActive(bool flag) {
    // A repeated call ends here, so the owners above and the menus are not worked through for
    // nothing.
    if (flag == IsActive()) return;
    TInstrOwner::SetActive(flag);
    MarketDesk().UpdateMenuItems();
}

void TInstrument::SetFavourite(bool flag) {
    if (flag == IsFavourite()) return;
    // The flag is set before the lists are told, so code they call already sees the new mark. The
    // favourites group may be absent; the desk stores the mark all the same, and the constructor
    // asks for it next time.
    SetFavouriteFlag(flag);
    TItemGroup* favourites = FindGroup(FavouritesGid);
    IMarketDesk& desk = MarketDesk();
    if (flag) {
        if (favourites) favourites->AddFavourite(this);
        desk.SaveFavouriteInstr(ObjID, true);
    } else {
        if (favourites) favourites->RemoveFavourite(this);
        desk.RemoveIDInstrInTab(ObjID);
        desk.SaveFavouriteInstr(ObjID, false);
    }
}

std::optional<std::string> TInstrument::DefaultActionCaption() const {
    // No text means no default action, in step with DefaultAction, which does nothing for a
    // blocked instrument. The caption names either the selecting or the quotation window,
    // whichever comes next.
    if (Blocked()) return std::nullopt;
    if (!IsActive()) return Str(147);
    try {
        return ShortTitle(wtQuots);
    } catch (const Exception&) {
        // A window without a title still gets its action, only with an empty caption.
        return std::string();
    }
}

void TInstrument::DefaultAction() {
    if (Blocked()) return;
    // The first use only selects the instrument; a second one opens its quotations.
    if (!IsActive()) return SetActive(true);
    // State, time and number are copied before the window is shown. Afterwards the instrument is
    // found again by number, so this object is not used once ShowChild has returned.
    const int state = StateCode();
    const std::int32_t forcedClose = Params.ForcedCloseTime;
    const std::uint32_t id = ObjID;
    MainServices().ShowChild(wtQuots, QuotGroup, 0, 0);
    if (state != isFixing && !IsCallAuctionState(state)) return;
    if (TInstrument* self = FindInstrument(id))
        if (IQuotLine* line = self->FindQuot(nullptr, true)) line->SetCaption(forcedClose);
}

void TInstrument::AddItem() {
    // Staff add an instrument to the tree, while for others the same command enters an order.
    // Offers() has the matching conditions and must change together with this.
    if (IsRootOrOper())
        TInstrOwner::AddItem();
    else if (IsActive())
        EnterOrder(nullptr);
}

namespace {

// What an instrument's commands depend on, read once per question.
struct TInstrumentFacts {
    int s;  // the instrument's state
    bool staff, trading, itrad, blocked, active;
    bool entry;  // a trading user's orders into an active instrument
    bool open;   // staff over an instrument not blocked
};

using TInstrumentCase = bool (*)(const TInstrument&, const TInstrumentFacts&);

// A command offered, with its text, when its case holds.
struct TInstrumentCommandRow {
    int command;
    TInstrumentCase when;
    int text;             // a text of the table, or 0
    // Must not be null when text is 0, since ActName builds a std::string from it.
    const char* literal;  // else this one
};

// The numbers are those of the cases in DoAction. Commands 9, 10, 16 and 18 are not here because
// ActName chooses their texts itself; 5 and 7 have only the text "-" and no case in DoAction. The
// lambdas capture nothing, as a plain function pointer requires.
constexpr TInstrumentCommandRow kInstrumentCommands[] = {
    {1, [](const TInstrument&, const TInstrumentFacts& f) { return f.entry && IsOrderEntryState(f.s); }, 149, nullptr},
    {2, [](const TInstrument& i, const TInstrumentFacts& f) { return f.entry && i.CanDirOrder(); }, 150, nullptr},
    {3, [](const TInstrument& i, const TInstrumentFacts& f) { return f.entry && i.CanRepoOrder(); }, 151, nullptr},
    {4, [](const TInstrument&, const TInstrumentFacts& f) { return f.itrad && !f.blocked; }, 649, nullptr},
    {5, [](const TInstrument&, const TInstrumentFacts& f) { return f.trading && f.active && IsTradingState(f.s); }, 0,
     "-"},
    {6, [](const TInstrument&, const TInstrumentFacts& f) { return f.active; }, 148, nullptr},
    {7, [](const TInstrument&, const TInstrumentFacts& f) { return f.staff && f.active; }, 0, "-"},
    {8, [](const TInstrument&, const TInstrumentFacts& f) { return f.staff; }, 732, nullptr},
    {11,
     [](const TInstrument&, const TInstrumentFacts& f) {
         return f.open && (f.s == isClosed || f.s == isPaused || f.s == isAuctionPaused);
     },
     647, nullptr},
    {12, [](const TInstrument&, const TInstrumentFacts& f) { return f.open && f.s == isClosed; }, 634, nullptr},
    {13, [](const TInstrument&, const TInstrumentFacts& f) { return f.open && f.s == isPreFixing; }, 635, nullptr},
    {14, [](const TInstrument&, const TInstrumentFacts& f) { return f.open && f.s == isClosed; }, 650, nullptr},
    {15,
     [](const TInstrument& i, const TInstrumentFacts& f) {
         // Besides the state, the sector must allow these orders. BOrder asks CanBuy and CanSell
         // as well, so an offered command may still open nothing.
         const TSector* sector = i.GetSector();
         return f.entry && IsOrderEntryState(f.s) && sector && sector->BLimOrderEnabled;
     },
     651, nullptr},
    {19,
     [](const TInstrument& i, const TInstrumentFacts& f) {
         // Offered only if the value is not zero as an integer; one that converts to 0 counts as
         // no limit to remove.
         return f.open && instrmath::SaturatingInt(i.Params.LastDealPriceDispPerc) != 0;
     },
     648, nullptr},
};

// The command that moves trading on from a state: open it, pause it or
// resume it.
std::optional<std::string> TradingStepName(int s) {
    // Has to agree with command 10 in DoAction. Each state given a text here leads to a code
    // there: the first two to isTrading, trading states through PauseCode and paused ones through
    // ResumeCode.
    if (s == isClosed || s == isOrdersOnly) return Str(638);
    if (IsTradingState(s)) return Str(734);
    if (IsPausedState(s)) return Str(735);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TInstrument::ActName(int n) const {
    // The facts are gathered once and given to each case. Users of the transit kind are left out
    // of entry and are offered command 4 in place of commands 1, 2, 3 and 15.
    TInstrumentFacts f{};
    f.s = StateCode();
    f.staff = IsRootOrOper();
    f.trading = IsRootOrTrading();
    f.itrad = IsItradUser();
    f.blocked = Blocked();
    f.active = IsActive();
    f.entry = f.trading && f.active && !f.itrad;
    f.open = f.staff && !f.blocked;
    switch (n) {
    case 9:
        if (!f.open) return std::nullopt;
        return Str(f.s == isClosed ? 637 : 733);
    case 10:
        if (!f.open) return std::nullopt;
        return TradingStepName(f.s);
    case 16: return Str(652);
    case 18: return Str(IsFavourite() ? 655 : 654);
    default: break;
    }
    for (const TInstrumentCommandRow& row : kInstrumentCommands) {
        if (row.command != n) continue;
        // Each number occurs once in the table, so a case that does not hold settles the question
        // and the search ends.
        if (!row.when(*this, f)) return std::nullopt;
        return row.text != 0 ? Str(row.text) : std::string(row.literal);
    }
    return std::nullopt;
}

bool TInstrument::Offers(TItemEntry entry, int n) const {
    // Repeats the tests that EnterOrder makes, so the entry is not offered where it would do
    // nothing.
    if (entry == TItemEntry::AddItem) return IsRootOrOper() || (IsActive() && EntersOrders());
    return TInstrOwner::Offers(entry, n);
}

void TInstrument::DoAction(int n) {
    const int s = StateCode();
    switch (n) {
    case 1: EnterOrder(nullptr); break;
    case 2: DirOrder(); break;
    case 3: RepoOrder(); break;
    case 4: NewTransit(-1, nullptr); break;
    case 6: SetActive(false); break;
    case 8: AdminDialogs().ShowRtSelectDlg(*this); break;
    // One command works both ways: from closed it opens the closed placement, from any other state
    // it closes. ActName picks its text by the same test.
    case 9: SendItemState(*this, s == isClosed ? isClosedPlacement : isClosed); break;
    case 10: {
        // Tried in order: open, pause, resume. From isAuction20 the code is isAuction20Paused, and
        // the next use, finding no pause for that, resumes isAuction20. In other states the code
        // is 0 and nothing is sent.
        const int code = s == isClosed || s == isOrdersOnly ? isTrading : PauseCode(s) ? PauseCode(s) : ResumeCode(s);
        if (code) SendItemState(*this, code);
        break;
    }
    case 11: SendItemState(*this, isRemoveOrders); break;
    case 12: SendItemState(*this, isPreFixing); break;
    case 13: SendItemState(*this, isFixing); break;
    case 14: SendItemState(*this, isOpenPlacement); break;
    case 15: BOrder(); break;
    case 16:
        // An instrument has at most one chart; asking again brings the open one forward.
        if (chart_) {
            chart_->Show();
            break;
        }
        chart_ = MarketDesk().OpenChart(*this, Name());
        if (!chart_) break;
        // The request is made only once a chart exists to take the data, and ChartClosed makes the
        // opposite call.
        if (IProtocolServices* protocol = ProtocolServices()) protocol->ProcGraf(true, ObjID);
        MarketHost().ResetGrafGroup();
        break;
    case 18: SetFavourite(!IsFavourite()); break;
    case 19: SendItemState(*this, isRemoveLimit); break;
    default: break;
    }
}

void TInstrument::ChartClosed() {
    // Called when the window goes first; the destructor deals with the instrument going first.
    // Either way the pointer is dropped, and a later command 16 opens a new chart.
    if (IProtocolServices* protocol = ProtocolServices()) protocol->ProcGraf(false, ObjID);
    chart_ = nullptr;
}

void TInstrument::AddDealPoint(double price, std::uint32_t quantity, std::int32_t time) {
    // Without an open chart the points are dropped, not stored, and the same holds for the day
    // candles.
    if (chart_) chart_->AddDealPoint(price, quantity, time);
}

void TInstrument::AddDayCandle(double max, double min, double open, double close, double average,
                               std::uint32_t quantity, std::int32_t date) {
    if (chart_) chart_->AddDayCandle(max, min, open, close, average, quantity, date);
}

void SendItemState(TInstrument& instrument, int code) {
    // The order counts: the present values go into the controls, then the wanted code into the
    // prototype, then both are sent. The code goes to the prototype, not the instrument, whose
    // State is not altered here.
    instrument.ItemToControls();
    static_cast<TInstrument&>(*TItemReg::Prototype(instrument.ObjType())).PendingState = static_cast<char>(code);
    SendChange(instrument);
}

void TInstrument::FixingStep() {
    IQuotLine* line = FindQuot(nullptr, true);
    if (!line) return;
    // More to sell than to buy lowers the price by one step; otherwise, equality included, it goes
    // up. At 100 with a step of 0.5, 30 to buy against 50 to sell gives 99.5, while 40 against 40
    // gives 100.5. Both volumes are compared as unsigned numbers.
    const double price = static_cast<std::uint32_t>(line->QuotBuyVolume()) < static_cast<std::uint32_t>(line->QuotSellVolume())
                             ? line->QuotPrice() - Params.PriceStep
                             : line->QuotPrice() + Params.PriceStep;
    ItemToControls();
    // Written after ItemToControls, which fills the controls from the fields and would put the
    // former price back. The other controls then send the present values.
    if (ITextCtl* edit = AdminDialogs().InstrDlg().AverPrice) edit->SetText(FormatPrice(price));
    SendChange(*this);
}

// ---- Order entry ----

namespace {

// The dialogs are given numbers, not pointers, so an item may go while one is open; 0 stands for
// none.
std::uint32_t IdOf(const TItem* item) { return item ? item->ObjID : 0; }

}  // namespace

void TInstrument::EnterOrder(const TItem* quote) {
    if (!IsRootOrTrading() || Blocked() || !IsOrderEntryState(StateCode())) return;
    // With the best prices hidden the order starts without a quotation, even when the caller
    // clicked one.
    if (!MarketDesk().ShowBest()) quote = nullptr;
    // Direction 0 buys and 1 sells, as Buy and Sell pass it; -1 is passed where neither has been
    // chosen.
    if (IsItradUser()) return NewTransit(-1, quote);
    TOrderEntry entry;
    entry.instrumentId = ObjID;
    entry.quoteId = IdOf(quote);
    // An instrument with RepoNetting takes the repo dialog on any market, not only on one with
    // Kred set.
    if (Params.RepoNetting || OnKredMarket())
        OrderEntryDialogs().ShowRepoDlg(entry);
    else
        OrderEntryDialogs().ShowOrderDlg(entry);
}

bool TInstrument::OpenOrderDialogFor(int direction, std::uint32_t quantity, std::uint32_t repoQuantity, double price,
                                     std::uint32_t transitId, std::uint32_t trdAccId, std::uint32_t repoInstrumentId,
                                     bool shown, std::int32_t expDate) {
    if (!IsRootOrTrading() || Blocked() || !IsOrderEntryState(StateCode())) return false;
    if (IsItradUser()) {
        // Only the direction is handed on to the transit dialog; price, quantities and accounts
        // are not. True here means that the dialog was asked for, while the ordinary ways report
        // whether it ended with 1.
        NewTransit(direction);
        return true;
    }
    TOrderEntry entry;
    entry.instrumentId = ObjID;
    entry.direction = direction;
    entry.price = price;
    entry.quantity = quantity;
    entry.transitId = transitId;
    entry.trdAccId = trdAccId;
    entry.repoInstrumentId = repoInstrumentId;
    entry.repoQuantity = repoQuantity;
    // Leaves before shown and expDate are filled in, so the repo dialog gets their defaults.
    if (OnKredMarket()) return OrderEntryDialogs().ShowRepoDlg(entry) == 1;
    entry.shown = shown;
    entry.expDate = expDate;
    return OrderEntryDialogs().ShowOrderDlg(entry) == 1;
}

bool TInstrument::EntersOrders() const { return IsRootOrTrading() && !Blocked() && IsOrderEntryState(StateCode()); }

void TInstrument::NewTransit(int direction, const TItem* quote) {
    // The state is not asked here, so a transit can be entered in states where EnterOrder itself
    // refuses.
    if (!IsRootOrTrading() || Blocked()) return;
    OrderEntryDialogs().ShowTransitDlg(ObjID, direction, IdOf(quote));
}

void TInstrument::WithdrawOrdersAtPrice(bool marketOnly, double price) {
    if (!OrderGroup) return;
    const auto ids = OrderIds(*OrderGroup, [&](const TItem& item, const IInstrumentOrder& order) {
        // marketOnly divides the orders in two: true takes only market orders, false only the
        // other types. Neither call withdraws all orders at the price.
        return Fix4Equal(order.OrderPrice(), price) && (item.ObjType() == MarketOrderType) == marketOnly;
    });
    WithdrawOrders(ObjID, ids);
}

void TInstrument::SumOrdersAtPrice(std::uint32_t& quantity, std::uint32_t& rest, double price) {
    // Zeroed before any return, so the caller can use both figures even when there are no orders.
    quantity = rest = 0;
    if (!OrderGroup) return;
    const bool repo = OnKredMarket();
    // The list is asked for price after price, so it is gathered and sorted once and used until
    // the orders' generation, their count or the kind of market changes.
    if (pricedGeneration_ != ordersGeneration_ || pricedCount_ != OrderGroup->GetCount() || pricedRepo_ != repo) {
        priced_.clear();
        for (int i = 0; i < OrderGroup->GetCount(); ++i) {
            TItem* item = OrderGroup->Item(i);
            const auto* order = AsInstrumentOrder(item);
            // A price that is no number (a damaged letter) would break the
            // order the search below relies on.
            if (!order || order->ConfirmationPending() || std::isnan(order->OrderPrice())) continue;
            // Repo orders count with their full quantity, limit orders with their quotation
            // quantity; orders still awaiting confirmation were left out above.
            if (repo && item->ObjType() == RepoOrderType)
                priced_.push_back({order->OrderPrice(), order->OrderQuantity(), order->OrderRestQuantity()});
            else if (!repo && item->ObjType() == LimOrderType)
                priced_.push_back({order->OrderPrice(), order->OrderQuotQuantity(), order->OrderRestQuantity()});
        }
        std::sort(priced_.begin(), priced_.end(),
                  [](const PricedOrder& a, const PricedOrder& b) { return a.price < b.price; });
        pricedGeneration_ = ordersGeneration_;
        pricedCount_ = OrderGroup->GetCount();
        pricedRepo_ = repo;
    }
    // Equal prices lie within the tolerance of four-decimal values.
    auto at = std::lower_bound(priced_.begin(), priced_.end(), price - 0.00001,
                               [](const PricedOrder& o, double p) { return o.price < p; });
    // With 99.5, 100, 100 and 100.25 listed and 100 asked, the search starts at the first 100,
    // adds both, and stops at 100.25. The window around the price only bounds the walk; Fix4Equal
    // decides.
    for (; at != priced_.end() && at->price - price < 0.00001; ++at)
        if (Fix4Equal(at->price, price)) {
            quantity += at->quantity;
            rest += at->rest;
        }
    // This is more than a query: once the orders have been summed, the instrument's record is
    // written to the trade library as well.
    PutToDll();
}

void TInstrument::ConfirmDllOrder(std::int32_t ord, std::uint32_t number) {
    // Each order is confirmed once when its number matches and once more
    // when its outside key does.
    std::vector<std::uint32_t> ids;
    if (OrderGroup)
        ids = OrderIds(*OrderGroup, [&](const TItem&, const IInstrumentOrder& order) {
            // Adds up to 0, 1 or 2. Order 7 matching by number and by key is listed as 7, 7, and
            // OrderIds keeps the two side by side.
            return int{order.OrderNumber() == number} + int{order.OrderOrd() == ord};
        });
    if (ids.empty()) {
        FlushTradeTables();  // the records of the letters at hand go first
        if (TTradeWriter* writer = MarketHost().TradeWriter()) writer->ConfOrderStatus(ord, NoSuchOrderStatus);
        return;
    }
    // Each confirmation waits for its answer, which the library hears under
    // the request's key; when none was sent, the request is answered now.
    // The second confirmation of one order is the grid's own (no key): the
    // program hears one answer for it.
    const std::uint32_t id = ObjID;
    bool answered = false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        TInstrument* instrument = FindInstrument(id);
        // Leaves the loop but not the method: if nothing has been sent by then, the request must
        // still be answered below.
        if (!instrument || !instrument->OrderGroup) break;
        TItem* item = instrument->OrderGroup->FindById(ids[i]);
        if (auto* order = dynamic_cast<IInstrumentOrder*>(item)) {
            const bool again = i > 0 && ids[i - 1] == ids[i];
            // The confirmation loads the order into the order dialog's
            // controls, which a dialog may be showing meanwhile.
            const TKeptControls kept(item->ObjType(), instrument->OrderGroup);
            // ConfirmFor runs for the second entry too, under key 0. Only a confirmation sent
            // under the request's own key counts as its answer.
            if (order->ConfirmFor(again ? 0 : ord) && !again) answered = true;
        }
    }
    if (answered) return;
    FlushTradeTables();  // the records of the letters at hand go first
    if (TTradeWriter* writer = MarketHost().TradeWriter()) writer->ConfOrderStatus(ord, esNotCarriedOut);
}

// An outside program withdraws what the user could withdraw in the orders
// window, no more: another firm's order that the request names is left
// alone, and a request that withdraws nothing is answered as one that
// matched nothing.
void TInstrument::RemoveDllOrder(std::int32_t ord, std::uint32_t number) {
    std::vector<std::uint32_t> ids;
    if (OrderGroup) {
        for (int i = 0; i < OrderGroup->GetCount(); ++i) {
            TItem* item = OrderGroup->Item(i);
            const auto* order = AsInstrumentOrder(item);
            if (!order) continue;
            // The number names one order, so the search ends there whether or not it may be
            // withdrawn. Orders listed before it that matched by key stay in the list.
            if (order->OrderNumber() == number) {
                if (order->MayWithdraw()) ids.push_back(item->ObjID);
                break;
            }
            // Several orders may carry the same outside key, so a match by key does not end the
            // search.
            if (order->OrderOrd() == ord && order->MayWithdraw()) ids.push_back(item->ObjID);
        }
    }
    if (ids.empty()) {
        FlushTradeTables();  // the records of the letters at hand go first
        if (TTradeWriter* writer = MarketHost().TradeWriter()) writer->DelOrderStatus(ord, NoSuchOrderStatus);
        return;
    }
    WithdrawOrders(ObjID, ids, ord);
}

int TInstrument::QuotationSystem() const {
    // The first test that holds decides, so the order is part of the rule. A blocked instrument is
    // 5 whatever else is set, and one with both KorrSwift values at 1 is 1 even if it has
    // CuponBox.
    if (Blocked()) return 5;
    if (OnKredMarket()) return 4;
    if (Fix4Equal(KorrSwiftCnt, 1) && Fix4Equal(KorrSwiftPrc, 1)) return 1;
    if (Params.CuponBox || Params.Dohod) return 2;
    return 3;
}

// ---- Trading operations ----

bool TInstrument::CanBuyOrSell(int deniedBy) const {
    const int s = StateCode();
    // Decided before all other tests, so for this user in these three pauses the denial, blocking,
    // selection and order kinds are not asked.
    if (IsRootUser() && (s == isAuctionPaused || s == isAuction19Paused || s == isAuction20Paused)) return true;
    // Buying passes 2 and selling 1. An OrderDeny of 2 thus stops only buying, 1 only selling and
    // 3 both; the root user is not bound by it.
    if (!IsRootUser() && (OrderDeny() == deniedBy || OrderDeny() == 3)) return false;
    if (!IsRootOrTrading() || Blocked() || !IsActive()) return false;
    if (!IsBuySellState(s)) return false;
    // One of the two kinds is enough, since the same dialog serves both.
    return Params.OrderKind(okLimOrder) || Params.OrderKind(okTrdOrder);
}

bool TInstrument::CanBuy() const { return CanBuyOrSell(2); }
bool TInstrument::CanSell() const { return CanBuyOrSell(1); }

bool TInstrument::CanDirOrder() const {
    // Narrower than buying and selling: a trading state is needed, so the fixing states and
    // isOrdersOnly are out. CanRepoOrder differs only in the order kind.
    return !IsItradUser() && IsRootOrTrading() && !Blocked() && IsActive() && IsTradingState(StateCode()) &&
           Params.OrderKind(okDirOrder);
}

bool TInstrument::CanRepoOrder() const {
    return !IsItradUser() && IsRootOrTrading() && !Blocked() && IsActive() && IsTradingState(StateCode()) &&
           Params.OrderKind(okRepoOrder);
}

bool TInstrument::CanRemoveAll() const {
    return !Blocked() && IsActive() && OrderGroup && OrderGroup->GetCount() > 0 && IsTradingState(StateCode());
}

// Opening is possible from the closed state only; a paused session goes on through
// CanContinueSession.
bool TInstrument::CanOpenAuction() const { return IsRootOrOper() && !Blocked() && StateCode() == isClosed; }
bool TInstrument::CanOpenTrade() const { return IsRootOrOper() && !Blocked() && StateCode() == isClosed; }
bool TInstrument::CanPauseSession() const { return IsRootOrOper() && !Blocked() && IsTradingState(StateCode()); }
bool TInstrument::CanContinueSession() const { return IsRootOrOper() && !Blocked() && IsPausedState(StateCode()); }
bool TInstrument::CanCloseSession() const { return IsRootOrOper() && !Blocked() && StateCode() != isClosed; }

void TInstrument::OpenBuySell(int direction, double bestPrice, int dirQuotCommand) {
    IMarketDesk& desk = MarketDesk();
    // A firm's negotiated quotation active on the desk takes the command over: 1 comes from Buy
    // and 2 from Sell, and no order dialog is opened here.
    if (TItem* quote = desk.ActiveFirmDirQuot()) return quote->DoAction(dirQuotCommand);
    // The line at the best price goes along so that the dialog can start from it. A best price of
    // 0 finds no line, since FindQuot passes over lines without a positive price.
    const TItem* line = desk.ShowBest() ? dynamic_cast<const TItem*>(FindQuot(&bestPrice, false)) : nullptr;
    if (IsItradUser()) return NewTransit(direction, line);
    TOrderEntry entry;
    entry.instrumentId = ObjID;
    entry.quoteId = IdOf(line);
    entry.direction = direction;
    if (OnKredMarket())
        OrderEntryDialogs().ShowRepoDlg(entry);
    else
        OrderEntryDialogs().ShowOrderDlg(entry);
}

void TInstrument::Buy() {
    // A buyer meets the sellers' best price, so the ask is looked up here and the bid in Sell.
    if (CanBuy()) OpenBuySell(0, BestAsk.Price, 1);
}

void TInstrument::Sell() {
    if (CanSell()) OpenBuySell(1, BestBid.Price, 2);
}

void TInstrument::BOrder() {
    // Both directions must be open; a denial of either one is enough to stop this order.
    if (CanBuy() && CanSell()) OrderEntryDialogs().ShowBOrderDlg(ObjID);
}

void TInstrument::DirOrder() {
    if (!CanDirOrder()) return;
    // On a market with Kred set the repo dialog serves negotiated orders as well, told apart by
    // the negotiated mark.
    if (!OnKredMarket()) return OrderEntryDialogs().ShowDirectDlg(ObjID);
    TOrderEntry entry;
    entry.instrumentId = ObjID;
    entry.negotiated = true;
    OrderEntryDialogs().ShowRepoDlg(entry);
}

void TInstrument::RepoOrder() {
    if (!CanRepoOrder()) return;
    TOrderEntry entry;
    entry.instrumentId = ObjID;
    entry.keepDirection = true;
    OrderEntryDialogs().ShowRepoDlg(entry);
}

void TInstrument::RemoveAll() {
    if (!CanRemoveAll()) return;
    const std::uint32_t id = ObjID;
    if (MsgBox(Str(740), "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The box ran a nested loop: the instrument and its orders are found again.
    TInstrument* instrument = FindInstrument(id);
    if (!instrument || !instrument->OrderGroup) return;
    // The numbers are taken after the question is answered, so orders that came while the box was
    // open are included. WithdrawOrders then finds the instrument again before each one.
    WithdrawOrders(id, OrderIds(*instrument->OrderGroup, [](const TItem&, const IInstrumentOrder&) { return true; }));
}

void TInstrument::OpenAuction() {
    if (CanOpenAuction()) SendItemState(*this, isClosedPlacement);
}

void TInstrument::OpenTrade() {
    if (CanOpenTrade()) SendItemState(*this, isTrading);
}

void TInstrument::OpenSpecTrade() {
    if (CanOpenTrade()) SendItemState(*this, isSpecialTrading);
}

void TInstrument::PauseSession() {
    if (!CanPauseSession()) return;
    // The code is never 0 here, since each trading state has a pause; the test keeps a state added
    // later without one from being sent as 0.
    if (const int code = PauseCode(StateCode())) SendItemState(*this, code);
}

void TInstrument::ContinueSession() {
    if (!CanContinueSession()) return;
    if (const int code = ResumeCode(StateCode())) SendItemState(*this, code);
}

void TInstrument::CloseSession() {
    if (CanCloseSession()) SendItemState(*this, isClosed);
}

// ---- The trade library ----

InstrumentRecord TInstrument::Record() const {
    // The braces zero the whole record, so a value whose owner or currency is not found goes out
    // as zero or empty text.
    InstrumentRecord r{};
    r.id = static_cast<std::int32_t>(ObjID);
    const TGroup* group = GetGroup();
    const TSector* sector = GetSector();
    const TMarket* market = GetMarket();
    if (market) PutRecordText(r.market, market->ShortName);
    if (sector) PutRecordText(r.sector, sector->ShortName);
    if (group) PutRecordText(r.group, group->ShortName);
    PutRecordText(r.name, ShortName);
    PutRecordText(r.fullName, FullNameRus);
    r.tradingState = static_cast<std::int8_t>(State);
    r.flag325 = static_cast<std::int8_t>(NumSes);
    r.openPrice = OpeningPrice;
    r.bestAsk = BestAsk.Price;
    r.bestBid = BestBid.Price;
    r.lastPrice = LastDeal.Price;
    r.lastQuantity = static_cast<std::int32_t>(LastDeal.Qty);
    r.averagePrice = AvgPrice;
    r.maxPrice = MaxDeal.Price;
    r.minPrice = MinDeal.Price;
    r.totalQuantity = static_cast<std::int32_t>(TotalQty);
    r.totalVolume = TotalVol;
    r.orderCount = static_cast<std::int32_t>(OrderCount);
    r.dealCount = static_cast<std::int32_t>(DealCount);
    // The last currency of the name wins, as the group lists them.
    if (const TItemGroup* currencies = FindGroup(CurrenciesGid))
        for (int i = 0; i < currencies->GetCount(); ++i)
            if (const auto* c = dynamic_cast<const TCurr*>(currencies->Item(i)); c && c->ShortName == ShortName)
                r.currencyRate = c->UstKurs;
    r.prevAveragePrice = AverPrice;
    r.value424 = static_cast<std::int32_t>(Params.ContrCurrId);
    PutRecordText(r.nin, ExtCode);
    r.flag443 = Params.CuponBox;
    r.value444 = instrmath::SaturatingInt(Nominal);
    r.dayCountBasis = Params.CuponYear;
    PutRecordText(r.text449, ExpandedDates());
    r.couponRate = CuponTax;
    r.couponsPerYear = instrmath::SaturatingInt(PayCnt);
    r.value712 = LastPayDate;
    r.date716 = NextPayDate;
    r.dateTime720 = NoAccrualDate;
    r.accruedInterest = AccInt;
    r.computed732 = koeff0;
    // A zero koeff0 leaves computed740 at zero and avoids the division. With Kurs 50 and koeff0
    // 100 the quotient is 0.5, which a group with IndexLess1 raises to 1; with Kurs 300 it is 3
    // either way.
    if (koeff0 != 0) {
        const double quotient = Kurs / koeff0;
        r.computed740 = quotient < 1 && group && group->IndexLess1 ? 1 : instrmath::SaturatingInt(quotient);
    }
    int days = 0;
    // Counted from the trading date, not from SettlementDate(), and passed through an int of its
    // own that starts at 0.
    TryDaysToMaturity(CloseDate, Context().TradeDate(), sector && sector->Clearing, days);
    r.daysToClearing = days;
    r.clearingDate = CloseDate;
    // The opening date is passed on only if the sector has Opening set; otherwise 0 goes out even
    // when the field is filled.
    r.value756 = sector && sector->Opening ? OpenDate : 0;
    r.value760 = static_cast<std::int32_t>(Params.Lot);
    r.computed764 = instrmath::CountFactor(KorrSwiftCnt, Params.SwiftDiv);
    r.computed772 = KorrSwiftPrc;
    r.code780 = Params.VisualPrecision;
    r.blocked = Flags[0];
    r.flag785 = Params.CrossGroup;
    r.value788 = static_cast<std::int32_t>(Params.Min);
    r.value792 = Params.LastDealPriceDispPerc;
    r.yieldData = Params.Dohod;
    PutRecordText(r.fullName2, FullNameEng);
    return r;
}

void TInstrument::PutToDll() {
    IMarketHost& host = MarketHost();
    // Most callers do not ask whether the library is in use; this test and the next make the call
    // do nothing without it.
    if (!host.IsDllUser()) return;
    TTradeWriter* writer = host.TradeWriter();
    if (!writer) return;
    // Both are written at every call, changed or not: the library's tables
    // find the instrument's slot through their index.
    if (!writer->PutInstrument(Record())) return;
    writer->PutSystemOfQuotation(static_cast<std::int32_t>(ObjID), QuotationSystem());
}

void TInstrument::PutShortQuots() const {
    IMarketHost& host = MarketHost();
    if (!host.IsDllUser()) return;
    TTradeWriter* writer = host.TradeWriter();
    if (!writer) return;
    // A position that holds no quotation line writes nothing but keeps its
    // index.
    std::vector<TIndexedQuotLine> lines;
    // An instrument without quotations still sends its list, an empty one, below.
    if (QuotGroup) {
        lines.reserve(static_cast<std::size_t>(QuotGroup->GetCount()));
        for (int i = 0; i < QuotGroup->GetCount(); ++i)
            if (const auto* line = dynamic_cast<const IQuotLine*>(QuotGroup->Item(i)))
                lines.push_back(
                    {i, {line->QuotPrice(), line->QuotBuyVolume(), line->QuotSellVolume(), line->QuotRest()}});
    }
    writer->PutShortQuotList(lines);
}

IQuotLine* TInstrument::FindQuot(const double* price, bool first) const {
    if (!QuotGroup) return nullptr;
    // Two lookups in one: with first set, the price is ignored and the top line is returned;
    // otherwise the first line at the price is. Either may give null, also when the item at the
    // position is no quotation line.
    if (first) return QuotGroup->GetCount() > 0 ? dynamic_cast<IQuotLine*>(QuotGroup->Item(0)) : nullptr;
    if (!price) return nullptr;
    for (int i = 0; i < QuotGroup->GetCount(); ++i)
        if (auto* line = dynamic_cast<IQuotLine*>(QuotGroup->Item(i));
            line && line->QuotPrice() > 0 && Fix4Equal(line->QuotPrice(), *price))
            return line;
    return nullptr;
}

// ---- Lookups and deal summaries ----

TItem* TInstrument::FindFirmDirQuot(std::uint32_t firmId) const {
    const int count = GroupCount(DirQuotGroup);
    for (int i = 0; i < count; ++i) {
        TItem* quote = DirQuotGroup->Item(i);
        // The type is tested first because the group may hold other kinds of quotation, which are
        // not to be matched by firm.
        const TItem* firm = quote->ObjType() == FirmDirQuotType ? quote->Firm() : nullptr;
        if (firm && firm->ObjID == firmId) return quote;
    }
    return nullptr;
}

bool TInstrument::SumFirmDeals(TFirmDealTotals& t) const {
    // Firm, account, kind and ordinaryOnly are the caller's input and stay; only the four totals
    // start again, so one structure can be used for firm after firm.
    t.buyQuantity = t.sellQuantity = 0;
    t.buyAmount = t.sellAmount = 0;
    bool counted = false;
    const int count = GroupCount(DealGroup);
    for (int i = 0; i < count; ++i) {
        const auto* deal = dynamic_cast<const IDealRow*>(DealGroup->Item(i));
        // Only deals in state 0 of the given firm count. Without a firm nothing does, and the
        // answer is false.
        if (!deal || deal->DealState() != 0 || !t.firm || deal->DealFirmId() != t.firm->ObjID) continue;
        if (t.account && deal->DealTrdAccId() != t.account->ObjID) continue;
        // With ordinaryOnly set only kind 0 passes and t.kind is ignored; otherwise the kind must
        // match exactly.
        if (t.ordinaryOnly ? deal->DealKind() != 0 : deal->DealKind() != t.kind) continue;
        const double amount = deal->DealQuantity() * deal->DealPrice();
        // Direction 0 is a purchase and any other a sale. A purchase of 10 at 101.5 adds 10 to
        // buyQuantity and 1015 to buyAmount.
        if (deal->DealDirection() == 0) {
            t.buyQuantity += deal->DealQuantity();
            t.buyAmount += amount;
        } else {
            t.sellQuantity += deal->DealQuantity();
            t.sellAmount += amount;
        }
        counted = true;
    }
    return counted;
}

bool TInstrument::NextFirmWithDeals(TFirmDealTotals& t) const {
    const TItemGroup* firms = FindGroup(FirmsGid);
    if (!firms) return false;
    for (;;) {
        // Steps before it looks, so the index must be -1 at the start for the first firm to be
        // included. Calling again with the same structure goes on from there, passing over firms
        // without matching deals.
        ++t.index;
        if (t.index >= firms->GetCount()) return false;
        t.firm = firms->Item(t.index);
        if (SumFirmDeals(t)) return true;
    }
}

bool TInstrument::HasDeal(const TItem* item, int kind) const {
    // Only a firm, a trade account or null is accepted. Anything else raises an exception, since
    // its number would otherwise be compared with account numbers and might match by chance.
    if (item && item->WndType() != wtFirms && item->WndType() != wtTrdAccounts)
        throw Exception("Invalid AItem in TInstrument::HasDeal()");
    const int count = GroupCount(DealGroup);
    for (int i = 0; i < count; ++i) {
        const auto* deal = dynamic_cast<const IDealRow*>(DealGroup->Item(i));
        if (!deal || deal->DealKind() != kind || deal->DealState() != 0) continue;
        // Without an item, one deal of the kind in state 0 is enough, whoever made it.
        if (!item) return true;
        if (item->WndType() == wtFirms ? deal->DealFirmId() == item->ObjID : deal->DealTrdAccId() == item->ObjID)
            return true;
    }
    return false;
}

bool TInstrument::NextFirmDeal(TFirmDealRow& row) const {
    const int count = GroupCount(DealGroup);
    // The index moves on before the test, so it starts at -1 and afterwards stays on the row
    // returned. The caller changes nothing but the firm and the kind, and those only between
    // walks.
    for (++row.index; row.index < count; ++row.index) {
        const auto* deal = dynamic_cast<const IDealRow*>(DealGroup->Item(row.index));
        if (!deal || !row.firm || deal->DealFirmId() != row.firm->ObjID || deal->DealKind() != row.kind ||
            deal->DealState() != 0)
            continue;
        row.serial = deal->DealSerial();
        row.direction = deal->DealDirection();
        row.quantity = deal->DealQuantity();
        row.price = deal->DealPrice();
        row.amount = deal->DealQuantity() * deal->DealPrice();
        row.accountName = deal->DealAccountName();
        row.user = deal->DealUserNick();
        // Partner and settlement are filled in only for direct deals of a kind other than 0. For
        // other rows these fields are not written, so the caller must not take them as belonging
        // to the row.
        if (deal->DealKind() != 0 && deal->IsDirectDeal()) {
            row.partnerFirm = deal->DealPartnerFirm();
            row.settleDate = deal->DealSettleDateText();
            row.settlements = deal->DealSettlementsText();
        }
        return true;
    }
    return false;
}

std::string TInstrument::FormatPrice(double price) const {
    return FloatToSpacedText(price, Params.VisualPrecision);
}

std::string TInstrument::PriceHint(int) const { return {}; }

bool NextInstrOfSector(TSectorInstrCursor& cursor) {
    const TWndInfo* instruments = TableWndInfo(wtInstruments, false);
    if (!instruments) return false;
    for (;;) {
        // Like the other cursors it starts from -1. The walk goes over the instruments of all
        // sectors, because the list is not divided by sector.
        ++cursor.index;
        if (cursor.index >= instruments->Count()) return false;
        cursor.instrument = dynamic_cast<TInstrument*>(instruments->Item(cursor.index));
        // A position that holds no instrument ends the walk, unlike an instrument of another
        // sector, which is passed over.
        if (!cursor.instrument) return false;
        if (cursor.instrument->GetSector() == cursor.sector) return true;
    }
}

void PutShortQuotsOf(std::uint32_t instrumentId) {
    // Takes a number because the instrument may have gone by the time its quotations are due. The
    // library is then given an empty list, so it gets one for the request either way.
    if (const TInstrument* instrument = FindInstrument(instrumentId)) return instrument->PutShortQuots();
    IMarketHost& host = MarketHost();
    if (!host.IsDllUser()) return;
    if (TTradeWriter* writer = host.TradeWriter()) writer->PutShortQuotList({});
}
