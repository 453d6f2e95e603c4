#pragma once
// The trade library's doorbell on the terminal's side: outside programs
// ring it when they post a request or ask a question, and the event loop
// runs the library's service at once instead of at the next tick of its
// timer, which stays for the programs of an older library that ring
// nothing. The bell is the one of the folder the library works in, found as
// the library finds it; when another terminal of that folder holds it, this
// one is served by its timer alone.
#include <functional>

#include <QObject>

class QSocketNotifier;

class TTradeBell : public QObject {
public:
    //! Listens; `serve` runs once for the rings that came together.
    explicit TTradeBell(std::function<void()> serve, QObject* parent = nullptr);
    ~TTradeBell() override;
    TTradeBell(const TTradeBell&) = delete;
    TTradeBell& operator=(const TTradeBell&) = delete;

    bool Listening() const { return fd_ >= 0; }

private:
    std::function<void()> serve_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
