/*
 * Meets an existing direct order either through the modal form or for an outside program. Both
 * ways take the same path: the direct order prototype is cleared and filled by Satisfy, Setup
 * shows the order met, WriteAnswer puts the prototype into the direct dialog's controls, and
 * SendAnswer builds a new item from those controls. The direct dialog's controls thus serve twice,
 * first as a scratch area to read the order met and then as the source of the answer, so Setup has
 * to come before WriteAnswer. For that reason neither way starts while this dialog or the direct
 * dialog is running.
 */
#include "orders/model/DirSatDlgModel.h"

#include <algorithm>
#include <cmath>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/Accounts.h"
#include "market/DirectOrders.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/OrderHost.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"
#include "orders/model/EntryEdits.h"

namespace {

//! The root group of the trade accounts.
constexpr std::uint32_t TrdAccountsGid = 19;

using entryedits::Set;
using entryedits::Text;
// A control that is not there reads as -1, the same as a group with nothing chosen, so RunChecks
// refuses both alike.
int Index(const IRadioCtl* radio) { return radio ? radio->ItemIndex() : -1; }

}  // namespace

TDirSatDlgModel::TDirSatDlgModel(const TDirSatDlgControls& controls, TDirectDlgModel& direct, IOrderEntryHost& host,
                                 TEntryBusy& busy)
    : c_(controls), direct_(direct), host_(host), busy_(busy) {
    // Nothing in this class assigns orderFirmId_: it is filled through this pointer, and Setup
    // reads it only after ItemToControls. The binding points into the object itself, so a copied
    // model would still write to the first one's number.
    binding_.FirmId = &orderFirmId_;
}

TDirOrder* TDirSatDlgModel::Order() const {
    // Null when the order has gone. The cast alone would also accept a class derived from
    // TDirOrder, so the type number is compared as well.
    auto* order = dynamic_cast<TDirOrder*>(FindAgain(order_.gid, order_.objId));
    return order && order->ObjType() == TDirOrder::Type ? order : nullptr;
}

// The first order with the number wins. The walk goes on to the end of the list, hence the test of
// found in the callback, and the type is compared before the static_cast relies on it.
TDirOrder* TDirSatDlgModel::FindBySerial(std::uint32_t number) const {
    TTradingLists* lists = host_.Context().TradingLists();
    TDirOrder* found = nullptr;
    if (lists)
        lists->Orders.Each([&](TOrder& order) {
            if (!found && order.ObjType() == TDirOrder::Type && order.Number == number)
                found = static_cast<TDirOrder*>(&order);
        });
    return found;
}

void TDirSatDlgModel::ApplyView() {
    if (view_) view_->Apply();
}

// ---- filling the form

