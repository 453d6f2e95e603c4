#pragma once
// The five trading tables: fixed arrays of slots. A slot is free when all its
// bytes are zero; each table names a key field (placement and lookup by id),
// an occupancy field (counts, by-number access, clean-up) and, for three of
// them, the registration time that the clean-up compares. Slots sit at odd
// offsets, so every field is read and written with memcpy.
//
// The results are those of walking the slots from the first (SlotRun); an
// index in the area (TableIndex.h) finds them without the walk.
#include <cstddef>
#include <cstdint>

#include "trade/BusyByte.h"

namespace trade {

//! A field of the rows that the table's index keeps in order: an int32, or
//! the 15 bytes that a name or code lookup compares.
struct IndexField {
    std::size_t offset;
    bool text;
};

struct TableLayout {
    std::size_t slotSize;
    std::size_t slots;
    std::size_t keyOffset;
    std::size_t occupancyOffset;
    bool occupancyIsByte;       // the instrument table: the first byte of the name
    int thresholdOffset;        // -1: the table has no clean-up
    std::size_t indexCount = 0; // fields indexed; the first is the key
    IndexField indexes[3] = {};
};

constexpr TableLayout kOrderRows{200, 20000, 32, 0, false, 64, 2, {{32, false}, {36, false}}};
constexpr TableLayout kInstrumentRows{1052, 8000, 0, 49, true, -1, 3, {{0, false}, {49, true}, {428, true}}};
constexpr TableLayout kDealRows{224, 100000, 172, 4, false, 52, 2, {{172, false}, {0, false}}};
constexpr TableLayout kRepoInfoRows{108, 100000, 64, 64, false, -1, 2, {{64, false}, {68, false}}};
constexpr TableLayout kTransitRows{76, 100000, 0, 4, false, 44, 1, {{0, false}}};
//! The system of quotation per instrument: placed and found by the instrument.
constexpr TableLayout kQuotSystemRows{8, 8000, 0, 0, false, -1, 1, {{0, false}}};

//! The table algorithms as walks over a run of slots, without any locking:
//! what the index must answer, and what a table without one does. Every
//! lookup copies the found slot into `out` (slotSize bytes) or zero-fills it.
class SlotRun {
public:
    SlotRun(std::uint8_t* slots, const TableLayout& layout) : slots_(slots), l_(layout) {}

    //! First slot that holds the record's key or is free; 1 when none.
    std::int8_t PutSinglePass(const void* record);
    //! The slot with the record's key anywhere, else the first free one.
    std::int8_t PutTwoPass(const void* record);
    std::int32_t Count() const;
    void ByNum(std::int32_t n, void* out) const;
    void FindInt(std::size_t offset, std::int32_t value, void* out) const;
    void FindText(std::size_t offset, const void* text15, void* out) const;
    //! The slot whose key is the least one above `key` (free slots count with
    //! key 0); zeros when that would be 2147483647 or there is none.
    void Next(std::int32_t key, void* out) const;
    //! Empties the occupied slots whose registration time is below the
    //! threshold and fills each emptied slot with the last occupied row.
    void Clear(std::int32_t threshold);

    std::uint8_t* slot(std::size_t i) const { return slots_ + i * l_.slotSize; }
    bool occupied(std::size_t i) const;
    bool free(std::size_t i) const;

private:
    std::int32_t Int(std::size_t i, std::size_t offset) const;

    std::uint8_t* slots_;
    TableLayout l_;
};

//! A table in its shared area: each operation holds the area's lock for its
//! whole work, the copy of the result included. With a control block the
//! index answers (rebuilt first when a killed holder left it dirty); without
//! one the slots are walked.
class SlotTable {
public:
    SlotTable(const Area& area, const TableLayout& layout) : area_(area), l_(layout) {}

    std::int8_t PutSinglePass(const void* record);
    std::int8_t PutTwoPass(const void* record);
    std::int32_t Count();
    void ByNum(std::int32_t n, void* out);
    void FindInt(std::size_t offset, std::int32_t value, void* out);
    void FindText(std::size_t offset, const void* text15, void* out);
    //! Next by the key field, or by the int32 field at `offset`.
    void Next(std::int32_t key, void* out) { NextBy(l_.keyOffset, key, out); }
    void NextBy(std::size_t offset, std::int32_t key, void* out);
    void Clear(std::int32_t threshold);
    //! Builds the index anew from the rows (after rows were written into the
    //! area by other means); nothing without a control block.
    void Reindex();

private:
    //! Runs `op` under the lock with the index, or `walk` with the slots;
    //! `none` when not attached.
    template <class R, class Op, class Walk>
    R Locked(R none, Op op, Walk walk);
    template <class Op, class Walk>
    void Lookup(void* out, Op op, Walk walk);

    Area area_;
    TableLayout l_;
};

//! True when all `size` bytes are zero.
bool AllZero(const std::uint8_t* bytes, std::size_t size);

}  // namespace trade
