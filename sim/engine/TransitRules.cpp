/*
 * Judges the signature a transit order carries and ties that order to the one its broker submits.
 * SignVerdict joins the hex parts and compares nicks before Verifies checks the RSA signature over
 * the bytes that SignedBytes rebuilds from the order's fields. SubmittableTransit finds an order
 * that may be submitted. TransitSubmitted then notes the number of the submitted order, and
 * TransitTraded compares later trades with that number before it moves Rest and State.
 */
#include "sim/engine/TransitRules.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/CodePage.h"
#include "sim/engine/Exchange.h"

namespace sim {

namespace {

constexpr std::uint32_t kTransitsGroup = 10;
constexpr int kTransit = 82;
// 128 bytes are 256 hex digits, the joined length of the SignHex parts.
constexpr std::size_t kSignatureBytes = 128;

// Six digits after the point, so 12.5 gives "12.500000". The result is part of the signed text:
// another number of digits would make good signatures fail.
std::string Fixed6(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// A transit order's fields by name, before it is stored.
struct Fields {
    // Both members are references, so the type and values must outlive this object.
    const TypeDef& t;
    const Values& v;
    std::int64_t Int(const char* f) const { return v.Int(t, t.Find(f)); }
    double Real(const char* f) const { return v.Real(t, t.Find(f)); }
    const std::string& Str(const char* f) const { return v.Str(t, t.Find(f)); }
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The signed bytes: the text, then the six lines of the signer's footer
// (in the DOS code page, as the terminal signs them), each after a line
// break, with one more break between the text and the footer.
std::string SignedBytes(const Fields& t) {
    const std::string n = "1)";
    // The name and firm are converted to the DOS code page, while the time and nick go in as
    // stored. One differing byte changes both digests.
    const std::string lines[6] = {FromUtf8(CodePage::Dos866, "--- Подписано электронной подписью (") + n,
                                  "--- Has been electronically signed (" + n,
                                  "Sign time: " + t.Str("SignTime"),
                                  "User nick: " + t.Str("SignUserNick"),
                                  "User name: " + FromUtf8(CodePage::Dos866, t.Str("SignUserName")),
                                  "User firm: " + FromUtf8(CodePage::Dos866, t.Str("SignUserFirm"))};
    std::string bytes = TransitSignText(t.t, t.v) + "\n";
    for (const std::string& line : lines) bytes += "\n" + line;
    return bytes;
}

bool Verifies(const std::string& bytes, const std::string& hex, const std::string& certificatePem) {
    // The exact length also keeps hex[i + 1] within the string in the loop below.
    if (hex.size() != 2 * kSignatureBytes) return false;
    std::string value;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        value += static_cast<char>(hi << 4 | lo);
    }
    // SHA-1 then MD5 of the bytes, padded (PKCS#1 type 1) without a
    // DigestInfo.
    std::array<unsigned char, 36> digest{};
    // SHA-1 fills bytes 0 to 19 and MD5 bytes 20 to 35. The length written to n is not used, as
    // both sizes are fixed.
    unsigned n = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &n, EVP_sha1(), nullptr) ||
        !EVP_Digest(bytes.data(), bytes.size(), digest.data() + 20, &n, EVP_md5(), nullptr))
        return false;
    // The BIO reads certificatePem in place without copying it, so the string must stay alive
    // until the certificate is parsed.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())),
                                                  BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr,
                                                     X509_free);
    if (!cert) return false;
    // The key is borrowed from the certificate and is not freed here.
    EVP_PKEY* key = X509_get0_pubkey(cert.get());
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr,
                                                                    EVP_PKEY_CTX_free);
    // EVP_md5_sha1 selects the 36-byte form without a DigestInfo. The digest is compared as laid
    // out above, SHA-1 first, although OpenSSL's own combined digest puts MD5 first. Only a result
    // of 1 is a match: 0 and negative values are failures.
    return ctx && EVP_PKEY_verify_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0 &&
           EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_md5_sha1()) > 0 &&
           EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(value.data()), value.size(), digest.data(),
                           digest.size()) == 1;
}

}  // namespace

