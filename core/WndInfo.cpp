#include "core/WndInfo.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/MainServices.h"
#include "core/MarketTables.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"

namespace {

static_assert(TMarketTables::ListSlots == MaxWndType + 1, "a slot for every window type");

bool ValidType(int wndType) { return wndType >= 1 && wndType <= MaxWndType; }

// One text of a window type: a message id, a fixed text, the title's text,
// or none.
constexpr int kFixed = 0;
constexpr int kAsTitle = -1;
constexpr int kNone = -2;
struct Text {
    int id;
    const char* fixed = nullptr;
};
struct WndTexts {
    Text title, shortTitle, element;
};

const WndTexts kTexts[MaxWndType + 1] = {
    {{kNone}, {kNone}, {kNone}},
    /* 1 */ {{2}, {95}, {51}},
    /* 2 */ {{3}, {96}, {52}},
    /* 3 */ {{4}, {97}, {53}},
    /* 4 */ {{5}, {98}, {54}},
    /* 5 */ {{7}, {99}, {55}},
    /* 6 */ {{30}, {103}, {67}},
    /* 7 */ {{31}, {104}, {68}},
    /* 8 */ {{32}, {105}, {69}},
    /* 9 */ {{9}, {100}, {57}},
    /* 10 */ {{10}, {101}, {59}},
    /* 11 */ {{11}, {102}, {61}},
    /* 12 */ {{8}, {kAsTitle}, {74}},
    /* 13 */ {{15}, {107}, {62}},
    /* 14 */ {{17}, {109}, {65}},
    /* 15 */ {{12}, {108}, {64}},
    /* 16 */ {{13}, {14}, {64}},
    /* 17 */ {{33}, {111}, {71}},
    /* 18 */ {{34}, {112}, {72}},
    /* 19 */ {{35}, {113}, {73}},
    /* 20 */ {{114}, {kAsTitle}, {kAsTitle}},
    /* 21 */ {{16}, {107}, {63}},
    /* 22 */ {{18}, {110}, {66}},
    /* 23 */ {{36}, {kAsTitle}, {kAsTitle}},
    /* 24 */ {{37}, {kAsTitle}, {kAsTitle}},
    /* 25 */ {{40}, {kAsTitle}, {kAsTitle}},
    /* 26 */ {{41}, {kAsTitle}, {kAsTitle}},
    /* 27 */ {{42}, {kNone}, {kAsTitle}},
    /* 28 */ {{43}, {kNone}, {kAsTitle}},
    /* 29 */ {{38}, {kAsTitle}, {kAsTitle}},
    /* 30 */ {{39}, {kAsTitle}, {kAsTitle}},
    /* 31 */ {{kFixed, "Graf"}, {kAsTitle}, {kFixed, "Данные для графиков"}},
    /* 32 */ {{kFixed, "GrafHist"}, {kAsTitle}, {kFixed, "Данные для истории графиков"}},
    /* 33 */ {{6}, {98}, {54}},
    /* 34 */ {{44}, {kFixed, "Repo Payments"}, {kAsTitle}},
    /* 35 */ {{45}, {106}, {70}},
};

// The text of one entry; false when the type has none.
bool TextOf(int wndType, Text WndTexts::*which, std::string& out) {
    if (!ValidType(wndType)) return false;
    Text text = kTexts[wndType].*which;
    if (text.id == kAsTitle) text = kTexts[wndType].title;
    if (text.id == kNone) return false;
    out = text.id == kFixed ? std::string(text.fixed) : Str(text.id);
    return true;
}

}  // namespace

void LogEqualCompare(const char* where, const TItem* inserted, const TItem* compared) {
    auto line = [](const char* head, const TItem* item) {
        return std::string(head) + std::to_string(item->ObjID) + ", ObjType " + std::to_string(item->ObjType());
    };
    WriteLog(std::string("Compare == 0 in ") + where);
    WriteLog(line(" - Inserting item: id ", inserted));
    WriteLog(line(" - Comparing item: id ", compared));
    MsgBox(std::string("Compare == 0 in ") + where + " - look on the system log", "");
}

