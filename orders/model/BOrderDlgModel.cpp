/*
 * Takes an order with a sell side and a buy side from the opening of its form to its sending. Open
 * finds the objects by id and fills the form; RunForm then repeats the modal loop, the checks, the
 * confirmation and the send until the order is done or given up. While the user types, the change
 * handlers carry a price or yield over to the other side through the spread, and the focus decides
 * which side is the source. The instrument and the source order are held as ids and looked up at
 * each use, since they may disappear while a modal loop runs.
 */
#include "orders/model/BOrderDlgModel.h"

#include <cmath>
#include <memory>
#include <utility>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/Ntrade.h"
#include "market/OrderHost.h"
#include "orders/model/EntryEdits.h"

using namespace entryedits;

namespace {

//! The instrument's panel: the selection's dark blue (0x00BBGGRR).
constexpr std::uint32_t HighlightColor = 0x800000;

double Number(const ITextCtl* edit) { return TextToFloat(Text(edit)); }

}  // namespace

// The binding gets the addresses of this model's account ids, so what CheckAccount stores is
// visible through it at once. The model must therefore stay where it is for as long as the binding
// is used.
TBOrderDlgModel::TBOrderDlgModel(const TBOrderDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy)
    : c_(controls), host_(host), busy_(busy) {
    c_.bound.SellTrdAccId = &sellTrdAccId_;
    c_.bound.BuyTrdAccId = &buyTrdAccId_;
}

// Looked up afresh on each call and null once the instrument is gone, so the result should not be
// kept across a modal loop.
TInstrument* TBOrderDlgModel::Instrument() const {
    return dynamic_cast<TInstrument*>(FindItem(wtInstruments, instrumentId_));
}

// Null has two meanings: a new order, with sourceId_ 0, or a source that can no longer be found.
// Callers that must tell them apart test sourceId_ as well.
TItem* TBOrderDlgModel::Source() const {
    if (sourceId_ == 0) return nullptr;
    const TInstrument* instrument = Instrument();
    return instrument && instrument->OrderGroup ? instrument->OrderGroup->FindBOrder(sourceId_) : nullptr;
}

void TBOrderDlgModel::ApplyView() {
    if (view_) view_->Apply();
}

void TBOrderDlgModel::Box(const TCheckFailure& failure) { TellFailure(view_, failure); }

bool TBOrderDlgModel::YieldQuoted() const {
    const TInstrument* instrument = Instrument();
    return instrument && instrument->Params.Dohod != 0;
}

// How the spread is counted: 0 as a price difference, 1 as a yield difference, 2 as a percentage.
// Without the control it is 0.
int TBOrderDlgModel::Kind() const { return c_.SpKind ? c_.SpKind->ItemIndex() : 0; }

// ---- the modal loop

int TBOrderDlgModel::Show(const TDlgShow& show) {
    // A refused order is not opened here but by a posted call, so the caller gets 2 at once, the
    // same value as for a form that was not carried through.
    if (show.failed) {
        ReopenAfterRefusal(*show.failed);
        return 2;
    }
    TBOrderCall call;
    call.instrumentId = show.instrumentId;
    call.change = show.change;
    call.orderId = show.item.objId;
    // A source from another group is passed over, and the form opens without a preset.
    if (show.source.gid == 15) call.obligationId = show.source.objId;
    return ShowModal(call);
}

void TBOrderDlgModel::ReopenAfterRefusal(const TItem& failed) {
    // The refused order's values are taken now and shown once the call
    // that sent it has returned.
    TBOrderCall call;
    call.instrumentId = TakeRefusedValues(failed, instrumentId_);
    // Without an instrument there is nothing to open the form on, so the refused order is dropped
    // here.
    if (call.instrumentId == 0) return;
    call.keepValues = true;
    // The hold travels inside the posted call and so bridges the time until the form opens, where
    // ShowModal takes one of its own. It is shared because the call may be copied, and the copies
    // must stand for a single hold.
    auto hold = std::make_shared<TEntryBusy::Hold>(busy_);
    if (view_) view_->Post([this, call, hold] { ShowModal(call); });
}

int TBOrderDlgModel::ShowModal(const TBOrderCall& call) {
    // One form at a time: a second call while it is running, for example from an event handled in
    // the modal loop, gets 2 and changes nothing.
    if (running_) return 2;
    const TFlagScope running(running_);
    TEntryBusy::Hold hold(busy_);

    // A value from Open is a refusal and becomes the result; an empty one means the form is ready
    // to be shown.
    if (const std::optional<int> refused = Open(call)) return *refused;
    return RunForm();
}

