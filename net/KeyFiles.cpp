#include "net/KeyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>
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

// ---- the private key, read through buffers of ours
//
// The library's own readers (PEM_read_bio_PrivateKey and its decoders)
// leave the decrypted key's DER in buffers they free without wiping, where
// it stays until the heap hands the memory out again. So a key is read
// here: the PEM decoded into a buffer of ours, the PKCS#8 decrypted by the
// one library call that wipes what it decrypted, the RSA key's numbers
// taken out of its DER ourselves and given to the library as numbers whose
// every copy is wiped when it goes. Every buffer that held the key is wiped
// before it is freed.

namespace {

// Bytes wiped when they go.
class WipedBytes {
public:
    explicit WipedBytes(std::size_t size) : bytes_(size) {}
    ~WipedBytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    std::uint8_t* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    void resize(std::size_t size) { bytes_.resize(std::min(size, bytes_.size())); }  // never grows: no copy

private:
    std::vector<std::uint8_t> bytes_;
};

struct SigFree {
    void operator()(X509_SIG* p) const { X509_SIG_free(p); }
};
struct InfoFree {
    void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }  // wipes the key it holds
};
using SigPtr = std::unique_ptr<X509_SIG, SigFree>;
using InfoPtr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, InfoFree>;

// One PEM block: its label and its bytes. Headers (the old encrypted PEM of
// "Proc-Type") are kept apart: such a block is the library's to read.
struct PemBlock {
    std::string label;
    bool headers = false;
    std::unique_ptr<WipedBytes> der;
};

// The first PEM block of `pem`; false when there is none whole.
bool DecodePem(std::string_view pem, PemBlock& block) {
    static constexpr std::string_view Begin = "-----BEGIN ", Dashes = "-----";
    const std::size_t begin = pem.find(Begin);
    if (begin == std::string_view::npos) return false;
    const std::size_t labelEnd = pem.find(Dashes, begin + Begin.size());
    if (labelEnd == std::string_view::npos) return false;
    block.label.assign(pem.substr(begin + Begin.size(), labelEnd - begin - Begin.size()));
    const std::string end = "-----END " + block.label + "-----";
    const std::size_t bodyBegin = labelEnd + Dashes.size();
    const std::size_t bodyEnd = pem.find(end, bodyBegin);
    if (bodyEnd == std::string_view::npos) return false;
    const std::string_view body = pem.substr(bodyBegin, bodyEnd - bodyBegin);
    block.headers = body.find(':') != std::string_view::npos;
    if (block.headers) return true;
    // The base64 text, without its line breaks, in a buffer of ours.
    WipedBytes text(body.size());
    std::size_t n = 0;
    for (const char c : body)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') text.data()[n++] = static_cast<std::uint8_t>(c);
    if (n == 0 || n % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && text.data()[n - 1 - padding] == '=') ++padding;
    block.der = std::make_unique<WipedBytes>(n / 4 * 3);
    const int decoded = EVP_DecodeBlock(block.der->data(), text.data(), static_cast<int>(n));
    if (decoded < 0 || static_cast<std::size_t>(decoded) < padding) return false;
    block.der->resize(static_cast<std::size_t>(decoded) - padding);
    return true;
}

// DER, as much of it as an RSA private key needs.
struct DerReader {
    const std::uint8_t* at;
    const std::uint8_t* end;

    // The contents of the next element, which must carry `tag`.
    bool Next(std::uint8_t tag, DerReader& contents) {
        if (at >= end || *at != tag) return false;
        const std::uint8_t* p = at + 1;
        if (p >= end) return false;
        std::size_t length = *p++;
        if (length & 0x80) {
            const std::size_t bytes = length & 0x7F;
            if (bytes == 0 || bytes > 4) return false;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i) {
                if (p >= end) return false;
                length = length << 8 | *p++;
            }
        }
        if (length > static_cast<std::size_t>(end - p)) return false;
        contents = {p, p + length};
        at = p + length;
        return true;
    }
};

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// The numbers of an RSAPrivateKey after its version, in its order, as the
// library names them.
constexpr const char* RsaNumbers[] = {OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
                                      OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
                                      OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
                                      OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};