TWndInfo::TWndInfo(int wndType) : TWndInfo(SessionContext().MarketTables(), wndType) {}

TWndInfo::TWndInfo(TMarketTables& tables, int wndType)
    : tables_(tables),
      type_(wndType),
      placesWhenAsked_(wndType == wtOrders || wndType == wtQuots || wndType == wtDeals) {
    if (!ValidType(wndType)) throw Exception("Wrong WndType in TWndInfo constructor");
    tables_.lists_[static_cast<size_t>(wndType)] = this;
}

TWndInfo::TWndInfo() : tables_(SessionContext().MarketTables()), type_(wtMMQuots), filtered_(true) {
    tables_.filtered_ = this;
}

TWndInfo::~TWndInfo() {
    // Out of the tables it was entered in, whichever context is in force.
    if (filtered_) {
        if (tables_.filtered_ == this) tables_.filtered_ = nullptr;
    } else if (tables_.lists_[static_cast<size_t>(type_)] == this) {
        tables_.lists_[static_cast<size_t>(type_)] = nullptr;
    }
}

int TWndInfo::Add(TItem* item, const TItem* before, const TItem* after, bool aboveAfter) {
    if (item->WndType() == wtPrelimOrders && type_ != wtPrelimOrders) {
        tables_.List(wtPrelimOrders, true)->Add(item, before, after, aboveAfter);
        return 0;
    }
    if (item->WndType() != type_) return -1;
    // Any number already held is refused, not only one met by the search:
    // two items of one number would make removal by number free the wrong one.
    if (byId_.Contains(item->ObjID)) {
        WriteLog("The same ID in TWndInfo::Add()" + std::to_string(item->ObjID));
        return -1;
    }
    // What waits comes first: the search below compares with the entries
    // placed, and every item held must be one of them or wait.
    PlaceWaiting();
    long place = before || after ? PlaceNextTo(item, before, after, aboveAfter) : kNoPlace;
    if (place == kNoPlace) place = PlaceOf(item);
    if (place < 0) return -1;
    Enter(item, static_cast<size_t>(place));
    return 0;
}

int TWndInfo::AddFromGroup(TItem* item, const TItem* before, const TItem* after, bool aboveAfter,
                           const TItem* equal) {
    if (!placesWhenAsked_ || item->WndType() != type_ || !item->Group()) return Add(item, before, after, aboveAfter);
    if (!byId_.Insert(item->ObjID, item).second) {
        WriteLog("The same ID in TWndInfo::Add()" + std::to_string(item->ObjID));
        return -1;
    }
    if (equal) {
        byId_.Erase(item->ObjID);
        LogEqualCompare("TWndInfo::Add()", item, equal);
        return -1;
    }
    GroupEntry& group = CountIn(item);
    if (group.waiting.empty()) {
        waitingGroups_.push_back(item->GID);
        group.waiting.reserve(8);
    }
    group.waiting.push_back(item);
    ++waiting_;
    return 0;
}

int TWndInfo::SpotOf(const TItem* item) const {
    if (!Holds(item)) return -1;
    const long at = items_.IndexOf(item);
    return at >= 0 ? static_cast<int>(at) : kWaiting;
}

void TWndInfo::PutBack(TItem* item, int index) {
    // Where places wait, whatever has been placed meanwhile may have moved
    // the index: the item waits for its place beside its group's neighbours.
    if (placesWhenAsked_ && item->Group()) {
        AddFromGroup(item, nullptr, nullptr, false);
        return;
    }
    Enter(item, std::min(static_cast<size_t>(std::max(index, 0)), items_.size()));
}

void TWndInfo::Enter(TItem* item, std::size_t place) {
    byId_.Insert(item->ObjID, item);
    CountIn(item);
    Put(item, place, item->GID);
}

