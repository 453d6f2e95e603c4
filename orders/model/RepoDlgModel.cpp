#include "orders/model/RepoDlgModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/FlagScope.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Rounding.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/Accounts.h"
#include "market/Deals.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/OrderHost.h"
#include "market/Quot.h"
#include "market/RepoInfo.h"
#include "market/RepoOrders.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"
#include "market/Valuation.h"
#include "orders/model/DirectDlgModel.h"
#include "orders/model/EntryEdits.h"
#include "orders/model/RepoMath.h"
#include "orders/model/RepoPledge.h"

namespace {

constexpr std::uint16_t RepoType = TRepoOrder::Type;

using entryedits::Empty;
using entryedits::GoodDate;
using entryedits::PackedDate;
using entryedits::PiecesText;
using entryedits::QuantityOf;
using entryedits::Set;
using entryedits::Text;
using entryedits::WholeOf;

using repopledge::TableChangedText;
using repopledge::WrongPledgeText;

double NumberOf(const ITextCtl* edit) { return TextToFloat(Text(edit)); }

std::int32_t Packed(int y, int m, int d) { return y << 16 | m << 8 | d; }

//! A number edit's text as it is sent: the trimmed value, "" for 0.
std::string Plain(double x) { return FloatToTrimText(x, false); }

//! More decimals after the point than allowed (trailing zeros count not).
bool TooManyDecimals(const std::string& text, int allowed) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return false;
    std::string decimals = text.substr(point + 1);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    return static_cast<int>(decimals.size()) > allowed;
}

}  // namespace

// ---- construction

TRepoDlgModel::TRepoDlgModel(const TRepoDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy)
    : c_(controls), host_(host), busy_(busy) {
    c_.bound.TrdAccId = &trdAccId_;
    c_.bound.FirmId = &firmId_;
    c_.bound.AnsweredId = &answeredId_;
    c_.bound.CollInstrId = &pledgeInstrId_;
    c_.bound.CollInstrId2 = &dealPledgeId_;
    c_.bound.DealNumber = &dealNumber_;
}

TInstrument* TRepoDlgModel::Instrument() const {
    return dynamic_cast<TInstrument*>(FindItem(wtInstruments, call_.instrumentId));
}

const TSector* TRepoDlgModel::Sector() const {
    const TInstrument* instrument = Instrument();
    return instrument ? instrument->GetSector() : nullptr;
}

int TRepoDlgModel::Dir() const { return c_.bound.Direction ? c_.bound.Direction->ItemIndex() : -1; }

int TRepoDlgModel::Decimals() const {
    const TInstrument* instrument = Instrument();
    return instrument ? instrument->Params.VisualPrecision : 2;
}

void TRepoDlgModel::ApplyView() {
    if (view_) view_->Apply();
}

void TRepoDlgModel::Box(const TCheckFailure& failure) { TellFailure(view_, failure); }

bool TRepoDlgModel::Gone() {
    const bool gone = !Instrument() || (call_.item.objId != 0 && !FindAgain(call_.item.gid, call_.item.objId));
    if (gone) MsgBox(WrongIdText(), "");
    return gone;
}

// ---- the calls

int TRepoDlgModel::Show(const TDlgShow& show) {
    if (show.failed) {
        ReopenAfterRefusal(*show.failed);
        return 2;
    }
    TRepoCall call;
    call.mode = show.mode;
    call.change = show.change;
    call.instrumentId = show.instrumentId;
    call.item = show.mode >= 2 ? show.source : show.item;
    call.reentry = show.reentry;
    return Run(call);
}

void TRepoDlgModel::ReopenAfterRefusal(const TItem& failed) {
    // The refused order's own values are taken now; the dialog shows them
    // once the call that sent the order has returned.
    TRepoCall call;
    call.instrumentId = entryedits::TakeRefusedValues(failed, call_.instrumentId);
    if (call.instrumentId == 0) return;
    call.reentry = true;
    // Until the reopened dialog runs, the feed takes no order: it would
    // fill the controls the refused order's values wait in.
    auto hold = std::make_shared<TEntryBusy::Hold>(busy_);
    if (view_) view_->Post([this, call, hold] { Run(call); });
}

int TRepoDlgModel::Show(const TOrderEntry& entry) {
    TRepoCall call;
    call.instrumentId = entry.instrumentId;
    call.quoteId = entry.quoteId;
    // The instrument's repo command leaves the side the last caller chose.
    if (!entry.keepDirection) presetDir_ = entry.direction;
    call.presetDir = presetDir_;
    call.presetPrice = entry.price;
    call.presetVolume = entry.quantity;
    call.presetTran = entry.transitId;
    call.presetTrdAccId = entry.trdAccId;
    call.presetPledge = entry.repoInstrumentId;
    call.negotiated = entry.negotiated;
    return Run(call);
}

int TRepoDlgModel::Run(const TRepoCall& call) {
    if (running_) return 2;
    const TFlagScope running(running_);
    const TEntryBusy::Hold hold(busy_);
    if (call.instrumentId == 0) throw Exception("NULL pInstrument in TRepoDlg::ShowModal()");
    call_ = call;
    if (Gone()) return 2;
    // A new order starts from a cleared order; a refused one from its own
    // values, which the prototype holds.
    if (call_.mode == 0)
        if (TItem* proto = TItemReg::Prototype(RepoType)) {
            if (call_.reentry) proto->ItemToControls();
            else proto->CopyFrom(nullptr);
        }
    if (!Setup()) return 2;
    if (call_.mode == 2 || call_.mode == 3) ShowDealPrices();

    for (;;)
        if (const std::optional<int> result = RunTurn()) return *result;
}

std::optional<int> TRepoDlgModel::RunTurn() {
    if (c_.bound.MO) c_.bound.MO->SetItemIndex(0);
    ApplyView();
    const int result = view_ ? view_->Exec() : 1;
    // Whatever the mode, the form comes back in a new order's looks; a
    // deal shown again after a failed check keeps them.
    state_["form"].background = entrycolors::ButtonFace;
    Enable("Panel1", true);
    Show("Button1", true);
    if (result != 1) return result;
    if (ViewOnly()) return 1;
    if (Gone()) return 2;
    if (std::optional<TCheckFailure> failure = RunChecks()) {
        Box(*failure);
        if (failure->text == TableChangedText) Setup();
        return std::nullopt;
    }
    // The account (or pledge) is in its variable; a commission in its
    // edit: the deal's caller sends the change.
    if (call_.mode == 2 || call_.mode == 3) return 1;
    return ConfirmAndSend();
}

bool TRepoDlgModel::ViewOnly() const {
    // A view confirms, and so does a deal's commission: its caller sends
    // it. A pledge replacement is checked first.
    if (call_.mode == 0 || call_.change) return false;
    return call_.mode != 2 || !state_.Enabled("ZalogBox") || !state_.Visible("ZalogBox");
}

std::optional<int> TRepoDlgModel::ConfirmAndSend() {
    if (host_.ConfirmOrders() && Confirm() == 2) return std::nullopt;
    const Sent sent = Send();
    if (sent == Sent::NotConnected) Box({TOrderDlgModel::NotConnectedText(), "", false});
    if (sent != Sent::Done) return std::nullopt;
    return 1;
}

// ---- filling the form

