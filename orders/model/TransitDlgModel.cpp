#include "orders/model/TransitDlgModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/FlagScope.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Accounts.h"
#include "market/ExternStatus.h"
#include "market/Firms.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/Quot.h"
#include "market/Transit.h"
#include "market/Valuation.h"
#include "orders/model/EntryEdits.h"
#include "orders/model/OrderPriceBand.h"
#include "orders/model/RepoMath.h"
#include "orders/model/RepoPledge.h"

namespace {

using entryedits::Empty;
using entryedits::GoodDate;
using entryedits::PackedDate;
using entryedits::PiecesOf;
using entryedits::PiecesText;
using entryedits::Set;
using entryedits::Text;
using entryedits::QuantityOf;
using entryedits::WholeOf;

const char* const NoFirmText = "Не выбрана фирма";
const char* const ExpiryText = "Введите дату истечения";
using repopledge::TableChangedText;
using repopledge::WrongPledgeText;

double NumberOf(const ITextCtl* edit) { return TextToFloat(Text(edit)); }

// A price text: digits and blanks with one point.
bool PriceText(const ITextCtl* edit) { return !BadNumberText(Text(edit), true, false); }

// The valuation table's first row, whose mark tells a rebuild; none while
// the table is empty.
TMtable* FirstTableRow() {
    const TItemGroup* table = FindGroup(gidValuation);
    return table && table->GetCount() > 0 ? dynamic_cast<TMtable*>(table->Item(0)) : nullptr;
}

// The price the prices' tolerance leaves outside a band of `limit` percent
// around `reference`.
bool Deviates(double price, double reference, double limit) {
    return limit != 0 && reference != 0 && price != 0 && std::fabs(price * 100 / reference - 100) > limit + 0.00001;
}

}  // namespace

TTransitDlgModel::TTransitDlgModel(const TTransitDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy)
    : c_(controls), host_(host), busy_(busy) {
    c_.bound.InstrumentId = &instrId_;
    c_.bound.AccountId = &trdAccId_;
    c_.bound.ToFirmId = &firmId_;
    c_.bound.RepoInstrumentId = &pledgeInstrId_;
}

TInstrument* TTransitDlgModel::Instrument() const {
    return dynamic_cast<TInstrument*>(FindItem(wtInstruments, call_.instrumentId));
}

int TTransitDlgModel::Dir() const { return c_.bound.Direction ? c_.bound.Direction->ItemIndex() : -1; }

void TTransitDlgModel::ApplyView() {
    if (view_) view_->Apply();
}

void TTransitDlgModel::Box(const TCheckFailure& failure) { TellFailure(view_, failure); }

// ---- the calls

int TTransitDlgModel::Show(std::uint32_t instrumentId, int direction, std::uint32_t quoteId) {
    TTransitCall call;
    call.instrumentId = instrumentId;
    call.direction = direction;
    call.quoteId = quoteId;
    return Run(call);
}

void TTransitDlgModel::ReopenAfterRefusal(const TItem& failed) {
    const auto* transit = dynamic_cast<const TTransit*>(&failed);
    TItem* proto = TItemReg::Prototype(TTransit::Type);
    if (!transit || !proto) return;
    // The refused order's own values wait in the controls until the
    // dialog shows them, after the call that sent it has returned; the
    // feed takes no order meanwhile.
    if (proto != &failed) proto->CopyFrom(&failed);
    proto->ItemToControls();
    TTransitCall call;
    call.instrumentId = transit->InstrumentId;
    call.direction = transit->Direction;
    call.reentry = true;
    auto hold = std::make_shared<TEntryBusy::Hold>(busy_);
    if (view_) view_->Post([this, call, hold] { Run(call); });
}

int TTransitDlgModel::Run(const TTransitCall& call) {
    if (running_) return 2;
    const TFlagScope running(running_);
    const TEntryBusy::Hold hold(busy_);
    if (call.instrumentId == 0) throw Exception("NULL pInstrument in TTransitDlg::ShowModal()");
    call_ = call;
    if (!Instrument()) {
        MsgBox(WrongIdText(), "");
        return 2;
    }
    // A refused order's values come back from the prototype it left them
    // in, whatever the controls were given meanwhile; a new order starts
    // empty.
    if (TItem* refused = call_.reentry ? TItemReg::Prototype(TTransit::Type) : nullptr)
        refused->ItemToControls();
    else
        for (ITextCtl* edit : {c_.bound.Price, c_.bound.Volume, c_.bound.VolContr, c_.VolContrClose}) Set(edit, "");
    if (!Setup()) return 2;
    call_.reentry = false;
    for (;;)
        if (const std::optional<int> result = RunTurn()) return *result;
}