// Each pass shows the form once. A failed check, a declined confirmation or a missing connection
// starts another pass with the user's values still in the fields. The loop ends when the form is
// closed with another result than 1, 6 or 7, when the instrument or source has vanished, or when
// Send is done.
int TBOrderDlgModel::RunForm() {
    for (;;) {
        if (c_.bound.MO) c_.bound.MO->SetItemIndex(0);
        ApplyView();
        const int result = view_ ? view_->Exec() : 2;
        if (result != 1 && result != 6 && result != 7) return result;
        // Other events are handled while the form is up, so the objects found in Open may be gone
        // by now. This is tested before the checks, which read the instrument.
        if (Vanished()) return 2;
        if (const std::optional<TCheckFailure> failure = RunChecks()) {
            Box(*failure);
            continue;
        }
        if (host_.ConfirmOrders()) {
            const int confirmed = ConfirmOrder();
            // The confirmation is a modal loop too, so the objects are tested again, and before
            // the answer is looked at.
            if (Vanished()) return 2;
            if (confirmed != 1) continue;
        }
        if (Send() == Sent::NotConnected) {
            Box({TOrderDlgModel::NotConnectedText(), "", false});
            continue;
        }
        sourceId_ = 0;
        return result;
    }
}

// Gives an empty result when the form is ready, or else the value ShowModal returns: 3 for a user
// who is neither root nor trading, 2 for an id that finds nothing. A missing instrument id or
// prototype is a programming error and throws.
std::optional<int> TBOrderDlgModel::Open(const TBOrderCall& call) {
    if (!IsRootOrTrading()) return 3;
    if (call.instrumentId == 0) throw Exception("NULL pInstrument in TBOrderDlg::ShowModal()");
    instrumentId_ = call.instrumentId;
    sourceId_ = call.orderId;
    // Otherwise the accounts stay as CheckAccount last stored them, and FillTrdAcc selects them
    // again.
    if (call.noAccounts) sellTrdAccId_ = buyTrdAccId_ = 0;
    // A change needs an order to be changed; without an order id the call is treated as a new
    // order.
    change_ = call.change && call.orderId != 0;
    const TItem* obligation = call.obligationId ? FindItem(wtMMQuots, call.obligationId) : nullptr;
    if (!Instrument() || (sourceId_ && !Source()) || (call.obligationId && !obligation)) {
        MsgBox(WrongIdText(), "");
        return 2;
    }
    TItem* proto = TItemReg::Prototype(BOrderObjType);
    if (!proto) throw Exception("NULL pLimOrder in TBOrderDlg constructor");
    // Skipped for a refused order, whose values were taken before this call and would be
    // overwritten by the copy.
    if (!call.keepValues) proto->CopyFrom(Source());
    Setup(call.keepValues);
    // Comes after Setup, which empties the fields of a new order and would wipe the preset
    // quantities and spread.
    if (obligation) Preset(*obligation);
    return std::nullopt;
}

// Tells the user as well as the caller, so a caller that gets true just leaves. A new order has no
// source to lose, so for it the instrument alone counts.
bool TBOrderDlgModel::Vanished() {
    if (Instrument() && (!sourceId_ || Source())) return false;
    MsgBox(WrongIdText(), "");
    return true;
}

// ---- filling the form

void TBOrderDlgModel::Setup(bool keep) {
    // Used without a test: Open has just found the instrument, and no modal loop has run since.
    TInstrument* instrument = Instrument();
    const bool yields = YieldQuoted();
    Show("Razdel", true);
    if (c_.bound.Razdel) c_.bound.Razdel->SetItemIndex(0);
    if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(1);
    // Ends in CheckAccounts, which sets Razdel again from the sell account and decides whether MM
    // is enabled. It has to run before MM is ticked further down.
    FillTrdAcc();
    state_["Instrument"].color = entrycolors::White;
    state_["Instrument"].background = HighlightColor;
    state_.SetCaption("Instrument", instrument->Name());
    state_.SetCaption("L_ExpTime", Str(612));
    state_.SetCaption("L_ExpDate", Str(613));
    Show("Sp2", yields);
    // 3: a new order starts empty; a change or a refused order keeps its values.
    if (!keep && sourceId_ == 0) {
        for (ITextCtl* edit : {c_.bound.Hours, c_.bound.Minutes, c_.bound.Day, c_.bound.Month, c_.bound.Year,
                               c_.bound.OpeningYield, c_.bound.BOpeningYield, c_.bound.Price, c_.bound.BPrice,
                               c_.bound.Volume, c_.bound.BVolume, c_.bound.VolContr, c_.bound.BVolContr, c_.Spred})
            Set(edit, "");
        state_.SetCaption("form", Str(470));
        if (c_.SpKind) c_.SpKind->SetItemIndex(0);
        for (const char* name : {"OpeningYield", "L_OpeningYield", "BOpeningYield", "L_BOpeningYield"})
            Show(name, yields);
        // Placed once: no re-placement, so no kind and no last day.
        if (c_.bound.Period) c_.bound.Period->SetItemIndex(0);
        // Called directly, so that Period1 and the date fields follow the index set just above
        // without relying on the control to report it.
        PeriodClick();
    }
    state_.SetCaption("GroupBox1", Str(244));
    state_.SetCaption("GroupBox2", Str(243));
    state_.SetCaption("L_Price", Str(500));
    state_.SetCaption("L_BPrice", Str(500));
    state_.SetCaption("L_TrdAcc", Str(68));
    state_.SetCaption("L_BTrdAcc", Str(68));
    state_.SetCaption("L_OpeningYield", Str(373) + ", %:");
    state_.SetCaption("L_BOpeningYield", Str(373) + ", %:");
    state_.SetCaption("MM", Str(497));
    // Ticked by default, except where CheckAccounts has disabled it because a chosen account
    // requires confirmation.
    if (c_.bound.MM && state_.Enabled("MM")) c_.bound.MM->SetChecked(true);
    // The deal number is never another form's.
    Set(c_.bound.Tran, "0");
    // Brings the quantity captions and contract volumes of both sides in line with whatever the
    // fields now hold, emptied or kept.
    BVolumeChange();
    VolumeChange();
}

