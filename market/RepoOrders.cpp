#include "market/RepoOrders.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/CompoundOptions.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/DirectOrders.h"
#include "market/FieldFlags.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/OrderHost.h"
#include "market/Quot.h"
#include "market/TradeWriter.h"
#include "market/TradingSupport.h"

using namespace fieldflags;

TRepoOrder::~TRepoOrder() { LeaveLine(QuotId); }

bool TRepoOrder::IsActive() const { return ToFirmId == UserFirm(); }

void TRepoOrder::DefineOptions() {
    TOrder::DefineOptions();
    const TRepoDlgBinding& r = OrderDialogs().RepoDlg();
    TOpList& l = *Options();
    AddOrderFields(l, negotiated::OrderFields({.account = r.TrdAccId,
                                               .direction = r.Direction,
                                               .price = r.OpenPrice,
                                               .quantity = r.Quantity,
                                               .fiz = r.Fiz,
                                               .ord = r.Ord,
                                               .volContr = r.VolContr,
                                               .razdel = OrderDialogs().OrderDlg().Razdel,
                                               .mo = r.MO}));
    using R = TRepoOrder;
    l.Emplace<TIDOption>(&R::FromFirmId, nullptr, f2);
    l.Emplace<TIDOption>(&R::ToFirmId, r.FirmId, f3);
    l.Emplace<TIDOption>(&R::AnsweredId, r.AnsweredId, f3);
    l.Emplace<TFix4Option>(&R::ClosePrice, r.ClosePrice, f3);
    l.Emplace<TDateOption>(&R::CloseDate, r.Year, r.Month, r.Day, f3);
    l.Emplace<TRadioOption>(&R::CurrGrp, r.CurrGrp, f3);
    l.Emplace<TIDOption>(&R::CollInstrId, r.CollInstrId, f3);
    l.Emplace<TUINTOption>(&R::ZalogCnt, r.ZalogCnt, f11);
    l.Emplace<TUINTOption>(&R::QuotId, nullptr, f15);
    l.Emplace<TFix4Option>(&R::SupportKoeff, r.SupportKoeff, f3);
    l.Emplace<TFix4Option>(&R::RiskLevel, r.RiskLevel, f3);
    l.Emplace<TFix4Option>(&R::RepoTax, r.RepoTax, f3);
    l.Emplace<TFix4Option>(&R::CloseVolume, r.CloseVolume, f3);
}

void TRepoOrder::DefineColumns() {
    TOrder::DefineColumns();
    constexpr std::uint32_t all = ColShowAlways;
    auto link = [&](std::uint8_t code, const std::uint32_t* key, int wndType, std::uint8_t linked) {
        AddCol(std::make_unique<TLinkColumn>(code, nullptr, nullptr, all, this, linked, key, wndType, 10));
    };
    AddCol(std::make_unique<TFix4Column>(143, false, all, this, &ClosePrice));
    AddCol(std::make_unique<TUINTColumn>(51, all, false, &RestQuantity, 10));
    AddCol(std::make_unique<TFix2Column>(49, all, &RestVolContr));
    AddOrderStateColumn(*this);
    link(24, &UserId, wtUsers, 3);
    link(22, &FromFirmId, wtFirms, 2);
    link(11, &TrdAccId, wtTrdAccounts, 2);
    link(23, &ToFirmId, wtFirms, 2);
    AddCol(std::make_unique<TDateTimeColumn>(124, all, &RegDate, &RegTime));
    AddCol(std::make_unique<TDateColumn>(145, all, &CloseDate));
    link(184, &CollInstrId, wtInstruments, 2);
    AddCol(std::make_unique<TUINTColumn>(185, all, true, &ZalogCnt, 10));
    AddCol(std::make_unique<TFix4Column>(148, false, all, this, &RiskLevel));
    AddCol(std::make_unique<TFix4Column>(146, false, all, this, &RepoTax));
    AddCol(std::make_unique<TFix2Column>(149, all, &CloseVolume));
}

void TRepoOrder::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // Exchange staff see every firm's account; others only their own
    // firm's. During the first full update it stays as sent; the clean-up
    // after the load clears it.
    if (!FirstUpdatePending() && !IsRootOrOper() && UserFirm() != FromFirmId) TrdAccId = 0;
    PutToDll({});
    Listed();
    TQuot* line = QuotLine(QuotId);
    if (!line) return;
    // A new order adds its own quantities to those of the others. A live
    // order of an automatic-repo market is in its instrument's sums
    // already; a removed one never adds, for the line would show an order
    // that is gone as still resting at its price.
    const bool inSums = Priced().kind == TPricedOrder::Repo && OnKredMarket();
    if (mode == ReadFull && !inSums && !IsRemoved())
        line->Change(Quantity, RestQuantity, this);
    else
        line->Change(0, 0, this);
}

TPricedOrder TRepoOrder::Priced() const {
    if (ObjType() != Type || !Group() || ConfirmationPending()) return {};
    return {TPricedOrder::Repo, Price, Quantity, RestQuantity};
}

bool TRepoOrder::OnKredMarket() const {
    const TInstrument* instrument = Instrument();
    return instrument && instrument->OnKredMarket();
}

bool TRepoOrder::Tradable() const {
    const TInstrument* instrument = Instrument();
    return instrument && !instrument->Blocked() && IsTradingState(instrument->StateCode());
}

bool TRepoOrder::Unmeetable() const {
    const TInstrument* instrument = Instrument();
    return !instrument || !instrument->GetSector() || (OnKredMarket() && ToFirmId == 0);
}

