#include "net/KeyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "net/CryptoStartup.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

void PKeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
void X509Free::operator()(X509* cert) const { X509_free(cert); }

// ---- secrets in memory

SecretBytes::SecretBytes(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}
SecretBytes::~SecretBytes() { clear(); }
SecretBytes::SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    if (this != &other) {
        clear();
        bytes_ = other.bytes_;
    }
    return *this;
}
SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}
void SecretBytes::clear() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

void WipeString(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

SecretBytes KeyPassphrase(std::string_view utf8Password, bool* lossless) {
    if (utf8Password.empty()) {
        if (lossless) *lossless = true;
        return SecretBytes(EmptyPasswordPassphrase);
    }
    std::string bytes = FromUtf8(CodePage::Win1251, utf8Password, lossless);
    SecretBytes result(bytes);
    WipeString(bytes);
    return result;
}

// ---- reading

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The library asks for the passphrase into its own buffer; it gets the bytes
// as they are, with no terminating zero and no conversion.
int PassphraseBytes(char* buffer, int size, int, void* data) {
    const auto* passphrase = static_cast<const SecretBytes*>(data);
    if (!passphrase || passphrase->size() > static_cast<std::size_t>(size)) return -1;
    std::memcpy(buffer, passphrase->data(), passphrase->size());
    return static_cast<int>(passphrase->size());
}

BioPtr ReadOnlyBio(std::string_view bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

void SetWhy(std::string* why, const std::string& text) {
    const std::string errors = TakeCryptoErrors();
    if (why) *why = errors.empty() ? text : text + ": " + errors;
}

bool ReadFile(const std::string& path, std::string& contents, std::string* why) {
    if (ReadWholeFile(path, contents)) return true;
    if (why) *why = "cannot read " + path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

PKeyPtr ReadPrivateKey(std::string_view pem, const SecretBytes& passphrase, std::string* why) {
    ERR_clear_error();
    const BioPtr bio = ReadOnlyBio(pem);
    PKeyPtr key(bio ? PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, PassphraseBytes,
                                                 const_cast<SecretBytes*>(&passphrase), nullptr, nullptr)
                    : nullptr);
    if (!key) SetWhy(why, "no private key (wrong password or not a key file)");
    return key;
}

PKeyPtr ReadPrivateKeyFile(const std::string& path, const SecretBytes& passphrase, std::string* why) {
    std::string pem;
    if (!ReadFile(path, pem, why)) return nullptr;
    PKeyPtr key = ReadPrivateKey(pem, passphrase, why);
    WipeString(pem);
    return key;
}

X509Ptr ReadCertificate(std::string_view pem, std::string* why) {
    ERR_clear_error();
    const BioPtr bio = ReadOnlyBio(pem);
    X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert) SetWhy(why, "no certificate");
    return cert;
}

X509Ptr ReadCertificateFile(const std::string& path, std::string* why) {
    std::string pem;
    if (!ReadFile(path, pem, why)) return nullptr;
    return ReadCertificate(pem, why);
}

// ---- writing

namespace {

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string EncryptedKeyPem(EVP_PKEY* key, const SecretBytes& passphrase, std::string* why) {
    ERR_clear_error();
    struct InfoFree {
        void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
    };
    struct SigFree {
        void operator()(X509_SIG* p) const { X509_SIG_free(p); }
    };
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, InfoFree> info(key ? EVP_PKEY2PKCS8(key) : nullptr);
    if (!info) {
        SetWhy(why, "!EVP_PKEY2PKCS8");
        return {};
    }
    const std::unique_ptr<X509_SIG, SigFree> encrypted(
        PKCS8_encrypt_ex(NID_pbeWithMD5AndDES_CBC, nullptr, reinterpret_cast<const char*>(passphrase.data()),
                         static_cast<int>(passphrase.size()), nullptr, 0, 2048, info.get(), nullptr, nullptr));
    if (!encrypted) {
        SetWhy(why, "!PKCS8_encrypt");
        return {};
    }
    const BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PKCS8(bio.get(), encrypted.get()) != 1) {
        SetWhy(why, "!PEM_write_bio_PKCS8");
        return {};
    }
    return BioText(bio.get());
}

std::string CertificatePem(X509* cert) {
    const BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !cert || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
    return BioText(bio.get());
}

bool WriteSecretFile(const std::string& path, std::string_view bytes) { return WriteFileAtomically(path, bytes); }

bool WriteKeyFile(const std::string& path, EVP_PKEY* key, const SecretBytes& passphrase, std::string* why) {
    const std::string pem = EncryptedKeyPem(key, passphrase, why);
    if (pem.empty()) return false;
    if (WriteSecretFile(path, pem)) return true;
    if (why) *why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

bool WriteCertificateFile(const std::string& path, X509* cert) {
    const std::string pem = CertificatePem(cert);
    return !pem.empty() && WriteSecretFile(path, pem);
}


std::string KeyBackupFile(const std::string& keyFile) { return keyFile + ".bak"; }

void DropKeyBackup(const std::string& keyFile) { WipeFile(KeyBackupFile(keyFile)); }

bool StoreKeyUnderPassphrase(const std::string& keyFile, EVP_PKEY* key, const SecretBytes& passphrase, std::string* why) {
    const std::string backup = KeyBackupFile(keyFile);
    // A kept key of a renewal under way is not ours to replace.
    struct stat kept {};
    if (::stat(backup.c_str(), &kept) == 0) {
        SetWhy(why, backup + " exists already");
        return false;
    }
    // The old key keeps a second name (the same bytes, nothing copied)
    // until the new file is in place and opens with the new passphrase.
    if (::link(keyFile.c_str(), backup.c_str()) != 0) {
        SetWhy(why, "cannot keep " + keyFile + " as " + backup + ": " + std::strerror(errno));
        return false;
    }
    if (!WriteKeyFile(keyFile, key, passphrase, why)) {
        // The key file is as it was; only the second name goes.
        ::unlink(backup.c_str());
        return false;
    }
    if (!ReadPrivateKeyFile(keyFile, passphrase)) {
        SetWhy(why, "the written key does not open");
        // The old key back in its place.
        ::rename(backup.c_str(), keyFile.c_str());
        return false;
    }
    DropKeyBackup(keyFile);
    return true;
}