// Fills a new form from the obligation it answers: both quantities start at its minimum, and its
// spread sets the kind and the value. An item of another type leaves the form as it is.
void TBOrderDlgModel::Preset(const TItem& item) {
    const auto* obligation = dynamic_cast<const TNtrade*>(&item);
    if (!obligation) return;
    Set(c_.bound.Tran, "0");
    Set(c_.bound.Volume, UIntToSpacedText(obligation->MinQty));
    Set(c_.bound.BVolume, UIntToSpacedText(obligation->MinQty));
    // The last of the spreads that is set decides.
    const std::pair<double, int> spreads[] = {{obligation->SpredPC, 2}, {obligation->SpredYTM, 1}, {obligation->Spred, 0}};
    // A zero spread counts as not set, and each one that is set overwrites the one before. With
    // SpredPC 0.5 and Spred 2 the kind is first 2 and then 0, and the field ends up holding 2.
    for (const auto& [value, kind] : spreads) {
        if (value == 0) continue;
        if (c_.SpKind) c_.SpKind->SetItemIndex(kind);
        Set(c_.Spred, FixedText(value, 4));
    }
    if (c_.bound.MM && state_.Enabled("MM")) c_.bound.MM->SetChecked(true);
    BVolumeChange();
    VolumeChange();
}

// Lists the accounts that fit the instrument's market and finds the remembered ones among them. An
// index of -1 means nothing is chosen on that side, also when the remembered account is no longer
// in the list.
void TBOrderDlgModel::FillTrdAcc() {
    accounts_.clear();
    sellIndex_ = buyIndex_ = -1;
    const TInstrument* instrument = Instrument();
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TOrderDlg::FillTrdAcc()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TBOrderDlg::FillTrdAcc()");
    if (const TItemGroup* group = FindGroup(gidTrdAccounts)) {
        for (TItem* item : group->Items()) {
            const auto* account = dynamic_cast<const TTrdAcc*>(item);
            // An account of another market kind could not carry this order, so it is not offered.
            if (!account || account->MarketKind() != market->Kind()) continue;
            accounts_.push_back({account->ObjID, account->AccName});
            const int index = static_cast<int>(accounts_.size()) - 1;
            if (static_cast<std::int32_t>(account->ObjID) == sellTrdAccId_) sellIndex_ = index;
            if (static_cast<std::int32_t>(account->ObjID) == buyTrdAccId_) buyIndex_ = index;
        }
    }
    // With a single account there is nothing to choose, so both sides get it whatever was
    // remembered.
    if (accounts_.size() == 1) sellIndex_ = buyIndex_ = 0;
    CheckAccounts();
}

// Goes from the list position to the live account by id. The list is only a snapshot, so the
// account may be gone and the result null even for a valid index.
TTrdAcc* TBOrderDlgModel::Account(int index) const {
    if (index < 0 || index >= static_cast<int>(accounts_.size())) return nullptr;
    return dynamic_cast<TTrdAcc*>(FindItem(wtTrdAccounts, accounts_[static_cast<std::size_t>(index)].id));
}

// One account that requires confirmation, on either side, is enough to untick and disable MM. When
// the last such account is deselected MM is enabled again but not ticked. Razdel follows the sell
// account alone: 1 for account type 2, otherwise 0.
void TBOrderDlgModel::CheckAccounts() {
    const TTrdAcc* sell = Account(sellIndex_);
    const TTrdAcc* buy = Account(buyIndex_);
    const bool confirming = (sell && sell->RequiresConfirmation()) || (buy && buy->RequiresConfirmation());
    state_.Enable("MM", !confirming);
    if (confirming && c_.bound.MM) c_.bound.MM->SetChecked(false);
    if (c_.bound.Razdel) c_.bound.Razdel->SetItemIndex(sell && sell->AccountType() == 2 ? 1 : 0);
}