bool TDirSatDlgModel::Setup(TDirOrder& order) {
    // False when the order's owner is no instrument; the callers then give up. A missing sector,
    // market or account group throws instead, out of FillTrdAcc.
    const TItem* owner = order.OwnerInstrument();
    const auto* instrument = dynamic_cast<const TInstrument*>(owner);
    if (!instrument) return false;
    instrumentId_ = instrument->ObjID;
    // 1, 2, 3: the order met is shown through the direct dialog's controls.
    if (c_.Razdel) c_.Razdel->SetItemIndex(0);
    // The section stays hidden until MyDirectionClick finds a sale on a stock market.
    state_.Show("Razdel", false);
    // The direct model needs the instrument for the volume that WriteAnswer later has it reckon
    // through QuantityChange.
    direct_.SetInstrument(instrumentId_);
    order.ItemToControls();
    const TDirectDlgBinding& d = direct_.Binding();
    state_.SetCaption("Instrument", instrument->Name());
    // The price is read back from the direct dialog's text and shown in the instrument's own
    // format; RunChecks later compares the typed price with this shown text, not with the order's
    // field.
    Set(c_.Price, instrument->FormatPrice(TextToFloat(Text(d.Price))));
    Set(c_.Quantity, entryedits::PiecesText(entryedits::PiecesOf(d.Quantity)));
    if (c_.Settlement) c_.Settlement->SetItemIndex(static_cast<unsigned char>(order.Settlement));
    Set(c_.PayDate, DateToText(order.PayDate));
    if (c_.Direction) c_.Direction->SetItemIndex(Index(d.Direction));
    Set(c_.v_date, Text(d.v_date));
    Set(c_.v_place, Text(d.v_place));
    Set(c_.v_proc, Text(d.v_proc));
    Set(c_.v_aval, Text(d.v_aval));
    Set(c_.v_nom, Text(d.v_nom));
    if (c_.v_dop) c_.v_dop->SetText(d.v_dop ? d.v_dop->Text() : std::string());
    FillTrdAcc();
    // The firm's number has just come in through the binding. A firm that cannot be found shows as
    // question marks and does not stop the dialog.
    const TItem* firm = Linked(wtFirms, static_cast<std::uint32_t>(orderFirmId_));
    Set(c_.Firm, firm ? ColTextOr(firm, 2) : "???");
    // The user's own side starts blank on purpose of the checks: direction, price and quantity
    // must be entered again and are compared with the order in RunChecks.
    if (c_.MyDirection) c_.MyDirection->SetItemIndex(-1);
    Set(c_.MyPrice, "");
    Set(c_.MyQuantity, "");
    Set(c_.Volume, "");
    if (view_) view_->Focus("MyPrice", false);
    state_.SetCaption("form", Str(469));
    state_.SetCaption("L_Firm", Str(59));
    state_.SetCaption("L_TrdAcc", Str(68));
    state_.SetCaption("Direction", Str(493));
    state_.SetCaption("MyDirection", Str(493));
    state_.SetCaption("L_Price", Str(241));
    state_.SetCaption("L_MyPrice", Str(241));
    state_.SetCaption("L_Quantity", Str(229));
    state_.SetCaption("L_MyQuantity", Str(229));
    state_.SetCaption("L_PayDate", Str(297));
    state_.SetCaption("Settlement", Str(298));
    state_.SetCaption("AnswerBox", Str(508));
    state_.SetCaption("L_MyVolume", Str(242));
    state_.SetCaption("Button1", Str(156));
    state_.SetCaption("Button4", Str(160));
    const TSector* sector = instrument->GetSector();
    if (!sector) throw Exception("NULL pSector in TDirSatDlg::Setup()");
    // The bill's parameters are shown for a bill sector but stay disabled, since the answer has to
    // keep the order's terms.
    state_.Enable("GroupBox1", false);
    state_.Show("GroupBox1", sector->Params.Veksel != 0);
    // Has to follow the filling of Price and Quantity, which it reads, and the clearing of Volume,
    // which it leaves alone when either number is zero.
    CalcMyVolume();
    ApplyView();
    return true;
}

// Lists the accounts whose market kind is that of the instrument's market. A sole account is
// chosen at once; with none or several the index stays -1 and RunChecks refuses until the user
// picks one.
void TDirSatDlgModel::FillTrdAcc() {
    accounts_.clear();
    accountIndex_ = -1;
    const auto* instrument = dynamic_cast<const TInstrument*>(FindItem(wtInstruments, instrumentId_));
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TDirSatDlg::FillTrdAcc()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TDirSatDlg::FillTrdAcc()");
    const TItemGroup* group = FindGroup(TrdAccountsGid);
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    for (TItem* item : group->Items())
        if (const auto* account = dynamic_cast<const TTrdAcc*>(item); account && account->MarketKind() == market->Kind())
            accounts_.push_back({account->ObjID, account->AccName});
    if (accounts_.size() == 1) accountIndex_ = 0;
}

void TDirSatDlgModel::TrdAccChange(int index) {
    // An index outside the list becomes -1, so a chosen index can be used on accounts_ without
    // another range test.
    accountIndex_ = index >= 0 && index < static_cast<int>(accounts_.size()) ? index : -1;
}

void TDirSatDlgModel::MyDirectionClick() {
    const auto* instrument = dynamic_cast<const TInstrument*>(FindItem(wtInstruments, instrumentId_));
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TOrderDlg::DirectionClick()");
    const TMarket* market = instrument->GetMarket();
    if (!market) throw Exception("NULL pMarket in TOrderDlg::DirectionClick()");
    // Index 1 is a sale: only a seller on a stock market is asked for the depository section.
    state_.Show("Razdel", Index(c_.MyDirection) == 1 && market->Stock != 0);
    ApplyView();
}

// Reckons the volume from the price and quantity of the order met, not from what the user types.
// Both must match at OK anyway.
void TDirSatDlgModel::CalcMyVolume() {
    const auto* instrument = dynamic_cast<const TInstrument*>(FindItem(wtInstruments, instrumentId_));
    const TDirOrder* order = Order();
    const double p = TextToFloat(Text(c_.Price));
    const std::int64_t q = entryedits::PiecesOf(c_.Quantity);
    if (!instrument || p == 0 || q == 0) return;
    const TSector* sector = instrument->GetSector();
    // The dirty volume applies only in a sector with Tplus set, and only when the order is paid on
    // another day than the trading date.
    const bool dirty = sector && sector->Params.Tplus && order && order->PayDate != host_.TradeDate();
    const auto quantity = static_cast<std::uint32_t>(q);
    const double vol = dirty ? instrument->CalcDirtyVolume(quantity, p) : instrument->CalcVolume(quantity, p);
    state_.SetCaption("L_MyVolume", "Объем:");
    Set(c_.Volume, FloatToSpacedText(vol, 2));
}

