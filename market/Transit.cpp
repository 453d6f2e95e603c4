/*
 * Carries a transit order from its signed entry to its end: the dialog's values are signed and
 * taken into the item, a server letter fills it, and each reading writes its record to the trade
 * library and files it under its account. The receiving firm's user or staff can then turn it into
 * an ordinary order through the instrument's order dialog, or it is withdrawn by a change request.
 * Users and the trade library reach the same Submit and Withdraw rules. Removed orders reuse the
 * fields and columns but stay silent and offer only mass deletion.
 */
#include "market/Transit.h"

#include <memory>
#include <vector>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ColumnStates.h"
#include "core/Common.h"
#include "core/CompoundOptions.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/ScalarOptions.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/ExternStatus.h"
#include "market/FieldFlags.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/OrderEntryDialogs.h"
#include "market/OrderHost.h"
#include "market/SecurityDialogs.h"
#include "market/TradeWriter.h"

using namespace fieldflags;

namespace {

//! The transit's item of a window type and number, none for 0.
TItem* Linked(int wndType, std::uint32_t id) { return id ? FindItem(wndType, id) : nullptr; }

}  // namespace

// Ties each field to the control it is edited in, nullptr where the dialog has none. The signature
// fields are bound to the controls of the sign form, not of the transit dialog; ControlsToItem
// relies on this to bring the signature into the item.
void TTransit::DefineOptions() {
    TItem::DefineOptions();
    const TTransitDlgBinding& d = OrderEntryDialogs().TransitDlg();
    const TSignFormBinding& s = SecurityDialogs().SignForm();
    TOpList& l = *Options();
    using T = TTransit;
    l.Emplace<TUINTOption>(&T::Number, nullptr, f2);
    l.Emplace<TUINTOption>(&T::UserId, nullptr, f2);
    l.Emplace<TUINTOption>(&T::FromFirmId, nullptr, f2);
    l.Emplace<TIDOption>(&T::InstrumentId, d.InstrumentId, f3);
    l.Emplace<TRadioOption>(&T::Direction, d.Direction, f3);
    l.Emplace<TFix4Option>(&T::Price, d.Price, f3);
    l.Emplace<TUINTOption>(&T::Quantity, d.Volume, f3);
    l.Emplace<TUINTOption>(&T::Rest, nullptr, f10);
    l.Emplace<TStatusOption>(&T::State, 0, f6);
    l.Emplace<TIntOption>(&T::Time, nullptr, f2);
    l.Emplace<TIntOption>(&T::Date, nullptr, f2);
    l.Emplace<TFix4Option>(&T::Volume, d.VolContr, f3);
    l.Emplace<TIDOption>(&T::AccountId, d.AccountId, f3);
    l.Emplace<TIDOption>(&T::ToFirmId, d.ToFirmId, f3);
    l.Emplace<TIDOption>(&T::RepoInstrumentId, d.RepoInstrumentId, f3);
    l.Emplace<TUINTOption>(&T::RepoQuantity, d.ZalogCnt, f11);
    l.Emplace<TDateOption>(&T::RepoCloseDate, d.Year, d.Month, d.Day, f3);
    l.Emplace<TUINTOption>(&T::OrderNumber, nullptr, f10);
    l.Emplace<TStrOption>(&T::SignTime, 33, s.EditSignTime, f11);
    l.Emplace<TStrOption>(&T::SignUserNick, 33, s.EditSignUsernick, f11);
    l.Emplace<TStrOption>(&T::SignUserName, 65, s.EditSignUsername, f11);
    l.Emplace<TStrOption>(&T::SignUserFirm, 65, s.EditSignUserfirm, f11);
    l.Emplace<TStrOption>(&T::SignHex1, 65, s.EditSignHex1, f11);
    l.Emplace<TStrOption>(&T::SignHex2, 65, s.EditSignHex2, f11);
    l.Emplace<TStrOption>(&T::SignHex3, 65, s.EditSignHex3, f11);
    l.Emplace<TStrOption>(&T::SignHex4, 65, s.EditSignHex4, f11);
    l.Emplace<TStrOption>(&T::SignResult, 17, s.EditSignRes, f10);
    l.Emplace<TDateOption>(&T::ExpDate, d.ExpYear, d.ExpMonth, d.ExpDay, f3);
}