void TBOrderDlgModel::TrdAccChange(int index) {
    // An index outside the list, such as the -1 of an empty box, becomes "nothing chosen", so
    // later code has only to test for a negative value.
    sellIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
    CheckAccounts();
}

void TBOrderDlgModel::BTrdAccChange(int index) {
    buyIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
    CheckAccounts();
}

// ---- the spread and the recalculation

double TBOrderDlgModel::SpreadValue() const {
    // A spread that is no number sets no price: "0,5" is not 5.
    return NumberText(c_.Spred, true, true) ? Number(c_.Spred) : 0;
}

// Works out the price of one side from the other and the spread. A zero or unreadable spread
// leaves both prices alone.
void TBOrderDlgModel::CalcSpread() {
    const TInstrument* instrument = Instrument();
    const double s = SpreadValue();
    if (!instrument || s == 0) return;
    // The side being typed in must not be overwritten, so the other price is read as 0 and becomes
    // the target. When neither is being typed in, for example while the spread is edited, the buy
    // price is the source if it is set, and the sell price otherwise.
    const double sell = Focused("BPrice") ? 0 : Number(c_.bound.Price);
    const double buy = Focused("Price") || Focused("OpeningYield") ? 0 : Number(c_.bound.BPrice);
    const double accInt = instrument->AccInt;
    if (buy != 0) {
        double price = 0;
        // With a buy price of 200 and a spread of 1, kind 0 gives a sell price of 201 and kind 2
        // gives 101 * 200 * 0.01 = 202. Kind 1 takes the spread off the buy yield and turns the
        // result back into a price, less AccInt.
        switch (Kind()) {
        case 1: price = instrument->PriceFromDohod(instrument->DohodFromPrice(buy) - s) - accInt; break;
        case 2: price = (s + 100) * buy * 0.01; break;
        default: price = buy + s; break;
        }
        Set(c_.bound.Price, instrument->FormatPrice(price));
        Recalc(false);
    } else if (sell != 0) {
        double price = 0;
        // The inverse of the formulas above: a sell price of 202 with a spread of 1 percent gives
        // 100 / 101 * 202 = 200, and for kind 1 the spread is added to the yield.
        switch (Kind()) {
        case 1: price = instrument->PriceFromDohod(s + instrument->DohodFromPrice(sell)) - accInt; break;
        case 2: price = 100 / (s + 100) * sell; break;
        default: price = sell - s; break;
        }
        Set(c_.bound.BPrice, instrument->FormatPrice(price));
        Recalc(true);
    }
}

// Derives the rest of one side from its price: the caption, the yield and the contract volume.
// PriceFromYield is the way back, from yield to price.
void TBOrderDlgModel::Recalc(bool buy) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    ITextCtl* priceEdit = buy ? c_.bound.BPrice : c_.bound.Price;
    ITextCtl* yieldEdit = buy ? c_.bound.BOpeningYield : c_.bound.OpeningYield;
    const std::string yieldName = buy ? "BOpeningYield" : "OpeningYield";
    const double price = Number(priceEdit);
    state_.SetCaption(buy ? "L_BPrice" : "L_Price", Str(500) + instrument->FormatPrice(price) + instrument->PriceHint(buy ? 0 : 1));
    // The yield is left alone while the user is typing in it, since rewriting it would disturb the
    // input. A zero price has no yield to show.
    if (state_.Visible(yieldName) && !Focused(yieldName) && price != 0)
        Set(yieldEdit, FixedText(instrument->DohodFromPrice(price), 4));
    ShowVolume(buy);
}

void TBOrderDlgModel::PriceFromYield(bool buy) {
    const TInstrument* instrument = Instrument();
    const double yield = Number(buy ? c_.bound.BOpeningYield : c_.bound.OpeningYield);
    // An empty or zero yield keeps the price that is there instead of replacing it with a
    // calculated one.
    if (!instrument || yield == 0) return;
    const double price = instrument->PriceFromDohod(yield) - instrument->AccInt;
    Set(buy ? c_.bound.BPrice : c_.bound.Price, instrument->FormatPrice(price));
    state_.SetCaption(buy ? "L_BPrice" : "L_Price",
                      Str(500) + FloatToTrimText(price, true) + instrument->PriceHint(buy ? 0 : 1));
    ShowVolume(buy);
}

