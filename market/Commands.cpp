/*
 * Keeps the session's scheduled commands listed, describes their fields and columns, and finds
 * which command started an auction phase. A command made for a group appends itself to the list of
 * its context and is taken out when freed; the list holds plain pointers and does not own them.
 * The three concrete classes share all of this and differ in their type number and target window,
 * which decide what the target id refers to.
 */
#include "market/Commands.h"

#include <algorithm>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ColumnStates.h"
#include "core/CompoundOptions.h"
#include "core/ItemReg.h"
#include "core/Option.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "market/AccountDialogs.h"
#include "market/FieldFlags.h"

using namespace fieldflags;


// Does nothing when the command is not listed; otherwise the others keep their order, which
// AuctionStart relies on to settle equal times.
void TCommandList::Remove(const TCommand& command) {
    const auto it = std::find(items_.begin(), items_.end(), &command);
    if (it != items_.end()) items_.erase(it);
}

const TCommand* TCommandList::AuctionStart(int phase, std::uint32_t instrumentId, std::uint32_t sectorId,
                                           std::int32_t now) const {
    const TCommand* start = nullptr;
    for (const TCommand* c : items_) {
        if (c->Disabled || c->AuctionType != phase || c->Time > now) continue;
        const bool target = (c->ObjType() == TInstrCmd::Type && c->TargetId == instrumentId) ||
                            (c->ObjType() == TSectorCmd::Type && c->TargetId == sectorId);
        // With starts at 10:00 and 11:00, a now of 10:30 gives the first and 11:00 the second.
        // Because of >=, a later entry replaces an earlier one of the same time. A market command
        // passes neither target test, so it is never returned.
        if (target && (!start || c->Time >= start->Time)) start = c;
    }
    return start;
}

TCommand::TCommand(std::uint32_t objId, TItemGroup* group) : TItem(objId, group) {
    if (TCommandList* list = Context().CommandList()) {
        list->Append(*this);
        // Remembers that the list was joined, so that freeing a prototype or an unlisted command
        // searches nothing.
        listed_ = true;
    }
}

TCommand::~TCommand() {
    if (listed_)
        if (TCommandList* list = CommandList()) list->Remove(*this);
}

void TCommand::DefineOptions() {
    TItem::DefineOptions();
    const TCmdDlgBinding& d = AccountDialogs().CmdDlg();
    TOpList& list = *Options();
    list.Emplace<TIDOption>(&TCommand::TargetId, d.TargetId, f3);
    list.Emplace<TTimeOption>(&TCommand::Time, d.Hours, d.Minutes, f15);
    list.Emplace<TBoolOption>(&TCommand::vis, d.vis, f15);
    list.Emplace<TCharOption>(&TCommand::ActionCode, d.ActionCode, f3);
    list.Emplace<TBoolOption>(&TCommand::Disabled, d.Disabled, f15);
    list.Emplace<TCharOption>(&TCommand::AuctionType, d.AuctionType, f15);
    list.Emplace<TBoolOption>(&TCommand::CupTrade, d.CupTrade, f15);
    list.Emplace<TDateOption>(&TCommand::PayDate, d.YearP, d.MonthP, d.DayP, f15);
    list.Emplace<TIntOption>(&TCommand::Percent, d.Percent, f15);
    list.Emplace<TBoolOption>(&TCommand::OrdCnf, d.OrdCnf, f15);
    list.Emplace<TIntOption>(&TCommand::MinsCnf, d.MinsCnf, f15);
    list.Emplace<TRadioOption>(&TCommand::CD, d.CD, f15);
    list.Emplace<TRadioOption>(&TCommand::TradeOrders, d.TradeOrders, f15);
    list.Emplace<TBoolOption>(&TCommand::Negative, d.Negative, f15);
    list.Emplace<TIntOption>(&TCommand::RandomMinutes, d.frMin_Edit, f15);
    list.Emplace<TBoolOption>(&TCommand::PropSat, d.PropSat, f15);
    list.Emplace<TBoolOption>(&TCommand::CheckOrd, d.CheckOrd, f15);
}

void TCommand::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TTimeColumn>(71, ColShowAlways, &Time));
    AddCol(std::make_unique<TLinkColumn>(27, nullptr, nullptr, ColShowAlways, this, 2, &TargetId, TargetWndType(), 15));
    AddCol(std::make_unique<TActionColumn>(&ActionCode, ColShowAlways));
    SetSortCol(71);
}

void TCommand::ReadFrom(ILetterFields& letter, int mode) {
    const std::int32_t before = Time;
    TItem::ReadFrom(letter, mode);
    // Only a changed time can alter the place in the group, as the time column, 71, is the sort
    // column; a command outside a group has no place to move to.
    if (mode == ReadChange && Time != before && Group()) Resort();
}

// With no item to look at, the dialog learns from the type number which kind of command to create.
void TCommand::AddItem() { AccountDialogs().ShowCmdDlg(nullptr, ObjType()); }

void TCommand::Properties() { AccountDialogs().ShowCmdDlg(this, ObjType()); }

bool TCommand::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

void RegisterCommandClasses() {
    TItemReg::Register(std::make_unique<TReg<TInstrCmd>>());
    TItemReg::Register(std::make_unique<TReg<TSectorCmd>>());
    TItemReg::Register(std::make_unique<TReg<TMarketCmd>>());
}

TCommandList* CommandList() { return SessionContext().CommandList(); }