void TDelTransit::DefineOptions() {
    TTransit::DefineOptions();
    TOpList& l = *Options();
    l.Emplace<TIntOption>(&TDelTransit::RemovedTime, nullptr, f2);
    l.Emplace<TIntOption>(&TDelTransit::RemovedDate, nullptr, f2);
    l.Emplace<TUINTOption>(&TDelTransit::RemovedBy, nullptr, f2);
}

// The columns are given the addresses of the item's own fields, so they show later values without
// being defined again. A link column holds the address of a number and shows a column of the item
// with that number, such as column 2 of the account.
void TTransit::DefineColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    auto link = [&](std::uint8_t code, const std::uint32_t* key, int wndType, std::uint8_t linked, int width) {
        AddCol(std::make_unique<TLinkColumn>(code, nullptr, nullptr, all, this, linked, key, wndType, width));
    };
    AddCol(std::make_unique<TUINTColumn>(5, all, false, &Number, 5));
    AddCol(std::make_unique<TUINTColumn>(56, all, false, &OrderNumber, 7));
    link(9, &InstrumentId, wtInstruments, 2, 15);
    AddCol(std::make_unique<TTransitStateColumn>(reinterpret_cast<const std::int8_t*>(&State), all));
    link(24, &UserId, wtUsers, 3, 10);
    AddCol(std::make_unique<TCharColumn>(43, all, "BS", &Direction));
    AddCol(std::make_unique<TFix4Column>(44, false, all, this, &Price));
    AddCol(std::make_unique<TUINTColumn>(45, all, false, &Quantity, 10));
    link(178, &AccountId, wtTrdAccounts, 2, 15);
    AddCol(std::make_unique<TFix2Column>(46, all, &Volume));
    AddCol(std::make_unique<TUINTColumn>(53, all, false, &Rest, 10));
    AddCol(std::make_unique<TDateTimeColumn>(124, all, &Date, &Time));
    link(22, &FromFirmId, wtFirms, 2, 15);
    link(23, &ToFirmId, wtFirms, 2, 15);
    link(184, &RepoInstrumentId, wtInstruments, 2, 15);
    AddCol(std::make_unique<TUINTColumn>(185, all, false, &RepoQuantity, 10));
    AddCol(std::make_unique<TStrColumn>(186, all, &SignResult, 17));
    AddCol(std::make_unique<TDateColumn>(76, all, &ExpDate));
}

void TDelTransit::DefineColumns() {
    TTransit::DefineColumns();
    AddCol(std::make_unique<TDateTimeColumn>(130, ColShowAlways, &RemovedDate, &RemovedTime));
    AddCol(std::make_unique<TLinkColumn>(131, nullptr, nullptr, ColShowAlways, this, 3, &RemovedBy, wtUsers, 10));
}

TItem* TTransit::OwnerInstrument() const { return Linked(wtInstruments, InstrumentId); }

// States of one group share a colour. State 4 looks like 5, 6 and 9, though it alone of these can
// still be submitted. An unlisted state gives 0.
std::uint32_t TTransit::RowColor() const {
    switch (State) {
    case 0: return 0xFF00FF;
    case 1:
    case 2:
    case 11:
    case 12: return 0xFF0000;
    case 3:
    case 7:
    case 8:
    case 10:
    case 13: return 0x008000;
    case 4:
    case 5:
    case 6:
    case 9: return 0x0000FF;
    default: return 0;
    }
}

