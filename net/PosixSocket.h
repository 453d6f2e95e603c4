#pragma once
// The system's sockets (ISocket over POSIX calls).
#include "net/Socket.h"

//! Makes a write to a socket whose peer has gone an error (EPIPE) instead of
//! a signal that ends the process. The program's main calls it at start-up;
//! PosixSocket calls it too, as a library's own socket writes (OpenSSL's)
//! cannot pass MSG_NOSIGNAL. Safe to call more than once.
void IgnoreBrokenPipeSignal();

//! ISocket over socket(2) and friends; calls interrupted by a signal are
//! retried and never reported.
class PosixSocket final : public ISocket {
public:
    PosixSocket();
    SysResult Create() override;
    SysResult Connect(int fd, std::uint32_t address, std::uint16_t port) override;
    SysResult Send(int fd, const void* bytes, std::size_t n) override;
    SysResult Recv(int fd, void* bytes, std::size_t n) override;
    SysResult Close(int fd) override;
    SysResult PendingError(int fd) override;
};
