/*
 * Reads orders from the server, shows them as rows, offers actions on them and sends the user's
 * commands. Field lists bind an order's members to dialog controls, and columns point at the same
 * members. A limit order that was read goes to the trade library, then into the trading lists,
 * then to its quotation line, and this last step relies on the sums the lists have just updated.
 * Commands run the other way: the wanted state goes into StatusLong[0] and is sent as a change,
 * while State itself is not assigned here. Destruction undoes the filing, a limit order leaving
 * its line before the base leaves the lists.
 */
#include "market/Orders.h"

#include <cstring>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ColumnStates.h"
#include "core/Common.h"
#include "core/CompoundOptions.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/MainServices.h"
#include "core/Numbers.h"
#include "core/ScalarOptions.h"
#include "core/Session.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/FieldFlags.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/OrderDialogs.h"
#include "market/OrderHost.h"
#include "market/Quot.h"
#include "market/TradeWriter.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"
#include "market/Users.h"

using namespace fieldflags;

// Answers false while there is no session, so callers need not test for one.
bool FirstUpdatePending() {
    const TSession* session = CurrentSession();
    return session && session->Refresh.FirstUpdatePending();
}

// ---- TOrder

TOrder::TOrder(TOpList* options) : TItem(options) {}

// The instrument is taken from the owner of the group the order is created in. Without such an
// owner the id is 0, and lookups by it must cope with finding nothing.
TOrder::TOrder(std::uint32_t objId, TItemGroup* group) : TItem(objId, group) {
    const TItem* instrument = TItem::OwnerInstrument();
    InstrumentId = instrument ? instrument->ObjID : 0;
}

// An order that was never listed has nothing to undo. Otherwise it leaves the order list, is filed
// under account 0 and takes its priced share out of the sums. The instrument is told last, so that
// it sees the sums without this order.
TOrder::~TOrder() {
    if (!lists_) return;
    lists_->Orders.Remove(*this);
    lists_->FileUnderAccount(*this, accountLink_, 0);
    lists_->Reprice(pricedInstrument_, priced_, 0, {});
    priced_ = {};
    if (auto* instrument = AsInstrument(Linked(wtInstruments, InstrumentId))) instrument->OrdersChanged();
}

// Waiting is tested first, so it wins should both bits be set. Confirm clears the waiting bit when
// it rejects, so an order rejected there changes from the first colour to the second.
std::uint32_t TOrder::RowColor() const {
    if (State & osWaitsConf) return 0x008000;
    if (State & osRejectedConf) return 0x0000FF;
    return 0;
}

void TOrder::DefineOptions() {
    TItem::DefineOptions();
    TOpList& l = *Options();
    l.Emplace<TUINTOption>(&TOrder::Number, nullptr, f2);
    l.Emplace<TUINTOption>(&TOrder::UserId, nullptr, f2);
    // Created orders send the comment empty: no edit is bound.
    l.Emplace<TStrOption>(&TOrder::Text, -7, nullptr, f3);
}

// Columns are given the addresses of this order's members, not copies of their values. Derived
// kinds call this first and append their own columns, except the two-sided order, which builds its
// whole set itself.
void TOrder::DefineColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, 0xEF, this, 2, &InstrumentId, wtInstruments, 10));
    AddCol(std::make_unique<TUINTColumn>(5, all, false, &Number, 5));
    AddCol(std::make_unique<TCharColumn>(43, all, "BS", &Direction));
    // Orders of types 54 and 60 get no price column.
    if (ObjType() != 54 && ObjType() != 60) AddCol(std::make_unique<TFix4Column1>(44, false, all, this, &Price));
    AddCol(std::make_unique<TUINTColumn>(50, all, false, &Quantity, 10));
    AddCol(std::make_unique<TFix2Column>(52, all, &VolContr));
    AddCol(std::make_unique<TFix4Column>(174, false, all, this, &AverPrice));
    AddCol(std::make_unique<TFix4Doh1Column>(175, all, this, &Yield));
}

// Answers with a text only for an action that applies to this order and this user now; in the
// window of inactive orders none does. Root and confirming users get no text for action 1, even
// where MayWithdraw would allow it.
std::optional<std::string> TOrder::ActName(int n) const {
    if (WndType() == wtInactiveOrders) return std::nullopt;
    switch (n) {
    case 1:
        if (!IsRootOrConf() && MayWithdraw()) return Str(181);
        break;
    case 2:
    case 3:
        // Confirming and rejecting share one condition: the order still waits, and the user is
        // root or one who confirms. Only the text differs, 157 for action 2 and 160 for action 3.
        if ((State & osWaitsConf) && IsRootOrConf()) return Str(n == 2 ? 157 : 160);
        break;
    case 4:
        // Changing an order is withdrawing it and entering another: offered
        // only on an order the user may withdraw.
        if (MayModify()) return Str(163);
        break;
    default: break;
    }
    return std::nullopt;
}