// The order and format of the values are part of the signature. Instrument 5, a buy of 3 at 10.5,
// volume 31.5, account 7, firm 9 and no repo give "5=B=10.500000=3=31.500000=7=9=0=0=0=".
std::string TransitSignText(const TypeDef& def, const Values& values) {
    const Fields t{def, values};
    std::string text;
    auto value = [&](const std::string& v) { text += v + "="; };
    value(std::to_string(t.Int("InstrumentId")));
    value(t.Int("Direction") != 0 ? "S" : "B");
    value(Fixed6(t.Real("Price")));
    value(std::to_string(t.Int("Quantity")));
    value(Fixed6(t.Real("Volume")));
    value(std::to_string(t.Int("AccountId")));
    value(std::to_string(t.Int("ToFirmId")));
    value(std::to_string(t.Int("RepoInstrumentId")));
    value(std::to_string(t.Int("RepoQuantity")));
    value(std::to_string(t.Int("RepoCloseDate")));
    return text;
}

std::string SignVerdict(const TypeDef& def, const Values& values, const std::string& senderNick,
                        const std::string& certificatePem) {
    const Fields t{def, values};
    std::string hex;
    for (const char* part : {"SignHex1", "SignHex2", "SignHex3", "SignHex4"}) {
        // One empty part is enough for "missing", whatever the others hold. The lengths of the
        // parts are not looked at here, only their sum in Verifies.
        if (t.Str(part).empty()) return kSignMissing;
        hex += t.Str(part);
    }
    // The nick is compared before the certificate is looked at, so a foreign nick is invalid even
    // when nothing could be checked. A certificate that is present but cannot be parsed also ends
    // as invalid, not as unchecked.
    if (t.Str("SignUserNick") != senderNick) return kSignInvalid;
    if (certificatePem.empty()) return kSignUnchecked;
    return Verifies(SignedBytes(t), hex, certificatePem) ? kSignValid : kSignInvalid;
}

std::string UserCertificate(const std::string& folder, const std::string& nick) {
    // The nick becomes a file name, so one with a path separator or a leading dot is treated as
    // having no certificate. An empty result makes SignVerdict answer kSignUnchecked.
    if (folder.empty() || nick.empty() || nick.find_first_of("/\\") != std::string::npos || nick[0] == '.') return {};
    std::ifstream in(folder + "/" + nick + ".cert", std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

Object* SubmittableTransit(Store& store, std::int64_t id, std::uint32_t firm, bool staff) {
    // Checked before the cast to 32 bits, which would turn 4294967297 into 1 and find another
    // object.
    if (id <= 0 || id > 0xFFFFFFFF) return nullptr;
    Object* t = store.Find(static_cast<std::uint32_t>(id));
    if (!t || t->Type() != kTransit || t->gid != kTransitsGroup) return nullptr;
    const std::int64_t state = t->Int("State");
    if (state != 0 && state != 4) return nullptr;
    return staff || static_cast<std::uint32_t>(t->Int("ToFirmId")) == firm ? t : nullptr;
}

// ---- the exchange's side

void Exchange::TransitSubmitted(const Object& order) {
    Object* t = order.def->Find("Tran") >= 0 ? store_.Find(static_cast<std::uint32_t>(order.Int("Tran"))) : nullptr;
    if (!t || t->Type() != kTransit) return;
    Values v = t->values;
    Mask m;
    v.SetInt(*t->def, t->Field("OrderNumber"), order.Int("Number"));
    m.Set(t->Field("OrderNumber"));
    v.SetInt(*t->def, t->Field("State"), 1);
    m.Set(t->Field("State"));
    Set(*t, v, m);
}

void Exchange::TransitTraded(const Object& order) {
    Object* t = order.def->Find("Tran") >= 0 ? store_.Find(static_cast<std::uint32_t>(order.Int("Tran"))) : nullptr;
    // A rejected transit order can be submitted again, which replaces OrderNumber. Trades of the
    // earlier order then no longer match and change nothing.
    if (!t || t->Type() != kTransit || t->Int("OrderNumber") != order.Int("Number")) return;
    const std::int64_t rest = std::max<std::int64_t>(order.Int("RestQuantity"), 0);
    Values v = t->values;
    Mask m;
    v.SetInt(*t->def, t->Field("Rest"), rest);
    m.Set(t->Field("Rest"));
    // A rest of 40 gives state 2 and a rest of 0 gives state 3. A negative rest was raised to 0
    // above, so it also gives 3.
    v.SetInt(*t->def, t->Field("State"), rest == 0 ? 3 : 2);
    m.Set(t->Field("State"));
    Set(*t, v, m);
}

}  // namespace sim
