#include "platform/qt/QtSocketHookup.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

namespace {

// The event type is registered once for the whole program.
QEvent::Type TurnEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

QtSocketHookup::QtSocketHookup(QObject* parent) : QObject(parent) {
    TurnEventType();
    read_.setEnabled(false);
    write_.setEnabled(false);
    timer_.setSingleShot(true);
    connect(&read_, &QSocketNotifier::activated, this, [this] {
        if (watcher_) watcher_->SocketReadable();
    });
    connect(&write_, &QSocketNotifier::activated, this, [this] {
        if (watcher_) watcher_->SocketWritable();
    });
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (watcher_) watcher_->SocketTimer();
    });
    FollowTurns();
}

QtSocketHookup::~QtSocketHookup() {
    read_.setEnabled(false);
    write_.setEnabled(false);
}

void QtSocketHookup::SetWatcher(ISocketWatcher* watcher) {
    watcher_ = watcher;
    FollowTurns();
}

void QtSocketHookup::FollowTurns() {
    if (following_) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher) return;
    following_ = true;
    // Every pass of a loop announces itself with one of the two before it
    // delivers anything: the dispatcher over glib with aboutToBlock when it
    // may wait and awake when it may not, the plain Unix one with awake
    // always.
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &QtSocketHookup::Turn, Qt::DirectConnection);
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &QtSocketHookup::Turn, Qt::DirectConnection);
}

void QtSocketHookup::Turn() {
    if (!watcher_ || !watcher_->TurnBegins()) return;
    // Through the application's notify, as posted events and the notifiers
    // are: what a handler lets escape meets the program's exception boundary.
    QEvent event(TurnEventType());
    QCoreApplication::sendEvent(this, &event);
}

void QtSocketHookup::customEvent(QEvent* event) {
    if (event->type() == TurnEventType() && watcher_) watcher_->LoopTurn();
}

void QtSocketHookup::Watch(int fd, bool read, bool write) {
    FollowTurns();
    for (QSocketNotifier* n : {&read_, &write_}) {
        if (n->socket() != fd) {
            n->setEnabled(false);
            n->setSocket(fd);
        }
    }
    read_.setEnabled(read);
    write_.setEnabled(write);
}

void QtSocketHookup::Unwatch() {
    read_.setEnabled(false);
    write_.setEnabled(false);
    read_.setSocket(-1);
    write_.setSocket(-1);
}

void QtSocketHookup::StartTimer(int ms) { timer_.start(ms); }

void QtSocketHookup::StopTimer() { timer_.stop(); }