// Rights are asked again here and in Confirm, because the order may have changed since ActName
// offered the action.
void TOrder::DoAction(int n) {
    switch (n) {
    case 1:
        if (MayWithdraw()) Withdraw();
        return;
    case 2: Confirm(false); return;
    case 3: {
        // The question comes first; whether the order may be rejected is
        // asked of it after the answer. The question runs a nested loop in
        // which the order may change or go; its controls are loaded only
        // after it.
        const std::uint32_t gid = GID, id = ObjID;
        if (MsgBox("Вы уверены, что хотите отклонить заявку?", "Внимание!", MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
            return;
        // The order may have been deleted during the question, so from here on no member of this
        // object may be touched, only the two saved ids. If the order is gone the cast gives
        // nullptr and nothing is sent.
        if (auto* order = dynamic_cast<TOrder*>(FindAgain(gid, id))) order->Confirm(true);
        return;
    }
    case 4: {
        if (!MayModify()) return;
        // Fills the bound controls from this order before the dialog opens on them. The change
        // flag is what sets this call apart from Properties, which opens the same dialog in the
        // same mode.
        ItemToControls();
        TDlgShow show;
        show.mode = 1;
        show.change = true;
        show.instrumentId = InstrumentId;
        show.item = {GID, ObjID};
        OrderDialogs().ShowOrderDlg(show);
        return;
    }
    default: return;
    }
}

// Answers false, with nothing sent, when the order no longer waits or the user may not confirm.
// True means only that the request went out, not that the server accepted it.
bool TOrder::Confirm(bool reject, std::int32_t key) {
    if (!(State & osWaitsConf) || !IsRootOrConf()) return false;
    TCommandChange change(*this);
    // Both answers clear the waiting bit, and a rejection also sets osRejectedConf. The other bits
    // are carried over from State unchanged. The change object is made before this write and sent
    // after it; keep that order.
    StatusLong[0] = reject ? (State & ~osWaitsConf) | osRejectedConf : State & ~osWaitsConf;
    TChangeRequest request;
    request.orderConfirmation = true;
    request.value = key;
    change.Send(request);
    return true;
}

// Works on the active child window, not on this order: the new order is for the instrument that
// owns that window's group. With no active window, or a group owned by something else, nothing
// happens.
void TOrder::AddItem() {
    std::uint32_t gid = 0;
    if (!MainServices().ActiveChild(gid) || gid == 0) return;
    const TItemGroup* group = FindGroup(gid);
    if (auto* instrument = dynamic_cast<TInstrument*>(group ? group->Owner() : nullptr)) instrument->EnterOrder(nullptr);
}

void TOrder::RequestDelete() {
    if (MayWithdraw()) Withdraw();
}

// 0 stands for "not known": the user who entered the order is not among the users held here.
// MayWithdraw relies on this to fall back to the trading account.
std::uint32_t TOrder::EnteringFirmId() const {
    const auto* user = dynamic_cast<const TUser*>(Linked(wtUsers, UserId));
    return user ? user->FirmId() : 0;
}

// The type number is compared rather than the class, so a kind derived from TLimOrder with its own
// type number cannot be changed this way.
bool TOrder::MayModify() const { return !IsItradUser() && ObjType() == TLimOrder::Type && MayWithdraw(); }

// Root and operators may withdraw any order, and a user without a firm none. If the entering firm
// is known it alone decides: with entering firm 7, a user of firm 7 may and a user of firm 9 may
// not, even if the trading account is found. Only when that firm is unknown does a trading user
// qualify by the order's account being found.
bool TOrder::MayWithdraw() const {
    if (IsRootOrOper()) return true;
    const std::uint32_t firm = UserFirm();
    if (firm == 0) return false;
    if (const std::uint32_t entering = EnteringFirmId()) return entering == firm;
    return IsTradingUser() && GetTrdAcc() != nullptr;
}

// Adding is judged by the instrument behind the active window, found the same way as in AddItem,
// so the offer and the action agree on their target. Other entries go to the base.
bool TOrder::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem) {
        std::uint32_t gid = 0;
        const TItemGroup* group = MainServices().ActiveChild(gid) && gid ? FindGroup(gid) : nullptr;
        const auto* instrument = dynamic_cast<const TInstrument*>(group ? group->Owner() : nullptr);
        return instrument && instrument->EntersOrders();
    }
    return TItem::Offers(entry, n);
}

