#pragma once
// A recording fake of the socket calls (ISocket): descriptors are numbers
// handed out in order, the peer's bytes and failures are scripted per call,
// and everything the code under test did is kept for the test to look at.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "net/Socket.h"

namespace testenv {

class FakeSocket final : public ISocket {
public:
    //! One scripted answer of Recv: bytes (handed out as far as the caller's
    //! buffer takes them), or an errno, or the peer's close (neither).
    struct Incoming {
        std::string bytes;
        int error = 0;
    };
    struct ConnectCall {
        int fd;
        std::uint32_t address;
        std::uint16_t port;
    };

    SysResult Create() override;
    SysResult Connect(int fd, std::uint32_t address, std::uint16_t port) override;
    SysResult Send(int fd, const void* bytes, std::size_t n) override;
    SysResult Recv(int fd, void* bytes, std::size_t n) override;
    SysResult Close(int fd) override;
    SysResult PendingError(int fd) override;

    // ---- the script
    int nextFd = 10;
    int createError = 0;                 //!< errno of every Create while set
    std::deque<SysResult> connectAnswers;  //!< front first; empty: {-1, EINPROGRESS}
    int pendingError = 0;                //!< SO_ERROR once the connect has ended
    std::deque<Incoming> incoming;       //!< front first; empty: EAGAIN
    //! Send answers, front first: value caps the bytes taken, error fails the
    //! call. Empty: every byte is taken.
    std::deque<SysResult> sendAnswers;
    std::deque<int> closeErrors;  //!< errno of the next Close calls (0: success)

    //! Queues the peer's bytes for Recv.
    void Receive(const std::string& bytes) { incoming.push_back({bytes, 0}); }
    //! Queues the peer's close (Recv gives 0).
    void ReceiveClose() { incoming.push_back({}); }
    //! Queues a failing Recv.
    void ReceiveError(int error) { incoming.push_back({{}, error}); }

    // ---- what happened
    std::vector<int> created;
    std::vector<ConnectCall> connects;
    std::vector<int> closed;
    std::set<int> open;  //!< created and not closed
    std::string sent;    //!< every byte taken by Send, in order
    int sendCalls = 0;
    int recvCalls = 0;
};

}  // namespace testenv
