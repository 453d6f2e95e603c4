#include "orders/model/RepoSatDlgModel.h"

#include <cmath>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/FlagScope.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Rounding.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/Accounts.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/OrderHost.h"
#include "market/RepoOrders.h"
#include "market/TradingSupport.h"
#include "market/Valuation.h"
#include "orders/model/EntryEdits.h"
#include "orders/model/RepoMath.h"
#include "orders/model/RepoPledge.h"

namespace {

// Days in a term: a close on the trading date counts as one day.
int Term(int days) { return days == 0 ? 1 : days; }

using entryedits::Empty;
using entryedits::GoodDate;
using entryedits::PackedDate;
using entryedits::PiecesText;
using entryedits::Set;
using entryedits::Text;
using entryedits::WholeOf;

using repopledge::TableChangedText;
using repopledge::WrongPledgeText;

}  // namespace

TRepoSatDlgModel::TRepoSatDlgModel(const TRepoSatDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy)
    : c_(controls), host_(host), busy_(busy) {}

const TRepoOrder* TRepoSatDlgModel::Order() const {
    return dynamic_cast<const TRepoOrder*>(FindAgain(order_.gid, order_.objId));
}

TInstrument* TRepoSatDlgModel::Instrument() const {
    return dynamic_cast<TInstrument*>(FindItem(wtInstruments, instrumentId_));
}

void TRepoSatDlgModel::ApplyView() {
    if (view_) view_->Apply();
}

void TRepoSatDlgModel::Box(const TCheckFailure& failure) { TellFailure(view_, failure); }

int TRepoSatDlgModel::ShowModal(const TDlgItem& order) {
    if (running_) return 2;
    const TFlagScope running(running_);
    const TEntryBusy::Hold hold(busy_);
    order_ = order;
    const TRepoOrder* incoming = Order();
    if (!incoming) throw Exception("NULL pOrder in TRepoSatDlg::ShowModal()");
    const TInstrument* instrument = incoming->Instrument();
    if (!instrument) throw Exception("NULL pInstrument in TRepoSatDlg::ShowModal()");
    instrumentId_ = instrument->ObjID;
    if (!Setup()) return 2;
    for (;;) {
        ApplyView();
        const int result = view_ ? view_->Exec() : 1;
        if (result != 1) return result;
        // The order may have been met, withdrawn or filled meanwhile.
        if (!Order() || !Instrument()) {
            MsgBox(WrongIdText(), "");
            return 2;
        }
        if (std::optional<TCheckFailure> failure = RunChecks()) {
            Box(*failure);
            if (failure->text == TableChangedText) Setup();
            continue;
        }
        if (!Send()) {
            Box({TOrderDlgModel::NotConnectedText(), "", false});
            continue;
        }
        return 1;
    }
}

bool TRepoSatDlgModel::Setup() {
    const TRepoOrder* order = Order();
    const TInstrument* instrument = Instrument();
    if (!order || !instrument) return false;
    const TSector* sector = instrument->GetSector();
    if (!sector) throw Exception("NULL pSector in TRepoSatDlg::Setup()");
    const TMarket* market = instrument->GetMarket();
    avtRepo_ = market && market->Kred != 0;
    pledgeIndex_ = -1;
    ShowOffer(*order, *instrument);
    // An automatic repo closes at the offer's date: the answer starts with
    // it (and the figures it gives), its pledge is valued at it and the
    // offer's close volume grows to it.
    if (avtRepo_) {
        Set(c_.Day, std::to_string(order->CloseDate & 0xFF));
        Set(c_.Month, std::to_string((order->CloseDate >> 8) & 0xFF));
        Set(c_.Year, std::to_string(order->CloseDate >> 16));
        ShowAutoCloseVolume(*order);
        Recalc();
    }
    ClearAnswer(*order);
    ListPledges(*order);
    FillTrdAcc();
    SetCaptions();
    // The heading takes the colour of the answer's direction once chosen.
    entryedits::DirectionHeading(state_, -1);
    if (view_) view_->Focus("MyDirection", false);
    ApplyView();
    return true;
}