// The RSA key of an RSAPrivateKey (two primes); nullptr when the DER is not one.
PKeyPtr RsaKeyFromDer(const std::uint8_t* der, std::size_t size) {
    DerReader all{der, der + size}, key{};
    if (!all.Next(V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED, key)) return nullptr;
    DerReader version{};
    if (!key.Next(V_ASN1_INTEGER, version) || version.end - version.at != 1 || *version.at != 0) return nullptr;
    // Numbers marked secure: the parameters made of them keep their bytes
    // apart and wipe them when they are freed.
    BnPtr numbers[std::size(RsaNumbers)];
    for (BnPtr& number : numbers) {
        DerReader integer{};
        if (!key.Next(V_ASN1_INTEGER, integer) || integer.at == integer.end) return nullptr;
        number.reset(BN_secure_new());
        if (!number || !BN_bin2bn(integer.at, static_cast<int>(integer.end - integer.at), number.get())) return nullptr;
    }
    if (key.at != key.end) return nullptr;
    struct BuildFree {
        void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
    };
    struct ParamsFree {
        void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
    };
    struct ContextFree {
        void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    };
    const std::unique_ptr<OSSL_PARAM_BLD, BuildFree> build(OSSL_PARAM_BLD_new());
    if (!build) return nullptr;
    for (std::size_t i = 0; i < std::size(RsaNumbers); ++i)
        if (!OSSL_PARAM_BLD_push_BN(build.get(), RsaNumbers[i], numbers[i].get())) return nullptr;
    const std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(build.get()));
    const std::unique_ptr<EVP_PKEY_CTX, ContextFree> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* made = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_KEYPAIR, params.get()) != 1)
        return nullptr;
    return PKeyPtr(made);
}

// The key of a (decrypted) PKCS#8; an RSA key through our own reading, any
// other kind through the library's.
PKeyPtr KeyFromInfo(const PKCS8_PRIV_KEY_INFO* info) {
    const ASN1_OBJECT* algorithm = nullptr;
    const unsigned char* key = nullptr;
    int size = 0;
    if (!PKCS8_pkey_get0(&algorithm, &key, &size, nullptr, info) || size <= 0) return nullptr;
    if (OBJ_obj2nid(algorithm) == NID_rsaEncryption) {
        if (PKeyPtr rsa = RsaKeyFromDer(key, static_cast<std::size_t>(size))) return rsa;
    }
    return PKeyPtr(EVP_PKCS82PKEY(info));
}

void SetFault(KeyFault* fault, KeyFault value) {
    if (fault) *fault = value;
}

}  // namespace

PKeyPtr ReadPrivateKey(std::string_view pem, const SecretBytes& passphrase, std::string* why, KeyFault* fault) {
    ERR_clear_error();
    SetFault(fault, KeyFault::None);
    auto damaged = [&](const char* text) {
        SetWhy(why, text);
        SetFault(fault, KeyFault::Damaged);
        return PKeyPtr();
    };
    PemBlock block;
    if (!DecodePem(pem, block)) return damaged("not a key file: no whole PEM block");
    const std::uint8_t* at = block.der ? block.der->data() : nullptr;
    const long size = block.der ? static_cast<long>(block.der->size()) : 0;
    if (block.label == "ENCRYPTED PRIVATE KEY") {
        const SigPtr sealed(d2i_X509_SIG(nullptr, &at, size));
        if (!sealed) return damaged("not a key file: its encrypted PKCS#8 does not read");
        const InfoPtr info(PKCS8_decrypt_ex(sealed.get(), reinterpret_cast<const char*>(passphrase.data()),
                                            static_cast<int>(passphrase.size()), nullptr, nullptr));
        if (!info) {
            SetWhy(why, "no private key (wrong password)");
            SetFault(fault, KeyFault::WrongPassword);
            return nullptr;
        }
        PKeyPtr key = KeyFromInfo(info.get());
        return key ? std::move(key) : damaged("not a key file: the decrypted PKCS#8 holds no key");
    }
    if (block.label == "PRIVATE KEY") {
        const InfoPtr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &at, size));
        PKeyPtr key = info ? KeyFromInfo(info.get()) : nullptr;
        return key ? std::move(key) : damaged("not a key file: its PKCS#8 holds no key");
    }
    if (block.label == "RSA PRIVATE KEY" && !block.headers) {
        PKeyPtr key = RsaKeyFromDer(at, static_cast<std::size_t>(size));
        return key ? std::move(key) : damaged("not a key file: its RSA key does not read");
    }
    // A PEM block of another kind is no key at all.
    if (!block.label.ends_with("PRIVATE KEY")) return damaged("not a key file: its PEM block is no private key");
    // Any other private key is the library's to read.
    const BioPtr bio = ReadOnlyBio(pem);
    PKeyPtr key(bio ? PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, PassphraseBytes,
                                                 const_cast<SecretBytes*>(&passphrase), nullptr, nullptr)
                    : nullptr);
    if (!key && !block.headers) return damaged("not a key file: its private key does not read");
    if (!key) {
        SetWhy(why, "no private key (wrong password)");
        SetFault(fault, KeyFault::WrongPassword);
    }
    return key;
}