// Keeps the present bits and adds who removed the order. If that bit is set already the result
// equals State, which is the case SendWithdrawal handles as an empty change.
std::int32_t TOrder::WithdrawnState() const { return State | (IsRootOrOper() ? osOperRemoved : osUserRemoved); }

// The user's own withdrawal carries the order's Ord as its key. WithdrawFor carries the key of the
// outside request instead, under which the answer is later filed.
void TOrder::Withdraw() { SendWithdrawal(Ord, false); }

void TOrder::WithdrawFor(std::int32_t key) { SendWithdrawal(key, true); }

void TOrder::SendWithdrawal(std::int32_t key, bool asked) {
    TCommandChange change(*this);
    StatusLong[0] = WithdrawnState();
    // The removal is recorded before anything is asked, also when there is
    // nothing to ask for.
    if (const std::optional<TTradeLogRecord> record = RemovalRecord()) OrderHost().WriteTradeLog(*record);
    // Nothing differs from what the order already holds, so no request can be sent and no reply
    // will come.
    if (change.Empty()) {
        // The order carries the removal already. The outside program that
        // asked is answered at once; the user's own withdrawal, whatever
        // the order's outside key, asks for nothing.
        if (!asked) throw Exception("Empty mask in TLetter::ProcChgAction()");
        FlushTradeTables();  // the records of the letters at hand go first
        // Status 0 is written under the key of the outside request. While no trade library is
        // bound there is no table to answer into, and the call ends quietly.
        if (ITradeTables* tables = OrderHost().TradeTables()) tables->putDelOrderStatus(key, 0);
        return;
    }
    TChangeRequest request;
    request.value = key;
    change.Send(request);
}

// No record by default, and SendWithdrawal then logs nothing. Kinds whose removal is to be logged
// override this.
std::optional<TTradeLogRecord> TOrder::RemovalRecord() const { return std::nullopt; }

// Empty when the price is 0, when the order has no instrument, or when the instrument's Dohod
// parameter is not set; otherwise the yield is worked out from the order's price.
std::string TOrder::YieldText() const {
    const TInstrument* instrument = Instrument();
    if (Price == 0 || !instrument || !instrument->Params.Dohod) return {};
    return FloatToSpacedText(instrument->DohodFromPrice(Price), 4) + " %";
}

TItem* TOrder::GetTrdAcc() const { return Linked(wtTrdAccounts, TrdAccId); }

TInstrument* TOrder::Instrument() const { return AsInstrument(OwnerInstrument()); }

// A name handed in by the caller wins; an empty one means "look it up by TrdAccId".
std::string TOrder::RecordAccount(const std::string& account) const {
    return account.empty() ? AccountName(TrdAccId) : account;
}

// Starts from a zeroed record, so whatever is not found stays 0 or empty: an order without an
// instrument gets id 0 and no name. Derived kinds call this first and then add their own fields.
OrderRecord TOrder::Record(const std::string& account) const {
    OrderRecord r{};
    if (const TInstrument* instrument = Instrument()) {
        r.instrumentId = static_cast<std::int32_t>(instrument->ObjID);
        PutRecordText(r.instrumentName, instrument->ShortName);
    }
    r.exchangeOrderNo = static_cast<std::int32_t>(Number);
    r.orderNo = Ord;
    r.kind = 1;
    // Shifted by one for the library: buy 0 becomes 1 and sell 1 becomes 2.
    r.direction = static_cast<std::int8_t>(Direction + 1);
    r.price = Price;
    r.quantity = static_cast<std::int32_t>(Quantity);
    r.volume = VolContr;
    // The time of day first, then the date, in both stamps, as in every
    // stamp of the library's rows: the clean-up compares the time at 64.
    r.regTime = RegTime;
    r.regDate = RegDate;
    PutRecordText(r.account, RecordAccount(account));
    r.clientId = Fiz;
    r.status = State;
    PutRecordText(r.firm, "---");
    r.removeTime = RemovalTime();  // at 136, the date at 140
    r.removeDate = RemovalDate();
    r.depoSection = static_cast<std::int8_t>(Razdel);
    if (const TItem* user = Linked(wtUsers, UserId)) PutRecordText(r.userNick, ColText(user, 3));
    return r;
}

