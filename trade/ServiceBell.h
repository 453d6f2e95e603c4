#pragma once
// The terminal's doorbell. An outside program that posts a request or asks
// the terminal a question rings it: one datagram to a socket that the
// terminal's event loop watches, so that the terminal serves the library's
// queues at once instead of at its next timer tick. The socket lives in the
// abstract namespace (nothing is left on disk) under a name made from the
// library's folder, as the memory areas are, so that programs reach the
// terminal of their own folder.
//
// A ring is only a hint: with nobody listening, or the socket's queue full,
// it is lost and the terminal's timer serves the request as before; a ring
// of a stranger only makes the terminal look at its queues.
#include <string>

#include <sys/socket.h>
#include <sys/un.h>

namespace trade {

class ServiceBell {
public:
    //! Rings nobody.
    ServiceBell() = default;
    //! The bell of a canonical folder (trade::CanonicalFolder).
    explicit ServiceBell(const std::string& folder);

    //! One datagram to the listener, if there is one; never blocks, never
    //! raises a signal, never fails visibly.
    void Ring() const;
    //! The terminal's end: a socket bound to the bell, non-blocking and
    //! closed on exec; -1 when it cannot be had (another terminal of the
    //! folder holds it).
    int Listen() const;
    //! Reads what a listening socket holds; false when it held nothing.
    static bool Drain(int fd);

private:
    sockaddr_un address_{};
    socklen_t size_ = 0;
};

}  // namespace trade