// The account's list holds pointers to this item and to its link, so both must be taken out before
// the memory goes. An item that was never read has no lists and nothing to leave.
TTransit::~TTransit() {
    if (lists_) lists_->FileUnderAccount(*this, accountLink_, 0);
}

// The base reads the fields first, because the record and the filing both use the new values. The
// lists are remembered at the first reading that finds them installed, so the destructor leaves
// the same ones the item joined. A later letter with another account moves the item from the old
// account to the new.
void TTransit::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    PutToDll({});
    if (!lists_) lists_ = TradingLists();
    if (lists_) lists_->FileUnderAccount(*this, accountLink_, AccountId);
}

// The order and the form of the values are part of what is signed, so changing either changes the
// signed text. A sale of instrument 12 begins "12=S=", and unused repo fields still take their
// places, as "0=".
std::string TTransit::SignText() const {
    std::string text;
    auto value = [&](const std::string& v) { text += v + "="; };
    value(std::to_string(InstrumentId));
    value(Direction != 0 ? "S" : "B");
    value(FixedText(Price, 6));
    value(std::to_string(Quantity));
    value(FixedText(Volume, 6));
    value(std::to_string(AccountId));
    value(std::to_string(ToFirmId));
    value(std::to_string(RepoInstrumentId));
    value(std::to_string(RepoQuantity));
    value(std::to_string(RepoCloseDate));
    return text;
}

// The controls are read twice. The first pass brings in the entered values, which SignText needs;
// the signature is then put into the sign form's controls, and the second pass reads it into the
// Sign fields along with the rest. Without the second pass the item would keep the signature of
// before.
void TTransit::ControlsToItem() {
    TItem::ControlsToItem();
    // An unset direction would sign as a sell.
    if (Direction != 0 && Direction != 1) throw Exception("Transit order without direction");
    const TSignatureParts sign = MarketHost().SignText(SignText());
    const TSignFormBinding& form = SecurityDialogs().SignForm();
    const std::pair<ITextCtl*, const std::string*> parts[] = {
        {form.EditSignTime, &sign.time},      {form.EditSignUsernick, &sign.nick}, {form.EditSignUsername, &sign.name},
        {form.EditSignUserfirm, &sign.firm},  {form.EditSignHex1, &sign.hex[0]},   {form.EditSignHex2, &sign.hex[1]},
        {form.EditSignHex3, &sign.hex[2]},    {form.EditSignHex4, &sign.hex[3]}};
    for (const auto& [edit, part] : parts)
        if (edit) edit->SetText(*part);
    TItem::ControlsToItem();
}

// Type is the constant of TTransit here, whatever the class of the item, so the prototype is that
// of current orders. An item that is itself the prototype is not copied onto itself.
void TTransit::OnActionFailed() {
    // A refused create has no number yet: its values wait in the class's
    // prototype, from which the dialog shows them again.
    if (TItem* prototype = TItemReg::Prototype(Type); prototype && prototype != this) prototype->CopyFrom(this);
    OrderEntryDialogs().ReshowTransitDlg(ObjID);
}

// Orders of the first load and those addressed to another firm raise nothing. Staff whose own firm
// is the receiver skip TransitAlert but still get the sound and, if the desk wants it, the box.
void TTransit::Arrived() {
    IMarketHost& host = MarketHost();
    if (host.FirstLoad() || ToFirmId != host.UserFirmId()) return;
    IMarketDesk& desk = MarketDesk();
    if (!IsRootOrOper()) desk.TransitAlert();
    desk.PlaySound(7);
    if (!desk.TransitMsg()) return;
    // The box runs a nested loop in which this order may go: after it only
    // the window opens.
    if (MsgBox("Пришел новый транзитный приказ!!!", "Внимание!", MB_OKCANCEL) == IDOK)
        MainServices().ShowChild(wtTransit, nullptr, 0, 0);
}

// The one gate for submitting: the default action, its caption and the library's request all ask
// it. OpenOrder does not ask again, so a new caller must do so first.
bool TTransit::Submittable() const {
    return (State == 0 || State == 4) && (IsRootOrOper() || MarketHost().UserFirmId() == ToFirmId);
}