std::optional<int> TTransitDlgModel::RunTurn() {
    ApplyView();
    const int result = view_ ? view_->Exec() : 1;
    if (result != 1) return result;
    // The instrument may have gone while the form was shown.
    if (!Instrument()) {
        MsgBox(WrongIdText(), "");
        return 2;
    }
    if (std::optional<TCheckFailure> failure = RunChecks()) {
        Box(*failure);
        if (failure->text == TableChangedText) Setup();
        return std::nullopt;
    }
    if (!PriceWarnings()) return std::nullopt;
    if (std::optional<TCheckFailure> failure = CheckQuantity()) {
        Box(*failure);
        return std::nullopt;
    }
    if (host_.ConfirmOrders() && Confirm() == 2) return std::nullopt;
    if (!Send(0)) return std::nullopt;
    return 1;
}

std::optional<TCheckFailure> TTransitDlgModel::CheckQuantity() {
    const std::optional<std::int64_t> quantity = QuantityOf(c_.bound.Volume);
    if (!quantity) return TCheckFailure{Str(774), "Volume", true};
    Set(c_.bound.Volume, PlainInt(*quantity, false));
    if (*quantity == 0) return TCheckFailure{Str(763), "Volume", false};
    return std::nullopt;
}

// ---- filling the form

bool TTransitDlgModel::Setup() {
    TInstrument* instrument = Instrument();
    if (!instrument) return false;
    const TSector* sector = instrument->GetSector();
    if (!sector) throw Exception("NULL pSector in TTransitDlg::FillTrdAcc()");
    const bool keep = call_.reentry;
    // The table as it is now has been seen: a rebuild from here on refuses
    // the order.
    if (TMtable* first = FirstTableRow()) first->TableChanged = 0;
    state_.SetCaption("L_Firm", Str(59));
    state_.SetCaption("L_TrdAcc", Str(68));
    state_.SetCaption("L_Price", Str(500));
    state_.SetCaption("L_ExpDate", Str(613));
    state_.SetCaption("L_OpeningYield", Str(373) + ",%:");
    Set(c_.OpeningYield, "");
    const bool yield = instrument->Params.Dohod != 0;
    state_.Show("OpeningYield", yield);
    state_.Show("L_OpeningYield", yield);
    state_.SetCaption("Instrument", instrument->Name());
    state_.Enable("Direction", true);
    state_.Show("ZalogBox", false);
    const TMarket* market = instrument->GetMarket();
    avtRepo_ = market && market->Kred != 0;
    FillFirms();
    FillTrdAcc();
    PresetFromQuote(*instrument, keep);
    DirectionClick();
    ArrangeExpiry(*instrument, keep);
    ResetPledge(*instrument, keep);
    state_.SetCaption("form", Str(610));
    state_.SetCaption("Direction", Str(493));
    PriceChange();
    VolumeChange();
    const bool volume = sector->Params.VolContrExists != 0;
    state_.Show("VolContr", volume);
    state_.Show("L_VolContr", volume);
    // The price takes the focus, and what entering it does.
    if (view_) view_->Focus("Price", false);
    focused_ = "Price";
    PriceEnter();
    ApplyView();
    return true;
}

// A quotation line gives the opposite direction, its price and its volume;
// else the caller's direction.
void TTransitDlgModel::PresetFromQuote(const TInstrument& instrument, bool keep) {
    const auto* line = call_.quoteId && instrument.QuotGroup
                           ? dynamic_cast<const TQuot*>(instrument.QuotGroup->FindById(call_.quoteId))
                           : nullptr;
    if (!keep && line) {
        if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(line->IsBuy() ? 1 : 0);
        std::string price = line->FindCol(44) ? line->FindCol(44)->Text() : std::string();
        if (const auto bracket = price.find('['); bracket != std::string::npos)
            price = price.substr(0, bracket == 0 ? 0 : bracket - 1);
        else if (const auto percent = price.find('%'); percent != std::string::npos)
            price = price.substr(0, percent);
        Set(c_.bound.Price, price);
        Set(c_.bound.Volume, UIntToSpacedText(line->GetVolume()));
    } else if (!keep && call_.direction >= -1 && call_.direction <= 1 && c_.bound.Direction) {
        c_.bound.Direction->SetItemIndex(call_.direction);
    }
}