TWndInfo::GroupEntry& TWndInfo::CountIn(TItem* item) {
    // Most arrivals join a group that has items here already: a look-up
    // finds it without making an entry to offer the map.
    GroupEntry* found = groups_.Find(item->GID);
    GroupEntry& group = found ? *found : groups_[item->GID];
    ++group.count;
    ++changes_;
    return group;
}

void TWndInfo::Put(TItem* item, std::size_t place, uint32_t gid) {
    const std::size_t spot = items_.Insert(place, item, true, Member{gid});
    GroupEntry& group = *groups_.Find(gid);
    group.last = item;
    group.lastSpot = spot;
}

void TWndInfo::PlaceWaiting() const {
    if (waiting_ == 0) return;
    // Lists are made with new and never const themselves.
    auto* self = const_cast<TWndInfo*>(this);
    std::vector<uint32_t> gids;
    gids.swap(self->waitingGroups_);
    for (const uint32_t gid : gids) self->PlaceGroup(gid);
}

void TWndInfo::PlaceGroup(uint32_t gid) {
    GroupEntry* entry = groups_.Find(gid);
    if (!entry || entry->waiting.empty()) return;
    std::vector<TItem*> items;
    items.swap(entry->waiting);
    waiting_ -= items.size();
    // The group refused an equal item when it came: an equal entry met now
    // (which these kinds never have) only stands beside it.
    struct Quiet {
        bool& flag;
        explicit Quiet(bool& f) : flag(f) { flag = true; }
        ~Quiet() { flag = false; }
    } quiet(placingWaiting_);
    // In the group's order, each next to its neighbour there, which is in
    // its place by then; one the group no longer lists goes last, found by
    // a search.
    const TItemGroup* group = items.front()->Group();
    std::vector<std::pair<long, TItem*>> ordered;
    ordered.reserve(items.size());
    for (TItem* item : items) {
        const long at = group && item->Group() == group ? group->IndexOf(item) : -1;
        ordered.emplace_back(at < 0 ? std::numeric_limits<long>::max() : at, item);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, item] : ordered) {
        long place = kNoPlace;
        if (at != std::numeric_limits<long>::max()) {
            const int n = group->GetCount();
            const TItem* before = at > 0 ? group->Item(static_cast<int>(at - 1)) : nullptr;
            const TItem* after = at + 1 < n ? group->Item(static_cast<int>(at + 1)) : nullptr;
            place = PlaceNextTo(item, before, after, false);
        }
        if (place < 0) place = PlaceOf(item);
        Put(item, static_cast<std::size_t>(place), gid);
    }
}

bool TWndInfo::Unwait(TItem* item, uint32_t& gid) {
    if (waiting_ == 0) return false;
    auto takeFrom = [&](uint32_t under) {
        GroupEntry* group = groups_.Find(under);
        if (!group) return false;
        const auto it = std::find(group->waiting.begin(), group->waiting.end(), item);
        if (it == group->waiting.end()) return false;
        group->waiting.erase(it);
        --waiting_;
        gid = under;
        return true;
    };
    if (takeFrom(item->GID)) return true;
    if (items_.Contains(item)) return false;
    // Counted under another group id than its own now: any group's.
    for (const uint32_t under : waitingGroups_)
        if (takeFrom(under)) return true;
    return false;
}

int TWndInfo::CompareEntry(const TItem* entry, TItem* item) const {
    const int r = entry->Compare(*item, 0);
    if (r != 0) return r;
    if (placingWaiting_) {
        // An item put back after a refused move may tie: its group's order
        // holds.
        const TItemGroup* group = item->Group();
        return group && entry->Group() == group && group->IndexOf(entry) > group->IndexOf(item) ? 1 : -1;
    }
    LogEqualCompare("TWndInfo::Add()", item, entry);
    return 0;
}

long TWndInfo::PositionOf(const TItem* item) {
    GroupEntry* group = groups_.Find(item->GID);
    if (!group) return items_.IndexOf(item);
    // An item of the group sits near the group's last arrival: the look
    // starts there, and the last arrival's own spot follows it.
    std::size_t near = group->lastSpot;
    const long at = items_.IndexOf(item, near);
    if (group->last == item) group->lastSpot = near;
    return at;
}

