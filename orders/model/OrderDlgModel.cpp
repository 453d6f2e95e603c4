/*
 * Runs the entry dialog for orders and deals without widgets: it fills named controls and a form
 * state, shows them through a view, checks what comes back and sends the order or saves it to a
 * file. ShowModal takes the call's values, has Setup build the form, and then alternates ExecForm
 * and AfterOk until the input is accepted or given up. Values travel between items and controls
 * through a prototype item per order type, so the controls must hold plain text before an order is
 * read from them. Field handlers keep price, quantity, money volume, yield and swap legs in step,
 * using the focused field to tell typing from their own writes. Outside orders use the same
 * controls and Setup but never open the form, and a busy hold keeps the two uses apart.
 */
#include "orders/model/OrderDlgModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/OptionText.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Rounding.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/Commands.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/OrderHost.h"
#include "market/Orders.h"
#include "market/TradingItems.h"
#include "orders/model/Commission.h"
#include "orders/model/EntryEdits.h"
#include "orders/model/OrderPriceBand.h"

using namespace entryedits;

namespace {

// The kinds of the two prototypes: entry 0 of the type box goes with the first, entry 1 with the
// second.
constexpr std::uint16_t LimType = 53;
constexpr std::uint16_t TrdType = 54;
//! The forced field of an order's change: the rest quantity.
constexpr int ForcedChangeBit = 9;


// A packed date's parts and back.
int YearOf(std::int32_t d) { return d >> 16; }
// The year sits above bit 16, the month in bits 8 to 15 and the day in the low byte: 0x07E80305
// gives 2024, 3 and 5. Because the year is highest, packed dates compare in calendar order as
// plain integers.
int MonthOf(std::int32_t d) { return (d >> 8) & 0xFF; }
int DayOf(std::int32_t d) { return d & 0xFF; }

// The brackets matter: without them the number would be joined to the empty string alone. 3 gives
// "03" and 12 gives "12".
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Whether a price read from its edit's text is the number typed, at the
// decimals typed: a text too long for an 8-byte float reads as infinity or
// as one of its largest numbers, and one of more digits than it holds as a
// neighbouring number.
bool PriceHeldAsTyped(std::string_view typed, double price) {
    // Infinity and NaN have no decimal text to compare with, so they are refused before any digits
    // are built.
    if (!std::isfinite(price)) return false;
    std::string digits;
    // Blanks only group the digits: "1 000.50" is compared as "1000.50".
    for (char c : typed)
        if (c != ' ') digits += c;
    std::string sign;
    // The sign is set aside so that the zeros behind it can be stripped: "-007.5" becomes "-7.5".
    if (!digits.empty() && digits.front() == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // With no digit but zeros the search finds nothing, and the size caps the erase at the whole
    // string. The next line then puts one zero back, so "000" and the empty part of ".5" both
    // become "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    // A point with nothing after it is dropped, so "12." is compared as "12".
    const std::string expected = sign + whole + (fraction.empty() ? std::string() : "." + fraction);
    // The number is printed at the decimals typed, so "0.10" is compared at two. 9007199254740993
    // fails: an 8-byte float holds its neighbour ending in 2, and the texts differ.
    return FixedText(price, static_cast<int>(fraction.size())) == expected;
}

// Whether a price text, when it is a number at all, is held as typed.
bool PriceTextHeld(const std::string& typed) {
    // A text that is no number passes here. This test only singles out numbers that would change
    // value, and refusing non-numbers stays with the parsing checks.
    const std::optional<double> p = ParseEditNumber(typed, true, true);
    return !p || PriceHeldAsTyped(typed, *p);
}

// A quantity with digit groups. Quantities run to 4 294 967 295, beyond
// the int range: they are shown as they are, never wrapped.
std::string SpacedCount(double q) { return FloatToSpacedText(std::trunc(q), 0); }

// A count as its label echoes it while it is typed: the digits the edit
// holds (blanks skipped, up to the first other character), grouped by
// three. Read as text, never through a floating value, so a count of any
// length reads as typed.
std::string EchoCount(const std::string& text) {
    std::string digits;
    bool minus = false;
    for (const char c : text) {
        if (c == ' ') continue;
        // One minus is taken, and only ahead of the digits; a later one falls to the test below
        // and ends the echo.
        if (c == '-' && digits.empty() && !minus) {
            minus = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        // A lone zero gives way to the next digit, so "007" echoes as "7" while a single "0"
        // stays.
        if (digits == "0") digits.clear();  // no leading zeros
        digits += c;
    }
    if (digits.empty()) return "0";
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A blank goes in wherever the digits still to come are a multiple of three: in "1234567"
        // that is before the 2 (six left) and the 5 (three left), giving "1 234 567".
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    // The sign is dropped for zero, so "-0" echoes as "0".
    return minus && digits != "0" ? "-" + grouped : grouped;
}

// The leg codes of a swap instrument's name.
std::string LegName(int code, const std::string& fallback) {
    // The near leg passes "0" as its fallback and the far leg its own text, so a code outside 0 to
    // 2 still gives something to show.
    switch (code) {
    case 0: return "TOD";
    case 1: return "TOM";
    case 2: return "SPT";
    default: return fallback;
    }
}

}  // namespace

// ---- construction

TOrderDlgModel::TOrderDlgModel(const TOrderDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy)
    : c_(controls), host_(host), busy_(busy) {
    // The bound fields reach the account number through this pointer. Loading a prototype into the
    // controls can therefore change trdAccId_ directly, which is why LoadNewOrder saves it first.
    c_.bound.TrdAccId = &trdAccId_;
}

std::string TOrderDlgModel::NotConnectedText() {
    return Lang("Нет соединения с торговым сервером. Заявка не отправлена.",
                     "Not connected to the trading server. The order was not sent.");
}

// Looked up by number at each call instead of being kept as a pointer, since the instrument may go
// while the form runs its own message loop. The answer can be null, and callers have to test it.
TInstrument* TOrderDlgModel::Instrument() const {
    return dynamic_cast<TInstrument*>(FindItem(wtInstruments, instrumentId_));
}

TItem* TOrderDlgModel::ShownItem() const { return item_.Find(); }

// 0 is buy, 1 is sell, and -1 means no direction chosen yet or no such control.
int TOrderDlgModel::Dir() const { return c_.bound.Direction ? c_.bound.Direction->ItemIndex() : -1; }

// Used for echoes and arithmetic. Whether an input is acceptable is decided in the checks, which
// go through ParseEditNumber or WholeOf and can tell a bad text from a zero.
double TOrderDlgModel::NumberOf(const ITextCtl* edit) const { return TextToFloat(Text(edit)); }

void TOrderDlgModel::ApplyView() {
    if (view_) view_->Apply();
}

// Without a view the message box comes alone. With one, the box is shown through the view and the
// focus is moved afterwards, if the failure names a field.
void TellFailure(IOrderDlgView* view, const TCheckFailure& failure, const std::string& caption, unsigned flags) {
    const auto box = [&] { MsgBox(failure.text, caption, flags); };
    if (!view) {
        box();
        return;
    }
    // The box lambda refers to this call's own arguments, so the view has to run it before Behind
    // returns and must not store it.
    view->Behind(box);
    if (!failure.focus.empty()) view->Focus(failure.focus, failure.select);
}

void TOrderDlgModel::Box(const TCheckFailure& failure) {
    // A silent call has no form to keep in view.
    TellFailure(show_ ? view_ : nullptr, failure);
    // Remembered for the next ExecForm, which then leaves the focus on the field at fault instead
    // of sending it to the price.
    failureFocus_ = show_ && view_ && !failure.focus.empty();
}

void TOrderDlgModel::FormActivated() {
    closed_ = false;
    // The price takes the focus when the form is shown, not when it comes
    // back after a refused input (the field at fault has it then) nor when a
    // message box over it closes: what the user types next goes where the
    // user was sent.
    if (!std::exchange(activateFocus_, false)) return;
    // Only a new order with a visible price gets this focus. A market order hides the price, and
    // shown orders and deals are not typed into from here.
    if (state_.Visible("Price") && mode_ == 0) {
        if (view_) view_->Focus("Price", false);
        PriceChange();
    }
}

// ---- the modal loop

int TOrderDlgModel::ShowModal(const TOrderCall& call) {
    // One call at a time: a second (a queued reopen, the automatic mode's
    // tick, a key held down) meets this one and answers Cancel.
    if (running_) return 2;
    // Cleared again when the scope ends, on each return and throw below, so a failed Setup does
    // not lock the dialog. The hold on the next line keeps outside entries away for the same span.
    const TFlagScope running(running_);
    TEntryBusy::Hold hold(busy_);
    ++calls_;

    // Comes before the tests below because they read the mode it stores.
    TakeCall(call);
    // 3 is returned when a new order is asked for by a user who is neither root nor trading. The
    // other modes are open to them.
    if (mode_ == 0 && !IsRootOrTrading()) return 3;
    if (call.instrumentId == 0) throw Exception("NULL pInstrument in TOrderDlg::ShowModal()");
    instrumentId_ = call.instrumentId;
    item_ = call.item;
    if (Gone()) return 2;
    // Has to run before Setup: it sets the type box and copies the shown order into the prototype,
    // and Setup lays out the form by the first and loads the controls from the second.
    TakeOrderKind(call);
    if (!Setup()) return 2;

    for (;;) {
        const int result = ExecForm();
        // 1, 6 and 7 accept the input; any other result closes the dialog and goes straight back
        // to the caller. 7 also makes Send write "-1" as the money volume.
        if (result != 1 && result != 6 && result != 7) return result;
        // An empty answer means the input was refused and the form comes up again with its values
        // kept.
        if (const std::optional<int> end = AfterOk(result)) return *end;
        // The form again with the input kept; a silent call has no form.
        if (!show_) return 2;
    }
}

// Resets what the last call left behind, so that each dialog starts from its own call's values.
void TOrderDlgModel::TakeCall(const TOrderCall& call) {
    Show("l_attention", false);
    Show("l_att_txt", false);
    // The last dialog's band says nothing of this one's price.
    ClearBand();
    state_.SetCaption("Button2", Str(731));
    state_.SetCaption("Button3", Str(80));
    change_ = call.change;
    // The automatic timer rests while a call is handled. AfterOk or AutoTick starts it again if
    // the box is still ticked.
    if (timer_) timer_->SetTimer(false);
    mode_ = call.mode;
    show_ = call.show;
    quoteId_ = call.quoteId;
    presetDir_ = call.presetDir;
    presetPrice_ = call.presetPrice;
    presetVolume_ = call.presetVolume;
    presetTran_ = call.presetTran;
    presetDate_ = call.presetDate;
    // Set for a refused order and for the automatic mode alike. Both bring their values in the
    // prototype, so Setup skips the presets and FillTrdAcc keeps the account.
    refused_ = call.keepPrototype;
    // Only a call made from a transit order brings an account; otherwise the number of the
    // previous use stands until the lists are filled.
    if (call.presetTran) trdAccId_ = static_cast<std::int32_t>(call.presetTrdAccId);
    // A price remembered while the last dialog stood on a market order must not come back in this
    // one.
    limitPrice_.reset();
    failureFocus_ = false;
}

// Tells the user as well as the caller. When the call named no item, only the instrument has to be
// there.
bool TOrderDlgModel::Gone() const {
    if (Instrument() && (!item_ || ShownItem())) return false;
    MsgBox(WrongIdText(), "");
    return true;
}

void TOrderDlgModel::TakeOrderKind(const TOrderCall& call) {
    TItem* item = ShownItem();
    // A shown item's own kind wins over the one the call names.
    objType_ = item ? item->ObjType() : call.objType;
    if (mode_ != 0 && mode_ != 1) {
        // A deal is shown in the limit order's layout, with its price,
        // whatever order the form showed last.
        if (c_.Type) c_.Type->SetItemIndex(0);
        return;
    }
    // 54 and 60 count as market orders, 53 and 59 as limit orders. Another kind is an error only
    // for a new order; in mode 1 it is laid out as a limit order.
    const bool market = objType_ == TrdType || objType_ == 60;
    if (!market && objType_ != LimType && objType_ != 59 && mode_ == 0)
        throw Exception("Wrong ObjType in TOrderDlg::ShowModal()");
    if (c_.Type) c_.Type->SetItemIndex(market ? 1 : 0);
    // Kinds are compared below by their last two digits, so 153 would match 53. 59 and 60 do not
    // match that way and are let through by name, each to its own prototype.
    TItem* proto = TItemReg::Prototype(market ? TrdType : LimType);
    // Only an order of the prototype's own kind copies into it.
    if (proto && item && item->ObjType() % 100 != proto->ObjType() % 100 &&
        !(item->ObjType() == 59 && proto->ObjType() == LimType) &&
        !(item->ObjType() == 60 && proto->ObjType() == TrdType))
        item = nullptr;
    // With no item the prototype is cleared, as ClearForEntry does it. When the call keeps the
    // prototype, the values waiting there survive for Setup to load.
    if (proto && !call.keepPrototype) proto->CopyFrom(item);
}

int TOrderDlgModel::ExecForm() {
    if (c_.bound.MO) c_.bound.MO->SetItemIndex(0);
    ApplyView();
    // A silent call, or one with no view, counts as accepted with OK, so the checks and the
    // sending follow at once.
    int result = 1;
    if (show_ && view_) {
        // After a refused input the price does not take the focus. The flag serves once, so the
        // time after that is an ordinary showing again.
        activateFocus_ = !std::exchange(failureFocus_, false);
        // While this is set, TypeChanged takes a change of type for the user's own and saves or
        // restores the price. During Setup it is clear, and no price is remembered.
        const TFlagScope up(formUp_);
        result = view_->Exec();
    }
    // Whatever the mode, the form takes a new order's looks once it has
    // closed: shown again after a failed check, it shows them.
    state_["form"].background = entrycolors::ButtonFace;
    Enable("Panel1", true);
    Show("Button1", true);
    return result;
}

// An empty result sends the user back to the form; a value ends the dialog with it. The objects
// are looked up first, then the input is checked, then confirmed and only then sent.
std::optional<int> TOrderDlgModel::AfterOk(int result) {
    // The form ran a nested loop: what it shows may have gone.
    if (Gone()) return 2;
    if (AccountGone()) return std::nullopt;
    if (std::optional<TCheckFailure> failure = RunChecks()) {
        Box(*failure);
        return std::nullopt;
    }
    // A changed deal is not sent from here: the caller gets 1 and finds the checked values in the
    // controls, with the date already in plain numbers.
    if (mode_ == 2 && change_) {
        PlainDateBlanks();
        return 1;
    }
    if (host_.ConfirmOrders() && mode_ != 3) {
        const int confirmed = ConfirmOrder();
        // The confirmation runs a message loop of its own, so the instrument and the item are
        // looked up again before the answer is used.
        if (Gone()) return 2;
        if (confirmed == 2) return std::nullopt;
    }
    // Only a missing connection gets its message here. In either case the form comes back with the
    // input, and nothing has been written to the trade log.
    if (const Sent sent = Send(result); sent != Sent::Done) {
        if (sent == Sent::NotConnected) Box({NotConnectedText(), "", false});
        return std::nullopt;
    }
    // A deal's commission answers 0, since Send only made its texts plain and created no order.
    if (mode_ == 3) return 0;
    // With automatic mode ticked, a sent order starts the timer, and its ticks go through
    // AutoTick.
    if (c_.avt && c_.avt->Checked() && timer_) timer_->SetTimer(true);
    quoteId_ = 0;
    return result;
}

// Having chosen no account is not this case; CheckAccount reports that one. Here a choice was made
// and its number no longer leads to an account.
bool TOrderDlgModel::AccountGone() {
    // The chosen account went meanwhile: the accounts are listed again and
    // the form shown again, rather than an order sent on no account.
    if (!state_.Visible("TrdAcc") || accountIndex_ < 0 || ChosenAccount()) return false;
    MsgBox(WrongIdText(), "");
    FillTrdAcc();
    return true;
}

int TOrderDlgModel::Show(const TDlgShow& show) {
    if (show.failed) {
        // The refused order's dialog is only queued here, so the caller gets 2 at once and the
        // form opens later.
        ReopenAfterRefusal(*show.failed);
        return 2;
    }
    TOrderCall call;
    call.mode = show.mode;
    call.show = show.shown;
    call.change = show.change;
    call.instrumentId = show.instrumentId;
    // From mode 2 up the dialog is about a deal and is always shown, whatever the request said. A
    // mode 2 call that names its deal only looks at it, so the change flag is dropped.
    if (show.mode >= 2) {
        call.show = true;
        if (show.source.objId != 0) {
            call.item = {wtDeals, show.source.objId};
            if (show.mode == 2) call.change = false;
        }
    } else if (show.item.objId != 0) {
        call.item = {wtOrders, show.item.objId};
    }
    return ShowModal(call);
}

void TOrderDlgModel::AutoTick() {
    TOrderCall call;
    call.instrumentId = instrumentId_;
    call.objType = objType_;
    call.show = false;
    // The controls stay as the user left them: the prototype takes them
    // before each call, which fills the form from it again.
    call.keepPrototype = true;
    // One tick sends at most 1000 orders. The box is read before each one, so unticking it stops
    // the run between two orders.
    for (int i = 0; i < 1000; ++i) {
        if (!c_.avt || !c_.avt->Checked()) break;
        // Stores the controls in the prototype, because Setup inside ShowModal loads them from
        // there again. Without this each order would go out with the values of an earlier one.
        if (TItem* proto = TItemReg::Prototype(objType_ == TrdType ? TrdType : LimType)) proto->ControlsToItem();
        // Anything but 1 means the order did not go, and automatic mode switches itself off
        // instead of repeating the failure.
        if (ShowModal(call) != 1) {
            c_.avt->SetChecked(false);
            break;
        }
    }
    // TakeCall stopped the timer, so it has to be set again from the box as it stands now.
    if (timer_) timer_->SetTimer(c_.avt && c_.avt->Checked());
}

void TOrderDlgModel::ReopenAfterRefusal(const TItem& failed) {
    // The failed order's values are taken now; the dialog shows them once
    // the call that sent the order has returned.
    TOrderCall call;
    // 0 means there is no instrument to open the dialog for, and the refused order is then not
    // shown.
    call.instrumentId = TakeRefusedValues(failed, instrumentId_);
    if (call.instrumentId == 0) return;
    call.objType = failed.ObjType();
    call.keepPrototype = true;
    // Until the reopened dialog runs, the feed takes no order: it would
    // fill the controls the refused order's values wait in.
    auto hold = std::make_shared<TEntryBusy::Hold>(busy_);
    // Posted, since ShowModal called directly from inside the sending call would find running_ set
    // and answer 2. The lambda carries the hold, which lasts until the callback is destroyed. With
    // no view nothing is posted and the hold ends here.
    if (view_) view_->Post([this, call, hold] { ShowModal(call); });
}

// ---- filling the form

bool TOrderDlgModel::Setup() {
    // The steps below depend on their order: the layout comes first, then the loaded values, then
    // the handlers that derive echoes and visibility from them. Moving one changes what the later
    // ones read.
    TInstrument* instrument = Instrument();
    if (!instrument) return false;
    TItem* item = ShownItem();
    const int state = instrument->StateCode();
    // The swap legs show only in a swap sector; the handlers below read it.
    const TSector* sector = instrument->GetSector();
    if (!sector) throw Exception("NULL pSector in TOrderDlg::Setup()");
    const bool swap = sector->SwopChk != 0;
    ShowLayout(*instrument, state, swap, item);
    TypeChanged();
    TotalVolumeOnlyClick();
    // Comes before the account list, because loading the prototype can write trdAccId_, the number
    // FillTrdAcc looks for.
    if (mode_ == 0) LoadNewOrder();
    FillTrdAcc();
    // Run by hand for the account just preselected: it sets the depository section and checks the
    // price band as a user's choice would.
    TrdAccChange(accountIndex_);
    state_.SetCaption("L_Price", Str(500));
    // 13: a refused order coming back keeps what it had
    if (mode_ == 0 && !item && !refused_) PresetNewOrder(*instrument, state);
    // Takes effect only while the dialog runs or an outside entry holds busy_; it gives the
    // direction its colours, captions and section.
    DirectionClick();
    EnableForChange(item);
    UpdateMM();
    // Fills the rest quantity, which ShowAmounts and FillSwapLegs count by further down.
    ShowRest(item);
    SetCaptions();
    ShowAmounts(*instrument, *sector, swap);
    ShowPhase(*instrument, state);
    if (mode_ == 0 && view_ && show_)
        view_->Focus(state_.Enabled("Price") && state_.Visible("Price") ? "Price" : "Volume", false);
    PriceEnter();
    ShowIndexNominal(*instrument);
    // Runs a second time because the expiry fields are shown by what they hold, and the prototype
    // and presets have been loaded since the first time.
    TypeChanged();
    if (mode_ == 2 && change_) LockDealChange();
    // Writes only into a visible year, so it has to follow TypeChanged, which decides whether the
    // date shows.
    PresetExpiryDate();
    if (swap) FillSwapLegs(*instrument);
    if (mode_ == 3) ShowCommission(item);
    else HideCommission();
    // Comes last because it reads which boxes ended up visible and enabled.
    KeepRoom(*instrument, state);
    ApplyView();
    return true;
}

void TOrderDlgModel::KeepRoom(const TInstrument& instrument, int state) {
    // What the user's choices can show while the form is up (the other
    // order type's fields, the expiry of the other kind, the depository
    // section of a sale) keeps its room from the start: nothing moves when
    // it comes or goes.
    const bool typeChoice = state_.Visible("Type") && state_.Enabled("Type");
    const int type = c_.Type ? c_.Type->ItemIndex() : 0;
    // An order type needs its room if it is the current one or the user may still switch to it.
    // With the type box locked on market, the limit order's fields get none.
    const bool limit = type == 0 || typeChoice;
    const bool market = type == 1 || typeChoice;
    const bool trading = state == isTrading || state == isSpecialTrading;
    const bool prelim = state == isPreFixing || state == isFixing;
    const auto keep = [this](std::initializer_list<const char*> names, bool room) {
        for (const char* name : names) state_[name].keepsRoom = room;
    };
    keep({"Price", "L_Price", "ud_price"}, limit && state != isFixing);
    keep({"OpeningYield", "L_OpeningYield"}, limit && instrument.Params.Dohod != 0);
    keep({"Hidden", "L_Hidden"}, limit && trading && instrument.Params.HiddenQtyEnabled != 0);
    // The same condition TypeChanged uses to show these three boxes, so room is kept only where
    // they can appear.
    keep({"TotalVolumeOnly", "OnePriceOnly", "ClearRest"}, market && (ShownItem() || trading));
    keep({"Hours", "Minutes", "L_ExpTime", "L_Semicolon"}, limit && !prelim);
    keep({"Day", "Month", "Year", "L_ExpDate", "L_Point1", "L_Point2"},
         limit && !prelim && instrument.Params.SaveOrderForNextTrade != 0);
    const TMarket* stocks = instrument.GetMarket();
    keep({"Razdel"}, state_.Enabled("Direction") && stocks && stocks->Stock != 0);
}

void TOrderDlgModel::ShowLayout(const TInstrument& instrument, int state, bool swap, const TItem* item) {
    for (const char* name : {"Kurs1_label", "Kurs2_label", "Vol1_label", "Vol2_label", "TOD_Price", "TOM_SPT_Price",
                             "TOD_Volume", "TOM_SPT_Volume", "TOD_label", "TOM_SPT_label"})
        Show(name, swap);
    if (c_.bound.MO) c_.bound.MO->SetItemIndex(0);
    Set(c_.bound.Ord, "");
    Show("avt", IsRootUser());
    // Hiding the box is not enough: a tick left in it would still start the timer after an order.
    if (!IsRootUser() && c_.avt) c_.avt->SetChecked(false);
    Enable("Period11", instrument.Params.Dohod != 0);
    // The auction calculator is for root users entering a new order in this one state. It also
    // turns the money volume from a result into an input.
    ShowCalculator(mode_ == 0 && state == isAuction20Paused && IsRootUser());
    Show("Razdel", false);
    Enable("Razdel", false);
    const bool market = c_.Type && c_.Type->ItemIndex() == 1;
    // A market order carries the price "0". It is written before the handlers run, so their echoes
    // agree with it.
    if (market) Set(c_.bound.Price, "0");
    // A form that only shows something has its input panel disabled and its OK button hidden, and
    // the background tells which kind it is: blue for an order, olive for a deal.
    const bool editable = mode_ == 0 || change_;
    Enable("Panel2", editable);
    Show("Button1", editable);
    state_["form"].background = editable ? entrycolors::ButtonFace
                                         : (mode_ == 1 ? entrycolors::Blue : entrycolors::Olive);
    if (mode_ == 0) Set(c_.bound.OpeningYield, "");
    state_["Instrument"].color = entrycolors::White;
    state_.SetCaption("Instrument", instrument.Name());
    for (ICheckCtl* box : {c_.bound.TotalVolumeOnly, c_.bound.OnePriceOnly, c_.bound.ClearRest})
        if (box) box->SetChecked(false);
    // The type and direction of an order already entered are fixed; only a form opened without an
    // item lets the user choose them.
    Enable("Type", !item);
    Enable("Direction", !item);
}

void TOrderDlgModel::ShowCalculator(bool calculator) {
    for (const char* name : {"TQuantity", "TVolume", "RealVol", "TRealVol", "LRealVol", "AverPrice", "L_TQuantity",
                             "L_TVolume", "L_RealVol", "L_TRealVol", "L_LRealVol", "L_AverPrice"})
        Show(name, calculator);
    // Besides locking the edit, this flag is how the handlers tell the two ways of working apart.
    // Read-only means the money volume follows from price and quantity; otherwise it is typed and
    // the quantity follows.
    state_["VolContr"].readOnly = !calculator;
    if (!calculator) return;
    Show("l_attention", false);
    Show("l_att_txt", false);
    for (ITextCtl* edit : {c_.bound.TQuantity, c_.TVolume, c_.RealVol, c_.TRealVol, c_.LRealVol, c_.bound.AverPrice})
        Set(edit, "");
    // These totals outlive a dialog. Left as they were, the next auction would start from another
    // instrument's sums.
    sumLimVol_ = mktVol_ = avgPrice_ = 0;
    sumLimQty_ = sumMktQty_ = 0;
}

void TOrderDlgModel::LoadNewOrder() {
    // Loading the prototype writes the account number through the bound pointer, so a transit
    // order's account is saved across it and put back.
    const std::int32_t kept = trdAccId_;
    if (TItem* proto = TItemReg::Prototype(objType_ == TrdType ? TrdType : LimType)) proto->ItemToControls();
    if (presetTran_) trdAccId_ = kept;
}

void TOrderDlgModel::PresetNewOrder(const TInstrument& instrument, int state) {
    // A quote line that is still there provides direction, price and volume. If the number is 0 or
    // the line has gone, the values carried by the call are used.
    TItem* quote = quoteId_ && instrument.QuotGroup ? instrument.QuotGroup->FindById(quoteId_) : nullptr;
    if (const auto* line = dynamic_cast<const IQuotLine*>(quote)) {
        PresetFromLine(*quote, *line, state);
    } else {
        // A value outside -1 to 1 leaves the direction the prototype loaded. A price or volume of
        // 0 likewise means that none was given.
        if (presetDir_ >= -1 && presetDir_ <= 1) ApplyDirectionDeny(presetDir_);
        if (presetPrice_ != 0) Set(c_.bound.Price, instrument.FormatPrice(presetPrice_));
        if (presetVolume_ != 0) Set(c_.bound.Volume, UIntToSpacedText(presetVolume_));
    }
    if (presetTran_ != 0) Set(c_.bound.Tran, UIntToSpacedText(presetTran_));
}

void TOrderDlgModel::PresetFromLine(const TItem& quote, const IQuotLine& line, int state) {
    // In these states the side is taken from the call instead of being derived from the line's
    // volumes.
    const bool auction = state == 18 || state == 19 || state == 20 || state == 25 || state == 26;
    // A line without a sell volume holds buyers, so the preset order is a sale that meets them,
    // and the other way round.
    const bool buyLine = line.QuotSellVolume() == 0;
    ApplyDirectionDeny(auction ? presetDir_ : (buyLine ? 1 : 0));
    Set(c_.bound.Price, entryedits::QuotedPriceText(quote));
    // The line's volumes are unsigned: read back past the signed range.
    const std::uint32_t buy = static_cast<std::uint32_t>(line.QuotBuyVolume());
    const std::uint32_t sell = static_cast<std::uint32_t>(line.QuotSellVolume());
    // The side that has volume gives the quantity: buy 500 and sell 0 preset a sale of 500. A line
    // with both volumes gives 0, as neither side can be picked.
    const std::int64_t volume = sell == 0 ? buy : (buy == 0 ? sell : 0);
    Set(c_.bound.Volume, PlainInt(volume, false));
    // Called for its rewriting, which puts the digit groups into the number just written.
    VolumeExit(c_.bound.Volume, 774);
}

void TOrderDlgModel::EnableForChange(const TItem* item) {
    if (change_) {
        // Of the changes only a deal's (mode 2) may move to another account; a changed order stays
        // on its own.
        Enable("TrdAcc", mode_ == 2);
        Enable("Direction", false);
        Enable("Type", false);
        Enable("MM", false);
        Enable("Razdel", false);
        state_.SetCaption("Button1", Str(163));
    } else {
        Enable("TrdAcc", true);
        Enable("Direction", !item);
        Enable("Type", !item);
        // Only provisional: UpdateMM, which Setup calls right after, disables the box again for an
        // account that requires confirmation.
        Enable("MM", true);
        Enable("Razdel", false);
    }
}

void TOrderDlgModel::ShowRest(const TItem* item) {
    if (mode_ == 0) Set(c_.restVolume, "0");
    // The rest is shown only for an order that is looked at, not changed. VolumeChange applies the
    // same condition when it picks the quantity to count by.
    const bool rest = item && !change_ && (mode_ == 0 || mode_ == 1);
    Show("restVolume", rest);
    Show("restVolContr", rest);
    if (rest) Set(c_.restVolume, Text(c_.bound.TQuantity));
}

void TOrderDlgModel::SetCaptions() {
    state_.SetCaption("form", Str(mode_ == 0 ? 469 : mode_ == 1 ? 470 : 513));
    state_.SetCaption("L_TrdAcc", Str(68));
    state_.SetCaption("Direction", Str(493));
    state_.SetCaption("Type", Str(496));
    state_.SetCaption("MM", Str(497));
    state_.SetCaption("L_OpeningYield", Str(373) + ", %:");
    state_.SetCaption("TotalVolumeOnly", Str(504));
    state_.SetCaption("OnePriceOnly", Str(505));
    state_.SetCaption("ClearRest", Str(506));
    state_.SetCaption("L_ExpTime", Str(612));
    state_.SetCaption("L_ExpDate", Str(613));
}

void TOrderDlgModel::ShowAmounts(const TInstrument& instrument, const TSector& sector, bool swap) {
    Show("OpeningYield", instrument.Params.Dohod != 0 && state_.Visible("Price"));
    Show("L_OpeningYield", instrument.Params.Dohod != 0 && state_.Visible("Price"));
    // The three handlers are run by hand so that the echoes and the money volume fit the values
    // just loaded.
    PriceChange();
    VolumeChange();
    HiddenChange();
    // A swap shows the money volumes of its two legs instead of this single one.
    Show("VolContr", sector.Params.VolContrExists != 0 && !swap);
    Show("L_VolContr", sector.Params.VolContrExists != 0 && !swap);
}

void TOrderDlgModel::ShowPhase(const TInstrument& instrument, int state) {
    const bool prelim = state == isPreFixing || state == isFixing;
    // In these phases the price is not the trader's: it comes from the first quote line, if there
    // is one, and is locked. CheckPrice accepts a 0 in a disabled field for this reason.
    if (prelim) {
        if (const IQuotLine* first = instrument.FindQuot(nullptr, true))
            Set(c_.bound.Price, instrument.FormatPrice(first->QuotPrice()));
        Enable("Price", false);
        for (const char* name : {"Type", "VolContr", "L_VolContr", "Hours", "Minutes", "Day", "Month", "Year",
                                 "L_ExpTime", "L_ExpDate", "L_Semicolon", "L_Point1", "L_Point2"})
            Show(name, false);
    } else {
        Enable("Price", true);
        Enable("Volume", true);
        Show("Type", true);
    }
    // In the fixing itself the price disappears and Button4 and Button5 stand in for the usual OK.
    const bool fixing = state == isFixing;
    Show("Price", !fixing);
    Show("L_Price", !fixing);
    Show("ud_price", !fixing && state_.Visible("ud_price"));
    // Outside a new order the button keeps the visibility ShowLayout gave it, so a form that only
    // shows something does not regain its OK.
    Show("Button1", !fixing && (mode_ == 0 ? true : state_.Visible("Button1")));
    Show("Button4", fixing);
    Show("Button5", fixing);
}

void TOrderDlgModel::ShowIndexNominal(const TInstrument& instrument) {
    if (instrument.koeff0 > 0) {
        // With Kurs 90 and koeff0 100 the factor is 0.9, and a nominal of 1000 shows as 900. A
        // group with IndexLess1 set lifts the factor to 1, and the nominal shows as 1000.
        double factor = instrument.Kurs / instrument.koeff0;
        const TGroup* group = instrument.GetGroup();
        if (factor < 1 && group && group->IndexLess1) factor = 1;
        Set(c_.IndNom, FloatToSpacedText(factor * instrument.Nominal, 2));
    }
    Show("IndNom", instrument.koeff0 > 0);
    Show("Label44", instrument.koeff0 > 0);
    Show("QuantityPcs", false);
    Show("L_QuantityPcs", false);
}

void TOrderDlgModel::LockDealChange() {
    // EnableForChange has left the account open for this mode, so it can still be changed while
    // price, volume and expiry stay as they are.
    for (const char* name : {"Price", "Volume", "Hours", "Minutes", "Year", "Month", "Day"}) Enable(name, false);
}

void TOrderDlgModel::PresetExpiryDate() {
    // The date is preset only together with a transit order, and only where the expiry date is
    // shown at all.
    if (!state_.Visible("Year") || presetDate_ == 0 || presetTran_ == 0) return;
    Set(c_.bound.Year, std::to_string(YearOf(presetDate_)));
    Set(c_.bound.Month, TwoDigits(MonthOf(presetDate_)));
    Set(c_.bound.Day, TwoDigits(DayOf(presetDate_)));
}

void TOrderDlgModel::FillSwapLegs(const TInstrument& instrument) {
    Set(c_.bound.TOD_Price, "0");
    Set(c_.bound.TOD_Volume, "0");
    Set(c_.bound.TOM_SPT_Volume, "0");
    const std::string name = instrument.Name();
    // The near leg is traded as an instrument of its own, named by the same first seven characters
    // and the leg code: "USDRUB_0_1" leads to "USDRUB_TOD".
    const std::string near = name.substr(0, 7) + NearLeg();
    if (const TWndInfo* list = TableWndInfo(wtInstruments, false))
        for (int i = 0; i < list->Count(); ++i)
            if (const auto* other = dynamic_cast<const TInstrument*>(list->Item(i)); other && other->Name() == near) {
                // The near leg is priced at that instrument's AverPrice. If no such instrument is
                // listed, the price stays at the "0" set above.
                Set(c_.bound.TOD_Price, FloatToSpacedText(other->AverPrice, 2));
                break;
            }
    Show("restVolContr", false);
    // The legs are first valued by the rest quantity. VolumeChange at the end goes through
    // SwapLegs, which sets the far price and, if a quantity is entered, values both legs by that.
    const double restQty = NumberOf(c_.restVolume);
    Set(c_.bound.TOD_Volume, FloatToSpacedText(NumberOf(c_.bound.TOD_Price) * restQty, 2));
    Set(c_.bound.TOM_SPT_Volume, FloatToSpacedText(NumberOf(c_.bound.TOM_SPT_Price) * restQty, 2));
    VolumeChange();
}

void TOrderDlgModel::ShowCommission(const TItem* item) {
    Show("GroupComiss", true);
    state_["GroupComiss"].background = entrycolors::ButtonFace;
    Show("Period11", false);
    const auto* deal = dynamic_cast<const IDealRow*>(item);
    const int dealState = deal ? deal->DealState() : 0;
    // A deal in state 6 can no longer be changed: the OK button goes and the commission group is
    // disabled below.
    Show("Button1", dealState != 6);
    state_.SetCaption("Button1", Str(163));
    const auto* account = deal ? dynamic_cast<const TTrdAcc*>(FindItem(wtTrdAccounts, deal->DealTrdAccId())) : nullptr;
    // On an account that requires confirmation the commission opens only in state 4. On other
    // accounts, or when the account is not found, any state but 6 will do.
    Enable("GroupComiss", dealState != 6 && (!account || !account->RequiresConfirmation() || dealState == 4));
}

void TOrderDlgModel::HideCommission() {
    Show("GroupComiss", false);
    Show("Period11", true);
}

std::string TOrderDlgModel::NearLeg() const {
    const TInstrument* instrument = Instrument();
    const std::string name = instrument ? instrument->Name() : std::string();
    // The eighth character is the near leg's digit. A shorter name, or another character there,
    // gives "0".
    return LegName(name.size() > 7 ? name[7] - '0' : -1, "0");
}

std::string TOrderDlgModel::FarLeg() const {
    const TInstrument* instrument = Instrument();
    const std::string name = instrument ? instrument->Name() : std::string();
    // The far leg starts at the tenth character and takes at most three, so turning it into a
    // number below cannot overflow.
    const std::string far = name.size() > 9 ? name.substr(9, 3) : std::string();
    // Only a text made of digits is converted, since std::stoi throws when there is nothing to
    // read. "1" becomes TOM, while "1W" and "7" stay as they are.
    const bool digits = !far.empty() && std::all_of(far.begin(), far.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    return LegName(digits ? std::stoi(far) : -1, far);
}

void TOrderDlgModel::ApplyDirectionDeny(int direction) {
    const TInstrument* instrument = Instrument();
    const int deny = instrument ? instrument->OrderDeny() : 0;
    const bool sellDenied = deny == 1 || deny == 3, buyDenied = deny == 2 || deny == 3;
    // With OrderDeny 1 a preset sale (1) turns into a purchase (0), and so does an open choice
    // (-1). With 2 a preset purchase turns into a sale, while an open choice stays open.
    if (direction == 1 && sellDenied) direction = 0;
    else if (direction == 0 && buyDenied) direction = 1;
    else if (direction == -1 && sellDenied) direction = 0;
    if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(direction);
}

void TOrderDlgModel::FillTrdAcc() {
    accounts_.clear();
    accountIndex_ = -1;
    const TInstrument* instrument = Instrument();
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TOrderDlg::FillTrdAcc()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TOrderDlg::FillTrdAcc()");
    const TItemGroup* group = FindGroup(gidTrdAccounts);
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    // An order shown, one from a transit order and a refused one coming
    // back keep their account.
    const TSession* session = host_.Context().Session();
    // Where there is an account to keep, its number is looked for; otherwise the session's firm
    // number is, compared with the accounts' own numbers. 0 preselects nothing.
    const std::uint32_t preselect = ShownItem() || presetTran_ || refused_ ? static_cast<std::uint32_t>(trdAccId_)
                                    : session                                ? session->RootGroups.FirmId
                                                                             : 0;
    // Instruments with this prefix and accounts named "Y_" belong together: each kind is listed
    // only with the other, and all other pairs of instrument and account remain unaffected.
    const bool yuan = instrument->Name().rfind("CNYKZT_", 0) == 0;
    for (TItem* item : group->Items()) {
        const auto* account = dynamic_cast<const TTrdAcc*>(item);
        if (!account || account->MarketKind() != market->Kind()) continue;
        const bool yAccount = account->AccName.rfind("Y_", 0) == 0;
        if (yuan != yAccount) continue;
        accounts_.push_back({account->ObjID, account->AccName});
        if (account->ObjID == preselect || (mode_ != 0 && static_cast<std::int32_t>(account->ObjID) == trdAccId_))
            accountIndex_ = static_cast<int>(accounts_.size()) - 1;
    }
    // A single account needs no choice and is taken even when its number was not the one looked
    // for.
    if (accounts_.size() == 1) accountIndex_ = 0;
    // The number follows the list. With nothing chosen it keeps its old value, so accountIndex_ is
    // what tells whether there is an account.
    if (accountIndex_ >= 0) trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
    UpdateMM();
}

TTrdAcc* TOrderDlgModel::ChosenAccount() const {
    // The list may be older than the accounts themselves: a valid index can still lead to an
    // account that has gone, and the answer is null then too.
    if (accountIndex_ < 0 || accountIndex_ >= static_cast<int>(accounts_.size())) return nullptr;
    return dynamic_cast<TTrdAcc*>(FindItem(wtTrdAccounts, accounts_[static_cast<std::size_t>(accountIndex_)].id));
}

void TOrderDlgModel::UpdateMM() {
    const TTrdAcc* account = ChosenAccount();
    if (!account) return;
    if (account->RequiresConfirmation()) {
        Enable("MM", false);
        // The tick is removed as well, because a disabled box would keep the one it had.
        if (c_.bound.MM) c_.bound.MM->SetChecked(false);
    } else {
        Enable("MM", true);
    }
}

void TOrderDlgModel::TrdAccChange(int index) {
    // An index outside the list means no account. The account number is left alone then, and
    // CheckAccount refuses the order by the index.
    accountIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
    if (accountIndex_ >= 0) trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
    UpdateMM();
    const TTrdAcc* account = ChosenAccount();
    const TSession* session = host_.Context().Session();
    // The section becomes 1 only for a sale from an account of type 2 or 7, otherwise 0.
    // DirectionClick comes through here too, so a change of side sets it anew.
    if (state_.Visible("TrdAcc") && account && session && session->RootGroups.IndexOf(gidMarkets) >= 0 &&
        c_.bound.Razdel)
        c_.bound.Razdel->SetItemIndex(Dir() == 1 && (account->AccountType() == 2 || account->AccountType() == 7) ? 1
                                                                                                                 : 0);
    CheckPriceBand(NumberOf(c_.bound.Price));
}

void TOrderDlgModel::TypeChanged() {
    const int type = c_.Type ? c_.Type->ItemIndex() : 0;
    const TInstrument* instrument = Instrument();
    const int state = instrument ? instrument->StateCode() : 0;
    // The user's own switch: a market order shows the price "0", and the
    // limit order chosen again gets back the price it had rather than that
    // "0", which would go out as a price nobody typed.
    const bool userSwitch = formUp_ && type != typeShown_;
    // Remembered on every call, including those from Setup, so a repeated call with the same type
    // does not count as a switch.
    typeShown_ = type;
    if (type == 0) {
        objType_ = LimType;
        // The remembered price is used up here. The next switch to a market order then stores
        // whatever the field holds at that time.
        if (userSwitch && limitPrice_) {
            Set(c_.bound.Price, *std::exchange(limitPrice_, std::nullopt));
            PriceChange();
        }
        for (const char* name : {"TrdAcc", "L_TrdAcc", "Price", "L_Price", "ud_price"}) Show(name, true);
        // A hidden quantity needs both a trading state and an instrument that allows it.
        const bool hidden = (state == isTrading || state == isSpecialTrading) && instrument &&
                            instrument->Params.HiddenQtyEnabled;
        Show("Hidden", hidden);
        Show("L_Hidden", hidden);
        for (const char* name : {"TotalVolumeOnly", "OnePriceOnly", "ClearRest"}) Show(name, false);
        const bool yield = instrument && instrument->Params.Dohod;
        Show("OpeningYield", yield);
        Show("L_OpeningYield", yield);
    } else if (type == 1) {
        objType_ = TrdType;
        // Has to be read before the "0" is written below. A price already remembered is not
        // overwritten.
        if (userSwitch && !limitPrice_) limitPrice_ = Text(c_.bound.Price);
        Show("TrdAcc", true);
        Show("L_TrdAcc", true);
        for (const char* name : {"Price", "L_Price", "Hidden", "L_Hidden", "OpeningYield", "L_OpeningYield", "ud_price"})
            Show(name, false);
        // For a new order the conditions are offered only during trading; an order that exists
        // shows them in any state.
        const bool conditions = ShownItem() || state == isTrading || state == isSpecialTrading;
        for (const char* name : {"TotalVolumeOnly", "OnePriceOnly", "ClearRest"}) Show(name, conditions);
        Set(c_.bound.Price, "0");
        // The price's own handler, as for any price written: its echo reads
        // what the field holds.
        PriceChange();
        // Comes after PriceChange, which may have written a computed money volume; a market order
        // goes out with 0.
        Set(c_.bound.VolContr, "0");
        // A market order has no price for a band to forbid.
        ClearBand();
    } else {
        // Only the two entries are known, so an empty choice (-1) ends here as well.
        throw Exception("Wrong ItemIndex in TOrderDlg::TypeChanged()");
    }
    ShowExpiry();
}

void TOrderDlgModel::ShowExpiry() {
    const bool limit = !c_.Type || c_.Type->ItemIndex() == 0;
    const bool timeText = !Empty(c_.bound.Hours) || !Empty(c_.bound.Minutes);
    const bool dateText = !Empty(c_.bound.Year) || !Empty(c_.bound.Month) || !Empty(c_.bound.Day);
    const bool noItem = !ShownItem();
    const TInstrument* instrument = Instrument();
    const bool saveForNext = instrument && instrument->Params.SaveOrderForNextTrade;
    const bool allEmpty = !timeText && !dateText;
    // Time and date exclude each other. Both are offered while all five edits are empty on a new
    // order; once something is filled, only that kind shows, and the time wins if both are.
    const bool showTime = limit && (timeText || (allEmpty && noItem));
    const bool showDate = limit && saveForNext && ((dateText && !timeText) || (allEmpty && noItem));
    for (const char* name : {"Hours", "Minutes", "L_ExpTime", "L_Semicolon"}) Show(name, showTime);
    for (const char* name : {"Day", "Month", "Year", "L_ExpDate", "L_Point1", "L_Point2"}) Show(name, showDate);
    // The expiry of an order already entered can be seen but not edited.
    for (const char* name : {"Hours", "Minutes", "Day", "Month", "Year"}) Enable(name, noItem);
}

void TOrderDlgModel::DirectionClick() {
    // The orders and deals load their fields into these controls for their
    // own requests; with no dialog in use that is no click.
    if (!running_ && !busy_.Busy()) return;
    const TInstrument* instrument = Instrument();
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TOrderDlg::DirectionClick()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TOrderDlg::DirectionClick()");
    const std::string pair = instrument->Name().substr(0, 7);
    // Stays the neutral colour when no direction is chosen; the captions are then left as they
    // were.
    std::uint32_t colour = entrycolors::WindowText;
    if (Dir() == 1) {
        Show("Razdel", market->Stock != 0);
        // The near leg goes in the order's own direction and the far leg in the opposite one, so a
        // sale sells the near leg and buys the far one.
        state_.SetCaption("TOD_label", pair + NearLeg() + ", Продажа");
        state_.SetCaption("TOM_SPT_label", pair + FarLeg() + ", Покупка");
        state_.SetCaption("Button1", Str(730));
        colour = entrycolors::Red;
    } else if (Dir() == 0) {
        Show("Razdel", false);
        // The section is a matter of sales on a stock market. A purchase hides the box and puts it
        // back to 0, so an earlier choice does not go out with it.
        if (c_.bound.Razdel) c_.bound.Razdel->SetItemIndex(0);
        state_.SetCaption("TOD_label", pair + NearLeg() + ", Покупка");
        state_.SetCaption("TOM_SPT_label", pair + FarLeg() + ", Продажа");
        state_.SetCaption("Button1", Str(729));
        colour = entrycolors::Green;
    }
    for (const char* name : {"Price", "Volume", "Hidden"}) state_[name].color = colour;
    // ConfirmOrder takes its own background from here, so the confirmation shows the same colour
    // for the side.
    state_["Instrument"].background = colour;
    // The price has not changed, but its band depends on the side and is checked again.
    PriceKeyPress(Text(c_.bound.Price));
    TrdAccChange(accountIndex_);
    ApplyView();
}

// ---- field arithmetic

void TOrderDlgModel::SetVolContr(double quantity, double price, bool rounded) {
    const TInstrument* instrument = Instrument();
    if (!instrument || quantity == 0) return;
    const std::string typed = Text(c_.bound.Price);
    if (!std::isfinite(price) || !PriceTextHeld(typed)) {
        // A price too long for a number has no money volume: none is
        // computed (and logged as out of range) at every key typed.
        Set(c_.bound.VolContr, std::string());
        return;
    }
    // The quantity is cut to an unsigned 32-bit count, wide enough for the 4 294 967 295 the form
    // accepts.
    double volume = instrument->CalcVolume(static_cast<std::uint32_t>(quantity), price);
    if (rounded) volume = RoundPrice(volume, 2);
    Set(c_.bound.VolContr, FloatToSpacedText(volume, 2));
}

void TOrderDlgModel::SwapLegs(double price, double quantity) {
    // The visible leg volume is what marks a swap here; a deal's commission form leaves the legs
    // as they are.
    if (!state_.Visible("TOD_Volume") || mode_ == 3) return;
    const TInstrument* instrument = Instrument();
    const double tod = NumberOf(c_.bound.TOD_Price);
    // A swap's price is the difference between its legs: a near leg at 90.00 and a price of 0.05
    // put the far leg at 90.05.
    const double spt = tod + price;
    Set(c_.bound.TOM_SPT_Price, FloatToSpacedText(spt, 2));
    // The far price is shown even without a quantity; only the volumes need one.
    if (quantity == 0 || !instrument || !std::isfinite(spt)) return;
    const auto q = static_cast<std::uint32_t>(quantity);
    Set(c_.bound.TOD_Volume, FloatToSpacedText(instrument->CalcVolume(q, tod), 2));
    Set(c_.bound.TOM_SPT_Volume, FloatToSpacedText(instrument->CalcVolume(q, spt), 2));
}

void TOrderDlgModel::PriceChange() {
    const TInstrument* instrument = Instrument();
    // With the calculator on, the money volume is the input and must not be overwritten from the
    // price.
    if (!instrument || !state_.Get("VolContr").readOnly) return;
    const double p = NumberOf(c_.bound.Price), q = NumberOf(c_.bound.Volume);
    state_.SetCaption("L_Price", Str(500) + instrument->FormatPrice(p) + instrument->PriceHint(Dir()));
    // The yield follows only a price the user is typing. OpeningYieldChange writes the price
    // itself, and answering that would overwrite the yield under the user's hands.
    if (state_.Visible("OpeningYield") && Focused("Price")) CalcOpeningYield();
    SetVolContr(q, p, true);
    SwapLegs(p, q);
}

void TOrderDlgModel::CalcOpeningYield() {
    const TInstrument* instrument = Instrument();
    const double p = NumberOf(c_.bound.Price);
    // At a price of 0 there is no yield to compute, and the field keeps its text.
    if (instrument && p != 0) Set(c_.bound.OpeningYield, FloatToSpacedText(instrument->DohodFromPrice(p), 4));
}

void TOrderDlgModel::VolumeChange() {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    // An order shown (not changed) counts by its rest.
    const bool rest = ShownItem() && !change_ && (mode_ == 0 || mode_ == 1);
    // This number serves the count of pieces below; the money volume always goes by the Volume
    // field.
    const double q = NumberOf(rest ? c_.restVolume : c_.bound.Volume);
    state_.SetCaption("L_Quantity", Str(501) + EchoCount(Text(rest ? c_.restVolume : c_.bound.Volume)));
    state_.SetCaption("L_QuantityPcs", Str(502));
    // Only whole pieces count: 2500 at a nominal of 1000 shows 2. A nominal of 0 leaves the field
    // empty instead of dividing by it.
    Set(c_.QuantityPcs, instrument->Nominal == 0 ? std::string()
                                                 : IntToSpacedText(static_cast<int>(std::trunc(q / instrument->Nominal))));
    if (state_.Get("VolContr").readOnly) {
        const bool market = c_.Type && c_.Type->ItemIndex() == 1;
        // A market order has no price to multiply by, so its money volume stays 0 whatever the
        // quantity.
        if (market) Set(c_.bound.VolContr, "0");
        else SetVolContr(NumberOf(c_.bound.Volume), NumberOf(c_.bound.Price), true);
        SwapLegs(NumberOf(c_.bound.Price), NumberOf(c_.bound.Volume));
    } else if (Focused("Volume")) {
        // Only for a quantity that is typed: VolContrChange writes this field as a result, and
        // reacting to that would recompute its own input.
        AuctionQuantity();
    }
}

void TOrderDlgModel::HiddenChange() {
    state_.SetCaption("L_Hidden", Str(503) + EchoCount(Text(c_.bound.Hidden)));
}

void TOrderDlgModel::OpeningYieldChange() {
    const TInstrument* instrument = Instrument();
    // PriceChange writes the yield while the price is typed. The focus test keeps that write from
    // coming back as a new price.
    if (!instrument || !Focused("OpeningYield")) return;
    const double y = NumberOf(c_.bound.OpeningYield);
    if (y == 0) return;
    // AccInt is taken off what the yield gives, so the price field shows the price without it.
    const double price = instrument->PriceFromDohod(y) - instrument->AccInt;
    Set(c_.bound.Price, instrument->FormatPrice(price));
    state_.SetCaption("L_Price", Str(500) + FloatToTrimText(price, false) + instrument->PriceHint(Dir()));
    const double q = NumberOf(c_.bound.Volume);
    // Computed from the price before it was formatted for its field, and shown at two decimals
    // without a separate rounding.
    SetVolContr(q, price, false);
}

void TOrderDlgModel::TOM_SPT_PriceChange() {
    const TInstrument* instrument = Instrument();
    if (!instrument || !Focused("TOM_SPT_Price") || !state_.Visible("TOD_Volume")) return;
    // SwapLegs in reverse: a far leg typed as 90.05 over a near leg at 90.00 gives a swap price of
    // 0.05.
    const double price = NumberOf(c_.bound.TOM_SPT_Price) - NumberOf(c_.bound.TOD_Price);
    Set(c_.bound.Price, FloatToSpacedText(price, 2));
    state_.SetCaption("L_Price", Str(500) + FloatToTrimText(price, false) + instrument->PriceHint(Dir()));
}

void TOrderDlgModel::TotalVolumeOnlyClick() {
    // The conditions form a chain: ticking TotalVolumeOnly closes OnePriceOnly, and closing that
    // closes ClearRest. The second handler is called because the enabled state it reads has just
    // changed.
    Enable("OnePriceOnly", !(c_.bound.TotalVolumeOnly && c_.bound.TotalVolumeOnly->Checked()));
    OnePriceOnlyClick();
}

void TOrderDlgModel::OnePriceOnlyClick() {
    // Being ticked is not enough; OnePriceOnly must also be enabled, or a tick left in a closed
    // box would open this one.
    Enable("ClearRest", state_.Enabled("OnePriceOnly") && c_.bound.OnePriceOnly && c_.bound.OnePriceOnly->Checked());
}

double TOrderDlgModel::UnitVolume(double x) const {
    const TInstrument* instrument = Instrument();
    if (!instrument) return 0;
    // The group's floor of 1 is for the quotient; without a divisor the
    // rate is taken as it is.
    double factor = instrument->Kurs;
    if (instrument->koeff0 != 0) {
        factor = instrument->Kurs / instrument->koeff0;
        const TGroup* group = instrument->GetGroup();
        if (factor < 1 && group && group->IndexLess1) factor = 1;
    }
    // A divisor that is 0, or falls to 0 when cut to a whole number, counts as 1 so that the
    // formula below can divide.
    double n = std::trunc(instrument->Params.SwiftDiv);
    if (n == 0) n = 1;
    const double atom = instrument->Params.Atom ? instrument->Params.Atom : 1;
    // The money volume of one unit. With factor, divisor and atom 1, x 99, AccInt 1, KorrSwiftPrc
    // 0.01 and KorrSwiftCnt 1000 it is 100 * 0.01 * 1000 = 1000.
    return factor * (x + instrument->AccInt) * instrument->KorrSwiftPrc * (instrument->KorrSwiftCnt / n) * atom;
}

void TOrderDlgModel::VolContrChange() {
    const TInstrument* instrument = Instrument();
    // The calculator's way from money to quantity. It runs only for a money volume being typed,
    // since other handlers write this field too.
    if (!instrument || state_.Get("VolContr").readOnly || !Focused("VolContr")) return;
    const double p = NumberOf(c_.bound.Price), w = NumberOf(c_.bound.VolContr);
    if (p == 0 || !std::isfinite(p)) return;
    int phase = 0;
    // Several states share an auction phase: 21, 25 and 26 count as 18, 22 as 19, and 23 as 20. In
    // other states there is nothing to calculate.
    switch (instrument->StateCode()) {
    case 18: case 21: case 25: case 26: phase = 18; break;
    case 19: case 22: phase = 19; break;
    case 20: case 23: phase = 20; break;
    default: return;
    }
    const TCommandList* list = host_.Context().CommandList();
    const TSector* sector = instrument->GetSector();
    // The command that started the auction gives the percentage for market orders. Without it the
    // results stay as they were.
    const TCommand* start =
        list ? list->AuctionStart(phase, instrument->ObjID, sector ? sector->ObjID : 0, host_.ServerTime()) : nullptr;
    if (!start) return;
    SumAuctionOrders(*instrument, p);
    // The part reserved for market orders: of 1 000 000 at 30 percent it is 300 000.
    const double tvolume = w * 0.01 * start->Percent;
    Set(c_.TVolume, FloatToSpacedText(tvolume, 2));
    // What remains after the market orders' part and the limit orders already reached: with 200
    // 000 of those it is 1 000 000 - 300 000 - 200 000 = 500 000.
    mktVol_ = w - tvolume - sumLimVol_;
    const double unit = UnitVolume(p);
    // An empty unit volume divides nothing; a negative market part is none.
    const double d = unit == 0 ? 0 : std::max(0.0, std::trunc(mktVol_ / unit));
    // The quantity covers the remainder and the limit orders together. With a unit volume of 1000
    // the 500 000 buy 500 units, and limit orders for 190 make it 690.
    Set(c_.bound.Volume, PlainInt(static_cast<std::int64_t>(d) + sumLimQty_, false));
    // Taken again from whole units, so the average below does not include money too small for one
    // more unit.
    mktVol_ = instrument->CalcVolume(static_cast<std::uint32_t>(d), p);
    const double count = d + static_cast<double>(sumLimQty_);
    const int vp = instrument->Params.VisualPrecision;
    // The average over both parts: 700 000 over 690 units gives 1014.49 at two decimals. With
    // nothing to count it is 0, not a division by zero.
    avgPrice_ = count == 0 ? 0 : RoundDigits((sumLimVol_ + mktVol_) / count, vp);
    MarketShare(tvolume);
}

void TOrderDlgModel::SumAuctionOrders(const TInstrument& instrument, double p) {
    sumLimVol_ = 0;
    sumLimQty_ = sumMktQty_ = 0;
    // The sums were reset above, so an instrument without orders gives zeros and not the last
    // result.
    if (!instrument.OrderGroup) return;
    for (TItem* item : instrument.OrderGroup->Items()) {
        const auto* order = dynamic_cast<const TOrder*>(item);
        // An order still waiting for its confirmation takes no part in the sums.
        if (!order || order->ConfirmationPending()) continue;
        if (item->ObjType() == TrdType) {
            // Market orders have no price to compare; their quantity is summed apart and later
            // caps the market share.
            sumMktQty_ += order->OrderRestQuantity();
            continue;
        }
        // Normally a price above the given one counts, with Obrat() a price below it. An equal
        // price does not count either way.
        const double price = order->OrderPrice();
        // A limit order the price reaches counts with its own money volume.
        if (item->ObjType() == LimType && (instrument.Obrat() ? price < p : price > p)) {
            sumLimVol_ += order->VolContr;
            sumLimQty_ += order->OrderRestQuantity();
        }
    }
}

void TOrderDlgModel::MarketShare(double volume) {
    const TInstrument* instrument = Instrument();
    // Valued at the average price, which the callers set first. They have also made sure that
    // there is an instrument.
    const double unit = UnitVolume(avgPrice_);
    // The money buys whole units, but no more than market orders ask for: 300 000 at 1000 a unit
    // is 300, and with only 250 ordered it is 250.
    const double h = unit == 0 ? 0 : std::min(std::trunc(volume / unit), static_cast<double>(sumMktQty_));
    Set(c_.bound.TQuantity, IntToSpacedText(static_cast<int>(h)));
    Set(c_.bound.AverPrice, instrument->FormatPrice(avgPrice_));
    const double treal = instrument->CalcVolume(static_cast<std::uint32_t>(h), avgPrice_);
    Set(c_.TRealVol, FloatToSpacedText(treal, 2));
    // Limit orders and the remainder are shown together here, and the last line adds the market
    // orders' part to them.
    Set(c_.LRealVol, FloatToSpacedText(sumLimVol_ + mktVol_, 2));
    Set(c_.RealVol, FloatToSpacedText(treal + sumLimVol_ + mktVol_, 2));
}

void TOrderDlgModel::AuctionQuantity() {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    const double p = NumberOf(c_.bound.Price);
    if (!std::isfinite(p)) return;
    // The typed quantity includes the limit orders already reached. If it is smaller than those,
    // no remainder exists and the results are blanked.
    const double d = NumberOf(c_.bound.Volume) - static_cast<double>(sumLimQty_);
    if (d < 0) {
        for (ITextCtl* edit : {c_.RealVol, c_.TRealVol, c_.LRealVol}) Set(edit, "");
        return;
    }
    mktVol_ = instrument->CalcVolume(static_cast<std::uint32_t>(d), p);
    // Nothing is averaged over a total of 0; this also guards the division below.
    if (d + static_cast<double>(sumLimQty_) == 0) return;
    const int vp = instrument->Params.VisualPrecision;
    // Kept because the market orders' part has to be valued at the price it was worked out with,
    // before the new average replaces it.
    const double previous = avgPrice_;
    avgPrice_ = RoundDigits((sumLimVol_ + mktVol_) / (d + static_cast<double>(sumLimQty_)), vp);
    // The money the market share stood for before is divided again at the new average, so its
    // quantity moves with the typed one.
    MarketShare(instrument->CalcVolume(static_cast<std::uint32_t>(NumberOf(c_.bound.TQuantity)), previous));
}

void TOrderDlgModel::TQuantityChange() {
    const TInstrument* instrument = Instrument();
    // The user sets the market orders' quantity directly. Only the two money totals follow; the
    // average price and the remainder stay.
    if (!instrument || state_.Get("VolContr").readOnly) return;
    const double treal = instrument->CalcVolume(static_cast<std::uint32_t>(NumberOf(c_.bound.TQuantity)), avgPrice_);
    Set(c_.TRealVol, FloatToSpacedText(treal, 2));
    Set(c_.RealVol, FloatToSpacedText(treal + sumLimVol_ + mktVol_, 2));
}

// ---- keys, focus and steppers

bool TOrderDlgModel::PriceKeyAllowed(char key, const std::string& text, int caret, bool selection) {
    // The price band and the hints depend on the side, so nothing can be typed before a direction
    // is chosen.
    if (Dir() < 0) {
        MsgBox(Str(765), "");
        return false;
    }
    // A decimal comma is typed as the point.
    if (key == ',') key = '.';
    const std::size_t minus = text.find('-');
    if (key == '-' && minus != std::string::npos) return false;
    // Nothing goes in front of the minus, not even a backspace.
    if (minus != std::string::npos && caret == 0) return false;
    if (key == '\b') return true;
    // A second point is refused; a minus gets this far only when the text has none yet.
    if (key == '.' || key == '-') return key != '.' || text.find('.') == std::string::npos;
    if (key < '0' || key > '9') return false;
    const std::size_t point = text.find('.');
    const TInstrument* instrument = Instrument();
    const int vp = instrument ? instrument->Params.VisualPrecision : 2;
    // With two decimals shown, "12.34" takes no further digit behind its point but still takes one
    // before it. A selection is exempt, as the key replaces it.
    if (point != std::string::npos && !selection && caret > static_cast<int>(point) &&
        static_cast<int>(text.size() - point - 1) >= vp)
        return false;
    return true;
}

bool TOrderDlgModel::VolumeKeyAllowed(char key) {
    if (Dir() < 0) {
        MsgBox(Str(765), "");
        return false;
    }
    return key == '\b' || (key >= '0' && key <= '9');
}

// Gets the text as it will stand after the key, so the warning is about the price being typed and
// not the one before.
void TOrderDlgModel::PriceKeyPress(const std::string& after) { CheckPriceBand(TextToFloat(after)); }

void TOrderDlgModel::PriceEnter() {
    PriceChange();
    // Rewritten, a price the number cannot carry would become the number
    // it is carried as, and pass as that one.
    if (PriceTextHeld(Text(c_.bound.Price))) entryedits::PriceEnter(c_.bound.Price);
}

std::optional<TCheckFailure> TOrderDlgModel::PriceExit() {
    if (!PriceTextHeld(Text(c_.bound.Price))) return TCheckFailure{Str(768), mode_ == 0 ? "Price" : "", true};
    return entryedits::PriceExit(c_.bound.Price, Instrument(), true, mode_ == 0);
}

std::string TOrderDlgModel::VolumeName(const ITextCtl* edit) const {
    // An edit that is neither of the two named counts as the Volume field.
    return edit == c_.bound.Hidden ? "Hidden" : edit == c_.restVolume ? "restVolume" : "Volume";
}

void TOrderDlgModel::VolumeEnter(ITextCtl* edit) {
    // A quantity is rewritten for editing, while a text that is none stays as it is so that the
    // user can see and replace it.
    if (const std::optional<std::int64_t> q = WholeOf(edit))
        Set(edit, PlainInt(*q, true));
    else if (view_)
        view_->Focus(VolumeName(edit), true);  // what is no quantity is there to be typed over
}

std::optional<TCheckFailure> TOrderDlgModel::VolumeExit(ITextCtl* edit, int messageId) {
    const std::optional<std::int64_t> q = WholeOf(edit);
    if (!q) return TCheckFailure{Str(messageId), mode_ == 0 ? VolumeName(edit) : "", true};
    // Leaving the field puts the digit groups in. CheckVolume later takes them out again before
    // the order is sent.
    Set(edit, UIntToSpacedText(static_cast<std::uint32_t>(*q)));
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::OpeningYieldExit() {
    if (!ParseEditNumber(Text(c_.bound.OpeningYield), true, true))
        return TCheckFailure{Str(773), mode_ == 0 ? "OpeningYield" : "", true};
    return std::nullopt;
}

void TOrderDlgModel::ComissEnter(ITextCtl* edit) { commission::Enter(edit); }

void TOrderDlgModel::ComissPrcExit() { commission::Exit(c_.bound.ComissPrc, 4, false); }

void TOrderDlgModel::ComissionExit() {
    // A money commission that cannot be read becomes "0". The percent field has no such fallback
    // and keeps what it holds.
    if (!commission::Exit(c_.bound.Comission, 2, false)) Set(c_.bound.Comission, "0");
}

commission::TEdits TOrderDlgModel::CommissionEdits() const { return {c_.bound.Comission, c_.bound.ComissPrc}; }

// Rounded to two decimals, the same precision at which the money volume is shown.
double TOrderDlgModel::CommissionBase() const { return RoundPrice(NumberOf(c_.bound.VolContr), 2); }

void TOrderDlgModel::ComissPrcChange() { commission::PercentChanged(CommissionEdits(), CommissionBase(), focused_); }

void TOrderDlgModel::ComissionChange() { commission::MoneyChanged(CommissionEdits(), CommissionBase(), focused_); }

void TOrderDlgModel::StepPrice(bool up) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    const int vp = instrument->Params.VisualPrecision;
    // A step finer than the shown decimals would write the same text again:
    // the price moves by one shown decimal at least.
    double step = instrument->Params.PriceStep;
    // The smallest amount the display can show: 0.01 for two decimals, 0.0001 for four and 1 for
    // any other setting.
    const double shown = vp == 2 ? 0.01 : vp == 4 ? 0.0001 : 1;
    // An instrument without a step moves by that amount. A given step of 0.001 with two decimals
    // shown is raised to 0.01 on the next line.
    if (step == 0) step = shown;
    else if (vp >= 0 && vp <= 6) step = std::max(step, std::pow(10.0, -vp));
    double p = NumberOf(c_.bound.Price);
    // A step down has to leave the price above 0: from 0.01 a step of 0.01 does nothing. The small
    // margin absorbs the binary remainder of decimal steps.
    if (up) p += step;
    else if (p > 0 && p > step + 1e-9) p -= step;
    Set(c_.bound.Price, instrument->FormatPrice(p));
    CheckPriceBand(p);
}

void TOrderDlgModel::StepVolume(bool up) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    // A lot of 0 counts as 1 (no step divides by it). The floor is one lot
    // above the minimum's whole lots; below the minimum either way lands on it.
    const std::int64_t lot = instrument->Params.Lot ? instrument->Params.Lot : 1;
    const std::int64_t min = instrument->Params.Min;
    // A lot of 10 and a minimum of 25 give 25 - 5 + 10 = 30. Without a minimum the floor is a
    // single lot.
    const std::int64_t floor = min == 0 ? lot : min - min % lot + lot;
    std::int64_t q = static_cast<std::int64_t>(NumberOf(c_.bound.Volume));
    // With that lot and minimum, 20 goes to 30 in either direction, 34 goes up to 40, and 30 stays
    // when stepped down.
    if (min != 0 && q < min) q = floor;
    else if (up) q = q - q % lot + lot;
    else if (q > floor) q = q - q % lot - lot;
    else q = floor;
    Set(c_.bound.Volume, SpacedCount(static_cast<double>(q)));
}

// The steppers name the edit to treat as focused. The commission handlers get that name and can
// tell which of the two fields is in use.
void TOrderDlgModel::StepComissKzt(bool up) { focused_ = commission::StepMoney(CommissionEdits(), CommissionBase(), up); }

void TOrderDlgModel::StepComissPrc(bool up) {
    focused_ = commission::StepPercent(CommissionEdits(), CommissionBase(), up);
}

// ---- the price band

void TOrderDlgModel::ClearBand() {
    // Both OK buttons are freed, because a band that forbids a price has locked one or the other
    // depending on whether orders are confirmed.
    Enable("Button1", true);
    confirm_.Enable("OKBtn", true);
    for (const char* name : {"l_att_txt", "l_attention", "l_min_max", "l_frankfurt"}) state_.SetCaption(name, "");
    confirm_.SetCaption("t_error", "");
}

void TOrderDlgModel::CheckPriceBand(double price) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    if (price == 0) {
        for (const char* name : {"l_att_txt", "l_attention", "l_min_max", "l_frankfurt"}) state_.SetCaption(name, "");
        ApplyView();
        return;
    }
    // The band is worked out by a free function from plain values, so all it may depend on is
    // gathered here: the side, the market's prices, the limits and the percentages.
    TPriceBandInput in;
    in.price = price;
    in.direction = Dir();
    in.bestBuy = instrument->BestBid.Price;
    in.bestSell = instrument->BestAsk.Price;
    in.lastDeal = instrument->LastDeal.Price;
    in.average = instrument->AvgPrice;
    in.previousAverage = instrument->AverPrice;
    in.previousLast = instrument->PrevDayLastPrice;
    in.percent = instrument->Percent;
    in.buyLim = instrument->Params.BuyLim;
    in.sellLim = instrument->Params.SellLim;
    in.calcPriceDispPerc = instrument->Params.CalcPriceDispPerc;
    in.lastDealPriceDispPerc = instrument->Params.LastDealPriceDispPerc;
    // Without a sector these percentages keep their defaults.
    if (const TSector* sector = instrument->GetSector()) in.auctPers = sector->AuctPers;
    in.visualPrecision = instrument->Params.VisualPrecision;
    // The leading colons pick the free function; without them the name would find this method.
    const TPriceBand band = ::CheckPriceBand(in);
    // Freed before the new result is applied, or a price forbidden a moment ago would keep the
    // button locked after it was corrected.
    confirm_.Enable("OKBtn", true);
    Enable("Button1", true);
    if (band.code != 0) {
        state_.SetCaption("l_att_txt", band.shortText);
        state_.SetCaption("l_attention", band.headline);
        state_.SetCaption("l_min_max", band.bounds);
        for (const char* name : {"l_att_txt", "l_attention", "l_min_max"}) state_[name].color = band.color;
        confirm_.SetCaption("t_error", band.longText);
        // If orders are confirmed, the form's OK still works and the confirmation, which carries
        // the long text, has its own OK locked. Otherwise the form's OK is the last step and is
        // locked instead.
        if (band.blocks) {
            if (host_.ConfirmOrders()) confirm_.Enable("OKBtn", false);
            else Enable("Button1", false);
        }
    } else {
        for (const char* name : {"l_attention", "l_att_txt", "l_min_max"}) Show(name, false);
        confirm_.SetCaption("t_error", "");
    }
    // This notice does not depend on the code and may show beside a price that passed.
    Show("l_frankfurt", !band.waiting.empty());
    state_.SetCaption("l_frankfurt", band.waiting);
    if (band.code != 0)
        for (const char* name : {"l_attention", "l_att_txt", "l_min_max"}) Show(name, true);
    ApplyView();
}

// ---- the checks at OK

std::optional<TCheckFailure> TOrderDlgModel::RunChecks() {
    // In their order: each row names the field its check is about (the
    // focus of its failure); a check may rewrite what it read, and the
    // first failure ends the checks.
    struct Row {
        const char* field;
        std::optional<TCheckFailure> (TOrderDlgModel::*check)(const std::string& field);
    };
    // The order is part of the rules: CheckHidden relies on a quantity CheckVolume has accepted,
    // and since the first failure wins, the order also decides which message the user sees.
    static constexpr Row rows[] = {
        {"Direction", &TOrderDlgModel::CheckDirection}, {"Month", &TOrderDlgModel::CheckExpiryMonth},
        {"Hours", &TOrderDlgModel::CheckExpiryTime},    {"OpeningYield", &TOrderDlgModel::CheckOpeningYield},
        {"Price", &TOrderDlgModel::CheckPrice},         {"Volume", &TOrderDlgModel::CheckVolume},
        {"Hidden", &TOrderDlgModel::CheckHidden},       {"Day", &TOrderDlgModel::CheckExpiryDate},
        {"TrdAcc", &TOrderDlgModel::CheckAccount},      {"GroupComiss", &TOrderDlgModel::CheckCommission}};
    // The field's name goes to its check, which uses it both for visibility and as the place to
    // put the focus.
    for (const Row& row : rows)
        if (std::optional<TCheckFailure> failure = (this->*row.check)(row.field)) return failure;
    return std::nullopt;
}

TCheckFailure TOrderDlgModel::Failure(std::string text, const std::string& focus, bool select) const {
    // Only a new order's form gives the focus to the field.
    return TCheckFailure{std::move(text), mode_ == 0 ? focus : std::string(), select};
}

std::optional<TCheckFailure> TOrderDlgModel::CheckDirection(const std::string& field) {
    if (Dir() < 0) return Failure(Str(745), field);
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckExpiryMonth(const std::string&) {
    // A month is a whole date, as typed (a two-digit year is none yet);
    // February is the trading date's.
    if (!Empty(c_.bound.Month) && !GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, host_.TradeDate()))
        return Failure(Str(766), "");
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckExpiryTime(const std::string& field) {
    // A time is both edits, whole numbers in range; one empty edit beside a
    // filled one is no time.
    if (Empty(c_.bound.Hours) && Empty(c_.bound.Minutes)) return std::nullopt;
    const auto h = WholeOf(c_.bound.Hours), m = WholeOf(c_.bound.Minutes);
    if (Empty(c_.bound.Hours)) return Failure(Str(767), field);
    if (Empty(c_.bound.Minutes)) return Failure(Str(767), "Minutes");
    // Hours run to 23 and minutes to 59. A time that passes is rewritten without padding, so "09"
    // and "05" become "9" and "5".
    if (!h || !m || *h > 23 || *m > 59) return Failure(Str(767), "");
    Set(c_.bound.Hours, std::to_string(*h));
    Set(c_.bound.Minutes, std::to_string(*m));
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckOpeningYield(const std::string& field) {
    if (state_.Visible(field) && !ParseEditNumber(Text(c_.bound.OpeningYield), true, true))
        return Failure(Str(773), field, true);
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckPrice(const std::string& field) {
    // A hidden price is not the user's input, as with a market order, and a commission form does
    // not send one.
    if (!state_.Visible(field) || mode_ == 3) return std::nullopt;
    const TInstrument* instrument = Instrument();
    const std::optional<double> p = ParseEditNumber(Text(c_.bound.Price), true, true);
    // More decimals than the instrument shows would be rounded unseen.
    const int vp = instrument ? instrument->Params.VisualPrecision : 2;
    const std::string digits = Text(c_.bound.Price);
    // Zeros and blanks past the shown decimals are harmless: at two decimals "1.2300" passes and
    // "1.234" is refused.
    bool extra = false;
    if (const std::size_t point = digits.find('.'); point != std::string::npos)
        for (std::size_t i = point + 1 + static_cast<std::size_t>(vp); i < digits.size(); ++i)
            extra = extra || (digits[i] != '0' && digits[i] != ' ');
    if (!p || extra) return Failure(Str(768), field, true);
    // A number the price cannot carry as typed would be confirmed and sent
    // as another one (or as none at all): refused in the same words.
    if (!PriceHeldAsTyped(digits, *p)) {
        WriteLog("Order price out of range: " + FirstChars(digits, 40));
        return Failure(Str(768), field, true);
    }
    // Rewritten as the instrument shows it, so the confirmation and the trade log name the price
    // in that form.
    if (instrument) Set(c_.bound.Price, instrument->FormatPrice(*p));
    // A limit order at no price would go out at 0: whatever left the 0
    // there (an empty field, a market order chosen and left again), the
    // trader never asked for it. A price the phase gives (a disabled field)
    // is not the trader's to type.
    if (*p == 0 && state_.Enabled(field)) return Failure(Str(762), field, true);
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckVolume(const std::string& field) {
    const std::optional<std::int64_t> quantity = WholeOf(c_.bound.Volume);
    if (!quantity) return Failure(Str(774), field, true);
    // Rewritten before the test for zero, so the field holds a plain number even when the order is
    // refused for being empty.
    Set(c_.bound.Volume, PlainInt(*quantity, false));
    if (*quantity == 0) return Failure(Str(763), field, true);
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckHidden(const std::string& field) {
    if (!state_.Visible(field)) return std::nullopt;
    const std::optional<std::int64_t> hidden = WholeOf(c_.bound.Hidden);
    if (!hidden) return Failure(Str(775), field, true);
    Set(c_.bound.Hidden, PlainInt(*hidden, false));
    // The quantity passed its own check just before.
    const std::int64_t quantity = WholeOf(c_.bound.Volume).value_or(0);
    // 0 means no hidden quantity. Any other value must not be below the order's quantity: with 100
    // ordered, 50 is refused while 100 and 250 pass.
    if (*hidden != 0 && *hidden < quantity) return Failure(Str(764), field, true);
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckExpiryDate(const std::string& field) {
    const bool dates = state_.Visible(field);
    if (dates) {
        // The date is all three fields or none; one or two filled are reported before any of them
        // is read as a date.
        const int filled = !Empty(c_.bound.Day) + !Empty(c_.bound.Month) + !Empty(c_.bound.Year);
        if (filled != 0 && filled != 3) return TCheckFailure{"Введите дату истечения", field, false};
    }
    // A short year is completed: 99 becomes 1999 and 25 becomes 2025, while numbers from 100 up
    // stay. This happens before the date is tested and compared below.
    if (!Empty(c_.bound.Year))
        if (const int y = TextToInt(Text(c_.bound.Year)); y < 100) Set(c_.bound.Year, std::to_string(y == 99 ? 1999 : y + 2000));
    if (!dates || Empty(c_.bound.Day)) return std::nullopt;
    if (!GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, host_.TradeDate())) return Failure(Str(766), "");
    // Packed dates compare as integers. The trading date itself is still accepted; only earlier
    // ones are refused.
    if (PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day) < host_.TradeDate()) return Failure(Str(766), "");
    return std::nullopt;
}

void TOrderDlgModel::PlainDateBlanks() {
    // The order reads its date's edits as bare integers: a blank around a
    // number would make it fail there. Such an edit shows its plain number;
    // the others keep what was typed.
    entryedits::PlainDateBlanks(c_.bound.Year, c_.bound.Month, c_.bound.Day);
}

std::optional<TCheckFailure> TOrderDlgModel::CheckAccount(const std::string& field) {
    if (state_.Visible(field) && accountIndex_ < 0) return Failure(Str(759), field);
    // Brings the bound account number back to the chosen row, whatever was loaded into it since
    // the choice.
    if (accountIndex_ >= 0) trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
    return std::nullopt;
}

std::optional<TCheckFailure> TOrderDlgModel::CheckCommission(const std::string& field) {
    // A deal's commission goes out as the number its caller reads from the
    // text, which skips what is no digit: a pasted "1,5" would go out as 15.
    // It is refused instead; its own fields take the focus.
    if (mode_ != 3 || !state_.Enabled(field)) return std::nullopt;
    const std::string wrong = Lang("Неверно введена комиссия", "Wrong commission entered");
    // Both failures name their field whatever the mode, unlike Failure(), which would leave the
    // focus empty here.
    if (!ParseEditNumber(Text(c_.bound.ComissPrc), true, false)) return TCheckFailure{wrong, "ComissPrc", true};
    const std::optional<double> money = ParseEditNumber(Text(c_.bound.Comission), true, false);
    if (!money) return TCheckFailure{wrong, "Comission", true};
    // The money amount is rewritten as a plain number for the caller to read; the percent is only
    // checked.
    Set(c_.bound.Comission, FloatToTrimText(*money, true));
    return std::nullopt;
}

// ---- confirmation, sending, saving

int TOrderDlgModel::ConfirmOrder() {
    const TInstrument* instrument = Instrument();
    // The volume is regrouped for the confirmation and, further down, the price is formatted. Both
    // texts are kept and put back, since Send works from what the user left in the fields.
    const std::string volume = Text(c_.bound.Volume);
    Set(c_.bound.Volume, SpacedCount(NumberOf(c_.bound.Volume)));
    confirm_.SetCaption("l_instr", state_.Caption("Instrument"));
    confirm_.SetCaption("l_sell_buy", Str(Dir() == 0 ? 243 : 244));
    // A market order goes without a price or a money volume: it says it
    // trades at the market's prices rather than showing the zeros it sends.
    const bool market = c_.Type && c_.Type->ItemIndex() == 1;
    confirm_.SetCaption("l_price", Str(500) + (market       ? Str(499)
                                                : instrument ? instrument->FormatPrice(NumberOf(c_.bound.Price))
                                                             : ""));
    confirm_.SetCaption("l_volume", Str(242) + ": " + Text(c_.bound.VolContr));
    confirm_.Show("l_volume", !market);
    confirm_.SetCaption("l_quantity", Str(501) + Text(c_.bound.Volume));
    // Green stands in when no direction has coloured the form yet.
    const std::uint32_t colour = state_.Get("Instrument").background.value_or(entrycolors::Green);
    confirm_["form"].background = colour;
    confirm_["t_error"].background = colour;
    confirm_.SetCaption("OKBtn", state_.Caption("Button1"));
    confirm_.SetCaption("CancelBtn", state_.Caption("Button2"));
    confirm_.SetCaption("form", Str(710));
    // The fields that matter for this order are set off behind the confirmation; conditions and
    // expiry are added only when they apply.
    std::vector<const char*> bold{"Price", "Volume", "OpeningYield", "TrdAcc", "TotalVolumeOnly"};
    if (state_.Enabled("OnePriceOnly")) bold.push_back("OnePriceOnly");
    if (state_.Enabled("ClearRest")) bold.push_back("ClearRest");
    if (!Empty(c_.bound.Hours)) bold.insert(bold.end(), {"Hours", "Minutes"});
    if (!Empty(c_.bound.Day)) bold.insert(bold.end(), {"Day", "Month", "Year"});
    for (const char* name : bold) {
        state_[name].bold = true;
        state_[name].background = entrycolors::InfoBackground;
    }
    const std::string price = Text(c_.bound.Price);
    if (instrument) Set(c_.bound.Price, instrument->FormatPrice(NumberOf(c_.bound.Price)));
    ApplyView();
    // Without a view there is nobody to ask, and the order counts as confirmed.
    const int result = view_ ? view_->Confirm() : 1;
    Set(c_.bound.Price, price);
    Set(c_.bound.Volume, volume);
    // All fields that could have been marked are reset, not just those that were, because enabled
    // boxes and filled fields may have changed meanwhile. Edits go back to white and check boxes
    // to the form's colour.
    for (const char* name : {"Price", "Volume", "OpeningYield", "TrdAcc", "Hours", "Minutes", "Day", "Month", "Year"}) {
        state_[name].bold = false;
        state_[name].background = entrycolors::White;
    }
    for (const char* name : {"TotalVolumeOnly", "OnePriceOnly", "ClearRest"}) {
        state_[name].bold = false;
        state_[name].background = entrycolors::ButtonFace;
    }
    ApplyView();
    return result;
}

TTradeLogRecord TOrderDlgModel::RecordOf(int type, const std::string& shownPrice) const {
    TTradeLogRecord record;
    // The log's kinds are 1 for a market order and 2 for any other; a market order's price stays
    // empty in the record.
    record.kind = type == TrdType ? 1 : 2;
    record.direction = static_cast<std::int8_t>(Dir());
    record.instrument = state_.Caption("Instrument");
    record.quantity = Text(c_.bound.Volume);
    record.account = accountIndex_ >= 0 ? accounts_[static_cast<std::size_t>(accountIndex_)].name : std::string();
    if (type != TrdType) record.price = shownPrice;
    return record;
}

TOrderDlgModel::Sent TOrderDlgModel::Send(int result) {
    TInstrument* instrument = Instrument();
    // The leg volumes carry digit groups for display and are made plain before the order reads
    // them.
    if (state_.Visible("TOD_Volume")) {
        Set(c_.bound.TOD_Volume, FloatToTrimText(NumberOf(c_.bound.TOD_Volume), false));
        Set(c_.bound.TOM_SPT_Volume, FloatToTrimText(NumberOf(c_.bound.TOM_SPT_Volume), false));
    }
    const bool market = c_.Type && c_.Type->ItemIndex() == 1;
    if (market) Set(c_.bound.VolContr, "0");
    // The same for the money volume, whichever way it came about. It has to precede the "-1"
    // below, which replaces it.
    Set(c_.bound.VolContr, FloatToTrimText(NumberOf(c_.bound.VolContr), false));
    Set(c_.bound.Tran, PlainInt(static_cast<std::int64_t>(NumberOf(c_.bound.Tran)), false));
    Set(c_.bound.TQuantity, PlainInt(static_cast<std::int64_t>(NumberOf(c_.bound.TQuantity)), false));
    // A commission is done once its texts are plain: nothing is sent from here, and the caller
    // reads the controls.
    if (mode_ == 3) return Sent::Done;
    if (result == 7) Set(c_.bound.VolContr, "-1");
    // The protocol names the price as the form showed it.
    const std::string shownPrice = Text(c_.bound.Price);
    // What is sent goes out as plain text: the price without groups.
    if (state_.Visible("Price") || market) Set(c_.bound.Price, FloatToTrimText(NumberOf(c_.bound.Price), true));
    // The date goes out as the plain numbers its option reads.
    PlainDateBlanks();
    // Reached only with the fields in plain text, as both ways of sending depend on them.
    if (change_) return SendOrderChange();
    return SendNewOrder(instrument, market, shownPrice);
}

TOrderDlgModel::Sent TOrderDlgModel::SendOrderChange() {
    // The prototype stands for the order being changed: TakeOrderKind copied the shown order into
    // it when the dialog opened.
    TItem* proto = TItemReg::Prototype(objType_ == TrdType ? TrdType : LimType);
    if (!proto || !host_.LoggedIn() || !host_.Context().ProtocolServices()) return Sent::NotConnected;
    TChangeRequest request;
    request.forcedBit = ForcedChangeBit;
    SendChange(*proto, request);
    return Sent::Done;
}

TOrderDlgModel::Sent TOrderDlgModel::SendNewOrder(TInstrument* instrument, bool market, const std::string& shownPrice) {
    if (!instrument || !instrument->OrderGroup) throw Exception("Wrong GrpID in TOrderDlg::ShowModal()");
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    // An order saved to a file needs neither a login nor a protocol; one that is sent needs both.
    if (!host_.OrdersToFile() && (!host_.LoggedIn() || !protocol)) return Sent::NotConnected;
    const int type = market ? TrdType : LimType;
    TItemPtr order = TItemReg::NewItem(static_cast<unsigned>(type), 0, instrument->OrderGroup);
    if (!order) throw Exception("Wrong ObjType in TOrderDlg::ShowModal()");
    // The order takes its values from the controls here, which is why Send made them plain
    // beforehand.
    order->ControlsToItem();
    // The record names what was sent, whatever the wait for the answer does
    // to the controls.
    const TTradeLogRecord record = RecordOf(type, shownPrice);
    if (host_.OrdersToFile()) {
        if (!SaveOrderToFile(*order)) return Sent::Failed;
    } else {
        TCreateRequest request;
        request.order = true;
        // Ownership of the order moves into the call, so it must not be touched afterwards. The
        // log record was taken before for that reason.
        if (!protocol->ProcCrtAction(std::move(order), request)) return Sent::NotConnected;
    }
    // Logged only once the order was accepted for sending or saved; each failure has returned by
    // now.
    host_.Context().OrderHost().WriteTradeLog(record);
    return Sent::Done;
}

bool TOrderDlgModel::SaveOrderToFile(const TItem& order) {
    SavedOrderRecord r = SavedOrderHead(
        Instrument(), host_, accountIndex_ >= 0 ? accounts_[static_cast<std::size_t>(accountIndex_)].name : std::string());
    r.orderNo = order.ObjID;
    r.ord = static_cast<std::int32_t>(NumberOf(c_.bound.Ord));
    r.kind = 1;
    // Shifted by one for the file: buy (0) is stored as 1, sell (1) as 2, and no direction (-1) as
    // 0.
    r.direction = static_cast<std::uint8_t>(Dir() + 1);
    r.price = NumberOf(c_.bound.Price);
    r.quantity = static_cast<std::uint32_t>(NumberOf(c_.bound.Volume));
    // A market order is saved without a money volume even if the field holds one.
    r.volume = c_.Type && c_.Type->ItemIndex() == 1 ? 0 : NumberOf(c_.bound.VolContr);
    return SaveOrderRecord(host_, r);
}

// ---- the trade library's entries

void TOrderDlgModel::ClearForEntry(std::uint16_t objType) {
    // Nothing of the dialog's last use travels with an outside order: the
    // entries start from a cleared order as a new one.
    mode_ = 0;
    change_ = false;
    show_ = false;
    item_ = {};
    quoteId_ = 0;
    presetDir_ = -1;
    presetPrice_ = 0;
    presetVolume_ = 0;
    presetTran_ = 0;
    presetDate_ = 0;
    objType_ = objType;
    refused_ = false;
    if (c_.Type) c_.Type->SetItemIndex(objType == TrdType ? 1 : 0);
    // The prototype is cleared because Setup loads the controls from it; otherwise the last
    // order's values would come back.
    if (TItem* proto = TItemReg::Prototype(objType)) proto->CopyFrom(nullptr);
    if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(-1);
    if (c_.bound.MM) c_.bound.MM->SetChecked(false);
    for (ITextCtl* edit :
         {c_.bound.Hours, c_.bound.Minutes, c_.bound.Day, c_.bound.Month, c_.bound.Year, c_.bound.Hidden, c_.bound.Fiz,
          c_.bound.Ord, c_.bound.Tran, c_.bound.TQuantity, c_.bound.AverPrice, c_.bound.OpeningYield})
        Set(edit, "");
}

std::optional<std::int32_t> TOrderDlgModel::PutExternOrder(const TExternRequest& request) {
    return SendExtern(request, LimType);
}

std::optional<std::int32_t> TOrderDlgModel::PutExternTradeOrder(const TExternRequest& request) {
    return SendExtern(request, TrdType);
}

std::optional<std::int32_t> TOrderDlgModel::SendExtern(const TExternRequest& r, std::uint16_t objType) {
    // An outside order that comes while the dialog is open is refused
    // rather than mixed with the user's input.
    if (running_) return esNotCarriedOut;
    // Besides keeping other entries away, the hold is what lets DirectionClick work during Setup,
    // since running_ is not set for an outside order.
    TEntryBusy::Hold hold(busy_);
    // The quantity has to fit an unsigned 32-bit count, so the top is 4294967295 and the next
    // number is refused. A price nearer to 0 than 0.00001 counts as none, while a negative one may
    // pass.
    if (r.quantity <= 0 || r.quantity > 4294967295LL || !std::isfinite(r.price) || std::fabs(r.price) < 0.00001)
        return esZeroQuantity;
    try {
        instrumentId_ = r.instrumentId;
        TInstrument* instrument = Instrument();
        if (!instrument) return 2000;
        ClearForEntry(objType);
        // Comes after the clearing and fills the account list in which the outside order's account
        // is looked up.
        Setup();
        // Set again because Setup takes the kind from the type box on its way.
        objType_ = objType;
        if (auto refused = TakeExternEntries(r, objType)) return refused;
        // Expiry, section and the other terms are read for a limit order only; a market order goes
        // without them. An empty answer means the terms were taken.
        if (auto refused = objType == LimType ? TakeExternLimitTerms(r) : std::nullopt) return refused;
        WriteLog(std::string(objType == LimType ? "Extern order (" : "Extern trade order (") +
                 (r.direction == 0 ? "Buy " : "Sell ") + instrument->Name() + ", " + FloatToTrimText(r.price, true) +
                 ", " + std::to_string(r.quantity) + ")");
        if (objType == TrdType) Set(c_.bound.VolContr, "0");
        Set(c_.bound.VolContr, FloatToTrimText(NumberOf(c_.bound.VolContr), false));
        // The caller's key goes along with the order; a refusal to send it is reported like an
        // order not carried out.
        if (!entryedits::SendOutsideOrder(objType, instrument->OrderGroup, host_.LoggedIn(), r.key))
            return esNotCarriedOut;
        return std::nullopt;
    } catch (const std::exception& e) {
        // Setup throws when the instrument has no sector or market. The outside caller gets a code
        // for that, and the reason goes to the log.
        WriteLog(std::string("Extern order not carried out: ") + e.what());
        return esNotCarriedOut;
    }
}

std::optional<std::int32_t> TOrderDlgModel::TakeExternEntries(const TExternRequest& r, std::uint16_t objType) {
    // A limit order names its side; a market order buys on 0 and sells on
    // any other value.
    if (objType == LimType && r.direction != 0 && r.direction != 1) return esBadDirection;
    // The name has to match exactly, and only accounts Setup listed for this instrument's market
    // can be found.
    const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                      [&](const TAccountEntry& e) { return e.name == r.account; });
    if (account == accounts_.end()) return esNoAccount;
    accountIndex_ = static_cast<int>(account - accounts_.begin());
    trdAccId_ = static_cast<std::int32_t>(account->id);
    if (c_.Type) c_.Type->SetItemIndex(objType == TrdType ? 1 : 0);
    // Runs before the price is written, because for a market order it puts "0" into that field and
    // would wipe out the given price.
    TypeChanged();
    ApplyDirectionDeny(TwoChoiceIndex(r.direction));
    Set(c_.bound.Price, FloatToTrimText(r.price, true));
    Set(c_.bound.Volume, PlainInt(r.quantity, false));
    if (c_.bound.MO) c_.bound.MO->SetItemIndex(1);
    Set(c_.bound.Fiz, std::to_string(r.clientId));
    Set(c_.bound.Ord, std::to_string(r.key));
    return std::nullopt;
}

std::optional<std::int32_t> TOrderDlgModel::TakeExternLimitTerms(const TExternRequest& r) {
    if (c_.bound.MM) c_.bound.MM->SetChecked(r.marketMaker != 0);
    // 0 means no date was given. A date that cannot be put into the fields is refused with a code,
    // and a box appears only where the host wants such errors shown.
    if (r.expiryDate != 0 && !entryedits::PutOutsideDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, r.expiryDate,
                                                         host_.TradeDate())) {
        if (host_.ShowMoErrors()) MsgBox(Str(874), "");
        return esBadDate;
    }
    // Packed as hours above bit 16 and minutes in the next byte: 0x0E1E00 is 14:30. Since 0 stands
    // for no time, midnight cannot be asked for when the lower bits are empty too.
    if (r.expiryTime != 0) {
        Set(c_.bound.Hours, std::to_string(r.expiryTime >> 16));
        Set(c_.bound.Minutes, std::to_string((r.expiryTime >> 8) & 0xFF));
        // The dialog's own time check, with its message.
        if (BadTimeEdits(Text(c_.bound.Hours), Text(c_.bound.Minutes))) return esBadTime;
    }
    if (c_.bound.Period11) c_.bound.Period11->SetItemIndex(TwoChoiceIndex(r.repetitionBasis));
    // The section is 0 or 1, and 1 goes only with a sale. A purchase (direction 0) that names
    // section 1 is refused, not corrected.
    if (r.depoSection != 0 && (r.depoSection != 1 || r.direction == 0)) return esBadDepoSection;
    if (c_.bound.Razdel) c_.bound.Razdel->SetItemIndex(r.depoSection);
    return std::nullopt;
}