// Does nothing without trading lists or when the user is not a library user. A true answer from
// PutOrder is passed on through NoteWaiting.
void TOrder::PutToDll(const std::string& account) {
    // On its first read an order is put here before Listed has set lists_, so the current lists
    // are asked for instead.
    TTradingLists* lists = lists_ ? lists_ : TradingLists();
    if (!lists || !MarketHost().IsDllUser()) return;
    if (lists->Tables().PutOrder(Record(account))) lists->NoteWaiting();
}

// Brings the trading lists in line with the order's present fields. It runs after each read of a
// limit order and after the account is forgotten, so it also meets orders that are listed already.
void TOrder::Listed() {
    if (!lists_) lists_ = TradingLists();
    if (!lists_) return;
    // Orders of the TTrdOrder type are neither kept in the order list nor filed under an account,
    // but they still pass through the pricing step below.
    if (ObjType() != TTrdOrder::Type) {
        lists_->Orders.Append(*this);
        lists_->FileUnderAccount(*this, accountLink_, TrdAccId);
    }
    const TPricedOrder now = Priced();
    if (now == priced_ && InstrumentId == pricedInstrument_) return;
    // The old instrument and share go in together with the new ones, so the order's earlier part
    // can be taken out before the new part counts. priced_ and pricedInstrument_ must then be
    // updated to match, or the next call would take out the wrong amount.
    lists_->Reprice(pricedInstrument_, priced_, InstrumentId, now);
    priced_ = now;
    pricedInstrument_ = InstrumentId;
    if (TInstrument* instrument = Instrument()) instrument->OrdersChanged();
}

// The id is cleared first, because the steps after it read it: Listed files the order under
// account 0, and the library record looks its account name up by the cleared id. The row is
// redrawn last.
void TOrder::ForgetTrdAcc() {
    if (TrdAccId == 0) return;
    TrdAccId = 0;
    Listed();
    PutToDll({});
    if (TItemGroup* group = Group()) MainServices().DoChildAction(caItemChanged, group, this);
}

// Takes the order out of the sums once. Emptying priced_ afterwards makes a second call do
// nothing, and the base destructor, which runs after a limit order has left its line, then has no
// share left to take out.
void TOrder::Unprice() {
    if (!lists_ || priced_.kind == TPricedOrder::None) return;
    lists_->Reprice(pricedInstrument_, priced_, 0, {});
    priced_ = {};
}

// nullptr when the order has no instrument, the instrument has no quotations, or the id is 0. A
// line found therefore implies an instrument, which UpdateLine relies on.
TQuot* TOrder::QuotLine(std::uint32_t quotId) const {
    const TInstrument* instrument = Instrument();
    if (!instrument || !instrument->QuotGroup || quotId == 0) return nullptr;
    return AsQuot(instrument->QuotGroup->FindById(quotId));
}

// The order leaves the sums before the line is told, or the line would still count it. That step
// also runs when no line is found.
void TOrder::LeaveLine(std::uint32_t quotId) {
    Unprice();
    auto* instrument = AsInstrument(Linked(wtInstruments, InstrumentId));
    if (!instrument || !instrument->QuotGroup || quotId == 0) return;
    // This runs inside the limit order's destructor, where an escaping exception would end the
    // program.
    try {
        if (auto* line = AsQuot(instrument->QuotGroup->FindById(quotId))) line->Change(0, 0, this);
    } catch (const std::exception& e) {
        WriteLog(e.what());  // a window that failed to redraw; the order goes all the same
    }
}

// ---- TIntOrder

void TIntOrder::DefineOptions() {
    // Binds the shared fields to the one-sided order dialog. The base list comes first, then the
    // common order fields; derived kinds append theirs after this call.
    TOrder::DefineOptions();
    const TOrderDlgBinding& d = OrderDialogs().OrderDlg();
    TOrderFieldBindings b;
    b.account = d.TrdAccId;
    b.direction = d.Direction;
    b.price = d.Price;
    b.quantity = d.Volume;
    b.amountFlags = f15;
    b.rest = d.TQuantity;
    b.restFlags = f15;
    b.regTimeFlags = f10;
    b.fiz = d.Fiz;
    b.ord = d.Ord;
    b.averPrice = d.AverPrice;
    b.volContr = d.VolContr;
    b.restVolContr = d.restVolContr;
    b.tran = d.Tran;
    b.razdel = d.Razdel;
    b.yield = d.OpeningYield;
    b.mo = d.MO;
    AddOrderFields(*Options(), b);
}

