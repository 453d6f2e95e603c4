#pragma once
// The trade library's doorbell on the terminal's side: outside programs
// ring it when they post a request or ask a question, and the event loop
// runs the library's service at once instead of at the next tick of its
// timer, which stays for the programs of an older library that ring
// nothing. The bell is the one of the folder the library works in, found as
// the library finds it; when another terminal of that folder holds it, this
// one is served by its timer alone.
//
// A thread of the bell waits on its socket: it takes the rings, raises a
// flag and posts the service to the loop (once for the rings that come
// before the service runs). While the server's letters are handled in a
// long run (a storm of updates), the run looks at the flag between every
// two letters (AnswerIfRung): a ring has the questions answered at once,
// between two letters, and the whole service run after the run. The look
// is one read of the flag; nothing of the UI thread waits for the bell's
// thread.
#include <atomic>
#include <functional>
#include <thread>

#include <QObject>

class TTradeBell : public QObject {
public:
    //! Listens; `serve` runs once for the rings that came together.
    //! `answer` answers the questions alone (see AnswerIfRung).
    TTradeBell(std::function<void()> serve, std::function<void()> answer, QObject* parent = nullptr);
    ~TTradeBell() override;
    TTradeBell(const TTradeBell&) = delete;
    TTradeBell& operator=(const TTradeBell&) = delete;

    bool Listening() const { return fd_ >= 0; }
    //! When the bell rang since the service last ran: `answer` now (the
    //! service is on its way to the loop). False when it did not ring.
    bool AnswerIfRung() { return rung_.load(std::memory_order_relaxed) && Answer(); }

private:
    bool Answer();
    //! The bell's thread: takes the rings until the bell goes.
    void Watch();
    //! The posted service.
    void Serve();

    std::function<void()> serve_;
    std::function<void()> answer_;
    int fd_ = -1;
    int stopFd_ = -1;  // tells the thread to end
    std::atomic<bool> rung_{false};         // rings not answered yet
    std::atomic<bool> servePosted_{false};  // a service waits in the loop
    std::thread watcher_;
};
