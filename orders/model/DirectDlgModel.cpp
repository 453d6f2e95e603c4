/*
 * Fills, checks and sends a direct order to one counterparty firm, and shows existing ones in two
 * view modes that send nothing. Show runs Setup once, then repeats the form, RunChecks and Send
 * until the order is out or the user leaves; PutExternOrder fills the same controls without
 * showing them and sends from there. The controls are the working state: a new item is read from
 * their texts, so these are rewritten as plain numbers before a send. The change handlers keep
 * price, yield, volume and commission in step, mostly by acting only for the edit that has the
 * focus. The visible and enabled flags set in Setup also decide which checks apply.
 */
#include "orders/model/DirectDlgModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Rounding.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Accounts.h"
#include "market/DirQuots.h"
#include "market/DirectOrders.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/OrderHost.h"
#include "market/TradingSupport.h"
#include "orders/model/EntryEdits.h"

namespace {

constexpr std::uint16_t DirType = 55;
constexpr int FirmsGid = gidFirms;
//! Grams in a troy ounce: the quantity range of precious-metal futures.
constexpr double TroyOunce = 31.1034807;

using entryedits::Empty;
using entryedits::GoodDate;
using entryedits::PackedDate;
using entryedits::QuantityOf;
using entryedits::Set;
using entryedits::Text;


// A date is packed as the year above bit 16, the month in bits 8 to 15 and the day in the low
// byte: 15 March 2024 is 2024 * 65536 + 3 * 256 + 15 = 132645647.
int YearOf(std::int32_t d) { return d >> 16; }
int MonthOf(std::int32_t d) { return (d >> 8) & 0xFF; }
int DayOf(std::int32_t d) { return d & 0xFF; }

// A failure without a caption or flags of its own. The small-quantity check in
// CheckQuantityAndSides builds its failure by hand because it needs both.
TDirCheckFailure Fail(std::string text, const std::string& focus, bool select = false) {
    return TDirCheckFailure{{std::move(text), focus, select}, "", 0};
}

//! A digit other than 0 after the decimals the instrument shows: such a
//! price would be rounded unseen.
bool HiddenDecimals(const std::string& text, int shown) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return false;
    // Starts at the first digit past the shown ones. With two shown, "12.3450" is caught by its 5,
    // while "12.3400" passes because only zeros would be lost.
    for (std::size_t i = point + 1 + static_cast<std::size_t>(shown); i < text.size(); ++i)
        if (text[i] != '0' && text[i] != ' ') return true;
    return false;
}

//! The direction an outside order goes in: a side the instrument denies
//! turns into the other one.
int AllowedDirection(int direction, int deny) {
    // Each case returns at once, so a direction already turned is not tested again: a sell (1)
    // with deny 1 becomes a buy (0), and a buy with deny 2 becomes a sell.
    if (direction == 1 && (deny == 1 || deny == 3)) return 0;
    if (direction == 0 && (deny == 2 || deny == 3)) return 1;
    return direction;
}

}  // namespace

// ---- construction

TDirectDlgModel::TDirectDlgModel(const TDirectDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy)
    : c_(controls), host_(host), busy_(busy) {
    // The field list reads and writes these members through the pointers, so loading an item into
    // the controls can change the account, firm and answered numbers without any assignment in
    // this class.
    c_.bound.TrdAccId = &trdAccId_;
    c_.bound.FirmId = &counterFirmId_;
    c_.bound.AnsweredId = &answeredId_;
    c_.bound.FirmBox = &firmBox_;
}

// A firm written as text replaces the whole firm list with one entry and selects it; an empty text
// selects nothing. The entry's number is 0 and names no firm, which is why FirmChange does not
// take it in mode 2.
void TDirectDlgModel::FirmBoxCtl::SetText(const std::string& text) {
    text_ = text;
    model_.firms_ = {{0, text}};
    model_.firmIndex_ = text.empty() ? -1 : 0;
}

// Looked up by number at every use, since the instrument can go while the form or a request waits.
// Null then, and also for a number that is no instrument.
TInstrument* TDirectDlgModel::Instrument() const {
    return dynamic_cast<TInstrument*>(FindItem(wtInstruments, instrumentId_));
}

const TSector* TDirectDlgModel::Sector() const {
    const TInstrument* instrument = Instrument();
    // A sector that is there implies that the instrument is too; several methods test only the
    // sector before they use the instrument.
    return instrument ? instrument->GetSector() : nullptr;
}

int TDirectDlgModel::Dir() const { return c_.bound.Direction ? c_.bound.Direction->ItemIndex() : -1; }

void TDirectDlgModel::SetInstrument(std::uint32_t instrumentId) {
    instrumentId_ = instrumentId;
    const TSector* sector = Sector();
    // Decided once per instrument by the sector's name in column 2. It switches the quantity
    // range, the smallest quantity and the way the contract volume is reckoned.
    futuresPM_ = sector && ColTextOr(sector, 2) == "Futures_PM";
}

void TDirectDlgModel::ApplyView() {
    if (view_) view_->Apply();
}

void TDirectDlgModel::Box(const TDirCheckFailure& failure) {
    TellFailure(view_, failure, failure.caption, failure.flags);
}