// The offer as it is: the incoming order's own fields.
void TRepoSatDlgModel::ShowOffer(const TRepoOrder& order, const TInstrument& instrument) {
    state_.SetCaption("Instrument", instrument.Name());
    if (c_.Direction) c_.Direction->SetItemIndex(order.Direction);
    if (c_.MyCurrGrp) c_.MyCurrGrp->SetItemIndex(order.CurrGrp);
    Set(c_.OpenPrice, instrument.FormatPrice(order.Price));
    Set(c_.ClosePrice, instrument.FormatPrice(order.ClosePrice));
    Set(c_.Quantity, UIntToSpacedText(order.Quantity));
    Set(c_.CloseDate, DateToText(order.CloseDate));
    Set(c_.RepoTax, instrument.FormatPrice(order.RepoTax));
    Set(c_.SupportKoeff, instrument.FormatPrice(order.SupportKoeff));
    Set(c_.RiskLevel, instrument.FormatPrice(order.RiskLevel));
    Set(c_.MarktPrice, instrument.FormatPrice(instrument.Spare8));
    const int vp = instrument.Params.VisualPrecision;
    const double open = RoundPrice(order.Price, vp);
    const double close = RoundPrice(order.ClosePrice, vp);
    const auto q = static_cast<std::uint32_t>(order.Quantity);
    const bool rate = order.CurrGrp == 1;
    // The volumes of the offer's prices, each shown only when its price and
    // the quantity are there.
    const auto volume = [&](double price) {
        return rate ? instrument.CalcRateVolume(q, price) : instrument.CalcDirtyVolume(q, price);
    };
    Set(c_.OpenVolume, open != 0 && q != 0 ? FloatToSpacedText(avtRepo_ ? static_cast<double>(q) : volume(open), 2)
                                           : std::string());
    Set(c_.CloseVolume, close != 0 && q != 0 ? FloatToSpacedText(volume(close), 2) : std::string());
    // The real rate the repo order's chain gives the offer's terms from the
    // market price today.
    const std::optional<int> days = repomath::DaysBetween(host_.TradeDate(), order.CloseDate);
    const int basis = repomath::Basis(host_.TradeDate());
    const double marketOpen = (order.SupportKoeff * 0.01 + 1) * instrument.Spare8;
    const int term = days ? Term(*days) : 1;
    const double marketClose = repomath::ClosePrice(marketOpen, order.RepoTax, term, basis, vp);
    const std::optional<double> real = days ? repomath::RealRate(marketOpen, marketClose, term, basis) : std::nullopt;
    Set(c_.RealRepoTax, real ? FloatToSpacedText(*real, 6) : std::string("Wrong tax"));
    Set(c_.Yield, FloatToSpacedText(avtRepo_ ? TextToFloat(Text(c_.OpenPrice)) : order.CalcOpeningYield(), 2) + " %");
    const TItem* firm = FindItem(wtFirms, order.FromFirmId);
    Set(c_.Firm, firm ? ColTextOr(firm, 2) : std::string("???"));
}

// The offer of an automatic repo closes with its quantity grown by the rate
// over the days to the close date typed (at least one).
void TRepoSatDlgModel::ShowAutoCloseVolume(const TRepoOrder& order) {
    const std::optional<int> days = Days();
    const auto q = static_cast<double>(order.Quantity);
    const double rate = TextToFloat(Text(c_.OpenPrice));
    Set(c_.CloseVolume, days ? FloatToSpacedText(q + q * rate * Term(*days) / 36500, 2) : std::string());
}

void TRepoSatDlgModel::ClearAnswer(const TRepoOrder& order) {
    // The answer starts empty but for an automatic repo's close date and
    // what it gives; an offer with a support coefficient shows it (the
    // answer's open price depends on it).
    if (c_.MyDirection) c_.MyDirection->SetItemIndex(-1);
    for (ITextCtl* edit : {c_.MyOpenPrice, c_.MyClosePrice, c_.MyQuantity, c_.RepoTaxSat, c_.RiskLevelSat,
                           c_.MyOpenVolume, c_.MyCloseVolume, c_.MarketPrice, c_.ZalogCnt})
        Set(edit, "");
    if (!avtRepo_)
        for (ITextCtl* edit : {c_.MyYield, c_.RealRepoTaxSat, c_.Day, c_.Month, c_.Year}) Set(edit, "");
    Set(c_.SupportKoeffSat, order.SupportKoeff != 0 ? FloatToTrimText(order.SupportKoeff, false) : std::string());
    state_.Show("SupportKoeffSat", order.SupportKoeff != 0);
    state_.Show("L_SupportKoefSat", order.SupportKoeff != 0);
    state_.Show("SupportKoeff", order.SupportKoeff != 0);
    state_.Show("L_SupportKoef", order.SupportKoeff != 0);
}

