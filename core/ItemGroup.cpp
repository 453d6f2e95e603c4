#include "core/ItemGroup.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/Column.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/MainServices.h"
#include "core/ProtocolServices.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"

namespace {

// A first load makes tens of thousands of groups in one burst (six for each
// instrument), and each enters both maps. Grown fourfold when full instead
// of doubled, a map hashes its entries again a third as often while it fills,
// for a bucket array at most four times its entries (eight bytes each).
template <class Map>
void RoomForOneMore(Map& map) {
    if (static_cast<float>(map.size() + 1) <= static_cast<float>(map.bucket_count()) * map.max_load_factor()) return;
    map.reserve(std::max<std::size_t>(map.size() * 4, 64));
}

}  // namespace

const TGroupMap& GroupMap() { return SessionContext().MarketTables().Groups(); }

const TGroupPathMap& GroupPathMap() { return SessionContext().MarketTables().Paths(); }

void OwnerNamesMayChange() { SessionContext().MarketTables().OwnerNamesMayChange(); }

bool TItemGroup::EnterPath(std::string_view path) {
    // The text is copied into the pool once and hashed once, whether it is
    // new or not.
    TGroupPathMap& map = tables_.paths_;
    RoomForOneMore(map);
    const auto [entry, added] = map.try_emplace(TPathText(path), this);
    if (!added) {
        if (entry->second == this) return !paths_.empty() && paths_.back() == &*entry;
        // Taken over: the group entered before no longer answers for it,
        // and takes it back when its next item arrives.
        std::erase(entry->second->paths_, &*entry);
        entry->second->pathsCheckedAt_ = 0;
        entry->second = this;
    }
    paths_.push_back(&*entry);
    // Its last entry is no longer known to be its path.
    pathsCheckedAt_ = 0;
    return true;
}

void EnterGroupPath(std::string_view path, TItemGroup& group) { group.EnterPath(path); }

namespace {

// Whether a text is the group's Path() as it stands. It is matched from its
// end, one owner after the other up the chain, as Path() would build it from
// there: no string is built, and a text that differs is told at the first
// owner it does not name.
bool IsPathOf(const TItemGroup& group, std::string_view text) {
    auto cut = [&text](std::string_view tail) {
        if (!text.ends_with(tail)) return false;
        text.remove_suffix(tail.size());
        return true;
    };
    auto cutChar = [&text](char c) {
        if (text.empty() || text.back() != c) return false;
        text.remove_suffix(1);
        return true;
    };
    // A number as std::to_string writes it, its digits from the last.
    auto cutNumber = [&cutChar](int n) {
        unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
        do {
            if (!cutChar(static_cast<char>('0' + magnitude % 10))) return false;
            magnitude /= 10;
        } while (magnitude != 0);
        return n >= 0 || cutChar('-');
    };
    for (const TItem* owner = group.Owner(); owner;) {
        const TItemGroup* ownerGroup = owner->Group();
        if (!ownerGroup) {
            if (!cut("???")) return false;
        } else {
            const std::string name = owner->Name();
            if (!cut(name) || !cutChar(':') || !cutNumber(static_cast<int>(owner->WndType()))) return false;
        }
        if (!cutChar('|')) return false;
        owner = ownerGroup ? ownerGroup->Owner() : nullptr;
    }
    return cutNumber(group.WndType()) && text.empty();
}

}  // namespace

bool NamedByOwnFields(const TItem* owner) {
    while (owner) {
        const TItemGroup* ownerGroup = owner->Group();
        if (!ownerGroup) return false;
        TColumn1* name = owner->FindCol(2);
        if (!name) name = owner->FindCol(3);
        if (name && name->AsLink()) return false;
        owner = ownerGroup->Owner();
    }
    return true;
}