// Tells the user itself, so the callers just leave. An object number of 0 means that no item or
// quotation is involved, and it is not looked up.
bool TDirectDlgModel::Gone() {
    const bool gone = !Instrument() || (item_.objId != 0 && !FindAgain(item_.gid, item_.objId)) ||
                      (quote_.objId != 0 && !FindAgain(quote_.gid, quote_.objId));
    if (gone) MsgBox(WrongIdText(), "");
    return gone;
}

// These edits belong to the ordinary order dialog but are read for a direct order too. Ord carries
// an outside program's key, or nothing when the key is 0. The meeting dialog calls this as well
// before it sends.
void TDirectDlgModel::ResetOrderDlgEdits(const TOrderDlgBinding& o, std::int32_t key) {
    for (ITextCtl* edit : {o.TQuantity, o.Fiz, o.AverPrice, o.Tran}) Set(edit, "");
    Set(o.Ord, key ? std::to_string(key) : std::string());
}

// ---- the modal loop

int TDirectDlgModel::Show(const TDlgShow& show) {
    if (running_) return 2;
    running_ = true;
    // Resets the flag on every return and exception; a flag left set would refuse every later
    // call.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    TEntryBusy::Hold hold(busy_);

    if (show.instrumentId == 0) throw Exception("NULL pInstrument in TDirectDlg::ShowModal()");
    mode_ = show.mode;
    SetInstrument(show.instrumentId);
    item_ = mode_ == 0 ? TDlgItem{} : show.item;
    // A quotation counts only for a new order and only with a direction given. In the view modes
    // it is dropped and the shown item is watched instead.
    quote_ = mode_ == 0 && show.quoteDirection >= 0 ? show.source : TDlgItem{};
    quoteDir_ = show.quoteDirection;
    if (Gone()) return 2;
    // Has to come before Setup: for a new order ShowMode copies this prototype into the controls,
    // and an earlier order would show through.
    if (TItem* proto = TItemReg::Prototype(DirType)) proto->CopyFrom(nullptr);
    if (!Setup()) return 2;

    for (;;) {
        // PutExternOrder leaves this choice at 1, so it is put back before every showing.
        if (c_.bound.MO) c_.bound.MO->SetItemIndex(0);
        ApplyView();
        const int result = view_ ? view_->Exec() : 1;
        // Whatever the mode, the form comes back in a new order's looks; a
        // view shown again after a failed check keeps them.
        state_["form"].background = entrycolors::ButtonFace;
        Enable("Panel1", true);
        Show("Button1", true);
        if (result != 1) return result;
        // The form ran a nested loop: what it shows may have gone.
        if (Gone()) return 2;
        // The checks run in the view modes too, since a deal's commission can be edited there;
        // RunChecks leaves out what concerns only a new order.
        if (std::optional<TDirCheckFailure> failure = RunChecks()) {
            Box(*failure);
            continue;
        }
        const Sent sent = Send();
        if (sent == Sent::NotConnected) Box({{TOrderDlgModel::NotConnectedText(), "", false}, "", 0});
        // A failed send or save shows the form again with the input kept. Only a missing
        // connection is told here.
        if (sent != Sent::Done) continue;
        return 1;
    }
}

// ---- filling the form

bool TDirectDlgModel::Setup() {
    // The order of the steps matters. ShowMode sets the direction and the counterparty from a
    // quotation, DirectionClick then colours the form by that direction, and FillFirms selects
    // that counterparty. The contract volume comes after the price and quantity it reads.
    TInstrument* instrument = Instrument();
    if (!instrument) return false;
    if (c_.bound.Razdel) c_.bound.Razdel->SetItemIndex(0);
    Show("Razdel", false);
    // These two flags are more than looks: CheckDealCommission judges the commission only while
    // the group is both visible and enabled.
    Enable("GroupComiss", !IsRootOrConf());
    Show("GroupComiss", mode_ != 0);
    if (!instrument->FindCol(2)) throw Exception("NULL pCol in TDirectDlg::Setup()");
    ShowMode();
    Show("Button1", true);
    DirectionClick();
    FillTrdAcc();
    // In mode 2 the firm is already in the box as text. Writing that text back makes it the only,
    // selected entry instead of loading every firm.
    if (mode_ != 2) FillFirms();
    else firmBox_.SetText(firmBox_.Text());
    state_.SetCaption("form", Str(mode_ == 0 ? 469 : mode_ == 1 ? 470 : 513));
    state_.SetCaption("L_Firm", Str(59));
    state_.SetCaption("L_TrdAcc", Str(68));
    state_.SetCaption("Direction", Str(493));
    const TSector* sector = Sector();
    if (!sector) throw Exception("NULL pSector in TDirectDlg::Setup()");
    ArrangeBySector(*instrument, *sector);
    ShowIndexedNominal(*instrument);
    CalcVolContr();
    state_.SetCaption("Instrument", instrument->FindCol(2)->Text());
    for (const char* name : {"MinQty", "L_MinQty", "MaxQty", "L_MaxQty"}) Show(name, futuresPM_);
    Show("Settlement", !futuresPM_);
    ApplyView();
    return true;
}

