#include "net/SslClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sstream>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/CryptoStartup.h"
#include "net/IoFile.h"
#include "platform/Paths.h"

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

// ---- the exchange's old certificates

// The exchange's certificates: RSA keys of 1024 bits, signed with MD5 (its
// older ones with SHA-1), and, when the settings let an old server in, the
// signature of the TLS 1.0 handshake. They pass below the security level;
// nothing else of the session does.
constexpr int ExchangeKeyBits = 80;  // the security of a 1024-bit RSA key

bool ExchangeDigest(int nid) { return nid == NID_md5 || nid == NID_sha1 || nid == NID_md5_sha1; }

using SecurityCallback = int (*)(const SSL*, const SSL_CTX*, int, int, int, void*, void*);
SecurityCallback LibraryCallback = nullptr;

// The level's own rule for everything, except the keys and signatures of
// the certificates: those of the exchange pass.
int ExchangeSecurity(const SSL* s, const SSL_CTX* ctx, int op, int bits, int nid, void* other, void* ex) {
    switch (op & ~SSL_SECOP_PEER) {
    case SSL_SECOP_EE_KEY:
    case SSL_SECOP_CA_KEY:
        if (bits >= ExchangeKeyBits) return 1;
        break;
    case SSL_SECOP_CA_MD:
        if (ExchangeDigest(nid)) return 1;
        break;
    case SSL_SECOP_SIGALG_SUPPORTED:
    case SSL_SECOP_SIGALG_SHARED:
    case SSL_SECOP_SIGALG_CHECK:
    case SSL_SECOP_SIGALG_MASK:
        // The one signature TLS 1.0 and 1.1 know (MD5 and SHA-1 together):
        // without it the user's certificate could not prove the key to an
        // old server that the settings let in; TLS 1.2 and later never use it.
        if (nid == NID_md5_sha1) return 1;
        break;
    default: break;
    }
    return LibraryCallback(s, ctx, op, bits, nid, other, ex);
}

// The same rule for the server's chain, which the library checks against
// the level apart from the callback above.
bool ExchangeCertificateWeakness(int error, X509* cert) {
    if (!cert) return false;
    if (error == X509_V_ERR_EE_KEY_TOO_SMALL || error == X509_V_ERR_CA_KEY_TOO_SMALL)
        return X509_get0_pubkey(cert) && EVP_PKEY_get_security_bits(X509_get0_pubkey(cert)) >= ExchangeKeyBits;
    if (error == X509_V_ERR_CA_MD_TOO_WEAK) {
        int digest = NID_undef;
        return OBJ_find_sigid_algs(X509_get_signature_nid(cert), &digest, nullptr) == 1 && ExchangeDigest(digest);
    }
    return false;
}

int SessionIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The names a certificate is issued to: its common name and its
// alternative names, for the refusal's words.
std::string CertificateNames(X509* cert) {
    std::string names;
    auto add = [&names](const std::string& name) {
        if (name.empty() || names.find("\"" + name + "\"") != std::string::npos) return;
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
    };
    char common[256] = {};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, common, sizeof common) > 0) add(common);
    auto* alt = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; alt && i < sk_GENERAL_NAME_num(alt); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alt, i);
        if (name->type == GEN_DNS) {
            const ASN1_STRING* dns = name->d.dNSName;
            add(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                            static_cast<std::size_t>(ASN1_STRING_length(dns))));
        } else if (name->type == GEN_IPADD && ASN1_STRING_length(name->d.iPAddress) == 4) {
            const unsigned char* a = ASN1_STRING_get0_data(name->d.iPAddress);
            add(std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                std::to_string(a[3]));
        }
    }
    GENERAL_NAMES_free(alt);
    return names.empty() ? "\"\"" : names;
}