void EnterOwnPath(TItemGroup& group) {
    // Between two readings of owners, a group that found its path entered
    // for it has it still, unless another group took the entry over.
    const std::uint64_t generation = group.tables_.NamesGeneration();
    if (group.pathsCheckedAt_ == generation) return;
    // Mostly the group's latest entry (the one in force after a rename) is
    // its path still, which a match tells without building the text.
    if (group.paths_.empty() || !IsPathOf(group, group.paths_.back()->first)) {
        // One buffer for every arrival; only a path not yet entered is copied.
        thread_local std::string path;
        path.clear();
        group.AppendPath(path);
        // An earlier entry that is the path again (an owner renamed back)
        // becomes the last.
        auto& paths = group.paths_;
        const auto entered = std::find_if(paths.rbegin(), paths.rend(),
                                          [](const TGroupPathEntry* e) { return std::string_view(e->first) == path; });
        if (entered == paths.rend())
            EnterGroupPath(path, group);
        else
            std::rotate(std::prev(entered.base()), entered.base(), paths.end());
    }
    group.pathsCheckedAt_ = NamedByOwnFields(group.Owner()) ? generation : 0;
}

void ClearGroupPaths() { SessionContext().MarketTables().ClearPaths(); }

void TMarketTables::ClearPaths() {
    paths_.clear();
    for (auto& [gid, group] : groups_) {
        group->paths_.clear();
        group->pathsCheckedAt_ = 0;
    }
}

TMarketTeardown::TMarketTeardown() : TMarketTeardown(SessionContext()) {}

TMarketTeardown::TMarketTeardown(TSessionContext& context) : tables_(context.MarketTables()) {
    ++tables_.teardownDepth_;
}

TMarketTeardown::~TMarketTeardown() {
    if (--tables_.teardownDepth_ > 0) return;
    // The path map held the entries of the groups that went, too: what the
    // groups still here had entered is entered again, in their order.
    std::vector<std::pair<TItemGroup*, std::string>> kept;
    for (const auto& [gid, group] : tables_.groups_)
        for (const TGroupPathEntry* entry : group->paths_) kept.emplace_back(group, std::string(entry->first));
    tables_.paths_.clear();
    for (const auto& [gid, group] : tables_.groups_) group->paths_.clear();
    for (const auto& [group, path] : kept) EnterGroupPath(path, *group);
    tables_.SettleLists();
}

TItemGroup* FindGroup(uint32_t gid) { return SessionContext().MarketTables().FindGroup(gid); }

int GroupCount(const TItemGroup* group) {
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    return group->GetCount();
}

namespace {

// The short name (column 2) of an item, "" without one.
std::string ShortName(const TItem* item) {
    const TColumn1* column = item->FindCol(2);
    return column ? column->Text() : std::string();
}

// The user's locale-aware, case-sensitive comparison of two texts.
int AnsiCompareStr(const std::string& a, const std::string& b) { return std::strcoll(a.c_str(), b.c_str()); }

}  // namespace

TItemGroup::TItemGroup(uint32_t gid, int wndType, TItem* owner)
    : GID(gid),
      context_(owner ? owner->Context() : SessionContext()),
      tables_(context_.MarketTables()),
      owner_(owner) {
    // One look-up of the id both refuses a taken one and enters the group.
    TGroupMap& groups = tables_.groups_;
    RoomForOneMore(groups);
    const auto [entry, added] = groups.try_emplace(gid, this);
    if (!added) {
        throw Exception("Item Group " + std::to_string(gid) + " already exists!" + "oldOwner " + " " +
                        " new Owner " + std::to_string(owner ? owner->ObjID : 0));
    }
    // The table's list, never the filtered market-maker list: a group bound
    // to that one would leave its items with no list that frees them.
    try {
        wndInfo_ = tables_.List(wndType, true);
    } catch (...) {
        tables_.Forget(entry);
        throw;
    }
    if (TSession* session = context_.Session()) session->Refresh.GroupCreated(*this);
}