void TIntOrder::DefineColumns() {
    TOrder::DefineColumns();
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TUINTColumn>(51, all, false, &RestQuantity, 10));
    AddCol(std::make_unique<TFix2Column>(49, all, &RestVolContr));
    AddOrderStateColumn(*this);
    AddCol(std::make_unique<TLinkColumn>(24, nullptr, nullptr, all, this, 3, &UserId, wtUsers, 10));
    AddCol(std::make_unique<TDateTimeColumn>(124, all, &RegDate, &RegTime));
}

// The controls are filled first, since the dialog opens on what they hold. The item is passed by
// its group and object ids.
void TIntOrder::Properties() {
    ItemToControls();
    TDlgShow show;
    show.mode = 1;
    show.instrumentId = InstrumentId;
    show.item = {GID, ObjID};
    OrderDialogs().ShowOrderDlg(show);
}

bool TIntOrder::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Properties) return true;
    return TOrder::Offers(entry, n);
}

void TIntOrder::OnActionFailed() {
    IOrderDialogs& dialogs = OrderDialogs();
    // If the dialog is not closed it is left alone, so a refused order does not replace what the
    // user has in it. Otherwise it opens again for the refused order, handed over in `failed`.
    if (!dialogs.OrderDlgClosed()) return;
    TDlgShow show;
    show.instrumentId = InstrumentId;
    show.item = {GID, ObjID};
    show.failed = this;
    dialogs.ShowOrderDlg(show);
}

// ---- TLimOrder

TLimOrder::~TLimOrder() { LeaveLine(QuotId); }

void TLimOrder::DefineOptions() {
    TIntOrder::DefineOptions();
    const TOrderDlgBinding& d = OrderDialogs().OrderDlg();
    AddLimitFields(d.Hours, d.Minutes, d.Year, d.Month, d.Day, d.MM, f15, &TLimOrder::Period11, d.Period11);
}

// Shared by the one-sided and two-sided orders. Each caller passes its own expiry controls, leg
// flags and period field, while Hidden and the TOD and TOM_SPT legs are bound to the one-sided
// dialog's controls for both.
void TLimOrder::AddLimitFields(ITextCtl* hours, ITextCtl* minutes, ITextCtl* year, ITextCtl* month, ITextCtl* day,
                               ICheckCtl* mm, int legFlags, char TLimOrder::*period, IRadioCtl* periodGroup) {
    const TOrderDlgBinding& d = OrderDialogs().OrderDlg();
    TOpList& l = *Options();
    using L = TLimOrder;
    l.Emplace<TUINTOption>(&L::Hidden, d.Hidden, f3);
    l.Emplace<TUINTOption>(&L::QuotQuantity, nullptr, f10);
    l.Emplace<TUINTOption>(&L::QuotId, nullptr, f10);
    l.Emplace<TTimeOption>(&L::ExpTime, hours, minutes, f3);
    l.Emplace<TDateOption>(&L::ExpDate, year, month, day, f3);
    l.Emplace<TBoolOption>(&L::MM, mm, f3);
    l.Emplace<TBoolOption>(&L::AuxFlag, nullptr, f2);
    l.Emplace<TFix4Option>(&L::TOD_Price, d.TOD_Price, legFlags);
    l.Emplace<TFix4Option>(&L::TOD_Volume, d.TOD_Volume, legFlags);
    l.Emplace<TFix4Option>(&L::TOM_SPT_Price, d.TOM_SPT_Price, legFlags);
    l.Emplace<TFix4Option>(&L::TOM_SPT_Volume, d.TOM_SPT_Volume, legFlags);
    l.Emplace<TRadioOption>(period, periodGroup, f11);
    l.Emplace<TCharOption>(&L::AuxChar, nullptr, f10);
    l.Emplace<TUINTOption>(&L::AuxLong, nullptr, f10);
}

void TLimOrder::DefineLimitColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TTimeColumn>(75, all, &ExpTime));
    AddCol(std::make_unique<TDateColumn>(76, all, &ExpDate));
    AddCol(std::make_unique<TCharColumn>(221, all, " +", &MM));
    AddCol(std::make_unique<TFix4Column>(222, false, all, this, &TOD_Price));
    AddCol(std::make_unique<TFix4Column>(223, false, all, this, &TOD_Volume));
    AddCol(std::make_unique<TFix4Column>(224, false, all, this, &TOM_SPT_Price));
    AddCol(std::make_unique<TFix4Column>(225, false, all, this, &TOM_SPT_Volume));
}