// False when the instrument is not known here. An order taken without showing the dialog passes 0
// instead of the expiration date.
bool TTransit::OpenOrder(bool shown) {
    auto* instrument = dynamic_cast<TInstrument*>(Linked(wtInstruments, InstrumentId));
    if (!instrument) return false;
    // A modal dialog: nothing of the transit order is read after it.
    return instrument->OpenOrderDialogFor(Direction, Quantity, RepoQuantity, Price, ObjID, AccountId, RepoInstrumentId,
                                   shown, shown ? ExpDate : 0);
}

void TTransit::DefaultAction() {
    if (Submittable()) OpenOrder(true);
}

// The gate comes first, so an order that may not be submitted never reaches the dialog.
bool TTransit::Submit() { return Submittable() && OpenOrder(false); }

std::optional<std::string> TTransit::DefaultActionCaption() const {
    if (!Submittable()) return std::nullopt;
    return std::string("Подать заявку");
}

// The state asked for depends on the present state and on who asks, staff being tested before
// broker. In state 2 staff get 10, a broker 7 and anyone else 8; in state 3 nobody can withdraw
// and the result is 0.
int TTransit::WithdrawalState() const {
    const bool staff = IsRootOrOper();
    const bool broker = IsBrokUser();
    switch (State) {
    case 0:
    case 1:
    case 11: return staff ? 9 : broker ? 5 : 6;
    case 2:
    case 12: return staff ? 10 : broker ? 7 : 8;
    default: return 0;
    }
}

// The report is offered only while all five items the order names are found. The withdrawal is
// offered in every state, but Withdraw sends nothing when WithdrawalState gives 0.
std::optional<std::string> TTransit::ActName(int n) const {
    if (n == 1) return std::string("Снять заявку");
    if (n == 2 && Linked(wtUsers, UserId) && Linked(wtFirms, FromFirmId) && Linked(wtInstruments, InstrumentId) &&
        Linked(wtTrdAccounts, AccountId) && Linked(wtFirms, ToFirmId))
        return std::string("Отчет по приказу");
    return std::nullopt;
}

void TTransit::DoAction(int n) {
    if (n == 1) {
        Withdraw(0);
    } else if (n == 2) {
        if (IProtocolServices* protocol = ProtocolServices()) protocol->GetTransitReport(static_cast<std::int32_t>(Number));
    }
}

// The new state goes into StatusByte for the request, and State itself is not touched here. The
// menu passes key 0, the trade library the key its answer is to be filed under. True means that
// the request was handed over, not that the server agreed.
bool TTransit::Withdraw(std::int32_t key) {
    const int state = WithdrawalState();
    if (!state) return false;
    StatusByte[0] = static_cast<char>(state);
    TChangeRequest request;
    request.transitConfirmation = true;
    request.value = key;
    SendChange(*this, request);
    return true;
}

// Walks the current orders only, and the first with both the instrument and the number decides.
// The key serves twice: as the transit order's number to look for, and as the key a withdrawal is
// answered under. Without a table the loop does not run and the answer is NothingToDoStatus.
std::optional<std::int32_t> TransitDllRequest(std::uint32_t instrumentId, std::int32_t key, int code) {
    const TWndInfo* list = TableWndInfo(wtTransit, false);
    for (int i = 0; list && i < list->Count(); ++i) {
        auto* transit = dynamic_cast<TTransit*>(list->Item(i));
        if (!transit || transit->InstrumentId != instrumentId || transit->Number != static_cast<std::uint32_t>(key))
            continue;
        if (code != 1 && code != 2) return NothingToDoStatus;
        // What is sent is answered by the server's answer: to the order (under
        // its transit order's key), or to the withdrawal.
        const bool sent = code == 1 ? transit->Submit() : transit->Withdraw(key);
        if (sent) return std::nullopt;
        return esNotCarriedOut;
    }
    return NothingToDoStatus;
}