// The expiry date, only where the instrument keeps orders for the next
// trading day. Hidden edits are emptied too: a date nobody sees never travels.
void TTransitDlgModel::ArrangeExpiry(const TInstrument& instrument, bool keep) {
    const bool expiry = instrument.Params.SaveOrderForNextTrade != 0 && !avtRepo_;
    for (const char* name : {"ExpDay", "ExpMonth", "ExpYear", "L_ExpDate", "L_Point1", "L_Point2"})
        state_.Show(name, expiry);
    if (!keep || !expiry)
        for (ITextCtl* edit : {c_.bound.ExpDay, c_.bound.ExpMonth, c_.bound.ExpYear}) Set(edit, "");
}

// The pledge of an automatic repo. Every show starts without one: a transit
// order on another market never carries an old pledge.
void TTransitDlgModel::ResetPledge(const TInstrument& instrument, bool keep) {
    pledges_.clear();
    pledgeIndex_ = -1;
    const std::int32_t keptPledge = keep ? pledgeInstrId_ : 0;
    pledgeInstrId_ = 0;
    pledgePrice_ = 0;
    Set(c_.MarketPrice, "");
    Set(c_.bound.ZalogCnt, "0");
    for (ITextCtl* edit : {c_.bound.Day, c_.bound.Month, c_.bound.Year}) Set(edit, "");
    if (avtRepo_) {
        int y = 0, m = 0, d = 0;
        if (TSession* session = host_.Context().Session()) session->RootGroups.NextWorkingDate(instrument.KredDays, y, m, d);
        Set(c_.bound.Day, std::to_string(d));
        Set(c_.bound.Month, std::to_string(m));
        Set(c_.bound.Year, std::to_string(y));
        pledges_ = repopledge::SectorList(instrument);
        for (std::size_t i = 0; i < pledges_.size(); ++i)
            if (keptPledge != 0 && pledges_[i].id == static_cast<std::uint32_t>(keptPledge))
                pledgeIndex_ = static_cast<int>(i);
        CalcPledge();
    }
}

void TTransitDlgModel::FillFirms() {
    // The firms the order may go to: those of the user's organisation,
    // natural persons excepted (any firm for root and operators). Without
    // the user's item the list is empty: never firms of an earlier login.
    firms_.clear();
    firmIndex_ = -1;
    const TItemGroup* group = FindGroup(gidFirms);
    if (!CurrentUser() || !group) return;
    const auto* own = dynamic_cast<const TFirm*>(CurrentFirm());
    const bool all = IsRootOrOper();
    for (TItem* item : group->Items()) {
        const auto* firm = dynamic_cast<const TFirm*>(item);
        if (!firm) continue;
        const bool ours = own && own->OrganId != 0 && firm->OrganId == own->OrganId;
        if (all || (ours && !firm->FizikFlag())) {
            firms_.push_back({firm->ObjID, ColTextOr(firm, 2)});
            if (call_.reentry && static_cast<std::int32_t>(firm->ObjID) == firmId_)
                firmIndex_ = static_cast<int>(firms_.size()) - 1;
        }
    }
    if (firmIndex_ < 0 && !firms_.empty()) firmIndex_ = 0;
}

void TTransitDlgModel::FillTrdAcc() {
    accounts_.clear();
    accountIndex_ = -1;
    const TInstrument* instrument = Instrument();
    if (!instrument->GetSector()) throw Exception("NULL pSector in TTransitDlg::FillTrdAcc()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TTransitDlg::FillTrdAcc()");
    const TItemGroup* group = FindGroup(gidTrdAccounts);
    if (!group) return;
    for (TItem* item : group->Items()) {
        const auto* account = dynamic_cast<const TTrdAcc*>(item);
        if (!account || account->MarketKind() != market->Kind()) continue;
        accounts_.push_back({account->ObjID, account->AccName});
        // The account last sent from here is chosen again.
        if (static_cast<std::int32_t>(account->ObjID) == trdAccId_)
            accountIndex_ = static_cast<int>(accounts_.size()) - 1;
    }
    if (accounts_.size() == 1) accountIndex_ = 0;
}