void TLimOrder::DefineColumns() {
    TIntOrder::DefineColumns();
    AddCol(std::make_unique<TLinkColumn>(11, nullptr, nullptr, ColShowAlways, this, 2, &TrdAccId, wtTrdAccounts, 10));
    DefineLimitColumns();
}

// The order of these steps matters. The fields must be read before the library record is built
// from them, and Listed must bring the sums up to date before UpdateLine decides whether the order
// is already counted in them.
void TLimOrder::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    PutToDll({});
    Listed();
    UpdateLine(mode);
}

// An empty answer keeps the order out of the instrument's sums: another type number, no group, or
// a confirmation still pending. Listed compares this answer with the last one to see whether
// anything must be repriced.
TPricedOrder TLimOrder::Priced() const {
    if (ObjType() != Type || !Group() || ConfirmationPending()) return {};
    return {TPricedOrder::Limit, Price, QuotQuantity, RestQuantity};
}

TQuot* TLimOrder::FindQuotLine() const { return QuotLine(QuotId); }

void TLimOrder::UpdateLine(int mode) {
    TQuot* line = FindQuotLine();
    if (!line) return;
    const TInstrument* instrument = Instrument();
    // While the instrument is fixed the line shows the rest of the order
    // read last, whatever the order.
    if (instrument->StateCode() == isFixing) return line->Change(RestQuantity, 0, this);
    // A new order adds its own quantities to those of the others. A live
    // limit order is in its instrument's sums already; a removed one never
    // adds, for the line would show an order that is gone as still resting
    // at its price.
    const bool inSums = Priced().kind == TPricedOrder::Limit && !instrument->OnKredMarket();
    // Only a full read of an order that is neither counted nor removed adds its own quantities:
    // with QuotQuantity 10 and RestQuantity 4 the line gets 10 and 4. In every other case it gets
    // 0 and 0, so an order already in the sums is not counted twice.
    if (mode == ReadFull && !inSums && !IsRemoved())
        line->Change(QuotQuantity, RestQuantity, this);
    else
        line->Change(0, 0, this);
}

std::optional<TTradeLogRecord> TLimOrder::RemovalRecord() const {
    const TInstrument* instrument = Instrument();
    TTradeLogRecord r;
    r.kind = tlRemoveLimOrder;
    r.direction = static_cast<std::int8_t>(Direction);
    r.serNum = std::to_string(Number);
    r.price = instrument ? instrument->FormatPrice(Price) : "???";
    r.quantity = std::to_string(Quantity);
    r.account = ColTextOr(GetTrdAcc(), 2);
    r.instrument = instrument ? instrument->ShortName : "???";
    return r;
}

// The duty, expiry and period fields are filled for the plain limit type only; derived types with
// another number send the common record.
OrderRecord TLimOrder::Record(const std::string& account) const {
    OrderRecord r = TIntOrder::Record(account);
    if (ObjType() != Type) return r;
    r.marketMakerDuty = static_cast<std::int8_t>(MM);
    r.expiryOrPayDate = ExpDate;
    r.expiryTime = ExpTime;
    r.periodic = static_cast<std::int8_t>(Period11);
    return r;
}

// ---- TTrdOrder

void TTrdOrder::DefineOptions() {
    TIntOrder::DefineOptions();
    const TOrderDlgBinding& d = OrderDialogs().OrderDlg();
    TOpList& l = *Options();
    l.Emplace<TBoolOption>(&TTrdOrder::TotalVolumeOnly, d.TotalVolumeOnly, f15);
    l.Emplace<TBoolOption>(&TTrdOrder::OnePriceOnly, d.OnePriceOnly, f15);
    l.Emplace<TBoolOption>(&TTrdOrder::ClearRest, d.ClearRest, f15);
    l.Emplace<TCharOption>(&TTrdOrder::AuxChar, nullptr, f10);
}

void TTrdOrder::DefineColumns() {
    TIntOrder::DefineColumns();
    AddCol(std::make_unique<TLinkColumn>(11, nullptr, nullptr, ColShowAlways, this, 2, &TrdAccId, wtTrdAccounts, 15));
}

// ---- TBLimOrder

