#include "trade/Wake.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "trade/BusyByte.h"

namespace trade {

namespace {

// Shared futexes (no FUTEX_PRIVATE_FLAG): the word lies in a mapping that
// other processes have too.
long Futex(std::uint32_t* word, int op, std::uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

}  // namespace

void WakeAll(WakeWord* word) {
    if (!word) return;
    std::atomic_ref<std::uint32_t>(word->seq).fetch_add(1, std::memory_order_seq_cst);
    if (std::atomic_ref<std::uint32_t>(word->waiters).load(std::memory_order_seq_cst) != 0)
        Futex(&word->seq, FUTEX_WAKE, INT_MAX, nullptr);
}

WakeWait::WakeWait(WakeWord* word, const Waits& waits) : word_(word), waits_(waits) {
    if (word_) std::atomic_ref<std::uint32_t>(word_->waiters).fetch_add(1, std::memory_order_seq_cst);
}

WakeWait::~WakeWait() {
    if (word_) std::atomic_ref<std::uint32_t>(word_->waiters).fetch_sub(1, std::memory_order_seq_cst);
}

std::uint32_t WakeWait::Note() const {
    return word_ ? std::atomic_ref<std::uint32_t>(word_->seq).load(std::memory_order_seq_cst) : 0;
}

bool WakeWait::Counted() const { return !word_ || waits_.sleep; }

void WakeWait::Wait(std::uint32_t noted, int ms) const {
    if (Counted()) {
        waits_.Sleep(ms);
        return;
    }
    const timespec timeout{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // Woken, timed out, interrupted or already moved on: the caller looks again.
    Futex(&word_->seq, FUTEX_WAIT, noted, &timeout);
}

}  // namespace trade
