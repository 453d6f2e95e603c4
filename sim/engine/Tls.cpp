/*
 * Runs TLS over memory buffers, apart from the socket. The context loads keys and certificates
 * once and serves as the base for the sessions. In a session, received bytes go in through Feed
 * and are worked on by Handshake or Read; what the library wants to send is collected by Drain and
 * leaves through SendTo. Read and Write refuse to work until Handshake has answered Done. Two
 * helpers build the letters about keys and certificates.
 */
#include "sim/engine/Tls.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "sim/engine/Protocol.h"
#include "sim/engine/Wire.h"

namespace sim {

namespace {

// Takes the entries off the library's error queue as it reads them, so a second call right after
// gives an empty text.
std::string Errors() {
    std::string text;
    char line[256];
    while (const unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, line, sizeof line);
        if (!text.empty()) text += "; ";
        text += line;
    }
    return text;
}

[[noreturn]] void Refuse(const std::string& what) { throw std::runtime_error("TLS: " + what + ": " + Errors()); }

// A file that cannot be opened gives the same empty text as an empty one.
std::string ReadFile(const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "rb");
    if (!bio) return {};
    std::string text;
    char buffer[4096];
    for (int n; (n = BIO_read(bio, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    BIO_free(bio);
    return text;
}

}  // namespace

TlsContext::TlsContext(const TlsConfig& config) : config_(config) {
    if (!config_.folder.empty() && config_.folder.back() != '/') config_.folder += '/';
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_) Refuse("no context");
    // The terminal's old library speaks TLS 1.0 with 1024-bit keys and MD5.
    SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
    // SSL_write may accept just part of the data, which is why Write loops, and a repeated write
    // may come from a different address.
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_cipher_list(context_, config_.cipherList.c_str()) != 1) Refuse("cipher list");
    const std::string dir = config_.folder;
    if (SSL_CTX_use_certificate_chain_file(context_, (dir + config_.serverCertFilename).c_str()) != 1)
        Refuse("server certificate " + dir + config_.serverCertFilename);
    // The check compares the key with the certificate loaded just before, so the certificate has
    // to come first.
    if (SSL_CTX_use_PrivateKey_file(context_, (dir + config_.serverKeyFilename).c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context_) != 1)
        Refuse("server key " + dir + config_.serverKeyFilename);
    const std::string ca = dir + config_.caCertFilename;
    if (SSL_CTX_load_verify_locations(context_, ca.c_str(), nullptr) != 1) Refuse("CA certificate " + ca);
    // The client must prove itself with a certificate of our CA.
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    // The names tell the client which issuers are accepted; the check itself uses the locations
    // loaded above. The context takes ownership of the list.
    if (STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(ca.c_str())) SSL_CTX_set_client_CA_list(context_, names);
}

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

std::string TlsContext::UserCertificate(const std::string& nick) const {
    // A nick is a bare name; anything else never names a file of ours.
    if (nick.empty() || nick.find_first_of("/\\:") != std::string::npos || nick == "." || nick == "..") return {};
    // With folder "keys/" and nick "mm1" this reads "keys/mm1.cert".
    return ReadFile(config_.folder + nick + ".cert");
}

TlsEnd::TlsEnd(const TlsContext& context) {
    ssl_ = SSL_new(context.Get());
    in_ = BIO_new(BIO_s_mem());
    outBio_ = BIO_new(BIO_s_mem());
    // The constructor reports failure through Error() instead of throwing. With ssl_ null,
    // Handshake answers Failed, and Read and Write answer false.
    if (!ssl_ || !in_ || !outBio_) {
        BIO_free(in_);
        BIO_free(outBio_);
        SSL_free(ssl_);
        ssl_ = nullptr;
        in_ = outBio_ = nullptr;
        error_ = "no session: " + Errors();
        return;
    }
    // An empty input buffer means "wait for the socket", not the end.
    BIO_set_mem_eof_return(in_, -1);
    // From here on the session owns both buffers, so the destructor frees just the session.
    SSL_set_bio(ssl_, in_, outBio_);
    SSL_set_accept_state(ssl_);
}

TlsEnd::~TlsEnd() { SSL_free(ssl_); }