void TRepoSatDlgModel::ListPledges(const TRepoOrder& order) {
    // The pledge: any row of the valuation table; the offer's own pledge is
    // chosen and fixed when the table has it, valued as the answer's.
    state_.Show("ZalogBox", avtRepo_);
    pledges_.clear();
    pledgeIndex_ = -1;
    pledgeInstrId_ = 0;
    pledgeCount_ = 0;
    pledgeGeneration_ = ValuationGeneration();
    if (avtRepo_) {
        pledges_ = repopledge::TableList();
        if (FindItem(wtInstruments, order.CollInstrId))
            for (std::size_t i = 0; i < pledges_.size() && pledgeIndex_ < 0; ++i)
                if (pledges_[i].id == order.CollInstrId) pledgeIndex_ = static_cast<int>(i);
        state_.Enable("Nins", pledgeIndex_ < 0);
        if (pledgeIndex_ >= 0) CalcPledge();
    }
    // The count shown is the offer's until the pledge is valued again.
    Set(c_.ZalogCnt, PiecesText(order.ZalogCnt));
}

void TRepoSatDlgModel::SetCaptions() {
    state_.SetCaption("form", Str(469));
    state_.SetCaption("L_Firm", Str(59));
    state_.SetCaption("OfferBox", Str(507));
    state_.SetCaption("Direction", Str(493));
    state_.SetCaption("MyDirection", Str(493));
    state_.SetCaption("L_OpenPrice", Str(352));
    state_.SetCaption("L_Quantity", Str(229));
    state_.SetCaption("L_MyQuantity", Str(229));
    state_.SetCaption("L_ClosePrice", Str(353));
    state_.SetCaption("L_MyClosePrice", Str(353));
    state_.SetCaption("L_CloseDate", Str(355));
    state_.SetCaption("L_MyCloseDate", Str(355));
    state_.SetCaption("L_OpenVolume", Str(476));
    state_.SetCaption("L_MyOpenVolume", Str(476));
    state_.SetCaption("L_CloseVolume", Str(477));
    state_.SetCaption("L_MyCloseVolume", Str(477));
    state_.SetCaption("L_Yield", Str(661));
    state_.SetCaption("L_MyYield", Str(661));
    state_.SetCaption("AnswerBox", Str(508));
    state_.SetCaption("L_TrdAcc", Str(68));
    state_.SetCaption("L_MyOpenPrice", Str(241));
    for (const char* name : {"L_RepoTax", "L_RepoTaxSat"}) state_.SetCaption(name, Str(356));
    for (const char* name : {"L_RealRepoTax", "L_RealRepoTaxSat"}) state_.SetCaption(name, Str(360));
    for (const char* name : {"L_SupportKoef", "L_SupportKoefSat"}) state_.SetCaption(name, Str(357));
    for (const char* name : {"L_RiskLevel", "L_RiskLevelSat"}) state_.SetCaption(name, Str(358));
    state_.SetCaption("L_MarktPrice", Str(362));
    state_.SetCaption("Button1", Str(156));
    state_.SetCaption("Button4", Str(160));
}

void TRepoSatDlgModel::FillTrdAcc() {
    accounts_.clear();
    accountIndex_ = -1;
    const TInstrument* instrument = Instrument();
    const TMarket* market = instrument ? instrument->GetMarket() : nullptr;
    if (!market) throw Exception("NULL pMarket in TRepoSatDlg::FillTrdAcc()");
    const TItemGroup* group = FindGroup(gidTrdAccounts);
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    for (TItem* item : group->Items()) {
        const auto* account = dynamic_cast<const TTrdAcc*>(item);
        if (account && account->MarketKind() == market->Kind()) accounts_.push_back({account->ObjID, account->AccName});
    }
    if (accounts_.size() == 1) accountIndex_ = 0;
}

void TRepoSatDlgModel::TrdAccChange(int index) {
    accountIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
}

