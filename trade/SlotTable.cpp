/*
 * Stores, finds and removes fixed-size rows of a shared table. SlotTable's calls go through
 * Locked, which takes the area lock and then hands the work either to the table's index or, when
 * the area has no control block or the layout no index, to SlotRun, which scans the slots in
 * order. SlotRun takes no lock itself, so it must run inside Locked. Lookups copy a whole row into
 * the caller's buffer, or fill it with zeros when nothing matches.
 */
#include "trade/SlotTable.h"

#include "trade/TableIndex.h"

#include <climits>
#include <cstring>

namespace trade {

// Compares eight bytes at a time, then the rest singly: 28 bytes take three words and four single
// bytes.
bool AllZero(const std::uint8_t* bytes, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word) return false;
    }
    for (; i < size; ++i)
        if (bytes[i]) return false;
    return true;
}

std::int32_t SlotRun::Int(std::size_t i, std::size_t offset) const {
    std::int32_t v;
    std::memcpy(&v, slot(i) + offset, sizeof v);
    return v;
}

// Looks at the occupancy field alone, while free() wants every byte zero. A slot with occupancy 0
// and other bytes set is neither, so it isn't counted, yet a put doesn't treat it as free.
bool SlotRun::occupied(std::size_t i) const {
    if (l_.occupancyIsByte) return slot(i)[l_.occupancyOffset] != 0;
    return Int(i, l_.occupancyOffset) != 0;
}

bool SlotRun::free(std::size_t i) const { return AllZero(slot(i), l_.slotSize); }

// The first slot that holds the key or is all zero takes the record, whichever comes first. With
// slot 1 free and the key in slot 3, slot 1 is written. Returns 1 when no slot qualifies.
std::int8_t SlotRun::PutSinglePass(const void* record) {
    std::int32_t key;
    std::memcpy(&key, static_cast<const std::uint8_t*>(record) + l_.keyOffset, sizeof key);
    for (std::size_t i = 0; i < l_.slots; ++i) {
        if (Int(i, l_.keyOffset) == key || free(i)) {
            std::memcpy(slot(i), record, l_.slotSize);
            return 0;
        }
    }
    return 1;
}

// Searches the whole table for the key before looking for room, so with slot 1 free and the key in
// slot 3, slot 3 is replaced.
std::int8_t SlotRun::PutTwoPass(const void* record) {
    std::int32_t key;
    std::memcpy(&key, static_cast<const std::uint8_t*>(record) + l_.keyOffset, sizeof key);
    for (std::size_t i = 0; i < l_.slots; ++i) {
        if (Int(i, l_.keyOffset) == key) {
            std::memcpy(slot(i), record, l_.slotSize);
            return 0;
        }
    }
    for (std::size_t i = 0; i < l_.slots; ++i) {
        if (free(i)) {
            std::memcpy(slot(i), record, l_.slotSize);
            return 0;
        }
    }
    return 1;
}

std::int32_t SlotRun::Count() const {
    std::int32_t n = 0;
    for (std::size_t i = 0; i < l_.slots; ++i)
        if (occupied(i)) ++n;
    return n;
}

void SlotRun::ByNum(std::int32_t n, void* out) const {
    // The unsigned comparison also rejects negative numbers: -1 becomes 4294967295. n is a slot
    // position, so it names the n-th row only while the occupied slots have no hole before it.
    if (static_cast<std::uint32_t>(n) < static_cast<std::uint32_t>(Count()))
        std::memcpy(out, slot(static_cast<std::size_t>(n)), l_.slotSize);
    else
        std::memset(out, 0, l_.slotSize);
}

void SlotRun::FindInt(std::size_t offset, std::int32_t value, void* out) const {
    for (std::size_t i = 0; i < l_.slots; ++i) {
        if (Int(i, offset) == value) {
            std::memcpy(out, slot(i), l_.slotSize);
            return;
        }
    }
    std::memset(out, 0, l_.slotSize);
}

void SlotRun::FindText(std::size_t offset, const void* text15, void* out) const {
    for (std::size_t i = 0; i < l_.slots; ++i) {
        // Compares all 15 bytes, including those after a terminator, so the caller's text must be
        // 15 bytes long and padded as in the row.
        if (std::memcmp(slot(i) + offset, text15, 15) == 0) {
            std::memcpy(out, slot(i), l_.slotSize);
            return;
        }
    }
    std::memset(out, 0, l_.slotSize);
}

// Rows need not be sorted: the scan keeps the smallest key above the given one. With keys 9, 5, 7
// and key 5, best goes from 9 to 7. Among equal keys the lowest slot wins.
void SlotRun::Next(std::int32_t key, void* out) const {
    std::int32_t best = INT32_MAX;
    std::size_t found = l_.slots;
    for (std::size_t i = 0; i < l_.slots; ++i) {
        std::int32_t k = Int(i, l_.keyOffset);
        if (k > key && k < best) {
            best = k;
            found = i;
        }
    }
    if (found < l_.slots)
        std::memcpy(out, slot(found), l_.slotSize);
    else
        std::memset(out, 0, l_.slotSize);
}