PKeyPtr ReadPrivateKeyFile(const std::string& path, const SecretBytes& passphrase, std::string* why, KeyFault* fault) {
    std::string pem;
    if (!ReadFile(path, pem, why)) {
        SetFault(fault, KeyFault::Unreadable);
        return nullptr;
    }
    PKeyPtr key = ReadPrivateKey(pem, passphrase, why, fault);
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

namespace {

// A DER element's tag and length octets for `length` bytes of contents;
// `out` null: only counts them.
std::size_t PutHeader(std::uint8_t tag, std::size_t length, std::uint8_t* out) {
    std::size_t octets = 0;
    for (std::size_t rest = length; length >= 0x80 && rest > 0; rest >>= 8) ++octets;
    if (out) {
        *out++ = tag;
        if (octets == 0) {
            *out = static_cast<std::uint8_t>(length);
        } else {
            *out++ = static_cast<std::uint8_t>(0x80 | octets);
            for (std::size_t i = octets; i > 0; --i) *out++ = static_cast<std::uint8_t>(length >> (8 * (i - 1)));
        }
    }
    return 2 + octets;
}

// One INTEGER of DER (a leading zero byte keeps a number with its top bit
// set positive). `out` null: only counts.
std::size_t PutInteger(const BIGNUM* number, std::uint8_t* out) {
    const std::size_t bytes = static_cast<std::size_t>(BN_num_bytes(number));
    const bool lead = bytes == 0 || BN_is_bit_set(number, static_cast<int>(bytes * 8 - 1));
    const std::size_t content = bytes + (lead ? 1 : 0);
    const std::size_t header = PutHeader(V_ASN1_INTEGER, content, out);
    if (out) {
        std::uint8_t* p = out + header;
        if (lead) *p++ = 0;
        BN_bn2bin(number, p);
    }
    return header + content;
}

// A PKCS#8 of an RSA key whose RSAPrivateKey we write ourselves, straight
// into the one buffer the PKCS#8 then owns (and wipes when it is freed);
// nullptr for any other key. The library hands the numbers out into a
// buffer of ours (its own export would leave them in one it frees
// unwiped).
InfoPtr RsaKeyInfo(EVP_PKEY* key) {
    if (!key || EVP_PKEY_is_a(key, "RSA") != 1) return nullptr;
    // No number of the key is longer than its modulus.
    const std::size_t each = static_cast<std::size_t>(EVP_PKEY_get_size(key)) + 8;
    WipedBytes room(each * std::size(RsaNumbers));
    OSSL_PARAM params[std::size(RsaNumbers) + 1];
    for (std::size_t i = 0; i < std::size(RsaNumbers); ++i)
        params[i] = OSSL_PARAM_construct_BN(RsaNumbers[i], room.data() + i * each, each);
    params[std::size(RsaNumbers)] = OSSL_PARAM_construct_end();
    if (EVP_PKEY_get_params(key, params) != 1) return nullptr;
    BnPtr numbers[std::size(RsaNumbers)];
    for (std::size_t i = 0; i < std::size(RsaNumbers); ++i) {
        BIGNUM* number = nullptr;
        if (!OSSL_PARAM_modified(&params[i]) || OSSL_PARAM_get_BN(&params[i], &number) != 1) return nullptr;
        numbers[i].reset(number);
    }
    static const std::uint8_t Version[] = {V_ASN1_INTEGER, 1, 0};
    std::size_t content = sizeof Version;
    for (const BnPtr& number : numbers) content += PutInteger(number.get(), nullptr);
    const std::uint8_t sequence = V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED;
    const std::size_t size = PutHeader(sequence, content, nullptr) + content;
    auto* der = static_cast<std::uint8_t*>(OPENSSL_malloc(size));
    if (!der) return nullptr;
    std::uint8_t* p = der + PutHeader(sequence, content, der);
    std::memcpy(p, Version, sizeof Version);
    p += sizeof Version;
    for (const BnPtr& number : numbers) p += PutInteger(number.get(), p);
    InfoPtr info(PKCS8_PRIV_KEY_INFO_new());
    if (!info || PKCS8_pkey_set0(info.get(), OBJ_nid2obj(NID_rsaEncryption), 0, V_ASN1_NULL, nullptr, der,
                                 static_cast<int>(size)) != 1) {
        OPENSSL_clear_free(der, size);
        return nullptr;
    }
    return info;
}

}  // namespace

std::string EncryptedKeyPem(EVP_PKEY* key, const SecretBytes& passphrase, std::string* why) {
    ERR_clear_error();
    InfoPtr info = RsaKeyInfo(key);
    if (!info && key) info.reset(EVP_PKEY2PKCS8(key));
    if (!info) {
        SetWhy(why, "!EVP_PKEY2PKCS8");
        return {};
    }
    // The library wipes the clear encoding it encrypts.
    const SigPtr encrypted(PKCS8_encrypt_ex(NID_pbeWithMD5AndDES_CBC, nullptr,
                                            reinterpret_cast<const char*>(passphrase.data()),
                                            static_cast<int>(passphrase.size()), nullptr, 0, 2048, info.get(), nullptr,
                                            nullptr));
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
