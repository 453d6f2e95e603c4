#include "net/PosixSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

SysResult Done(long value) {
    if (value >= 0) return {value, 0};
    return {value, errno};
}

// Repeats a call that a signal interrupted.
template <class F>
long Retried(F call) {
    long r;
    do r = call();
    while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

PosixSocket::PosixSocket() { IgnoreBrokenPipeSignal(); }

SysResult PosixSocket::Create() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return Done(fd);
    // Frames are small and written in batches: never hold one back waiting
    // for an acknowledgement.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return {fd, 0};
}

SysResult PosixSocket::Connect(int fd, std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    const int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // An interrupted connect goes on by itself, as one under way does.
    if (r < 0 && errno == EINTR) return {-1, EINPROGRESS};
    return Done(r);
}

SysResult PosixSocket::Send(int fd, const void* bytes, std::size_t n) {
    return Done(Retried([&] { return ::send(fd, bytes, n, MSG_NOSIGNAL); }));
}

SysResult PosixSocket::Recv(int fd, void* bytes, std::size_t n) {
    return Done(Retried([&] { return ::recv(fd, bytes, n, 0); }));
}

SysResult PosixSocket::Close(int fd) {
    const int r = ::close(fd);
    // Linux has released the descriptor when close is interrupted; trying
    // again could close a number that another thread has just been given.
    if (r < 0 && errno == EINTR) return {0, 0};
    return Done(r);
}

SysResult PosixSocket::PendingError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0) return Done(-1);
    return {error, 0};
}