// A new order starts empty (or from the quotation it answers); a view
// shows the mode's colour and edits nothing.
void TDirectDlgModel::ShowMode() {
    // A view leaves the controls as it finds them: only the colour changes and the panel is
    // disabled, so the order's fields must be in the controls before Show is called.
    if (mode_ != 0) {
        state_["form"].background = mode_ == 1 ? entrycolors::Blue : entrycolors::Olive;
        Enable("Panel1", false);
        return;
    }
    Set(c_.bound.OpeningYield, "");
    entryedits::DirectionHeading(state_, -1);
    // Loading the cleared prototype also resets the numbers bound by pointer. The edits emptied
    // below and the quotation applied after them must therefore follow it.
    if (TItem* proto = TItemReg::Prototype(DirType)) proto->ItemToControls();
    if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(-1);
    Set(c_.bound.Price, "");
    Set(c_.bound.Quantity, "");
    Set(c_.Volume, "");
    ApplyQuote();
    state_["form"].background = entrycolors::ButtonFace;
    Enable("Panel1", true);
    if (view_) view_->Focus("Firm", false);
}

// What the sector trades decides the captions and which edits show.
void TDirectDlgModel::ArrangeBySector(const TInstrument& instrument, const TSector& sector) {
    // RunChecks reads the flags set here: the pay date is checked only where Year is visible, the
    // yield only where its edit is, and the bill's rate only while GroupBox1 is enabled.
    const bool veksel = sector.Params.Veksel != 0;
    state_.SetCaption("L_Price", veksel ? std::string("Цена(KZT):") : Str(241));
    state_.SetCaption("L_OpeningYield", Str(373) + ",%:");
    state_.SetCaption("L_Quantity", Str(229));
    state_.SetCaption("L_Volume", Str(242));
    state_.SetCaption("L_PayDate", Str(297));
    state_.SetCaption("Settlement", Str(298));
    // A bill sector does not show the pay date even when Tplus is set.
    const bool payDate = sector.Params.Tplus != 0 && !veksel;
    for (const char* name : {"Day", "Month", "Year", "L_PayDate", "L_Point1", "L_Point2"}) Show(name, payDate);
    const bool yield = instrument.Params.Dohod != 0;
    Show("OpeningYield", yield);
    Show("L_OpeningYield", yield);
    // The bill's parameters: a bill sector's form is wide enough to show them.
    Enable("GroupBox1", veksel);
    Show("GroupBox1", veksel);
    Show("Volume", false);
    Show("L_Volume", false);
}

void TDirectDlgModel::ShowIndexedNominal(const TInstrument& instrument) {
    // Scales the nominal by Kurs / koeff0: a nominal of 1000 with Kurs 120 and koeff0 100 shows
    // 1200. With Kurs 90 the ratio 0.9 is raised to 1 if the group has IndexLess1 set, and 1000
    // shows. Without a positive koeff0 nothing is divided and the field is hidden.
    if (instrument.koeff0 > 0) {
        double r = instrument.Kurs / instrument.koeff0;
        const TGroup* group = instrument.GetGroup();
        if (r < 1 && group && group->IndexLess1) r = 1;
        Set(c_.IndNom, FloatToSpacedText(instrument.Nominal * r, 2));
    }
    Show("IndNom", instrument.koeff0 > 0);
    Show("Label44", instrument.koeff0 > 0);
}

void TDirectDlgModel::ApplyQuote() {
    const auto* quote =
        quote_.objId ? dynamic_cast<const TFirmDirQuot*>(FindAgain(quote_.gid, quote_.objId)) : nullptr;
    const TInstrument* instrument = Instrument();
    // A quotation that was not given or has gone leaves the new order empty.
    if (!quote || !instrument) return;
    // A buy takes the quotation's selling side, a sell its buying side.
    const bool buy = quoteDir_ == 0;
    const double price = buy ? quote->SellPrice : quote->BuyPrice;
    const std::uint32_t quantity = buy ? quote->SellQty : quote->BuyQty;
    if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(buy ? 0 : 1);
    // Set before Setup reaches FillFirms, which selects the firm with this number.
    counterFirmId_ = static_cast<std::int32_t>(quote->FirmId);
    Set(c_.bound.Price, instrument->FormatPrice(price));
    Set(c_.bound.Quantity, UIntToSpacedText(quantity));
    // Simply price times quantity until the user types: buying 200 at a selling price of 10.5
    // shows 2100.
    Set(c_.Volume, FloatToSpacedText(static_cast<double>(quantity) * price, 2));
}

// Keeps the accounts of the instrument's market kind. A view selects the account the order names,
// a new order none, but a sole account is taken in every mode and trdAccId_ follows it. With
// several and none chosen the index stays -1, and OK is refused for a new order.
void TDirectDlgModel::FillTrdAcc() {
    accounts_.clear();
    accountIndex_ = -1;
    const TInstrument* instrument = Instrument();
    const TSector* sector = Sector();
    if (!sector) throw Exception("NULL pSector in TOrderDlg::FillTrdAcc()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TDirectDlg::FillTrdAcc()");
    const TItemGroup* group = FindGroup(gidTrdAccounts);
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    for (TItem* item : group->Items()) {
        const auto* account = dynamic_cast<const TTrdAcc*>(item);
        if (!account || account->MarketKind() != market->Kind()) continue;
        accounts_.push_back({account->ObjID, account->AccName});
        if (mode_ != 0 && static_cast<std::int32_t>(account->ObjID) == trdAccId_)
            accountIndex_ = static_cast<int>(accounts_.size()) - 1;
    }
    if (accounts_.size() == 1) accountIndex_ = 0;
    if (accountIndex_ >= 0) trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
}