bool TRepoDlgModel::Setup() {
    TInstrument* instrument = Instrument();
    if (!instrument) return false;
    const int mode = call_.mode;
    state_.SetCaption("Button2", Str(731));
    state_.SetCaption("Button3", Str(80));
    // The valuation table as it is now is the one the order is entered on.
    pledgeGeneration_ = ValuationGeneration();
    ShowMode(mode);
    entryedits::DirectionHeading(state_, -1);
    const TSector* sector = Sector();
    if (!sector) throw Exception("NULL pSector in TRepoDlg::Setup()");
    const TMarket* market = instrument->GetMarket();
    avtRepo_ = market && market->Kred != 0;
    repoNetting_ = instrument->Params.RepoNetting != 0;
    // A refused order comes back with what the user entered.
    if (call_.reentry) return Reenter();
    ResetEntries(*instrument, mode);
    FillTrdAcc();
    FillFirm();
    SetCaptions(mode);
    const bool firm = ArrangeByKind(mode);
    const bool dates = ArrangeDates(*instrument, mode);
    FillValues(mode);
    ArrangeChange(mode, dates);
    ShowIndexedNominal(*instrument);
    if (avtRepo_) OpenPriceChange();
    if (mode == 1) CalcYield();
    Show("GroupComiss", mode == 3);
    state_.SetCaption("Button1", mode == 3 ? Str(163) : std::string("OK"));
    if (mode == 3) ShowDealCommission();
    DirectionClick();
    if (mode == 0 && view_) view_->Focus(firm ? "Firm" : "TrdAcc", false);
    ApplyView();
    return true;
}

// The form's colour and what may be edited: an order (mode 0) or a deal's view.
void TRepoDlgModel::ShowMode(int mode) {
    if (mode != 0) {
        state_["form"].background = mode == 1 ? entrycolors::Blue : entrycolors::Olive;
        Enable("Panel1", false);
        Show("Button1", false);
        Enable("Direction", false);
        Show("CanChange", true);
        if (c_.bound.CanChange && c_.bound.CanChange->Checked()) {
            Show("Button1", true);
            Enable("Panel1", true);
            Enable("ZalogBox", true);
            for (const char* name : {"Firm", "TrdAcc", "ClosingBox", "OpeningBox", "CurrGrp"}) Enable(name, false);
        }
    } else {
        state_["form"].background = entrycolors::ButtonFace;
        for (const char* name : {"Firm", "TrdAcc", "ClosingBox", "OpeningBox", "Panel1", "Direction", "ZalogBox"})
            Enable(name, true);
        Show("Button1", true);
        Show("CanChange", false);
    }
}

bool TRepoDlgModel::Reenter() {
    DirectionClick();
    Set(c_.bound.CloseVolume, FloatToSpacedText(NumberOf(c_.bound.CloseVolume), 2));
    FillTrdAcc();
    FillFirm();
    if (view_) view_->Focus("Quantity", false);
    ApplyView();
    return true;
}

// A new order starts empty but for the preset transaction and account.
void TRepoDlgModel::ResetEntries(const TInstrument& instrument, int mode) {
    Set(c_.OpeningYield, "");
    const TColumn1* name = instrument.FindCol(2);
    if (!name) throw Exception("NULL pCol in TRepoDlg::Setup()");
    state_.SetCaption("Instrument", name->Text());
    pledges_.clear();
    pledgeIndex_ = -1;
    if (mode == 0) {
        const std::int32_t presetAccount = trdAccId_;
        if (TItem* proto = TItemReg::Prototype(RepoType)) proto->ItemToControls();
        TDirectDlgModel::ResetOrderDlgEdits(host_.Context().OrderDialogs().OrderDlg(), 0);
        if (call_.presetTran != 0) {
            Set(host_.Context().OrderDialogs().OrderDlg().Tran, IntToSpacedText(static_cast<int>(call_.presetTran)));
            trdAccId_ = call_.presetTrdAccId ? static_cast<std::int32_t>(call_.presetTrdAccId) : presetAccount;
        }
        Set(c_.MarketPrice, "");
        Set(c_.bound.ZalogCnt, "0");
        if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(-1);
        for (ITextCtl* edit : {c_.bound.OpenPrice, c_.bound.ClosePrice, c_.bound.Quantity, c_.OpenVolume,
                               c_.bound.CloseVolume, c_.bound.VolContr, c_.bound.Yield})
            Set(edit, "");
        pledgeInstrId_ = 0;
        pledgePrice_ = 0;
    }
}

void TRepoDlgModel::SetCaptions(int mode) {
    state_.SetCaption("form", Str(mode == 0 ? 469 : mode == 1 ? 470 : 513));
    state_.SetCaption("L_Firm", Str(59));
    state_.SetCaption("L_TrdAcc", Str(68));
    state_.SetCaption("OpeningBox", Str(659));
    state_.SetCaption("Direction", Str(493));
    state_.SetCaption("MyDirection", Str(493));
    state_.SetCaption("L_OpenPrice", Str(352));
    state_.SetCaption("L_Quantity", Str(229));
    state_.SetCaption("L_OpenVolume", Str(476));
    state_.SetCaption("L_OpeningYield", Str(373) + ":");
    state_.SetCaption("L_RepoTax", Str(356));
    state_.SetCaption("L_RiskLevel", Str(358));
    state_.SetCaption("L_OpnPrice", Str(352));
    state_.SetCaption("L_MarktPrice", Str(362));
    state_.SetCaption("ClosingBox", Str(660));
    state_.SetCaption("L_CloseDate", Str(355) + " (D/M/YYYY)");
    state_.SetCaption("L_ClosePrice", Str(353));
    state_.SetCaption("L_CloseVolume", Str(477));
    state_.SetCaption("L_Yield", Str(661));
    state_.SetCaption("L_ClsPrice", Str(353));
    state_.SetCaption("L_RealRepoTax", Str(360));
    state_.SetCaption("L_RepoInterval", Str(361));
}

// What an automatic repo and a netting instrument show; true when the firm is chosen.
bool TRepoDlgModel::ArrangeByKind(int mode) {
    if (c_.MyDirection) c_.MyDirection->SetItemIndex(-1);
    // The currency is the base one unless an outside program asks otherwise.
    Enable("CurrGrp", false);
    Show("ZalogBox", false);
    for (const char* name : {"RepoTax", "L_RepoTax", "L_RealRepoTax", "RiskLevel", "L_RiskLevel", "RepoInterval",
                             "L_RepoInterval", "OpnPrice", "L_OpnPrice", "MarktPrice", "L_MarktPrice", "ClsPrice",
                             "L_ClsPrice"})
        Show(name, !avtRepo_);
    Show("RealRepoTax", !avtRepo_ && !repoNetting_);
    if (repoNetting_) {
        Show("RiskLevel", false);
        Show("L_RiskLevel", false);
    }
    Show("SupportKoeff", false);
    Show("L_SupportKoef", false);
    // The volume of the opening leg is VolContr's; its own edit stays hidden.
    Show("OpenVolume", false);
    Show("L_OpenVolume", false);
    Set(c_.OpnPrice, "0");
    Set(c_.MarktPrice, "0");
    Set(c_.ClsPrice, "0");
    if (!avtRepo_ && mode == 0) Set(c_.RepoInterval, "0");
    if (mode == 0) {
        Set(c_.bound.RepoTax, "");
        Set(c_.bound.RiskLevel, "");
    }
    if (!avtRepo_) Show("CanChange", false);
    if (mode != 0) {
        Enable("VolContr", false);
    } else {
        for (const char* name : {"ClosePrice", "Yield", "VolContr", "OpeningYield", "CloseVolume"})
            Enable(name, !avtRepo_);
    }
    const bool firm = (!avtRepo_ || call_.negotiated) && !repoNetting_;
    Show("Firm", firm);
    Show("L_Firm", firm);
    return firm;
}

// The close date and its edits; true when the dates are typed.
bool TRepoDlgModel::ArrangeDates(const TInstrument& instrument, int mode) {
    // The term of an automatic repo fixes the close date.
    int y = 0, m = 0, d = 0;
    if (avtRepo_ || repoNetting_) {
        if (TSession* session = host_.Context().Session()) session->RootGroups.NextWorkingDate(instrument.KredDays, y, m, d);
        if (mode <= 1) SetCloseDate(Packed(y, m, d));
    }
    const bool dates = !avtRepo_ && !repoNetting_;
    for (const char* name : {"Day", "Month", "Year"}) Enable(name, dates);
    Enable("RepoInterval", !repoNetting_);
    for (const char* name : {"Label4", "Label2", "MarketPrice", "Label3", "ZalogCnt"}) Show(name, !repoNetting_);
    Show("OpeningYield", false);
    Show("L_OpeningYield", false);
    return dates;
}

