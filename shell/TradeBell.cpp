/*
 * Runs the bell's thread between the library's bell socket and the UI's event loop. Watch sleeps
 * in poll on the socket and on an eventfd that the destructor writes to. A ring sets rung_ and
 * queues Serve, which lowers both flags and calls serve_. Answer may take the ring earlier, but
 * the queued Serve still runs.
 */
#include "shell/TradeBell.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <QMetaObject>

#include "trade/AreaNames.h"
#include "trade/ServiceBell.h"

TTradeBell::TTradeBell(std::function<void()> serve, std::function<void()> answer, QObject* parent)
    : QObject(parent), serve_(std::move(serve)), answer_(std::move(answer)) {
    const int fd = trade::ServiceBell(trade::CanonicalFolder(trade::DataFolder())).Listen();
    if (fd < 0) return;
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ >= 0) {
        // Watch copies fd_ into its poll set, so the field is set before the thread starts.
        fd_ = fd;
        try {
            watcher_ = std::thread([this] { Watch(); });
            return;
        } catch (const std::system_error&) {
            fd_ = -1;
        }
        ::close(stopFd_);
        stopFd_ = -1;
    }
    // Without its thread nobody would hear the bell: the timer serves.
    ::close(fd);
}

void TTradeBell::Watch() {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        if (!trade::ServiceBell::Drain(fd_)) continue;
        rung_.store(true, std::memory_order_release);
        if (!servePosted_.exchange(true, std::memory_order_acq_rel))
            QMetaObject::invokeMethod(this, [this] { Serve(); }, Qt::QueuedConnection);
    }
}

void TTradeBell::Serve() {
    // A ring from now on posts the service again.
    servePosted_.store(false, std::memory_order_release);
    // Lowered before serve_ runs, so a ring during the service stays raised for Answer.
    rung_.store(false, std::memory_order_relaxed);
    serve_();
}

bool TTradeBell::Answer() {
    if (!rung_.exchange(false, std::memory_order_acquire)) return false;
    answer_();
    return true;
}

TTradeBell::~TTradeBell() {
    // The eventfd write wakes poll. The join precedes both closes because the thread still polls
    // those descriptors.
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(stopFd_, &one, sizeof one);
        watcher_.join();
    }
    if (stopFd_ >= 0) ::close(stopFd_);
    if (fd_ >= 0) ::close(fd_);
}