void TRepoSatDlgModel::MyDirectionClick() {
    entryedits::DirectionHeading(state_, c_.MyDirection ? c_.MyDirection->ItemIndex() : -1);
    ApplyView();
}

void TRepoSatDlgModel::NinsChange(int index) {
    pledgeIndex_ = index >= 0 && index < static_cast<int>(pledges_.size()) ? index : -1;
    CalcPledge();
    ApplyView();
}

std::optional<int> TRepoSatDlgModel::Days() const {
    if (!GoodDate(c_.Year, c_.Month, c_.Day)) return std::nullopt;
    return repomath::DaysBetween(host_.TradeDate(), PackedDate(c_.Year, c_.Month, c_.Day));
}

// The answer's figures by the repo order's chain: what the offer's author's
// dialog computed from the same terms. The edits are read as numbers the
// way they are shown (an empty rate or coefficient is 0).
void TRepoSatDlgModel::Recalc() {
    const TInstrument* instrument = Instrument();
    const TRepoOrder* order = Order();
    if (!instrument || !order) return;
    const int vp = instrument->Params.VisualPrecision;
    const std::int64_t q = entryedits::PiecesOf(c_.MyQuantity);
    const std::optional<int> days = Days();
    const int term = days ? Term(*days) : 1;
    const int basis = repomath::Basis(host_.TradeDate());
    const double rate = TextToFloat(Text(c_.RepoTaxSat));
    // The market's open price raised by the coefficient, grown by the rate.
    const double open = repomath::OpenPrice(instrument->Spare8, StrToD(Text(c_.SupportKoeffSat)), vp);
    const double close = repomath::ClosePrice(open, rate, term, basis, vp);
    const std::optional<double> real = days ? repomath::RealRate(open, close, term, basis) : std::nullopt;
    Set(c_.RealRepoTaxSat, real ? FloatToSpacedText(*real, 6) : std::string("Wrong tax"));
    if (avtRepo_) {
        // The prices of an automatic repo are its rate.
        const bool typed = !Empty(c_.RepoTaxSat);
        Set(c_.MyOpenPrice, typed ? instrument->FormatPrice(rate) : std::string());
        Set(c_.MyClosePrice, typed ? instrument->FormatPrice(rate) : std::string());
        Set(c_.MyYield, FloatToSpacedText(TextToFloat(Text(c_.OpenPrice)), 2) + " %");
        Set(c_.MyOpenVolume, PiecesText(entryedits::PiecesOf(c_.Quantity)));
        const double myOpen = TextToFloat(Text(c_.MyOpenPrice));
        if (q != 0)
            Set(c_.MyCloseVolume, days ? FloatToSpacedText(static_cast<double>(q) + q * myOpen * term / 36500, 2)
                                       : std::string());
        if (pledgeIndex_ >= 0) CalcPledge();
        return;
    }
    Set(c_.MyOpenPrice, open != 0 ? instrument->FormatPrice(open) : std::string("Wrong price"));
    if (!days) {
        Set(c_.MyClosePrice, "");
        Set(c_.MyYield, "");
        return;
    }
    Set(c_.MyClosePrice, instrument->FormatPrice(close));
    // The yield the offer's prices give over the term typed.
    const std::optional<double> yield =
        repomath::Yield(TextToFloat(Text(c_.OpenPrice)), TextToFloat(Text(c_.ClosePrice)), *days);
    Set(c_.MyYield, yield ? FloatToSpacedText(*yield, 2) + " %" : std::string());
    if (q != 0) {
        const auto quantity = static_cast<std::uint32_t>(q);
        Set(c_.MyOpenVolume, FloatToSpacedText(order->CurrGrp == 1 ? instrument->CalcRateVolume(quantity, open)
                                                                  : instrument->CalcDirtyVolume(quantity, open),
                                               2));
        // The close volume is the contract's: the quantity at the close price.
        const double factor = repomath::ContractFactor(instrument->KorrSwiftCnt, instrument->Params.SwiftDiv);
        Set(c_.MyCloseVolume, FloatToSpacedText(factor * static_cast<double>(q) * close, 2));
    }
}