void TRepoDlgModel::FillValues(int mode) {
    if (mode == 0) Prefill();
    if (repoNetting_ || avtRepo_) FillPledges();
    if (call_.presetTran != 0 && pledgeIndex_ >= 0) CalcPledge();
    // The market's chain runs once the order's values are in.
    if (!avtRepo_ && mode != 3) ChainFromMarket();
    // A deal's volumes are its own (the handlers its values would start
    // run here).
    if (mode != 0) {
        CalcPledge();
        if (mode >= 2) CalcVolContr(false);
        CalcCloseVolume(false);
    }
}

// A change of an order edits its account (and the rest of a deal's view).
void TRepoDlgModel::ArrangeChange(int mode, bool dates) {
    if (call_.change) {
        Enable("Panel1", true);
        Enable("TrdAcc", true);
        for (const char* name : {"RepoTax", "OpenPrice", "Direction", "Quantity", "Nins", "Day", "Month", "Year",
                                 "Firm", "RiskLevel", "RepoInterval"})
            Enable(name, false);
        Show("Button1", true);
    } else {
        for (const char* name : {"RepoTax", "OpenPrice", "Direction", "Quantity", "Nins", "Firm", "RiskLevel"})
            Enable(name, mode == 0 || state_.Enabled("ZalogBox"));
        if (dates)
            for (const char* name : {"Month", "Year", "Day", "RepoInterval"}) Enable(name, true);
    }
}

// The nominal indexed by the instrument's rate.
void TRepoDlgModel::ShowIndexedNominal(const TInstrument& instrument) {
    if (instrument.koeff0 > 0 && !avtRepo_) {
        double r = instrument.Kurs / instrument.koeff0;
        const TGroup* group = instrument.GetGroup();
        if (r < 1 && group && group->IndexLess1) r = 1;
        Set(c_.IndNom, FloatToSpacedText(r * instrument.Nominal, 2));
    }
    Show("IndNom", instrument.koeff0 > 0 && !avtRepo_);
    Show("Label44", instrument.koeff0 > 0 && !avtRepo_);
}

// A deal's broker's commission, editable while the deal may still change.
void TRepoDlgModel::ShowDealCommission() {
    state_["GroupComiss"].background = entrycolors::ButtonFace;
    const auto* deal = dynamic_cast<const TDeal*>(FindAgain(call_.item.gid, call_.item.objId));
    const bool closed = deal && deal->State == 6;
    Show("Button1", !closed);
    const auto* account =
        deal ? dynamic_cast<const TTrdAcc*>(FindItem(wtTrdAccounts, deal->TrdAccId)) : nullptr;
    Enable("GroupComiss", deal && !closed && ((account && !account->ReqConfirm) || deal->State == 4));
    // The deal's commission shown as a per cent too.
    focused_.clear();
    ComissionChange();
}

void TRepoDlgModel::Prefill() {
    const TInstrument* instrument = Instrument();
    const auto* line = call_.quoteId && instrument && instrument->QuotGroup
                           ? dynamic_cast<const TQuot*>(instrument->QuotGroup->FindById(call_.quoteId))
                           : nullptr;
    if (line) {
        if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(line->IsBuy() ? 1 : 0);
        Set(c_.bound.OpenPrice, entryedits::QuotedPriceText(*line));
        Set(c_.bound.Quantity, std::to_string(line->GetVolume()));
        return;
    }
    if (call_.presetDir >= -1 && call_.presetDir <= 1 && c_.bound.Direction)
        c_.bound.Direction->SetItemIndex(call_.presetDir);
    if (call_.presetPrice != 0) Set(c_.bound.OpenPrice, instrument->FormatPrice(call_.presetPrice));
    if (call_.presetVolume != 0) Set(c_.bound.Quantity, UIntToSpacedText(call_.presetVolume));
}

void TRepoDlgModel::FillTrdAcc() {
    accounts_.clear();
    accountIndex_ = -1;
    const TInstrument* instrument = Instrument();
    if (!Sector()) throw Exception("NULL pSector in TRepoDlg::FillTrdAcc()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TRepoDlg::FillTrdAcc()");
    const TItemGroup* group = FindGroup(gidTrdAccounts);
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    const bool keep = call_.mode != 0 || call_.presetTran != 0 || call_.reentry;
    for (TItem* item : group->Items()) {
        const auto* account = dynamic_cast<const TTrdAcc*>(item);
        if (!account || account->MarketKind() != market->Kind()) continue;
        accounts_.push_back({account->ObjID, account->AccName});
        if (keep && static_cast<std::int32_t>(account->ObjID) == trdAccId_)
            accountIndex_ = static_cast<int>(accounts_.size()) - 1;
    }
    if (accounts_.size() == 1) accountIndex_ = 0;
    if (accountIndex_ >= 0) trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
}

void TRepoDlgModel::FillFirm() {
    firms_.clear();
    firmIndex_ = -1;
    const TItemGroup* group = FindGroup(gidFirms);
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    for (TItem* firm : group->Items()) {
        firms_.push_back({firm->ObjID, ColTextOr(firm, 2)});
        if (static_cast<std::int32_t>(firm->ObjID) == firmId_) firmIndex_ = static_cast<int>(firms_.size()) - 1;
    }
}

void TRepoDlgModel::FillPledges() {
    pledges_.clear();
    pledgeIndex_ = -1;
    pledgeGeneration_ = ValuationGeneration();
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    pledges_ = repopledge::List(*instrument, CloseDate().value_or(0), host_.TradeDate());
    if (call_.mode == 0 && call_.presetTran == 0) return;
    const std::uint32_t chosen = call_.presetTran ? call_.presetPledge : static_cast<std::uint32_t>(pledgeInstrId_);
    for (std::size_t i = 0; i < pledges_.size(); ++i)
        if (pledges_[i].id == chosen) pledgeIndex_ = static_cast<int>(i);
}

void TRepoDlgModel::TrdAccChange(int index) {
    accountIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
    if (accountIndex_ >= 0) trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
}

void TRepoDlgModel::FirmChange(int index) {
    firmIndex_ = index >= 0 && index < static_cast<int>(firms_.size()) ? index : -1;
    if (firmIndex_ >= 0) firmId_ = static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firmIndex_)].id);
}

void TRepoDlgModel::NinsChange(int index) {
    pledgeIndex_ = index >= 0 && index < static_cast<int>(pledges_.size()) ? index : -1;
    CalcPledge();
    CalcVolContr(true);
    CalcCloseVolume(true);
    ApplyView();
}

void TRepoDlgModel::DirectionClick() {
    const int dir = Dir();
    if (c_.MyDirection) c_.MyDirection->SetItemIndex(dir == 1 ? 0 : 1);
    const int my = c_.MyDirection ? c_.MyDirection->ItemIndex() : 1;
    Show("ZalogBox", repoNetting_ || (avtRepo_ && (my != 0 || call_.mode == 2)));
    const std::uint32_t colour = dir == 0 ? entrycolors::Green : dir == 1 ? entrycolors::Red : entrycolors::WindowText;
    for (const char* name : {"OpenPrice", "VolContr", "Quantity"}) state_[name].color = colour;
    entryedits::DirectionHeading(state_, dir);
    // No side chosen: the heading takes the window's text colour, the
    // instrument's name in white on it as on a side's colour.
    if (dir != 0 && dir != 1) {
        state_["Instrument"].background = colour;
        state_["Instrument"].color = entrycolors::White;
    }
    ApplyView();
}

void TRepoDlgModel::CurrGrpClick() {
    const double p = NumberOf(c_.bound.OpenPrice);
    const std::int64_t q = entryedits::PiecesOf(c_.bound.Quantity);
    if (p != 0 && q != 0) Set(c_.bound.VolContr, FloatToSpacedText(Volume(static_cast<double>(q), p), 2));
}

// ---- dates

void TRepoDlgModel::SetCloseDate(std::int32_t date) {
    Set(c_.bound.Day, std::to_string(date & 0xFF));
    Set(c_.bound.Month, std::to_string((date >> 8) & 0xFF));
    Set(c_.bound.Year, std::to_string(date >> 16));
}

