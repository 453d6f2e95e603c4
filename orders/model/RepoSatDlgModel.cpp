#include "orders/model/RepoSatDlgModel.h"

#include <cmath>
#include <tuple>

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
#include "orders/model/EntryEdits.h"
#include "orders/model/RepoMath.h"
#include "orders/model/RepoPledge.h"

namespace {

// Days in a term: a close on the trading date counts as one day.
int Term(int days) { return days == 0 ? 1 : days; }

using entryedits::Empty;
using entryedits::PiecesText;
using entryedits::Set;
using entryedits::Text;

// The date three edits' numbers make, packed (year << 16 | month << 8 | day).
std::int32_t PackedOf(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day) {
    return TextToInt(Text(year)) << 16 | TextToInt(Text(month)) << 8 | TextToInt(Text(day));
}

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
    selected_.clear();
    // The form starts on the answer's direction; the date's handlers below
    // move the focus on as they do for typing.
    if (view_) view_->Focus("MyDirection", false);
    ShowOffer(*order, *instrument);
    // An automatic repo closes at the offer's date: the answer starts with
    // it (and the figures it gives), its pledge is valued at it and the
    // offer's close volume grows to it.
    if (avtRepo_) {
        Set(c_.Day, std::to_string(order->CloseDate & 0xFF));
        DayChange();
        Set(c_.Month, std::to_string((order->CloseDate >> 8) & 0xFF));
        MonthChange();
        Set(c_.Year, std::to_string(order->CloseDate >> 16));
        Recalc();
        ShowAutoCloseVolume(*order);
    }
    ClearAnswer(*order);
    ListPledges(*order);
    FillTrdAcc();
    SetCaptions();
    // The heading names the instrument in the form's own colours, whatever
    // the answer's direction.
    entryedits::DirectionHeading(state_, -1);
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
    const double market = MarketPriceOf(order, instrument);
    Set(c_.MarktPrice, instrument.FormatPrice(market));
    const int vp = instrument.Params.VisualPrecision;
    const auto q = static_cast<std::uint32_t>(order.Quantity);
    const bool rate = order.CurrGrp == 1;
    // The volumes of the offer's prices, each shown only when its price and
    // the quantity are there, at the price rounded to the decimals.
    const auto volume = [&](double price) {
        const double rounded = RoundPrice(price, vp);
        return rate ? instrument.CalcRateVolume(q, rounded) : instrument.CalcDirtyVolume(q, rounded);
    };
    Set(c_.OpenVolume, order.Price != 0 && q != 0
                           ? FloatToSpacedText(avtRepo_ ? static_cast<double>(q) : volume(order.Price), 2)
                           : std::string());
    Set(c_.CloseVolume, order.ClosePrice != 0 && q != 0 ? FloatToSpacedText(volume(order.ClosePrice), 2) : std::string());
    // The real rate the repo order's chain gives the offer's terms from the
    // market price today; a rate that cannot be computed shows as 0.
    const double real = ChainRealRate(market, order.SupportKoeff, order.RepoTax, order.CloseDate).value_or(0);
    Set(c_.RealRepoTax, FloatToSpacedText(real, 6));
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
    // answer's open price depends on it). The handlers of the edits emptied
    // work out the figures the answer starts with.
    if (c_.MyDirection) c_.MyDirection->SetItemIndex(-1);
    for (ITextCtl* edit : {c_.MyOpenPrice, c_.MyClosePrice, c_.MyQuantity, c_.RepoTaxSat, c_.RiskLevelSat,
                           c_.MarketPrice, c_.ZalogCnt})
        Set(edit, "");
    Set(c_.SupportKoeffSat, order.SupportKoeff != 0 ? FloatToTrimText(order.SupportKoeff, false) : std::string());
    SupportKoeffSatChange();
    for (ITextCtl* edit : {c_.MyOpenVolume, c_.MyCloseVolume}) Set(edit, "");
    if (!avtRepo_) {
        for (ITextCtl* edit : {c_.Day, c_.Month, c_.Year}) Set(edit, "");
        Recalc();
    }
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
    if (avtRepo_) {
        pledges_ = repopledge::TableList();
        // An offer pledged with an instrument there is fixed to it: met with
        // its row, or not at all when the table has none.
        const bool pledged = FindItem(wtInstruments, order.CollInstrId) != nullptr;
        if (pledged)
            for (std::size_t i = 0; i < pledges_.size() && pledgeIndex_ < 0; ++i)
                if (pledges_[i].id == order.CollInstrId) pledgeIndex_ = static_cast<int>(i);
        state_.Enable("Nins", !pledged);
        if (pledged) CalcPledge();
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

void TRepoSatDlgModel::NinsChange(int index) {
    pledgeIndex_ = index >= 0 && index < static_cast<int>(pledges_.size()) ? index : -1;
    CalcPledge();
    ApplyView();
}

// The date of the three edits as their numbers make it; none when they make
// no calendar date.
std::optional<int> TRepoSatDlgModel::Days() const {
    const int y = TextToInt(Text(c_.Year)), m = TextToInt(Text(c_.Month)), d = TextToInt(Text(c_.Day));
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    return repomath::DaysBetween(host_.TradeDate(), y << 16 | m << 8 | d);
}

// The market price the repo order's chain starts from: the instrument's;
// for a repo with netting the valuation price of the offer's own pledge
// (the pledge the repo order dialog shows for that order), as its
// four-decimal text reads (0 when it cannot be valued).
double TRepoSatDlgModel::MarketPriceOf(const TRepoOrder& order, const TInstrument& instrument) {
    if (instrument.Params.RepoNetting == 0) return instrument.Spare8;
    return TextToFloat(
        repopledge::Value(instrument, order.CollInstrId, true, order.CloseDate, order.Quantity).marketPrice);
}

// The repo order's chain from the market price: the open price raised by the
// coefficient, the close price grown from it by the rate over the days to
// the close date (a close on the trading date counts one day), and the
// rate the two give; none when the date or the open price gives none.
std::optional<double> TRepoSatDlgModel::ChainRealRate(double market, double supportKoeff, double rate,
                                                      std::int32_t closeDate) const {
    const TInstrument* instrument = Instrument();
    const std::optional<int> days = repomath::DaysBetween(host_.TradeDate(), closeDate);
    if (!instrument || !days) return std::nullopt;
    const int basis = repomath::Basis(host_.TradeDate());
    const double open = (supportKoeff * 0.01 + 1) * market;
    const double close = repomath::ClosePrice(open, rate, Term(*days), basis, instrument->Params.VisualPrecision);
    return repomath::RealRate(open, close, Term(*days), basis);
}

// The answer's open price. On an ordinary market the repo order's chain:
// the market price raised by the support coefficient typed (an empty one is
// 0). On an automatic-repo market the offer's prices are its rate, so the
// answer's are the rate typed: from the market price they could never meet.
double TRepoSatDlgModel::CalcMyOpenPrice() {
    const TInstrument* instrument = Instrument();
    const TRepoOrder* order = Order();
    if (!instrument || !order) return 0;
    selected_.clear();
    if (avtRepo_) {
        const bool typed = !Empty(c_.RepoTaxSat);
        const double rate = TextToFloat(Text(c_.RepoTaxSat));
        Set(c_.MyOpenPrice, typed ? instrument->FormatPrice(rate) : std::string());
        return typed ? rate : 0;
    }
    const double open = (StrToD(Text(c_.SupportKoeffSat)) * 0.01 + 1) * MarketPriceOf(*order, *instrument);
    if (!std::isfinite(open)) {
        Set(c_.MyOpenPrice, "Wrong price");
        return 0;
    }
    Set(c_.MyOpenPrice, instrument->FormatPrice(open));
    return open;
}

// The answer's close price: the repo order's chain (the open price rounded
// to the decimals, grown by the rate over the days, rounded), or the rate
// on an automatic-repo market. A date that is none shows "Wrong price".
double TRepoSatDlgModel::CalcMyClosePrice(double open) {
    const TInstrument* instrument = Instrument();
    if (!instrument) return 0;
    selected_.clear();
    if (avtRepo_) {
        Set(c_.MyClosePrice, Text(c_.MyOpenPrice));
        return open;
    }
    const std::optional<int> days = Days();
    if (!days) {
        Set(c_.MyClosePrice, "Wrong price");
        return 0;
    }
    const double close = repomath::ClosePrice(open, TextToFloat(Text(c_.RepoTaxSat)), Term(*days),
                                              repomath::Basis(host_.TradeDate()), instrument->Params.VisualPrecision);
    Set(c_.MyClosePrice, instrument->FormatPrice(close));
    return close;
}

void TRepoSatDlgModel::CalcRealRepoTax() {
    const std::optional<int> days = Days();
    const TRepoOrder* order = Order();
    const TInstrument* instrument = Instrument();
    const std::optional<double> real =
        days && order && instrument
            ? ChainRealRate(MarketPriceOf(*order, *instrument), StrToD(Text(c_.SupportKoeffSat)),
                            TextToFloat(Text(c_.RepoTaxSat)), PackedOf(c_.Year, c_.Month, c_.Day))
            : std::nullopt;
    Set(c_.RealRepoTaxSat, real ? FloatToSpacedText(*real, 6) : std::string("Wrong tax"));
}

void TRepoSatDlgModel::CalcMyOpenVolume() {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    if (avtRepo_) {
        Set(c_.MyOpenVolume, PiecesText(entryedits::PiecesOf(c_.Quantity)));
        return;
    }
    const double price = TextToFloat(Text(c_.MyOpenPrice));
    const std::int64_t q = entryedits::PiecesOf(c_.MyQuantity);
    if (price == 0 || q == 0) return;
    // The volume goes with the quantity's sign: a quantity below zero while
    // it is typed gives the volume of its pieces below zero.
    const auto quantity = static_cast<std::uint32_t>(q < 0 ? -q : q);
    const bool rate = c_.MyCurrGrp && c_.MyCurrGrp->ItemIndex() == 1;
    const double volume =
        rate ? instrument->CalcRateVolume(quantity, price) : instrument->CalcDirtyVolume(quantity, price);
    Set(c_.MyOpenVolume, FloatToSpacedText(q < 0 ? -volume : volume, 2));
}

void TRepoSatDlgModel::CalcMyCloseVolume() {
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    const std::int64_t q = entryedits::PiecesOf(c_.MyQuantity);
    if (avtRepo_) {
        // The quantity grown by the price (the rate) over the days, one at
        // least.
        const std::optional<int> days = Days();
        const double open = TextToFloat(Text(c_.MyOpenPrice));
        Set(c_.MyCloseVolume, days ? FloatToSpacedText(static_cast<double>(q) + static_cast<double>(q) * open *
                                                                                    Term(*days) / 36500,
                                                       2)
                                   : std::string());
        return;
    }
    // The contract's close volume: the quantity at the close price (below
    // zero while a quantity below zero is typed).
    const double price = TextToFloat(Text(c_.MyClosePrice));
    if (price == 0 || q == 0) return;
    // A count divisor that cuts to none divides by nothing: there is no
    // volume to show.
    const double swiftDiv = instrument->Params.SwiftDiv;
    if (swiftDiv != 0 && std::trunc(swiftDiv) == 0) {
        Set(c_.MyCloseVolume, "");
        return;
    }
    const double factor = repomath::ContractFactor(instrument->KorrSwiftCnt, swiftDiv);
    Set(c_.MyCloseVolume, FloatToSpacedText(factor * static_cast<double>(q) * price, 2));
}

// The yield the offer's prices give over the term typed (a close on the
// trading date gives none); on an automatic-repo market the offer's rate.
void TRepoSatDlgModel::CalcMyYield() {
    if (avtRepo_) {
        Set(c_.MyYield, FloatToSpacedText(TextToFloat(Text(c_.OpenPrice)), 2) + " %");
        return;
    }
    const std::optional<int> days = Days();
    const double open = TextToFloat(Text(c_.OpenPrice)), close = TextToFloat(Text(c_.ClosePrice));
    const std::optional<double> yield =
        days && open >= 0 && close >= 0 ? repomath::Yield(open, close, *days) : std::nullopt;
    Set(c_.MyYield, yield ? FloatToSpacedText(*yield, 2) + " %" : std::string());
}

void TRepoSatDlgModel::Recalc() {
    const double open = CalcMyOpenPrice();
    CalcMyClosePrice(open);
    CalcRealRepoTax();
    CalcMyOpenVolume();
    CalcMyCloseVolume();
    CalcMyYield();
}

void TRepoSatDlgModel::SupportKoeffSatChange() {
    CalcMyOpenPrice();
    CalcMyOpenVolume();
    CalcMyYield();
}

void TRepoSatDlgModel::MyQuantityChange() {
    CalcMyOpenVolume();
    CalcMyCloseVolume();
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
    // Valued at the close date typed (the offer's while the edits make no
    // date); every valuation group is held to the term here.
    const std::int32_t date = Days() ? PackedOf(c_.Year, c_.Month, c_.Day) : order->CloseDate;
    const repopledge::TValue v = repopledge::Value(*instrument, pledges_[static_cast<std::size_t>(pledgeIndex_)].id,
                                                   false, date, order->Quantity, repopledge::TermRule::NoExemption);
    Set(c_.MarketPrice, v.marketPrice);
    Set(c_.ZalogCnt, v.ok ? PiecesText(v.count) : std::string("0"));
    if (!v.ok) return false;
    pledgeInstrId_ = pledges_[static_cast<std::size_t>(pledgeIndex_)].id;
    pledgeCount_ = v.count;
    return true;
}

// A whole number of digits and blanks.
bool TRepoSatDlgModel::IntegerText(const ITextCtl* edit) { return !BadNumberText(Text(edit), false, false); }

void TRepoSatDlgModel::MyQuantityEnter() {
    if (IntegerText(c_.MyQuantity)) Set(c_.MyQuantity, PlainInt(entryedits::PiecesOf(c_.MyQuantity), true));
}

std::optional<TCheckFailure> TRepoSatDlgModel::MyQuantityExit() {
    if (!IntegerText(c_.MyQuantity)) return TCheckFailure{Str(774), "MyQuantity", true};
    Set(c_.MyQuantity, PiecesText(entryedits::PiecesOf(c_.MyQuantity)));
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
    std::optional<TCheckFailure> failure;
    if (BadNumberText(text, true, e.minus))
        failure = TCheckFailure{Str(768), name, true};
    else if (const TInstrument* instrument = Instrument())
        Set(e.edit, instrument->FormatPrice(TextToFloat(text)));
    // The rate left works out the answer's figures, also from a text the
    // user is sent back to.
    if (name == "RepoTaxSat" && !avtRepo_) Recalc();
    return failure;
}

// A day or a month that can take no further digit moves the focus on, also
// when the form writes it.
void TRepoSatDlgModel::DayChange() {
    Recalc();
    const std::string day = Text(c_.Day);
    if (view_ && (day.size() >= 2 || TextToInt(day) > 3)) view_->Focus("Month", false);
}

void TRepoSatDlgModel::MonthChange() {
    Recalc();
    const std::string month = Text(c_.Month);
    if (view_ && (month.size() >= 2 || TextToInt(month) > 1)) view_->Focus("Year", false);
}

std::optional<TCheckFailure> TRepoSatDlgModel::RunChecks() {
    const TRepoOrder* order = Order();
    if (!order || !Instrument()) return TCheckFailure{WrongIdText(), "", false};
    const int my = c_.MyDirection ? c_.MyDirection->ItemIndex() : -1;
    const int offer = c_.Direction ? c_.Direction->ItemIndex() : -1;
    if (my < 0) return TCheckFailure{Str(745), "MyDirection", false};
    if (my + offer != 1) return TCheckFailure{Str(765), "MyDirection", false};
    // 3 .. 7: the answer's prices and risk level as the offer shows them.
    const auto same = [](const ITextCtl* answer, const ITextCtl* shown) {
        return !BadNumberText(Text(answer), true, false) && TextToFloat(Text(answer)) == TextToFloat(Text(shown));
    };
    // A price rewritten plain; false when it reads as 0.
    const auto plain = [](ITextCtl* price) {
        Set(price, FloatToTrimText(TextToFloat(Text(price)), false));
        return TextToFloat(Text(price)) != 0;
    };
    if (!same(c_.MyOpenPrice, c_.OpenPrice)) {
        selected_ = "MyOpenPrice";
        return TCheckFailure{Str(768), "RepoTaxSat", false};
    }
    if (!plain(c_.MyOpenPrice)) return TCheckFailure{Str(762), "RepoTaxSat", false};
    if (!same(c_.MyClosePrice, c_.ClosePrice)) {
        selected_ = "MyClosePrice";
        return TCheckFailure{Str(768), "Day", false};
    }
    if (!same(c_.RiskLevelSat, c_.RiskLevel)) return TCheckFailure{Str(770), "RiskLevelSat", true};
    if (!plain(c_.MyClosePrice)) return TCheckFailure{Str(762), "RepoTaxSat", false};
    // 8, 9: the offer is met whole or not at all.
    if (!IntegerText(c_.MyQuantity) || entryedits::PiecesOf(c_.MyQuantity) != entryedits::PiecesOf(c_.Quantity))
        return TCheckFailure{Str(774), "MyQuantity", true};
    Set(c_.MyQuantity, PlainInt(entryedits::PiecesOf(c_.MyQuantity), false));
    // 10, 11, 12: the close date, each part's number ("05" is 5).
    const std::int32_t date = order->CloseDate;
    const std::tuple<ITextCtl*, int, const char*> parts[] = {
        {c_.Day, date & 0xFF, "Day"}, {c_.Month, (date >> 8) & 0xFF, "Month"}, {c_.Year, date >> 16, "Year"}};
    for (const auto& [edit, part, name] : parts)
        if (!IntegerText(edit) || TextToInt(Text(edit)) != part) return TCheckFailure{Str(766), name, true};
    if (accountIndex_ < 0) return TCheckFailure{Str(759), "TrdAcc", false};
    if (avtRepo_ && !CalcPledge()) return TCheckFailure{WrongPledgeText, "Nins", false};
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
