/*
 * Keeps the tree of markets, sectors and groups above the instruments: whose parent is whose,
 * which nodes are selected, what each shows in its table and dialog, and which commands a user may
 * give. An item finds its parent through the group it lies in, provided the group's owner is
 * itself an owner of instruments. Selection runs down the child groups to the leaves and back up
 * through the counts of active children. Options and columns are declared from the base class
 * outwards. ActName decides whether a command exists for the user, and RunOwnerCommand asks it
 * again before sending.
 */
#include "market/InstrOwner.h"

#include <memory>
#include <span>
#include <typeinfo>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"
#include "market/MarketHost.h"

using namespace fieldflags;

namespace {

//! The id of the root group of all trade accounts.
constexpr std::uint32_t TrdAccountsGid = 19;

// A row holds the action number, the string number of the caption, whether to ask first, and the
// value sent. Numbers 1, 2 and 5 must stay out of both tables: the tables are searched before the
// base class is asked, so such a row would hide the base action.
constexpr TOwnerCommand kMarketCommands[] = {{3, 644, false, 6}};
// For example, action 4 asks with string 631 and then sends 9, while action 6 sends 6 without
// asking.
constexpr TOwnerCommand kSectorCommands[] = {
    {3, 630, true, 8},   {4, 631, true, 9},   {6, 643, false, 6},  {7, 647, false, 7},
    {8, 637, false, 18}, {9, 638, false, 3}, {10, 733, false, 1}, {11, 639, false, 27},
};

// The result points into a table of static lifetime, so RunOwnerCommand can still read the row
// after its message box has closed.
const TOwnerCommand* FindCommand(std::span<const TOwnerCommand> table, int n) {
    for (const TOwnerCommand& c : table)
        if (c.n == n) return &c;
    return nullptr;
}

// A command of a market or a sector: the condition tested once, before the
// confirmation (a nested loop, in which the owner may be deleted: it is found
// again by its number afterwards, and a change of its state meanwhile does not
// take back the command the user has just confirmed), the
// bound controls filled from the owner, the command value in the prototype's
// variable, and a change request whose mask holds the command's bit even when
// the server left the same value in the owner.
template <class T>
void RunOwnerCommand(T& owner, const TOwnerCommand& command) {
    // ActName doubles as the permission check: it gives no caption to a user without the rights,
    // or for a blocked sector, and then nothing is sent.
    if (!owner.ActName(command.n)) return;
    T* target = &owner;
    if (command.confirm) {
        const std::uint32_t id = owner.ObjID;
        const int wndType = owner.WndType();
        if (MsgBox(Str(command.caption), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
        // From here on only target may be used. The cast also gives nullptr when the item found
        // under the number is of another class.
        target = dynamic_cast<T*>(FindItem(wndType, id));
        if (!target) return;
    }
    target->ItemToControls();
    // The Command option is bound to the address of a CommandToSend member, so the value has to
    // stand in the prototype before SendChange runs; the owner's own member plays no part.
    static_cast<T&>(*TItemReg::Prototype(T::Type)).CommandToSend = command.value;
    TChangeRequest request;
    request.forcedBit = T::CommandBit;
    SendChange(*target, request);
}

}  // namespace

// ---- TInstrOwner ----

TInstrOwner::TInstrOwner(TOpList* options) : TItem(options) {}

TInstrOwner::TInstrOwner(std::uint32_t objId, TItemGroup* group) : TItem(objId, group) {
    SetSortCol(2);
    TakeParentOfGroup();
}

TInstrOwner::~TInstrOwner() {
    // Children first, while this owner is still whole: they take themselves
    // out of its count of active children.
    DeleteSubGroups();
    // Only the count drops here. Unlike SetActive(false), the destructor leaves the parent
    // selected even when its last active child goes.
    if (parent_ && IsActive() && parent_->ActiveChildren > 0) --parent_->ActiveChildren;
    ++treeVersion_;
}

// Setting the same parent again leaves the tree version alone, so the version moves only when a
// link really changes or an owner is destroyed. The counts of active children are not carried over
// to the new parent.
void TInstrOwner::SetParent(TInstrOwner* parent) {
    if (parent == parent_) return;
    parent_ = parent;
    ++treeVersion_;
}

namespace {

// The owner as an owner of instruments, nullptr when it is none. The
// answer for the last class met is kept, so the items of a group, whose
// owner is one class, skip the run-time search of the class tree.
TInstrOwner* AsInstrOwner(TItem* item) {
    if (!item) return nullptr;
    thread_local const std::type_info* lastType = nullptr;
    thread_local bool lastIsOwner = false;
    const std::type_info& type = typeid(*item);
    // Comparing addresses is enough: equal addresses mean the same class, and a miss merely costs
    // one more dynamic_cast. Each thread keeps its own answer, so no lock is needed.
    if (&type != lastType) {
        lastIsOwner = dynamic_cast<TInstrOwner*>(item) != nullptr;
        lastType = &type;
    }
    return lastIsOwner ? static_cast<TInstrOwner*>(item) : nullptr;
}

}  // namespace

// Without a group, or with a group whose owner holds no instruments, the item becomes a root: no
// parent and ParentNumber 0.
void TInstrOwner::TakeParentOfGroup() {
    TItemGroup* group = Group();
    SetParent(group ? AsInstrOwner(group->Owner()) : nullptr);
    // Set before the columns are made, so the parent link column is keyed
    // by it from the start.
    ParentNumber = parent_ ? parent_->ObjID : 0;
}

// The qualified call is essential. A plain RefreshSubGroups() would land in the override below,
// which calls back here for an active owner and would never end.
void TInstrOwner::RefreshAllSubGroups() { TItem::RefreshSubGroups(); }

// An active owner refreshes its subgroups at once; an inactive one only has its child group
// scheduled, and nothing happens without protocol services or a child group. TGroup overrides this
// and refreshes in either state.
void TInstrOwner::RefreshSubGroups() {
    if (IsActive()) {
        RefreshAllSubGroups();
        return;
    }
    IProtocolServices* protocol = ProtocolServices();
    if (protocol && ChildGroup) protocol->ScheduleRefresh(*ChildGroup);
}

bool TInstrOwner::IsAvailable() const { return false; }

// Inactive rows are drawn in light grey.
std::uint32_t TInstrOwner::RowColor() const { return IsActive() ? 0 : 0xC0C0C0; }

void TInstrOwner::DefineOptions() {
    TItem::DefineOptions();
    if (WndType() != wtInstruments)
        Options()->Emplace<TGIDOption>(&TInstrOwner::ChildGid, &TInstrOwner::ChildGroup, ChildWndType(), f2);
}

// Called by each derived class from its own DefineOptions, because the lengths differ: 30 and 15
// for a market or a sector, 80 and 15 for a group.
void TInstrOwner::DefineNames(int fullLength, int shortLength) {
    const TInstrDlgBinding& d = AdminDialogs().InstrDlg();
    TOpList& list = *Options();
    list.Emplace<TStrOption>(&TInstrOwner::FullNameRus, fullLength, d.FullNameRus, f15);
    list.Emplace<TStrOption>(&TInstrOwner::FullNameEng, fullLength, d.FullNameEng, f15);
    list.Emplace<TStrOption>(&TInstrOwner::ShortName, shortLength, d.Name, f3);
}

void TInstrOwner::DefineColumns() {
    // Only instruments get this link to their group; sectors and groups add a link to their own
    // parent level in their overrides. All of them are keyed by ParentNumber.
    if (WndType() == wtInstruments)
        AddCol(std::make_unique<TLinkColumn>(8, nullptr, nullptr, 0xEF, this, 2, &ParentNumber, wtGroups, 10));
    AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &ShortName, 15));
    AddCol(std::make_unique<TRusEngColumn>(13, ColShowAlways, &FullNameRus, &FullNameEng, 25));
}