TItemGroup::~TItemGroup() {
    if (TSession* session = context_.Session()) session->Refresh.GroupDestroyed(*this);
    if (IProtocolServices* protocol = context_.ProtocolServices()) protocol->GroupDeleted(*this);
    // Every item is let go as DeleteAt would let it go (link columns, grid
    // windows, favourites, the filtered quotes), all of them before the first
    // is freed, so nothing that shows or lists one keeps a freed item. An
    // empty group (as most sub-groups are) skips the lists altogether.
    std::vector<TItem*> listed;
    if (!items_.empty() || !bOrders_.empty()) {
        listed.reserve(items_.size() + bOrders_.size());
        listed.assign(items_.begin(), items_.end());
        std::reverse(listed.begin(), listed.end());
        const size_t items = listed.size();
        listed.insert(listed.end(), bOrders_.rbegin(), bOrders_.rend());
        for (size_t i = 0; i < listed.size(); ++i) LetGo(listed[i], i < items);
        items_.Clear();
        bOrders_.clear();
        byId_.clear();
    }
    // Then the lists free whatever carries the group's id: its own list and,
    // for B-orders, the B-order list. What the group listed is normally all
    // of it, which spares the lists a walk.
    wndInfo_->DeleteGroupItems(GID, listed);
    if (wndInfo_->Type() != wtPrelimOrders)
        if (TWndInfo* bOrderList = tables_.List(wtPrelimOrders, false); bOrderList && bOrderList->HasGroup(GID))
            bOrderList->DeleteGroupItems(GID, listed);
    // A whole market's entries leave in one go when its teardown ends.
    if (!tables_.TeardownRunning())
        for (const auto* entry : paths_) tables_.paths_.erase(tables_.paths_.find(entry->first));
    // The constructor refuses a taken id, so the entry of the id in the
    // tables the group was entered in is this group's: one look-up takes it
    // out, whichever context is in force now.
    tables_.Forget(tables_.groups_.find(GID));
    context_.MainServices().DoChildAction(caGroupReset, this, nullptr);
}

int TItemGroup::WndType() const { return wndInfo_->Type(); }

TWndInfo* TItemGroup::HomeList(const TItem* item) const {
    if (item->WndType() == wtPrelimOrders && wndInfo_->Type() != wtPrelimOrders)
        return tables_.List(wtPrelimOrders, true);
    return wndInfo_;
}

void TItemGroup::IndexItem(TItem* item) {
    if (!byId_.empty()) {
        byId_.Insert(item->ObjID, item);
    } else if (items_.size() > TItemList<>::SmallMax) {
        // Grown past a glance: from now on every listed item is indexed.
        for (TItem* each : items_) byId_.Insert(each->ObjID, each);
    }
}

int TItemGroup::Adopt(TItemPtr& item) {
    if (!item || Add(item.get()) != 0) return -1;
    (void)item.release();  // the group owns it now
    return 0;
}

int TItemGroup::Add(TItem* item) {
    // Every refusal comes before the favourites step, and a later refusal
    // takes the item back out of its list, so a refused item (which the
    // caller frees) is left nowhere.
    TWndInfo* home = HomeList(item);
    // The group's place first: the window-type list, where the group's
    // items sit together in the same order, takes it next to the same
    // neighbours. Nothing runs between the two that could change the group
    // (a refusal's box comes only with a refusal).
    const bool bOrder = item->ObjType() == BOrderObjType;
    bool aboveAfter = false;
    const TItem* equal = nullptr;
    const std::size_t place = bOrder ? 0 : PlaceOf(item, aboveAfter, &equal);
    const TItem* before = !bOrder && place > 0 ? items_[place - 1] : nullptr;
    const TItem* after = !bOrder && place < items_.size() ? items_[place] : nullptr;
    if (home->AddFromGroup(item, before, after, aboveAfter, equal) != 0) return -1;
    try {
        if (!bOrder) {
            items_.Insert(place, item, item->IsShown());
            IndexItem(item);
        } else if (!InsertBOrder(item)) {
            home->RemoveItem(item, false);
            return -1;
        }
        AddFavourite(item);
        IMainServices& main = context_.MainServices();
        main.DoChildAction(caItemAdded, this, item);
        if (item->ObjType() != BOrderObjType && item->WndType() == wtMMQuots && tables_.Filtered())
            main.ReshowMMQuotes(*item);
    } catch (...) {
        // A comparison or a notice failed half-way: the caller frees the
        // item, so nothing may still list or show it.
        Withdraw(item, home);
        throw;
    }
    NoteChange();
    return 0;
}

