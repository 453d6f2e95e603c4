/*
 * Makes a user's RSA key pair from gathered mouse movements, stores the private key encrypted in a
 * file, and builds the signed request for its certificate. KeyGenInputError checks the nick and
 * e-mail address that later go into file names and the request's subject. GenerateKeyFiles seeds
 * the random pool, makes the key and writes it; the result it returns carries the key and the
 * request's path to WriteCertificateRequest, which therefore runs second. A failed crypto step
 * raises SSLException, and both stages leave an error file before passing it on.
 */
#include "net/KeyGen.h"

#include <cstring>
#include <memory>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/KeyFiles.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

constexpr int kKeyBits = 1024;
// One SHA-1 digest, and so also the byte count LoadSeed expects back from the seed file.
constexpr std::size_t kSeedSize = 20;


// Peeks at the library's last error without taking it, so WithErrorFile can still print the queue.
[[noreturn]] void StepFailed(const std::string& step) {
    throw SSLException("libeay32DLL: " + step + " code: " + std::to_string(ERR_peek_last_error()));
}

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The pointer leads into the BIO's own memory, so the text is copied out before the BIO is freed.
std::string MemText(BIO* mem) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(mem, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

// Step 1: the mouse moves, through SHA-1, into the library's random pool by
// way of the seed file, which is wiped at once.
void LoadSeed(const KeyGenInput& in, const std::string& seedFile) {
    unsigned char seed[kSeedSize];
    unsigned n = 0;
    // The length is in bytes, four to a sample: 100 samples feed 400 bytes into the 20-byte
    // digest.
    if (!EVP_Digest(in.samples.data(), in.samples.size() * sizeof(std::int32_t), seed, &n, EVP_sha1(), nullptr))
        StepFailed("!SHA1");
    const bool written =
        WriteFileAtomically(seedFile, std::string_view(reinterpret_cast<const char*>(seed), sizeof seed));
    OPENSSL_cleanse(seed, sizeof seed);
    // -1 reads the whole file. A failed write counts as nothing loaded and ends in the same
    // exception as a short read.
    const int loaded = written ? RAND_load_file(seedFile.c_str(), -1) : 0;
    // Wiped before the count is checked, so a failed load leaves no seed behind either.
    WipeFile(seedFile);
    if (loaded != static_cast<int>(kSeedSize))
        throw IOFileException(Lang("Ошибка ввода/вывода. Повторите операцию, пожалуйста!",
                                "Input/Output error. Repeat operation, please!"));
}

// The library calls this while it generates. Stages 0 to 3 pick a mark (1 gives "+", 3 a space)
// and other stages show nothing. Returning 1 lets the generation go on; 0 would stop it.
int KeyGenCallback(EVP_PKEY_CTX* ctx) {
    auto* progress = static_cast<IKeyGenProgress*>(EVP_PKEY_CTX_get_app_data(ctx));
    static constexpr char kMarks[] = ".+* ";
    const int stage = EVP_PKEY_CTX_get_keygen_info(ctx, 0);
    if (progress && stage >= 0 && stage <= 3) progress->KeyGenProgress(kMarks[stage]);
    return 1;
}

// The caller owns the returned key; null means a step failed.
EVP_PKEY* MakeRsaKey(IKeyGenProgress& progress) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, kKeyBits) > 0) {
        // The callback finds the progress object through the context, so it is set before
        // generation starts.
        EVP_PKEY_CTX_set_app_data(ctx, &progress);
        EVP_PKEY_CTX_set_cb(ctx, KeyGenCallback);
        if (EVP_PKEY_generate(ctx, &key) <= 0) key = nullptr;
    }
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// The old library's default string mask: PrintableString when the text
// allows, else T61String over the bytes as they are.
int DirectoryStringType(std::string_view bytes) {
    // The library may also answer IA5String, which becomes T61String here: "alice-orgname" stays
    // PrintableString, but "a_b" does not, as the underscore is outside that set.
    return ASN1_PRINTABLE_type(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) ==
                   V_ASN1_PRINTABLESTRING
               ? V_ASN1_PRINTABLESTRING
               : V_ASN1_T61STRING;
}

// A zero byte fails too; empty text passes.
bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
    return true;
}

}  // namespace

// An empty result means the input is accepted. The nick is joined to folder names as it stands, so
// it must equal its own bare file name, and it must fit Windows-1251 because the request carries
// it in those bytes.
std::string KeyGenInputError(const std::string& nick, const std::string& email) {
    bool lossless = true;
    FromUtf8(CodePage::Win1251, nick, &lossless);
    if (nick.empty() || BareFileName(nick) != nick || !lossless)
        return Lang("Имя (id) клиента не может быть именем файла ключа: ", "The client name (id) cannot name a key file: ") +
               nick;
    if (!IsAscii(email))
        return Lang("Адрес электронной почты может содержать только латинские буквы, цифры и знаки",
                 "The e-mail address may hold Latin letters, digits and signs only");
    return {};
}