// When the number leads to no group, the old parent stays, just as SetGroup(nullptr) keeps it.
void TInstrOwner::SetGroupId(std::uint32_t gid) {
    TItem::SetGroupId(gid);
    if (Group()) TakeParentOfGroup();
}

void TInstrOwner::SetGroup(TItemGroup* group) {
    TItem::SetGroup(group);
    // The parent is the group's owner, when that owns instruments: a parent
    // that is the owner already needs no new look.
    if (group && (!parent_ || static_cast<TItem*>(parent_) != group->Owner())) TakeParentOfGroup();
}

void TInstrOwner::CopyFrom(const TItem* source) {
    // Only prototypes and a dialog's scratch items are copied into, never
    // an instrument or group of the tree: the deals' terms stay as they are.
    TItem::CopyFrom(source);
    // The copy takes over the source's parent link directly instead of looking at its own group; a
    // source of another class clears it.
    const auto* owner = dynamic_cast<const TInstrOwner*>(source);
    SetParent(owner ? owner->parent_ : nullptr);
}

// The walk starts at the item itself, so its own GID counts as well as those of its ancestors.
bool TInstrOwner::BelongsTo(std::uint32_t gid) const {
    for (const TInstrOwner* owner = this; owner; owner = owner->parent_)
        if (owner->GID == gid) return true;
    return false;
}

