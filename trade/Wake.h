#pragma once
// Wake-ups between processes through a word in a shared area. Whoever
// changes what others wait for (the terminal's answer, the quote list's
// status) bumps the word and wakes those waiting on it; whoever waits notes
// the word, looks, and sleeps on it (a futex) only while it is unchanged,
// and at most for the pause it would otherwise have slept between two
// looks: a process of a build that bumps nothing still gets looked at.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "trade/WakeWord.h"

namespace trade {

struct Waits;

//! Bumps the word and wakes everyone waiting on it (nothing for nullptr).
void WakeAll(WakeWord* word);

//! A waiter on a word for its lifetime. Without a word (an area shared with
//! an earlier build) and while the test's sleep is set, a wait is the pause
//! itself, as before.
class WakeWait {
public:
    WakeWait(WakeWord* word, const Waits& waits);
    ~WakeWait();
    WakeWait(const WakeWait&) = delete;
    WakeWait& operator=(const WakeWait&) = delete;

    //! The word as it is now: note it before looking at what is waited for.
    std::uint32_t Note() const;
    //! Sleeps until the word moves on from `noted`, at most ms.
    void Wait(std::uint32_t noted, int ms) const;

    //! Looks until done() holds: at most `looks` times `ms` in all (polls <
    //! 0: for ever), sleeping between looks as Wait does. True when done.
    template <class Done>
    bool Until(Done done, int looks, int ms) const {
        using Clock = std::chrono::steady_clock;
        const bool counted = Counted() || looks < 0;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::int64_t(looks) * ms);
        for (int look = 0;; ++look) {
            const std::uint32_t noted = Note();
            if (done()) return true;
            int pause = ms;
            if (looks >= 0) {
                if (counted) {
                    if (look >= looks) return false;
                } else {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                    if (left.count() <= 0) return false;
                    pause = static_cast<int>(std::min<std::int64_t>(ms, left.count()));
                }
            }
            Wait(noted, pause);
        }
    }

private:
    //! Each wait sleeps its whole pause: looks are counted, not timed.
    bool Counted() const;

    WakeWord* word_;
    const Waits& waits_;
};

}  // namespace trade