long TWndInfo::PlaceNextTo(TItem* item, const TItem* before, const TItem* after, bool aboveAfter) {
    // The group's search has put `before` ahead of the item and `after`
    // not (strictly after it, when it says so): a comparison with an entry
    // here that the group did not compare tells whether the place between
    // them is the item's in this list too (in a list in order, an equal
    // entry would be next to it).
    const TItem* knownAbove = aboveAfter ? after : nullptr;
    if (before) {
        if (const long at = PositionOf(before); at >= 0) return PlaceBetween(item, at + 1, true, knownAbove);
    }
    if (after) {
        if (const long at = PositionOf(after); at >= 0) return PlaceBetween(item, at, false, knownAbove);
    }
    return kNoPlace;
}

long TWndInfo::PlaceBetween(TItem* item, long at, bool belowKnown, const TItem* knownAbove) {
    const long size = static_cast<long>(items_.size());
    if (at < 0 || at > size) return kNoPlace;
    if (at > 0 && !belowKnown) {
        const int r = CompareEntry(items_[static_cast<size_t>(at - 1)], item);
        if (r >= 0) return r == 0 ? -1 : kNoPlace;
    }
    if (at < size) {
        TItem* next = items_[static_cast<size_t>(at)];
        if (next == knownAbove) return at;
        const int r = CompareEntry(next, item);
        if (r <= 0) return r == 0 ? -1 : kNoPlace;
    }
    return at;
}

long TWndInfo::PlaceByOwner(TItem* item) {
    const TItemGroup* group = item->Group();
    const TItem* owner = group ? group->Owner() : nullptr;
    const TItemGroup* owners = owner ? owner->Group() : nullptr;
    if (!owners) return kNoPlace;
    const int k = owners->IndexOf(owner);
    if (k < 0) return kNoPlace;
    // The neighbour's sub-group of the item's group's kind, when it has items.
    const int kind = group->WndType();
    auto kin = [kind](const TItem* neighbour) -> const TItemGroup* {
        for (const TItemGroup* sub = neighbour->SubGroup(0); sub; sub = sub->NextSibling())
            if (sub->Owner() == neighbour && sub->WndType() == kind) return sub->GetCount() > 0 ? sub : nullptr;
        return nullptr;
    };
    const TItemGroup* before = k > 0 ? kin(owners->Item(k - 1)) : nullptr;
    const TItemGroup* after = k + 1 < owners->GetCount() ? kin(owners->Item(k + 1)) : nullptr;
    // Behind the items of the owner before, or ahead of those of the owner
    // after. A kind whose comparison turns the whole order around (the
    // quotation lines of most instruments) puts them on the other side.
    auto nextTo = [&](const TItemGroup* neighbours, bool behind) {
        if (!neighbours) return kNoPlace;
        const long at = PositionOf(behind ? neighbours->Items().back() : neighbours->Items().front());
        return at < 0 ? kNoPlace : PlaceBetween(item, behind ? at + 1 : at);
    };
    for (const auto& [neighbours, behind] : {std::pair{before, true}, {after, false}, {before, false}, {after, true}})
        if (const long place = nextTo(neighbours, behind); place != kNoPlace) return place;
    return kNoPlace;
}

