#include "sim/engine/IoLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// Right after traffic the terminal's next letter is usually a few
// microseconds away (it answers every refresh letter at once): looking
// again for this long spares the thread going to sleep and being woken,
// which costs more than the wait itself. Idle, the loop just sleeps.
constexpr auto kStayAwake = std::chrono::microseconds(100);

std::string SysError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

IoLoop::IoLoop() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error(SysError("eventfd"));
}

IoLoop::~IoLoop() {
    CloseListeners();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::uint16_t IoLoop::Listen(const std::string& host, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(SysError("socket"));
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        ::close(fd);
        throw std::runtime_error("not an IPv4 address: " + host);
    }
    // The server speaks first, so a connection the backlog dropped would
    // wait for ever on the terminal's side: take all the system allows.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd, SOMAXCONN) < 0) {
        const std::string e = SysError("bind/listen");
        ::close(fd);
        throw std::runtime_error(e + " (" + host + ":" + std::to_string(port) + ")");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    listeners_.push_back(fd);
    return ntohs(addr.sin_port);
}

void IoLoop::CloseListeners() {
    for (int fd : listeners_) ::close(fd);
    listeners_.clear();
}

void IoLoop::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

const std::vector<IoLoop::Ready>& IoLoop::Wait(const std::vector<Watch>& watch, int maxWaitMs,
                                               const std::function<void(int fd)>& accepted) {
    fds_.clear();
    ready_.clear();
    fds_.push_back({wakeFd_, POLLIN, 0});
    for (int l : listeners_) fds_.push_back({l, POLLIN, 0});
    for (const Watch& w : watch) fds_.push_back({w.fd, static_cast<short>(POLLIN | (w.write ? POLLOUT : 0)), 0});
    int wait = maxWaitMs;
    if (!timers_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timers_.begin()->first - Clock::now());
        wait = std::max(0, std::min<int>(wait, static_cast<int>(left.count()) + 1));
    }
    int n = 0;
    if (active_ && wait > 0) {
        const auto until = Clock::now() + kStayAwake;
        do {
            n = ::poll(fds_.data(), fds_.size(), 0);
        } while (n == 0 && Clock::now() < until);
    }
    if (n == 0) n = ::poll(fds_.data(), fds_.size(), wait);
    active_ = n > 0;
    if (n <= 0) return ready_;
    if (fds_[0].revents) {
        std::uint64_t v;
        while (::read(wakeFd_, &v, sizeof v) > 0) {
        }
    }
    // A listener added by a callback below is not in this turn's list.
    const std::size_t listeners = listeners_.size();
    for (std::size_t i = 0; i < listeners; ++i)
        if (fds_[1 + i].revents & POLLIN) Accept(listeners_[i], accepted);
    const std::size_t base = 1 + listeners;
    for (std::size_t i = 0; i < watch.size(); ++i)
        if (fds_[base + i].revents) ready_.push_back({watch[i].id, fds_[base + i].revents});
    return ready_;
}

void IoLoop::Accept(int listener, const std::function<void(int fd)>& accepted) {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        accepted(fd);
    }
}

void IoLoop::After(int ms, std::function<void()> fn) {
    timers_.emplace(Clock::now() + std::chrono::milliseconds(ms), std::move(fn));
}

void IoLoop::RunTimers() {
    if (timers_.empty()) return;
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        auto fn = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        fn();
    }
}

}  // namespace sim
