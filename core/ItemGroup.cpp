#include "core/ItemGroup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Column.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/MainServices.h"
#include "core/ProtocolServices.h"
#include "core/WndInfo.h"

bool FullUpdateRunning = false;

std::map<uint32_t, TItemGroup*>& GroupMap() {
    static std::map<uint32_t, TItemGroup*> map;
    return map;
}

std::map<std::string, TItemGroup*>& GroupPathMap() {
    static std::map<std::string, TItemGroup*> map;
    return map;
}

TItemGroup* FindGroup(uint32_t gid) {
    auto& map = GroupMap();
    auto it = map.find(gid);
    return it == map.end() ? nullptr : it->second;
}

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

TItemGroup::TItemGroup(uint32_t gid, int wndType, TItem* owner) : GID(gid), owner_(owner) {
    if (FindGroup(gid)) {
        throw Exception("Item Group " + std::to_string(gid) + " already exists!" + "oldOwner " + " " +
                        " new Owner " + std::to_string(owner ? owner->ObjID : 0));
    }
    // The table's list, never the filtered market-maker list: a group bound
    // to that one would leave its items with no list that frees them.
    wndInfo_ = TableWndInfo(wndType, true);
    GroupMap()[gid] = this;
}

TItemGroup::~TItemGroup() {
    if (IProtocolServices* protocol = ProtocolServices()) protocol->GroupDeleted(*this);
    // Every item is let go as DeleteAt would let it go (link columns, grid
    // windows, favourites, the filtered quotes), all of them before the first
    // is freed, so nothing that shows or lists one keeps a freed item.
    const std::vector<TItem*> items(items_.rbegin(), items_.rend());
    const std::vector<TItem*> bOrders(bOrders_.rbegin(), bOrders_.rend());
    for (TItem* item : items) LetGo(item, true);
    for (TItem* item : bOrders) LetGo(item, false);
    items_.clear();
    bOrders_.clear();
    byId_.clear();
    // Then the lists free whatever carries the group's id: its own list and,
    // for B-orders, the B-order list.
    wndInfo_->DeleteGroupItems(GID);
    if (wndInfo_->Type() != wtPrelimOrders)
        if (TWndInfo* bOrderList = TableWndInfo(wtPrelimOrders, false); bOrderList && bOrderList->HasGroup(GID))
            bOrderList->DeleteGroupItems(GID);
    auto& paths = GroupPathMap();
    std::erase_if(paths, [this](const auto& entry) { return entry.second == this; });
    auto& groups = GroupMap();
    auto it = groups.find(GID);
    if (it != groups.end() && it->second == this) groups.erase(it);
    MainServices().DoChildAction(caGroupReset, this, nullptr);
}

int TItemGroup::WndType() const { return wndInfo_->Type(); }

TWndInfo* TItemGroup::HomeList(const TItem* item) const {
    if (item->WndType() == wtPrelimOrders && wndInfo_->Type() != wtPrelimOrders)
        return TableWndInfo(wtPrelimOrders, true);
    return wndInfo_;
}

void TItemGroup::IndexItem(TItem* item) { byId_.try_emplace(item->ObjID, item); }

int TItemGroup::Add(TItem* item) {
    // Every refusal comes before the favourites step, and a later refusal
    // takes the item back out of its list, so a refused item (which the
    // caller frees) is left nowhere.
    TWndInfo* home = HomeList(item);
    if (home->Add(item) != 0) return -1;
    try {
        if (!Insert(item)) {
            home->RemoveItem(item, false);
            return -1;
        }
        AddFavourite(item);
        IMainServices& main = MainServices();
        main.DoChildAction(caItemAdded, this, item);
        if (item->ObjType() != BOrderObjType && item->WndType() == wtMMQuots && FilteredMMList())
            main.ReshowMMQuotes(*item);
    } catch (...) {
        // A comparison or a notice failed half-way: the caller frees the
        // item, so nothing may still list or show it.
        Withdraw(item, home);
        throw;
    }
    return 0;
}

