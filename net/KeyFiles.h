#pragma once
// Key and certificate files. A user's private key is a PEM "ENCRYPTED
// PRIVATE KEY" (PKCS#8, pbeWithMD5AndDES-CBC, 2048 iterations) protected by
// the login password's Windows-1251 bytes: existing key files and tokens
// open only with those bytes, so the password travels as bytes through the
// library's password callback, never as a C string. Everything written here
// is mode 0600 and goes through a temporary file and a rename, so a crash
// never leaves a key half written. Copies of secrets in memory are wiped
// when they go. Readers return nothing on failure and leave the message to
// the caller, whose texts differ (a session, a signature, a token).
//
//   StartCrypto();
//   const SecretBytes pass = KeyPassphrase("AbCd1234");
//   std::string why;
//   PKeyPtr key = ReadPrivateKeyFile(folder + "alice.p8", pass, &why);
//   X509Ptr cert = ReadCertificateFile(folder + "alice.cert", &why);
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "platform/Paths.h"

struct PKeyFree {
    void operator()(EVP_PKEY* key) const;
};
struct X509Free {
    void operator()(X509* cert) const;
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

//! Bytes that must not outlive their use (passwords, key images): wiped
//! when the object goes or is overwritten.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::string_view bytes);
    ~SecretBytes();
    SecretBytes(const SecretBytes& other);
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    //! Wipes and empties.
    void clear();

private:
    std::vector<std::uint8_t> bytes_;
};

//! Wipes a string's characters in place and empties it.
void WipeString(std::string& text);

//! The passphrase that stands for an empty password, in key files made
//! and read alike.
inline constexpr char EmptyPasswordPassphrase[] = "0";

//! The key passphrase for a UTF-8 password: its Windows-1251 bytes, or
//! EmptyPasswordPassphrase for an empty one. `lossless` (when given) says
//! whether every character had a byte; one that has none becomes "?",
//! which never opens a key made with the real character.
SecretBytes KeyPassphrase(std::string_view utf8Password, bool* lossless = nullptr);

//! Why a key did not open.
enum class KeyFault {
    None,
    Unreadable,     //!< the file is missing or cannot be read
    Damaged,        //!< the bytes hold no key that can be read, whatever the password
    WrongPassword,  //!< a key, which the password does not open
};

//! A private key from a PEM key file (encrypted PKCS#8, PKCS#8, an RSA key,
//! or any other PEM key the library reads); nullptr when the file is
//! missing, unreadable, damaged or the password is wrong. `why` receives
//! the reason, `fault` its kind. Every buffer that held the decrypted key
//! (of an RSA key in PKCS#8 or RSA form: the keys of this system) is
//! wiped before it is freed; the key itself goes with its EVP_PKEY.
PKeyPtr ReadPrivateKeyFile(const std::string& path, const SecretBytes& passphrase, std::string* why = nullptr,
                           KeyFault* fault = nullptr);
//! The same from the file's bytes (a key image taken from a token).
PKeyPtr ReadPrivateKey(std::string_view pem, const SecretBytes& passphrase, std::string* why = nullptr,
                       KeyFault* fault = nullptr);

//! A certificate from a PEM file or its bytes; nullptr when there is none.
X509Ptr ReadCertificateFile(const std::string& path, std::string* why = nullptr);
X509Ptr ReadCertificate(std::string_view pem, std::string* why = nullptr);

//! The encrypted key file's PEM text: PKCS#8, pbeWithMD5AndDES-CBC, an
//! 8-byte salt the library makes, 2048 iterations. Empty on failure. The
//! key's clear encoding (of an RSA key) lives only in buffers wiped before
//! they are freed.
std::string EncryptedKeyPem(EVP_PKEY* key, const SecretBytes& passphrase, std::string* why = nullptr);
//! A certificate's PEM text; empty on failure.
std::string CertificatePem(X509* cert);

//! Writes the encrypted key file (0600, atomically); false on failure.
bool WriteKeyFile(const std::string& path, EVP_PKEY* key, const SecretBytes& passphrase, std::string* why = nullptr);
//! Writes a certificate file (0600, atomically); false on failure.
bool WriteCertificateFile(const std::string& path, X509* cert);
//! Writes any bytes of key material (0600, atomically); false on failure.
bool WriteSecretFile(const std::string& path, std::string_view bytes);

//! Where a key file that new keys replace is kept ("<file>.bak") until the
//! new certificate has come: the old key still opens the old certificate.
std::string KeyBackupFile(const std::string& keyFile);
//! The new certificate has come: the kept key goes, wiped.
void DropKeyBackup(const std::string& keyFile);
//! Stores the same key again under another passphrase: the old file is
//! kept as KeyBackupFile until the new one is written and opens with the
//! passphrase, and goes (wiped) only then; on any failure the key file is
//! the old one. False, with `why`, when it was not stored (also when a
//! kept key of a key renewal is there already).
bool StoreKeyUnderPassphrase(const std::string& keyFile, EVP_PKEY* key, const SecretBytes& passphrase,
                             std::string* why = nullptr);


//! Wipes a file when it goes out of scope, on every way out.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string path) : path_(std::move(path)) {}
    ~WipeOnExit() {
        if (!path_.empty()) WipeFile(path_);
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    //! Keeps the file after all.
    void Release() { path_.clear(); }

private:
    std::string path_;
};