void TDirectDlgModel::FillFirms() {
    firms_.clear();
    firmIndex_ = -1;
    const TItemGroup* group = FindGroup(FirmsGid);
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    for (TItem* firm : group->Items()) {
        firms_.push_back({firm->ObjID, ColTextOr(firm, 2)});
        // A match sets the index, so a firm taken from a quotation is selected at once; with no
        // match the user has to choose.
        if (static_cast<std::int32_t>(firm->ObjID) == counterFirmId_) firmIndex_ = static_cast<int>(firms_.size()) - 1;
    }
}

// An index outside the list clears the choice but leaves the old trdAccId_. CheckQuantityAndSides
// refuses a new order without a choice and then takes the number from the list again.
void TDirectDlgModel::TrdAccChange(int index) {
    accountIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
    if (accountIndex_ >= 0) trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
}

void TDirectDlgModel::FirmChange(int index) {
    firmIndex_ = index >= 0 && index < static_cast<int>(firms_.size()) ? index : -1;
    if (firmIndex_ >= 0 && mode_ != 2)
        counterFirmId_ = static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firmIndex_)].id);
}

// A buy hides the depository section and a sell shows it on a stock market. With no direction
// chosen the section is left as it was and the price keeps the plain text colour.
void TDirectDlgModel::DirectionClick() {
    const TInstrument* instrument = Instrument();
    const TSector* sector = Sector();
    if (!sector) throw Exception("NULL pSector in TOrderDlg::DirectionClick()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TOrderDlg::DirectionClick()");
    std::uint32_t colour = entrycolors::WindowText;
    if (Dir() == 0) {
        colour = entrycolors::Green;
        Show("Razdel", false);
    } else if (Dir() == 1) {
        colour = entrycolors::Red;
        Show("Razdel", market->Stock != 0);
    }
    state_["Price"].color = colour;
    entryedits::DirectionHeading(state_, Dir());
    // The heading's letters are white whatever its colour.
    state_["Instrument"].color = entrycolors::White;
    ApplyView();
}

// ---- the calculations

void TDirectDlgModel::CalcVolume() {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    // Accrued interest is added to the typed price, and the sum is then scaled by the same index
    // ratio as the nominal. An instrument with koeff0 of 0 uses Kurs by itself, which avoids the
    // division.
    const double full = TextToFloat(Text(c_.bound.Price)) + instrument->AccInt;
    double r = instrument->Kurs;
    if (instrument->koeff0 != 0) {
        r = instrument->Kurs / instrument->koeff0;
        const TGroup* group = instrument->GetGroup();
        if (r < 1 && group && group->IndexLess1) r = 1;
    }
    const int q = TextToInt(Text(c_.bound.Quantity));
    const double v = instrument->PriceVolume(r * full, q);
    // The divisor is cut to a whole number, and 0 counts as 1: 10.7 divides by 10, and 0.4 by 1.
    const double div = std::trunc(instrument->Params.SwiftDiv);
    const double d = div == 0 ? 1 : div;
    Set(c_.Volume, FloatToSpacedText(instrument->KorrSwiftCnt / d * v * instrument->KorrSwiftPrc, 2));
    if (!futuresPM_) return;
    if (q == 0) {
        Set(c_.MinQty, FloatToSpacedText(0, 3));
        Set(c_.MaxQty, FloatToSpacedText(0, 3));
        return;
    }
    // The range is half a percent either side of the quantity in grams: 32 ounces are 995.311
    // grams, so it runs from 990.335 to 1000.288.
    const double g = q * TroyOunce;
    Set(c_.MinQty, FloatToSpacedText(g - g * 0.01 * 0.5, 3));
    Set(c_.MaxQty, FloatToSpacedText(g + g * 0.01 * 0.5, 3));
}

void TDirectDlgModel::CalcOpeningYield() {
    const TInstrument* instrument = Instrument();
    const double p = TextToFloat(Text(c_.bound.Price));
    // A price of 0 leaves the yield as it stands, so clearing the price does not ask for the yield
    // of nothing.
    if (instrument && p != 0) Set(c_.bound.OpeningYield, FloatToSpacedText(instrument->DohodFromPrice(p), 4));
}

void TDirectDlgModel::CalcVolContr() {
    const double p = TextToFloat(Text(c_.bound.Price));
    const TInstrument* instrument = Instrument();
    const TSector* sector = Sector();
    if (!instrument) return;
    const std::int64_t q = entryedits::PiecesOf(c_.bound.Quantity);
    const std::int32_t trade = host_.TradeDate();
    // One differing part is enough. In a sector with Tplus the volume is then the dirty one, so
    // the date handlers have to call this again after every change.
    const bool otherDate = TextToInt(Text(c_.bound.Day)) != DayOf(trade) ||
                           TextToInt(Text(c_.bound.Month)) != MonthOf(trade) ||
                           TextToInt(Text(c_.bound.Year)) != YearOf(trade);
    // The volume of a quantity typed with a minus carries the minus: its
    // bits read as a count of pieces would give a volume of thousands of
    // millions of them.
    const auto pieces = static_cast<std::uint32_t>(q < 0 ? -q : q);
    const double magnitude = sector && sector->Params.Tplus && otherDate ? instrument->CalcDirtyVolume(pieces, p)
                                                                         : instrument->CalcVolume(pieces, p);
    const double vol = q < 0 ? -magnitude : magnitude;
    state_.SetCaption("L_VolContr", "Объем:");
    // Precious-metal futures take plain quantity times price, 32 at 2000 giving 64000, and need no
    // sign handling because q keeps its minus. This text is the one Send puts in plain form for
    // the order.
    Set(c_.bound.VolContr, FloatToSpacedText(futuresPM_ ? q * p : vol, 2));
}

