#pragma once
// Link columns show a column of another item: an order its instrument's
// name, a deal its trade account, a cash account its firm. The column holds
// a pointer to its owner's field with the linked item's number, finds that
// item by window type and number, and shows the linked item's column of a
// given code.
//
// Every link column is indexed under the number it links by, so that the
// arrival, change or deletion of an item reaches exactly the columns that
// show it. A column whose owner's number field changes (the owner was read
// again) keeps its old key until the next re-sort; the owner notes such
// columns (TItem::NoteLinkNumbers), so the re-sort looks at those alone.
//
// A column that holds a linked item is always indexed under that item's
// number: a column re-keys itself whenever it resolves by another
// number (its owner's field changed, or it follows its alternative number),
// so the deletion of the item always reaches it and no column keeps a
// pointer into a freed item.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ColumnClasses.h"
#include "core/FlatMap.h"

class TLinkColumn;

//! The condition of a link column: a one-byte flag or a 32-bit number
//! (a repo obligation switches its account columns on its collateral id).
//! A value other than 0 makes the column link by its alternative number.
class TLinkCondition {
public:
    //! No condition: the column always links by its main number.
    TLinkCondition(std::nullptr_t) {}
    TLinkCondition(TByteField flag) : byte_(flag) {}
    TLinkCondition(const uint8_t* flag) : byte_(flag) {}
    TLinkCondition(const int8_t* flag) : byte_(flag) {}
    TLinkCondition(const char* flag) : byte_(flag) {}
    TLinkCondition(const bool* flag) : byte_(flag) {}
    //! Every bit of the number counts, so that 256 is as set as 1.
    TLinkCondition(const int32_t* number) : long_(number) {}
    TLinkCondition(const uint32_t* number) : long_(reinterpret_cast<const int32_t*>(number)) {}
    bool IsSet() const { return long_ ? *long_ != 0 : byte_.Get() != 0; }

private:
    TByteField byte_{nullptr};
    const int32_t* long_ = nullptr;
};

//! The index of link columns: every column once, keyed by a number. The
//! columns of one key form a chain in the order they came under it; each
//! step (add, remove, move, the columns of a key) costs the same whatever
//! the index's size.
class TFastList {
public:
    //! Indexes the column under the key.
    void Add(uint32_t key, TLinkColumn* column);
    //! Takes the column out; false when it is not indexed.
    bool Remove(TLinkColumn* column);
    //! Moves the column to another key.
    void Rekey(TLinkColumn* column, uint32_t key);
    //! The columns indexed under the key, in the order they came under it.
    std::vector<TLinkColumn*> ColumnsOf(uint32_t key) const;
    //! The same into a buffer: fills at most out.size() and answers how many
    //! there are.
    std::size_t ColumnsOf(uint32_t key, std::span<TLinkColumn*> out) const;
    //! Notes the column for the next re-sort when its number differs from
    //! the key it is indexed under.
    void Note(TLinkColumn* column);
    //! Re-keys every noted column whose number still differs from its key.
    void Resort();
    std::size_t Count() const { return count_; }
    //! The columns noted for the next re-sort.
    std::size_t NotedCount() const { return noted_.size(); }

private:
    //! The first and the last column of a key's chain.
    struct Chain {
        TLinkColumn* first = nullptr;
        TLinkColumn* last = nullptr;
    };
    //! Appends the column to the chain of the key / takes it out of its chain.
    void Link(uint32_t key, TLinkColumn* column);
    void Unlink(TLinkColumn* column);

    TFlatMap<uint32_t, Chain> chains_;
    std::size_t count_ = 0;
    std::vector<TLinkColumn*> noted_;
};

//! The index in force; exists while at least one link column exists.
extern TFastList* LinkIndex;

class TLinkColumn : public TColumn1 {
public:
    //! altFlag and altKey may be none; a set altFlag makes the column link
    //! by altKey instead of key. Indexes and resolves the column.
    TLinkColumn(uint8_t colId, TLinkCondition altFlag, const uint32_t* altKey, uint32_t mask, TItem* owner,
                uint8_t linkedCode, const uint32_t* key, int wndType, int width);
    TLinkColumn(const TLinkColumn&) = delete;
    //! Takes the column out of the index; the last one frees the index.
    ~TLinkColumn() override;

    //! "" for number 0; "KZT" and "KZT (клиентский счет)" for 500 and 501 in
    //! the key field; the linked column's text; "???" for an unknown item.
    std::string Text() const override;
    //! The linked column's alignment, centred without one.
    int Align() const override;
    //! By the linked columns as they stand; another class sorts after.
    int Compare(const TColumn1& other) const override;

    TLinkColumn* AsLink() override { return this; }

    //! Finds the linked item and column anew; returns the column or none.
    virtual TColumn1* Resolve() const;
    //! Forgets the linked item (it is being deleted).
    void Unlink() const;

    TItem* Owner() const { return owner_; }
    int WndType() const { return wndType_; }
    TItem* ResolvedItem() const { return resolvedItem_; }
    TColumn1* ResolvedColumn() const { return resolvedCol_; }
    //! The number the column links by now: the alternative when its flag is set.
    uint32_t LinkNumber() const;
    //! The number the column is indexed under.
    uint32_t IndexedKey() const { return indexedKey_; }

protected:
    //! For a resolution that stops without looking the item up: the column
    //! keeps what it holds while it is still indexed under this number;
    //! otherwise it lets go of the item of its old number and moves to this
    //! one, so that the arrival of this number's item reaches it.
    TColumn1* StayUnresolved(uint32_t number) const;

    TItem* owner_;
    const uint32_t* key_;
    mutable int wndType_;
    uint8_t linkedCode_;

private:
    friend class TFastList;

    const uint32_t* altKey_;
    TLinkCondition altFlag_;
    mutable TItem* resolvedItem_ = nullptr;
    mutable TColumn1* resolvedCol_ = nullptr;
    mutable uint32_t indexedKey_ = 0;
    // Where the column sits in the index: its neighbours in the chain of its
    // key, so that it leaves it without a search.
    bool indexed_ = false;
    TLinkColumn* prevInKey_ = nullptr;
    TLinkColumn* nextInKey_ = nullptr;
    // Its place among the columns noted for the next re-sort, when noted.
    bool noted_ = false;
    std::size_t notedSlot_ = 0;
};

//! What the rights object column reads of its right; the right class answers it.
class IRightObject {
public:
    virtual ~IRightObject() = default;
    //! The right's object item, looked up on first use; none when absent.
    virtual TItem* Object() const = 0;
    //! The object type code of the right's owner.
    virtual uint16_t OwnerType() const = 0;
    //! The window type of the right's object, 0 while unknown.
    virtual int ObjectWndType() const = 0;
};

//! The object of a right: one of the system areas 1 and 3 to 5 (a right of
//! window type 0), or an item of the window type the right names, whatever
//! its number, shown by name with a prefix of its kind.
class TRtObjColumn : public TLinkColumn {
public:
    //! The owner must be a right: another raises Exception "Wrong Owner type
    //! in TRtObjColumn ructor" (the text as the program has always written it).
    TRtObjColumn(const uint32_t* number, uint32_t mask, TItem* owner);
    std::string Text() const override;
    int Align() const override;
    TColumn1* Resolve() const override;

private:
    //! The right is on a system area rather than on an object.
    bool OnSystemArea() const;

    const IRightObject* right_;
};
