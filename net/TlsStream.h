#pragma once
// TlsStream: the connection's bytes through a TLS session over the
// connected socket (Tssl_client). The session is set up when the stream is
// made; its handshake moves on with the socket's readiness; a failure of the
// session raises SSLException.
//
//   auto tls = std::make_unique<TlsStream>(SslSetup{socket, fd, nick, ...});
//   while (tls->Handshake().kind != StreamResult::Done) ... wait for the socket ...
#include <utility>

#include "net/ByteStream.h"
#include "net/SslClient.h"

class TlsStream final : public IByteStream {
public:
    //! Sets the session up (see Tssl_client); raises SSLException.
    explicit TlsStream(SslSetup setup) : session_(std::move(setup)) {}

    //! The session the bytes go through.
    const Tssl_client& Session() const { return session_; }

    bool HandshakeDone() const override { return session_.HandshakeDone(); }
    StreamResult Handshake() override;
    //! Reads whatever the session has decrypted: a record's bytes may be
    //! held in the session, so every read asks to be followed by another.
    StreamResult Read(std::uint8_t* bytes, std::size_t n) override;
    StreamResult Write(const std::uint8_t* bytes, std::size_t n) override;
    std::size_t Pending() const override { return session_.Pending(); }
    SslFailure Failure() const override { return session_.Failure(); }

private:
    //! The session waits for the peer or for the socket to take bytes.
    StreamResult Waiting() const;

    Tssl_client session_;
};
