/*
 * Gives a direct order its dialog fields, table columns, user commands and the records it leaves
 * in the library and the trade log. An order arrives through ReadFrom, which settles its trade
 * account before passing it on. The user's side starts in DefaultAction or DoAction, and both can
 * end in Decline, which sends a changed state to the server and then writes the log. Satisfy fills
 * an order as the reply to another one. The helpers in negotiated take a plain TOrder or loose
 * values, so they do not depend on TDirOrder.
 */
#include "market/DirectOrders.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ColumnStates.h"
#include "core/CompoundOptions.h"
#include "core/Exceptions.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/FieldFlags.h"
#include "market/Instrument.h"
#include "market/OrderDialogs.h"
#include "market/OrderHost.h"
#include "market/TradeWriter.h"
#include "market/TradingSupport.h"

using namespace fieldflags;

namespace negotiated {

std::string FirmName(std::uint32_t firmId) {
    const TItem* firm = Linked(wtFirms, firmId);
    return firm ? firm->Name() : "???";
}

std::int32_t DeclineState() { return IsRootOrOper() ? osOperRemoved : osUserRemoved; }

TTradeLogRecord LogRecord(const TOrder& order, int kind, std::uint32_t firmId) {
    const TInstrument* instrument = order.Instrument();
    const TItem* user = Linked(wtUsers, order.UserId);
    TTradeLogRecord r;
    r.kind = kind;
    r.serNum = std::to_string(order.Number);
    r.direction = static_cast<std::int8_t>(order.Direction);
    r.userFrom = user ? user->Name() : "???";
    r.firmWith = FirmName(firmId);
    r.price = instrument ? instrument->FormatPrice(order.Price) : "???";
    r.quantity = std::to_string(order.Quantity);
    r.instrument = instrument ? instrument->ShortName : "???";
    return r;
}

// f11 is 1 + 2 + 8 (create, full, update). It lacks the change bit 4, so a change command such as
// Decline's does not carry the amounts. Values the caller set in the members assigned here are
// overwritten.
TOrderFieldBindings OrderFields(TOrderFieldBindings own) {
    const TOrderDlgBinding& o = OrderDialogs().OrderDlg();
    own.amountFlags = f11;
    own.rest = o.TQuantity;
    own.restFlags = f11;
    own.regTimeFlags = f2;
    own.averPrice = o.AverPrice;
    own.tran = o.Tran;
    return own;
}

void PutAddressee(OrderRecord& r, std::uint32_t toFirmId) {
    if (toFirmId == 0) return;
    // An unknown number gives a null pointer, and dynamic_cast of null is null, so r.firm is then
    // left as the caller had it.
    if (const auto* firm = dynamic_cast<const IFirmItem*>(Linked(wtFirms, toFirmId)))
        PutRecordText(r.firm, firm->FirmNickName());
}

}  // namespace negotiated

bool TDirOrder::IsActive() const { return ToFirmId == UserFirm(); }

void TDirOrder::DefineOptions() {
    TOrder::DefineOptions();
    const TDirectDlgBinding& d = OrderDialogs().DirectDlg();
    const TOrderDlgBinding& o = OrderDialogs().OrderDlg();
    TOpList& l = *Options();
    AddOrderFields(l, negotiated::OrderFields({.account = d.TrdAccId,
                                               .direction = d.Direction,
                                               .price = d.Price,
                                               .quantity = d.Quantity,
                                               .fiz = o.Fiz,
                                               .ord = o.Ord,
                                               .volContr = d.VolContr,
                                               .razdel = d.Razdel,
                                               .yield = d.OpeningYield,
                                               .mo = d.MO}));
    using D = TDirOrder;
    // The entering firm is f2, read from the server and not sent with a create. The terms below
    // are f3: sent once when the order is created, with no part in a later change.
    l.Emplace<TIDOption>(&D::FromFirmId, OrderDialogs().DirSatDlg().FirmId, f2);
    l.Emplace<TIDOption>(&D::ToFirmId, d.FirmId, f3);
    l.Emplace<TIDOption>(&D::AnsweredId, d.AnsweredId, f3);
    l.Emplace<TDateOption>(&D::PayDate, d.Year, d.Month, d.Day, f3);
    l.Emplace<TRadioOption>(&D::Settlement, d.Settlement, f3);
    l.Emplace<TStrOption>(&D::v_date, -56, d.v_date, f3);
    l.Emplace<TStrOption>(&D::v_place, -56, d.v_place, f3);
    l.Emplace<TFix4Option>(&D::v_proc, d.v_proc, f3);
    l.Emplace<TMemoOption>(&D::v_dop, d.v_dop, f3);
    l.Emplace<TStrOption>(&D::v_aval, -56, d.v_aval, f3);
    l.Emplace<TStrOption>(&D::v_nom, -56, d.v_nom, f3);
}