// Keeps each parent's ActiveChildren in step with its children. Selecting a group under an
// unselected sector and market works from the top down: the market is switched on, then the
// sector, which makes the market's count 1, then the group, which makes the sector's count 1. A
// call that does not change the state leaves the counts alone.
void TInstrOwner::SetActive(bool flag) {
    // A market refreshes on every call; the other owners only when they go from inactive to active
    // under a parent.
    bool refresh = ObjType() == TMarket::Type;
    if (parent_) {
        if (flag && !IsActive()) {
            if (!parent_->IsActive()) parent_->SetActive(true);
            ++parent_->ActiveChildren;
            refresh = true;
        } else if (!flag && IsActive()) {
            if (parent_->ActiveChildren > 0) --parent_->ActiveChildren;
            // With two active children, the first to be switched off leaves a count of 1 and the
            // parent stays on; the second brings it to 0 and switches the parent off, which
            // repeats the step one level higher.
            if (parent_->ActiveChildren == 0) parent_->SetActive(false);
        }
    }
    // The flag changes only now: the tests above need the old state to see a transition, while
    // RefreshSubGroups below reads the new one.
    TItem::SetActive(flag);
    if (refresh) RefreshSubGroups();
}

// Only leaves, the owners without a child group, are switched directly; those above follow through
// the counts in SetActive. An owner whose child group is empty therefore keeps its state.
void TInstrOwner::SetActiveTree(bool flag) {
    if (!ChildGroup) {
        SetActive(flag);
        return;
    }
    // Selecting changes no group's membership: the index walk stays valid.
    for (int i = 0; i < ChildGroup->GetCount(); ++i)
        if (auto* owner = dynamic_cast<TInstrOwner*>(ChildGroup->Item(i))) owner->SetActiveTree(flag);
}

std::string TInstrOwner::FullName() const { return LangRus == 1 ? FullNameRus : FullNameEng; }

void TInstrOwner::DefaultAction() { MainServices().ShowChild(ChildWndType(), ChildGroup, 0, 0); }

std::optional<std::string> TInstrOwner::DefaultActionCaption() const {
    if (!ChildGroup || ChildGroup->GID == 0) return std::nullopt;
    try {
        return ShortTitle(ChildWndType());
    } catch (const Exception&) {
        // The empty caption differs from nullopt: there is a child group to open, only its title
        // could not be had.
        return std::string();
    }
}

void TInstrOwner::DoAction(int n) {
    switch (n) {
    case 1: SetActiveTree(true); break;
    case 2: SetActiveTree(false); break;
    case 5:
        if (WndType() != wtGroups) AdminDialogs().ShowRtSelectDlg(*this);
        break;
    default: break;
    }
}

void TInstrOwner::AddItem() { AdminDialogs().ShowInstrDlg(nullptr, ObjType()); }

void TInstrOwner::Properties() { AdminDialogs().ShowInstrDlg(this, ObjType()); }

bool TInstrOwner::Offers(TItemEntry entry, int n) const {
    switch (entry) {
        case TItemEntry::AddItem:
        case TItemEntry::Properties: return true;
        case TItemEntry::Command:
        case TItemEntry::DefaultAction: break;
    }
    return TItem::Offers(entry, n);
}

// No value means that the action is not offered to this user for this item.
std::optional<std::string> TInstrOwner::ActName(int n) const {
    switch (n) {
    case 1: return Str(147);
    case 2: return Str(148);
    case 5:
        if (WndType() != wtGroups && IsRootOrOper()) return Str(732);
        return std::nullopt;
    default: return std::nullopt;
    }
}

// ---- TMarket ----

void TMarket::DefineOptions() {
    TInstrOwner::DefineOptions();
    const TInstrDlgBinding& d = AdminDialogs().InstrDlg();
    TOpList& list = *Options();
    DefineNames(30, 15);
    list.Emplace<TBoolOption>(&TMarket::Stock, d.Stock, f15);
    list.Emplace<TStrOption>(&TMarket::MarketCode, 1, d.MarketCode, f15);
    list.Emplace<TStrOption>(&TMarket::AcntCode, 1, d.AcntCode, f15);
    list.Emplace<TBoolOption>(&TMarket::Kred, d.Kred, f31);
    // Binds the address of this object's CommandToSend, the variable RunOwnerCommand fills in the
    // prototype.
    list.Emplace<TCharOption>(&TMarket::Command, &CommandToSend, f14);
    list.Emplace<TBoolOption>(&TMarket::FuturesChk, d.FuturesChk, f31);
    list.Emplace<TBoolOption>(&TMarket::ServerFlag, nullptr, f10);
    list.Emplace<TBoolOption>(&TMarket::AvtMM, d.AvtMM, f31);
}

