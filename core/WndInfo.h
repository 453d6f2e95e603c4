#pragma once
// Window-type lists: for every window type one list of all items of that
// kind, whichever group holds them, sorted by the items' own comparison and
// indexed by object number. The list owns its items and frees them. It also
// answers what depends on the kind alone: titles, the add and delete
// permissions of the logged-in user, the help context.
//
// Costs: the position of an item or a number, an entry by position, whether
// a group has items here and the removal of one item take a few steps
// whatever the list's length, the insertion of one a binary search; freeing
// a group's items costs in proportion to that group.
//
// The lists of the kinds a full market holds by the hundred thousand
// (orders, quotation lines, deals) take the items their groups add without
// finding their places at once: most of them are never shown in a window
// of all the groups. Such an item waits, counted, found by its number and
// removable, until something asks for the order (an entry by position, a
// position, the entries in order); then every waiting item finds its place
// next to its group's neighbours. Its group's search has met any item of
// the group equal to it, and these kinds never compare equal across groups,
// so an arrival is refused at once or never.
//
// One more list of window type 29 may exist: the filtered list of the
// market-maker quotes of one key, which the main window builds while its
// filtered window is open. It owns nothing.
//
// The lists are a session context's (core/MarketTables.h): a list is entered
// in the tables of the context it was built in, the one in force unless
// named, and leaves those. The free functions below ask the context in force.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/FlatMap.h"
#include "core/Item.h"
#include "core/ItemList.h"

class TMarketTables;

class TWndInfo {
public:
    //! What the list keeps with each entry: the group id it is counted under.
    struct Member {
        uint32_t gid = 0;
    };

    //! The list of a window type, entered in the tables (of the context in
    //! force unless named); a type outside 1..35 raises Exception "Wrong
    //! WndType in TWndInfo constructor".
    explicit TWndInfo(int wndType);
    TWndInfo(TMarketTables& tables, int wndType);
    //! The filtered list of market-maker quotes (type 29) of the context in
    //! force, not in the table; while it lives GetWndInfo(29) answers it.
    TWndInfo();
    //! Leaves the table (or the filtered slot); frees no item.
    ~TWndInfo();
    TWndInfo(const TWndInfo&) = delete;
    TWndInfo& operator=(const TWndInfo&) = delete;

    int Type() const { return type_; }
    bool IsFiltered() const { return filtered_; }

    //! 0 when added, -1 when refused (another kind, a number already held,
    //! an equal comparison). A B-order offered to another list goes to the
    //! B-order list and the answer is 0.
    //!
    //! An item whose group has just found its place may give its neighbours
    //! there: `before` and `after` (nullptr at an end of the group), which
    //! sit in this list in the same order as there, and `aboveAfter`, that
    //! `after` compared strictly above it there. Its place here is then next
    //! to them, checked against the entry on the other side; a neighbour not
    //! here, or a check that fails, leaves it to the search over the list.
    int Add(TItem* item, const TItem* before = nullptr, const TItem* after = nullptr, bool aboveAfter = false);
    //! Add for the item's own group, which has just found its place there
    //! among its neighbours (as Add says) and met `equal`, an item of the
    //! group that compares equal to it, or none. In a list that leaves its
    //! places until asked, the item waits; one equal to an item of its group
    //! is refused as Add refuses it (these kinds never compare equal across
    //! groups).
    int AddFromGroup(TItem* item, const TItem* before, const TItem* after, bool aboveAfter,
                     const TItem* equal = nullptr);
    //! Whether the list leaves the places of its groups' arrivals until
    //! something asks for the order.
    bool PlacesWhenAsked() const { return placesWhenAsked_; }
    //! The entry index of an item as it stands, without placing the waiting
    //! ones: kWaiting for an item that waits, -1 when the list does not hold it.
    int SpotOf(const TItem* item) const;
    static constexpr int kWaiting = -2;
    //! Puts an item that has just left the list back at the index it had
    //! (as SpotOf answered it), with no comparison, between the neighbours
    //! it had. In a list that places when asked it waits again, beside its
    //! group's neighbours when placed.
    void PutBack(TItem* item, int index);
    //! Removes entry index; frees the item with the flag.
    void DeleteAt(int index, bool free);
    //! Removes the first item with that number; when absent the orders list
    //! asks the B-order list, any other raises EWndInfoWrongItem.
    void Remove(uint32_t objId, bool free);
    //! Removes exactly this item (the orders list also asks the B-order
    //! list); false when neither holds it.
    bool RemoveItem(TItem* item, bool free);
    //! Removes and frees every item of a group (the last first), then has the
    //! windows of the type and group repainted. When all the list holds of
    //! the group sits among the items the group lists itself (known), only
    //! the stretches of the list around those are looked at; otherwise the
    //! whole list is walked once.
    void DeleteGroupItems(uint32_t gid, std::span<TItem* const> known = {});

    //! Entry index; outside the list raises EWndInfoWrongIndex.
    TItem* Item(int index) const;
    int Count() const { return static_cast<int>(items_.size() + waiting_); }
    //! The entries in order, to walk them all without finding each by its
    //! index; the list must not change meanwhile.
    const TItemList<Member>& Items() const;
    TItem* FindById(uint32_t objId) const;
    //! Drops the index entries blanked in a market's teardown and brings
    //! the list's map from item to place up to date.
    void Settle();
    int IndexOfId(uint32_t objId) const;
    int IndexOf(const TItem* item) const;
    //! True when this very item is in the list.
    bool Holds(const TItem* item) const { return FindById(item->ObjID) == item; }
    bool HasGroup(uint32_t gid) const;
    //! Counts the moments at which the list may have changed for one who
    //! looks its items up by their fields: an item came or went (also
    //! when it moved), or a reader said that a field it is found by
    //! changed (NoteChange). What was found holds while the count stays.
    std::uint64_t Changes() const { return changes_; }
    void NoteChange() { ++changes_; }