// ---- handlers

void TTransitDlgModel::DirectionClick() {
    const int dir = Dir();
    // White letters on the direction's colour, on the form's face before
    // one is chosen.
    entryedits::DirectionHeading(state_, dir);
    state_["Instrument"].color = entrycolors::White;
    state_.Show("ZalogBox", avtRepo_ && dir == 0);
    ApplyView();
}

void TTransitDlgModel::FirmChange(int index) {
    firmIndex_ = index >= 0 && index < static_cast<int>(firms_.size()) ? index : -1;
}

void TTransitDlgModel::TrdAccChange(int index) {
    accountIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
}

void TTransitDlgModel::NinsChange(int index) {
    pledgeIndex_ = index >= 0 && index < static_cast<int>(pledges_.size()) ? index : -1;
    if (!avtRepo_) return;
    CalcPledge();
    CalcCloseVolume();
    ApplyView();
}

// What the price, the yield, the quantity and the pledge work out: on an
// automatic-repo market the pledge and the volumes, else the volume.
void TTransitDlgModel::Recalc(bool withYield) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    const double price = NumberOf(c_.bound.Price);
    const std::int64_t quantity = PiecesOf(c_.bound.Volume);
    if (avtRepo_) {
        CalcPledge();
        CalcCloseVolume();
    } else if (price != 0 && quantity != 0) {
        // The volume of a quantity typed with a minus carries the minus: its
        // bits read as a count of pieces would give thousands of millions.
        const double volume =
            instrument->CalcVolume(static_cast<std::uint32_t>(quantity < 0 ? -quantity : quantity), price);
        Set(c_.bound.VolContr, FloatToSpacedText(quantity < 0 ? -volume : volume, 2));
        if (withYield && state_.Visible("OpeningYield"))
            Set(c_.OpeningYield, FloatToSpacedText(instrument->DohodFromPrice(price), 4));
    }
    ApplyView();
}

void TTransitDlgModel::PriceChange() {
    if (!Focused("Price")) return;
    PriceLabel();
    Recalc(true);
}

void TTransitDlgModel::PriceLabel() {
    if (const TInstrument* instrument = Instrument())
        state_.SetCaption("L_Price", Str(500) + instrument->FormatPrice(NumberOf(c_.bound.Price)));
}

void TTransitDlgModel::PriceEnter() {
    PriceChange();
    if (PriceText(c_.bound.Price)) Set(c_.bound.Price, FloatToTrimText(NumberOf(c_.bound.Price), false));
}

std::optional<TCheckFailure> TTransitDlgModel::PriceExit() {
    if (!PriceText(c_.bound.Price)) return TCheckFailure{Str(768), "Price", true};
    if (const TInstrument* instrument = Instrument())
        Set(c_.bound.Price, instrument->FormatPrice(NumberOf(c_.bound.Price)));
    return std::nullopt;
}

std::optional<TCheckFailure> TTransitDlgModel::PriceKey() {
    if (Dir() >= 0) return std::nullopt;
    return TCheckFailure{Str(765), "", false};
}

void TTransitDlgModel::VolumeChange() {
    state_.SetCaption("L_Quantity", Str(501) + PiecesText(PiecesOf(c_.bound.Volume)));
    Recalc();
}

void TTransitDlgModel::VolumeEnter() {
    const std::optional<std::int64_t> q = QuantityOf(c_.bound.Volume);
    if (q) Set(c_.bound.Volume, PlainInt(*q, true));
}

std::optional<TCheckFailure> TTransitDlgModel::VolumeExit() {
    const std::optional<std::int64_t> q = QuantityOf(c_.bound.Volume);
    if (!q) return TCheckFailure{Str(774), "Volume", true};
    Set(c_.bound.Volume, PiecesText(*q));
    return std::nullopt;
}