std::optional<std::int32_t> TRepoDlgModel::CloseDate() const {
    if (Empty(c_.bound.Day) || Empty(c_.bound.Month) || Empty(c_.bound.Year)) return std::nullopt;
    if (!GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day)) return std::nullopt;
    return PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day);
}

std::int32_t TRepoDlgModel::OpeningDate() const {
    if (call_.mode == 2 && GoodDate(c_.bound.YearOp, c_.bound.MonthOp, c_.bound.DayOp))
        return PackedDate(c_.bound.YearOp, c_.bound.MonthOp, c_.bound.DayOp);
    return host_.TradeDate();
}

std::optional<int> TRepoDlgModel::Days() const {
    const std::optional<std::int32_t> close = CloseDate();
    if (!close) return std::nullopt;
    std::optional<int> days = repomath::DaysBetween(OpeningDate(), *close);
    if (days && *days == 0 && call_.mode == 0) days = 1;
    return days;
}

// ---- the price chain of an ordinary repo

double TRepoDlgModel::CalcMarketPrice() {
    const TInstrument* instrument = Instrument();
    if (!instrument) {
        Set(c_.MarktPrice, "Wrong price");
        return 0;
    }
    double p = instrument->Spare8;
    Set(c_.MarktPrice, FloatToSpacedText(p, 4));
    if (repoNetting_) {
        Set(c_.MarktPrice, Text(c_.MarketPrice));
        p = NumberOf(c_.MarketPrice);
    }
    return p;
}

double TRepoDlgModel::CalcOpenPrice() {
    if (call_.mode == 2) return NumberOf(c_.bound.OpenPrice);
    const TInstrument* instrument = Instrument();
    const double market = CalcMarketPrice();
    const double open = repomath::RaisedPrice(market, NumberOf(c_.bound.SupportKoeff));
    if (!instrument || !std::isfinite(open)) {
        Set(c_.OpnPrice, "Wrong price");
        return 0;
    }
    // Shown with the instrument's decimals, sent as computed: the real rate
    // shows what the close price's rounding makes of it.
    Set(c_.OpnPrice, instrument->FormatPrice(open));
    Set(c_.bound.OpenPrice, Plain(open));
    CalcVolContr(false);
    return open;
}

double TRepoDlgModel::CalcClosePrice() {
    if (!CloseDate() && (Empty(c_.bound.Day) || Empty(c_.bound.Month) || Empty(c_.bound.Year))) return 0;
    if (call_.mode == 2) return NumberOf(c_.bound.ClosePrice);
    const TInstrument* instrument = Instrument();
    const double open = CalcOpenPrice();
    const std::optional<int> days = Days();
    if (!instrument || !days) {
        Set(c_.ClsPrice, "Wrong price");
        return 0;
    }
    const double close =
        repomath::ClosePrice(open, NumberOf(c_.bound.RepoTax), *days, repomath::Basis(host_.TradeDate()), Decimals());
    Set(c_.ClsPrice, instrument->FormatPrice(close));
    Set(c_.bound.ClosePrice, instrument->FormatPrice(close));
    // What a typed close price changes follows the computed one too: its
    // volume and the yield (the edits' own handlers do not run for a
    // program's write).
    ClosePriceChange();
    return close;
}

double TRepoDlgModel::CalcRealRepoTax() {
    if (Empty(c_.bound.Day) || Empty(c_.bound.Month) || Empty(c_.bound.Year)) return 0;
    const double open = CalcOpenPrice();
    const double close = CalcClosePrice();
    const std::optional<int> days = Days();
    const std::optional<double> rate =
        days ? repomath::RealRate(open, close, *days, repomath::Basis(host_.TradeDate())) : std::nullopt;
    if (!rate) {
        Set(c_.RealRepoTax, "Wrong tax");
        return 0;
    }
    Set(c_.RealRepoTax, FloatToSpacedText(*rate, 6));
    return *rate;
}

void TRepoDlgModel::CalcRepoInterval() {
    if (Empty(c_.bound.Day) || Empty(c_.bound.Month) || Empty(c_.bound.Year)) return;
    const std::optional<int> days = Days();
    if (!days) {
        Set(c_.RealRepoTax, "Wrong date");
        return;
    }
    Set(c_.RepoInterval, std::to_string(*days));
}

void TRepoDlgModel::DatesFromInterval() {
    // The term is the whole number the text starts with, as C reads one.
    const std::optional<std::int32_t> date = repomath::AddDays(OpeningDate(), DecimalToLong(Text(c_.RepoInterval)));
    if (!date) {
        Set(c_.RealRepoTax, "Wrong date");
        return;
    }
    SetCloseDate(*date);
}

void TRepoDlgModel::ChainFromMarket() {
    if (avtRepo_) return;
    ChainToRealRate();
    // Last, so that a close date that cannot be built is what the real
    // rate's field tells.
    CalcRepoInterval();
}

void TRepoDlgModel::ChainToRealRate() {
    if (avtRepo_) return;
    CalcMarketPrice();
    CalcOpenPrice();
    CalcClosePrice();
    CalcRealRepoTax();
}

// ---- volumes, yield, pledge

double TRepoDlgModel::Volume(double quantity, double price) const {
    const TInstrument* instrument = Instrument();
    if (!instrument) return 0;
    // The volume of a quantity typed with a minus carries the minus: its
    // bits read as a count of pieces would give a volume of thousands of
    // millions of them.
    const auto q = static_cast<std::uint32_t>(std::fabs(quantity));
    const int currency = c_.bound.CurrGrp ? c_.bound.CurrGrp->ItemIndex() : 0;
    const double volume = currency == 1 ? instrument->CalcRateVolume(q, price) : instrument->CalcDirtyVolume(q, price);
    return quantity < 0 ? -volume : volume;
}

void TRepoDlgModel::CalcVolContr(bool pledgeChanged) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    const std::int64_t q = entryedits::PiecesOf(c_.bound.Quantity);
    if (avtRepo_) {
        if (Text(c_.bound.ZalogCnt) == "0") {
            const double factor = repomath::ContractFactor(instrument->KorrSwiftCnt, instrument->Params.SwiftDiv);
            Set(c_.bound.VolContr, FloatToSpacedText(factor * static_cast<double>(q) * instrument->Params.Atom, 2));
            return;
        }
        std::int64_t count = entryedits::PiecesOf(c_.bound.ZalogCnt);
        double price = pledgePrice_;
        // A deal shown has its own pledge: the one its obligation holds now.
        if (const std::optional<TDealPledge> deal = pledgeChanged ? std::nullopt : ShownDealPledge()) {
            count = deal->count;
            price = deal->price;
            // An obligation's count values the volume only; the count edit
            // keeps the deal's pledge as the deal names it.
            if (deal->ofDeal) Set(c_.bound.ZalogCnt, PiecesText(count));
        }
        Set(c_.bound.VolContr, FloatToSpacedText(static_cast<double>(count) * price, 2));
        return;
    }
    const double price = NumberOf(c_.OpnPrice);
    if (price == 0 || q == 0) return;
    Set(c_.bound.VolContr, FloatToSpacedText(Volume(static_cast<double>(q), price), 2));
}

