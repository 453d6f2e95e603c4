#pragma once
// The index of a table, kept in the table's area after its control block and
// journal, so that every attached process finds rows by key without walking
// the slots. It gives exactly the answers of the walks in SlotRun:
//
// * a bitmap of the slots that are not free (all bytes zero), with a summary
//   of its full words: the first free slot at once;
// * the number of occupied rows (occupancy field non-zero);
// * per indexed field, a treap of the slots that are not free, ordered by
//   (field value, slot): the first slot with a value, and the next greater
//   value, in logarithmic time. Free slots take part as value 0 (or 15 zero
//   bytes), as they do in the walks. A node's number is its slot plus one, so
//   nodes need no allocation; text fields are ordered by a hash of their 15
//   bytes, and a hit is checked against the row.
//
// Every change marks the index dirty first and clean after; the rows go
// through the area's journal. Whoever finds the mark set rebuilds the index
// from the rows (Rebuild).
#include <cstddef>
#include <cstdint>
#include <string>

#include "trade/BusyByte.h"
#include "trade/SlotTable.h"

namespace trade {

//! Bytes of a table's index.
std::size_t IndexBytes(const TableLayout& layout);
//! Bytes after a table area's own ones: control block, journal, index.
std::size_t TableExtensionBytes(const TableLayout& layout);
//! The layout word of a table's control block (changes with the index's shape).
std::uint32_t TableLayoutWord(const TableLayout& layout);

class TableIndex {
public:
    //! Over a table area whose control block is in place (area.control).
    TableIndex(const Area& area, const TableLayout& layout);

    std::int8_t PutSinglePass(const void* record);
    std::int8_t PutTwoPass(const void* record);
    std::int32_t Count() const;
    void ByNum(std::int32_t n, void* out) const;
    //! By any field: through its tree when the field is indexed, else a walk.
    void FindInt(std::size_t offset, std::int32_t value, void* out) const;
    void FindText(std::size_t offset, const void* text15, void* out) const;
    //! The row with the least value above `key` in the int32 field at
    //! `offset` (first slot among equal values; free slots count as 0).
    void Next(std::size_t offset, std::int32_t key, void* out) const;
    void Clear(std::int32_t threshold);

    //! Builds the whole index anew from the rows.
    void Rebuild();
    //! Compares the index with the rows; false with the first difference.
    bool Check(std::string* why) const;

private:
    struct Node {
        std::uint32_t key;
        std::uint32_t left;   // node numbers: slot + 1, 0 for none
        std::uint32_t right;
    };
    struct Head {
        std::int32_t count;
        std::uint32_t roots[3];
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::uint8_t* slot(std::size_t i) const { return slots_ + i * l_.slotSize; }
    std::size_t SlotOffset(std::size_t i) const { return 1 + i * l_.slotSize; }
    bool Occupied(const std::uint8_t* row) const;
    std::uint32_t KeyOf(std::size_t tree, const std::uint8_t* row) const;
    int TreeOf(std::size_t offset, bool text) const;
    Node& node(std::size_t tree, std::uint32_t id) const { return nodes_[tree * l_.slots + id - 1]; }

    bool Used(std::size_t s) const { return (used_[s >> 6] >> (s & 63)) & 1; }
    void SetUsed(std::size_t s, bool used);
    std::size_t FirstFree() const;
    std::size_t LastUsed() const;
    //! The first slot, free ones included, whose field of tree `t` holds the
    //! key (an int32 field), or kNone.
    std::size_t FirstWithInt(std::size_t tree, std::int32_t value) const;
    std::size_t FirstWithText(std::size_t tree, const std::uint8_t* text15) const;
    //! Maps in, ahead of a write into slot s, the pages of its row and nodes.
    void PrepareSlot(std::size_t s);
    void Write(std::size_t s, const std::uint8_t* record);
    void CopyOut(std::size_t s, void* out) const;

    // Treap operations on tree `t`.
    bool Less(std::size_t t, std::uint32_t a, std::uint32_t key, std::uint32_t id) const;
    std::uint32_t Insert(std::size_t t, std::uint32_t root, std::uint32_t id);
    std::uint32_t Erase(std::size_t t, std::uint32_t root, std::uint32_t id);
    void Split(std::size_t t, std::uint32_t root, std::uint32_t key, std::uint32_t id, std::uint32_t& l,
               std::uint32_t& r);
    std::uint32_t Merge(std::size_t t, std::uint32_t a, std::uint32_t b);
    //! The least node at or above (key, id), 0 when none.
    std::uint32_t LowerBound(std::size_t t, std::uint32_t key, std::uint32_t id) const;
    void InsertSlot(std::size_t t, std::size_t s, std::uint32_t key);
    void EraseSlot(std::size_t t, std::size_t s);
    void RebuildTrees();
    void RebuildTree(std::size_t t);

    Area area_;
    TableLayout l_;
    std::uint8_t* slots_;
    Head* head_;
    std::uint64_t* used_;
    std::uint64_t* full_;
    Node* nodes_;
    std::uint64_t* scratch_;  // 2 * slots words, for rebuilding the trees
    std::size_t words_;
    std::size_t fullWords_;
};

}  // namespace trade
