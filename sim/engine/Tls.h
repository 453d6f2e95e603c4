#pragma once
// The server's TLS, as the exchange's server speaks it: the first letters
// of a session travel in clear (the session kind, the bare nick, the key
// information and the user's own certificate), then the same socket carries
// TLS. The server proves itself with its certificate, asks for the
// client's and accepts only one its CA issued. The simulator's own code
// (none of the terminal's): a context per server, and per connection an end
// over memory buffers, so that the connection's fault shaping still acts on
// the plaintext stream and the poll loop moves the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

namespace sim {

//! Where the server's keys and certificates lie; TLS is off without a folder.
struct TlsConfig {
    //! Holds the CA's certificate, the server's key and certificate, and
    //! "<nick>.cert" for every user who has keys.
    std::string folder;
    std::string caCertFilename = "ca.cert";
    std::string serverCertFilename = "ts.cert";
    std::string serverKeyFilename = "ts.key.pem";
    //! The library's cipher list; level 0 takes the old 1024-bit keys.
    std::string cipherList = "DEFAULT:@SECLEVEL=0";
    bool Enabled() const { return !folder.empty(); }
};

//! The server's side of every TLS session.
class TlsContext {
public:
    //! Raises std::runtime_error when a key or certificate does not load.
    explicit TlsContext(const TlsConfig& config);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    const TlsConfig& Config() const { return config_; }
    //! The PEM of the user's certificate; empty when the user has none.
    std::string UserCertificate(const std::string& nick) const;
    SSL_CTX* Get() const { return context_; }

private:
    TlsConfig config_;
    SSL_CTX* context_ = nullptr;
};

//! One connection's TLS end: cipher bytes in from the socket and out to it,
//! plaintext through Read and Write.
class TlsEnd {
public:
    explicit TlsEnd(const TlsContext& context);
    ~TlsEnd();
    TlsEnd(const TlsEnd&) = delete;
    TlsEnd& operator=(const TlsEnd&) = delete;

    //! Cipher bytes received from the socket.
    void Feed(std::string_view cipher);
    enum class Step { Waiting, Done, Failed };
    //! Moves the handshake on with what has been fed.
    Step Handshake();
    bool Established() const { return established_; }
    //! Appends the plaintext that is there; false when the session failed
    //! or the peer ended it.
    bool Read(std::string& plain);
    //! Encrypts the plaintext for the socket; false when the session failed.
    bool Write(std::string_view plain);
    //! Cipher bytes waiting for the socket.
    std::size_t Waiting() const { return out_.size() - outStart_; }
    //! Sends what the socket takes of the waiting cipher bytes: 1 all sent,
    //! 0 the socket is full, -1 failed (errno set).
    int SendTo(int fd);
    //! The common name of the client's certificate.
    std::string PeerCommonName() const;
    //! Why the session failed (the library's errors).
    const std::string& Error() const { return error_; }

private:
    void Drain();
    void Fail();

    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;   // the socket's bytes for the library (owned by ssl_)
    BIO* outBio_ = nullptr;  // the library's bytes for the socket (owned by ssl_)
    std::string out_;
    std::size_t outStart_ = 0;
    bool established_ = false;
    std::string error_;
};

//! Letter 30: the key information (1: the user has keys) and the file
//! names of the CA's and the server's certificates.
std::string KeyInfoLetter(std::uint8_t keyInfo, const std::string& caCertFilename,
                          const std::string& serverCertFilename);
//! Letter 23/10 with status 2: a certificate as a file image (no folder,
//! its name, its bytes).
std::string CertificateLetter(const std::string& name, const std::string& pem);

}  // namespace sim