int TItemGroup::Reinsert(int index) {
    TItem* item = Item(index);
    TWndInfo* home = HomeList(item);
    const int homeIndex = home->SpotOf(item);
    DeleteAt(index, false);
    int answer = -1;
    try {
        answer = Add(item);
    } catch (...) {
        PutBack(item, index, home, homeIndex, true);
        throw;
    }
    // A refused item would be left in no list: nobody would free it, and
    // the grid windows would lose a row the server still has.
    if (answer != 0) PutBack(item, index, home, homeIndex, false);
    return answer;
}

void TItemGroup::PutBack(TItem* item, int index, TWndInfo* home, int homeIndex, bool quiet) {
    // The lists first: whatever the notices do, the item is owned again.
    if (homeIndex != -1) home->PutBack(item, homeIndex);
    items_.Insert(std::min(static_cast<size_t>(index), items_.size()), item, item->IsShown());
    IndexItem(item);
    NoteChange();
    auto tell = [quiet](const auto& notice) {
        if (!quiet) return notice();
        try {
            notice();
        } catch (...) {
        }
    };
    IMainServices& main = context_.MainServices();
    tell([&] { AddFavourite(item); });
    tell([&] { main.DoChildAction(caItemAdded, this, item); });
    if (item->WndType() == wtMMQuots && tables_.Filtered()) tell([&] { main.ReshowMMQuotes(*item); });
}

bool TItemGroup::InsertBOrder(TItem* item) {
    size_t pos = 0;
    for (; pos < bOrders_.size(); ++pos) {
        int r = bOrders_[pos]->Compare(*item, 0);
        if (r == 0) {
            LogEqualCompare("TItemGroup::Add()", item, bOrders_[pos]);
            return false;
        }
        if (r > 0) break;
    }
    bOrders_.insert(bOrders_.begin() + static_cast<std::ptrdiff_t>(pos), item);
    return true;
}