// ---- the change handlers

void TDirectDlgModel::PriceChange() {
    // Acts only on the user's own typing. OpeningYieldChange also writes the price, and without
    // this test the yield would be reckoned back over the digits being typed.
    if (!Focused("Price")) return;
    CalcVolume();
    if (state_.Visible("OpeningYield")) CalcOpeningYield();
    CalcVolContr();
}

// Has no focus test, because PutExternOrder and the meeting dialog call it themselves to get the
// volumes of a quantity no user typed.
void TDirectDlgModel::QuantityChange() {
    CalcVolume();
    CalcVolContr();
}

void TDirectDlgModel::OpeningYieldChange() {
    if (!Focused("OpeningYield")) return;
    const TInstrument* instrument = Instrument();
    const double y = TextToFloat(Text(c_.bound.OpeningYield));
    // The reverse of CalcOpeningYield. Accrued interest is taken off here because CalcVolume adds
    // it to the price again. A yield of 0 leaves the price alone.
    if (instrument && y != 0)
        Set(c_.bound.Price, instrument->FormatPrice(instrument->PriceFromDohod(y) - instrument->AccInt));
    CalcVolume();
    CalcVolContr();
}

void TDirectDlgModel::DayChange() {
    // Two characters complete a day, so the focus moves on to the month, though only in a new
    // order; MonthChange moves on to the year in the same way.
    if (Text(c_.bound.Day).size() > 1 && mode_ == 0 && view_) view_->Focus("Month", false);
    CalcVolContr();
}

void TDirectDlgModel::MonthChange() {
    if (Text(c_.bound.Month).size() > 1 && mode_ == 0 && view_) view_->Focus("Year", false);
    CalcVolContr();
}

void TDirectDlgModel::YearChange() { CalcVolContr(); }

void TDirectDlgModel::ComissPrcChange() {
    if (!Instrument()) return;
    // The percentage gives the money from the rounded contract volume: 0.25 percent of 10000 is
    // 25. Only the edit with the focus drives the other one, so the two handlers do not call each
    // other endlessly.
    const double v = RoundPrice(TextToFloat(Text(c_.bound.VolContr)), 2);
    const double c = RoundPrice(TextToFloat(Text(c_.ComissPrc)), 4);
    const std::string text = Text(c_.ComissPrc);
    // The length counted from the point includes the point itself, so more than 5 means more than
    // four decimals: "0.12345" is written again with four, "0.1234" is left alone.
    if (const std::size_t point = text.find('.');
        Focused("ComissPrc") && point != std::string::npos && text.size() - point > 5)
        Set(c_.ComissPrc, FloatToSpacedText(c, 4));
    if (!Focused("Comission") && Focused("ComissPrc"))
        Set(c_.bound.Comission, FloatToSpacedText(RoundPrice(v * c * 0.01, 2), 2));
}

void TDirectDlgModel::ComissionChange() {
    if (!Instrument()) return;
    const double a = RoundPrice(TextToFloat(Text(c_.bound.Comission)), 2);
    const std::string text = Text(c_.bound.Comission);
    if (const std::size_t point = text.find('.');
        Focused("Comission") && point != std::string::npos && text.size() - point > 3)
        Set(c_.bound.Comission, FloatToSpacedText(a, 2));
    // The percentage is the money over the volume, 25 of 10000 giving 0.25. The lower bound of
    // 0.01 keeps an empty volume from being a divisor.
    const double v = RoundPrice(TextToFloat(Text(c_.bound.VolContr)), 2);
    if (!Focused("ComissPrc") && v >= 0.01)
        Set(c_.ComissPrc, FloatToSpacedText(RoundPrice(a / v * 100, 4), 4));
}

// ---- entering and leaving the edits

void TDirectDlgModel::PriceEnter() { entryedits::PriceEnter(c_.bound.Price); }

// The last argument tells whether this is a new order. The exits of quantity and yield make the
// same distinction: they name an edit to return to only in mode 0, since a view's panel is
// disabled.
std::optional<TCheckFailure> TDirectDlgModel::PriceExit() {
    return entryedits::PriceExit(c_.bound.Price, Instrument(), false, mode_ == 0);
}

void TDirectDlgModel::QuantityEnter() {
    // Takes out the grouping blanks for editing. A text that is no quantity stays as typed, so
    // that QuantityExit can refuse it.
    if (const std::optional<std::int64_t> q = QuantityOf(c_.bound.Quantity)) Set(c_.bound.Quantity, PlainInt(*q, true));
}

std::optional<TCheckFailure> TDirectDlgModel::QuantityExit() {
    const std::optional<std::int64_t> q = QuantityOf(c_.bound.Quantity);
    if (!q) return TCheckFailure{Str(774), mode_ == 0 ? "Quantity" : "", true};
    Set(c_.bound.Quantity, UIntToSpacedText(static_cast<std::uint32_t>(*q)));
    return std::nullopt;
}

std::optional<TCheckFailure> TDirectDlgModel::OpeningYieldExit() {
    // The yield is the user's aid and is not sent: any digits, blanks, point
    // and minus pass.
    if (!BadNumberText(Text(c_.bound.OpeningYield), true, true)) return std::nullopt;
    return TCheckFailure{Str(773), mode_ == 0 ? "OpeningYield" : "", true};
}