bool ReasonIn(int reason, std::initializer_list<int> reasons) {
    for (const int r : reasons)
        if (r == reason) return true;
    return false;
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
    // A server whose chain does not lead to the CA, or that is not the
    // trading server, ends the handshake.
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, &Tssl_client::VerifyServer);
    if (SSL_CTX_set_cipher_list(context_, setup_.settings.cipherList.c_str()) != 1)
        SslFail("!SSL_CTX_set_cipher_list(..)");
    // Before the certificate, which the level is applied to as it loads.
    if (!LibraryCallback) LibraryCallback = SSL_CTX_get_security_callback(context_);
    SSL_CTX_set_security_callback(context_, ExchangeSecurity);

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
    // Why the key file, which was there, did not open: the password, or
    // bytes that hold no key whatever the password.
    KeyFault fault = KeyFault::None;
    try {
        std::string why;
        key_ = ReadPrivateKeyFile(setup_.files.key, setup_.passphrase, &why, &fault);
        setup_.passphrase.clear();
        if (!key_ || SSL_CTX_use_PrivateKey(context_, key_.get()) <= 0) {
            if (!why.empty()) Log(why + "\n");
            SslFail("SSL_CTX_use_PrivateKey_file(..) <= 0");
        }
        if (SSL_CTX_check_private_key(context_) != 1) SslFail("!SSL_CTX_check_private_key(..)");
        WipeFile(setup_.files.key);
    } catch (const SSLException& e) {
        WipeFile(setup_.files.key);
        // A key keeps the password it was made with: changing the login
        // password does not change it. The key's own password has been
        // asked for already by now; what is left is the exchange's help.
        const std::string name = BareFileName(setup_.files.key);
        std::string russian, english;
        if (fault == KeyFault::WrongPassword) {
            russian = "\n\nКлюч не открывается этим паролем: проверьте пароль. Пароль ключа - тот, с которым ключ "
                      "создан; смена пароля входа его не меняет. Если пароль ключа утерян, обратитесь к "
                      "администратору биржи за новыми ключами.";
            english = "\n\nThe key does not open with this password: check the password. The key's password is "
                      "the one it was made with; changing the login password does not change it. If the key's "
                      "password is lost, ask the exchange's administrator for new keys.";
        } else if (fault == KeyFault::Damaged) {
            // No password opens such a file: blaming the password would send
            // the user after the wrong thing.
            russian = "\n\nФайл ключа " + name + " поврежден: в нем нет ключа, который можно прочитать, и пароль тут "
                      "ни при чем. Восстановите файл ключа из резервной копии или обратитесь к администратору биржи "
                      "за новыми ключами.";
            english = "\n\nThe key file " + name + " is damaged: it holds no key that can be read, and the password "
                      "has nothing to do with it. Restore the key file from a backup or ask the exchange's "
                      "administrator for new keys.";
        }
        SslErrorBox(e.Message(), "Ошибка при работе с секретным ключом пользователя" + russian,
                    "Error while working with user's private key" + english, false);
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
    SSL_set_ex_data(ssl_, SessionIndex(), this);
    Log(Format("CONNECTED(%08lX)\n", static_cast<long>(setup_.fd)));
    socketBio_ = BIO_new(SocketBioMethod());
    if (!socketBio_) CryptoFail("!BIO_new_socket");
    BIO_set_data(socketBio_, &socketEnd_);
    SSL_set_bio(ssl_, socketBio_, socketBio_);
    SSL_set_connect_state(ssl_);
}

// ---- who the server is

