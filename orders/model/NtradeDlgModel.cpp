/*
 * Runs the dialog for a market maker's obligation, new or existing, and sends the result.
 * ShowModal settles the starting instrument and firm, and Setup prepares captions, lists and
 * enabled controls. After each OK, Ready tests that the chosen objects still exist, that the
 * entries pass and that there is a connection; then Send creates or changes the item. While the
 * form is up the choice is kept as row indexes into two sorted lists. RunChecks turns these into
 * instrId_ and firmId_, which the binding points at, so it has to succeed before Send.
 */
#include "orders/model/NtradeDlgModel.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/FormState.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Ntrade.h"
#include "orders/model/EntryEdits.h"

using namespace entryedits;

namespace {

constexpr std::uint32_t ObligationsGid = 15;
constexpr std::uint32_t FirmsGid = 4;

int IndexOf(const std::vector<TAccountEntry>& entries, std::int32_t id) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<std::int32_t>(entries[i].id) == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

TNtradeDlgModel::TNtradeDlgModel(const TNtradeDlgBinding& controls, IOrderEntryHost& host)
    : c_(controls), host_(host) {
    // The binding's two number slots point at members of this object, so what RunChecks stores
    // there is what the item's bound fields work with.
    c_.InstrId = &instrId_;
    c_.FirmId = &firmId_;
}

std::string TNtradeDlgModel::WrongNumberText() {
    return Lang("Неверно введено число", "Wrong number entered");
}

void TNtradeDlgModel::Box(const TCheckFailure& failure) { TellFailure(view_, failure); }

int TNtradeDlgModel::ShowModal(const TDlgItem& obligation, std::uint32_t firmId) {
    // A second call while the form is up is answered like a cancel, so it cannot overwrite the
    // lists and numbers of the running one.
    if (running_) return 2;
    const TFlagScope running(running_);
    const std::uint32_t editedId = obligation.objId;
    if (const TItem* edited = editedId ? FindItem(wtMMQuots, editedId) : nullptr) {
        // An item of another class gives an instrument number of 0, which FillLists shows as no
        // selection.
        const auto* n = dynamic_cast<const TNtrade*>(edited);
        instrId_ = n ? static_cast<std::int32_t>(n->InstrId) : 0;
        firmId_ = n ? static_cast<std::int32_t>(n->FirmId) : 0;
    } else if (editedId) {
        MsgBox(WrongIdText(), "");
        return 2;
    } else {
        // A new obligation starts with the caller's firm, while the instrument is left for the
        // user to choose.
        firmId_ = static_cast<std::int32_t>(firmId);
        instrId_ = 0;
    }
    Setup(editedId != 0);
    for (;;) {
        // Applied before each showing, because a failed round may have rebuilt the lists or
        // changed the edits.
        if (view_) view_->Apply();
        const int result = view_ ? view_->Exec() : 2;
        if (result != 1) return result;
        // Looked up afresh on each round by its number: the obligation may go while the form is
        // open, and a pointer kept from before would then be invalid.
        TItem* edited = editedId ? FindItem(wtMMQuots, editedId) : nullptr;
        if (editedId && !edited) {
            MsgBox(WrongIdText(), "");
            return 2;
        }
        // Ready has already told the user what is wrong, so the loop just shows the form again.
        if (!Ready()) continue;
        if (Send(edited)) return result;
    }
}

bool TNtradeDlgModel::Ready() {
    // The chosen instrument or firm went while the form was up: the lists
    // are made again (the one gone no longer chosen) and the form shown
    // again, rather than an obligation sent for an object that is no more.
    if (ChosenGone()) {
        MsgBox(WrongIdText(), "");
        const auto chosen = [](const std::vector<TAccountEntry>& list, int index) {
            return index >= 0 ? list[static_cast<std::size_t>(index)].id : 0u;
        };
        // Both numbers are read out before FillLists clears the lists they come from. The one that
        // is gone gets row -1; the other stays chosen even if its row has moved.
        FillLists(chosen(instruments_, instrIndex_), chosen(firms_, firmIndex_));
        return false;
    }
    if (std::optional<TCheckFailure> failure = RunChecks()) {
        Box(*failure);
        return false;
    }
    // Send uses the protocol services without testing the pointer, so this check has to come
    // before it.
    if (!host_.LoggedIn() || !host_.Context().ProtocolServices()) {
        Box({TOrderDlgModel::NotConnectedText(), "", false});
        return false;
    }
    return true;
}

bool TNtradeDlgModel::Send(TItem* edited) {
    if (edited) {
        // Nothing differs: nothing is sent.
        if (ChangeToSend(*edited)) SendChange(*edited);
        // An unchanged obligation counts as done as well, so the dialog closes.
        return true;
    }
    TItemPtr item = TItemReg::NewItem(TNtrade::Type, 0, FindGroup(ObligationsGid));
    if (!item) throw Exception("Wrong Item Type in NtradeDlg constructor");
    item->ControlsToItem();
    // A false answer makes ShowModal open the form again with the entries still in the controls,
    // so the user can retry.
    if (!host_.Context().ProtocolServices()->ProcCrtAction(std::move(item), {})) {
        Box({TOrderDlgModel::NotConnectedText(), "", false});
        return false;
    }
    return true;
}

void TNtradeDlgModel::Setup(bool edited) {
    state_.SetCaption("form", "Обязательная котировка маркет-мейкера");
    const std::pair<const char*, int> labels[] = {{"L_Instr", 54},     {"L_Firm", 60},         {"L_MinQty", 330},
                                                  {"L_MinVol", 331},   {"L_SpredPC", 422},     {"L_SpredYTM", 423},
                                                  {"L_Spred", 424},    {"L_ExtremeSpread", 425}, {"L_StartDate", 426},
                                                  {"L_EndDate", 427}};
    for (const auto& [name, id] : labels) state_.SetCaption(name, Str(id));
    state_.SetCaption("L_LastDealPriceDisp", "% отклонения цены посл. сделки");
    // A new obligation starts from blank edits, so nothing left in the controls from earlier use
    // is sent with it.
    if (!edited)
        for (ITextCtl* edit : {c_.MinQty, c_.MinVol, c_.SpredPC, c_.SpredYTM, c_.Spred, c_.ExtremeSpread, c_.StartDay,
                               c_.StartMonth, c_.StartYear, c_.EndDay, c_.EndMonth, c_.EndYear, c_.LastDealPriceDisp})
            Set(edit, "");
    FillLists(edited ? static_cast<std::uint32_t>(instrId_) : 0, static_cast<std::uint32_t>(firmId_));
    const bool staff = IsRootOrOper();
    // Instrument and firm can be picked by root or operators while the obligation is new; for an
    // existing one they are fixed for everybody.
    state_.Enable("Instr", !edited && staff);
    state_.Enable("Firm", !edited && staff);
    // These five follow the user's kind for new and existing obligations alike; the dates,
    // ExtremeSpread and LastDealPriceDisp are not switched here.
    for (const char* name : {"MinQty", "MinVol", "Spred", "SpredPC", "SpredYTM"}) state_.Enable(name, staff);
}

void TNtradeDlgModel::FillLists(std::uint32_t instrId, std::uint32_t firmId) {
    instruments_.clear();
    if (const TWndInfo* list = GetWndInfo(wtInstruments, false))
        for (int i = 0; i < list->Count(); ++i)
            if (const TItem* instrument = list->Item(i)) instruments_.push_back({instrument->ObjID, instrument->Name()});
    SortAsSortedList(instruments_);
    firms_.clear();
    if (const TItemGroup* group = FindGroup(FirmsGid))
        for (const TItem* firm : group->Items()) firms_.push_back({firm->ObjID, firm->Name()});
    SortAsSortedList(firms_);
    // The rows are looked up after sorting, since sorting moves them. An instrument number of 0
    // means none and is not searched for.
    instrIndex_ = instrId ? IndexOf(instruments_, static_cast<std::int32_t>(instrId)) : -1;
    firmIndex_ = IndexOf(firms_, static_cast<std::int32_t>(firmId));
}

bool TNtradeDlgModel::ChosenGone() const {
    // A row of -1 does not count as gone: an object not yet chosen is left to RunChecks, which
    // names the list to fill in.
    if (firmIndex_ >= 0 && !FindItem(wtFirms, firms_[static_cast<std::size_t>(firmIndex_)].id)) return true;
    return instrIndex_ >= 0 && !FindItem(wtInstruments, instruments_[static_cast<std::size_t>(instrIndex_)].id);
}

void TNtradeDlgModel::FirmChange(int index) {
    // An index outside the list becomes -1 here, so later code needs to test just for a negative
    // value before indexing.
    firmIndex_ = index >= 0 && index < static_cast<int>(firms_.size()) ? index : -1;
}

void TNtradeDlgModel::InstrChange(int index) {
    instrIndex_ = index >= 0 && index < static_cast<int>(instruments_.size()) ? index : -1;
}

void TNtradeDlgModel::SpredChange(const std::string& name) {
    // Typing in one spread empties the other two. Emptying them may report changes of their own,
    // and without this test those would wipe the edit being typed in.
    if (focused_ != name) return;
    const std::pair<const char*, ITextCtl*> spreads[] = {
        {"SpredPC", c_.SpredPC}, {"SpredYTM", c_.SpredYTM}, {"Spred", c_.Spred}};
    for (const auto& [other, edit] : spreads)
        if (name != other) Set(edit, "");
}

std::optional<TCheckFailure> TNtradeDlgModel::RunChecks() {
    if (firmIndex_ < 0) return TCheckFailure{Str(741), "Firm", false};
    if (instrIndex_ < 0) return TCheckFailure{Str(885), "Instr", false};
    // 3, 4: a date is all three edits or none.
    const bool start = !Empty(c_.StartDay) || !Empty(c_.StartMonth) || !Empty(c_.StartYear);
    const bool end = !Empty(c_.EndDay) || !Empty(c_.EndMonth) || !Empty(c_.EndYear);
    // A bad date is said only: the focus stays where it was.
    const std::int32_t trade = host_.TradeDate();
    // The trading date matters here just for 29 February; a date before it is not refused.
    if (start && !GoodDate(c_.StartYear, c_.StartMonth, c_.StartDay, trade)) return TCheckFailure{Str(766), "", false};
    if (end && !GoodDate(c_.EndYear, c_.EndMonth, c_.EndDay, trade)) return TCheckFailure{Str(766), "", false};
    // Both dates have passed GoodDate by now, so their packed numbers compare in calendar order.
    // An end on the same day as the start passes.
    if (start && end &&
        PackedDate(c_.EndYear, c_.EndMonth, c_.EndDay) < PackedDate(c_.StartYear, c_.StartMonth, c_.StartDay))
        return TCheckFailure{Str(766), "", false};
    // The numbers written back plain: a text that would go out as another
    // number ("1,5" as 15, "1O" as 1) is refused. The minimum
    // quantity is a count (no sign); the volume, spreads and deviations go
    // out below zero as typed. The quantity and the volume are those of the
    // market maker's orders and take the order forms' text; the spreads and
    // deviations have none of the system's own.
    const std::optional<std::int64_t> minQty = entryedits::QuantityOf(c_.MinQty);
    if (!minQty) return TCheckFailure{Str(774), "MinQty", true};
    // An edit left empty stays empty instead of being filled with a 0.
    if (!Empty(c_.MinQty)) Set(c_.MinQty, PlainInt(*minQty, false));
    struct Decimal {
        const char* name;
        ITextCtl* edit;
        bool volume;
    };
    const Decimal decimals[] = {{"MinVol", c_.MinVol, true},
                                {"SpredPC", c_.SpredPC, false},
                                {"SpredYTM", c_.SpredYTM, false},
                                {"Spred", c_.Spred, false},
                                {"ExtremeSpread", c_.ExtremeSpread, false},
                                {"LastDealPriceDisp", c_.LastDealPriceDisp, false}};
    // The edits are checked and rewritten one by one, so those ahead of a refused one are already
    // in plain form when the form comes back.
    for (const auto& [name, edit, volume] : decimals) {
        if (!NumberText(edit, true, true)) return TCheckFailure{volume ? Str(774) : WrongNumberText(), name, true};
        if (!Empty(edit)) Set(edit, FloatToTrimText(TextToFloat(Text(edit)), true));
    }
    // Stored last, so a failed check leaves both numbers as they were. The tests at the top make
    // sure that neither index is negative.
    instrId_ = static_cast<std::int32_t>(instruments_[static_cast<std::size_t>(instrIndex_)].id);
    firmId_ = static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firmIndex_)].id);
    return std::nullopt;
}