std::optional<std::string> TRepoOrder::DefaultActionCaption() const {
    if (IsRemoved()) return std::nullopt;
    // An order without a sector has no market to judge: the caption goes by
    // the other tests (the action itself then opens nothing).
    const TInstrument* instrument = Instrument();
    if (instrument && instrument->GetSector() && OnKredMarket() && ToFirmId == 0) return std::nullopt;
    if (!instrument || instrument->Params.RepoNetting || !Tradable()) return std::nullopt;
    if (IsRootUser() || (IsRootOrTrading() && IsActive())) return Str(156);
    return std::nullopt;
}

void TRepoOrder::DefaultAction() {
    if (Unmeetable()) return;
    const std::uint32_t gid = GID, id = ObjID;
    if (OrderDialogs().ShowRepoSatDlg({gid, id}) != 5) return;
    if (auto* order = dynamic_cast<TRepoOrder*>(FindAgain(gid, id))) order->Decline();
}

std::optional<std::string> TRepoOrder::ActName(int n) const {
    if (n != 1 || IsRemoved() || !Tradable()) return std::nullopt;
    // The addressee declines; only the firm that entered it takes it back.
    if (!IsActive() && !MayWithdraw()) return std::nullopt;
    return Str(IsActive() ? 160 : 181);
}

// The command runs as it was chosen; only taking back an order the firm
// entered stays with those who may withdraw it.
void TRepoOrder::DoAction(int n) {
    if (n == 1 && (IsActive() || MayWithdraw())) Decline();
}

bool TRepoOrder::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Properties) return true;
    return TOrder::Offers(entry, n);
}

TDlgShow TRepoOrder::RepoShow(int mode) const {
    TDlgShow show;
    show.mode = mode;
    show.instrumentId = InstrumentId;
    show.item = {GID, ObjID};
    show.repoMarket = OnKredMarket();
    return show;
}

void TRepoOrder::Properties() {
    ItemToControls();
    OrderDialogs().ShowRepoDlg(RepoShow(1));
}

void TRepoOrder::OnActionFailed() {
    // The dialog takes the refused order's own values now and shows them
    // later.
    TDlgShow show = RepoShow(0);
    show.reentry = true;
    show.failed = this;
    OrderDialogs().ShowRepoDlg(show);
}

void TRepoOrder::Decline() {
    TCommandChange change(*this);
    StatusLong[0] = negotiated::DeclineState();
    TTradeLogRecord record = negotiated::LogRecord(*this, tlDeclineRepoOrder, FromFirmId);
    record.closeDate = CloseDate;
    const TInstrument* instrument = Instrument();
    record.closePrice = instrument ? instrument->FormatPrice(ClosePrice) : "???";
    change.Send();
    OrderHost().WriteTradeLog(record);
}

void TRepoOrder::Satisfy(const TRepoOrder* order) {
    if (!order) throw Exception("NULL AOrder in TRepoOrder::Satisfy()");
    SetGroupId(order->GID);
    Direction = static_cast<char>(1 - order->Direction);
    Price = order->Price;
    Quantity = order->Quantity;
    ClosePrice = order->ClosePrice;
    CloseDate = order->CloseDate;
    ToFirmId = order->FromFirmId;
    AnsweredId = order->ObjID;
    CurrGrp = order->CurrGrp;
    RepoTax = order->RepoTax;
    CloseVolume = order->CloseVolume;
    SupportKoeff = order->SupportKoeff;
    RiskLevel = order->RiskLevel;
}

// A closing date (or trading date) that is no date raises the conversion's
// error: the yield of such an order cannot be shown.
int TRepoOrder::DaysToClose() const {
    using namespace std::chrono;
    const sys_days trading{Date1ToCalendar(Context().TradeDate())};
    return static_cast<int>((sys_days{Date1ToCalendar(CloseDate)} - trading).count());
}

double TRepoOrder::CalcOpeningYield() const {
    const int days = DaysToClose();
    if (days == 0 || Price <= 0) return 0;
    return (ClosePrice - Price) / Price * 36500 / days;
}

std::string TRepoOrder::GetOpeningYield() const {
    const TInstrument* instrument = Instrument();
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TRepoOrder::GetOpeningYield()");
    return FloatToSpacedText(OnKredMarket() ? Price : CalcOpeningYield(), 4) + " %";
}

std::optional<TTradeLogRecord> TRepoOrder::RemovalRecord() const {
    TTradeLogRecord r = negotiated::LogRecord(*this, tlRemoveRepoOrder, ToFirmId);
    r.account = ColTextOr(GetTrdAcc(), 2);
    r.closeDate = CloseDate;
    const TInstrument* instrument = Instrument();
    r.closePrice = instrument ? instrument->FormatPrice(ClosePrice) : "???";
    return r;
}

OrderRecord TRepoOrder::Record(const std::string& account) const {
    OrderRecord r = TOrder::Record(account);
    r.kind = 2;
    negotiated::PutAddressee(r, ToFirmId);
    r.currencyGroup = static_cast<std::int8_t>(CurrGrp);
    r.closePrice = ClosePrice;
    r.closeDate = CloseDate;
    r.collateralId = static_cast<std::int32_t>(CollInstrId);
    r.depositQuantity = static_cast<std::int32_t>(ZalogCnt);
    // The whole parts, the fractions dropped toward zero.
    r.repoRate = std::trunc(RepoTax);
    r.supportCoefficient = 0.0;
    r.riskLevel = std::trunc(RiskLevel);
    return r;
}
