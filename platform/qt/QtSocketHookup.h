#pragma once
// ISocketHookup over Qt's event loop: a read and a write QSocketNotifier on
// the watched descriptor and a single-shot QTimer, all on the UI thread.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/EventHookup.h"

class QtSocketHookup final : public QObject, public ISocketHookup {
    Q_OBJECT
public:
    explicit QtSocketHookup(QObject* parent = nullptr);
    ~QtSocketHookup() override;

    void SetWatcher(ISocketWatcher* watcher) override { watcher_ = watcher; }
    void Watch(int fd, bool read, bool write) override;
    void Unwatch() override;
    void StartTimer(int ms) override;
    void StopTimer() override;

private:
    ISocketWatcher* watcher_ = nullptr;
    // Made once and moved between descriptors, so that none is ever deleted
    // from inside its own signal.
    QSocketNotifier read_{QSocketNotifier::Read};
    QSocketNotifier write_{QSocketNotifier::Write};
    QTimer timer_;
};
