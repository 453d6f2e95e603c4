#pragma once
// Tssl_client: one TLS client session over the connected socket. The first
// letters of a session travel in clear; once the server has handed the user
// the certificate, the same socket carries TLS: the client proves itself
// with its certificate and private key, checks the server's certificate
// against the CA's, and sends "-handshake-" as the first application data,
// which is what starts the handshake. Nothing here blocks: the socket stays
// non-blocking, the handshake moves on with every readiness event of the
// socket (Handshake), and Read and Write answer SslWouldBlock when the
// library has to wait for the peer.
//
// The server must be the trading server: its chain must lead to the CA,
// and its certificate must be the trading server's certificate the
// terminal holds, or, while it holds none, must name the server the user
// connects to (SslServer). A server that is not is refused in the
// handshake, before the user's certificate or a byte of the session reaches
// it, and the refusal says why (Failure).
//
// The session log "<Protocol>/<nick>.sess" records each session: its begin,
// what the handshake agreed, the library's failures, the byte totals and
// its end. It never holds the session's secrets.
//
//   Tssl_client ssl({socket, fd, nick, passphrase, files, settings});
//   while (!ssl.Handshake()) ... wait for the socket (WantsWrite) ...
//   ssl.Write(frame, n);  ssl.Read(buffer, size);
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <openssl/types.h>

#include "net/KeyFiles.h"
#include "net/Socket.h"
#include "net/SslFailure.h"

//! The TLS settings of the connection. None of them turns the checks of the
//! server off. The exchange's keys are 1024-bit RSA and its CA signs
//! certificates with MD5: those certificates (and only they) pass below the
//! cipher list's security level, whatever the level; everything else the
//! session agrees on keeps to it.
struct SslSettings {
    //! The library's cipher list with its security level.
    std::string cipherList = "DEFAULT:@SECLEVEL=2";
    //! The lowest and highest protocol ("TLSv1", "TLSv1.1", "TLSv1.2",
    //! "TLSv1.3"); an empty highest: as high as the library goes. An
    //! exchange whose server speaks only TLS 1.0 needs "TLSv1" here.
    std::string minProtocol = "TLSv1.2";
    std::string maxProtocol;
    //! The name the server's certificate must carry while the terminal
    //! holds no certificate of the trading server; empty: the host the
    //! connection was made to.
    std::string serverName;
    //! How long the handshake may take before the session is given up.
    int handshakeWaitMs = 30000;
};

//! Who the server must be.
struct SslServer {
    //! The name its certificate must carry (in its subject's common name or
    //! its alternative names: a host name or an IP address).
    std::string name;
    //! The trading server's certificate (PEM) the terminal holds; when not
    //! empty, the server must present exactly this certificate and the name
    //! is not looked at.
    std::string certificate;
};

//! A protocol text of SslSettings as the library's version number; 0 for
//! an empty text; -1 for a text it does not know.
int SslProtocolVersion(const std::string& text);

//! The files of one session.
struct SslFiles {
    std::string certificate;  //!< the user's certificate (PEM)
    std::string key;          //!< the user's encrypted key file, wiped once loaded
    std::string caFile;       //!< the CA certificate the server's must lead to
    std::string caFolder;     //!< a folder of further CA certificates; may be empty
    std::string sessionLog;   //!< appended to; created 0600
};

//! What a session is made of.
struct SslSetup {
    ISocket& socket;
    int fd;
    std::string nick;
    SecretBytes passphrase;  //!< the key file's passphrase (KeyPassphrase)
    SslFiles files;
    SslSettings settings;
    SslServer server;
};

class Tssl_client {
public:
    //! Read and Write's answer when the library waits for the peer.
    static constexpr int SslWouldBlock = -777;
    //! The first application data of every session, without a length word.
    static constexpr char HandshakeMarker[] = "-handshake-";

    //! Sets the session up (the library's context, the user's certificate
    //! and key, the CA) without touching the network. The key file is wiped
    //! on every way out. A failure of the certificate, the key or the CA
    //! shows that step's box; every failure raises SSLException.
    explicit Tssl_client(SslSetup setup);
    ~Tssl_client();
    Tssl_client(const Tssl_client&) = delete;
    Tssl_client& operator=(const Tssl_client&) = delete;

    //! Moves the handshake on by writing the marker; true once the marker
    //! is through (the summary is then in the session log). Raises
    //! SSLException when the handshake fails.
    bool Handshake();
    bool HandshakeDone() const { return markerSent_ == MarkerSize; }
    //! The server has sent application data over the session: it took the
    //! user's certificate and the session stands (under TLS 1.3 the client's
    //! side of the handshake ends before the server has judged it).
    bool Established() const { return established_; }

    //! SSL_read and SSL_write: the count, or SslWouldBlock; raises
    //! SSLException (SSLcheck) when the session has failed or the peer closed it.
    int Read(void* buffer, int length);
    int Write(const void* buffer, int length);
    //! The last SslWouldBlock waits for the socket to take bytes (else to bring some).
    bool WantsWrite() const { return wantsWrite_; }
    //! Decrypted bytes the library holds that no socket event will announce.
    std::size_t Pending() const;

    //! The user's private key as loaded for the session (the signer takes it).
    EVP_PKEY* PrivateKey() const { return key_.get(); }
    //! The server's certificate (PEM) once the handshake has checked it.
    std::string PeerCertificate() const;
    //! Why the session failed; kind None while it has not.
    const SslFailure& Failure() const { return failure_; }

private:
    static constexpr std::size_t MarkerSize = sizeof HandshakeMarker - 1;

    void Setup();
    void Release() noexcept;
    void LoadCertificate();
    void LoadPrivateKey();
    void LoadCa();
    void Attach();
    void Check(int result);
    //! Check with the error already taken: code from SSL_get_error, saved
    //! the errno of the failed call.
    void Report(int code, int saved);
    void Summary();
    //! Sets failure_ for a failure of the library's (code of SSL_get_error),
    //! before its error queue is printed.
    void Classify(int code);
    //! What a library reason says of a handshake that failed.
    SslFailure HandshakeRefusal(int reason) const;
    //! The protocol range lets the handshake reach TLS 1.3.
    bool OffersTls13() const;
    //! The server's certificate is the trading server's (the held one, or
    //! one that names the server); otherwise refusal_ says why.
    bool AcceptServer(X509* cert);
    static int VerifyServer(int ok, X509_STORE_CTX* store);
    void Log(const std::string& text);
    void LogTime(const std::string& text);

    SslSetup setup_;
    std::pair<ISocket*, int> socketEnd_;  // what the socket BIO calls
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    BIO* sessionLog_ = nullptr;
    BIO* socketBio_ = nullptr;  // owned by ssl_ once attached
    PKeyPtr key_;
    std::size_t markerSent_ = 0;
    bool established_ = false;
    bool wantsWrite_ = false;
    // Why the server's certificate was not taken as the trading server's.
    std::string refusal_;
    SslFailure failure_;
};

//! The box of a set-up failure: the Russian text with LangRus, else the
//! English one; `append` adds the exception's message.
void SslErrorBox(const std::string& message, const std::string& russian, const std::string& english, bool append);
