#pragma once
// Item groups: the set of items one grid window shows. Every item carries
// the id of its group; the group keeps its items sorted for display, keeps
// the B-orders (object type 97) in a list of their own, knows the
// window-type list of its kind and tells the main window about every item
// that comes or goes. GroupMap finds groups by id, GroupPathMap by path:
// the maps of the session context's market tables (core/MarketTables.h), the
// context in force for these free functions, the context a group was built
// in for the group itself.
// Group 23 is the favourites group: it lists the instruments the user has
// marked, whichever group holds them.
//
// A group's lists only refer to items; the window-type list of their kind
// owns them. Groups belong to whoever made them: root groups to the group
// registry, sub-groups to their owner item.
//
// The rows of a grid window are the items that answer IsShown: the group
// asks each item when it joins and again whenever the item is read or its
// active flag changes (ShownChanged), so that the count of rows, the row of
// an item and the item of a row always agree with one another. Finding an
// item, its index or its row, and removing one, cost a few steps whatever
// the group's size; adding one, a binary search.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/FlatMap.h"
#include "core/GroupRefresh.h"
#include "core/ItemList.h"
#include "core/ItemMemory.h"
#include "core/MarketTables.h"

class TItem;
struct TItemDeleter;
class TSessionContext;
class TWndInfo;

//! The id of the favourites group (window type 33).
constexpr uint32_t FavouritesGid = 23;

class TItemGroup : public ItemMemoryObject {
public:
    //! Binds the session context (its owner's, or the one in force for a
    //! root group), registers the group in that context's GroupMap and binds
    //! the window-type list of its type there. An id already taken raises Exception "Item Group <id> already
    //! exists!oldOwner   new Owner <owner id>" (0 without owner), and
    //! nothing is registered.
    TItemGroup(uint32_t gid, int wndType, TItem* owner);
    //! Lets every item go as DeleteAt does (link columns, favourites, grid
    //! windows told first) and frees it, frees the B-orders of the group,
    //! leaves both maps and tells the main window the group is reset.
    virtual ~TItemGroup();
    TItemGroup(const TItemGroup&) = delete;
    TItemGroup& operator=(const TItemGroup&) = delete;

    //! Adds a newly created item: 0 when added, -1 when refused. A refused
    //! item is left nowhere (no favourites, no window-type list); the caller
    //! frees it. So is an item whose comparison or notice raised: the error
    //! goes on and the caller frees the item.
    int Add(TItem* item);
    //! Adds a newly created item and takes it over when added: 0 when added
    //! (the pointer is then empty), -1 when refused (the pointer still holds
    //! the item and frees it).
    int Adopt(std::unique_ptr<TItem, TItemDeleter>& item);

    // The favourites group, whichever group these are called on.
    //! Lists a favourite instrument in group 23 once: sorted by short name,
    //! or appended during a full update; false when it does nothing.
    bool AddFavourite(TItem* item);
    //! Drops the item from group 23 (not freed).
    void RemoveFavourite(TItem* item);
    //! Sorts group 23 by short name.
    void SortFavourites();

    //! Takes the item at an index of the items list out without freeing it
    //! (DeleteAt) and adds it again at its sorted place: Add's answer. When
    //! Add refuses it, or fails, the item goes back where it was in this
    //! group, its window-type list and the favourites, and the grid windows
    //! are told it came back: it stays listed, and its list still owns it.
    int Reinsert(int index);

    //! Removes the item at an index of the items list, freed with the flag.
    void DeleteAt(int index, bool free);
    //! DeleteAt of the item with that number; nothing when absent.
    void DeleteById(uint32_t objId, bool free);
    //! The same for a B-order; nothing when absent.
    void DeleteBOrderById(uint32_t objId, bool free);