void TTransitDlgModel::OpeningYieldChange() {
    if (!Focused("OpeningYield")) return;
    const TInstrument* instrument = Instrument();
    const double yield = NumberOf(c_.OpeningYield);
    if (instrument && yield != 0) {
        const double price = instrument->PriceFromDohod(yield) - instrument->AccInt;
        if (std::isfinite(price)) Set(c_.bound.Price, FloatToSpacedText(price, instrument->Params.VisualPrecision));
    }
    PriceLabel();
    Recalc();
}

void TTransitDlgModel::ExpDayChange() {
    if (Text(c_.bound.ExpDay).size() >= 2 && view_) view_->Focus("ExpMonth", false);
}

void TTransitDlgModel::ExpMonthChange() {
    if (Text(c_.bound.ExpMonth).size() >= 2 && view_) view_->Focus("ExpYear", false);
}

// ---- the pledge of an automatic repo

bool TTransitDlgModel::CalcPledge() {
    const TInstrument* instrument = Instrument();
    const auto fails = [this](const std::string& why) {
        Set(c_.MarketPrice, why);
        Set(c_.bound.ZalogCnt, "0");
        pledgeInstrId_ = 0;
        pledgePrice_ = 0;
        return false;
    };
    if (!instrument || pledgeIndex_ < 0 || pledgeIndex_ >= static_cast<int>(pledges_.size()))
        return fails("Wrong instrument");
    const std::uint32_t id = pledges_[static_cast<std::size_t>(pledgeIndex_)].id;
    const repopledge::TValue v = repopledge::Value(*instrument, id, false, PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day),
                                                   PiecesOf(c_.bound.Volume));
    if (!v.ok) return fails(v.marketPrice);
    Set(c_.MarketPrice, v.marketPrice);
    Set(c_.bound.ZalogCnt, PiecesText(v.count));
    pledgeInstrId_ = static_cast<std::int32_t>(id);
    pledgePrice_ = v.price;
    return true;
}

void TTransitDlgModel::CalcCloseVolume() {
    const TInstrument* instrument = Instrument();
    if (!instrument || !avtRepo_) return;
    const std::int64_t count = PiecesOf(c_.bound.ZalogCnt);
    if (count == 0) {
        const double factor = repomath::ContractFactor(instrument->KorrSwiftCnt, instrument->Params.SwiftDiv);
        const double amount = repomath::PledgeAmount(factor, PiecesOf(c_.bound.Volume), instrument->Params.Atom);
        Set(c_.bound.VolContr, PiecesText(static_cast<std::int64_t>(amount)));
        return;
    }
    Set(c_.bound.VolContr, FloatToSpacedText(static_cast<double>(count) * pledgePrice_, 2));
    const std::optional<int> days =
        GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day)
            ? repomath::DaysBetween(host_.TradeDate(), PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day))
            : std::nullopt;
    if (!days) {
        Set(c_.VolContrClose, "");
        return;
    }
    const double close = repomath::PledgeUnitClose(pledgePrice_, NumberOf(c_.bound.Price), *days);
    Set(c_.VolContrClose, FloatToSpacedText(close * static_cast<double>(count), 2));
}

// ---- the checks

std::optional<TCheckFailure> TTransitDlgModel::RunChecks() {
    TInstrument* instrument = Instrument();
    if (!instrument) return TCheckFailure{WrongIdText(), "", false};
    if (firmIndex_ < 0) return TCheckFailure{NoFirmText, "Firm", false};
    if (Dir() < 0) return TCheckFailure{Str(745), "Direction", false};
    // The price shown as the instrument shows it (a number of hundreds of
    // digits has none).
    const double price = NumberOf(c_.bound.Price);
    if (!PriceText(c_.bound.Price) || !std::isfinite(price)) return TCheckFailure{Str(768), "Price", true};
    Set(c_.bound.Price, instrument->FormatPrice(price));
    if (NumberOf(c_.bound.Price) == 0) return TCheckFailure{Str(762), "Price", false};
    if (state_.Visible("TrdAcc") && accountIndex_ < 0) return TCheckFailure{Str(759), "TrdAcc", false};
    if (auto failure = CheckExpiry()) return failure;
    return CheckPledge();
}

