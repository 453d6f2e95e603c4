#pragma once
// The busy byte: byte 0 of an area, taken by one atomic exchange, released by
// storing 0. It is the only lock of an area and orders the calls of every
// thread of every process. The holder also notes its pid and start time
// beside the areas, so that a waiter that has waited long enough can tell a
// holder that died inside a call and take the byte over.
#include <cstdint>
#include <functional>

namespace trade {

//! The library's waits, in milliseconds and numbers of polls. Tests replace
//! `sleep` to run the other side of a conversation instead of sleeping.
struct Waits {
    int lockSleepMs = 10;         // between tries of a busy byte
    int takeoverPolls = 200;      // tries (2 s) before a dead holder is looked for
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

//! One area as the operations see it; base is nullptr when the library is not
//! attached, and every operation then answers "no room" or zeros.
struct Area {
    std::uint8_t* base = nullptr;
    std::uint64_t* holder = nullptr;
    const Waits* waits = nullptr;
};

//! Holds an area's busy byte for its lifetime (nothing when not attached).
class AreaLock {
public:
    explicit AreaLock(const Area& area);
    ~AreaLock();
    AreaLock(const AreaLock&) = delete;
    AreaLock& operator=(const AreaLock&) = delete;

private:
    const Area& area_;
};

//! This process's holder token: pid in the low half, start time in the high.
std::uint64_t OwnHolderToken();
//! True when the process of a token has ended (or its pid now belongs to
//! another process). A zero token is never gone: nobody has noted it yet.
bool HolderIsGone(std::uint64_t token);

}  // namespace trade
