#include "platform/qt/QtSocketHookup.h"

QtSocketHookup::QtSocketHookup(QObject* parent) : QObject(parent) {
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
}

QtSocketHookup::~QtSocketHookup() {
    read_.setEnabled(false);
    write_.setEnabled(false);
}

void QtSocketHookup::Watch(int fd, bool read, bool write) {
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