void TBOrderDlgModel::ShowVolume(bool buy) {
    const TInstrument* instrument = Instrument();
    ITextCtl* quantityEdit = buy ? c_.bound.BVolume : c_.bound.Volume;
    const double price = Number(buy ? c_.bound.BPrice : c_.bound.Price);
    // Quantities run to 4 294 967 295, past the int range.
    const std::int64_t quantity = PiecesOf(quantityEdit);
    state_.SetCaption(buy ? "L_BQuantity" : "L_Quantity", Str(501) + PiecesText(quantity));
    // Without a price or a quantity the contract volume keeps its last value; the quantity caption
    // above is brought up to date in either case.
    if (instrument && price != 0 && quantity > 0)
        Set(buy ? c_.bound.BVolContr : c_.bound.VolContr,
            FixedText(instrument->CalcVolume(static_cast<std::uint32_t>(quantity), price), 2));
}

void TBOrderDlgModel::PriceChange() {
    // CalcSpread and PriceFromYield write this field too. Reacting only while the user is in it
    // keeps the two sides from setting each other off in turn.
    if (!Focused("Price")) return;
    Recalc(false);
    CalcSpread();
    // CalcSpread refreshes the buy side only when it has set a price there. This call covers a
    // zero spread, where it returns early.
    Recalc(true);
}

void TBOrderDlgModel::BPriceChange() {
    if (!Focused("BPrice")) return;
    Recalc(true);
    CalcSpread();
    Recalc(false);
}

void TBOrderDlgModel::OpeningYieldChange() {
    if (!Focused("OpeningYield")) return;
    PriceFromYield(false);
    // With a yield spread the yields are linked directly: a sell yield of 7.5 and a spread of 0.5
    // give a buy yield of 8, and the buy price follows from that. For the other kinds the new sell
    // price is carried over by CalcSpread.
    if (Kind() == 1) {
        Set(c_.bound.BOpeningYield, FixedText(Number(c_.bound.OpeningYield) + SpreadValue(), 4));
        PriceFromYield(true);
    } else {
        CalcSpread();
    }
}

void TBOrderDlgModel::BOpeningYieldChange() {
    if (!Focused("BOpeningYield")) return;
    PriceFromYield(true);
    if (Kind() == 1) {
        Set(c_.bound.OpeningYield, FixedText(Number(c_.bound.BOpeningYield) - SpreadValue(), 4));
        PriceFromYield(false);
    } else {
        // CalcSpread does not test for this field's focus, but it tries the buy price first, and
        // that is the one just derived from the yield.
        CalcSpread();
    }
}

void TBOrderDlgModel::VolumeChange() { ShowVolume(false); }

void TBOrderDlgModel::BVolumeChange() { ShowVolume(true); }

void TBOrderDlgModel::SpredChange() {
    CalcSpread();
    const int sell = TextToInt(Text(c_.bound.Volume)), buy = TextToInt(Text(c_.bound.BVolume));
    // A quantity given on one side only is copied to the other, so 10 against 0 becomes 10 on
    // both. Two quantities already given are left as they are, even if they differ.
    if (buy == 0 && sell != 0) Set(c_.bound.BVolume, Text(c_.bound.Volume));
    else if (buy != 0 && sell == 0) Set(c_.bound.Volume, Text(c_.bound.BVolume));
    ShowVolume(false);
    ShowVolume(true);
}

void TBOrderDlgModel::SpKindClick(int kind) {
    if (c_.SpKind) c_.SpKind->SetItemIndex(kind);
    // For a yield spread the sell side is rebuilt from the buy yield; the other kinds go by the
    // prices, which CalcSpread handles.
    if (kind != 1) return CalcSpread();
    Set(c_.bound.OpeningYield, FixedText(Number(c_.bound.BOpeningYield) - SpreadValue(), 4));
    PriceFromYield(false);
}

void TBOrderDlgModel::PeriodClick() {
    const bool daily = c_.bound.Period && c_.bound.Period->ItemIndex() == 1;
    // Period1 has a meaning only for a daily order: its first entry is then selected, and
    // otherwise -1 clears the choice.
    if (c_.bound.Period1) c_.bound.Period1->SetItemIndex(daily ? 0 : -1);
    ArrangePeriod();
}

// The date fields are shown for a daily order only, and CheckExpiryDate goes by that visibility.
// Period1 needs a yield-quoted instrument as well.
void TBOrderDlgModel::ArrangePeriod() {
    const bool daily = c_.bound.Period && c_.bound.Period->ItemIndex() == 1;
    state_.Enable("Period1", daily && YieldQuoted());
    for (const char* name : {"Day", "Month", "Year", "L_ExpDate", "L_Point1", "L_Point2"}) Show(name, daily);
}

// The check on leaving the field looks at the text and rewrites nothing. Decimals, zero and the
// spread between the prices wait for the checks at OK.
std::optional<TCheckFailure> TBOrderDlgModel::PriceExit(bool buy) const {
    if (BadNumberText(Text(buy ? c_.bound.BPrice : c_.bound.Price), true, true))
        return TCheckFailure{Str(768), buy ? "BPrice" : "Price", true};
    return std::nullopt;
}