// Expects the nick and owner already converted to Windows-1251.
std::string CertificateRequestPem(EVP_PKEY* key, std::string_view nick1251, std::string_view owner1251,
                                  std::string_view email) {
    struct ReqFree {
        void operator()(X509_REQ* r) const { X509_REQ_free(r); }
    };
    struct NameFree {
        void operator()(X509_NAME* n) const { X509_NAME_free(n); }
    };
    std::unique_ptr<X509_REQ, ReqFree> req(X509_REQ_new());
    if (!req) StepFailed("X509_REQ_new == NULL");
    if (!X509_REQ_set_version(req.get(), 0)) StepFailed("!X509_REQ_set_version");
    std::unique_ptr<X509_NAME, NameFree> name(X509_NAME_new());
    if (!name) StepFailed("!X509_NAME_new");
    // Named strings, because the table below holds only views of them. Owner "alice" gives
    // "alice-orgname".
    const std::string org = std::string(owner1251) + "-orgname";
    const std::string unit = std::string(owner1251) + "-orgunitname";
    const struct {
        const char* field;
        std::string_view text;
        int type;
    } entries[] = {
        {"countryName", kRequestCountry, V_ASN1_PRINTABLESTRING},
        {"stateOrProvinceName", kRequestRegion, DirectoryStringType(kRequestRegion)},
        {"localityName", kRequestLocality, DirectoryStringType(kRequestLocality)},
        {"organizationName", org, DirectoryStringType(org)},
        {"organizationalUnitName", unit, DirectoryStringType(unit)},
        {"commonName", nick1251, DirectoryStringType(nick1251)},
        {"emailAddress", email, V_ASN1_IA5STRING},
    };
    for (const auto& e : entries) {
        // Given a plain ASN.1 type, the library stores the bytes unchecked, so a non-ASCII address
        // has to be caught here.
        if (e.type == V_ASN1_IA5STRING && !IsAscii(e.text)) StepFailed("!X509_NAME_add_entry_by_txt");
        // -1 and 0 append each entry as a component of its own, so the table's order is the
        // subject's order.
        if (!X509_NAME_add_entry_by_txt(name.get(), e.field, e.type,
                                        reinterpret_cast<const unsigned char*>(e.text.data()),
                                        static_cast<int>(e.text.size()), -1, 0))
            StepFailed("!X509_NAME_add_entry_by_txt");
    }
    if (!X509_REQ_set_subject_name(req.get(), name.get())) StepFailed("!X509_REQ_set_subject_name");
    if (!X509_REQ_set_pubkey(req.get(), key)) StepFailed("!X509_REQ_set_pubkey");
    // Signed last: the signature covers the version, subject and public key, and a later change to
    // them would invalidate it.
    if (!X509_REQ_sign(req.get(), key, EVP_md5())) StepFailed("!X509_REQ_sign");
    BioPtr mem(BIO_new(BIO_s_mem()));
    if (!mem || !PEM_write_bio_X509_REQ(mem.get(), req.get())) StepFailed("!PEM_write_bio_X509_REQ");
    return MemText(mem.get());
}

namespace {

// A failed crypto step leaves what the library says of it in "<nick>.err"
// in the protocol folder, for whoever looks into it (a step that read the
// library's errors already names them).
template <class Fn>
void WithErrorFile(const KeyGenInput& in, Fn&& steps) {
    try {
        steps();
    } catch (const SSLException& e) {
        BioPtr mem(BIO_new(BIO_s_mem()));
        std::string errors;
        if (mem) {
            // Printing also empties the library's queue.
            ERR_print_errors(mem.get());
            errors = MemText(mem.get());
        }
        WriteFileAtomically(in.protocolFolder + in.nick + ".err", errors.empty() ? e.Message() + "\n" : errors);
        throw;
    }
    // Leftover errors of successful steps are dropped, so a later failure does not report them.
    ERR_clear_error();
}

}  // namespace

// The folders must end in a separator, since names are appended directly: nick "alice" gives
// "alice.p8" and "alice.p10". The password's bytes become the passphrase unconverted, so they must
// match what KeyPassphrase yields when the file is opened.
KeyGenOutput GenerateKeyFiles(const KeyGenInput& in, IKeyGenProgress& progress) {
    KeyGenOutput out{in.keyFolder + in.nick + ".p8", in.tmpFolder + in.nick + ".p10", nullptr};
    WithErrorFile(in, [&] {
        progress.AddProtocol(Lang("Сохранение случайных данных..", "Storing random data"));
        LoadSeed(in, in.tmpFolder + in.nick + ".rnd");

        progress.AddProtocol(Lang("Генерация ключей..", "Keys generation.."));
        out.key.reset(MakeRsaKey(progress), EVP_PKEY_free);
        if (!out.key) StepFailed("!RSA_generate_key");

        // The token flag changes only this message; the key file is written either way.
        progress.AddProtocol(std::string(Lang("Сохранение секретного ключа", "Storing private key")) +
                             (in.toToken ? Lang(" в IKey..", " on IKey..") : Lang(" на КЛЮЧЕВОМ ФАЙЛЕ..", " on KEYS-FILE..")));
        // PKCS#8, pbeWithMD5AndDES-CBC, 2048 iterations, written 0600
        // through a temporary file: as the exchange's programs read it.
        const SecretBytes passphrase(in.password.empty() ? std::string_view(EmptyPasswordPassphrase) : in.password);
        std::string why;
        if (!WriteKeyFile(out.keyFile, out.key.get(), passphrase, &why)) StepFailed(why);
    });
    return out;
}

// Needs the output of a successful GenerateKeyFiles, as its key both goes into the request and
// signs it.
void WriteCertificateRequest(const KeyGenInput& in, const KeyGenOutput& out, IKeyGenProgress& progress) {
    WithErrorFile(in, [&] {
        progress.AddProtocol(Lang("Формироварие запроса на сертификат..", "Creating certificate request.."));
        const std::string request = CertificateRequestPem(out.key.get(), FromUtf8(CodePage::Win1251, in.nick),
                                                          FromUtf8(CodePage::Win1251, in.ownerNick), in.email);

        progress.AddProtocol(Lang("Сохранение запроса на сертификат..", "Storing certificate request.."));
        if (!WriteFileAtomically(out.requestFile, request)) StepFailed("!BIO_new_file");
    });
}
