/*
 * Lets a test step an event loop by hand: posted tasks wait in one queue until RunOne or RunAll
 * takes them, and a socket or timer event reaches the watcher just when the state left by Watch
 * and StartTimer allows it.
 */
#include "tests/support/FakeHookup.h"

namespace testenv {

void FakePoster::Post(std::function<void()> task) {
    ++posts;
    tasks.push_back(std::move(task));
}

void FakePoster::PostFirst(std::function<void()> task) {
    ++posts;
    tasks.push_front(std::move(task));
}

bool FakePoster::RunOne() {
    if (tasks.empty()) return false;
    // Taken off the queue before it runs, since the task may itself post at the front.
    std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    task();
    return true;
}

int FakePoster::RunAll() {
    int ran = 0;
    while (RunOne()) ++ran;
    return ran;
}

void FakeHookup::Watch(int f, bool r, bool w) {
    fd = f;
    read = r;
    write = w;
}

void FakeHookup::Unwatch() {
    fd = -1;
    read = write = false;
    ++unwatches;
}

void FakeHookup::Readable() {
    if (watcher && fd >= 0 && read) watcher->SocketReadable();
}

void FakeHookup::Writable() {
    if (watcher && fd >= 0 && write) watcher->SocketWritable();
}

void FakeHookup::Turn() {
    if (watcher && watcher->TurnBegins()) watcher->LoopTurn();
}

void FakeHookup::Timeout() {
    if (watcher && timerMs >= 0) {
        // Stopped before the call, so that the handler can start the timer again.
        timerMs = -1;
        watcher->SocketTimer();
    }
}

}  // namespace testenv
