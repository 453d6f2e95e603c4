#include "net/SslClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/CryptoStartup.h"

// ---- the socket under the session

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// The library's reads and writes go through the connection's own socket
// calls, so the session runs over the fakes in tests as the socket does.
int SocketBioWrite(BIO* bio, const char* bytes, int n) {
    auto* end = static_cast<const std::pair<ISocket*, int>*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const SysResult r = end->first->Send(end->second, bytes, static_cast<std::size_t>(n));
    if (!r.Failed()) return static_cast<int>(r.value);
    if (WouldBlock(r.error)) BIO_set_retry_write(bio);
    errno = r.error;
    return -1;
}

int SocketBioRead(BIO* bio, char* bytes, int n) {
    auto* end = static_cast<const std::pair<ISocket*, int>*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const SysResult r = end->first->Recv(end->second, bytes, static_cast<std::size_t>(n));
    if (!r.Failed()) return static_cast<int>(r.value);
    if (WouldBlock(r.error)) BIO_set_retry_read(bio);
    errno = r.error;
    return -1;
}

long SocketBioCtrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketBioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketBioMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "connection socket");
        if (m) {
            BIO_meth_set_write(m, SocketBioWrite);
            BIO_meth_set_read(m, SocketBioRead);
            BIO_meth_set_ctrl(m, SocketBioCtrl);
            BIO_meth_set_create(m, SocketBioCreate);
        }
        return m;
    }();
    return method;
}

std::string Format(const char* format, long value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string NameLine(X509_NAME* name) {
    char* text = X509_NAME_oneline(name, nullptr, 0);
    std::string line = text ? text : "";
    OPENSSL_free(text);
    return line;
}

// The library's printout of the session, without what would let anyone
// who reads the log decrypt a capture of the session.
std::string SessionPrintout(SSL_SESSION* session) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    if (session) SSL_SESSION_print(bio, session);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::istringstream lines(n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string());
    BIO_free(bio);
    std::string kept, line;
    while (std::getline(lines, line)) {
        if (line.rfind("    Master-Key:", 0) == 0 || line.rfind("    Resumption PSK:", 0) == 0) continue;
        kept += line + "\n";
    }
    return kept;
}

}  // namespace

int SslProtocolVersion(const std::string& text) {
    if (text.empty()) return 0;
    static const std::pair<const char*, int> known[] = {
        {"TLSv1", TLS1_VERSION}, {"TLSv1.1", TLS1_1_VERSION}, {"TLSv1.2", TLS1_2_VERSION}, {"TLSv1.3", TLS1_3_VERSION}};
    for (const auto& [name, version] : known)
        if (text == name) return version;
    return -1;
}

void SslErrorBox(const std::string& message, const std::string& russian, const std::string& english, bool append) {
    const std::string text = (LangRus == 1 ? russian : english) + (append ? message : std::string());
    MsgBox(text, Lang("Сообщение", "Message"));
}

// ---- set-up

Tssl_client::Tssl_client(SslSetup setup) : setup_(std::move(setup)), socketEnd_{&setup_.socket, setup_.fd} {
    WriteLog(CryptoVersionLine());
    try {
        Setup();
    } catch (...) {
        Release();
        throw;
    }
}

Tssl_client::~Tssl_client() {
    if (sessionLog_) {
        Log(Format("Total has read    %ld bytes per session\n",
                   static_cast<long>(socketBio_ ? BIO_number_read(socketBio_) : 0)));
        Log(Format("Total has written %ld bytes per session\n\n",
                   static_cast<long>(socketBio_ ? BIO_number_written(socketBio_) : 0)));
        Log(NowText() + " --- end session ----------------------------------------------------\n\n");
    }
    Release();
}

void Tssl_client::Release() noexcept {
    // The socket itself stays open: it is the connection's.
    if (ssl_) SSL_free(ssl_);  // frees the socket BIO with it
    else if (socketBio_) BIO_free(socketBio_);
    ssl_ = nullptr;
    socketBio_ = nullptr;
    if (context_) SSL_CTX_free(context_);
    context_ = nullptr;
    if (sessionLog_) BIO_free(sessionLog_);
    sessionLog_ = nullptr;
    setup_.passphrase.clear();
}