bool TRepoSatDlgModel::CalcPledge() {
    const TInstrument* instrument = Instrument();
    const TRepoOrder* order = Order();
    pledgeInstrId_ = 0;
    pledgeCount_ = 0;
    if (!instrument || !order || pledgeIndex_ < 0) {
        Set(c_.MarketPrice, "Wrong instrument");
        Set(c_.ZalogCnt, "0");
        return false;
    }
    // Valued at the close date typed; every valuation group is held to the
    // term here.
    const std::int32_t date = GoodDate(c_.Year, c_.Month, c_.Day) ? PackedDate(c_.Year, c_.Month, c_.Day) : order->CloseDate;
    const repopledge::TValue v = repopledge::Value(*instrument, pledges_[static_cast<std::size_t>(pledgeIndex_)].id,
                                                   false, date, order->Quantity, repopledge::TermRule::NoExemption);
    Set(c_.MarketPrice, v.marketPrice);
    Set(c_.ZalogCnt, v.ok ? PiecesText(v.count) : std::string("0"));
    if (!v.ok) return false;
    pledgeInstrId_ = pledges_[static_cast<std::size_t>(pledgeIndex_)].id;
    pledgeCount_ = v.count;
    return true;
}

void TRepoSatDlgModel::MyQuantityEnter() {
    if (const std::optional<std::int64_t> q = WholeOf(c_.MyQuantity)) Set(c_.MyQuantity, PlainInt(*q, true));
}

std::optional<TCheckFailure> TRepoSatDlgModel::MyQuantityExit() {
    const std::optional<std::int64_t> q = WholeOf(c_.MyQuantity);
    if (!q) return TCheckFailure{Str(774), "MyQuantity", true};
    Set(c_.MyQuantity, PiecesText(*q));
    return std::nullopt;
}

namespace {

// A rate edit of the answer and whether it may be below zero: the rate and
// the coefficient may, the risk level not.
struct TRateEdit {
    ITextCtl* edit;
    bool minus;
};

TRateEdit RateEditOf(const TRepoSatDlgControls& c, const std::string& name) {
    if (name == "RepoTaxSat") return {c.RepoTaxSat, true};
    if (name == "SupportKoeffSat") return {c.SupportKoeffSat, true};
    return {c.RiskLevelSat, false};
}

}  // namespace

void TRepoSatDlgModel::RateEnter(const std::string& name) {
    ITextCtl* edit = RateEditOf(c_, name).edit;
    const std::string text = Text(edit);
    if (!BadNumberText(text, true, false)) Set(edit, FloatToTrimText(TextToFloat(text), false));
    if (name == "RepoTaxSat" && !avtRepo_) Recalc();
}

std::optional<TCheckFailure> TRepoSatDlgModel::RateExit(const std::string& name) {
    const TRateEdit e = RateEditOf(c_, name);
    const std::string text = Text(e.edit);
    if (BadNumberText(text, true, e.minus)) return TCheckFailure{Str(768), name, true};
    if (const TInstrument* instrument = Instrument()) Set(e.edit, instrument->FormatPrice(TextToFloat(text)));
    if (name == "RepoTaxSat" && !avtRepo_) Recalc();
    return std::nullopt;
}

void TRepoSatDlgModel::DayChange() {
    Recalc();
    const std::string day = Text(c_.Day);
    if (focused_ == "Day" && view_ && (day.size() >= 2 || TextToInt(day) > 3)) view_->Focus("Month", false);
}

void TRepoSatDlgModel::MonthChange() {
    Recalc();
    const std::string month = Text(c_.Month);
    if (focused_ == "Month" && view_ && (month.size() >= 2 || TextToInt(month) > 1)) view_->Focus("Year", false);
}