long TWndInfo::PlaceOf(TItem* item) {
    long low = 0;
    long high = static_cast<long>(items_.size()) - 1;
    if (high < 0) return 0;
    // The probes answer which side of them the item goes to; the first
    // narrow the search to the neighbourhood where it most likely goes.
    // Whatever they are, the answer is the one a search over the whole list
    // gives.
    auto side = [&](long index) { return CompareEntry(items_[static_cast<size_t>(index)], item); };
    GroupEntry* group = groups_.Find(item->GID);
    if (!group || !group->last) {
        // The first of its group here: mostly after the last entry (items
        // arrive in their order), else next to its owner's neighbours' items
        // of its kind, else before the first (against it); anywhere else, a
        // search over the list between them.
        int r = side(high);
        if (r == 0) return -1;
        if (r < 0) return high + 1;
        if (const long place = PlaceByOwner(item); place != kNoPlace) return place;
        if (--high < 0) return 0;
        if ((r = side(0)) == 0) return -1;
        if (r > 0) return 0;
        low = 1;
    } else {
        // Next to its group's last arrival: a group's items sit together,
        // and many groups fill at once in a first load. Steps that double
        // from there find the place within the group's stretch.
        const long hint = group->last == items_.back() ? high : items_.IndexOf(group->last, group->lastSpot);
        int r = side(hint);
        if (r == 0) return -1;
        if (r < 0) {
            low = hint + 1;
            for (long step = 1; low <= high; step *= 2) {
                const long probe = std::min(hint + step, high);
                if ((r = side(probe)) == 0) return -1;
                if (r > 0) {
                    high = probe - 1;
                    break;
                }
                low = probe + 1;
            }
        } else {
            high = hint - 1;
            for (long step = 1; low <= high; step *= 2) {
                const long probe = std::max(hint - step, low);
                if ((r = side(probe)) == 0) return -1;
                if (r < 0) {
                    low = probe + 1;
                    break;
                }
                high = probe - 1;
            }
        }
    }
    while (low <= high) {
        const long middle = (low + high) / 2;
        const int r = side(middle);
        if (r == 0) return -1;
        if (r < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return low;
}

void TWndInfo::Forget(TItem* item, Member member) {
    if (TItem** entry = byId_.Find(item->ObjID); entry && *entry == item) byId_.Erase(item->ObjID);
    GroupEntry* group = groups_.Find(member.gid);
    if (group->last == item) group->last = nullptr;
    if (--group->count == 0) groups_.Erase(member.gid);
    ++changes_;
}

TItem* TWndInfo::Take(size_t index) {
    TItem* item = items_[index];
    const Member member = *items_.ExtraOf(item);
    items_.EraseAt(index);
    Forget(item, member);
    return item;
}

void TWndInfo::Free(TItem* item) {
    if (filtered_) return;  // the filtered list owns nothing
    if (TWndInfo* filtered = tables_.filtered_; type_ == wtMMQuots && filtered && filtered->Holds(item))
        filtered->RemoveItem(item, false);
    DestroyItem(item);
}

void TWndInfo::DeleteAt(int index, bool free) {
    Item(index);
    TItem* item = Take(static_cast<size_t>(index));
    if (free) Free(item);
}

void TWndInfo::Remove(uint32_t objId, bool free) {
    // Numbers are unique in a list (Add refuses a held one), so the item of
    // the number is the first item with that number.
    if (TItem* item = FindById(objId); item && RemoveItem(item, free)) return;
    if (type_ == wtOrders && !filtered_) {
        tables_.List(wtPrelimOrders, true)->Remove(objId, free);
        return;
    }
    throw EWndInfoWrongItem();
}

bool TWndInfo::RemoveItem(TItem* item, bool free) {
    if (Holds(item)) {
        if (uint32_t gid = 0; Unwait(item, gid)) {
            Forget(item, Member{gid});
        } else {
            const long index = items_.IndexOf(item);
            if (index < 0) return false;
            Take(static_cast<size_t>(index));
        }
        if (free) Free(item);
        return true;
    }
    if (type_ == wtOrders && !filtered_)
        if (TWndInfo* bOrders = tables_.List(wtPrelimOrders, false)) return bOrders->RemoveItem(item, free);
    return false;
}

void TWndInfo::DeleteGroupItems(uint32_t gid, std::span<TItem* const> known) {
    // All of them are taken out before the first is freed: freeing an item
    // frees its sub-groups, whose own clean-up may come back to this list.
    std::vector<TItem*> doomed;
    if (GroupEntry* group = groups_.Find(gid)) {
        ++changes_;
        // Those that wait are taken as they are; the rest from the list.
        std::vector<TItem*> waited;
        waited.swap(group->waiting);
        waiting_ -= waited.size();
        const std::size_t n = group->count - waited.size();
        doomed.reserve(group->count);
        auto ofGroup = [gid](const TItem*, const Member& member) { return member.gid == gid; };
        // In a market's teardown the list's map from item to place keeps
        // the entries of the items taken until its end.
        const bool blank = tables_.TeardownRunning();
        // The chunks of the known items, when they hold all the list has of
        // the group (as they do when it knows its items and they sort
        // together); else, much of the list or items the group does not
        // know: one pass over the whole list.
        if (n > 0 && (n * 8 >= items_.size() || !items_.TakeNear(known, n, ofGroup, doomed, blank)))
            items_.TakeAll(ofGroup, doomed, blank);
        doomed.insert(doomed.end(), waited.begin(), waited.end());
        groups_.Erase(gid);
        // The last number first: the index keeps numbers that follow one
        // another side by side, and a removal moves up those after it. In a
        // market's teardown the entry is only blanked (it answers as none)
        // and the index is emptied as a whole at its end.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            if (TItem** entry = byId_.Find((*it)->ObjID); entry && *entry == *it) {
                if (blank)
                    *entry = nullptr;
                else
                    byId_.Erase((*it)->ObjID);
            }
    }
    // The items were read just above; what freeing them reads besides is
    // asked for a few items ahead.
    constexpr std::ptrdiff_t ahead = 2;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        if (doomed.rend() - it > ahead) it[ahead]->PrefetchForFree();
        Free(*it);
    }
    MainServices().DoChildInvalidate(type_, gid);
}

