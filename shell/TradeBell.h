#pragma once
// The trade library's doorbell on the terminal's side: outside programs
// ring it when they post a request or ask a question, and the event loop
// runs the library's service at once instead of at the next tick of its
// timer, which stays for the programs of an older library that ring
// nothing. The bell is the one of the folder the library works in, found as
// the library finds it; when another terminal of that folder holds it, this
// one is served by its timer alone.
//
// While the server's letters are handled in a long run (a storm of updates),
// the run looks at the bell about once a millisecond (AnswerIfRung): a ring
// has the questions answered at once, between two letters, and the whole
// service run after the run.
#include <functional>

#include <QObject>

class QSocketNotifier;

class TTradeBell : public QObject {
public:
    //! Listens; `serve` runs once for the rings that came together.
    //! `answer` answers the questions alone (see AnswerIfRung).
    TTradeBell(std::function<void()> serve, std::function<void()> answer, QObject* parent = nullptr);
    ~TTradeBell() override;
    TTradeBell(const TTradeBell&) = delete;
    TTradeBell& operator=(const TTradeBell&) = delete;

    bool Listening() const { return fd_ >= 0; }
    //! When the bell rang: `answer` now, `serve` at the loop's next turn.
    //! False when it did not ring.
    bool AnswerIfRung();

private:
    std::function<void()> serve_;
    std::function<void()> answer_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
