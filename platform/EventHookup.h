#pragma once
// What the connection needs of the program's event loop, behind seams so that
// the Qt-free layers can use it and tests can step it by hand: running a task
// later on the UI thread, and watching one socket descriptor with a one-shot
// timer beside it, told when the loop (or one nested in a handler) begins a
// turn. platform/qt implements both over Qt's event loop (QtPoster,
// QtSocketHookup); tests/support has fakes that a test steps.
#include <cstddef>
#include <functional>

//! Runs tasks later on the UI thread.
class IPoster {
public:
    virtual ~IPoster() = default;
    //! Queues the task to run on the UI thread after every task posted
    //! before it; never runs it at once. Safe to call from any thread. Tasks
    //! still queued when the poster goes are dropped unrun.
    virtual void Post(std::function<void()> task) = 0;
    //! Queues the task ahead of every task waiting, to run next; never runs
    //! it at once. For work that pauses and keeps the place it had among
    //! the tasks. Safe to call from any thread.
    virtual void PostFirst(std::function<void()> task) = 0;
    //! Tasks posted and not run yet (those dropped with the poster aside).
    //! Work that must keep its place behind them asks before it runs at once.
    virtual std::size_t Waiting() const = 0;
};

//! What a socket hookup calls, always on the UI thread from the event loop.
class ISocketWatcher {
public:
    virtual ~ISocketWatcher() = default;
    //! The watched descriptor has bytes to read, or the peer closed.
    virtual void SocketReadable() = 0;
    //! The watched descriptor can take bytes, or a connect has completed.
    virtual void SocketWritable() = 0;
    //! The timer of StartTimer has run out.
    virtual void SocketTimer() = 0;
    //! The event loop begins a turn, before it delivers anything of that
    //! turn; a loop that a handler runs inside the watcher's own work (a
    //! modal box, a waiting form) begins turns too. The watcher answers
    //! whether it has work left for the loop; it runs nothing here.
    virtual bool TurnBegins() noexcept = 0;
    //! Follows TurnBegins in the same turn when it answered true: the
    //! watcher goes on with the work it left for the loop.
    virtual void LoopTurn() = 0;
};

//! Watches one descriptor at a time for one watcher. Readiness is
//! level-triggered: a watched direction is reported again and again while it
//! holds, so write readiness is asked for only while output waits. Every
//! turn of the event loop is reported to the watcher (TurnBegins, then
//! LoopTurn when it has work), watching or not.
class ISocketHookup {
public:
    virtual ~ISocketHookup() = default;
    //! Sets whom the hookup calls; nullptr calls nobody.
    virtual void SetWatcher(ISocketWatcher* watcher) = 0;
    //! Watches fd for the directions that are on, replacing the earlier
    //! watch (of this or another descriptor).
    virtual void Watch(int fd, bool read, bool write) = 0;
    //! Stops watching. Called before the descriptor is closed, so that a
    //! number the system hands out again is never watched by mistake.
    virtual void Unwatch() = 0;
    //! Calls SocketTimer once after ms milliseconds; restarts a running timer.
    virtual void StartTimer(int ms) = 0;
    //! Stops the timer; nothing is called for it afterwards.
    virtual void StopTimer() = 0;
};