    //! The item of the items list with that number (B-orders not searched).
    TItem* FindById(uint32_t objId) const;
    TItem* FindBOrder(uint32_t objId) const;
    //! The index in the items list, -1 when absent.
    int IndexOf(const TItem* item) const;
    int IndexOfId(uint32_t objId) const;
    //! The count of items in the items list, shown or not.
    int GetCount() const { return static_cast<int>(items_.size()); }
    //! Entry index of the items list; another raises std::out_of_range.
    TItem* Item(int index) const;
    const TItemList<>& Items() const { return items_; }
    const std::vector<TItem*>& BOrders() const { return bOrders_; }

    // The rows of a grid window: the items list's shown items.
    //! The count of shown items.
    int ShownCount() const { return static_cast<int>(items_.MarkedCount()); }
    //! The shown item of a row, nullptr outside 0..ShownCount()-1.
    TItem* ShownItemAt(int row) const;
    //! The count of shown items before the item (its row when it is shown);
    //! -1 when it is not listed.
    int ShownIndexOf(const TItem* item) const;
    //! Asks a listed item again whether it is shown, here and in the
    //! favourites group; true when a row came or went. The item calls it
    //! after every read and when its active flag changes; anything else that
    //! changes what an item's IsShown answers calls it too.
    static bool ShownChanged(TItem& item);

    //! "<window type>" or "<window type>|<owner's path>"; saved window lists
    //! key on it.
    std::string Path() const;
    //! Appends Path() to `out`.
    void AppendPath(std::string& out) const;
    //! Path() as entered in GroupPathMap, while the group is known to be
    //! entered under it (it found it so since owners' names last may have
    //! changed); empty otherwise.
    std::string_view KnownPath() const;
    //! Appends a group to the end of this group's chain of next siblings.
    void AppendSibling(TItemGroup* group);
    TItemGroup* NextSibling() const { return nextSibling_; }
    //! The owner's window type, 0 without owner.
    int OwnerWndType() const;
    //! Owners' order when both have owners, else the order of the ids.
    virtual int Compare(const TItemGroup& other) const;

    TItem* Owner() const { return owner_; }
    //! The session context the group was built in: its items, notices and
    //! requests reach the session, the protocol and the main window there.
    TSessionContext& Context() const { return context_; }
    //! That context's groups and lists, where the group is entered.
    TMarketTables& MarketTables() const { return tables_; }
    int WndType() const;
    TWndInfo* WndInfo() const { return wndInfo_; }

    const uint32_t GID;
    //! The group's refresh from the server.
    TGroupRefreshState Refresh;
    //! Counts every item that came, went or was read: what was found in the
    //! group by a field holds while the count is the same.
    uint64_t Changes() const { return changes_; }
    void NoteChange() { ++changes_; }

private:
    uint64_t changes_ = 0;
    TSessionContext& context_;
    //! The context's groups and lists, where this group is entered.
    TMarketTables& tables_;
    //! Where an item of this group lives: the group's list, or the B-order
    //! list for a B-order offered to another list.
    TWndInfo* HomeList(const TItem* item) const;
    //! What a leaving item's watchers must hear before it is freed.
    void LetGo(TItem* item, bool fromItems);
    //! Puts a B-order listed by its window-type list into the B-order
    //! list; false for one equal to one already there.
    bool InsertBOrder(TItem* item);
    //! Where the items list takes an item by its order; `aboveAfter` tells
    //! whether the entry there was found to come strictly after it, `equal`
    //! (when given) gets an entry that compared equal to it, if the search
    //! met one (in an order that holds, it meets any there is).
    std::size_t PlaceOf(const TItem* item, bool& aboveAfter, const TItem** equal = nullptr) const;
    //! Takes the item out of both lists and the id index, nothing else.
    void Unlist(TItem* item) noexcept;
    //! Takes back everything a failed Add did, leaving the item nowhere.
    void Withdraw(TItem* item, TWndInfo* home) noexcept;
    //! Lists an item Reinsert took out at the indexes it had here and in its
    //! window-type list (as TWndInfo::SpotOf answered: -1 not there), then
    //! tells the favourites and the grid windows; `quiet`: a notice that
    //! fails is passed over, as another error is on its way.
    void PutBack(TItem* item, int index, TWndInfo* home, int homeIndex, bool quiet);
    void IndexItem(TItem* item);
    //! Removes entry index of the items list, or of the B-order list, as
    //! DeleteAt does.
    void DropItem(size_t index, bool free);
    void DropBOrder(size_t index, bool free);
    //! What follows the entry's removal: the owning list lets the item go.
    void Release(TItem* item, int wndType, bool free);
    //! Sets the item's shown mark here; true when it changed.
    bool Reshow(TItem& item);
    //! EnterGroupPath; true when the text is the group's last entry now.
    bool EnterPath(std::string_view path);

