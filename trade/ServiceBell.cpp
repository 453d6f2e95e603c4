#include "trade/ServiceBell.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include <unistd.h>

#include "trade/AreaNames.h"

namespace trade {

namespace {

// One socket of the process sends every ring: made at the first ring and
// kept, so that a ring costs one system call.
int SenderSocket() {
    static std::atomic<int> sender{-1};
    int fd = sender.load(std::memory_order_acquire);
    if (fd >= 0) return fd;
    const int made = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (made < 0) return -1;
    if (!sender.compare_exchange_strong(fd, made, std::memory_order_acq_rel)) {
        ::close(made);  // another thread made one first
        return fd;
    }
    return made;
}

}  // namespace

ServiceBell::ServiceBell(const std::string& folder) {
    if (folder.empty()) return;
    // The memory objects' name without its "/": a byte 0 first puts it in
    // the abstract namespace.
    const std::string name = MemoryAreaName(folder, "service-bell").substr(1);
    if (name.size() + 1 > sizeof address_.sun_path) return;
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path + 1, name.data(), name.size());
    size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

void ServiceBell::Ring() const {
    if (size_ == 0) return;
    const int fd = SenderSocket();
    if (fd < 0) return;
    const char ring = 1;
    // Nobody there (ECONNREFUSED), the queue full (EAGAIN): the timer serves.
    (void)::sendto(fd, &ring, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address_), size_);
}

int ServiceBell::Listen() const {
    if (size_ == 0) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address_), size_) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ServiceBell::Drain(int fd) {
    bool any = false;
    char bytes[64];
    while (::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT) >= 0) any = true;
    return any;
}

}  // namespace trade