// Removes rows whose threshold field is below the threshold, filling each gap with the last row,
// so row order isn't kept. With values 5, 12, 3, 20 and threshold 10, 20 moves into slot 0, then 3
// is zeroed, leaving 20, 12 and two empty slots.
void SlotRun::Clear(std::int32_t threshold) {
    if (l_.thresholdOffset < 0) return;
    const auto thresholdOffset = static_cast<std::size_t>(l_.thresholdOffset);
    // `last` is the last occupied slot; it only ever moves down, since rows
    // move into lower slots only. One pass, and only the slots emptied here
    // are filled: a hole that was there before (a slot with occupancy 0) is
    // left alone, and a live row is never written over.
    std::size_t end = l_.slots;
    while (end > 0 && !occupied(end - 1)) --end;
    for (std::size_t i = 0; i < end;) {
        if (!occupied(i) || Int(i, thresholdOffset) >= threshold) {
            ++i;
            continue;
        }
        std::memset(slot(i), 0, l_.slotSize);
        while (end > i + 1 && !occupied(end - 1)) --end;
        if (end > i + 1) {
            std::memcpy(slot(i), slot(end - 1), l_.slotSize);
            std::memset(slot(end - 1), 0, l_.slotSize);
            --end;
            continue;  // the moved row may be due for removal too
        }
        ++i;
    }
}

// Returns `none` without calling either function when the area isn't attached. Otherwise the lock
// is held until the chosen one has returned.
template <class R, class Op, class Walk>
R SlotTable::Locked(R none, Op op, Walk walk) {
    if (!area_.base) return none;
    AreaLock lock(area_);
    if (area_.control && l_.indexCount > 0) {
        TableIndex index(area_, l_);
        // A dirty index may disagree with the rows, so it is rebuilt before anything reads it.
        if (area_.control->dirty) index.Rebuild();
        return op(index);
    }
    SlotRun run(area_.base + 1, l_);
    return walk(run);
}

template <class Op, class Walk>
void SlotTable::Lookup(void* out, Op op, Walk walk) {
    // Both lambdas yield true whether or not a row matched; false means only that neither ran, and
    // then `out` must be zeroed here.
    const bool attached = Locked(false, [&](TableIndex& i) { return op(i), true; }, [&](SlotRun& r) { return walk(r), true; });
    if (!attached) std::memset(out, 0, l_.slotSize);
}

std::int8_t SlotTable::PutSinglePass(const void* record) {
    return Locked<std::int8_t>(
        1, [&](TableIndex& i) { return i.PutSinglePass(record); }, [&](SlotRun& r) { return r.PutSinglePass(record); });
}

std::int8_t SlotTable::PutTwoPass(const void* record) {
    return Locked<std::int8_t>(
        1, [&](TableIndex& i) { return i.PutTwoPass(record); }, [&](SlotRun& r) { return r.PutTwoPass(record); });
}

std::int32_t SlotTable::Count() {
    return Locked<std::int32_t>(0, [](TableIndex& i) { return i.Count(); }, [](SlotRun& r) { return r.Count(); });
}

void SlotTable::ByNum(std::int32_t n, void* out) {
    Lookup(out, [&](TableIndex& i) { i.ByNum(n, out); }, [&](SlotRun& r) { r.ByNum(n, out); });
}

void SlotTable::FindInt(std::size_t offset, std::int32_t value, void* out) {
    Lookup(out, [&](TableIndex& i) { i.FindInt(offset, value, out); }, [&](SlotRun& r) { r.FindInt(offset, value, out); });
}

void SlotTable::FindText(std::size_t offset, const void* text15, void* out) {
    if (!text15) {
        std::memset(out, 0, l_.slotSize);
        return;
    }
    Lookup(out, [&](TableIndex& i) { i.FindText(offset, text15, out); },
           [&](SlotRun& r) { r.FindText(offset, text15, out); });
}

void SlotTable::NextBy(std::size_t offset, std::int32_t key, void* out) {
    // SlotRun::Next orders by the layout's key field, so the scan gets a copy of the layout with
    // that field replaced; the run passed in keeps the table's own key and is ignored.
    TableLayout byOffset = l_;
    byOffset.keyOffset = offset;
    Lookup(out, [&](TableIndex& i) { i.Next(offset, key, out); },
           [&](SlotRun&) { SlotRun(area_.base + 1, byOffset).Next(key, out); });
}

void SlotTable::Clear(std::int32_t threshold) {
    Locked(0, [&](TableIndex& i) { return i.Clear(threshold), 0; }, [&](SlotRun& r) { return r.Clear(threshold), 0; });
}

void SlotTable::Reindex() {
    // Without an index there is nothing to rebuild, and the rows stay untouched.
    Locked(0, [](TableIndex& i) { return i.Rebuild(), 0; }, [](SlotRun&) { return 0; });
}

}  // namespace trade