void TlsEnd::Feed(std::string_view cipher) {
    if (in_ && !cipher.empty()) BIO_write(in_, cipher.data(), static_cast<int>(cipher.size()));
}

TlsEnd::Step TlsEnd::Handshake() {
    if (!ssl_) return Step::Failed;
    if (established_) return Step::Done;
    // SSL_get_error also looks at the thread's error queue, where an entry left by an earlier
    // call, such as a certificate file that did not open, could turn a plain wait into a failure.
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_);
    // Drained before the result is judged, so that handshake replies, and an alert on failure,
    // reach the outgoing bytes in either case.
    Drain();
    if (r == 1) {
        established_ = true;
        return Step::Done;
    }
    const int e = SSL_get_error(ssl_, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return Step::Waiting;
    Fail();
    return Step::Failed;
}

// Reads until the library has no more, so true may come with nothing appended. False may come
// after plaintext was appended in the same call; the caller should use that before closing.
bool TlsEnd::Read(std::string& plain) {
    if (!ssl_ || !established_) return false;
    char buffer[16384];
    for (;;) {
        ERR_clear_error();
        const int n = SSL_read(ssl_, buffer, sizeof buffer);
        if (n > 0) {
            plain.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        const int e = SSL_get_error(ssl_, n);
        // Reading can also produce bytes for the peer, such as alerts or protocol replies.
        Drain();
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return true;
        if (e == SSL_ERROR_ZERO_RETURN) {
            error_ = "closed by the peer";
            return false;
        }
        Fail();
        return false;
    }
}

bool TlsEnd::Write(std::string_view plain) {
    if (!ssl_ || !established_) return false;
    while (!plain.empty()) {
        ERR_clear_error();
        // SSL_write takes its length as an int, hence the cap. The output buffer is memory that
        // grows, so a full socket is not felt here and a result of 0 or less counts as failure.
        const int n = SSL_write(ssl_, plain.data(), static_cast<int>(std::min<std::size_t>(plain.size(), 1u << 30)));
        if (n <= 0) {
            Fail();
            return false;
        }
        plain.remove_prefix(static_cast<std::size_t>(n));
    }
    Drain();
    return true;
}

// Appends behind bytes still unsent, which keeps the cipher stream in order.
void TlsEnd::Drain() {
    char buffer[16384];
    for (int n; (n = BIO_read(outBio_, buffer, sizeof buffer)) > 0;) out_.append(buffer, static_cast<std::size_t>(n));
}

int TlsEnd::SendTo(int fd) {
    while (outStart_ < out_.size()) {
        // The flags make a broken connection return an error instead of raising SIGPIPE, and keep
        // the call from blocking whatever mode the socket is in.
        const ssize_t s = ::send(fd, out_.data() + outStart_, out_.size() - outStart_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (s < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
        // Moves a mark instead of erasing from the front: if 6000 of 10000 bytes are taken,
        // Waiting() gives 4000 and the next call goes on from there. The buffer is emptied once
        // all has been sent.
        outStart_ += static_cast<std::size_t>(s);
    }
    out_.clear();
    outStart_ = 0;
    return 1;
}

std::string TlsEnd::PeerCommonName() const {
    X509* peer = ssl_ ? SSL_get0_peer_certificate(ssl_) : nullptr;
    if (!peer) return {};
    // Zeroed, so a certificate without a common name gives an empty text; a name longer than 255
    // bytes is cut.
    char name[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, name, sizeof name);
    return name;
}

void TlsEnd::Fail() {
    const std::string errors = Errors();
    // A session can fail without an entry in the error queue, for instance when the stream breaks
    // off, so a fixed text stands in.
    error_ = errors.empty() ? "the session failed" : errors;
}

std::string KeyInfoLetter(std::uint8_t keyInfo, const std::string& caCertFilename,
                          const std::string& serverCertFilename) {
    return Writer().Char(kKeyInfo).Char(keyInfo).Text(caCertFilename).Text(serverCertFilename).Body();
}

std::string CertificateLetter(const std::string& name, const std::string& pem) {
    constexpr std::uint8_t kCertificate = 10;
    return Writer().Char(kFile).Char(kCertificate).Long(2).Text("").Text(name).Blob(pem).Body();
}

}  // namespace sim
