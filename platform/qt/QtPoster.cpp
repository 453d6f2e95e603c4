#include "platform/qt/QtPoster.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// The event type is registered once for the whole program.
QEvent::Type TaskEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class TaskEvent final : public QEvent {
public:
    explicit TaskEvent(std::function<void()> task) : QEvent(TaskEventType()), task(std::move(task)) {}
    std::function<void()> task;
};

}  // namespace

QtPoster::QtPoster(QObject* parent) : QObject(parent) { TaskEventType(); }

QtPoster::~QtPoster() = default;

void QtPoster::Post(std::function<void()> task) {
    // Counted before it is posted: the UI thread may run it before postEvent returns.
    waiting_.fetch_add(1, std::memory_order_acq_rel);
    QCoreApplication::postEvent(this, new TaskEvent(std::move(task)));
}

void QtPoster::customEvent(QEvent* event) {
    if (event->type() != TaskEventType()) return;
    // Moved out first: the task may post again or destroy the poster.
    std::function<void()> task = std::move(static_cast<TaskEvent*>(event)->task);
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
    task();
}