void TRepoDlgModel::CalcCloseVolume(bool pledgeChanged) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    if (avtRepo_) {
        const std::optional<std::int32_t> close = CloseDate();
        std::optional<int> days = close ? repomath::DaysBetween(host_.TradeDate(), *close) : std::nullopt;
        if (!days) {
            Set(c_.bound.CloseVolume, "");
            return;
        }
        if (*days == 0) days = 1;
        if (Text(c_.bound.ZalogCnt) == "0") {
            Set(c_.bound.CloseVolume, Text(c_.bound.VolContr));
            return;
        }
        const double unit = repomath::PledgeUnitClose(pledgePrice_, NumberOf(c_.bound.OpenPrice), *days);
        double volume = unit * static_cast<double>(entryedits::PiecesOf(c_.bound.ZalogCnt));
        if (const std::optional<TDealPledge> deal = pledgeChanged ? std::nullopt : ShownDealPledge())
            volume = deal->closeVolume ? *deal->closeVolume : unit * static_cast<double>(deal->count);
        Set(c_.bound.CloseVolume, FloatToSpacedText(volume, 2));
        return;
    }
    // The closing leg's volume is the contract's: the quantity at the close price.
    const double close = NumberOf(c_.ClsPrice);
    const std::int64_t q = entryedits::PiecesOf(c_.bound.Quantity);
    if (close == 0 || q == 0) return;
    const double factor = repomath::ContractFactor(instrument->KorrSwiftCnt, instrument->Params.SwiftDiv);
    Set(c_.bound.CloseVolume, FloatToSpacedText(factor * static_cast<double>(q) * close, 2));
}

void TRepoDlgModel::CalcYield() {
    if (Empty(c_.bound.Day) || Empty(c_.bound.Month) || Empty(c_.bound.Year)) return;
    if (avtRepo_) {
        Set(c_.bound.Yield, FloatToSpacedText(NumberOf(c_.bound.OpenPrice), 4) + " %");
        return;
    }
    // Outside a new order the term starts on the deal's opening date; one
    // that cannot be built gives no yield.
    if (call_.mode != 0 && !GoodDate(c_.bound.YearOp, c_.bound.MonthOp, c_.bound.DayOp)) {
        Set(c_.bound.Yield, "");
        return;
    }
    const std::int32_t start =
        call_.mode == 0 ? host_.TradeDate() : PackedDate(c_.bound.YearOp, c_.bound.MonthOp, c_.bound.DayOp);
    const std::optional<std::int32_t> close = CloseDate();
    const std::optional<int> days = close ? repomath::DaysBetween(start, *close) : std::nullopt;
    const double open = NumberOf(call_.mode == 2 ? c_.bound.RepoOpenPrice : c_.bound.OpenPrice);
    const double closePrice = NumberOf(c_.bound.ClosePrice);
    const std::optional<double> yield =
        days && open >= 0 && closePrice >= 0 ? repomath::Yield(open, closePrice, *days) : std::nullopt;
    Set(c_.bound.Yield, yield ? FloatToSpacedText(*yield, 4) + " %" : std::string());
}

bool TRepoDlgModel::PledgeFails(const std::string& text, bool keepChosen) {
    Set(c_.MarketPrice, text);
    Set(c_.bound.ZalogCnt, "0");
    if (!keepChosen) pledgeInstrId_ = 0;
    pledgePrice_ = 0;
    return false;
}

bool TRepoDlgModel::CalcPledge() {
    // With nothing chosen, a deal's account change keeps the deal's pledge.
    if (pledgeIndex_ < 0 || pledgeIndex_ >= static_cast<int>(pledges_.size()))
        return PledgeFails("Wrong instrument", call_.change);
    const TInstrument* instrument = Instrument();
    if (!instrument) return PledgeFails("Wrong instrument");
    const std::uint32_t id = pledges_[static_cast<std::size_t>(pledgeIndex_)].id;
    const repopledge::TValue v =
        repopledge::Value(*instrument, id, repoNetting_, CloseDate().value_or(0), entryedits::PiecesOf(c_.bound.Quantity),
                          repopledge::TermRule::WayExempts, repopledge::AmountRule::Exact);
    if (!v.valued) return PledgeFails(v.marketPrice);
    Set(c_.MarketPrice, FloatToSpacedText(v.price, 4));
    // A netting instrument's prices follow the valuation, also one of 0.
    if (repoNetting_) {
        CalcMarketPrice();
        CalcOpenPrice();
        CalcClosePrice();
        CalcRealRepoTax();
        CalcRepoInterval();
    }
    if (!v.ok) return PledgeFails(v.marketPrice);
    Set(c_.bound.ZalogCnt, PiecesText(v.count));
    pledgeInstrId_ = static_cast<std::int32_t>(id);
    pledgePrice_ = v.price;
    return true;
}

std::optional<TRepoDlgModel::TDealPledge> TRepoDlgModel::ShownDealPledge() const {
    if (call_.mode != 2 && call_.mode != 3) return std::nullopt;
    const TTradingLists* lists = host_.Context().TradingLists();
    if (!lists || dealNumber_ == 0) return std::nullopt;
    if (const TRepoInfo* info = lists->FindRepoInfoByDeal(call_.instrumentId, dealNumber_))
        return TDealPledge{info->CollQuantity, info->CollOpenPrice, info->CloseVolume};
    const auto* deal = dynamic_cast<const TRepoDeal*>(
        lists->FindDeal(call_.instrumentId, static_cast<std::uint32_t>(dealNumber_)));
    if (!deal) return std::nullopt;
    // The deal holds the count; a piece is valued as the pledge is now.
    return TDealPledge{deal->KCnt, pledgePrice_, std::nullopt, true};
}

void TRepoDlgModel::ShowDealPrices() {
    // A deal's prices are its own, not ones computed from today's market:
    // the opening price it was made at and its closing price.
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    const std::string open = instrument->FormatPrice(NumberOf(c_.bound.RepoOpenPrice));
    if (call_.mode == 2) Set(c_.bound.OpenPrice, open);
    Set(c_.OpnPrice, open);
    Set(c_.ClsPrice, instrument->FormatPrice(NumberOf(c_.bound.ClosePrice)));
    // Its money as money is shown everywhere, its prices as the instrument's.
    if (!Empty(c_.bound.ClosePrice)) Set(c_.bound.ClosePrice, instrument->FormatPrice(NumberOf(c_.bound.ClosePrice)));
    for (ITextCtl* volume : {c_.bound.VolContr, c_.bound.CloseVolume})
        if (!Empty(volume)) Set(volume, FloatToSpacedText(NumberOf(volume), 2));
    CalcRepoInterval();
    ApplyView();
}

// ---- the broker's commission of a deal

commission::TEdits TRepoDlgModel::CommissionEdits() const { return {c_.bound.Comission, c_.ComissPrc}; }

double TRepoDlgModel::CommissionBase() const {
    // A closing deal's commission is of the money that closes the repo.
    const auto* deal = dynamic_cast<const TRepoDeal*>(FindAgain(call_.item.gid, call_.item.objId));
    const bool closing = deal && deal->IsClose != 0;
    return RoundPrice(NumberOf(closing ? c_.bound.CloseVolume : c_.bound.VolContr), 2);
}

void TRepoDlgModel::ComissionChange() {
    if (!Instrument()) return;
    commission::MoneyChanged(CommissionEdits(), CommissionBase(), focused_);
}

void TRepoDlgModel::ComissPrcChange() {
    if (!Instrument()) return;
    commission::PercentChanged(CommissionEdits(), CommissionBase(), focused_);
}

void TRepoDlgModel::StepComissKzt(bool up) {
    if (!Instrument()) return;
    focused_ = commission::StepMoney(CommissionEdits(), CommissionBase(), up, true);
}

void TRepoDlgModel::StepComissPrc(bool up) {
    if (!Instrument()) return;
    focused_ = commission::StepPercent(CommissionEdits(), CommissionBase(), up, true, true);
}

void TRepoDlgModel::ComissEnter(ITextCtl* edit) { commission::Enter(edit); }

void TRepoDlgModel::ComissPrcExit() { commission::Exit(c_.ComissPrc, 4, true); }

void TRepoDlgModel::ComissionExit() { commission::Exit(c_.bound.Comission, 2, true); }

// ---- the change handlers

void TRepoDlgModel::OpenPriceChange() {
    if (avtRepo_) Set(c_.bound.ClosePrice, Text(c_.bound.OpenPrice));
    if (call_.mode >= 2) return;
    CalcVolContr(false);
    CalcYield();
    if (avtRepo_) return;
    const double price = NumberOf(c_.OpnPrice);
    const std::int64_t q = entryedits::PiecesOf(c_.bound.Quantity);
    if (price != 0 && q != 0) Set(c_.bound.VolContr, FloatToSpacedText(Volume(static_cast<double>(q), price), 2));
    CalcClosePrice();
}