std::optional<TCheckFailure> TBOrderDlgModel::OpeningYieldExit(bool buy) const {
    if (!NumberText(buy ? c_.bound.BOpeningYield : c_.bound.OpeningYield, true, true))
        return TCheckFailure{Str(773), buy ? "BOpeningYield" : "OpeningYield", true};
    return std::nullopt;
}

// ---- the checks at OK

std::optional<TCheckFailure> TBOrderDlgModel::RunChecks() {
    // In their order: each row names the field its check is about (the
    // focus of its failure, and the side it reads); a check may rewrite
    // what it read, and the first failure ends the checks.
    struct Row {
        const char* field;
        std::optional<TCheckFailure> (TBOrderDlgModel::*check)(const std::string& field);
    };
    // The order carries meaning: CheckSpread compares the prices after both have passed CheckPrice
    // and been rewritten. Fields named twice go through two different checks.
    static constexpr Row rows[] = {
        // 1-4: the prices, never rounded unseen.
        {"Price", &TBOrderDlgModel::CheckPrice},
        {"BPrice", &TBOrderDlgModel::CheckPrice},
        {"BOpeningYield", &TBOrderDlgModel::CheckYield},
        {"OpeningYield", &TBOrderDlgModel::CheckYield},
        // 6, and the time
        {"Day", &TBOrderDlgModel::CheckGivenDate},
        {"Hours", &TBOrderDlgModel::CheckTime},
        {"Volume", &TBOrderDlgModel::CheckVolume},
        {"BVolume", &TBOrderDlgModel::CheckVolume},
        {"BPrice", &TBOrderDlgModel::CheckSpread},
        {"TrdAcc", &TBOrderDlgModel::CheckAccount},
        {"BTrdAcc", &TBOrderDlgModel::CheckAccount},
        {"Day", &TBOrderDlgModel::CheckExpiryDate}};
    for (const Row& row : rows)
        if (std::optional<TCheckFailure> failure = (this->*row.check)(row.field)) return failure;
    return std::nullopt;
}

// Knows just the prices, yields and quantities. A row in RunChecks that uses CheckPrice,
// CheckYield or CheckVolume must name one of these, as another name gives null.
ITextCtl* TBOrderDlgModel::Edit(const std::string& name) const {
    using B = TBOrderDlgBinding;
    static constexpr std::pair<const char*, ITextCtl* B::*> edits[] = {
        {"Price", &B::Price},   {"BPrice", &B::BPrice},   {"OpeningYield", &B::OpeningYield},
        {"Volume", &B::Volume}, {"BVolume", &B::BVolume}, {"BOpeningYield", &B::BOpeningYield}};
    for (const auto& [edit, control] : edits)
        if (name == edit) return c_.bound.*control;
    return nullptr;
}

std::optional<TCheckFailure> TBOrderDlgModel::CheckPrice(const std::string& field) {
    // Digits and blanks with one point, written without trailing zeros and
    // with no more decimals than shown.
    const TInstrument* instrument = Instrument();
    // Two decimals are allowed when there is no instrument to ask.
    const int vp = instrument ? instrument->Params.VisualPrecision : 2;
    ITextCtl* edit = Edit(field);
    if (BadNumberText(Text(edit), true, false)) return TCheckFailure{Str(768), field, true};
    // Rewritten before the decimals are counted, so trailing zeros do not count against the user:
    // with two decimals allowed, 101.500 becomes 101.5 and passes, while 101.505 is refused.
    Set(edit, FloatToTrimText(Number(edit), false));
    if (DecimalsOf(Text(edit)) > vp) return TCheckFailure{Str(768), field, true};
    if (Number(edit) == 0) return TCheckFailure{Str(762), field, false};
    return std::nullopt;
}

std::optional<TCheckFailure> TBOrderDlgModel::CheckYield(const std::string& field) {
    // A hidden yield is not checked, since the user could not correct it.
    if (state_.Visible(field) && !NumberText(Edit(field), true, true)) return TCheckFailure{Str(773), field, true};
    return std::nullopt;
}

std::optional<TCheckFailure> TBOrderDlgModel::CheckGivenDate(const std::string&) {
    // The day decides whether a date was given at all; an empty day passes here, whatever the
    // month and year hold.
    if (!Empty(c_.bound.Day) && !GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, host_.TradeDate()))
        return TCheckFailure{Str(766), "", false};
    return std::nullopt;
}

