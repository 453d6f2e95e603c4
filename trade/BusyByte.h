#pragma once
// The lock of an area and its one-slot journal.
//
// Byte 0 of an area is its busy byte: 1 while one call works in the area, 0
// otherwise, for anyone who reads it. What orders the calls is a robust,
// process-shared mutex kept in the area's control block, after the bytes
// that the area's layout gives: the kernel records its owner in the same
// atomic step as the taking, and when that owner dies the next taker is told
// (EOWNERDEAD) and repairs the area before it works in it.
//
// A change of a row goes through the control block's journal: the new bytes
// (or the move) are noted there before the row is touched, and the next
// holder replays a noted change that a killed holder left. A table's index
// is marked dirty for the length of a change; a taker that finds the mark
// set rebuilds the index from the rows.
#include <cstddef>
#include <cstdint>
#include <functional>

#include <pthread.h>

#include "trade/WakeWord.h"

namespace trade {

class AreaPages;
class ServiceBell;

//! The library's waits, in milliseconds and numbers of polls. Tests replace
//! `sleep` to run the other side of a conversation instead of sleeping.
struct Waits {
    int lockSleepMs = 10;         // between tries of a busy byte held outside the lock
    int syncSleepMs = 1000;       // between polls of a price, yield or volume answer
    int quotSleepMs = 100;        // between polls of the short quote list
    int quotPolls = 149;
    int claimSleepMs = 10;        // between tries to claim the short quote list
    int claimStalePolls = 1500;   // tries (15 s) after which an unchanged status is stale
    std::function<void(int ms)> sleep;  // empty: really sleep

    void Sleep(int ms) const;
    //! Lock and answer polls every 1 ms, quote-list polls every 10 ms, the
    //! counts unchanged: for test runs of whole processes, chosen by the
    //! environment variable ZARQ_TRADE_SHORT_WAITS=1.
    static Waits Short();
};

//! What an interrupted change left in the journal.
enum JournalState : std::uint32_t {
    kJournalIdle = 0,
    kJournalWrite = 1,     // write the noted bytes at `to`
    kJournalMoveCopy = 2,  // copy `from` to `to`, then zero `from`
    kJournalMoveZero = 3,  // `to` holds the copy: zero `from`
    kJournalZero = 4,      // zero `to`
};

//! The control block of an area: after the area's own bytes, at a 64-byte
//! boundary. The journal's bytes follow it, then (for a table) its index.
struct AreaControl {
    std::uint32_t magic;
    std::uint32_t layout;          // the build's layout of control block and index
    std::uint32_t dirty;           // non-zero: the index may not match the rows
    std::uint32_t journalState;    // JournalState
    std::uint64_t journalTo;       // offsets in the area
    std::uint64_t journalFrom;
    std::uint64_t journalSize;
    std::uint64_t journalCapacity;
    std::uint64_t rowsEnd;         // the area's own bytes: offsets below this
    WakeWord wake;                 // bumped by the answers that askers wait for (zero in earlier builds)
    alignas(64) pthread_mutex_t mutex;
};
static_assert(sizeof(AreaControl) == 128, "the control block is two cache lines");

constexpr std::uint32_t kControlMagic = 0x5a515441;  // "ATQZ"

constexpr std::size_t Align64(std::size_t n) { return (n + 63) & ~std::size_t{63}; }
//! Where the control block of an area of `size` own bytes begins.
constexpr std::size_t ControlOffset(std::size_t size) { return Align64(size); }
//! The journal's bytes, right after the control block.
inline std::uint8_t* JournalBytes(AreaControl* c) { return reinterpret_cast<std::uint8_t*>(c + 1); }

//! One area as the operations see it; base is nullptr when the library is not
//! attached, and every operation then answers "no room" or zeros. control is
//! nullptr when the area is shared with a process of an earlier build that
//! keeps no control block: then only the busy byte orders the calls and the
//! tables are scanned row by row.
struct Area {
    std::uint8_t* base = nullptr;
    AreaControl* control = nullptr;
    const Waits* waits = nullptr;
    //! The stretches this process has mapped in for writing; nullptr: none
    //! are (every first write into a page then faults it in).
    AreaPages* pages = nullptr;
    //! What waiters of the area sleep on; nullptr: they sleep their pauses.
    WakeWord* wake = nullptr;
    //! Rung when a request or a question is posted; nullptr: nobody is.
    const ServiceBell* bell = nullptr;
};

//! Rings the area's bell, if it has one.
void Ring(const Area& area);

//! Fills a control block for an area that nobody else has attached: a fresh
//! mutex, an idle journal (after replaying what a killed holder left in it,
//! when the block is of this build). Returns false when the block was not of
//! this build (its index, if any, is then to be built anew).
bool ResetControl(std::uint8_t* base, AreaControl* control, std::uint32_t layout, std::size_t rowsEnd,
                  std::size_t journalCapacity);

//! Redoes the change that the journal holds, if any.
void ReplayJournal(std::uint8_t* base, AreaControl* control);

//! Holds an area's lock for its lifetime (nothing when not attached).
class AreaLock {
public:
    explicit AreaLock(const Area& area);
    ~AreaLock();
    AreaLock(const AreaLock&) = delete;
    AreaLock& operator=(const AreaLock&) = delete;

    //! The previous holder died holding the lock (its journal was replayed).
    bool ownerDied() const { return ownerDied_; }

private:
    void TakeByte();

    const Area& area_;
    bool mutexHeld_ = false;
    bool ownerDied_ = false;
};

//! Changes of an area's bytes that a holder killed on the way leaves whole:
//! the next holder sees the bytes before or after, never a mix. Under the
//! area's lock; without a control block they are plain writes.
void JournaledWrite(const Area& area, std::size_t to, const void* bytes, std::size_t size);
void JournaledZero(const Area& area, std::size_t to, std::size_t size);
//! Copies `size` bytes from `from` to `to` and then zeroes `from`.
void JournaledMove(const Area& area, std::size_t to, std::size_t from, std::size_t size);

//! Marks a table's index as being changed, and as matching the rows again.
void BeginIndexChange(AreaControl* control);
void EndIndexChange(AreaControl* control);

//! Called between any two steps of a change (tests stop a process there, as
//! a kill would); nullptr, the default, calls nothing.
using StepHook = void (*)(AreaControl* control);
void SetStepHook(StepHook hook);
//! The area whose control block this is.
inline std::uint8_t* AreaOf(AreaControl* c) {
    return reinterpret_cast<std::uint8_t*>(c) - ControlOffset(static_cast<std::size_t>(c->rowsEnd));
}

}  // namespace trade