std::optional<TCheckFailure> TTransitDlgModel::CheckExpiry() {
    // The expiry date, all three edits or none.
    if (!state_.Visible("ExpDay")) return std::nullopt;
    const int filled = !Empty(c_.bound.ExpDay) + !Empty(c_.bound.ExpMonth) + !Empty(c_.bound.ExpYear);
    if (filled != 0 && filled != 3) return TCheckFailure{ExpiryText, "ExpDay", false};
    if (filled == 0) return std::nullopt;
    if (const std::optional<std::int64_t> year = entryedits::DatePartOf(c_.bound.ExpYear); year && *year < 100)
        Set(c_.bound.ExpYear, std::to_string(*year == 99 ? 1999 : 2000 + *year));
    if (!GoodDate(c_.bound.ExpYear, c_.bound.ExpMonth, c_.bound.ExpDay, host_.TradeDate()) ||
        PackedDate(c_.bound.ExpYear, c_.bound.ExpMonth, c_.bound.ExpDay) < host_.TradeDate())
        return TCheckFailure{Str(766), "", false};
    return std::nullopt;
}

std::optional<TCheckFailure> TTransitDlgModel::CheckPledge() {
    // The pledge of a buy on an automatic-repo market, whatever the expiry
    // date; then, on any market and side, the valuation table as this
    // dialog saw it.
    if (state_.Visible("ZalogBox") && !CalcPledge()) return TCheckFailure{WrongPledgeText, "Nins", false};
    if (const TMtable* first = FirstTableRow(); first && first->TableChanged != 0)
        return TCheckFailure{TableChangedText, "Nins", false};
    return std::nullopt;
}

bool TTransitDlgModel::PriceWarnings() {
    const TInstrument* instrument = Instrument();
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TOrderDlg::ShowModal()");
    const double price = NumberOf(c_.bound.Price);
    const bool buy = Dir() == 0;
    // Against the best price of the other bids (a buy) or offers (a sell).
    double limit = buy ? instrument->Params.BuyLim : instrument->Params.SellLim;
    if (limit == 0) limit = buy ? sector->Params.BuyLim : sector->Params.SellLim;
    const double best = buy ? instrument->BestBid.Price : instrument->BestAsk.Price;
    std::string text;
    if (Deviates(price, best, limit))
        text = Str(880) + FillPercent(Str(buy ? 881 : 882), FloatToTrimText(limit, false));
    if (!text.empty() && AppMsgBox(text, Str(875), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) {
        if (view_) view_->Focus("Price", false);
        return false;
    }
    if (Deviates(price, instrument->AverPrice, instrument->Percent) &&
        AppMsgBox(Str(879) + FillPercent(Str(878), FloatToTrimText(instrument->Percent, false)), Str(875),
                  MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) {
        if (view_) view_->Focus("Price", false);
        return false;
    }
    return true;
}

// ---- confirmation and sending

int TTransitDlgModel::Confirm() {
    const TInstrument* instrument = Instrument();
    std::vector<const char*> bold{"Price", "Volume", "TrdAcc", "OpeningYield", "VolContr"};
    if (!Empty(c_.bound.ExpDay)) bold.insert(bold.end(), {"ExpDay", "ExpMonth", "ExpYear"});
    for (const char* name : bold) {
        state_[name].bold = true;
        state_[name].background = entrycolors::InfoBackground;
    }
    const std::uint32_t colour = state_.Get("Instrument").background.value_or(entrycolors::ButtonFace);
    confirm_["form"].background = colour;
    confirm_["t_error"].background = colour;
    confirm_.SetCaption("form", Str(710));
    confirm_.SetCaption("l_instr", state_.Caption("Instrument"));
    confirm_.SetCaption("l_sell_buy", Str(Dir() == 0 ? 243 : 244));
    confirm_.SetCaption("l_price", Str(500) + FloatToSpacedText(NumberOf(c_.bound.Price),
                                                               instrument ? instrument->Params.VisualPrecision : 2));
    confirm_.SetCaption("l_volume", Str(242) + ": " + Text(c_.bound.VolContr));
    confirm_.SetCaption("l_quantity", Str(501) + PiecesText(PiecesOf(c_.bound.Volume)));
    confirm_.SetCaption("t_error", "");
    confirm_.Enable("OKBtn", true);
    // The confirmation's buttons read as the dialog's own; captions the
    // dialog keeps from its design leave the confirmation's design ones.
    for (const auto& [to, from] : {std::pair{"OKBtn", "Button11"}, std::pair{"CancelBtn", "Button21"}})
        if (const std::optional<std::string>& caption = state_.Get(from).caption) confirm_.SetCaption(to, *caption);
    ApplyView();
    const int result = view_ ? view_->Confirm() : 1;
    for (const char* name : bold) {
        state_[name].bold = false;
        state_[name].background = entrycolors::White;
    }
    ApplyView();
    return result;
}

bool TTransitDlgModel::Send(std::int32_t key) {
    TInstrument* instrument = Instrument();
    TItemGroup* transits = FindGroup(TTransit::TransitsGid);
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    if (!instrument || !host_.LoggedIn() || !protocol || !transits) {
        if (key == 0) Box({TOrderDlgModel::NotConnectedText(), "", false});
        return false;
    }
    Set(c_.bound.VolContr, FloatToTrimText(NumberOf(c_.bound.VolContr), false));
    // The pledge goes only with a buy on an automatic-repo market, whose
    // box shows it; the repo's close date with either side.
    if (!state_.Visible("ZalogBox")) {
        pledgeInstrId_ = 0;
        Set(c_.bound.ZalogCnt, "0");
    }
    Set(c_.bound.ZalogCnt, PlainInt(PiecesOf(c_.bound.ZalogCnt), false));
    firmId_ = static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firmIndex_)].id);
    instrId_ = static_cast<std::int32_t>(instrument->ObjID);
    trdAccId_ = accountIndex_ >= 0 ? static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id) : 0;
    TItemPtr transit = TItemReg::NewItem(TTransit::Type, 0, transits);
    if (!transit) throw Exception("Wrong Item Type in TransitDlg constructor");
    try {
        // Reads the controls and signs them as the logged-in user.
        transit->ControlsToItem();
    } catch (const std::exception& e) {
        WriteLog(std::string("Transit order not signed: ") + e.what());
        if (key == 0) Box({e.what(), "", false});
        return false;
    }
    TCreateRequest request;
    request.key = key;
    if (!protocol->ProcCrtAction(std::move(transit), request)) {
        if (key == 0) Box({TOrderDlgModel::NotConnectedText(), "", false});
        return false;
    }
    return true;
}