std::size_t TItemGroup::PlaceOf(const TItem* item, bool& aboveAfter, const TItem** equal) const {
    const long last = static_cast<long>(items_.size()) - 1;
    long low = 0;
    long high = last;
    // The last entry seen to come after the item, with whether it compared
    // above it or equal.
    long seen = -1;
    bool above = false;
    auto probe = [&](long index) __attribute__((always_inline)) {
        const TItem* entry = items_[static_cast<size_t>(index)];
        const int r = entry->Compare(*item, 0);
        if (r >= 0) {
            seen = index;
            above = r > 0;
        }
        if (r == 0 && equal && !*equal) *equal = entry;
        return r;
    };
    // One that comes after the last (as in a first load) goes to the end,
    // one that comes before the first (a group that arrives from the far
    // end of its order) to the front; any other, between them.
    if (last >= 0) {
        if (probe(last) < 0) {
            low = last + 1;
        } else if (last == 0 || probe(0) >= 0) {
            high = -1;
        } else {
            low = 1;
            high = last - 1;
        }
    }
    while (low <= high) {
        long middle = (low + high) / 2;
        if (probe(middle) < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    aboveAfter = seen == low && above;
    return static_cast<std::size_t>(low);
}

void TItemGroup::Withdraw(TItem* item, TWndInfo* home) noexcept {
    // The notices are best effort (the first failure is the one reported);
    // the removals happen whatever they do.
    Unlist(item);
    try {
        LinkColumnsUnlink(item->ObjID);
    } catch (...) {
    }
    try {
        context_.MainServices().DoChildAction(caItemDeleted, this, item);
    } catch (...) {
    }
    try {
        RemoveFavourite(item);
    } catch (...) {
    }
    if (TItemGroup* favourites = tables_.FindGroup(FavouritesGid)) favourites->Unlist(item);
    if (TWndInfo* filtered = tables_.Filtered(); filtered && filtered->Holds(item)) filtered->RemoveItem(item, false);
    home->RemoveItem(item, false);
}

bool TItemGroup::AddFavourite(TItem* item) {
    // Only favourite instruments go there: every other arrival is told
    // apart without looking the group up.
    if (item->WndType() != wtInstruments || !item->IsFavourite()) return false;
    TItemGroup* favourites = tables_.FindGroup(FavouritesGid);
    if (!favourites) return false;
    auto& list = favourites->items_;
    if (list.Contains(item)) return false;
    IMainServices& main = context_.MainServices();
    size_t pos = list.size();
    if (!context_.FullUpdateRunning() && main.Hidden()) {
        std::string name = ShortName(item);
        size_t i = 0;
        for (TItem* entry : list) {
            if (AnsiCompareStr(ShortName(entry), name) > 0) {
                pos = i;
                break;
            }
            ++i;
        }
    }
    list.Insert(pos, item, item->IsShown());
    favourites->IndexItem(item);
    main.DoChildAction(caItemAdded, favourites, item);
    return true;
}

void TItemGroup::RemoveFavourite(TItem* item) {
    if (item->WndType() != wtInstruments) return;  // the favourites are instruments
    TItemGroup* favourites = tables_.FindGroup(FavouritesGid);
    if (!favourites || favourites->IndexOf(item) < 0) return;
    try {
        context_.MainServices().DoChildAction(caItemDeleted, favourites, item);
    } catch (...) {
        // The item leaves the list whatever the notice did: it may be going.
        favourites->Unlist(item);
        throw;
    }
    // The notice may have changed the list; the removal looks again.
    favourites->Unlist(item);
}

void TItemGroup::Unlist(TItem* item) noexcept {
    items_.Erase(item);
    std::erase(bOrders_, item);
    if (TItem** entry = byId_.Find(item->ObjID); entry && *entry == item) byId_.Erase(item->ObjID);
}

void TItemGroup::SortFavourites() {
    TItemGroup* favourites = tables_.FindGroup(FavouritesGid);
    if (!favourites) return;
    auto& list = favourites->items_;
    for (size_t i = 0; i < list.size(); ++i) {
        TItem* moved = list[i];
        const std::string text = ShortName(moved);
        size_t j = 0;
        while (j < list.size() && AnsiCompareStr(ShortName(list[j]), text) < 0) ++j;
        // j <= i: every entry before i that is not smaller stops the walk.
        if (j == i) continue;
        const bool shown = list.EraseAt(i);
        list.Insert(j, moved, shown);
    }
}

void TItemGroup::LetGo(TItem* item, bool fromItems) {
    LinkColumnsUnlink(item->ObjID);
    context_.MainServices().DoChildAction(caItemDeleted, this, item);
    RemoveFavourite(item);
    if (fromItems && item->WndType() == wtMMQuots)
        if (TWndInfo* filtered = tables_.Filtered(); filtered && filtered->Holds(item))
            filtered->RemoveItem(item, false);
}

void TItemGroup::DropItem(size_t index, bool free) {
    TItem* item = items_[index];
    const int wndType = item->WndType();
    LetGo(item, true);
    // By identity: the notices may have moved entries (and in the favourites
    // group itself the entry is gone already).
    items_.Erase(item);
    if (TItem** entry = byId_.Find(item->ObjID); entry && *entry == item) byId_.Erase(item->ObjID);
    Release(item, wndType, free);
}

void TItemGroup::DropBOrder(size_t index, bool free) {
    TItem* item = bOrders_[index];
    const int wndType = item->WndType();
    LetGo(item, false);
    if (index >= bOrders_.size() || bOrders_[index] != item) {
        auto it = std::find(bOrders_.begin(), bOrders_.end(), item);
        index = it == bOrders_.end() ? bOrders_.size() : static_cast<size_t>(it - bOrders_.begin());
    }
    if (index < bOrders_.size()) bOrders_.erase(bOrders_.begin() + static_cast<std::ptrdiff_t>(index));
    Release(item, wndType, free);
}

void TItemGroup::Release(TItem* item, int wndType, bool free) {
    NoteChange();
    // Only the list that owns the item frees it; the favourites group merely
    // refers to instruments that live in their own groups.
    TWndInfo* home = HomeList(item);
    if (home->Holds(item)) home->RemoveItem(item, free);
    context_.MainServices().DoChildInvalidate(wndType, GID);
}

void TItemGroup::DeleteAt(int index, bool free) {
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    DropItem(static_cast<size_t>(index), free);
}

void TItemGroup::DeleteById(uint32_t objId, bool free) {
    int index = IndexOfId(objId);
    if (index >= 0) DeleteAt(index, free);
}

void TItemGroup::DeleteBOrderById(uint32_t objId, bool free) {
    for (size_t i = 0; i < bOrders_.size(); ++i)
        if (bOrders_[i]->ObjID == objId) {
            DropBOrder(i, free);
            return;
        }
}

TItem* TItemGroup::FindById(uint32_t objId) const {
    if (byId_.empty()) return items_.FirstWhere([objId](const TItem* item) { return item->ObjID == objId; });
    TItem* const* entry = byId_.Find(objId);
    return entry ? *entry : nullptr;
}

TItem* TItemGroup::FindBOrder(uint32_t objId) const {
    for (TItem* item : bOrders_)
        if (item->ObjID == objId) return item;
    return nullptr;
}

int TItemGroup::IndexOf(const TItem* item) const { return static_cast<int>(items_.IndexOf(item)); }

int TItemGroup::IndexOfId(uint32_t objId) const {
    TItem* item = FindById(objId);
    return item ? IndexOf(item) : -1;
}

TItem* TItemGroup::Item(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        throw std::out_of_range("TItemGroup::Item: index " + std::to_string(index));
    return items_[static_cast<size_t>(index)];
}

TItem* TItemGroup::ShownItemAt(int row) const { return row < 0 ? nullptr : items_.MarkedAt(static_cast<size_t>(row)); }

int TItemGroup::ShownIndexOf(const TItem* item) const { return static_cast<int>(items_.MarkedIndexOf(item)); }

bool TItemGroup::Reshow(TItem& item) { return items_.SetMark(&item, item.IsShown()); }

bool TItemGroup::ShownChanged(TItem& item) {
    bool changed = false;
    TItemGroup* group = item.Group();
    if (group) changed = group->Reshow(item);
    // The favourites group lists instruments only, and is its group's
    // context's.
    if (item.WndType() == wtInstruments) {
        TItemGroup* favourites = group ? group->tables_.FindGroup(FavouritesGid) : FindGroup(FavouritesGid);
        if (favourites && favourites != group) changed = favourites->Reshow(item) || changed;
    }
    return changed;
}

std::string TItemGroup::Path() const {
    std::string path;
    AppendPath(path);
    return path;
}

void TItemGroup::AppendPath(std::string& out) const {
    out += std::to_string(WndType());
    if (owner_) {
        out += '|';
        owner_->AppendPath(out);
    }
}

std::string_view TItemGroup::KnownPath() const {
    if (pathsCheckedAt_ != tables_.NamesGeneration() || paths_.empty()) return {};
    return paths_.back()->first;
}

void TItemGroup::AppendSibling(TItemGroup* group) {
    TItemGroup* last = this;
    while (last->nextSibling_) last = last->nextSibling_;
    last->nextSibling_ = group;
}

int TItemGroup::OwnerWndType() const { return owner_ ? static_cast<int>(owner_->WndType()) : 0; }

int TItemGroup::Compare(const TItemGroup& other) const {
    if (owner_ && other.owner_) return owner_->Compare(*other.owner_, 0);
    // Unsigned ids, compared in 64 bits so that the order stays transitive.
    int64_t d = static_cast<int64_t>(GID) - static_cast<int64_t>(other.GID);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}