// The record starts zeroed, so a field not set below, such as the account without a code, stays
// empty. An instrument that is not known here is written as 0 instead of its number.
TransitRecord TTransit::Record(const std::string& accountCode) const {
    TransitRecord r{};
    r.id = static_cast<std::int32_t>(Number);
    r.instrumentId = Linked(wtInstruments, InstrumentId) ? static_cast<std::int32_t>(InstrumentId) : 0;
    r.orderNo = static_cast<std::int32_t>(OrderNumber);
    r.status = static_cast<signed char>(State);
    r.direction = static_cast<std::int8_t>(Direction);
    r.price = Price;
    r.quantity = static_cast<std::int32_t>(Quantity);
    r.volume = Volume;
    r.restQuantity = static_cast<std::int32_t>(Rest);
    // The time of day first, then the date, as in every stamp of the
    // library's rows: the clean-up compares the time at 44.
    r.regTime = Time;
    r.regDate = Date;
    // A code handed in wins over the account item's, so a caller that has just learned the code
    // need not rely on that item. Without either, the account stays empty.
    if (!accountCode.empty()) {
        PutRecordText(r.account, accountCode);
    } else if (const TItem* account = Linked(wtTrdAccounts, AccountId)) {
        if (const TColumn1* code = account->FindCol(2)) PutRecordText(r.account, code->Text());
    }
    r.value68 = static_cast<std::int32_t>(RepoInstrumentId);
    r.depositQuantity = static_cast<std::int32_t>(RepoQuantity);
    return r;
}

// Does nothing for a user who does not use the library or while there is no writer, so callers
// need not check. An empty code means the one of the account item.
void TTransit::PutToDll(const std::string& accountCode) {
    IMarketHost& host = MarketHost();
    if (!host.IsDllUser()) return;
    if (TTradeWriter* writer = host.TradeWriter()) writer->PutTransit(Record(accountCode));
}

std::optional<std::string> TDelTransit::ActName(int n) const {
    if (n == 1 && (IsRootOrOper() || IsBrokUser())) return std::string("Удалить ВСЕ!");
    return std::nullopt;
}

// The caption doubles as the permission: ActName(1) is empty for a user who is neither staff nor
// broker, and then nothing is deleted.
void TDelTransit::DoAction(int n) {
    if (n != 1 || !ActName(1)) return;
    TItemGroup* removed = FindGroup(RemovedGid);
    if (!removed) return;
    std::vector<std::uint32_t> ids;
    // Numbers are gathered instead of pointers, and all before the first request, because the
    // group shrinks as deletions arrive. Walking it by index meanwhile would skip orders.
    ids.reserve(static_cast<std::size_t>(removed->GetCount()));
    for (int i = 0; i < removed->GetCount(); ++i) ids.push_back(removed->Item(i)->ObjID);
    // Each request waits for its answer, and the deletions arrive meanwhile:
    // every order is found again by its number.
    for (std::uint32_t id : ids) {
        TItemGroup* group = FindGroup(RemovedGid);
        // The group may itself go during a wait; the remaining numbers then have nothing to be
        // looked up in.
        if (!group) return;
        if (TItem* transit = group->FindById(id)) transit->RequestDelete();
    }
}

// Covers the removed orders too: TDelTransit derives from TTransit, so the cast accepts both
// classes. A window type without a table is passed over, and the other is still done.
void RewriteTransitsOfAccount(std::uint32_t accountId, const std::string& code) {
    for (int wndType : {wtTransit, wtInactiveTransit}) {
        const TWndInfo* list = TableWndInfo(wndType, false);
        if (!list) continue;
        for (int i = 0; i < list->Count(); ++i)
            if (auto* transit = dynamic_cast<TTransit*>(list->Item(i)); transit && transit->AccountId == accountId)
                transit->PutToDll(code);
    }
}