// ---- the trade library's entry

std::optional<std::int32_t> TTransitDlgModel::PutExternTransit(const TExternTransit& r) {
    // An outside order that comes while the dialog is open is refused
    // rather than mixed with the user's input.
    if (running_) return esNotCarriedOut;
    const TFlagScope running(running_);
    const TEntryBusy::Hold hold(busy_);
    if (!IsDllUser()) return esNotCarriedOut;
    // Any price but 0 goes: the server judges a price below 0.
    if (!std::isfinite(r.price) || std::fabs(r.price) < 0.00001) return esZeroQuantity;
    if (r.quantity <= 0 || r.quantity > 4294967295LL) return esZeroQuantity;
    // The side the request gives: any other value than 0 is a sale.
    const int direction = entryedits::TwoChoiceIndex(r.direction);
    try {
        call_ = TTransitCall{};
        call_.instrumentId = r.instrumentId;
        call_.direction = direction;
        TInstrument* instrument = Instrument();
        if (!instrument) return 2000;
        for (ITextCtl* edit : {c_.bound.Price, c_.bound.Volume, c_.bound.VolContr, c_.VolContrClose}) Set(edit, "");
        Setup();
        // The record's account, by its exact name.
        const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                          [&](const TAccountEntry& e) { return e.name == r.account; });
        if (account == accounts_.end()) return esNoAccount;
        accountIndex_ = static_cast<int>(account - accounts_.begin());
        if (firmIndex_ < 0) return esNoFirm;
        // A price the instrument's decimals show as 0 would go out as 0.
        Set(c_.bound.Price, instrument->FormatPrice(r.price));
        if (NumberOf(c_.bound.Price) == 0) return esZeroQuantity;
        Set(c_.bound.Volume, PlainInt(r.quantity, false));
        Recalc();
        if (!Send(r.key)) return esNotCarriedOut;
        return std::nullopt;
    } catch (const std::exception& e) {
        WriteLog(std::string("Extern transit order not carried out: ") + e.what());
        return esNotCarriedOut;
    }
}