// ---- the modal loop

int TDirSatDlgModel::ShowModal(const TDlgItem& item) {
    // A nested call answers 2, the same as Cancel, so the caller needs no case for it.
    if (running_ || direct_.Running()) return 2;
    running_ = true;
    // Clears the flag on every way out, including the exceptions Setup can throw; otherwise the
    // dialog could not be opened again.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    TEntryBusy::Hold hold(busy_);

    order_ = item;
    TDirOrder* order = Order();
    if (!order || !order->OwnerInstrument()) {
        MsgBox(WrongIdText(), "");
        return 2;
    }
    // The template holds nothing of an earlier answer or order.
    auto* answer = dynamic_cast<TDirOrder*>(TItemReg::Prototype(TDirOrder::Type));
    if (!answer) throw Exception("NULL pDirOrder in TDirSatDlg constructor");
    answer->CopyFrom(nullptr);
    // The answer waits in the prototype while the form is open and reaches the controls only in
    // WriteAnswer, after the checks.
    answer->Satisfy(order);
    if (!Setup(*order)) return 2;

    for (;;) {
        ApplyView();
        const int result = view_ ? view_->Exec() : 1;
        // Cancel (2) and "Reject" (5) go back to the caller unchanged; only OK goes on to the
        // checks.
        if (result != 1) return result;
        // The form ran a nested loop: the order may have been met or gone.
        order = Order();
        if (!order) {
            MsgBox(WrongIdText(), "");
            return 2;
        }
        if (std::optional<TCheckFailure> failure = RunChecks()) {
            TellFailure(view_, *failure);
            continue;
        }
        // Tested before WriteAnswer, so a lost connection leaves the direct dialog's controls
        // alone and the form shows again with the input kept.
        if (!host_.LoggedIn() || !host_.Context().ProtocolServices()) {
            MsgBox(TOrderDlgModel::NotConnectedText(), "");
            continue;
        }
        // RunChecks has refused a negative index, so the account exists here and below.
        const std::int32_t account =
            static_cast<std::int32_t>(accounts_[static_cast<std::size_t>(accountIndex_)].id);
        WriteAnswer(account, Index(c_.Razdel));
        // The record is made before the send: the wait for the answer may
        // see the order met and gone.
        TTradeLogRecord record = negotiated::LogRecord(*order, tlAcceptDirOrder, 0);
        record.firmWith = Text(c_.Firm);
        record.price = Text(c_.MyPrice);
        record.quantity = Text(c_.MyQuantity);
        record.account = accounts_[static_cast<std::size_t>(accountIndex_)].name;
        record.instrument = state_.Caption("Instrument");
        if (!SendAnswer(*order)) {
            MsgBox(TOrderDlgModel::NotConnectedText(), "");
            continue;
        }
        // Only an answer that went out is logged; the failed send above has already gone round the
        // loop.
        host_.Context().OrderHost().WriteTradeLog(record);
        return 1;
    }
}

// The typed price and quantity only confirm the order's terms. What is sent comes from the
// template, while the typed texts, rewritten here in plain form, go into the trade log.
std::optional<TCheckFailure> TDirSatDlgModel::RunChecks() {
    const int mine = Index(c_.MyDirection);
    if (mine < 0) return TCheckFailure{Str(745), "MyDirection", false};
    // The indexes are 0 for buy and 1 for sell, so opposite sides add up to 1: meeting a buy (0)
    // with a sale (1) passes, and buy against buy gives 0 and is refused.
    if (mine + Index(c_.Direction) != 1) return TCheckFailure{Str(765), "MyDirection", false};
    const double price = TextToFloat(Text(c_.Price));
    const std::optional<double> myPrice = TypedNumber(Text(c_.MyPrice), true, false);
    // Both sides are numbers read from text, so "10.5" typed against a shown "10.50" matches
    // exactly.
    if (!myPrice || *myPrice != price) return TCheckFailure{Str(768), "MyPrice", true};
    Set(c_.MyPrice, FloatToTrimText(price, false));
    if (price == 0) return TCheckFailure{Str(762), "MyPrice", false};
    const std::int64_t quantity = entryedits::PiecesOf(c_.Quantity);
    const std::optional<std::int64_t> myQuantity = entryedits::QuantityOf(c_.MyQuantity);
    if (!myQuantity || *myQuantity != quantity) return TCheckFailure{Str(774), "MyQuantity", true};
    Set(c_.MyQuantity, std::to_string(quantity));
    if (quantity == 0) return TCheckFailure{Str(763), "MyQuantity", false};
    if (accountIndex_ < 0) return TCheckFailure{Str(759), "TrdAcc", false};
    return std::nullopt;
}

