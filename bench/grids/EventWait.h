#pragma once
// Waiting in the grid benchmarks as the program's own event loop waits: it
// sleeps only until the next event, so a load of thousands of round trips is
// not slowed down by naps between them (QTest::qWait naps 10 ms a turn).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace gridbench {

//! Runs the event loop until `done` holds or `ms` pass (then false).
template <class Done>
bool WaitUntil(Done done, int ms) {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() > ms) loop.quit();
    });
    check.start(2);
    if (!done()) loop.exec();
    return done();
}

//! Runs the event loop for `ms`.
inline void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace gridbench
