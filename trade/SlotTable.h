#pragma once
// The five trading tables: fixed arrays of slots scanned linearly. A slot is
// free when all its bytes are zero; each table names a key field (placement
// and lookup by id), an occupancy field (counts, by-number access, clean-up)
// and, for three of them, the registration time that the clean-up compares.
// Slots sit at odd offsets, so every field is read and written with memcpy.
#include <cstddef>
#include <cstdint>

#include "trade/BusyByte.h"

namespace trade {

struct TableLayout {
    std::size_t slotSize;
    std::size_t slots;
    std::size_t keyOffset;
    std::size_t occupancyOffset;
    bool occupancyIsByte;       // the instrument table: the first byte of the name
    int thresholdOffset;        // -1: the table has no clean-up
};

constexpr TableLayout kOrderRows{200, 20000, 32, 0, false, 64};
constexpr TableLayout kInstrumentRows{1052, 8000, 0, 49, true, -1};
constexpr TableLayout kDealRows{224, 100000, 172, 4, false, 52};
constexpr TableLayout kRepoInfoRows{108, 100000, 64, 64, false, -1};
constexpr TableLayout kTransitRows{76, 100000, 0, 4, false, 44};

//! The table algorithms over a run of slots, without any locking. Every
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

//! A table in its shared area: each operation holds the area's busy byte for
//! its whole work, the copy of the result included.
class SlotTable {
public:
    SlotTable(const Area& area, const TableLayout& layout) : area_(area), l_(layout) {}

    std::int8_t PutSinglePass(const void* record);
    std::int8_t PutTwoPass(const void* record);
    std::int32_t Count();
    void ByNum(std::int32_t n, void* out);
    void FindInt(std::size_t offset, std::int32_t value, void* out);
    void FindText(std::size_t offset, const void* text15, void* out);
    void Next(std::int32_t key, void* out);
    void Clear(std::int32_t threshold);

private:
    SlotRun run() const { return SlotRun(area_.base + 1, l_); }
    //! Runs a lookup under the busy byte; zeros when not attached.
    template <class Find>
    void Lookup(void* out, Find find);

    Area area_;
    TableLayout l_;
};

//! True when all `size` bytes are zero.
bool AllZero(const std::uint8_t* bytes, std::size_t size);

}  // namespace trade
