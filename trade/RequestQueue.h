#pragma once
// A request queue: slots that outside programs post into and poll by key, and
// that the terminal takes from and answers. Status 0 free, 1 posted, 2 taken,
// anything else the terminal's final answer, which the poll hands out once
// and then frees the slot. Posting and freeing a slot go through the area's
// journal, so a process killed on the way never leaves half a request.
#include <cstddef>
#include <cstdint>

#include "trade/BusyByte.h"

namespace trade {

struct QueueLayout {
    std::size_t slotSize;
    std::size_t slots;
    std::size_t keyOffset;
    std::size_t statusOffset;
};

constexpr QueueLayout kOrderRequests{200, 1000, 36, 92};
constexpr QueueLayout kRequests1000{16, 1000, 4, 12};   // withdrawals, order confirmations
constexpr QueueLayout kRequests100{16, 100, 4, 12};     // repo, deal and transit confirmations
constexpr QueueLayout kSatisfyRequests{40, 1000, 0, 36};
constexpr QueueLayout kTransitRequests{76, 1000, 0, 12};
constexpr std::size_t kMaxRequestSize = 200;
static_assert(kOrderRequests.slotSize <= kMaxRequestSize && kRequests1000.slotSize <= kMaxRequestSize &&
              kSatisfyRequests.slotSize <= kMaxRequestSize && kTransitRequests.slotSize <= kMaxRequestSize);

class RequestQueue {
public:
    RequestQueue(const Area& area, const QueueLayout& layout) : area_(area), l_(layout) {}

    //! Into the first free slot with status 1; 1 when the queue is full or the
    //! key is 0 (key 0 would match every free slot).
    std::int8_t Post(const void* record);
    //! The same, first writing 1 into the caller's status field when posting.
    std::int8_t PostPtr(void* record);
    //! The first posted request, marked taken; zeros when none.
    void Take(void* out);
    //! Stores a final answer in the first slot with the key; 0 frees it.
    //! Key 0 is nobody's request: it changes nothing.
    void Answer(std::int32_t key, std::int32_t value);
    //! The status of the first slot with the key (0 when none, and for key
    //! 0); a final answer is handed out once and frees the slot.
    std::int32_t Poll(std::int32_t key);

private:
    std::size_t Offset(std::size_t i) const { return 1 + i * l_.slotSize; }
    std::uint8_t* slot(std::size_t i) const { return area_.base + Offset(i); }
    std::int32_t Field(std::size_t i, std::size_t offset) const;
    std::size_t FindKey(std::int32_t key) const;  // l_.slots when none
    std::int8_t PostLocked(const void* record, std::uint8_t* callerStatus);

    Area area_;
    QueueLayout l_;
};

}  // namespace trade