// The rate edit shares the open price's handler.
void TRepoDlgModel::RepoTaxChange() { OpenPriceChange(); }

void TRepoDlgModel::SupportKoeffChange() {
    if (call_.mode == 2) return;
    if (BadNumberText(Text(c_.bound.SupportKoeff), true, true)) {
        Box(TCheckFailure{Str(771), call_.mode == 0 ? "SupportKoeff" : "", true});
        return;
    }
    if (!avtRepo_) CalcOpenPrice();
}

void TRepoDlgModel::ClosePriceChange() {
    CalcCloseVolume(false);
    CalcYield();
}

void TRepoDlgModel::QuantityChange() {
    // The pledge follows the quantity, shown or not: the volumes count it.
    CalcPledge();
    CalcVolContr(false);
    CalcCloseVolume(false);
    if (!avtRepo_) {
        const double price = NumberOf(c_.OpnPrice);
        const std::int64_t q = entryedits::PiecesOf(c_.bound.Quantity);
        if (price != 0 && q != 0) Set(c_.bound.VolContr, FloatToSpacedText(Volume(static_cast<double>(q), price), 2));
    }
}

void TRepoDlgModel::DayChange() {
    if (call_.mode == 2) return;
    CalcYield();
    ChainFromMarket();
    // The focus moves on only from the edit the user types into.
    const std::string day = Text(c_.bound.Day);
    if (call_.mode == 0 && Focused("Day") && view_ && (day.size() >= 2 || TextToInt(day) > 3))
        view_->Focus("Month", false);
}

void TRepoDlgModel::MonthChange() {
    if (call_.mode == 2) return;
    CalcYield();
    ChainFromMarket();
    const std::string month = Text(c_.bound.Month);
    if (call_.mode == 0 && Focused("Month") && view_ && (month.size() >= 2 || TextToInt(month) > 1))
        view_->Focus("Year", false);
}

void TRepoDlgModel::YearChange() {
    if (call_.mode == 2) return;
    CalcYield();
    ChainFromMarket();
}

void TRepoDlgModel::DateExit() { ChainFromMarket(); }

void TRepoDlgModel::RepoIntervalChange() {
    if (Focused("RepoInterval")) DatesFromInterval();
}

// ---- entering and leaving the edits

void TRepoDlgModel::TrimEnter(ITextCtl* edit) {
    const std::string text = Text(edit);
    if (!BadNumberText(text, true, false)) Set(edit, Plain(TextToFloat(text)));
}

void TRepoDlgModel::OpenPriceEnter() {
    if (avtRepo_) TrimEnter(c_.bound.OpenPrice);
}

void TRepoDlgModel::ClosePriceEnter() { TrimEnter(c_.bound.ClosePrice); }

void TRepoDlgModel::RepoTaxEnter() {
    TrimEnter(c_.bound.RepoTax);
    ChainToRealRate();
}

void TRepoDlgModel::QuantityEnter() {
    if (const std::optional<std::int64_t> q = QuantityOf(c_.bound.Quantity)) Set(c_.bound.Quantity, PlainInt(*q, true));
}

std::optional<TCheckFailure> TRepoDlgModel::CheckPriceEdit(ITextCtl* edit, const char* name, bool minus) {
    const std::optional<double> value = TypedNumber(Text(edit), true, minus);
    if (!value) return TCheckFailure{Str(768), call_.mode == 0 ? name : "", true};
    // A price of the base currency is shown with the instrument's decimals.
    const int currency = c_.bound.CurrGrp ? c_.bound.CurrGrp->ItemIndex() : 0;
    if (currency == 0)
        if (const TInstrument* instrument = Instrument()) Set(edit, instrument->FormatPrice(*value));
    return std::nullopt;
}

std::optional<TCheckFailure> TRepoDlgModel::OpenPriceExit() {
    return CheckPriceEdit(c_.bound.OpenPrice, "OpenPrice", false);
}

std::optional<TCheckFailure> TRepoDlgModel::ClosePriceExit() {
    return CheckPriceEdit(c_.bound.ClosePrice, "ClosePrice", false);
}

std::optional<TCheckFailure> TRepoDlgModel::QuantityExit() {
    const std::optional<std::int64_t> q = QuantityOf(c_.bound.Quantity);
    if (!q) return TCheckFailure{Str(774), call_.mode == 0 ? "Quantity" : "", true};
    Set(c_.bound.Quantity, PiecesText(*q));
    return std::nullopt;
}

std::optional<TCheckFailure> TRepoDlgModel::RepoTaxExit() {
    // The prices follow whatever the rate's edit holds, told wrong or not.
    std::optional<TCheckFailure> failure = CheckPriceEdit(c_.bound.RepoTax, "RepoTax", true);
    ChainToRealRate();
    return failure;
}

std::optional<TCheckFailure> TRepoDlgModel::RiskLevelExit() {
    return CheckPriceEdit(c_.bound.RiskLevel, "RiskLevel", false);
}

std::optional<TCheckFailure> TRepoDlgModel::SupportKoeffExit() {
    return CheckPriceEdit(c_.bound.SupportKoeff, "SupportKoeff", true);
}

// ---- the checks at OK

std::optional<TCheckFailure> TRepoDlgModel::RunChecks() {
    const TInstrument* instrument = Instrument();
    if (!instrument) return TCheckFailure{WrongIdText(), "", false};
    // Choosing another account of a deal: the deal's values stand, only the
    // account is asked for.
    if (call_.mode == 2 && call_.change) return CheckAccountChange();
    // A pledge replacement of a deal: only the pledge.
    if (call_.mode == 2) return CheckPledgeReplacement();
    if (call_.mode == 3) return std::nullopt;
    if (auto failure = CheckPrices(*instrument)) return failure;
    if (auto failure = CheckQuantityAndSides(*instrument)) return failure;
    if (auto failure = CheckCloseAndPledge()) return failure;
    return CheckRates();
}

std::optional<TCheckFailure> TRepoDlgModel::CheckAccountChange() {
    if (accountIndex_ < 0) return TCheckFailure{Str(759), "TrdAcc", false};
    trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
    return std::nullopt;
}

std::optional<TCheckFailure> TRepoDlgModel::CheckPledgeReplacement() {
    if (!CalcPledge()) return TCheckFailure{WrongPledgeText, "Nins", false};
    return std::nullopt;
}

std::optional<TCheckFailure> TRepoDlgModel::CheckPrices(const TInstrument& instrument) {
    const int vp = instrument.Params.VisualPrecision;
    const int currency = c_.bound.CurrGrp ? c_.bound.CurrGrp->ItemIndex() : 0;
    // A price of the base currency is kept to four decimals, or to the
    // instrument's own when it shows more: its own close price must pass.
    const int allowed = currency == 1 ? vp : std::max(4, vp);
    if (Dir() < 0) return TCheckFailure{Str(745), "Direction", false};
    const std::optional<double> open = TypedNumber(Text(c_.bound.OpenPrice), true, false);
    if (!open) return TCheckFailure{Str(768), "OpenPrice", true};
    Set(c_.bound.OpenPrice, Plain(*open));
    if (avtRepo_ && TooManyDecimals(Text(c_.bound.OpenPrice), allowed)) return TCheckFailure{Str(768), "OpenPrice", true};
    if (avtRepo_ && *open == 0) return TCheckFailure{Str(762), "OpenPrice", false};
    if (!avtRepo_ && NumberOf(c_.OpnPrice) == 0) return TCheckFailure{Str(762), "", false};
    const std::optional<double> close = TypedNumber(Text(c_.bound.ClosePrice), true, false);
    if (!close) return TCheckFailure{Str(768), "ClosePrice", true};
    Set(c_.bound.ClosePrice, Plain(*close));
    if (TooManyDecimals(Text(c_.bound.ClosePrice), allowed)) return TCheckFailure{Str(768), "ClosePrice", true};
    if (avtRepo_ && *close == 0) return TCheckFailure{Str(762), "ClosePrice", false};
    return std::nullopt;
}