bool TItemGroup::Insert(TItem* item) {
    if (item->ObjType() == BOrderObjType) {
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
    long low = 0;
    long high = static_cast<long>(items_.size()) - 1;
    while (low <= high) {
        long middle = (low + high) / 2;
        if (items_[static_cast<size_t>(middle)]->Compare(*item, 0) < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    items_.insert(items_.begin() + low, item);
    IndexItem(item);
    return true;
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
        MainServices().DoChildAction(caItemDeleted, this, item);
    } catch (...) {
    }
    try {
        RemoveFavourite(item);
    } catch (...) {
    }
    if (TItemGroup* favourites = FindGroup(FavouritesGid)) favourites->Unlist(item);
    if (TWndInfo* filtered = FilteredMMList(); filtered && filtered->Holds(item)) filtered->RemoveItem(item, false);
    home->RemoveItem(item, false);
}

bool TItemGroup::AddFavourite(TItem* item) {
    TItemGroup* favourites = FindGroup(FavouritesGid);
    if (!favourites || item->WndType() != wtInstruments || !item->IsFavourite()) return false;
    auto& list = favourites->items_;
    if (std::find(list.begin(), list.end(), item) != list.end()) return false;
    IMainServices& main = MainServices();
    size_t pos = list.size();
    if (!FullUpdateRunning && main.Hidden()) {
        std::string name = ShortName(item);
        for (size_t i = 0; i < list.size(); ++i)
            if (AnsiCompareStr(ShortName(list[i]), name) > 0) {
                pos = i;
                break;
            }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), item);
    favourites->IndexItem(item);
    main.DoChildAction(caItemAdded, favourites, item);
    return true;
}

void TItemGroup::RemoveFavourite(TItem* item) {
    TItemGroup* favourites = FindGroup(FavouritesGid);
    if (!favourites || favourites->IndexOf(item) < 0) return;
    MainServices().DoChildAction(caItemDeleted, favourites, item);
    // The notice may have changed the list; the removal looks again.
    favourites->Unlist(item);
}

void TItemGroup::Unlist(TItem* item) noexcept {
    std::erase(items_, item);
    std::erase(bOrders_, item);
    auto entry = byId_.find(item->ObjID);
    if (entry != byId_.end() && entry->second == item) byId_.erase(entry);
}

void TItemGroup::SortFavourites() {
    TItemGroup* favourites = FindGroup(FavouritesGid);
    if (!favourites) return;
    auto& list = favourites->items_;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string text = ShortName(list[i]);
        size_t j = 0;
        while (j < list.size() && AnsiCompareStr(ShortName(list[j]), text) < 0) ++j;
        // j <= i: every entry before i that is not smaller stops the walk.
        TItem* moved = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), moved);
    }
}

void TItemGroup::LetGo(TItem* item, bool fromItems) {
    LinkColumnsUnlink(item->ObjID);
    MainServices().DoChildAction(caItemDeleted, this, item);
    RemoveFavourite(item);
    if (fromItems && item->WndType() == wtMMQuots)
        if (TWndInfo* filtered = FilteredMMList(); filtered && filtered->Holds(item))
            filtered->RemoveItem(item, false);
}

void TItemGroup::DropEntry(std::vector<TItem*>& list, size_t index, bool free) {
    TItem* item = list[index];
    const bool fromItems = &list == &items_;
    const int wndType = item->WndType();
    LetGo(item, fromItems);
    // By identity: the notices may have moved entries (and in the favourites
    // group itself the entry is gone already).
    if (index >= list.size() || list[index] != item) {
        auto it = std::find(list.begin(), list.end(), item);
        index = it == list.end() ? list.size() : static_cast<size_t>(it - list.begin());
    }
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    if (fromItems) {
        auto entry = byId_.find(item->ObjID);
        if (entry != byId_.end() && entry->second == item) byId_.erase(entry);
    }
    // Only the list that owns the item frees it; the favourites group merely
    // refers to instruments that live in their own groups.
    TWndInfo* home = HomeList(item);
    if (home->Holds(item)) home->RemoveItem(item, free);
    MainServices().DoChildInvalidate(wndType, GID);
}

void TItemGroup::DeleteAt(int index, bool free) {
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    DropEntry(items_, static_cast<size_t>(index), free);
}

void TItemGroup::DeleteById(uint32_t objId, bool free) {
    int index = IndexOfId(objId);
    if (index >= 0) DeleteAt(index, free);
}

void TItemGroup::DeleteBOrderById(uint32_t objId, bool free) {
    for (size_t i = 0; i < bOrders_.size(); ++i)
        if (bOrders_[i]->ObjID == objId) {
            DropEntry(bOrders_, i, free);
            return;
        }
}

TItem* TItemGroup::FindById(uint32_t objId) const {
    auto it = byId_.find(objId);
    return it == byId_.end() ? nullptr : it->second;
}

TItem* TItemGroup::FindBOrder(uint32_t objId) const {
    for (TItem* item : bOrders_)
        if (item->ObjID == objId) return item;
    return nullptr;
}

int TItemGroup::IndexOf(const TItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TItemGroup::IndexOfId(uint32_t objId) const {
    TItem* item = FindById(objId);
    return item ? IndexOf(item) : -1;
}

int TItemGroup::ShownIndexOf(const TItem* item) const {
    int row = 0;
    for (const TItem* entry : items_) {
        if (entry == item) return row;
        if (entry->IsShown()) ++row;
    }
    return -1;
}

std::string TItemGroup::Path() const {
    std::string path = std::to_string(WndType());
    if (owner_) path += "|" + owner_->Path();
    return path;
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