void TBLimOrder::DefineOptions() {
    // Its own list: the shared fields bound to the two-sided dialog.
    TOrder::DefineOptions();  // NOLINT(bugprone-parent-virtual-call): not the one-sided order's list
    // Two bindings are needed: the two-sided dialog supplies most controls, while the rest, Fiz,
    // Ord and average price stay with the one-sided dialog. The inherited account, price and
    // quantity serve as the sell side, and the members starting with B as the buy side.
    const TBOrderDlgBinding& b = OrderDialogs().BOrderDlg();
    const TOrderDlgBinding& d = OrderDialogs().OrderDlg();
    TOrderFieldBindings f;
    f.account = b.SellTrdAccId;
    f.direction = b.Direction;
    f.price = b.Price;
    f.quantity = b.Volume;
    f.amountFlags = f31;
    f.rest = d.TQuantity;
    f.restFlags = f11;
    f.regTimeFlags = f2;
    f.fiz = d.Fiz;
    f.ord = d.Ord;
    f.averPrice = d.AverPrice;
    f.volContr = b.VolContr;
    f.tran = b.Tran;
    f.razdel = b.Razdel;
    f.mo = b.MO;
    AddOrderFields(*Options(), f);
    // The cast lets a member of the derived class pass as one of TLimOrder. It holds only because
    // the list is applied to a TBLimOrder.
    AddLimitFields(b.Hours, b.Minutes, b.Year, b.Month, b.Day, b.MM, f11,
                   static_cast<char TLimOrder::*>(&TBLimOrder::Period1), b.Period1);
    TOpList& l = *Options();
    using B = TBLimOrder;
    l.Emplace<TFix4Option>(&B::BPrice, b.BPrice, f31);
    l.Emplace<TUINTOption>(&B::BQuantity, b.BVolume, f31);
    l.Emplace<TFix4Option>(&B::BVolContr, b.BVolContr, f31);
    l.Emplace<TRadioOption>(&B::Period, b.Period, f31);
    l.Emplace<TFix4Option>(&B::SellYield, b.OpeningYield, f31);
    l.Emplace<TFix4Option>(&B::BuyYield, b.BOpeningYield, f31);
    l.Emplace<TIDOption>(&B::BTrdAccId, b.BuyTrdAccId, f3);
}

// Replaces the inherited columns instead of adding to them. The sell side runs quantity, volume,
// yield, price, and the buy side mirrors it from price out to quantity, so the two prices stand
// next to each other.
void TBLimOrder::DefineColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    auto link = [&](std::uint8_t code, const std::uint32_t* key, int wndType, std::uint8_t linked, std::uint32_t mask) {
        AddCol(std::make_unique<TLinkColumn>(code, nullptr, nullptr, mask, this, linked, key, wndType, 10));
    };
    link(9, &InstrumentId, wtInstruments, 2, 0xEF);
    AddCol(std::make_unique<TUINTColumn>(5, all, false, &Number, 5));
    AddCol(std::make_unique<TUINTColumn>(32, all, false, &Quantity, 10));
    AddCol(std::make_unique<TFix2Column>(139, all, &VolContr));
    AddCol(std::make_unique<TFix4Column>(171, false, all, this, &SellYield));
    AddCol(std::make_unique<TFix4Column>(48, false, all, this, &Price));
    AddCol(std::make_unique<TFix4Column>(47, false, all, this, &BPrice));
    AddCol(std::make_unique<TFix4Column>(175, false, all, this, &BuyYield));
    AddCol(std::make_unique<TFix2Column>(138, all, &BVolContr));
    AddCol(std::make_unique<TUINTColumn>(31, all, false, &BQuantity, 10));
    link(24, &UserId, wtUsers, 3, all);
    AddCol(std::make_unique<TDateTimeColumn>(124, all, &RegDate, &RegTime));
    link(239, &BTrdAccId, wtTrdAccounts, 2, all);
    link(238, &TrdAccId, wtTrdAccounts, 2, all);
    DefineLimitColumns();
}

// Code 0 or one above MaxColumnCode means the current sort column. The column texts are compared
// only with another order of this type, and only if both have the column. Equal texts fall back to
// the ids: 5 against 8 gives -1, 8 against 5 gives 1. The answer is never 0.
int TBLimOrder::Compare(const TItem& other, int colCode) const {
    const int code = colCode == 0 || colCode > MaxColumnCode ? SortCol() : colCode;
    if (other.ObjType() == Type) {
        const TColumn1* mine = FindCol(code);
        const TColumn1* theirs = other.FindCol(code);
        if (mine && theirs) {
            const int byText = CompareColumnTexts(mine->Text(), theirs->Text());
            if (byText != 0) return byText;
        }
    }
    return ObjID < other.ObjID ? -1 : 1;
}

