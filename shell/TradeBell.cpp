#include "shell/TradeBell.h"

#include <unistd.h>

#include <QSocketNotifier>

#include "trade/AreaNames.h"
#include "trade/ServiceBell.h"

TTradeBell::TTradeBell(std::function<void()> serve, QObject* parent) : QObject(parent), serve_(std::move(serve)) {
    fd_ = trade::ServiceBell(trade::CanonicalFolder(trade::DataFolder())).Listen();
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (trade::ServiceBell::Drain(fd_)) serve_();
    });
}

TTradeBell::~TTradeBell() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}