    friend void EnterGroupPath(std::string_view path, TItemGroup& group);
    friend void EnterOwnPath(TItemGroup& group);
    friend class TMarketTables;
    friend class TMarketTeardown;

    TItemList<> items_;  // marked: shown
    std::vector<TItem*> bOrders_;
    //! The items list by number, once it has grown past SmallMax entries
    //! (until it is empty again); a smaller list is looked through, which
    //! costs no index to fill for the many groups of a few items.
    TFlatMap<uint32_t, TItem*> byId_;
    TItem* owner_;
    TItemGroup* nextSibling_ = nullptr;
    TWndInfo* wndInfo_ = nullptr;
    //! The entries of GroupPathMap that name this group: it takes them out
    //! as it goes without a search by their text. An entry taken over by
    //! another group leaves this list then.
    std::vector<TGroupPathEntry*, ItemAllocator<TGroupPathEntry*>> paths_;
    //! The names' generation at which the group last found its own path
    //! entered for it, as the last of paths_; 0 when it has to look again.
    uint64_t pathsCheckedAt_ = 0;
};

// The look-ups and the path map of the context in force.
//! The group with that id, nullptr when none.
TItemGroup* FindGroup(uint32_t gid);
//! The count of a group's items; no group raises Exception
//! "Wrong this in TItemGroup::GetCount()".
int GroupCount(const TItemGroup* group);

//! Group id to group (refers, owns nothing); groups enter and leave it themselves.
const TGroupMap& GroupMap();
//! Path text to group (refers, owns nothing); a group's entries leave with it.
const TGroupPathMap& GroupPathMap();
//! Enters a group under a path (its own Path(), or one saved elsewhere),
//! in place of the group entered there before.
void EnterGroupPath(std::string_view path, TItemGroup& group);
//! Enters a group under its own Path() unless that text names it already:
//! what every arriving item does for its group, with neither a new string
//! nor a look-up of the map while the path stays the same.
void EnterOwnPath(TItemGroup& group);
//! Whether the item and each owner up its chain name themselves from their
//! own fields, which only their reading changes, not through a link column
//! showing another item; false for an item without group on the way.
bool NamedByOwnFields(const TItem* owner);
//! Empties the path map (the end of a session, tests).
void ClearGroupPaths();
//! Tells the path map that the names in groups' paths may have changed: an
//! item that owns groups was read. Until then an arriving item's group that
//! holds its own path entry needs no look at its owners' names.
void OwnerNamesMayChange();

//! The whole market goes at once (the root groups are cleared at logout).
//! While one lives, a group that goes leaves its path-map entries where they
//! are and the window-type lists only blank their index entries of the items
//! they free: nothing looks groups up by path meanwhile, and a blank entry
//! answers as none. When the last one ends, the path map is emptied at once
//! (the groups that are still there enter their paths again) and so are the
//! lists' indexes. What the windows and the lists are told stays the same.
//! It is the market of one context's tables: the context in force, or the
//! one named.
class TMarketTeardown {
public:
    TMarketTeardown();
    explicit TMarketTeardown(TSessionContext& context);
    ~TMarketTeardown();
    TMarketTeardown(const TMarketTeardown&) = delete;
    TMarketTeardown& operator=(const TMarketTeardown&) = delete;

private:
    TMarketTables& tables_;
};