void TWndInfo::Settle() {
    items_.Settle();
    if (byId_.size() == items_.size() + waiting_) return;
    byId_.clear();
    for (TItem* item : items_) byId_.Insert(item->ObjID, item);
    for (const uint32_t gid : waitingGroups_)
        if (const GroupEntry* group = groups_.Find(gid))
            for (TItem* item : group->waiting) byId_.Insert(item->ObjID, item);
}

TItem* TWndInfo::Item(int index) const {
    if (index < 0 || index >= Count()) throw EWndInfoWrongIndex();
    PlaceWaiting();
    return items_[static_cast<size_t>(index)];
}

const TItemList<TWndInfo::Member>& TWndInfo::Items() const {
    PlaceWaiting();
    return items_;
}

TItem* TWndInfo::FindById(uint32_t objId) const {
    TItem* const* entry = byId_.Find(objId);
    return entry ? *entry : nullptr;
}

int TWndInfo::IndexOfId(uint32_t objId) const {
    const TItem* item = FindById(objId);
    return item ? IndexOf(item) : -1;
}

int TWndInfo::IndexOf(const TItem* item) const {
    PlaceWaiting();
    return static_cast<int>(items_.IndexOf(item));
}

bool TWndInfo::HasGroup(uint32_t gid) const { return groups_.Contains(gid); }

namespace {

// The permission matrices, by window type. A wrong entry here is a
// security fault, so every type is named.

// Kinds nobody adds from a grid window.
constexpr TWndType kNeverAdded[] = {wtMessages, wtSessions,        wtDepository,
                                    wtTransit,  wtInactiveTransit, wtSchedule};
// Kinds added only in a window that shows one group.
constexpr TWndType kAddedInGroupOnly[] = {wtSectors, wtGroups, wtPosAccounts,    wtQuots,
                                          wtDeals,   wtOrders, wtInactiveOrders, wtPrelimOrders};
// The trading kinds, which operators and administrators do not add.
constexpr TWndType kTradingKinds[] = {wtQuots, wtDeals, wtOrders, wtInactiveOrders};
constexpr TWndType kTraderAdds[] = {wtInstruments, wtPosAccounts, wtUsers,          wtRights,  wtQuots,
                                    wtDeals,       wtOrders,      wtInactiveOrders, wtMessages};
constexpr TWndType kBrokerAdds[] = {wtCashAccounts, wtTrdAccounts, wtPosAccounts, wtUsers, wtFirms, wtRights};

// Kinds nobody deletes, and the one everybody may delete.
constexpr TWndType kNeverDeleted[] = {wtPosAccounts, wtDeals,    wtInactiveOrders, wtSessions,
                                      wtDepository,  wtSchedule, wtRepoKP};
constexpr TWndType kAnyoneDeletes = wtInactiveTransit;
constexpr TWndType kTraderDeletes[] = {wtRights, wtQuots, wtOrders, wtMessages};
constexpr TWndType kBrokerDeletes[] = {wtCashAccounts, wtTrdAccounts, wtUsers, wtFirms,
                                       wtRights,       wtQuots,       wtTransit};
constexpr TWndType kAdminDeletes[] = {wtUsers, wtRights};

template <std::size_t N>
bool In(int type, const TWndType (&kinds)[N]) {
    return std::find(std::begin(kinds), std::end(kinds), type) != std::end(kinds);
}

}  // namespace

