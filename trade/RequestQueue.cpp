/*
 * Passes fixed-size requests through slots of a shared area: a post fills the lowest free slot,
 * Take marks the first posted one taken, Answer overwrites its status, and Poll reads that back.
 * Scans and slot changes run under the area lock. Requests are served by slot position, not by
 * arrival, since a freed low slot is filled again first.
 */
#include "trade/RequestQueue.h"

#include <cstring>

#include "trade/SlotTable.h"

namespace trade {

namespace {
constexpr std::int32_t kPosted = 1;
constexpr std::int32_t kTaken = 2;
}  // namespace

// Slots begin at byte 1 of the area, so their integers are usually misaligned; memcpy reads them
// anyway.
std::int32_t RequestQueue::Field(std::size_t i, std::size_t offset) const {
    std::int32_t v;
    std::memcpy(&v, slot(i) + offset, sizeof v);
    return v;
}

std::size_t RequestQueue::FindKey(std::int32_t key) const {
    for (std::size_t i = 0; i < l_.slots; ++i)
        if (Field(i, l_.keyOffset) == key) return i;
    return l_.slots;
}

std::int8_t RequestQueue::PostLocked(const void* record, std::uint8_t* callerStatus) {
    if (!area_.base || !record) return 1;
    std::int32_t key;
    std::memcpy(&key, static_cast<const std::uint8_t*>(record) + l_.keyOffset, sizeof key);
    if (key == 0) return 1;
    std::uint8_t posted[kMaxRequestSize];
    // A layout's slotSize must not exceed kMaxRequestSize, or this copy overruns the buffer.
    std::memcpy(posted, record, l_.slotSize);
    std::memcpy(posted + l_.statusOffset, &kPosted, sizeof kPosted);
    {
        AreaLock lock(area_);
        std::size_t i = 0;
        while (i < l_.slots && !AllZero(slot(i), l_.slotSize)) ++i;
        if (i == l_.slots) return 1;
        // Written only once a slot is found, so a full queue leaves the caller's record unchanged.
        if (callerStatus) std::memcpy(callerStatus, &kPosted, sizeof kPosted);
        JournaledWrite(area_, Offset(i), posted, l_.slotSize);
    }
    // The terminal takes it now rather than at its next tick.
    Ring(area_);
    return 0;
}

std::int8_t RequestQueue::Post(const void* record) { return PostLocked(record, nullptr); }

std::int8_t RequestQueue::PostPtr(void* record) {
    if (!record) return 1;
    return PostLocked(record, static_cast<std::uint8_t*>(record) + l_.statusOffset);
}

void RequestQueue::Take(void* out) {
    std::memset(out, 0, l_.slotSize);
    if (!area_.base) return;
    AreaLock lock(area_);
    for (std::size_t i = 0; i < l_.slots; ++i) {
        if (Field(i, l_.statusOffset) != kPosted) continue;
        // Marked before the copy, so the record handed out already carries status 2.
        std::memcpy(slot(i) + l_.statusOffset, &kTaken, sizeof kTaken);
        std::memcpy(out, slot(i), l_.slotSize);
        return;
    }
}

void RequestQueue::Answer(std::int32_t key, std::int32_t value) {
    if (!area_.base || key == 0) return;
    AreaLock lock(area_);
    std::size_t i = FindKey(key);
    if (i == l_.slots) return;
    if (value == 0)
        JournaledZero(area_, Offset(i), l_.slotSize);
    else
        std::memcpy(slot(i) + l_.statusOffset, &value, sizeof value);
}

std::int32_t RequestQueue::Poll(std::int32_t key) {
    if (!area_.base || key == 0) return 0;
    AreaLock lock(area_);
    std::size_t i = FindKey(key);
    if (i == l_.slots) return 0;
    std::int32_t status = Field(i, l_.statusOffset);
    // After Answer(5, 7), the first Poll(5) returns 7 and zeroes the slot; the next finds no key
    // and returns 0.
    if (status != kPosted && status != kTaken) JournaledZero(area_, Offset(i), l_.slotSize);
    return status;
}

}  // namespace trade