int Tssl_client::VerifyServer(int ok, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self = ssl ? static_cast<Tssl_client*>(SSL_get_ex_data(ssl, SessionIndex())) : nullptr;
    if (!self) return 0;
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    if (!ok) {
        if (!ExchangeCertificateWeakness(X509_STORE_CTX_get_error(store), cert)) return 0;
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    // The chain's upper certificates lead to the CA; the last one is the server's.
    if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
    if (self->AcceptServer(cert)) return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

bool Tssl_client::AcceptServer(X509* cert) {
    const SslServer& server = setup_.server;
    const std::string names = CertificateNames(cert);
    if (!server.certificate.empty()) {
        const X509Ptr held = ReadCertificate(server.certificate);
        if (held && X509_cmp(cert, held.get()) == 0) return true;
        refusal_ = LangRus == 1 ? "сервер предъявил сертификат, выданный на " + names +
                                      ", а не сертификат торгового сервера, который хранит терминал"
                                : "the server presented a certificate issued to " + names +
                                      ", not the trading server's certificate the terminal holds";
        Log("the server's certificate is not the trading server's certificate the terminal holds\n");
        return false;
    }
    const std::string& name = server.name;
    if (!name.empty() && (X509_check_host(cert, name.data(), name.size(), 0, nullptr) == 1 ||
                          X509_check_ip_asc(cert, name.c_str(), 0) == 1))
        return true;
    refusal_ = LangRus == 1 ? "его сертификат выдан на " + names + ", а ожидался сертификат сервера \"" + name +
                                  "\" (настройка SSLServerName)"
                            : "its certificate is issued to " + names + ", not to the server \"" + name +
                                  "\" (the SSLServerName setting)";
    Log("the server's certificate does not name \"" + name + "\"\n");
    return false;
}

std::string Tssl_client::PeerCertificate() const {
    X509* peer = ssl_ ? SSL_get0_peer_certificate(ssl_) : nullptr;
    return peer ? CertificatePem(peer) : std::string();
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
    if (n > 0) {
        established_ = true;
        return n;
    }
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
    if (code == SSL_ERROR_SYSCALL || code == SSL_ERROR_ZERO_RETURN || code == SSL_ERROR_SSL) Classify(code);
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

void Tssl_client::Classify(int code) {
    const bool rus = LangRus == 1;
    auto set = [this](SslFailure::Kind kind, std::string words) {
        // The first failure is the cause; what follows from it is not.
        if (failure_.kind == SslFailure::None) failure_ = {kind, std::move(words)};
    };
    if (code != SSL_ERROR_SSL) {
        set(SslFailure::Lost, rus ? "Соединение с сервером прервано" : "The connection to the server was broken");
        return;
    }
    if (!refusal_.empty()) {
        set(SslFailure::ServerNotIdentified,
            (rus ? "Сервер не является торговым сервером биржи: " : "The server is not the exchange's trading server: ") +
                refusal_);
        return;
    }
    if (const long verify = SSL_get_verify_result(ssl_); !HandshakeDone() && verify != X509_V_OK) {
        set(SslFailure::ServerNotTrusted,
            (rus ? "Сертификат сервера не подтвержден центром сертификации биржи (" : "The server's certificate is not "
                                                                                     "vouched for by the exchange's CA (") +
                std::string(X509_verify_cert_error_string(verify)) + ")");
        return;
    }
    const int reason = ERR_GET_REASON(ERR_peek_last_error());
    // The server closed without ending the session: the connection is gone.
    if (reason == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        set(SslFailure::Lost, rus ? "Соединение с сервером прервано" : "The connection to the server was broken");
        return;
    }
    // A session that stood has agreed on everything the reasons below are
    // about: an alert or a damaged record now (garbage on the line either
    // way makes the server answer with whatever alert fits its parser) is
    // a broken link, which the next connection does not meet again.
    if (established_) {
        set(SslFailure::Damaged,
            rus ? "Соединение с сервером повреждено" : "The connection to the server was damaged");
        return;
    }
    SslFailure failure = HandshakeRefusal(reason);
    set(failure.kind, std::move(failure.words));
}

bool Tssl_client::OffersTls13() const {
    const long high = context_ ? SSL_CTX_get_max_proto_version(context_) : 0;
    return high == 0 || high >= TLS1_3_VERSION;
}

SslFailure Tssl_client::HandshakeRefusal(int reason) const {
    const bool rus = LangRus == 1;
    if (ReasonIn(reason, {SSL_R_SSLV3_ALERT_BAD_CERTIFICATE, SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE,
                          SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED, SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED,
                          SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN, SSL_R_TLSV1_ALERT_UNKNOWN_CA,
                          SSL_R_TLSV1_ALERT_ACCESS_DENIED, SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED}))
        return {SslFailure::CertificateRefused,
                rus ? "Сервер не принял сертификат пользователя" : "The server refused the user's certificate"};
    // Under TLS 1.3 a server whose RSA key is too short for an RSA-PSS
    // signature (under 528 bits) cannot sign its side of the handshake and
    // breaks it off at once, before its certificate could be seen: no
    // protocol setting of ours would bring it in, since such a key is below
    // what the terminal takes in TLS 1.2 too.
    if (reason == SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE && OffersTls13())
        return {SslFailure::ProtocolRefused,
                rus ? "Сервер прервал установление SSL-соединения: он не нашел подписи или шифра, которые допускают и "
                      "он, и терминал. Так бывает, когда ключ сертификата сервера слишком короток: ключом RSA короче "
                      "528 бит нельзя подписать соединение TLS 1.3, а ключ короче 1024 бит терминал не примет и в TLS "
                      "1.2. Такой слабый ключ сервера должна заменить биржа"
                    : "The server broke off the SSL handshake: it found no signature or cipher that both it and the "
                      "terminal allow. This happens when the server certificate's key is too short: an RSA key under "
                      "528 bits cannot sign a TLS 1.3 session, and the terminal does not take a key under 1024 bits "
                      "in TLS 1.2 either. The exchange must replace such a weak server key"};
    if (ReasonIn(reason, {SSL_R_UNSUPPORTED_PROTOCOL, SSL_R_TLSV1_ALERT_PROTOCOL_VERSION, SSL_R_NO_PROTOCOLS_AVAILABLE,
                          SSL_R_VERSION_TOO_LOW, SSL_R_NO_SHARED_CIPHER, SSL_R_NO_CIPHERS_AVAILABLE,
                          SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE, SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY})) {
        const std::string& low = setup_.settings.minProtocol;
        return {SslFailure::ProtocolRefused,
                rus ? "Сервер не поддерживает ни один протокол или шифр, разрешенный терминалу (протокол не ниже " + low +
                          "). Если биржа требует более старый протокол, его разрешает настройка SSLMinProtocol"
                    : "The server supports no protocol or cipher the terminal allows (protocols from " + low +
                          "). If the exchange needs an older protocol, the SSLMinProtocol setting allows it"};
    }
    if (reason == SSL_R_DH_KEY_TOO_SMALL) {
        const std::string& ciphers = setup_.settings.cipherList;
        return {SslFailure::WeakKeyExchange,
                rus ? "Обмен ключами, который предлагает сервер, слишком слаб: группа Диффи-Хеллмана ниже уровня "
                      "безопасности терминала (настройка SSLCipherList: " + ciphers + ")"
                    : "The key exchange the server offers is too weak: its Diffie-Hellman group is below the "
                      "terminal's security level (the SSLCipherList setting: " + ciphers + ")"};
    }
    return {SslFailure::Damaged, rus ? "Данные от сервера повреждены" : "The data from the server are damaged"};
}

void Tssl_client::Log(const std::string& text) {
    if (sessionLog_ && !text.empty()) BIO_write(sessionLog_, text.data(), static_cast<int>(text.size()));
}

void Tssl_client::LogTime(const std::string& text) { Log(NowText() + text); }
