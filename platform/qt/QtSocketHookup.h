#pragma once
// ISocketHookup over Qt's event loop: a read and a write QSocketNotifier on
// the watched descriptor and a single-shot QTimer, all on the UI thread; the
// turns of the loop come from the thread's event dispatcher, which announces
// each pass of every loop (nested ones too) before it delivers anything.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/EventHookup.h"

class QtSocketHookup final : public QObject, public ISocketHookup {
    Q_OBJECT
public:
    explicit QtSocketHookup(QObject* parent = nullptr);
    ~QtSocketHookup() override;

    void SetWatcher(ISocketWatcher* watcher) override;
    void Watch(int fd, bool read, bool write) override;
    void Unwatch() override;
    void StartTimer(int ms) override;
    void StopTimer() override;

protected:
    void customEvent(QEvent* event) override;

private:
    //! Follows the turns of the loop of this thread's dispatcher, once there is one.
    void FollowTurns();
    void Turn();

    ISocketWatcher* watcher_ = nullptr;
    // Made once and moved between descriptors, so that none is ever deleted
    // from inside its own signal.
    QSocketNotifier read_{QSocketNotifier::Read};
    QSocketNotifier write_{QSocketNotifier::Write};
    QTimer timer_;
    bool following_ = false;
};
