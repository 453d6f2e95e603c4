#pragma once
// IPoster over Qt's event loop: each task is a posted event to a receiver on
// the thread that made the poster (the UI thread), so tasks run in the order
// posted, after the events already waiting, and inside nested loops too. The
// tasks wait in the poster's own queue, one event for each, and every event
// runs the task at the head: a task put first runs next.
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/EventHookup.h"

class QtPoster final : public QObject, public IPoster {
    Q_OBJECT
public:
    explicit QtPoster(QObject* parent = nullptr);
    ~QtPoster() override;
    //! Safe from any thread; a task still waiting when the poster goes is
    //! dropped unrun. A task's exception leaves through
    //! QCoreApplication::notify, the program's exception boundary.
    void Post(std::function<void()> task) override;
    void PostFirst(std::function<void()> task) override;
    std::size_t Waiting() const override { return waiting_.load(std::memory_order_acquire); }

protected:
    void customEvent(QEvent* event) override;

private:
    void Queue(std::function<void()> task, bool first);

    std::mutex mutex_;  // tasks come from other threads too
    std::deque<std::function<void()>> tasks_;
    std::atomic<std::size_t> waiting_{0};
};