std::optional<TCheckFailure> TRepoDlgModel::CheckQuantityAndSides(const TInstrument& instrument) {
    const std::optional<std::int64_t> quantity = QuantityOf(c_.bound.Quantity);
    // The multiple is judged on the number the text starts with, before the
    // text itself is judged.
    const auto nominal = static_cast<std::int64_t>(std::trunc(instrument.Nominal));
    if (nominal != 0 && TextToInt(Text(c_.bound.Quantity)) % nominal != 0)
        return TCheckFailure{"Количество не кратно номиналу", "Quantity", false};
    if (!quantity) return TCheckFailure{Str(774), "Quantity", true};
    Set(c_.bound.Quantity, PlainInt(*quantity, false));
    if (*quantity == 0) return TCheckFailure{Str(763), "Quantity", false};
    if (accountIndex_ < 0) return TCheckFailure{Str(759), "TrdAcc", false};
    trdAccId_ = static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
    if (state_.Visible("Firm")) {
        if (firmIndex_ < 0) return TCheckFailure{Str(741), "Firm", false};
        firmId_ = static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firmIndex_)].id);
    } else {
        firmId_ = 0;
    }
    return std::nullopt;
}

std::optional<TCheckFailure> TRepoDlgModel::CheckCloseAndPledge() {
    if (!GoodDate(c_.bound.Year, c_.bound.Month, c_.bound.Day, host_.TradeDate()))
        return TCheckFailure{Str(766), "", false};
    if (avtRepo_) {
        CalcYield();
        if (Empty(c_.bound.Yield)) return TCheckFailure{Str(766), "Day", true};
    }
    // The pledge is sent only while its box is shown.
    if (state_.Visible("ZalogBox")) {
        if (!CalcPledge()) return TCheckFailure{WrongPledgeText, "Nins", false};
    } else {
        pledgeInstrId_ = 0;
        Set(c_.bound.ZalogCnt, "0");
    }
    if (ValuationGeneration() != pledgeGeneration_) return TCheckFailure{TableChangedText, "", false};
    return std::nullopt;
}

std::optional<TCheckFailure> TRepoDlgModel::CheckRates() {
    // The rates, read as typed numbers (blanks among the digits skipped, a
    // comma or a letter refused), each with its own message; a rate the
    // order needs may not be left empty.
    const auto ranged = [&](ITextCtl* edit, double low, bool emptyAllowed, int message,
                            const char* name) -> std::optional<TCheckFailure> {
        const std::string text = Text(edit);
        if (text.empty()) {
            if (emptyAllowed) return std::nullopt;
            return TCheckFailure{Str(message), name, true};
        }
        const std::optional<double> v = TypedNumber(text, true, low < 0);
        if (!v || *v < low || *v > 99.99) return TCheckFailure{Str(message), name, true};
        Set(edit, Plain(*v));
        return std::nullopt;
    };
    if (auto f = ranged(c_.bound.RepoTax, -99.99, avtRepo_, 769, "RepoTax")) return f;
    if (auto f = ranged(c_.bound.RiskLevel, 0, repoNetting_ || avtRepo_, 770, "RiskLevel")) return f;
    if (auto f = ranged(c_.bound.SupportKoeff, -99.99, true, 771, "SupportKoeff")) return f;
    if (!avtRepo_ && PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day) <= host_.TradeDate())
        return TCheckFailure{Str(766), "Day", false};
    return std::nullopt;
}

// ---- confirmation, sending, saving

int TRepoDlgModel::Confirm() {
    const TInstrument* instrument = Instrument();
    const std::string quantity = Text(c_.bound.Quantity);
    Set(c_.bound.Quantity, PiecesText(entryedits::PiecesOf(c_.bound.Quantity)));
    std::vector<const char*> bold{"OpenPrice", "OpnPrice", "ClosePrice", "Quantity", "Yield",
                                  "TrdAcc",    "Firm",     "Nins",       "MarketPrice"};
    if (!Empty(c_.bound.Day)) bold.insert(bold.end(), {"Day", "Month", "Year"});
    for (const char* name : bold) {
        state_[name].bold = true;
        state_[name].background = entrycolors::InfoBackground;
    }
    const std::uint32_t colour = state_.Get("Instrument").background.value_or(entrycolors::ButtonFace);
    confirm_["form"].background = colour;
    confirm_["t_error"].background = colour;
    // No price band holds a repo order: its confirmation warns of none.
    confirm_.SetCaption("t_error", "");
    confirm_.SetCaption("form", Str(710));
    confirm_.SetCaption("l_instr", state_.Caption("Instrument"));
    confirm_.SetCaption("l_sell_buy", Str(Dir() == 0 ? 243 : 244));
    confirm_.SetCaption("l_price", Str(352) + (instrument ? instrument->FormatPrice(NumberOf(c_.bound.OpenPrice)) : ""));
    confirm_.SetCaption("l_quantity", Str(501) + Text(c_.bound.Quantity));
    confirm_.SetCaption("l_volume", Str(443) + ": " + Text(c_.bound.VolContr));
    confirm_.Enable("OKBtn", true);
    confirm_.SetCaption("OKBtn", state_.Caption("Button1"));
    confirm_.SetCaption("CancelBtn", state_.Caption("Button2"));
    ApplyView();
    const int result = view_ ? view_->Confirm() : 1;
    Set(c_.bound.Quantity, quantity);
    for (const char* name : bold) {
        state_[name].bold = false;
        state_[name].background = entrycolors::White;
    }
    ApplyView();
    return result;
}

TRepoDlgModel::Sent TRepoDlgModel::Send() {
    TInstrument* instrument = Instrument();
    if (!instrument || !instrument->OrderGroup) throw Exception("Wrong GrpID in TRepoDlg::ShowModal()");
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    if (!host_.OrdersToFile() && (!host_.LoggedIn() || !protocol)) return Sent::NotConnected;
    // 9: the edits as plain numbers.
    Set(c_.bound.OpenPrice, Plain(NumberOf(c_.bound.OpenPrice)));
    Set(c_.bound.ClosePrice, Plain(NumberOf(c_.bound.ClosePrice)));
    Set(c_.bound.VolContr, Plain(NumberOf(c_.bound.VolContr)));
    Set(c_.bound.CloseVolume, Plain(NumberOf(c_.bound.CloseVolume)));
    Set(c_.bound.Quantity, PlainInt(entryedits::PiecesOf(c_.bound.Quantity), false));
    Set(c_.bound.ZalogCnt, PlainInt(entryedits::PiecesOf(c_.bound.ZalogCnt), false));
    // 11: a transit order's number travels in the order dialog's edit.
    if (call_.presetTran != 0) Set(host_.Context().OrderDialogs().OrderDlg().Tran, std::to_string(call_.presetTran));
    TItemPtr order = TItemReg::NewItem(RepoType, 0, instrument->OrderGroup);
    if (!order) throw Exception("Wrong ObjType in TRepoDlg::ShowModal()");
    order->ControlsToItem();
    // The record names what was sent, whatever the wait for the answer
    // does to the controls.
    TTradeLogRecord record;
    record.kind = tlCreateRepoOrder;
    record.direction = static_cast<std::int8_t>(Dir());
    record.instrument = state_.Caption("Instrument");
    record.account = accountIndex_ >= 0 ? accounts_[static_cast<std::size_t>(accountIndex_)].name : std::string();
    record.quantity = Text(c_.bound.Quantity);
    record.price = Text(c_.bound.OpenPrice);
    record.firmWith = firmIndex_ >= 0 && state_.Visible("Firm")
                          ? firms_[static_cast<std::size_t>(firmIndex_)].name
                          : std::string();
    record.closeDate = PackedDate(c_.bound.Year, c_.bound.Month, c_.bound.Day);
    record.closePrice = Text(c_.bound.ClosePrice);
    if (host_.OrdersToFile()) {
        if (!SaveOrderToFile(*order)) return Sent::Failed;
    } else {
        TCreateRequest request;
        request.repo = true;
        if (!protocol->ProcCrtAction(std::move(order), request)) return Sent::NotConnected;
    }
    host_.Context().OrderHost().WriteTradeLog(record);
    return Sent::Done;
}