void TDirOrder::DefineColumns() {
    TOrder::DefineColumns();
    constexpr std::uint32_t all = ColShowAlways;
    // The column is given the address of the order's own number field, not a copy, so the field
    // must live as long as the column. For firms the linked column 2 is the nick that TFirm
    // defines.
    auto link = [&](std::uint8_t code, const std::uint32_t* key, int wndType, std::uint8_t linked) {
        AddCol(std::make_unique<TLinkColumn>(code, nullptr, nullptr, all, this, linked, key, wndType, 10));
    };
    AddOrderStateColumn(*this);
    link(24, &UserId, wtUsers, 3);
    link(22, &FromFirmId, wtFirms, 2);
    link(11, &TrdAccId, wtTrdAccounts, 2);
    link(23, &ToFirmId, wtFirms, 2);
    AddCol(std::make_unique<TDateTimeColumn>(124, all, &RegDate, &RegTime));
    AddCol(std::make_unique<TDateColumn>(83, all, &PayDate));
    // Settlement is a char; reading it through an unsigned byte pointer is allowed by the
    // language's aliasing rules.
    AddCol(std::make_unique<TSettlementColumn>(reinterpret_cast<const std::uint8_t*>(&Settlement), all));
}

void TDirOrder::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // Another firm's trade account is not shown. During the first full
    // update it stays as sent; the clean-up after the load clears it.
    if (!FirstUpdatePending() && UserFirm() != FromFirmId) TrdAccId = 0;
    // Both calls come after the account is cleared, so neither the list nor the library record
    // gets another firm's account from a later update.
    Listed();
    PutToDll({});
}

bool TDirOrder::Tradable() const {
    const TInstrument* instrument = Instrument();
    return instrument && !instrument->Blocked() && IsTradingState(instrument->StateCode());
}

// Also serves as the permission check of DefaultAction, so the menu and the action cannot
// disagree. A root user may act on an order addressed to any firm; others need it addressed to
// their own firm and the right kind of user.
std::optional<std::string> TDirOrder::DefaultActionCaption() const {
    if (IsRemoved() || !Tradable()) return std::nullopt;
    if (IsRootUser() || (IsActive() && IsRootOrTrading())) return Str(156);
    return std::nullopt;
}

void TDirOrder::DefaultAction() {
    if (!DefaultActionCaption()) return;
    // The numbers are copied before the dialog opens, because this object may be gone when it
    // closes. Result 5 is the dialog's choice to decline; any other result leaves nothing to do
    // here.
    const std::uint32_t gid = GID, id = ObjID;
    if (OrderDialogs().ShowDirSatDlg({gid, id}) != 5) return;
    // The dialog ran a nested loop: the order is found again.
    if (auto* order = dynamic_cast<TDirOrder*>(FindAgain(gid, id))) order->Decline();
}

std::optional<std::string> TDirOrder::ActName(int n) const {
    if (n != 1 || IsRemoved() || !Tradable()) return std::nullopt;
    // The addressee declines; only the firm that entered it takes it back.
    if (!IsActive() && !MayWithdraw()) return std::nullopt;
    // Being the addressee wins: an order a firm addressed to itself shows the decline caption 160,
    // not 181.
    return Str(IsActive() ? 160 : 181);
}

// The command runs as it was chosen; only taking back an order the firm
// entered stays with those who may withdraw it.
void TDirOrder::DoAction(int n) {
    if (n == 1 && (IsActive() || MayWithdraw())) Decline();
}

bool TDirOrder::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Properties) return true;
    return TOrder::Offers(entry, n);
}

void TDirOrder::Properties() {
    // The controls are filled from the order before the dialog is shown. The dialog then gets the
    // order's numbers, not a pointer to it.
    ItemToControls();
    TDlgShow show;
    show.mode = 1;
    show.instrumentId = InstrumentId;
    show.item = {GID, ObjID};
    OrderDialogs().ShowDirectDlg(show);
}

void TDirOrder::Decline() {
    TCommandChange change(*this);
    StatusLong[0] = negotiated::DeclineState();
    // Built before the request goes out, so nothing of the order is read after Send. The log is
    // written last, and an exception from Send would leave no record.
    const TTradeLogRecord record = negotiated::LogRecord(*this, tlDeclineDirOrder, FromFirmId);
    change.Send();
    OrderHost().WriteTradeLog(record);
}

// Call it on the new order, not on the one being answered. The firm that entered the original
// becomes the addressee, and AnsweredId ties the reply to it.
void TDirOrder::Satisfy(const TDirOrder* order) {
    if (!order) throw Exception("NULL AOrder in TDirOrder::Satisfy()");
    SetGroupId(order->GID);
    // Turns 0 into 1 and 1 into 0, so the answer takes the opposite side; this relies on Direction
    // being only 0 or 1.
    Direction = static_cast<char>(1 - order->Direction);
    Price = order->Price;
    Quantity = order->Quantity;
    ToFirmId = order->FromFirmId;
    AnsweredId = order->ObjID;
    v_date = order->v_date;
    v_place = order->v_place;
    v_dop = order->v_dop;
    v_proc = order->v_proc;
    v_aval = order->v_aval;
    v_nom = order->v_nom;
}

std::optional<TTradeLogRecord> TDirOrder::RemovalRecord() const {
    TTradeLogRecord r = negotiated::LogRecord(*this, tlRemoveDirOrder, ToFirmId);
    r.account = ColTextOr(GetTrdAcc(), 2);
    return r;
}

OrderRecord TDirOrder::Record(const std::string& account) const {
    OrderRecord r = TOrder::Record(account);
    r.kind = 3;
    negotiated::PutAddressee(r, ToFirmId);
    // The pay date at 172, where a direct order's request carries it too,
    // and again at 144.
    r.expiryOrPayDate = PayDate;
    r.payDate = PayDate;
    r.settlement = static_cast<std::int8_t>(Settlement);
    return r;
}