void TDirectDlgModel::ComissEnter(ITextCtl* edit) {
    const std::string text = Text(edit);
    if (BadFloatText(text)) return;
    const std::string plain = FloatToTrimText(TextToFloat(text), true);
    // A zero becomes an empty edit, so the user need not delete it before typing. Unreadable text
    // is left for the exit handler.
    Set(edit, plain == "0" ? std::string() : plain);
}

bool TDirectDlgModel::ComissPrcExit() {
    const std::string text = Text(c_.ComissPrc);
    if (BadFloatText(text)) return false;
    Set(c_.ComissPrc, FloatToSpacedText(TextToFloat(text), 4));
    return true;
}

// Unreadable money is replaced by 0, whereas ComissPrcExit leaves a bad percentage standing.
// Either way false tells the form that the entry was wrong.
bool TDirectDlgModel::ComissionExit() {
    const std::string text = Text(c_.bound.Comission);
    if (BadFloatText(text)) {
        Set(c_.bound.Comission, "0");
        return false;
    }
    Set(c_.bound.Comission, FloatToSpacedText(TextToFloat(text), 2));
    return true;
}

// ---- the checks at OK

std::optional<TDirCheckFailure> TDirectDlgModel::RunChecks() {
    // The first failure ends the checks, so the user is told one thing at a time. Several of them
    // also rewrite their edit in a plain or formatted form, so the texts may have changed even
    // when a later check fails.
    if (Dir() < 0) return Fail(Str(745), "Direction");
    if (auto failure = CheckPrice()) return failure;
    const std::optional<std::int64_t> quantity = QuantityOf(c_.bound.Quantity);
    if (auto failure = CheckQuantityText(quantity)) return failure;
    // A view checks no more, but a deal's commission is sent by its caller.
    if (auto failure = CheckDealCommission()) return failure;
    if (mode_ != 0) return std::nullopt;
    // CheckQuantityText has refused an empty optional, so the quantity has a value here.
    if (auto failure = CheckQuantityAndSides(*quantity)) return failure;
    if (auto failure = CheckPayDate()) return failure;
    if (auto failure = CheckBillRate()) return failure;
    // Every check passed: a pay date typed with blanks shows its plain
    // numbers, which its option reads.
    entryedits::PlainDateBlanks(c_.bound.Year, c_.bound.Month, c_.bound.Day);
    return std::nullopt;
}

std::optional<TDirCheckFailure> TDirectDlgModel::CheckPrice() {
    const TInstrument* instrument = Instrument();
    // Read strictly; a price with more decimals than the instrument shows
    // would be rounded unseen, so it is refused.
    const std::string priceText = Text(c_.bound.Price);
    const std::optional<double> price = TypedNumber(priceText, true, false);
    // Without an instrument two decimals are assumed.
    const int vp = instrument ? instrument->Params.VisualPrecision : 2;
    if (!price || HiddenDecimals(priceText, vp)) return Fail(Str(768), "Price", true);
    // Formatting comes after the test for hidden decimals; done first, it would drop the very
    // digits that test looks for.
    if (instrument) Set(c_.bound.Price, instrument->FormatPrice(*price));
    if (*price == 0) return Fail(Str(762), "Price");
    return std::nullopt;
}

std::optional<TDirCheckFailure> TDirectDlgModel::CheckQuantityText(const std::optional<std::int64_t>& quantity) {
    const TInstrument* instrument = Instrument();
    const TSector* sector = Sector();
    // The multiple is judged on the number the text starts with, before the
    // text itself is judged.
    if (sector && sector->Clearing && instrument && instrument->Nominal != 0) {
        // With a nominal of 1000 a quantity of 1500 leaves 500 and is refused, while 2000 passes.
        // A nominal below 1 is cut to 0 and must be skipped, because the remainder by 0 is
        // undefined.
        const auto n = static_cast<std::int64_t>(std::trunc(instrument->Nominal));
        if (n != 0 && TextToInt(Text(c_.bound.Quantity)) % n != 0)
            return Fail("Количество не кратно номиналу", "Quantity");
    }
    if (!quantity) return Fail(Str(774), "Quantity", true);
    // The yield is not sent, but in a new order that shows it an unreadable one still stops OK.
    if (state_.Visible("OpeningYield") && mode_ == 0 && BadNumberText(Text(c_.bound.OpeningYield), true, true))
        return Fail(Str(773), "OpeningYield", true);
    return std::nullopt;
}

std::optional<TDirCheckFailure> TDirectDlgModel::CheckDealCommission() {
    // The caller reads the number from the text skipping what is no digit:
    // a pasted "1,5" would go out as 15. It is refused instead.
    if (mode_ != 2 || !state_.Visible("GroupComiss") || !state_.Enabled("GroupComiss")) return std::nullopt;
    // Only the money goes out: the percentage beside it is the user's aid.
    const std::optional<double> money = ParseEditNumber(Text(c_.bound.Comission), true, false);
    if (!money) {
        const std::string wrong = Lang("Неверно введена комиссия", "Wrong commission entered");
        return Fail(wrong, "Comission", true);
    }
    // Written back in plain form, so the caller reads exactly the number that was judged.
    Set(c_.bound.Comission, FloatToTrimText(*money, true));
    return std::nullopt;
}