void TBLimOrder::OnActionFailed() {
    // The dialog takes the refused order's values now and shows them later.
    TDlgShow show;
    show.instrumentId = InstrumentId;
    show.failed = this;
    OrderDialogs().ShowBOrderDlg(show);
}

bool TBLimOrder::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Properties) return true;
    return TLimOrder::Offers(entry, n);
}

// Opens with the change flag set, unlike the one-sided Properties, after the controls have been
// filled from this order.
void TBLimOrder::Properties() {
    ItemToControls();
    TDlgShow show;
    show.change = true;
    show.instrumentId = InstrumentId;
    show.item = {GID, ObjID};
    OrderDialogs().ShowBOrderDlg(show);
}

void TBLimOrder::SendWithdrawal(std::int32_t, bool) {
    // A B-order is withdrawn by its deletion, recorded before it is asked for.
    ItemToControls();
    if (const std::optional<TTradeLogRecord> record = RemovalRecord()) OrderHost().WriteTradeLog(*record);
    // Goes out as a delete request, so no changed state is sent. Without protocol services only
    // the log record is written.
    if (IProtocolServices* protocol = ProtocolServices()) protocol->ProcDelAction(*this);
}

// ---- shared columns and descriptors

void AddOrderFields(TOpList& l, const TOrderFieldBindings& b) {
    using O = TOrder;
    l.Emplace<TIDOption>(&O::TrdAccId, b.account, f3);
    l.Emplace<TRadioOption>(&O::Direction, b.direction, f3);
    l.Emplace<TFix4Option>(&O::Price, b.price, b.amountFlags);
    l.Emplace<TUINTOption>(&O::Quantity, b.quantity, b.amountFlags);
    l.Emplace<TUINTOption>(&O::RestQuantity, b.rest, b.restFlags);
    l.Emplace<TLongStatusOption>(&O::State, 0, f14);
    l.Emplace<TIntOption>(&O::RegTime, nullptr, b.regTimeFlags);
    l.Emplace<TIntOption>(&O::RegDate, nullptr, f2);
    l.Emplace<TIntOption>(&O::Fiz, b.fiz, f3);
    l.Emplace<TIntOption>(&O::Ord, b.ord, f3);
    l.Emplace<TFix4Option>(&O::AverPrice, b.averPrice, f3);
    l.Emplace<TFix4Option>(&O::VolContr, b.volContr, f11);
    l.Emplace<TFix4Option>(&O::RestVolContr, b.restVolContr, f10);
    l.Emplace<TIntOption>(&O::Tran, b.tran, f3);
    l.Emplace<TRadioOption>(&O::Razdel, b.razdel, f3);
    l.Emplace<TFix4Option>(&O::Yield, b.yield, f10);
    l.Emplace<TRadioOption>(&O::MO, b.mo, f3);
    l.Emplace<TNoOption>();
}

// A removed order shows its state as letters taken from the bits, a live one through its own
// column class. The choice is made when the columns are built. The cast only rereads the signed
// state as unsigned, which the language allows for the same width.
void AddOrderStateColumn(TOrder& order) {
    if (order.IsRemoved())
        order.AddCol(std::make_unique<TLongMaskColumn>(57, ColShowAlways, OrderStateLetters,
                                                       reinterpret_cast<const std::uint32_t*>(&order.State)));
    else
        order.AddCol(std::make_unique<TOrderStateColumn>(&order.State, ColShowAlways));
}

// The column gets pointers, so the date, time and user fields must live as long as the order's
// columns; members of the order itself do.
void AddRemovalColumns(TItem& order, const std::int32_t* date, const std::int32_t* time, const std::uint32_t* user) {
    order.AddCol(std::make_unique<TDateTimeColumn>(130, ColShowAlways, date, time));
    order.AddCol(std::make_unique<TLinkColumn>(131, nullptr, nullptr, ColShowAlways, &order, 3, user, wtUsers, 10));
}

// Binds no controls, so these fields are only read from the server.
void AddRemovalOptions(TItem& order, FieldRef<std::int32_t> time, FieldRef<std::int32_t> date,
                       FieldRef<std::uint32_t> user) {
    TOpList& l = *order.Options();
    l.Emplace<TIntOption>(std::move(time), nullptr, f2);
    l.Emplace<TIntOption>(std::move(date), nullptr, f2);
    l.Emplace<TUINTOption>(std::move(user), nullptr, f2);
}