std::optional<TCheckFailure> TRepoSatDlgModel::RunChecks() {
    const TRepoOrder* order = Order();
    const TInstrument* instrument = Instrument();
    if (!order || !instrument) return TCheckFailure{WrongIdText(), "", false};
    const int vp = instrument->Params.VisualPrecision;
    const int my = c_.MyDirection ? c_.MyDirection->ItemIndex() : -1;
    if (my < 0) return TCheckFailure{Str(745), "MyDirection", false};
    if (my + order->Direction != 1) return TCheckFailure{Str(765), "MyDirection", false};
    Recalc();
    // 3 .. 7: the answer's prices as the offer's, both rounded one way.
    const std::optional<double> open = ParseEditNumber(Text(c_.MyOpenPrice), true, false);
    if (!open || RoundPrice(*open, vp) != RoundPrice(order->Price, vp)) return TCheckFailure{Str(768), "RepoTaxSat", false};
    if (*open == 0) return TCheckFailure{Str(762), "RepoTaxSat", false};
    const std::optional<double> close = ParseEditNumber(Text(c_.MyClosePrice), true, false);
    if (!close || RoundPrice(*close, vp) != RoundPrice(order->ClosePrice, vp)) return TCheckFailure{Str(768), "Day", false};
    const std::optional<double> risk = ParseEditNumber(Text(c_.RiskLevelSat), true, false);
    if (!risk || RoundPrice(*risk, vp) != RoundPrice(order->RiskLevel, vp))
        return TCheckFailure{Str(770), "RiskLevelSat", true};
    if (*close == 0) return TCheckFailure{Str(762), "RepoTaxSat", false};
    // 8, 9: the offer is met whole or not at all.
    const std::optional<std::int64_t> quantity = WholeOf(c_.MyQuantity);
    if (!quantity || *quantity != order->Quantity) return TCheckFailure{Str(774), "MyQuantity", true};
    Set(c_.MyQuantity, PlainInt(*quantity, false));
    // 10, 11, 12: the close date, numbers compared ("05" is 5).
    const std::int32_t date = order->CloseDate;
    const std::pair<ITextCtl*, int> parts[] = {{c_.Day, date & 0xFF}, {c_.Month, (date >> 8) & 0xFF}, {c_.Year, date >> 16}};
    const char* names[] = {"Day", "Month", "Year"};
    for (int i = 0; i < 3; ++i) {
        const std::optional<std::int64_t> v = WholeOf(parts[i].first);
        if (!v || *v != parts[i].second) return TCheckFailure{Str(766), names[i], true};
    }
    if (accountIndex_ < 0) return TCheckFailure{Str(759), "TrdAcc", false};
    if (avtRepo_) {
        if (!CalcPledge()) return TCheckFailure{WrongPledgeText, "Nins", false};
        if (ValuationGeneration() != pledgeGeneration_) return TCheckFailure{TableChangedText, "", false};
    }
    return std::nullopt;
}

bool TRepoSatDlgModel::Send() {
    const TRepoOrder* order = Order();
    TInstrument* instrument = Instrument();
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    if (!order || !instrument || !host_.LoggedIn() || !protocol) return false;
    // The record names what was answered, captured before the request
    // waits: the order may be filled by this very answer meanwhile.
    TTradeLogRecord record;
    record.kind = tlAcceptRepoOrder;
    record.serNum = std::to_string(order->Number);
    record.direction = order->Direction;
    record.closePrice = Text(c_.MyClosePrice);
    record.closeDate = order->CloseDate;
    const TItem* author = FindItem(wtUsers, order->UserId);
    record.userFrom = author ? author->Name() : std::string("???");
    record.firmWith = Text(c_.Firm);
    record.price = Text(c_.MyOpenPrice);
    record.quantity = Text(c_.MyQuantity);
    record.account = accounts_[static_cast<std::size_t>(accountIndex_)].name;
    record.instrument = instrument->Name();
    // The answer from values: a cleared order, the offer met, with this
    // dialog's account, contract volume and pledge, written whole into the
    // controls the repo order's fields bind (the repo dialog's handlers act
    // only while it runs), so nothing another dialog left there goes with it.
    TItemPtr owned = TItemReg::NewItem(TRepoOrder::Type, 0, order->Group());
    auto* answer = dynamic_cast<TRepoOrder*>(owned.get());
    if (!answer) throw Exception("NULL pRepoOrder in TRepoSatDlg constructor");
    answer->CopyFrom(nullptr);
    answer->Satisfy(order);
    answer->TrdAccId = accounts_[static_cast<std::size_t>(accountIndex_)].id;
    answer->VolContr = TextToFloat(Text(c_.OpenVolume));
    answer->CollInstrId = avtRepo_ ? pledgeInstrId_ : 0;
    answer->ZalogCnt = avtRepo_ ? static_cast<std::uint32_t>(pledgeCount_) : 0;
    answer->ItemToControls();
    TCreateRequest request;
    request.repo = true;
    if (!protocol->ProcCrtAction(std::move(owned), request)) return false;
    host_.Context().OrderHost().WriteTradeLog(record);
    return true;
}