std::optional<TDirCheckFailure> TDirectDlgModel::CheckQuantityAndSides(std::int64_t quantity) {
    // Written without grouping before the range tests, so the edit shows the plain number even
    // when one of them refuses it.
    Set(c_.bound.Quantity, PlainInt(quantity, false));
    if (quantity == 0) return Fail(Str(763), "Quantity");
    // For these futures 31 is refused and 32 passes.
    if (futuresPM_ && quantity < 32)
        return TDirCheckFailure{{"Неверное количество инструмента.", "", false}, Str(813), MB_ICONERROR};
    if (accountIndex_ < 0) return Fail(Str(759), "TrdAcc");
    // Taken from the list once more, because trdAccId_ can still hold an account whose choice was
    // cleared since; the firm's number below is renewed for the same reason.
    trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
    if (firmIndex_ < 0) return Fail(Str(741), "Firm");
    counterFirmId_ = static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firmIndex_)].id);
    return std::nullopt;
}

std::optional<TDirCheckFailure> TDirectDlgModel::CheckPayDate() {
    // The pay date is the trading date.
    const bool dates = state_.Visible("Year");
    if (dates && (Empty(c_.bound.Year) || Empty(c_.bound.Month) || Empty(c_.bound.Day)))
        return Fail("Введите дату расчетов", "Day");
    // A short year is completed before it is compared: 24 becomes 2024 and 99 becomes 1999. This
    // happens even where the date is hidden and no other date check applies.
    if (!Empty(c_.bound.Year))
        if (const int y = TextToInt(Text(c_.bound.Year)); y < 100) Set(c_.bound.Year, std::to_string(y == 99 ? 1999 : y + 2000));
    if (!dates) return std::nullopt;
    if (!GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, host_.TradeDate())) return Fail(Str(766), "");
    // GoodDate alone is not enough: the packed date has to equal the trading date exactly.
    if (PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day) != host_.TradeDate()) return Fail(Str(766), "");
    return std::nullopt;
}

std::optional<TDirCheckFailure> TDirectDlgModel::CheckBillRate() {
    // The bill's interest rate goes out as a number read from the text, which
    // skips what is no digit: "7,5" would go out as 75. Read strictly.
    if (!state_.Enabled("GroupBox1") || Empty(c_.bound.v_proc)) return std::nullopt;
    const std::optional<double> rate = ParseEditNumber(Text(c_.bound.v_proc), true, false);
    if (!rate) return Fail(Lang("Неверно введена процентная ставка", "Wrong interest rate entered"), "v_proc", true);
    // An empty rate was let through above; a typed one is written back as the plain number that
    // passed.
    Set(c_.bound.v_proc, FloatToTrimText(*rate, true));
    return std::nullopt;
}

// ---- sending and saving

TDirectDlgModel::Sent TDirectDlgModel::Send() {
    // Done in every mode, so that a view's caller too finds plain numbers in the controls, and
    // before ControlsToItem reads them.
    Set(c_.bound.Price, FloatToTrimText(TextToFloat(Text(c_.bound.Price)), true));
    Set(c_.bound.Quantity, PlainInt(entryedits::PiecesOf(c_.bound.Quantity), false));
    Set(c_.bound.VolContr, FloatToTrimText(TextToFloat(Text(c_.bound.VolContr)), false));
    // A view has nothing to create: OK on it counts as done.
    if (mode_ != 0) return Sent::Done;
    TInstrument* instrument = Instrument();
    if (!instrument || !instrument->OrderGroup) throw Exception("Wrong GrpID in TDirectDlg::ShowModal()");
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    // Orders saved to a file need neither a login nor a protocol.
    if (!host_.OrdersToFile() && (!host_.LoggedIn() || !protocol)) return Sent::NotConnected;
    // Nothing another form left in the order dialog's edits goes with it.
    ResetOrderDlgEdits(host_.Context().OrderDialogs().OrderDlg(), 0);
    TItemPtr order = TItemReg::NewItem(DirType, 0, instrument->OrderGroup);
    if (!order) throw Exception("Wrong ObjType in TDirectDlg::ShowModal()");
    order->ControlsToItem();
    // The record names what was sent, whatever the wait for the answer does
    // to the controls.
    TTradeLogRecord record;
    record.kind = tlCreateDirOrder;
    record.direction = static_cast<std::int8_t>(Dir());
    record.instrument = state_.Caption("Instrument");
    record.firmWith = firmIndex_ >= 0 ? firms_[static_cast<std::size_t>(firmIndex_)].name : std::string();
    record.price = Text(c_.bound.Price);
    record.quantity = Text(c_.bound.Quantity);
    record.account = accountIndex_ >= 0 ? accounts_[static_cast<std::size_t>(accountIndex_)].name : std::string();
    if (host_.OrdersToFile()) {
        // A failed save and a refused send are told apart, because Show explains only the second.
        if (!SaveOrderToFile(*order)) return Sent::Failed;
    } else if (!protocol->ProcCrtAction(std::move(order), TCreateRequest{})) {
        return Sent::NotConnected;
    }
    // Reached only after the order was saved or handed over, so a failed attempt leaves no entry
    // in the trade log.
    host_.Context().OrderHost().WriteTradeLog(record);
    return Sent::Done;
}

