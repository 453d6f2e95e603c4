/*
 * Answers certificate requests with OpenSSL. Load brings in the CA's certificate and key, without
 * which Issue refuses. Answer takes the fields off the reader, hands them to Issue or
 * CertificateOf and builds the reply body. Issue keeps what it signs in a map by nick, and
 * CertificateOf looks there before it turns to the folder, so a certificate issued in this run
 * wins over a file for the same nick.
 */
#include "sim/engine/Certificates.h"

#include <fstream>
#include <iterator>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "sim/engine/Protocol.h"

namespace sim {

namespace {

constexpr std::uint8_t kCertificateRequest = 6;
constexpr std::uint8_t kCaCertificate = 8;
constexpr std::uint8_t kUserCertificate = 10;

// A file that cannot be opened and an empty one both give an empty string; callers cannot tell
// them apart.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The BIO reads the string's own bytes without copying them, so the text must outlive the BIO.
BIO* MemoryOf(const std::string& text) { return BIO_new_mem_buf(text.data(), static_cast<int>(text.size())); }

std::string PemOf(X509* cert) {
    BIO* mem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(mem, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(mem, &data);
    // The data pointer leads into the BIO's memory, so the bytes are copied before the BIO is
    // freed.
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(mem);
    return pem;
}

std::string CommonName(X509_NAME* name) {
    char cn[256] = {};
    return X509_NAME_get_text_by_NID(name, NID_commonName, cn, sizeof cn) > 0 ? cn : "";
}

}  // namespace

// Owns both OpenSSL objects. Their free functions accept null, so a Parts that was never filled
// needs no test.
struct CertificateAuthority::Parts {
    X509* ca = nullptr;
    EVP_PKEY* key = nullptr;
    ~Parts() {
        X509_free(ca);
        EVP_PKEY_free(key);
    }
};

CertificateAuthority::CertificateAuthority() : parts_(std::make_unique<Parts>()) {}
CertificateAuthority::~CertificateAuthority() = default;

bool CertificateAuthority::Load(const std::string& folder) {
    folder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string caPem = ReadFile(folder_ + CaFileName);
    const std::string keyPem = ReadFile(folder_ + "ca.key.pem");
    BIO* c = MemoryOf(caPem);
    BIO* k = MemoryOf(keyPem);
    X509* ca = c ? PEM_read_bio_X509(c, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = k ? PEM_read_bio_PrivateKey(k, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(c);
    BIO_free(k);
    // One of the two may have parsed while the other did not, so both are freed here.
    if (!ca || !key) {
        X509_free(ca);
        EVP_PKEY_free(key);
        return false;
    }
    // The new Parts takes ownership, and the assignment frees the pair of an earlier Load. key_
    // only borrows the pointer for Loaded(), so it has to change together with parts_.
    parts_ = std::make_unique<Parts>();
    parts_->ca = ca;
    parts_->key = key;
    key_ = key;
    caPem_ = caPem;
    return true;
}

std::optional<std::string> CertificateAuthority::Issue(const std::string& requestPem, const std::string& nick,
                                                       std::string& why) {
    if (!Loaded()) {
        why = "no CA";
        return std::nullopt;
    }
    BIO* mem = MemoryOf(requestPem);
    X509_REQ* req = mem ? PEM_read_bio_X509_REQ(mem, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(mem);
    if (!req) {
        why = "no PEM certificate request";
        return std::nullopt;
    }
    EVP_PKEY* pub = X509_REQ_get_pubkey(req);
    const std::string cn = CommonName(X509_REQ_get_subject_name(req));
    // Stays empty unless signing succeeds, so refusals and success alike run through the same
    // frees at the end.
    std::optional<std::string> pem;
    // The request is checked against the public key it carries, which shows that the requester
    // holds the matching private key.
    if (!pub || X509_REQ_verify(req, pub) != 1) {
        why = "the request's signature does not verify";
    } else if (cn != nick) {
        why = "the request names " + cn + ", not " + nick;
    } else {
        X509* cert = X509_new();
        // X.509 counts versions from zero, so 2 means version 3.
        X509_set_version(cert, 2);
        // Incremented before use: serial_ starts at 100, so the first certificate gets 101.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial_);
        X509_set_issuer_name(cert, X509_get_subject_name(parts_->ca));
        X509_set_subject_name(cert, X509_REQ_get_subject_name(req));
        // Valid from an hour ago, so a terminal whose clock runs a little behind does not see a
        // certificate from the future.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3650L * 24 * 3600);
        X509_set_pubkey(cert, pub);
        // MD5 like the exchange's own certificates.
        if (X509_sign(cert, parts_->key, EVP_md5()) > 0) {
            pem = PemOf(cert);
            // A later certificate for the same nick replaces the earlier one.
            issued_[nick] = *pem;
        } else {
            why = "signing failed";
        }
        X509_free(cert);
    }
    EVP_PKEY_free(pub);
    X509_REQ_free(req);
    return pem;
}

std::string CertificateAuthority::Issued(const std::string& nick) const {
    const auto it = issued_.find(nick);
    return it != issued_.end() ? it->second : std::string();
}

std::string CertificateAuthority::CertificateOf(const std::string& nick) const {
    if (std::string issued = Issued(nick); !issued.empty()) return issued;
    // The nick becomes part of a file name, so one with a separator or a leading dot, such as
    // "a/b" or "..", counts as having no certificate.
    if (folder_.empty() || nick.empty() || nick.find_first_of("/\\") != std::string::npos || nick[0] == '.') return {};
    return ReadFile(folder_ + nick + ".cert");
}

std::string CertificateAuthority::Answer(std::uint8_t sub, Reader& r, std::string& note,
                                        const std::optional<std::string>& fileName) {
    if (sub == kCertificateRequest) {
        // Read and dropped, because the reader reaches the later fields only by passing this one.
        r.Text();  // the terminal's own folder
        const std::string name = r.Text();
        const std::string request = r.Blob();
        // "abc.p10" gives "abc"; a bare ".p10" has nothing before the suffix and stays whole.
        const std::string nick = name.size() > 4 && name.ends_with(".p10") ? name.substr(0, name.size() - 4) : name;
        std::string why;
        if (!Issue(request, nick, why)) {
            note = "certificate request " + name + " refused: " + why;
            return {};
        }
        note = "certificate issued for " + nick;
        return Writer().Char(kFile).Char(kCaCertificate).Text("").Text(fileName.value_or(CaFileName)).Blob(caPem_).Body();
    }
    if (sub == kUserCertificate) {
        const std::string nick = r.Text();
        const std::string signTime = r.Text();
        const std::string pem = CertificateOf(nick);
        note = "certificate of " + nick + " at " + signTime + (pem.empty() ? ": none" : ": sent");
        if (pem.empty()) return Writer().Char(kFile).Char(kUserCertificate).Long(0).Body();
        return Writer().Char(kFile).Char(kUserCertificate).Long(2).Text("").Text(fileName.value_or(nick + ".cert")).Blob(pem).Body();
    }
    return {};
}

}  // namespace sim
