#include "shell/TradeBell.h"

#include <unistd.h>

#include <QSocketNotifier>

#include "trade/AreaNames.h"
#include "trade/ServiceBell.h"

TTradeBell::TTradeBell(std::function<void()> serve, std::function<void()> answer, QObject* parent)
    : QObject(parent), serve_(std::move(serve)), answer_(std::move(answer)) {
    fd_ = trade::ServiceBell(trade::CanonicalFolder(trade::DataFolder())).Listen();
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (trade::ServiceBell::Drain(fd_)) serve_();
    });
}

bool TTradeBell::AnswerIfRung() {
    if (fd_ < 0 || !trade::ServiceBell::Drain(fd_)) return false;
    answer_();
    // The rings are read: the notifier will not tell of them, the rest of
    // the service runs at the next turn.
    QMetaObject::invokeMethod(this, [this] { serve_(); }, Qt::QueuedConnection);
    return true;
}

TTradeBell::~TTradeBell() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}