bool TRepoDlgModel::SaveOrderToFile(const TItem& item) {
    const auto& order = dynamic_cast<const TRepoOrder&>(item);
    SavedOrderRecord r = SavedOrderHead(
        Instrument(), host_, accountIndex_ >= 0 ? accounts_[static_cast<std::size_t>(accountIndex_)].name : std::string());
    PutOrderFields(r, order, 2);
    const TItem* firm = order.ToFirmId ? FindItem(wtFirms, order.ToFirmId) : nullptr;
    PutRecordText(r.firm, sizeof r.firm, order.ToFirmId == 0 ? std::string("---") : ColTextOr(firm, 2));
    r.currency = static_cast<std::uint8_t>(order.CurrGrp);
    r.closePrice = order.ClosePrice;
    r.closeDate = order.CloseDate;
    r.pledgeId = order.CollInstrId;
    r.pledgeCount = order.ZalogCnt;
    r.repoRate = order.RepoTax;
    r.riskLevel = order.RiskLevel;
    return SaveOrderRecord(host_, r);
}

// ---- the trade library's entry

namespace {

// A request no order could be made of, whatever the market holds.
std::optional<std::int32_t> MalformedExternRepo(const TExternRepo& r) {
    if (r.quantity <= 0 || r.quantity > 4294967295LL) return esZeroQuantity;
    if (!std::isfinite(r.price) || !std::isfinite(r.repoTax) || !std::isfinite(r.supportKoeff) ||
        !std::isfinite(r.riskLevel))
        return esZeroQuantity;
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> TRepoDlgModel::PutExternOrder(const TExternRepo& r) {
    // An outside order that comes while the dialog is open is refused
    // rather than mixed with the user's input.
    if (running_) return esNotCarriedOut;
    const TEntryBusy::Hold hold(busy_);
    if (auto refused = MalformedExternRepo(r)) return refused;
    try {
        // Nothing of the dialog's last call travels with an outside order:
        // a call of its own, from a cleared order.
        call_ = TRepoCall{};
        call_.instrumentId = r.instrumentId;
        TInstrument* instrument = Instrument();
        if (!instrument) return 2000;
        if (TItem* proto = TItemReg::Prototype(RepoType)) proto->CopyFrom(nullptr);
        trdAccId_ = firmId_ = answeredId_ = pledgeInstrId_ = dealPledgeId_ = dealNumber_ = 0;
        Setup();
        // A rate of 0 on an automatic-repo market, or no quantity, is
        // refused before anything else of the request is looked at.
        if (avtRepo_ && Fix4Equal(r.price, 0)) return esZeroQuantity;
        if (auto refused = TakeExternEntries(r, *instrument)) return refused;
        // Whatever else the server would refuse (a close date, a rate, a
        // pledge that does not value) is the server's to answer.
        if (!avtRepo_) TakeExternCloseDate(r);
        CalcVolContr(false);
        CalcCloseVolume(false);
        // Every order that gets this far is in the system log, with the
        // repo rate asked, whatever becomes of its counterparty.
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.15g", r.repoTax);
        WriteLog(std::string("Extern repo-order (") + (r.direction == 0 ? "Buy " : "Sell ") + instrument->Name() + ", " +
                 rate + ", " + std::to_string(r.quantity) + ")");
        if (auto refused = TakeExternFirm(r)) return refused;
        return SendExternOrder(*instrument, r.key);
    } catch (const std::exception& e) {
        WriteLog(std::string("Extern repo-order not carried out: ") + e.what());
        return esNotCarriedOut;
    }
}

std::optional<std::int32_t> TRepoDlgModel::TakeExternEntries(const TExternRepo& r, const TInstrument& instrument) {
    TDirectDlgModel::ResetOrderDlgEdits(host_.Context().OrderDialogs().OrderDlg(), r.key);
    const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                      [&](const TAccountEntry& e) { return e.name == r.account; });
    if (account == accounts_.end()) return esNoAccount;
    accountIndex_ = static_cast<int>(account - accounts_.begin());
    trdAccId_ = static_cast<std::int32_t>(account->id);
    // The side and the currency each a box of two choices: any other value
    // than 0 is the second.
    if (c_.bound.CurrGrp) c_.bound.CurrGrp->SetItemIndex(entryedits::TwoChoiceIndex(r.currency));
    // The pledge named is chosen whatever the direction; only a buy of an
    // automatic repo needs one.
    const auto pledge =
        std::find_if(pledges_.begin(), pledges_.end(), [&](const TAccountEntry& e) { return e.id == r.pledgeId; });
    pledgeIndex_ = pledge == pledges_.end() ? -1 : static_cast<int>(pledge - pledges_.begin());
    if (avtRepo_ && pledgeIndex_ < 0 && r.direction == 0) return esNoPledge;
    if (c_.bound.MO) c_.bound.MO->SetItemIndex(1);
    if (c_.bound.Direction) c_.bound.Direction->SetItemIndex(entryedits::TwoChoiceIndex(r.direction));
    DirectionClick();
    // Each rate written as the instrument shows a price and taken back
    // plain; the price of an automatic repo is its rate, another repo's
    // comes from the market.
    const auto shown = [&instrument](double v) { return Plain(TextToFloat(instrument.FormatPrice(v))); };
    Set(c_.bound.RepoTax, shown(r.repoTax));
    Set(c_.bound.SupportKoeff, shown(r.supportKoeff));
    Set(c_.bound.RiskLevel, shown(r.riskLevel));
    if (avtRepo_) Set(c_.bound.OpenPrice, shown(r.price));
    else CalcOpenPrice();
    OpenPriceChange();
    Set(c_.bound.Quantity, PlainInt(r.quantity, false));
    QuantityChange();
    Set(c_.bound.Fiz, std::to_string(r.clientId));
    Set(c_.bound.Ord, std::to_string(r.key));
    return std::nullopt;
}

void TRepoDlgModel::TakeExternCloseDate(const TExternRepo& r) {
    // The close date as asked: the market's chain computes the prices to it.
    SetCloseDate(r.closeDate);
    CalcYield();
    ChainFromMarket();
}

std::optional<std::int32_t> TRepoDlgModel::TakeExternFirm(const TExternRepo& r) {
    // The firm of that name is the counterparty, on any market; without
    // one only an automatic repo goes out.
    const auto firm =
        std::find_if(firms_.begin(), firms_.end(), [&](const TAccountEntry& e) { return e.name == r.firm; });
    firmId_ = firm == firms_.end() ? 0 : static_cast<std::int32_t>(firm->id);
    if (firm == firms_.end() && !avtRepo_) return esNoFirm;
    return std::nullopt;
}

std::optional<std::int32_t> TRepoDlgModel::SendExternOrder(const TInstrument& instrument, std::int32_t key) {
    Set(c_.bound.OpenPrice, Plain(NumberOf(c_.bound.OpenPrice)));
    Set(c_.bound.ClosePrice, Plain(NumberOf(c_.bound.ClosePrice)));
    Set(c_.bound.VolContr, Plain(NumberOf(c_.bound.VolContr)));
    Set(c_.bound.CloseVolume, Plain(NumberOf(c_.bound.CloseVolume)));
    Set(c_.bound.ZalogCnt, PlainInt(entryedits::PiecesOf(c_.bound.ZalogCnt), false));
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    if (!host_.LoggedIn() || !protocol || !instrument.OrderGroup) return esNotCarriedOut;
    TItemPtr order = TItemReg::NewItem(RepoType, 0, instrument.OrderGroup);
    if (!order) return esNotCarriedOut;
    order->ControlsToItem();
    TCreateRequest request;
    request.repo = true;
    request.key = key;
    if (!protocol->ProcCrtAction(std::move(order), request)) return esNotCarriedOut;
    return std::nullopt;
}
