#pragma once
// IByteStream: what the connection's frames travel through once the socket
// is connected. At first that is the socket itself (PlainStream); when the
// server has handed the user the certificate, a TLS session over the same
// socket takes its place (TlsStream). The stream only moves bytes and says
// why it could not; the buffering, the frames and the socket's readiness
// stay with TSock, which thus runs the same code in clear and over TLS.
//
// Nothing here blocks. The socket's own outcomes (nothing to read now, the
// peer closed, a failed call) come back in StreamResult; a failure of the
// session a stream carries raises SSLException, whose construction has
// written it to the log. Destroying a stream ends it (a session writes its
// end into its log); the socket stays open, since it is the connection's.
//
//   PlainStream plain(socket, fd);
//   const StreamResult r = plain.Read(buffer, sizeof buffer);
//   if (r.kind == StreamResult::Done) ... r.count bytes arrived ...
#include <cstddef>
#include <cstdint>

#include "net/Socket.h"
#include "net/SslFailure.h"

//! What one call of a stream came to.
struct StreamResult {
    enum Kind {
        Done,        //!< `count` bytes moved (the handshake: it is through)
        WouldBlock,  //!< nothing moves until the socket is ready
        Closed,      //!< a read: the peer has closed the connection
        Failed,      //!< the socket call failed with `error`
    };
    Kind kind = Done;
    std::size_t count = 0;
    //! WouldBlock: the stream waits for the socket to take bytes; otherwise
    //! for it to bring some.
    bool wantsWrite = false;
    //! Done (a read): the stream may hold further bytes that no event of the
    //! socket will announce, so the reader reads again at once.
    bool more = false;
    //! Failed: the errno of the socket call.
    int error = 0;
};

class IByteStream {
public:
    virtual ~IByteStream() = default;
    //! The stream carries data (a session's handshake is through).
    virtual bool HandshakeDone() const = 0;
    //! Moves the handshake on: Done once it is through, else WouldBlock.
    virtual StreamResult Handshake() = 0;
    virtual StreamResult Read(std::uint8_t* bytes, std::size_t n) = 0;
    //! Takes what fits now; the rest waits for the next call.
    virtual StreamResult Write(const std::uint8_t* bytes, std::size_t n) = 0;
    //! Bytes the stream holds that no event of the socket will announce.
    virtual std::size_t Pending() const = 0;
    //! Why the stream's session failed; kind None while it has not.
    virtual SslFailure Failure() const = 0;
};

//! The connected socket itself: bytes go as they are.
class PlainStream final : public IByteStream {
public:
    PlainStream(ISocket& socket, int fd) : socket_(socket), fd_(fd) {}

    bool HandshakeDone() const override { return true; }
    StreamResult Handshake() override { return {}; }
    StreamResult Read(std::uint8_t* bytes, std::size_t n) override;
    StreamResult Write(const std::uint8_t* bytes, std::size_t n) override;
    std::size_t Pending() const override { return 0; }
    SslFailure Failure() const override { return {}; }

private:
    ISocket& socket_;
    int fd_;
};
