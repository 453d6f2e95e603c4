#pragma once
// The event loop of the connection tests on Qt's hookup.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace nettest {

//! Runs the event loop until `done` holds; the deadline only keeps a broken
//! build from hanging.
inline bool RunUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

}  // namespace nettest