void Tssl_client::Setup() {
    // The key's copy lives only until it is loaded, whatever happens.
    WipeOnExit keyCopy(setup_.files.key);
    ERR_clear_error();

    const int fd = ::open(setup_.files.sessionLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    sessionLog_ = fd < 0 ? nullptr : BIO_new_fd(fd, BIO_CLOSE);
    if (!sessionLog_) {
        if (fd >= 0) ::close(fd);
        CryptoFail("!BIO_new_file");
    }
    Log(NowText() + " --- begin session --------------------------------------------------\n");

    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) SslFail("SSL_CTX_new == NULL");
    // Servers of the 0.9.8 line send no renegotiation information; without
    // this the first connection to them is refused. Renegotiating with
    // them stays refused.
    SSL_CTX_set_options(context_, SSL_OP_LEGACY_SERVER_CONNECT);
    // The socket's output buffer sends from offsets and moves as it grows.
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    const int low = SslProtocolVersion(setup_.settings.minProtocol);
    const int high = SslProtocolVersion(setup_.settings.maxProtocol);
    if (low < 0 || SSL_CTX_set_min_proto_version(context_, low) != 1)
        SslFail("!SSL_CTX_set_min_proto_version(" + setup_.settings.minProtocol + ")");
    if (high < 0 || SSL_CTX_set_max_proto_version(context_, high) != 1)
        SslFail("!SSL_CTX_set_max_proto_version(" + setup_.settings.maxProtocol + ")");
    // No callback of our own: a server whose chain does not lead to the CA
    // ends the handshake.
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    // Before the certificate: the list's security level decides whether
    // old keys and MD5-signed certificates load at all.
    if (SSL_CTX_set_cipher_list(context_, setup_.settings.cipherList.c_str()) != 1)
        SslFail("!SSL_CTX_set_cipher_list(..)");

    LoadCertificate();
    LoadPrivateKey();
    LoadCa();
    Attach();
    Log("\nhandshaking..\n");
}

void Tssl_client::LoadCertificate() {
    try {
        std::string why;
        const X509Ptr cert = ReadCertificateFile(setup_.files.certificate, &why);
        if (!cert || SSL_CTX_use_certificate(context_, cert.get()) <= 0) {
            if (!why.empty()) Log(why + "\n");
            SslFail("SSL_CTX_use_certificate_file(..) <= 0");
        }
    } catch (const SSLException& e) {
        SslErrorBox(e.Message(), "Ошибка при работе с сертификатом пользователя",
                    "Error while working with user certificate", false);
        throw;
    }
}

void Tssl_client::LoadPrivateKey() {
    try {
        std::string why;
        key_ = ReadPrivateKeyFile(setup_.files.key, setup_.passphrase, &why);
        setup_.passphrase.clear();
        if (!key_ || SSL_CTX_use_PrivateKey(context_, key_.get()) <= 0) {
            if (!why.empty()) Log(why + "\n");
            SslFail("SSL_CTX_use_PrivateKey_file(..) <= 0");
        }
        if (SSL_CTX_check_private_key(context_) != 1) SslFail("!SSL_CTX_check_private_key(..)");
        WipeFile(setup_.files.key);
    } catch (const SSLException& e) {
        WipeFile(setup_.files.key);
        SslErrorBox(e.Message(), "Ошибка при работе с секретным ключом пользователя",
                    "Error while working with user's private key", false);
        throw;
    }
}

void Tssl_client::LoadCa() {
    try {
        const char* folder = setup_.files.caFolder.empty() ? nullptr : setup_.files.caFolder.c_str();
        if (SSL_CTX_load_verify_locations(context_, setup_.files.caFile.c_str(), folder) != 1)
            SslFail("!SSL_CTX_load_verify_locations(..)");
    } catch (const SSLException& e) {
        SslErrorBox(e.Message(), "Ошибка при работе с сертификатом CA", "Error while working with CA certificate",
                    false);
        throw;
    }
}

void Tssl_client::Attach() {
    ssl_ = SSL_new(context_);
    if (!ssl_) SslFail("SSL_new == NULL");
    Log(Format("CONNECTED(%08lX)\n", static_cast<long>(setup_.fd)));
    socketBio_ = BIO_new(SocketBioMethod());
    if (!socketBio_) CryptoFail("!BIO_new_socket");
    BIO_set_data(socketBio_, &socketEnd_);
    SSL_set_bio(ssl_, socketBio_, socketBio_);
    SSL_set_connect_state(ssl_);
}

// ---- the handshake

bool Tssl_client::Handshake() {
    while (!HandshakeDone()) {
        const int n = Write(HandshakeMarker + markerSent_, static_cast<int>(MarkerSize - markerSent_));
        if (n == SslWouldBlock) return false;
        markerSent_ += static_cast<std::size_t>(n);
        if (HandshakeDone()) {
            Log("handshake done:\n");
            Summary();
        }
    }
    return true;
}