void TMarket::DefineColumns() {
    TInstrOwner::DefineColumns();
    AddCol(std::make_unique<TStrColumn>(4, ColShowAlways, &MarketCode, 1));
}

// The futures flag wins over Stock: with both set the answer is 2, not 1.
int TMarket::Kind() const {
    if (FuturesChk) return 2;
    return Stock ? 1 : 0;
}

std::optional<std::string> TMarket::ActName(int n) const {
    if (const TOwnerCommand* c = FindCommand(kMarketCommands, n)) {
        if (!IsRootOrOper()) return std::nullopt;
        return Str(c->caption);
    }
    return TInstrOwner::ActName(n);
}

void TMarket::DoAction(int n) {
    if (const TOwnerCommand* c = FindCommand(kMarketCommands, n)) return RunOwnerCommand(*this, *c);
    TInstrOwner::DoAction(n);
}

// ---- TSector ----

void TSector::DefineOptions() {
    TInstrOwner::DefineOptions();
    const TInstrDlgBinding& d = AdminDialogs().InstrDlg();
    TOpList& list = *Options();
    list.Emplace<TGIDOption>(&TSector::RepoGid, &TSector::RepoGroup, wtRepoInfo, f2);
    DefineNames(30, 15);
    list.Emplace<TCharOption>(&TSector::Command, &CommandToSend, f14);
    list.Emplace<TBoolOption>(&TSector::Blocked, d.Blocked, f15);
    list.Emplace<TRadioOption>(&TSector::ClearingWay, d.ClearingWay, f15);
    list.Emplace<TRadioOption>(&TSector::SecurityChar, d.SecurityChar, f15);
    list.Emplace<TBoolOption>(&TSector::Clearing, d.Clearing, f15);
    list.Emplace<TBoolOption>(&TSector::Opening, d.Opening, f15);
    list.Emplace<TStrOption>(&TSector::AccCode, 1, d.AccCode, f15);
    list.Emplace<TBoolOption>(&TSector::BLimOrderEnabled, d.BLimOrderEnabled, f31);
    list.Emplace<TBoolOption>(&TSector::Depoex, d.Depoex, f31);
    list.Emplace<TUINTOption>(&TSector::OrdWait, d.OrdWait, f31);
    list.Emplace<TUINTOption>(&TSector::Nmax, d.Nmax, f31);
    list.Emplace<TBoolOption>(&TSector::Frank, d.Frank, f31);
    list.Emplace<TBoolOption>(&TSector::NewFrank, d.NewFrank, f31);
    list.Emplace<TBoolOption>(&TSector::newrules, d.newrules, f31);
    list.Emplace<TUINTOption>(&TSector::RepoRestrict, d.RepoRestrict, f31);
    list.Emplace<TUINTOption>(&TSector::RandomFrank, d.RandomFrank, f31);
    list.Emplace<TBoolOption>(&TSector::SpecTChk, d.SpecTChk, f31);
    list.Emplace<TBoolOption>(&TSector::SwopChk, d.SwopChk, f31);
    list.Emplace<TBoolOption>(&TSector::StopStock, d.StopStock, f31);
    list.Emplace<TUINTOption>(&TSector::StopStockPers, d.StopStockPers, f31);
    list.Emplace<TUINTOption>(&TSector::FrankPers, d.FrankPers, f31);
    list.Emplace<TUINTOption>(&TSector::AuctPers, d.AuctPers, f31);
    list.Emplace<TUINTOption>(&TSector::TimeOut, d.TimeOut, f31);
    list.Emplace<TBoolOption>(&TSector::DelaySettl, d.DelaySettl, f31);
    list.Emplace<TRadioOption>(&TSector::specType, d.specType, f15);
    DefineTradeParams(list, &TSector::Params, d);
}