bool TWndInfo::CanAdd() const {
    const int t = type_;
    if (In(t, kNeverAdded)) return false;
    uint32_t gid = 0;
    if (!MainServices().ActiveChild(gid)) return false;
    if (gid == 0) {
        if (In(t, kAddedInGroupOnly)) return false;
        if (t == wtInstruments && UserType() != utTrader) return false;
    }
    switch (UserType()) {
    case utRoot:
        return true;
    case utOperator:
    case utAdmin:
        return !In(t, kTradingKinds);
    case utTrader:
        return In(t, kTraderAdds);
    case utBroker:
        return In(t, kBrokerAdds);
    default:
        return false;
    }
}

bool TWndInfo::CanDelete() const {
    const int t = type_;
    if (In(t, kNeverDeleted)) return false;
    if (t == kAnyoneDeletes) return true;
    switch (UserType()) {
    case utRoot:
    case utOperator:
        return true;
    case utTrader:
        return In(t, kTraderDeletes);
    case utBroker:
        return In(t, kBrokerDeletes);
    case utAdmin:
        return In(t, kAdminDeletes);
    default:
        return false;
    }
}

TWndInfo* TMarketTables::List(int wndType, bool create) {
    if (ValidType(wndType) && lists_[static_cast<size_t>(wndType)]) return lists_[static_cast<size_t>(wndType)];
    if (!create) return nullptr;
    return new TWndInfo(*this, wndType);
}

void TMarketTables::SettleLists() {
    for (TWndInfo* list : lists_)
        if (list) list->Settle();
    if (filtered_) filtered_->Settle();
}

void TMarketTables::FreeLists() {
    // Items first, every list still standing: an item's sub-groups clean up
    // through the lists of their own kinds.
    bool more = true;
    while (more) {
        more = false;
        for (TWndInfo* list : lists_)
            if (list && list->Count() > 0) {
                list->DeleteAt(list->Count() - 1, true);
                more = true;
            }
    }
    for (TWndInfo*& list : lists_) delete list;  // the destructor clears the entry
}

TWndInfo* TableWndInfo(int wndType, bool create) { return SessionContext().MarketTables().List(wndType, create); }

TWndInfo* GetWndInfo(int wndType, bool create) {
    TMarketTables& tables = SessionContext().MarketTables();
    if (wndType == wtMMQuots && tables.Filtered()) return tables.Filtered();
    return tables.List(wndType, create);
}

TWndInfo* FilteredMMList() { return SessionContext().MarketTables().Filtered(); }

void FreeWndInfoTable() { SessionContext().MarketTables().FreeLists(); }

std::string Title(int wndType) {
    std::string text;
    if (!TextOf(wndType, &WndTexts::title, text)) throw Exception("Title not defined for this type");
    return text;
}

std::string ShortTitle(int wndType) {
    std::string text;
    if (!TextOf(wndType, &WndTexts::shortTitle, text))
        throw Exception("ShortTitle not defined for this type: " + std::to_string(wndType));
    return text;
}

std::string ElementName(int wndType) {
    std::string text;
    if (!TextOf(wndType, &WndTexts::element, text)) throw Exception("ElementName not defined for this type");
    return text;
}