bool TDirectDlgModel::SaveOrderToFile(const TItem& item) {
    // The reference cast throws for any other kind of item; Send passes only what it created under
    // the direct order's type.
    const auto& order = dynamic_cast<const TDirOrder&>(item);
    SavedOrderRecord r = SavedOrderHead(
        Instrument(), host_, accountIndex_ >= 0 ? accounts_[static_cast<std::size_t>(accountIndex_)].name : std::string());
    PutOrderFields(r, order, 3);
    r.payDate = order.PayDate;
    return SaveOrderRecord(host_, r);
}

// ---- the trade library's entry

std::optional<std::int32_t> TDirectDlgModel::PutExternOrder(const TExternDirect& r) {
    // An outside order that comes while the dialog is open is refused
    // rather than mixed with the user's input.
    if (running_) return esNotCarriedOut;
    TEntryBusy::Hold hold(busy_);
    // The upper bound is the largest unsigned 32-bit number. An infinite or missing price is
    // caught before the comparison with 0, and a bad price gets the same status as a bad quantity.
    if (r.quantity <= 0 || r.quantity > 4294967295LL || !std::isfinite(r.price) || Fix4Equal(r.price, 0))
        return esZeroQuantity;
    try {
        SetInstrument(r.instrumentId);
        TInstrument* instrument = Instrument();
        if (!instrument) return 2000;
        // Must come first: its Setup fills the account and firm lists that the next two steps
        // search, and clears the controls they write to.
        ClearForExtern(r.key);
        if (auto refused = TakeExternEntries(r, *instrument)) return refused;
        if (auto refused = TakeExternFirm(r)) return refused;
        char price[32];
        std::snprintf(price, sizeof price, "%.15g", r.price);
        WriteLog(std::string("Extern direct order (") + (r.direction == 0 ? "Buy " : "Sell ") + instrument->Name() +
                 ", " + price + ", " + std::to_string(r.quantity) + ")");
        // Runs once the price, quantity and pay date are all in place, since the contract volume
        // depends on all three. The text is then made plain, as Send does for the dialog.
        QuantityChange();
        Set(c_.bound.VolContr, FloatToTrimText(TextToFloat(Text(c_.bound.VolContr)), false));
        if (!entryedits::SendOutsideOrder(DirType, instrument->OrderGroup, host_.LoggedIn(), r.key))
            return esNotCarriedOut;
        // No status means the order went out; every other way out returns one.
        return std::nullopt;
    } catch (const std::exception& e) {
        WriteLog(std::string("Extern direct order not carried out: ") + e.what());
        return esNotCarriedOut;
    }
}

void TDirectDlgModel::ClearForExtern(std::int32_t key) {
    // Nothing of the dialog's last use travels with an outside order: the
    // entry starts from a cleared order, as a new one.
    mode_ = 0;
    item_ = {};
    quote_ = {};
    quoteDir_ = -1;
    counterFirmId_ = 0;
    answeredId_ = 0;
    if (TItem* proto = TItemReg::Prototype(DirType)) proto->CopyFrom(nullptr);
    Setup();
    ResetOrderDlgEdits(host_.Context().OrderDialogs().OrderDlg(), key);
}

std::optional<std::int32_t> TDirectDlgModel::TakeExternEntries(const TExternDirect& r, const TInstrument& instrument) {
    // Names are compared exactly and the first match is taken. The list holds only accounts of
    // this instrument's market, so another market's account is not found.
    const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                      [&](const TAccountEntry& e) { return e.name == r.account; });
    if (account == accounts_.end()) return esNoAccount;
    accountIndex_ = static_cast<int>(account - accounts_.begin());
    trdAccId_ = static_cast<std::int32_t>(account->id);
    const int direction = AllowedDirection(entryedits::TwoChoiceIndex(r.direction), instrument.OrderDeny());
    if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(direction);
    // Set without a format or a rounding check: the hidden-decimals test of CheckPrice does not
    // run for outside orders.
    Set(c_.bound.Price, FloatToTrimText(r.price, true));
    // The quantity goes out as the plain number it is.
    Set(c_.bound.Quantity, PlainInt(r.quantity, false));
    if (c_.bound.MO) c_.bound.MO->SetItemIndex(1);
    if (c_.bound.Settlement) c_.bound.Settlement->SetItemIndex(entryedits::TwoChoiceIndex(r.settlement));
    // A pay date of 0 means none was given, and the date Setup left in the edits stands.
    if (r.payDate != 0 && !entryedits::PutOutsideDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, r.payDate,
                                                      host_.TradeDate())) {
        // The box depends on the host's setting; the status is returned either way.
        if (host_.ShowMoErrors()) MsgBox(Str(874), "");
        return esBadDate;
    }
    // The section goes as the program gives it: the server decides.
    if (c_.bound.Razdel) c_.bound.Razdel->SetItemIndex(entryedits::TwoChoiceIndex(r.depoSection));
    return std::nullopt;
}

std::optional<std::int32_t> TDirectDlgModel::TakeExternFirm(const TExternDirect& r) {
    const TItemGroup* firms = FindGroup(FirmsGid);
    if (!firms) throw Exception("Wrong this in TItemGroup::GetCount()");
    const auto firm =
        std::find_if(firms_.begin(), firms_.end(), [&](const TAccountEntry& e) { return e.name == r.firm; });
    // Setup has just refilled the list through FillFirms, and the name must equal the firm's
    // column 2 text exactly.
    if (firm == firms_.end()) return esNoFirm;
    firmIndex_ = static_cast<int>(firm - firms_.begin());
    counterFirmId_ = static_cast<std::int32_t>(firm->id);
    return std::nullopt;
}
