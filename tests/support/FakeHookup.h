#pragma once
// Fakes of the event loop's seams (platform/EventHookup.h) that a test steps
// by hand: a poster that keeps its tasks until the test runs them, and a
// socket hookup that shows what is watched and lets the test say that the
// descriptor turned readable or writable, that the timer ran out or that the
// loop begins a turn.
#include <deque>
#include <functional>

#include "platform/EventHookup.h"

namespace testenv {

class FakePoster final : public IPoster {
public:
    void Post(std::function<void()> task) override;
    void PostFirst(std::function<void()> task) override;
    std::size_t Waiting() const override { return tasks.size(); }
    //! Runs the oldest task; false when there was none.
    bool RunOne();
    //! Runs tasks (also those they post) until none is left; answers how many ran.
    int RunAll();

    std::deque<std::function<void()>> tasks;
    int posts = 0;  //!< tasks posted so far
};

class FakeHookup final : public ISocketHookup {
public:
    void SetWatcher(ISocketWatcher* w) override { watcher = w; }
    void Watch(int fd, bool read, bool write) override;
    void Unwatch() override;
    void StartTimer(int ms) override { timerMs = ms; }
    void StopTimer() override { timerMs = -1; }

    //! The descriptor is readable: calls the watcher when reading is watched.
    void Readable();
    //! The descriptor is writable: calls the watcher when writing is watched.
    void Writable();
    //! The timer ran out: calls the watcher when it runs.
    void Timeout();
    //! The event loop (or one a handler runs) begins a turn.
    void Turn();

    ISocketWatcher* watcher = nullptr;
    int fd = -1;  //!< the watched descriptor, -1 when none
    bool read = false, write = false;
    int timerMs = -1;  //!< the running timer's interval, -1 when stopped
    int unwatches = 0;
};

}  // namespace testenv
