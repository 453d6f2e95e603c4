#include "platform/qt/QtPoster.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// The event type is registered once for the whole program.
QEvent::Type TaskEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

QtPoster::QtPoster(QObject* parent) : QObject(parent) { TaskEventType(); }

QtPoster::~QtPoster() = default;

void QtPoster::Post(std::function<void()> task) { Queue(std::move(task), false); }

void QtPoster::PostFirst(std::function<void()> task) { Queue(std::move(task), true); }

void QtPoster::Queue(std::function<void()> task, bool first) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (first)
            tasks_.push_front(std::move(task));
        else
            tasks_.push_back(std::move(task));
        // Counted before it is posted: the UI thread may run it before postEvent returns.
        waiting_.fetch_add(1, std::memory_order_acq_rel);
    }
    // One event per task: each runs the task at the head, so a task put
    // first overtakes the events already waiting.
    QCoreApplication::postEvent(this, new QEvent(TaskEventType()));
}

void QtPoster::customEvent(QEvent* event) {
    if (event->type() != TaskEventType()) return;
    // Taken out first: the task may post again or destroy the poster.
    std::function<void()> task;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        waiting_.fetch_sub(1, std::memory_order_acq_rel);
    }
    task();
}