void Tssl_client::Summary() {
    if (STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl_)) {
        Log("\n###\nCertificate chain:\n");
        for (int i = 0; i < sk_X509_num(chain); ++i) {
            X509* cert = sk_X509_value(chain, i);
            Log(Format("%2ld", i) + " s:" + NameLine(X509_get_subject_name(cert)) + "\n");
            Log("   i:" + NameLine(X509_get_issuer_name(cert)) + "\n");
            Log(CertificatePem(cert));
        }
    }
    Log("\n###\n");
    X509* peer = SSL_get1_peer_certificate(ssl_);
    if (peer) {
        Log("Server certificate:\n" + CertificatePem(peer));
        Log("subject=" + NameLine(X509_get_subject_name(peer)) + "\n");
        Log("issuer=" + NameLine(X509_get_issuer_name(peer)) + "\n");
    } else {
        Log("no peer certificate available\n");
    }
    STACK_OF(X509_NAME)* names = SSL_get_client_CA_list(ssl_);
    if (names && sk_X509_NAME_num(names) > 0) {
        Log("\n###\nAcceptable client certificate CA names\n");
        for (int i = 0; i < sk_X509_NAME_num(names); ++i) Log(NameLine(sk_X509_NAME_value(names, i)) + "\n");
    } else {
        Log("\n###\nNo client certificate CA names sent\n");
    }
    char shared[4096];
    if (SSL_get_shared_ciphers(ssl_, shared, sizeof shared) && shared[0]) {
        // Three names to a line, each padded to 15 characters.
        std::string text = "\n###\nCiphers common between both SSL endpoints:\n";
        std::istringstream list(shared);
        std::string name;
        int column = 0;
        while (std::getline(list, name, ':')) {
            if (column > 0) text += column % 3 == 0 ? "\n" : " ";
            if (name.size() < 15) name.resize(15, ' ');
            text += name;
            ++column;
        }
        Log(text + "\n");
    }
    Log(Format("\n###\nSSL handshake has read %ld bytes", static_cast<long>(BIO_number_read(socketBio_))) +
        Format(" and written %ld bytes\n", static_cast<long>(BIO_number_written(socketBio_))));
    const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl_);
    Log(std::string(SSL_session_reused(ssl_) ? "\n###\nReused, " : "\n###\nNew, ") +
        SSL_get_version(ssl_) + ", Cipher is " + (cipher ? SSL_CIPHER_get_name(cipher) : "") +
        "\n");
    if (peer) {
        Log(Format("Server public key is %ld bit\n", EVP_PKEY_get_bits(X509_get0_pubkey(peer))));
        X509_free(peer);
    }
    Log(SessionPrintout(SSL_get_session(ssl_)) + "\n");
    BIO_flush(sessionLog_);
}

// ---- reading and writing

int Tssl_client::Read(void* buffer, int length) {
    const int n = SSL_read(ssl_, buffer, length);
    if (n > 0) return n;
    Check(n);
    return n < 0 ? SslWouldBlock : n;
}

int Tssl_client::Write(const void* buffer, int length) {
    const int n = SSL_write(ssl_, buffer, length);
    if (n > 0) return n;
    const int saved = errno;
    const int code = SSL_get_error(ssl_, n);
    if (code == SSL_ERROR_SYSCALL && (saved == EPIPE || saved == ECONNRESET)) {
        // The server has closed. Under TLS 1.3 it judges our certificate
        // only after our side of the handshake is done, so its reason, an
        // alert, may still wait unread: that is what the log must keep,
        // not the broken pipe of the write after it.
        char last[512];
        const int r = SSL_read(ssl_, last, sizeof last);
        if (r <= 0 && SSL_get_error(ssl_, r) == SSL_ERROR_SSL) Report(SSL_ERROR_SSL, errno);
    }
    Report(code, saved);
    return n < 0 ? SslWouldBlock : n;
}

std::size_t Tssl_client::Pending() const { return ssl_ ? static_cast<std::size_t>(SSL_pending(ssl_)) : 0; }

void Tssl_client::Check(int result) {
    const int saved = errno;
    Report(SSL_get_error(ssl_, result), saved);
}

void Tssl_client::Report(int code, int saved) {
    wantsWrite_ = false;
    switch (code) {
    case SSL_ERROR_WANT_WRITE:
        wantsWrite_ = true;
        LogTime(" SSLcheck: <SSL_ERROR_WANT_WRITE> read W BLOCK\n");
        break;
    case SSL_ERROR_WANT_X509_LOOKUP: LogTime(" SSLcheck: <SSL_ERROR_WANT_X509_LOOKUP> read X BLOCK\n"); break;
    case SSL_ERROR_SYSCALL:
        LogTime(Format(" SSLcheck: <SSL_ERROR_SYSCALL> read:errno=%ld\n", saved));
        throw SSLException("SSLcheck: <SSL_ERROR_SYSCALL>");
    case SSL_ERROR_ZERO_RETURN:
        LogTime(" SSLcheck: <SSL_ERROR_ZERO_RETURN> closed\n");
        throw SSLException("SSLcheck: <SSL_ERROR_ZERO_RETURN>");
    case SSL_ERROR_SSL:
        LogTime(" SSLcheck: <SSL_ERROR_SSL> begin output:\n");
        if (sessionLog_) ERR_print_errors(sessionLog_);
        Log("End output\n");
        throw SSLException("SSLcheck: <SSL_ERROR_SSL>");
    default: break;
    }
}

void Tssl_client::Log(const std::string& text) {
    if (sessionLog_ && !text.empty()) BIO_write(sessionLog_, text.data(), static_cast<int>(text.size()));
}

void Tssl_client::LogTime(const std::string& text) { Log(NowText() + text); }