std::optional<TCheckFailure> TBOrderDlgModel::CheckTime(const std::string& field) {
    // Both edits, whole numbers in range.
    if (Empty(c_.bound.Hours) && Empty(c_.bound.Minutes)) return std::nullopt;
    // Leaving both edits empty means no time was given and has passed above. With one of them
    // empty the failure names the empty one, so that the focus lands where input is missing.
    const auto h = WholeOf(c_.bound.Hours), m = WholeOf(c_.bound.Minutes);
    if (Empty(c_.bound.Hours)) return TCheckFailure{Str(767), field, false};
    if (Empty(c_.bound.Minutes)) return TCheckFailure{Str(767), "Minutes", false};
    if (!h || !m || *h > 23 || *m > 59) return TCheckFailure{Str(767), field, true};
    // Written back as plain numbers, so 09 and 05 become 9 and 5.
    Set(c_.bound.Hours, std::to_string(*h));
    Set(c_.bound.Minutes, std::to_string(*m));
    return std::nullopt;
}

std::optional<TCheckFailure> TBOrderDlgModel::CheckVolume(const std::string& field) {
    ITextCtl* edit = Edit(field);
    const std::optional<std::int64_t> q = entryedits::QuantityOf(edit);
    if (!q) return TCheckFailure{Str(774), field, true};
    // Written back before the zero test, so the field shows the number as it was read even when it
    // is then refused.
    Set(edit, PlainInt(*q, false));
    if (*q == 0) return TCheckFailure{Str(763), field, false};
    return std::nullopt;
}

std::optional<TCheckFailure> TBOrderDlgModel::CheckSpread(const std::string& field) {
    // The sell price above the buy price, below it when quoted reversed.
    const TInstrument* instrument = Instrument();
    const double sell = Number(c_.bound.Price), buy = Number(c_.bound.BPrice);
    const bool reversed = instrument && instrument->Obrat();
    // Equal prices are refused in both cases. A sell price of 101 against a buy price of 100
    // passes normally and is refused for a reversed quotation.
    if (reversed ? sell >= buy : sell <= buy) return TCheckFailure{Str(768), field, false};
    return std::nullopt;
}

// Besides checking the choice, this stores its id where the binding points and where FillTrdAcc
// looks the next time the form opens. A hidden box without a choice passes and leaves the stored
// id as it was.
std::optional<TCheckFailure> TBOrderDlgModel::CheckAccount(const std::string& field) {
    const bool buying = field == "BTrdAcc";
    const int index = buying ? buyIndex_ : sellIndex_;
    if (state_.Visible(field) && index < 0) return TCheckFailure{Str(759), field, false};
    if (index < 0) return std::nullopt;
    const auto id = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(index)].id);
    (buying ? buyTrdAccId_ : sellTrdAccId_) = id;
    return std::nullopt;
}

std::optional<TCheckFailure> TBOrderDlgModel::CheckExpiryDate(const std::string& field) {
    if (!state_.Visible(field)) return std::nullopt;
    // The date is all or nothing: one or two filled parts are refused, and three empty ones mean
    // no last day.
    const int filled = !Empty(c_.bound.Day) + !Empty(c_.bound.Month) + !Empty(c_.bound.Year);
    if (filled != 0 && filled != 3) return TCheckFailure{"Введите дату истечения", field, false};
    // A year below 100 is completed in the field itself, 99 to 1999 and others by adding 2000, so
    // 25 becomes 2025. The date tests below read the completed year.
    if (const std::optional<std::int64_t> y = entryedits::DatePartOf(c_.bound.Year); y && *y < 100)
        Set(c_.bound.Year, std::to_string(*y == 99 ? 1999 : *y + 2000));
    if (filled != 3) return std::nullopt;
    if (!GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, host_.TradeDate()))
        return TCheckFailure{Str(766), "", false};
    // A last day equal to the trade date passes; only an earlier one is refused.
    if (PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day) < host_.TradeDate())
        return TCheckFailure{Str(766), "", false};
    return std::nullopt;
}

// ---- confirmation and sending