// ---- the answer

void TDirSatDlgModel::WriteAnswer(std::int32_t trdAccId, int razdel) {
    // The template goes in first, replacing the order met that Setup left in these controls; the
    // account and section set afterwards would otherwise be overwritten by it.
    if (TItem* answer = TItemReg::Prototype(TDirOrder::Type)) answer->ItemToControls();
    TDirectDlgModel::ResetOrderDlgEdits(host_.Context().OrderDialogs().OrderDlg(), 0);
    direct_.SetTrdAccId(trdAccId);
    if (IRadioCtl* section = direct_.Binding().Razdel) section->SetItemIndex(razdel);
    // The answer's quantity written into the direct dialog reckons its
    // contract volume there, as the dialog's own change handler does.
    direct_.QuantityChange();
    // Plain numbers go out.
    const TDirectDlgBinding& d = direct_.Binding();
    Set(d.Price, FloatToTrimText(TextToFloat(Text(d.Price)), true));
    Set(d.Quantity, PlainInt(entryedits::PiecesOf(d.Quantity), false));
    Set(d.VolContr, FloatToTrimText(TextToFloat(Text(d.VolContr)), false));
}

// Needs WriteAnswer before it, because ControlsToItem takes the new order from the controls. The
// answer is created in the group of the order met. Only a key other than 0, an outside program's,
// marks the request as a satisfaction.
bool TDirSatDlgModel::SendAnswer(const TDirOrder& order, std::int32_t key) {
    TItemGroup* group = order.Group();
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    if (!group || !host_.LoggedIn() || !protocol) return false;
    TItemPtr answer = TItemReg::NewItem(TDirOrder::Type, 0, group);
    if (!answer) return false;
    answer->ControlsToItem();
    TCreateRequest request;
    request.satisfy = key != 0;
    request.key = key;
    return protocol->ProcCrtAction(std::move(answer), request);
}

std::optional<std::int32_t> TDirSatDlgModel::PutExternSatisfy(const TExternSatisfy& r) {
    // The dialogs' controls are shared, so a request that comes while either dialog is open is
    // refused before it touches them.
    if (!host_.Context().MarketHost().IsDllUser() || running_ || direct_.Running()) return esNotCarriedOut;
    TEntryBusy::Hold hold(busy_);
    try {
        TDirOrder* order = FindBySerial(r.orderNo);
        if (!order || !order->OwnerInstrument()) return esNoDirectOrder;
        order_ = {order->GID, order->ObjID};
        auto* answer = dynamic_cast<TDirOrder*>(TItemReg::Prototype(TDirOrder::Type));
        if (!answer) return esNotCarriedOut;
        answer->CopyFrom(nullptr);
        answer->Satisfy(order);
        if (!Setup(*order)) return esNoDirectOrder;
        // Setup has just filled the list for this instrument's market, so an account of another
        // market is reported as not found.
        const auto account = std::find_if(accounts_.begin(), accounts_.end(),
                                          [&](const TAccountEntry& e) { return e.name == r.account; });
        if (account == accounts_.end()) return esNoAccount;
        // The answer takes the side the request gives (any other value
        // than 0 a sale): it must be the other side of the order.
        if (c_.MyDirection) c_.MyDirection->SetItemIndex(entryedits::TwoChoiceIndex(r.direction));
        // A request to buy (0) against a buy order (0) adds up to 0 and is refused.
        if (Index(c_.MyDirection) + Index(c_.Direction) != 1) return esBadDirection;
        // The order's own price, not the text it is shown with.
        if (!std::isfinite(r.price) || !Fix4Equal(r.price, order->Price)) return esSatisfyPrice;
        // Compared in 64 bits: a negative or oversized quantity cannot wrap round into the
        // order's.
        if (r.quantity != static_cast<std::int64_t>(order->Quantity)) return esSatisfyQuantity;
        Set(c_.MyPrice, Text(c_.Price));
        Set(c_.MyQuantity, std::to_string(order->Quantity));
        // The section goes as the program gives it: the server decides.
        const int section = entryedits::TwoChoiceIndex(r.depoSection);
        if (c_.Razdel) c_.Razdel->SetItemIndex(section);
        WriteAnswer(static_cast<std::int32_t>(account->id), section);
        // The server's answer is the request's status: a refused answer is
        // never reported as sent.
        if (!SendAnswer(*order, static_cast<std::int32_t>(r.orderNo))) return esNotCarriedOut;
        return std::nullopt;
    } catch (const std::exception& e) {
        // No standard exception leaves for the outside program: it is logged and becomes a status.
        WriteLog(std::string("Extern satisfaction not carried out: ") + e.what());
        return esNotCarriedOut;
    }
}