    //! May the logged-in user add items of this kind in the active window.
    bool CanAdd() const;
    //! May the logged-in user delete items of this kind.
    bool CanDelete() const;
    int HelpContext() const { return type_ == wtInstruments ? 130 : 120; }

private:

    //! Takes entry index out of the list and the indexes; answers the item.
    TItem* Take(size_t index);
    //! Takes the item out of the id index and its group's count.
    void Forget(TItem* item, Member member);
    //! Frees an item that has left this list.
    void Free(TItem* item);
    //! Enters the item at a place of the list and in the indexes.
    void Enter(TItem* item, std::size_t place);
    //! Counts an item in under its group; answers the group's entry.
    struct GroupEntry;
    GroupEntry& CountIn(TItem* item);
    //! Puts a counted item at a place of the list, counted under gid.
    void Put(TItem* item, std::size_t place, uint32_t gid);
    //! Places every waiting item; the accessors of the order call it. Only
    //! the list's own order changes, which is why the const accessors may.
    void PlaceWaiting() const;
    //! Places the items of a group that wait, in the group's order.
    void PlaceGroup(uint32_t gid);
    //! Takes an item out of its group's waiting ones and answers the group
    //! id it was counted under; false when it does not wait.
    bool Unwait(TItem* item, uint32_t& gid);
    //! An entry's comparison with an arriving item; an equal entry is logged
    //! (the arrival is then refused), except while waiting items are placed:
    //! then the item goes after it, or before it when its group has it so.
    int CompareEntry(const TItem* entry, TItem* item) const;

    TItemList<Member> items_;
    TFlatMap<uint32_t, TItem*> byId_;
    //! What the list knows of a group id's items here.
    struct GroupEntry {
        uint32_t count = 0;
        //! The item of the group added last while it stays: the search for
        //! the place of the group's next item starts there.
        TItem* last = nullptr;
        //! Where that item was put in its stretch of the list, which finds
        //! it again without a search while nothing came or went before it.
        std::size_t lastSpot = 0;
        //! The group's items that wait for their places, as they came.
        std::vector<TItem*> waiting;
    };
    //! Where the search for an item's place ends: an index of items_, or
    //! -1 when a comparison answered 0 (logged).
    long PlaceOf(TItem* item);
    //! The place next to a neighbour of its group, as Add(item, before,
    //! after) says; kNoPlace when that is not known.
    long PlaceNextTo(TItem* item, const TItem* before, const TItem* after, bool aboveAfter);
    static constexpr long kNoPlace = -2;
    //! The place of the first item of its group here, next to the items of
    //! the same kind of its owner's neighbours in the owner's own group (the
    //! groups here sit in their owners' order, or in the opposite one for a
    //! kind whose comparison turns the list around); kNoPlace when they have
    //! none here or the checks fail.
    long PlaceByOwner(TItem* item);
    //! `at` when the item goes between entries at - 1 and at (either may be
    //! past an end), by a comparison with each that is not known already:
    //! `belowKnown`, that entry at - 1 comes before it; `knownAbove`, an item
    //! known to come after it. kNoPlace when not, -1 when one of them equals
    //! it (logged).
    long PlaceBetween(TItem* item, long at, bool belowKnown = false, const TItem* knownAbove = nullptr);
    //! The list's position of an item of the group, -1 when not here.
    long PositionOf(const TItem* item);
    //! The groups' entries (none: no items of that group id here).
    TFlatMap<uint32_t, GroupEntry> groups_;
    //! The groups whose items wait, each once while they do.
    std::vector<uint32_t> waitingGroups_;
    //! How many items wait.
    std::size_t waiting_ = 0;
    std::uint64_t changes_ = 1;
    //! The tables the list is entered in.
    TMarketTables& tables_;
    int type_;
    bool filtered_ = false;
    bool placesWhenAsked_ = false;
    bool placingWaiting_ = false;
};

//! The list of a window type (for 29 the filtered list while it lives);
//! made when missing and create is set, else nullptr.
TWndInfo* GetWndInfo(int wndType, bool create);
//! The list of a window type in the table, never the filtered one.
TWndInfo* TableWndInfo(int wndType, bool create);
//! The filtered list of market-maker quotes, nullptr when none.
TWndInfo* FilteredMMList();
//! Frees every list of the table and the items they own (TMarketTables::
//! FreeLists). For the end of the program (after every group is gone) and
//! for tests; a context that ends does it for its own.
void FreeWndInfoTable();

//! The texts of a window type in the current language. A type without the
//! text raises Exception "Title not defined for this type", "ShortTitle not
//! defined for this type: <type>", "ElementName not defined for this type".
std::string Title(int wndType);
std::string ShortTitle(int wndType);
std::string ElementName(int wndType);

//! An equal comparison met by a sorted insertion: three log lines and the
//! message box "Compare == 0 in <where> - look on the system log".
void LogEqualCompare(const char* where, const TItem* inserted, const TItem* compared);