void TSector::DefineColumns() {
    TInstrOwner::DefineColumns();
    AddCol(std::make_unique<TLinkColumn>(6, nullptr, nullptr, ColShowAlways, this, 2, &ParentNumber, wtMarkets, 30));
    AddCol(std::make_unique<TBoolColumn>(58, ColShowAlways, " X", &Blocked));
}

std::optional<std::string> TSector::ActName(int n) const {
    if (const TOwnerCommand* c = FindCommand(kSectorCommands, n)) {
        // Blocking a sector withdraws every command of the table at once, while the base actions
        // below remain.
        if (Blocked || !IsRootOrOper()) return std::nullopt;
        return Str(c->caption);
    }
    return TInstrOwner::ActName(n);
}

void TSector::DoAction(int n) {
    if (const TOwnerCommand* c = FindCommand(kSectorCommands, n)) return RunOwnerCommand(*this, *c);
    TInstrOwner::DoAction(n);
}

// Each call resumes where the last one stopped. With accounts of firms 7, 9, 7 and firm 7 sought,
// the first call stops at index 0, the second skips 9 and stops at index 2, and the third returns
// false.
bool TSector::NextFirmTrdAcc(TFirmTrdAccIter& it) const {
    // The report narrows all trade accounts to its firm's; the group is found
    // at each call, never kept, since it lives only as long as the session.
    const TItemGroup* accounts = FindGroup(TrdAccountsGid);
    const int count = GroupCount(accounts);
    while (it.index < count) {
        // The index moves on before any test, so an account already returned is not met again. A
        // null entry ends the search instead of being skipped.
        TItem* account = accounts->Item(it.index++);
        if (!account) return false;
        const TItem* firm = account->Firm();
        // Firms are matched by number, not by address; without a firm in the iterator nothing
        // matches.
        if (firm && it.firm && firm->ObjID == it.firm->ObjID) {
            it.current = account;
            return true;
        }
    }
    return false;
}

// ---- TGroup ----

void TGroup::RefreshSubGroups() { RefreshAllSubGroups(); }

void TGroup::DefineOptions() {
    TInstrOwner::DefineOptions();
    const TInstrDlgBinding& d = AdminDialogs().InstrDlg();
    TOpList& list = *Options();
    DefineNames(80, 15);
    list.Emplace<TCharIntOption>(&TGroup::SwiftCode, d.SwiftCode, f15);
    list.Emplace<TUINTOption>(&TGroup::MarketGroup, d.MarketGroup, f31);
    list.Emplace<TBoolOption>(&TGroup::ChkObj, d.ChkObj, f15);
    list.Emplace<TBoolOption>(&TGroup::IndexLess1, d.IndexLess1, f15);
    list.Emplace<TBoolOption>(&TGroup::Category1, d.Category1, f15);
    list.Emplace<TUINTOption>(&TGroup::StopCat1, d.StopCat1, f31);
    list.Emplace<TCharIntOption>(&TGroup::ServerByte, nullptr, f10);
    list.Emplace<TUCHAROption>(&TGroup::tplus_sec, d.tplus_sec, f31);
}

void TGroup::DefineColumns() {
    TInstrOwner::DefineColumns();
    AddCol(std::make_unique<TLinkColumn>(7, nullptr, nullptr, ColShowAlways, this, 2, &ParentNumber, wtSectors, 30));
    AddCol(std::make_unique<TCharIntColumn>(4, ColShowAlways, &SwiftCode));
}

void TGroup::ReadFrom(ILetterFields& letter, int mode) {
    // Saved before the base class reads the letter, since that may overwrite the field;
    // TermsChanged is then called only for a real change, whereas the valuation table is rebuilt
    // after every read.
    const std::uint8_t tplus = tplus_sec;
    TInstrOwner::ReadFrom(letter, mode);
    if (tplus_sec != tplus) TermsChanged();
    MarketHost().RebuildValuationTable();
}

// Searches the whole instruments table and picks this group's instruments by their parent's
// number. The first one with MarzhEnbd on and RepoNetting off settles the answer; without the
// table it is false.
bool TGroup::HasFlaggedInstrument() const {
    const TWndInfo* instruments = TableWndInfo(wtInstruments, false);
    if (!instruments) return false;
    for (int i = 0; i < instruments->Count(); ++i) {
        const auto* instrument = dynamic_cast<const TInstrOwner*>(instruments->Item(i));
        if (!instrument || !instrument->Parent() || instrument->Parent()->ObjID != ObjID) continue;
        const TTradeParams* params = instrument->TradeParams();
        if (params && params->MarzhEnbd && !params->RepoNetting) return true;
    }
    return false;
}
