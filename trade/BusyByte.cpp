#include "trade/BusyByte.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "trade/ServiceBell.h"

namespace trade {

namespace {

void RealSleep(int ms) {
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::atomic<StepHook> gStepHook{nullptr};

// Keeps the compiler from moving the stores of one step of a change past the
// stores of the next: what a process killed between two steps has written is
// then exactly the steps before. (A killed process's stores all reach memory;
// only their order in the program matters.)
void StepFence(AreaControl* c) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (StepHook hook = gStepHook.load(std::memory_order_relaxed)) hook(c);
}

void SetState(AreaControl* c, std::uint32_t state) {
    StepFence(c);
    c->journalState = state;
    StepFence(c);
}

bool InRows(const AreaControl* c, std::uint64_t offset, std::uint64_t size) {
    return offset <= c->rowsEnd && size <= c->rowsEnd - offset;
}

bool InitRobustMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    if (::pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              ::pthread_mutex_init(mutex, &attr) == 0;
    ::pthread_mutexattr_destroy(&attr);
    return ok;
}

}  // namespace

void Waits::Sleep(int ms) const {
    if (sleep)
        sleep(ms);
    else
        RealSleep(ms);
}

Waits Waits::Short() {
    Waits w;
    w.lockSleepMs = w.syncSleepMs = 1;
    // The quote list keeps a 1.5 s window for the terminal's answer (and its
    // 15 s for a stale status), so that a busy machine still answers in time.
    w.quotSleepMs = 10;
    return w;
}

void ReplayJournal(std::uint8_t* base, AreaControl* c) {
    const std::uint32_t state = c->journalState;
    if (state == kJournalIdle) return;
    const std::uint64_t to = c->journalTo, from = c->journalFrom, size = c->journalSize;
    // A journal that does not fit the area is not one this library wrote.
    const bool fits = InRows(c, to, size) && (state == kJournalWrite ? size <= c->journalCapacity : InRows(c, from, size));
    if (fits) {
        switch (state) {
        case kJournalWrite:
            std::memcpy(base + to, JournalBytes(c), size);
            break;
        case kJournalMoveCopy:
            std::memmove(base + to, base + from, size);
            SetState(c, kJournalMoveZero);
            [[fallthrough]];
        case kJournalMoveZero:
            std::memset(base + from, 0, size);
            break;
        case kJournalZero:
            std::memset(base + to, 0, size);
            break;
        default:
            break;
        }
    }
    SetState(c, kJournalIdle);
}

bool ResetControl(std::uint8_t* base, AreaControl* c, std::uint32_t layout, std::size_t rowsEnd,
                  std::size_t journalCapacity) {
    const bool ours = c->magic == kControlMagic && c->layout == layout && c->rowsEnd == rowsEnd &&
                      c->journalCapacity == journalCapacity;
    if (ours) {
        ReplayJournal(base, c);
    } else {
        std::memset(static_cast<void*>(c), 0, sizeof *c);
        c->dirty = 1;  // whatever index is there, it is not ours
    }
    c->journalState = kJournalIdle;
    // Nobody else is attached, so nobody waits: a count left by a process
    // killed in its wait goes.
    c->wake.waiters = 0;
    c->rowsEnd = rowsEnd;
    c->journalCapacity = journalCapacity;
    c->layout = layout;
    if (!InitRobustMutex(&c->mutex)) return false;
    c->magic = kControlMagic;
    return ours;
}

AreaLock::AreaLock(const Area& area) : area_(area) {
    if (!area_.base) return;
    if (area_.control) {
        int rc = ::pthread_mutex_lock(&area_.control->mutex);
        if (rc == EOWNERDEAD) {
            // The holder died inside a call: its byte is ours now, and what it
            // was changing is put right before anyone reads it.
            ::pthread_mutex_consistent(&area_.control->mutex);
            ownerDied_ = true;
            rc = 0;
        }
        mutexHeld_ = rc == 0;
    }
    if (ownerDied_)
        std::atomic_ref<std::uint8_t>(area_.base[0]).store(1, std::memory_order_relaxed);
    else
        TakeByte();
    if (area_.control && area_.control->journalState != kJournalIdle) ReplayJournal(area_.base, area_.control);
}

// Under the mutex the byte is free unless a process outside it (a build
// without the control block) holds it: that one is waited for as the byte's
// own protocol says.
void AreaLock::TakeByte() {
    std::atomic_ref<std::uint8_t> busy(area_.base[0]);
    while (busy.exchange(1, std::memory_order_acquire) != 0) area_.waits->Sleep(area_.waits->lockSleepMs);
}

AreaLock::~AreaLock() {
    if (!area_.base) return;
    std::atomic_ref<std::uint8_t>(area_.base[0]).store(0, std::memory_order_release);
    if (mutexHeld_) ::pthread_mutex_unlock(&area_.control->mutex);
}

void JournaledWrite(const Area& area, std::size_t to, const void* bytes, std::size_t size) {
    AreaControl* c = area.control;
    if (!c || size > c->journalCapacity) {
        std::memcpy(area.base + to, bytes, size);
        return;
    }
    std::memcpy(JournalBytes(c), bytes, size);
    c->journalTo = to;
    c->journalSize = size;
    SetState(c, kJournalWrite);
    std::memcpy(area.base + to, bytes, size);
    SetState(c, kJournalIdle);
}

void JournaledZero(const Area& area, std::size_t to, std::size_t size) {
    AreaControl* c = area.control;
    if (c) {
        c->journalTo = to;
        c->journalSize = size;
        SetState(c, kJournalZero);
    }
    std::memset(area.base + to, 0, size);
    if (c) SetState(c, kJournalIdle);
}

void JournaledMove(const Area& area, std::size_t to, std::size_t from, std::size_t size) {
    AreaControl* c = area.control;
    if (c) {
        c->journalTo = to;
        c->journalFrom = from;
        c->journalSize = size;
        SetState(c, kJournalMoveCopy);
    }
    std::memcpy(area.base + to, area.base + from, size);
    if (c) SetState(c, kJournalMoveZero);
    std::memset(area.base + from, 0, size);
    if (c) SetState(c, kJournalIdle);
}

void BeginIndexChange(AreaControl* c) {
    StepFence(c);
    c->dirty = 1;
    StepFence(c);
}

void EndIndexChange(AreaControl* c) {
    StepFence(c);
    c->dirty = 0;
    StepFence(c);
}

void SetStepHook(StepHook hook) { gStepHook.store(hook); }

void Ring(const Area& area) {
    if (area.bell) area.bell->Ring();
}

}  // namespace trade
