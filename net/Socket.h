#pragma once
// The system's socket calls, behind a seam so that connection handling runs
// over a recording fake in tests. Each call returns its result together with
// the errno saved right after the call failed: logging or anything else
// between the failure and its report cannot change it.
#include <cstddef>
#include <cstdint>

//! The outcome of one socket call.
struct SysResult {
    long value = 0;  //!< the call's result; negative when it failed
    int error = 0;   //!< errno of a failed call, 0 otherwise
    bool Failed() const { return value < 0; }
};

//! IPv4 stream sockets that never block. Addresses and ports are in host
//! byte order (127.0.0.1 is 0x7F000001).
class ISocket {
public:
    virtual ~ISocket() = default;
    //! A new non-blocking TCP socket (close-on-exec, TCP_NODELAY); value is
    //! its descriptor.
    virtual SysResult Create() = 0;
    //! Starts connecting. value 0: connected at once; error EINPROGRESS: under
    //! way, the descriptor turns writable when it ends; any other error: failed.
    virtual SysResult Connect(int fd, std::uint32_t address, std::uint16_t port) = 0;
    //! Sends what the socket takes now (never raises SIGPIPE); value is the
    //! count taken. error EAGAIN: nothing fits now.
    virtual SysResult Send(int fd, const void* bytes, std::size_t n) = 0;
    //! Reads what is there; value 0 when the peer has closed. error EAGAIN:
    //! nothing to read now.
    virtual SysResult Recv(int fd, void* bytes, std::size_t n) = 0;
    //! Closes the descriptor. The system frees it even when this fails, so
    //! the caller forgets it either way.
    virtual SysResult Close(int fd) = 0;
    //! The outcome of a connect that was under way: value is the socket's
    //! pending error (SO_ERROR, an errno; 0 means connected).
    virtual SysResult PendingError(int fd) = 0;
};