int TBOrderDlgModel::ConfirmOrder() {
    const TInstrument* instrument = Instrument();
    // The fields are reformatted for display while the confirmation is up. These are the user's
    // own texts, put back afterwards.
    const std::string sellQty = Text(c_.bound.Volume), buyQty = Text(c_.bound.BVolume),
                      sellPrice = Text(c_.bound.Price);
    Set(c_.bound.Volume, PiecesText(PiecesOf(c_.bound.Volume)));
    Set(c_.bound.BVolume, PiecesText(PiecesOf(c_.bound.BVolume)));
    const int vp = instrument ? instrument->Params.VisualPrecision : 2;
    confirm_.SetCaption("form", Str(710));
    confirm_.SetCaption("l_sell_caption", "Продажа");
    confirm_.SetCaption("l_buy_caption", "Покупка");
    confirm_["plSell"].background = entrycolors::Red;
    confirm_["plBuy"].background = entrycolors::Green;
    for (const char* name : {"l_sell_instr", "l_buy_instr"}) confirm_.SetCaption(name, state_.Caption("Instrument"));
    confirm_.SetCaption("l_buy_price", Str(500) + (instrument ? instrument->FormatPrice(Number(c_.bound.BPrice)) : FloatToSpacedText(Number(c_.bound.BPrice), vp)));
    confirm_.SetCaption("l_buy_volume", Str(242) + ": " + Text(c_.bound.BVolContr));
    confirm_.SetCaption("l_buy_quantity", Str(501) + Text(c_.bound.BVolume));
    confirm_.SetCaption("l_sell_price", Str(500) + (instrument ? instrument->FormatPrice(Number(c_.bound.Price)) : FloatToSpacedText(Number(c_.bound.Price), vp)));
    confirm_.SetCaption("l_sell_volume", Str(242) + ": " + Text(c_.bound.VolContr));
    confirm_.SetCaption("l_sell_quantity", Str(501) + Text(c_.bound.Volume));
    // The fields shown in bold during the confirmation. The time and the date join them only when
    // they are filled in, and the same list is used to undo the marking.
    std::vector<const char*> bold{"Price", "Volume", "TrdAcc", "OpeningYield", "VolContr",
                                  "BPrice", "BVolume", "BTrdAcc", "BOpeningYield", "BVolContr"};
    if (!Empty(c_.bound.Hours)) bold.insert(bold.end(), {"Hours", "Minutes"});
    if (state_.Visible("Day") && !Empty(c_.bound.Day)) bold.insert(bold.end(), {"Day", "Month", "Year"});
    for (const char* name : bold) {
        state_[name].bold = true;
        state_[name].background = entrycolors::InfoBackground;
    }
    if (instrument) Set(c_.bound.Price, instrument->FormatPrice(Number(c_.bound.Price)));
    ApplyView();
    // Without a view there is nobody to ask, and the order counts as confirmed.
    const int result = view_ ? view_->Confirm() : 1;
    // Restored whatever the answer was: Send and, after a refusal, the next round of checks must
    // read the entered texts and not the display ones.
    Set(c_.bound.Price, sellPrice);
    Set(c_.bound.Volume, sellQty);
    Set(c_.bound.BVolume, buyQty);
    for (const char* name : bold) {
        state_[name].bold = false;
        // The marked fields go back to white, not to the background they had before, so a colour
        // set on one of them elsewhere does not outlast a confirmation.
        state_[name].background = entrycolors::White;
    }
    ApplyView();
    return result;
}

// Writes zeros into fields of the order dialog, a different form from this one. Send does this for
// a new order just before the item reads its values from the controls.
void TBOrderDlgModel::ClearOtherForm() {
    const TOrderDlgBinding& d = host_.Context().OrderDialogs().OrderDlg();
    for (ITextCtl* edit : {d.TQuantity, d.Fiz, d.Ord, d.AverPrice, d.Hidden, d.TOD_Price, d.TOD_Volume,
                           d.TOM_SPT_Price, d.TOM_SPT_Volume})
        Set(edit, "0");
}

TBOrderDlgModel::Sent TBOrderDlgModel::Send() {
    TInstrument* instrument = Instrument();
    // The numbers are rewritten before the connection is tested, so after NotConnected the form
    // comes back with these texts in place.
    Set(c_.bound.VolContr, FloatToTrimText(Number(c_.bound.VolContr), false));
    Set(c_.bound.BVolContr, FloatToTrimText(Number(c_.bound.BVolContr), false));
    for (ITextCtl* edit : {c_.bound.Price, c_.bound.BPrice}) Set(edit, FloatToTrimText(Number(edit), true));
    Set(c_.bound.Tran, "0");
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    if (!host_.LoggedIn() || !protocol) return Sent::NotConnected;
    if (change_) {
        TItem* source = Source();
        // Nothing differs: nothing is sent, and that is done.
        if (source && ChangeToSend(*source)) SendChange(*source);
        return Sent::Done;
    }
    // A new order is created inside the instrument's order group, so without the group there is
    // nowhere to put it.
    if (!instrument || !instrument->OrderGroup) throw Exception("Wrong GrpID in TBOrderDlg::ShowModal()");
    ClearOtherForm();
    TItemPtr order = TItemReg::NewItem(BOrderObjType, 0, instrument->OrderGroup);
    if (!order) throw Exception("NULL pLimOrder in TBOrderDlg constructor");
    // The order takes its values from the controls at this point, so each rewrite by the checks
    // and the lines above has to be finished.
    order->ControlsToItem();
    TCreateRequest request;
    request.order = true;
    // The item is handed over with the call, whatever comes of it. A refusal here is reported like
    // a lost connection, and the next attempt creates a new item.
    if (!protocol->ProcCrtAction(std::move(order), request)) return Sent::NotConnected;
    return Sent::Done;
}
